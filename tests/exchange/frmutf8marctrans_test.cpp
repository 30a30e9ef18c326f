// The conversion window driven through its controls in the main window's
// area: files chosen through the file-dialog seam, messages answered by the
// scripted prompter.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

#include "common/ui/filedialog.h"
#include "exchange/frmutf8marctrans.h"
#include "exchange/open.h"
#include "exchangefixture.h"
#include "platform/gbk.h"
#include "support/readonlypath.h"
#include "support/scriptedprompter.h"

using namespace exchangetest;
using orvelt::test::ScriptedPrompter;

namespace {

// The two records give the conversion Chinese text, three bytes a character in UTF-8, and an é of
// two bytes. Both take one 16-bit unit in UTF-16.
const Fields kA = {{"001", "0000000001"}, {"200", "1 $a中文题名$f张三"}};
const Fields kB = {{"001", "0000000002"}, {"245", "00$aTitle é"}};

// Each test starts with the conversion window open in a main window's area. Files are chosen by
// queueing an answer and clicking the browse button, and cmdSave runs the conversion before
// convert() returns. What happens during a run therefore has to be arranged beforehand, with a
// timer or a replaced writer.
class ConversionWindow : public testing::Test {
 protected:
  void SetUp() override {
    ScriptedPrompter::instance().clear();
    // The main window takes ownership of the area, so the fixture deletes nothing itself.
    main.setCentralWidget(area);
    main.resize(900, 650);
    main.show();
    orvelt::ui::setFileDialogRunner([this](QWidget *, const orvelt::ui::FileDialogRequest &r) {
      requests << r;
      orvelt::ui::FileDialogAnswer a;
      // An empty queue returns no file name, which the window has to take as a cancelled dialog.
      if (!answers.isEmpty()) a.fileName = answers.takeFirst();
      a.filterIndex = 1;
      return a;
    });
    // w is a QPointer and turns null by itself when the window is destroyed, which the closing
    // tests rely on.
    w = orvelt::exchange::openUtf8MarcTrans();
    ASSERT_TRUE(w);
  }
  void TearDown() override {
    orvelt::ui::setFileDialogRunner({});
    // The replaced writer is global. It is put back here as well, in case a test ended early at a
    // failed ASSERT.
    orvelt::marc::setMarcTextWriter({});
    if (w) {
      // An answer is ready in case the window asks something as it closes.
      ScriptedPrompter::instance().answer(orvelt::AnswerOk);
      w->cmdCancel_Click();
    }
    // Closed windows are deleted through posted events, and no event loop runs between tests. They
    // are flushed while the main window still exists.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
  void write(const QString &file, const QByteArray &bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Both files chosen through their buttons, as a cataloguer does.
  void choose(const QString &input, const QString &output) {
    // The queue is replaced, not added to, so a leftover answer cannot reach the wrong button.
    answers = {input};
    QTest::mouseClick(w->cmdUTF8FileOpen, Qt::LeftButton);
    answers = {output};
    QTest::mouseClick(w->cmdUTF16FileOpen, Qt::LeftButton);
  }
  void convert() { QTest::mouseClick(w->cmdSave, Qt::LeftButton); }
  QList<ScriptedPrompter::Asked> boxes() const { return ScriptedPrompter::instance().asked; }

  QTemporaryDir dir;
  QMainWindow main;
  QMdiArea *area = new QMdiArea;
  QPointer<frmUTF8MarcTrans> w;
  QList<orvelt::ui::FileDialogRequest> requests;
  QStringList answers;
};

}  // namespace

TEST_F(ConversionWindow, ItsControlsAndFrame) {
  EXPECT_EQ(w->windowTitle(), u8("UTF8编码MARC文件转换为UTF16编码"));
  EXPECT_EQ(w->lblUTF8FileName->text(), u8("UTF8编码MARC文件"));
  EXPECT_EQ(w->lblUTF16FileName->text(), u8("另存为UTF16编码文件"));
  for (QPushButton *b : {w->cmdUTF8FileOpen, w->cmdUTF16FileOpen}) EXPECT_EQ(b->text(), u8("浏览"));
  EXPECT_EQ(w->cmdSave->text(), u8("转换"));
  EXPECT_EQ(w->cmdCancel->text(), u8("取消"));
  EXPECT_TRUE(w->txtUTF8FileName->isReadOnly());
  EXPECT_TRUE(w->txtUTF16FileName->isReadOnly());
  // A child of the main window's area, fixed, without minimise and maximise
  // boxes, inside a small screen.
  auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->mdiArea(), area);
  // Equal minimum and maximum sizes are what keeps the window from being resized.
  EXPECT_EQ(sub->minimumSize(), sub->maximumSize());
  EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(sub->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_LE(sub->width(), 800);
  EXPECT_LE(sub->height(), 560);
  // One at a time: the command brings the open one forward.
  EXPECT_EQ(orvelt::exchange::openUtf8MarcTrans(), w.data());
  EXPECT_EQ(area->subWindowList().size(), 1);

  // The dialogs: the Part's filter, a save dialog that asks nothing about an
  // existing file; a cancelled dialog leaves the box as it was.
  choose(path("in.mrc"), path("out.txt"));
  // One request for each button, the input first. Neither file exists yet, and choosing them
  // raises no objection.
  ASSERT_EQ(requests.size(), 2);
  const QString filter =
      u8("文本文件 (*.txt)|*.txt|MARC流文件 (*.mrc)|*.mrc|MARC流文件 (*.iso)|*.iso|任意文件 "
         "(*.*)|*.*");
  EXPECT_EQ(requests[0].filter, filter);
  EXPECT_FALSE(requests[0].save);
  EXPECT_EQ(requests[1].filter, filter);
  EXPECT_TRUE(requests[1].save);
  // A run appends to an existing file, so a question about overwriting would be misleading.
  EXPECT_FALSE(requests[1].confirmOverwrite);
  answers.clear();
  QTest::mouseClick(w->cmdUTF8FileOpen, Qt::LeftButton);
  EXPECT_EQ(w->txtUTF8FileName->text(), path("in.mrc"));
  EXPECT_EQ(w->txtUTF16FileName->text(), path("out.txt"));

  // 取消 closes it; the next command opens a new one.
  QPointer<QMdiSubWindow> subRef(sub);
  QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
  // Without this flush the window would still exist, and both pointers below would not be null
  // yet.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(subRef.isNull());
  // The new window goes into w so that TearDown closes it.
  w = orvelt::exchange::openUtf8MarcTrans();
  EXPECT_TRUE(w);
}

// Offered a file, the window comes with it and with a new file beside it
// to write, numbered past the ones already there.
TEST_F(ConversionWindow, AnOfferedFileComesWithANewFileBesideIt) {
  write(path("in.mrc"), utf8Record(kA));
  // The cases build on each other in one folder. With no output there the plain name is proposed;
  // once in-UTF16.mrc exists the next is -2, and with both there it is -3.
  const struct {
    QStringList there;
    const char *proposed;
  } cases[] = {
      {{}, "in-UTF16.mrc"},
      {{"in-UTF16.mrc"}, "in-UTF16-2.mrc"},
      {{"in-UTF16.mrc", "in-UTF16-2.mrc"}, "in-UTF16-3.mrc"},
  };
  for (const auto &c : cases) {
    for (const QString &name : c.there) write(dir.filePath(name), "x");
    // The window is already open from SetUp, so the offer must fill in that same window and not
    // open a second.
    ASSERT_EQ(orvelt::exchange::openUtf8MarcTrans(path("in.mrc"), QStringLiteral("C01")), w.data());
    EXPECT_EQ(w->txtUTF8FileName->text(), path("in.mrc"));
    EXPECT_EQ(w->txtUTF16FileName->text(), path(c.proposed));
  }
  EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(ConversionWindow, ACleanRunShowsOnlyItsStatusLineAndASecondAppends) {
  write(path("in.mrc"), utf8Record(kA) + "\r\n" + utf8Record(kB) + "\r\n");
  choose(path("in.mrc"), path("out.txt"));
  convert();
  EXPECT_EQ(w->lblInfo->text(), u8("转换完成"));
  EXPECT_TRUE(boxes().isEmpty());
  // The line breaks between the input records are not carried over; utf16Line supplies the line
  // end of each record written.
  EXPECT_EQ(readAll(path("out.txt")), kBom + utf16Line(kA) + utf16Line(kB));
  EXPECT_TRUE(w->cmdSave->isEnabled());
  EXPECT_TRUE(w->cmdCancel->isEnabled());
  EXPECT_FALSE(QApplication::overrideCursor());
  convert();
  // The byte order mark stands once, at the head of the file. The second run adds its two records
  // without another.
  EXPECT_EQ(readAll(path("out.txt")),
            kBom + utf16Line(kA) + utf16Line(kB) + utf16Line(kA) + utf16Line(kB));

  // With a box empty nothing happens.
  w->txtUTF16FileName->clear();
  // The status still reads 转换完成 from the last run, so it is cleared to show that this click leaves
  // it alone.
  w->lblInfo->clear();
  convert();
  EXPECT_TRUE(w->lblInfo->text().isEmpty());
  EXPECT_TRUE(boxes().isEmpty());

  // An empty input adds nothing.
  write(path("empty.mrc"), "");
  choose(path("empty.mrc"), path("new.txt"));
  convert();
  EXPECT_EQ(w->lblInfo->text(), u8("转换完成"));
  // A run with no records still creates the output, holding only the byte order mark.
  EXPECT_EQ(readAll(path("new.txt")), kBom);
}

TEST_F(ConversionWindow, TheEndMessageListsWhatWasSkippedAndCut) {
  QByteArray bad = utf8Record({{"001", "bad"}, {"200", "1 $aXY"}});
  // C3 opens a two-byte UTF-8 character, but a Y follows where a continuation byte is due. The
  // record keeps its length, so only its encoding is at fault.
  bad[bad.indexOf("XY")] = '\xC3';
  write(path("in.mrc"), "ab\x1d" + utf8Record(kA) + "\n" + bad + "\n" +
                            utf8Record({{"001", "3"}, {"520", "  $a" + QString(4500, u'x')}}) +
                            "\n" + utf8Record(kB) + "\n");
  choose(path("in.mrc"), path("out.txt"));
  convert();
  EXPECT_EQ(w->lblInfo->text(), u8("转换完成"));
  // All the remarks of a run are gathered into one box at its end, not shown one by one.
  ASSERT_EQ(boxes().size(), 1);
  const QString text = boxes()[0].request.text;
  EXPECT_EQ(boxes()[0].request.icon, orvelt::PromptIcon::Information);
  for (const char *part : {"3条记录已转换", "跳过1条记录", "第2条（第2行）：不是有效的UTF-8编码",
                           "1条记录有字段超过4000个字符", "第3条（第3行）：520",
                           "跳过1个不足10个字符的片段", "第1行：2个字符"})
    EXPECT_TRUE(text.contains(u8(part))) << part << "\n" << text.toStdString();
}

// While it runs both buttons are off and the pointer waits; closing the
// window asks, and a stop leaves the file as it was.
TEST_F(ConversionWindow, ClosingDuringARunAsksAndAStopWritesNothing) {
  QByteArray input;
  // The input is this large so that the run is still going when the timer below fires.
  for (int i = 0; i < 20000; ++i) input += utf8Record(kA) + "\r\n";
  write(path("in.mrc"), input);
  write(path("out.txt"), kBom + utf16Line(kB));
  const QByteArray before = readAll(path("out.txt"));
  // Going on comes first, because the stop closes the window and leaves nothing to run a second
  // round with.
  for (orvelt::PromptAnswer answer : {orvelt::AnswerCancel, orvelt::AnswerOk}) {
    SCOPED_TRACE(answer == orvelt::AnswerOk ? "stop" : "go on");
    ScriptedPrompter::instance().clear();
    choose(path("in.mrc"), path("out.txt"));
    // Each flag starts at the opposite of what is expected, so the checks fail if the timer did
    // not fire during the run.
    bool saveOn = true, cancelOn = true, waiting = false, running = false;
    QString status;
    // The timer fires when the conversion lets events through, so its body sees the window in the
    // middle of a run.
    QTimer::singleShot(0, [&] {
      saveOn = w->cmdSave->isEnabled();
      cancelOn = w->cmdCancel->isEnabled();
      waiting = QApplication::overrideCursor() &&
                QApplication::overrideCursor()->shape() == Qt::WaitCursor;
      running = w->isConverting();
      status = w->lblInfo->text();
      ScriptedPrompter::instance().answer(answer);
      qobject_cast<QMdiSubWindow *>(w->parentWidget())->close();
    });
    convert();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(saveOn);
    EXPECT_FALSE(cancelOn);
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(running);
    EXPECT_TRUE(status.startsWith(u8("正在转换第 "))) << status.toStdString();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].request.icon, orvelt::PromptIcon::Question);
    EXPECT_FALSE(QApplication::overrideCursor());
    if (answer == orvelt::AnswerOk) {
      EXPECT_TRUE(w.isNull());
      EXPECT_EQ(readAll(path("out.txt")), before);
    } else {
      ASSERT_TRUE(w);
      EXPECT_EQ(w->lblInfo->text(), u8("转换完成"));
      // All 20000 records were added behind the text already there, so closing and then going on
      // lost none.
      EXPECT_EQ(readAll(path("out.txt")).size(), before.size() + 20000 * utf16Line(kA).size());
      // Put the file back for the stop.
      write(path("out.txt"), before);
    }
  }
}

// What cannot be read or written is said in a message naming the file, and
// the output file is as it was.
TEST_F(ConversionWindow, FilesThatCannotServeAreNamed) {
  write(path("in.mrc"), utf8Record(kA));
  write(path("gbk.txt"), gbk::encode(u8("GBK编码的记录\r\n")));
  QDir(dir.path()).mkdir("ro");
  struct Case {
    const char *what;
    QString input, output;
    // The file the message must name. It is the input or the output, whichever stands in the way.
    QString named;
  };
  const Case cases[] = {
      {"an existing GBK file", path("in.mrc"), path("gbk.txt"), path("gbk.txt")},
      {"a missing input", path("missing.mrc"), path("out.txt"), path("missing.mrc")},
      {"the input as output", path("in.mrc"), path("in.mrc"), path("in.mrc")},
      {"a read-only folder", path("in.mrc"), dir.filePath("ro/out.txt"),
       dir.filePath("ro/out.txt")},
  };
  const QByteArray gbkBefore = readAll(path("gbk.txt")), inBefore = readAll(path("in.mrc"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompter::instance().clear();
    // Held for one round only, so the folder is read-only just for the case that needs it.
    std::unique_ptr<orvelt::test::ReadOnlyPath> readOnly;
    if (c.output.contains("/ro/"))
      readOnly = std::make_unique<orvelt::test::ReadOnlyPath>(dir.filePath("ro"));
    choose(c.input, c.output);
    convert();
    EXPECT_EQ(w->lblInfo->text(), u8("转换时发生错误"));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].request.icon, orvelt::PromptIcon::Error);
    EXPECT_TRUE(boxes()[0].request.text.contains(c.named)) << boxes()[0].request.text.toStdString();
    EXPECT_TRUE(w->cmdSave->isEnabled());
  }
  // Checked after all the cases: the files that were there have the same bytes, and no output file
  // was created by a run that failed.
  EXPECT_EQ(readAll(path("gbk.txt")), gbkBefore);
  EXPECT_EQ(readAll(path("in.mrc")), inBefore);
  EXPECT_FALSE(QFile::exists(path("out.txt")));
  EXPECT_FALSE(QFile::exists(dir.filePath("ro/out.txt")));
}

TEST_F(ConversionWindow, AWriteThatFailsHalfwayIsCutBackAndNamesTheRecord) {
  QByteArray input;
  for (int i = 0; i < 8000; ++i) input += utf8Record(kA) + "\n";
  write(path("in.mrc"), input);
  write(path("out.txt"), kBom + utf16Line(kB));
  const QByteArray before = readAll(path("out.txt"));
  // Half of the data really reaches the file before the failure is reported, so the window has
  // something to cut back.
  orvelt::marc::setMarcTextWriter([](QFileDevice &f, const char *data, qint64 size) -> qint64 {
    f.write(data, size / 2);
    return -1;
  });
  choose(path("in.mrc"), path("out.txt"));
  convert();
  orvelt::marc::setMarcTextWriter({});
  const QString status = w->lblInfo->text();
  EXPECT_TRUE(status.startsWith(u8("转换第 ")) && status.endsWith(u8(" 条记录时发生错误")))
      << status.toStdString();
  ASSERT_EQ(boxes().size(), 1);
  const QString text = boxes()[0].request.text;
  EXPECT_TRUE(text.contains(path("out.txt"))) << text.toStdString();
  EXPECT_TRUE(text.contains(path("in.mrc"))) << text.toStdString();
  // The status begins with 转换第 and a blank, four characters, and the record number follows. If it
  // is 123, the blank before 条 is at position 7, and mid(4, 3) gives 123, which the box must
  // repeat.
  EXPECT_TRUE(text.contains(status.mid(4, status.indexOf(u8(" 条")) - 4))) << text.toStdString();
  // Equal bytes show that the half-written part was removed and the earlier record kept.
  EXPECT_EQ(readAll(path("out.txt")), before);
}

// Set ORVELT_SCREENSHOT to a file name to keep a picture of the window after
// a run (under Xvfb with QT_QPA_PLATFORM=xcb for real fonts and frames).
TEST_F(ConversionWindow, Picture) {
  write(path("in.mrc"), utf8Record(kA) + utf8Record(kB));
  choose(path("in.mrc"), path("out.txt"));
  convert();
  const QString shot = qEnvironmentVariable("ORVELT_SCREENSHOT");
  if (!shot.isEmpty()) {
    // The parent is the subwindow, so the picture includes the frame and title bar.
    EXPECT_TRUE(w->parentWidget()->grab().save(shot, "PNG"));
  }
  EXPECT_EQ(w->lblInfo->text(), u8("转换完成"));
}
