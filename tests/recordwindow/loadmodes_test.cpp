// The record window filled from MARC stream files (load mode 2) and from a
// record handed over by another window (load mode 3), offscreen; and the
// OpenFile command with its file dialog and kind chooser scripted.

#include "recordwindowtest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <random>

#include "common/environment.h"
#include "common/settingsregistry.h"
#include "common/ui/filedialog.h"
#include "common/ui/marckindchooser.h"
#include "common/ui/progress.h"
#include "marc/marcstreamfile.h"
#include "marc/recordbuffer.h"
#include "support/eightbitrecords.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;
namespace ui = orvelt::ui;

namespace {

// Makes record text whose fields all depend on no, so a test can tell records apart: book(2) has
// 001 "B2", title 书名2 and 905 ending in I247/2. The utf16 flag goes on to isoText and has to match
// the encoding the caller then writes the text in.
QString book(int no, const QString &leader = marctest::kLeader, bool utf16 = false) {
  return marctest::isoText({{"001", QStringLiteral("B%1").arg(no)},
                            {"092", "  $aX"},
                            {"200", "1 $a书名" + QString::number(no) + "$f著者"},
                            {"905", "  $dI247/" + QString::number(no)}},
                           utf16, leader);
}

// The leader carries x at offset 6, where the book leaders here have a, and the record has just a
// number and a heading. The kind test uses it for the kinds that end up with a lower-case type.
QString authority(int no) {
  return marctest::isoText(
      {{"001", QStringLiteral("A%1").arg(no)}, {"200", " 0$a规范词" + QString::number(no)}}, false,
      QStringLiteral("00000nx   2200000   450 "));
}

// A piece of 13 characters before its terminator, too short to hold the 24 characters of a MARC
// leader, although its first five digits claim a length of 77. The terminator matters: it makes
// the reader see a separate record here and go on with the next one. The log test cuts it off with
// chopped(1) before searching.
const QString kBad = QString::fromUtf8("00077nam  坏记录") + QChar(MarcRecordEnd);

// Settings, dialog runner and kind chooser are process-wide, so the fixture sets them to a known
// state before each test and puts them back after it. The helpers write a file, open it as a
// request would, and read back the day's log.
class LoadModes : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on an environment
    // that was not read.
    ASSERT_EQ(intReadEnvironment(), 0);
    // An empty filter keeps every field of the records. MarcFileSelType 0 is the setting under
    // which the OpenFile command asks for the kind.
    orvelt::settings().set(QStringLiteral("Z3950FilterField"), QString());
    orvelt::settings().set(QStringLiteral("MarcFileSelType"), 0);
  }
  void TearDown() override {
    // The scripted runner and chooser capture locals of the test body by reference. Those locals
    // are gone by now, so the functions have to be dropped before anything else could call them.
    ui::setFileDialogRunner({});
    ui::setMarcKindChooser({});
    orvelt::settings().set(QStringLiteral("Z3950FilterField"), QString());
    orvelt::settings().set(QStringLiteral("MarcFileSelType"), 0);
    WindowTest::TearDown();
  }

  // Returns the path with the bytes already on disk, since the QFile closes when it leaves scope.
  // Writing under the same name again replaces the contents, which lets the loops reuse
  // records.iso for each case. The open is checked with EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  QString write(const QByteArray &bytes, const QString &name = QStringLiteral("records.iso")) {
    const QString path = files.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  // Gives nullptr when no window was opened, which the tests for unreadable files rely on. The
  // default title is the prefix 【MARC】文件- followed by the path, and the window title checks build
  // on it.
  frmMarcBrowse *openFile(const QString &path, const QString &kind = QStringLiteral("C01"),
                          bool unicode = false, const QString &title = QString()) {
    ui::RecordWindowRequest r;
    r.title = title.isEmpty() ? u8("【MARC】文件-") + path : title;
    r.loadMode = 2;
    r.formType = 2;
    r.marcFileName = path;
    r.marcFileKind = kind;
    r.marcFileUnicode = unicode;
    return qobject_cast<frmMarcBrowse *>(rw::openRecordWindow(r));
  }

  // The log is named by the current day and written in GBK. A log that cannot be opened reads as
  // empty text, so a check for an entry fails instead of the test breaking off.
  QString logText() const {
    QFile f(home.file(QStringLiteral("LOG/%1_Log.log")
                          .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return gbk::decode(f.readAll());
  }

  orvelt::test::TempHome home;
  QTemporaryDir files;
};

// Starts at row 1 because row 0 holds the column headers; the result therefore has one entry for
// each listed record.
QStringList listColumn(const frmMarcBrowse &w, int col) {
  QStringList out;
  for (int r = 1; r < w.spdMarcLine->rows(); ++r) out << w.spdMarcLine->textMatrix(r, col);
  return out;
}

TEST_F(LoadModes, AFileListsItsRecordsAndAFileWithoutAnyClosesTheWindow) {
  // A piece counts as a record only if a record terminator closes it: the trailing text after the
  // third book adds nothing, and plain lines without a terminator give 0, just as an empty file
  // does.
  const struct Case {
    const char *name;
    QByteArray bytes;
    int count;
  } cases[] = {
      {"three records and trailing text on one line",
       gbk::encode(book(1) + book(2) + book(3) + u8("尾部\r\n")), 3},
      {"a record a line", gbk::encode(book(1) + "\r\n" + book(2) + "\r\n"), 2},
      {"lines without a terminator", gbk::encode(u8("这不是MARC记录\r\n第二行\r\n")), 0},
      {"an empty file", QByteArray(), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The prompter is a singleton that gathers questions across cases. Without clearing it,
    // asked()[0] would be a message from an earlier case.
    ScriptedPrompter::instance().clear();
    const QString path = write(c.bytes);
    frmMarcBrowse *w = openFile(path);
    if (c.count == 0) {
      // No window, and a message that says the file holds no record.
      EXPECT_EQ(w, nullptr);
      ASSERT_EQ(asked().size(), 1);
      EXPECT_EQ(
          asked()[0],
          u8("文件“%1”中没有MARC记录（按GBK编码读取）。").arg(QDir::toNativeSeparators(path)));
      EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.icon, orvelt::PromptIcon::Error);
      continue;
    }
    EXPECT_TRUE(asked().isEmpty()) << asked().join(u'|').toStdString();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->m_iMarcTotalNum, c.count);
    EXPECT_EQ(w->windowTitle(), u8("【MARC】文件-") + path + u8("(记录数 - %1)").arg(c.count));
    EXPECT_EQ(w->m_iMarcShowMode, 0);
    EXPECT_EQ(w->m_iEditMode, 0);
    EXPECT_EQ(w->m_typCurMarc.strData, w->m_arrMarc[0].strData);
    // Column 1 shows where a record came from, so it holds the same word for each row of a file.
    EXPECT_EQ(listColumn(*w, 1), QStringList(c.count, u8("文件")));
    EXPECT_EQ(w->spdMarcLine->textMatrix(2, 5), u8("书名2"));
    EXPECT_EQ(w->m_arrMarc[1].intKind, MarcKindFile);
    EXPECT_EQ(w->m_arrMarc[1].strDocType, "01");
  }
  // Closed windows are deleted through posted events, which nothing handles here until asked to.
  // Handling them now takes those windows out of the area before they are counted.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Two of the four cases hold records, and their windows stay open; the other two leave none
  // behind.
  EXPECT_EQ(main->area->subWindowList().size(), 2);
}

// A UTF-8 file opened as GBK: said before anything is listed, the
// conversion offered, and no window either way; a UTF-8 file without
// characters beyond ASCII reads the same in both and opens.
TEST_F(LoadModes, AUtf8FileIsSaidToBeOneAndOpensNothing) {
  const QString path = write((book(1) + "\r\n" + book(2) + "\r\n").toUtf8(), "utf8.mrc");
  // The two answers must come out alike: one question with OK and Cancel, and no window.
  for (auto answer : {orvelt::AnswerCancel, orvelt::AnswerOk}) {
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(answer);
    EXPECT_EQ(openFile(path), nullptr);
    ASSERT_EQ(asked().size(), 1);
    EXPECT_TRUE(asked()[0].contains(u8("UTF-8编码的MARC文件"))) << asked()[0].toStdString();
    EXPECT_TRUE(asked()[0].contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.buttons,
              orvelt::PromptButtons::OkCancel);
  }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main->area->subWindowList().isEmpty());

  ScriptedPrompter::instance().clear();
  const QString ascii =
      write(marctest::isoText({{"001", "B1"}, {"200", "1 $aTitle"}}, false).toUtf8(), "ascii.mrc");
  frmMarcBrowse *w = openFile(ascii);
  ASSERT_TRUE(w);
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'|').toStdString();
  EXPECT_EQ(w->m_iMarcTotalNum, 1);
}

// Two things have to hold for a yes: at least one multi-byte sequence, and no invalid one. ASCII
// alone and empty input give false, as they read the same in GBK.
TEST(LooksUtf8, ValidMultiByteTextOnly) {
  // The cut case drops the last of the three bytes of 名 and must still count as UTF-8. C0 AF is a
  // two-byte form of the slash, and ED A0 80 would be U+D800. The lone 80 is written as two
  // adjacent literals because c and d are hex digits and would otherwise be taken into the escape.
  const struct {
    const char *name;
    QByteArray bytes;
    bool utf8;
  } cases[] = {
      {"Chinese in UTF-8", QString::fromUtf8("中文图书").toUtf8(), true},
      {"the same in GBK", gbk::encode(QString::fromUtf8("中文图书")), false},
      {"ASCII only", "00026nam", false},
      {"a character cut at the end", QString::fromUtf8("书名").toUtf8().chopped(1), true},
      {"a lone continuation byte",
       "ab\x80"
       "cd",
       false},
      {"an overlong form", "\xc0\xaf", false},
      {"a surrogate", "\xed\xa0\x80", false},
      {"empty", QByteArray(), false},
  };
  for (const auto &c : cases) EXPECT_EQ(orvelt::marc::blnLooksUtf8(c.bytes), c.utf8) << c.name;
}

TEST_F(LoadModes, ABadRecordIsLoggedAndCancelKeepsWhatWasRead) {
  // The pieces are B1, B2, B3, bad, B4, bad. Cancel at the first bad one keeps 3 records, counts 1
  // as bad and leaves 2 unread, B4 and the last bad one. Going on gives 4 records and 2 bad ones.
  // The line breaks between pieces count as neither.
  const QString path =
      write(gbk::encode(book(1) + book(2) + "\r\n" + book(3) + kBad + book(4) + kBad + "\r\n"));
  struct Case {
    const char *name;
    // Answers are scripted in the order of the questions. An empty list leaves each question to
    // its default answer.
    QList<orvelt::PromptAnswer> answers;
    int count;
    // Counts the questions about bad records; the summary at the end comes on top of it.
    int asked;
    const char *summary;  // the message at the end
  };
  const Case cases[] = {
      {"Cancel at the fourth record",
       {orvelt::AnswerCancel},
       3,
       1,
       "读入3条记录，1条格式错误未读入（已写入日志），其后2条记录未读。"},
      {"OK goes on past each bad record",
       {orvelt::AnswerOk, orvelt::AnswerOk},
       4,
       2,
       "读入4条记录，2条格式错误未读入（已写入日志）。"},
      {"Enter at each question goes on too",
       {},
       4,
       2,
       "读入4条记录，2条格式错误未读入（已写入日志）。"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    for (auto a : c.answers) ScriptedPrompter::instance().answer(a);
    frmMarcBrowse *w = openFile(path);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->m_iMarcTotalNum, c.count);
    EXPECT_EQ(asked(), QStringList(c.asked, u8("BM003")) << u8(c.summary));
    const auto &boxes = ScriptedPrompter::instance().asked;
    // The loop is bounded by the real number of boxes too, because the list comparison above does
    // not stop the test when fewer were shown.
    for (int i = 0; i < c.asked && i < boxes.size(); ++i) {
      EXPECT_EQ(boxes[i].request.buttons, orvelt::PromptButtons::OkCancel);
      EXPECT_EQ(boxes[i].request.defaultAnswer, orvelt::AnswerOk);
    }
    QStringList ids;
    for (int i = 0; i < w->m_iMarcTotalNum; ++i) {
      // The field search goes on from a cursor that is kept outside the record. It has to be reset
      // for each record, or the search for 001 would start where the last one stopped.
      subResetFieldCursor();
      ids << strGetNextField(w->m_arrMarc[i], "001");
    }
    EXPECT_EQ(ids.join(u' '), c.count == 3 ? "B1 B2 B3" : "B1 B2 B3 B4");
  }
  // Each bad record read went to the daily log with its text (one, two, two).
  EXPECT_EQ(logText().count(u8("MARC错误|") + kBad.chopped(1)), 5);
}

// A file that holds no MARC record at all is said to be so once, nothing
// asked piece by piece; a file of bad records only is said to have none
// readable once it has been read. The daily log gets readable lines of
// bounded length, never the file's bytes.
TEST_F(LoadModes, AFileWithoutAReadableRecordIsSaidOnceAndLoggedReadably) {
  QByteArray noise;
  // The seed is fixed and the C++ standard defines the output of mt19937, so each run sees the
  // same bytes. In 49152 random bytes a given value turns up about 192 times, well above the 20
  // checked below.
  std::mt19937 gen(112);
  for (int i = 0; i < 48 * 1024; ++i) noise.append(char(gen() & 0xFF));
  ASSERT_GT(noise.count(char(MarcRecordEnd)), 20);  // as many pieces as a file has
  // A full leader of 24 characters that claims a length of 99. With 坏 as two GBK bytes and the
  // terminator, the piece is really 27 bytes long.
  const QString badLeader = QStringLiteral("00099nam  2200000   450 ");
  const struct Case {
    const char *name;
    QByteArray bytes;
    QList<orvelt::PromptAnswer> answers;  // to the "go on reading?" questions
    int questions;
    const char *said;
  } cases[] = {
      {"random bytes", noise, {}, 0, "不是MARC文件"},
      {"bad records only",
       gbk::encode(badLeader + u8("坏") + QChar(MarcRecordEnd) + badLeader + u8("坏") +
                   QChar(MarcRecordEnd)),
       {orvelt::AnswerOk, orvelt::AnswerOk},
       2,
       "没有可读取的MARC记录"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    for (auto a : c.answers) ScriptedPrompter::instance().answer(a);
    const QString path = write(c.bytes, QStringLiteral("unreadable.bin"));
    EXPECT_EQ(openFile(path), nullptr);
    const QStringList said = asked();
    // The questions come first and one closing message last, hence the one added. Being an ASSERT,
    // this also protects the call to last() below from an empty list.
    ASSERT_EQ(said.size(), c.questions + 1) << said.join(u'|').toStdString();
    EXPECT_EQ(said.mid(0, c.questions), QStringList(c.questions, u8("BM003")));
    const auto &last = ScriptedPrompter::instance().asked.last().request;
    EXPECT_EQ(last.icon, orvelt::PromptIcon::Error);
    EXPECT_TRUE(last.text.contains(QDir::toNativeSeparators(path))) << last.text.toStdString();
    EXPECT_TRUE(last.text.contains(u8(c.said))) << last.text.toStdString();
    EXPECT_TRUE(last.text.contains(u8("日志"))) << last.text.toStdString();
  }
  const QString log = logText();
  EXPECT_TRUE(log.contains(u8("MARC错误|")));
  // The log covers both cases, so the limits hold for the noise as well as for the bad records.
  for (const QString &line : log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    EXPECT_LE(line.size(), 400) << line.left(80).toStdString();
    // U+FFFD is what decoding puts in place of bytes that are not valid GBK, so finding it would
    // mean raw bytes had reached the log. ASSERT stops at the first such character instead of
    // reporting each one.
    for (const QChar ch : line)
      ASSERT_TRUE(ch.isPrint() && ch != QChar(0xFFFD))
          << "U+" << std::hex << int(ch.unicode()) << " in " << line.left(80).toStdString();
  }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main->area->subWindowList().isEmpty());
}

TEST_F(LoadModes, AFileThatCannotBeReadSaysWhichAndWhy) {
  // Two ways to fail: a path that does not exist, and a directory, which exists but cannot be
  // opened as a file.
  for (const QString &path : {files.filePath("missing.iso"), files.path()}) {
    SCOPED_TRACE(path.toStdString());
    ScriptedPrompter::instance().clear();
    EXPECT_EQ(openFile(path), nullptr);
    ASSERT_EQ(asked().size(), 1);
    const auto &box = ScriptedPrompter::instance().asked[0].request;
    EXPECT_EQ(box.icon, orvelt::PromptIcon::Error);
    EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(path))) << box.text.toStdString();
  }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(main->area->subWindowList().isEmpty());
}

TEST_F(LoadModes, ALargeFileShowsItsProgressAndCancelKeepsWhatWasRead) {
  // About 5 MB: large enough for the progress window.
  QByteArray bytes;
  // 20 characters repeated 20 times make 400, or 800 bytes in GBK, so the file needs roughly six
  // thousand records to reach its size. The exact number ends up in n.
  const QString note = u8("本书系统论述了中国古代藏书楼的发展历程。").repeated(20);
  int n = 0;
  while (bytes.size() < 5 * 1024 * 1024)
    bytes += gbk::encode(marctest::isoText(
                 {{"001", QStringLiteral("B%1").arg(++n)}, {"330", "  $a" + note}}, false)) +
             "\r\n";
  const QString path = write(bytes);
  // Cancel as soon as the progress window is there.
  int seen = 0;
  // openFile returns only when loading is over, so Cancel has to be pressed from inside it. The
  // timer does that whenever the loader lets events through.
  QTimer canceller;
  QObject::connect(&canceller, &QTimer::timeout, [&] {
    for (QWidget *top : QApplication::allWidgets())
      if (auto *rate = qobject_cast<frmShowRate *>(top); rate && rate->isVisible() && !seen++)
        rate->cmdCancel->click();
  });
  canceller.start(1);
  frmMarcBrowse *w = openFile(path);
  canceller.stop();
  ASSERT_TRUE(w);
  // Exactly one sighting means that the window appeared and was no longer visible at any later
  // tick, so the load ended promptly after the click.
  EXPECT_EQ(seen, 1);
  EXPECT_GT(w->m_iMarcTotalNum, 0);
  // Fewer than n shows that Cancel took effect part way, while the check above shows that the
  // records read until then were kept.
  EXPECT_LT(w->m_iMarcTotalNum, n);
  // Take off the header row and the list must agree with the count, also after a load that was
  // broken off.
  EXPECT_EQ(w->spdMarcLine->rows() - 1, w->m_iMarcTotalNum);
  for (QWidget *top : QApplication::allWidgets())
    EXPECT_FALSE(qobject_cast<frmShowRate *>(top) && top->isVisible());
}

// The letter of the kind gives the MARC type and the digits the document type: U02 becomes U and
// 02. With no digits the serial record gets 11 and the authority record 00. The kinds C00 and u
// give a lower-case type and the authority header.
TEST_F(LoadModes, TheKindGivesTheHeaderTheTypeAndTheDocumentType) {
  const QString serial = book(1, QStringLiteral("00000nas0 2200000   450 "));
  struct Case {
    const char *kind;
    QString text;
    const char *header1;
    const char *type;
    const char *docType;
  };
  const Case cases[] = {
      {"C01", serial, "MARC记录号/来源", "C", "01"}, {"C", serial, "MARC记录号/来源", "C", "11"},
      {"U02", serial, "MARC记录号/来源", "U", "02"}, {"C00", authority(1), "规范记录号", "c", "00"},
      {"u", authority(1), "规范记录号", "u", "00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    // Two records, so that no editor opens.
    frmMarcBrowse *w = openFile(write(gbk::encode(c.text + c.text)), c.kind);
    ASSERT_TRUE(w) << asked().join(u'|').toStdString();
    EXPECT_EQ(w->spdMarcLine->textMatrix(0, 1), u8(c.header1));
    EXPECT_EQ(w->m_arrMarc[0].strMarcType, c.type);
    EXPECT_EQ(w->m_arrMarc[0].strDocType, c.docType);
  }
}

TEST_F(LoadModes, TheFieldFilterAndAUtf16FileWithItsMark) {
  // The empty entry ends the list. Field 092 is dropped, but 905 after the double comma is still
  // expected among the tags below.
  orvelt::settings().set(QStringLiteral("Z3950FilterField"), QStringLiteral("092,,905"));
  QString text = QChar(0xFEFF);
  for (int i = 1; i <= 3; ++i) text += book(i, marctest::kLeader, true) + "\r\n";
  // Each UTF-16 unit takes two bytes, and the cast writes them in the byte order of the machine.
  // The mark put at the front of the text records that order.
  const QByteArray bytes(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
  frmMarcBrowse *w = openFile(write(bytes), QStringLiteral("C01"), true);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->m_iMarcTotalNum, 3);
  for (int i = 0; i < 3; ++i) {
    const typMarcRecord &r = w->m_arrMarc[i];
    // Records from a Unicode file carry -1 here, not 1.
    EXPECT_EQ(r.intUnicode, -1);
    QStringList tags;
    for (int f = 0; f < r.intFieldCount; ++f) tags << r.arrDir[f].strTag;
    EXPECT_EQ(tags, QStringList({"001", "200", "905"}));
  }
  EXPECT_EQ(w->spdMarcLine->textMatrix(3, 5), u8("书名3"));
}

TEST_F(LoadModes, ANewRecordFileOfOneRecordOpensTheEditor) {
  struct Case {
    const char *title;
    int records;
    int editState;
  };
  // The editor needs both conditions, a title that marks a new record and a file of exactly one
  // record. Each of the last two cases breaks one of them.
  const Case cases[] = {
      {"【MARC】新编记录-新书", 1, 1},
      {"【MARC】新编记录-新书", 2, 0},
      {"【MARC】文件-a.iso", 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.records));
    QString text;
    for (int i = 1; i <= c.records; ++i) text += book(i);
    frmMarcBrowse *w =
        openFile(write(gbk::encode(text)), QStringLiteral("C01"), false, u8(c.title));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->m_iEditMode, c.editState);
    // isVisibleTo tells whether the toolbar would show once its window does, so the answer does
    // not depend on the window being on screen.
    EXPECT_EQ(w->tbEditWindow->isVisibleTo(w), c.editState == 1);
    EXPECT_EQ(w->tbBrowseWindow->isVisibleTo(w), c.editState == 0);
  }
}

TEST_F(LoadModes, AHandedOverRecordOpensInTheEditor) {
  struct Case {
    int kind;
    const char *header1;
  };
  // The kind decides the header: 0 and 1 share the one for books, 2 has the authority one, and 3
  // leaves it empty.
  for (const Case &c : {Case{0, "MARC记录号/来源"}, Case{1, "MARC记录号/来源"},
                        Case{2, "规范记录号"}, Case{3, ""}}) {
    SCOPED_TRACE(c.kind);
    typMarcRecord r = wholeRecord(c.kind, {{"001", "0000000042"}, {"200", "1 $a交来的记录"}});
    r.strMarcNo = "0000000042";
    if (c.kind == 2) r.strMarcType = "c";
    ui::RecordWindowRequest req;
    req.title = u8("本地 MARC编辑");
    req.loadMode = 3;
    req.kind = c.kind;
    req.marcBuf = r;
    auto *w = qobject_cast<frmMarcBrowse *>(rw::openRecordWindow(req));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->m_iMarcTotalNum, 1);
    EXPECT_EQ(w->m_arrMarc.size(), 2);  // and a spare
    EXPECT_EQ(w->m_arrMarc[0].strData, r.strData);
    EXPECT_EQ(w->m_iEditMode, 1);
    EXPECT_TRUE(w->tbEditWindow->isVisibleTo(w));
    EXPECT_FALSE(w->tbBrowseWindow->isVisibleTo(w));
    // Filling the editor from the record must not count as an edit by the user.
    EXPECT_FALSE(w->m_bModified);
    EXPECT_EQ(w->windowTitle(), u8("本地 MARC编辑"));
    EXPECT_EQ(w->spdMarcLine->textMatrix(0, 1), u8(c.header1));
    // The field begins with its two indicators, 1 and a blank. mid(2) takes them off, as this part
    // of the grid holds the subfields alone.
    EXPECT_EQ(w->editGrid().strGetGridData(3), marctest::sf(u8("1 $a交来的记录")).mid(2));
  }
}

TEST_F(LoadModes, OpenFileOpensALinkedFileWindowOrNothing) {
  frmMarcBrowse *owner = open({wholeRecord(MarcKindFile, {{"200", "1 $aA"}}),
                               wholeRecord(MarcKindFile, {{"200", "1 $aB"}})});
  ASSERT_TRUE(owner);
  const QString path = write(gbk::encode(book(1) + book(2)));
  // Written under its own name, as are the two 8-bit files, because all four files have to exist
  // side by side while the cases run.
  const QString utf16Path = [&] {
    QString t = QChar(0xFEFF) + book(7, marctest::kLeader, true) + book(8, marctest::kLeader, true);
    return write(QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2), "u.iso");
  }();
  const QString marc8Path =
      write(eightbit::book(1, eightbit::kTitleMarc8) + eightbit::book(2, eightbit::kTitleMarc8),
            "m8.mrc");
  const QString latin1Path =
      write(eightbit::book(1, eightbit::kTitleLatin1) + eightbit::book(2, eightbit::kTitleLatin1),
            "l1.mrc");

  QList<ui::FileDialogRequest> dialogs;
  ui::FileDialogAnswer answer;
  // The answer is captured by reference, so each case changes it without installing a new runner.
  // The requests are kept to check what the command asked for.
  ui::setFileDialogRunner([&](QWidget *, const ui::FileDialogRequest &r) {
    dialogs << r;
    return answer;
  });
  QStringList chooserCaptions;
  QString chosenKind;
  ui::setMarcKindChooser([&](QWidget *, const QString &caption) {
    chooserCaptions << caption;
    return chosenKind;
  });

  struct Case {
    const char *name;
    QString file;
    int filter;
    int selType;
    // An empty string differs from nullptr: the chooser is asked but gives back no kind, which
    // stands for cancelling it.
    const char *chooser;  // nullptr: not asked
    const char *kind;     // of the window opened; nullptr: none opened
    bool unicode;
    int charset = 0;  // g_intMarcFileCharset
  };
  // The order of the cases matters. Settings 1 to 4 fix the kind as C01, U02, C00 and U00, and 0
  // asks for it. Setting 7 is none of these and keeps the kind of the case before, so it expects
  // U02 from the UTF-16 case; moving either one changes the result.
  const Case cases[] = {
      {"dialog cancelled", QString(), 1, 0, nullptr, nullptr, false},
      {"chooser cancelled", path, 1, 0, "", nullptr, false},
      {"chooser answers", path, 1, 0, "U", "U", false},
      {"kind by setting 1", path, 1, 1, nullptr, "C01", false},
      {"kind by setting 3", path, 1, 3, nullptr, "C00", false},
      {"kind by setting 4", path, 1, 4, nullptr, "U00", false},
      {"the second filter is UTF-16", utf16Path, 2, 2, nullptr, "U02", true},
      {"another setting keeps the last kind", path, 1, 7, nullptr, "U02", false},
      // The 8-bit USMARC sets: their records are Unicode ones.
      {"the third filter is MARC-8", marc8Path, 3, 2, nullptr, "U02", false, 1},
      {"the fourth filter is Latin-1", latin1Path, 4, 2, nullptr, "U02", false, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.clear();
    chooserCaptions.clear();
    // The filter number counts from 1 and selects the encoding: 1 GBK, 2 UTF-16, 3 MARC-8, 4
    // Latin-1.
    answer = {c.file, c.filter};
    chosenKind = c.chooser ? u8(c.chooser) : QString();
    orvelt::settings().set(QStringLiteral("MarcFileSelType"), c.selType);
    // The links are globals that outlive a case. Cleared here, they can only be set by the command
    // below, which the check for no window depends on.
    g_frmFileLinkWindow = nullptr;
    g_frmFileLinkOwner = nullptr;
    // Windows opened by earlier cases stay in the area, so the checks compare with the number
    // before the command and not with a fixed one.
    const int before = int(main->area->subWindowList().size());
    owner->subOpenMarcFileWindow();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, u8("打开Marc文件(请注意选择适当的编码)"));
    EXPECT_EQ(dialogs[0].filter,
              u8("GBK编码文件(*.*)|*.*|Unicode编码文件(*.*)|*.*|"
                 "MARC-8编码USMARC文件(*.*)|*.*|Latin-1编码USMARC文件(*.*)|*.*"));
    EXPECT_TRUE(dialogs[0].fileName.isEmpty());
    EXPECT_FALSE(dialogs[0].save);
    EXPECT_EQ(chooserCaptions,
              c.chooser ? QStringList{u8("请选择MARC流文件的MARC类型")} : QStringList());
    if (!c.kind) {
      EXPECT_EQ(int(main->area->subWindowList().size()), before);
      EXPECT_FALSE(g_frmFileLinkWindow);
      continue;
    }
    ASSERT_EQ(int(main->area->subWindowList().size()), before + 1);
    frmMarcBrowse *file = g_frmFileLinkWindow;
    ASSERT_TRUE(file);
    EXPECT_EQ(g_frmFileLinkOwner, owner);
    EXPECT_EQ(g_strMarcFileKind, c.kind);
    EXPECT_EQ(g_blnMarcFileUnicode, c.unicode);
    EXPECT_EQ(g_intMarcFileCharset, c.charset);
    // With either 8-bit set the title must come out with its real letters, and the record is
    // marked as a Unicode one.
    if (c.charset != 0) {
      EXPECT_TRUE(file->m_arrMarc[0].strData.contains(u8("Strækøvelser")));
      EXPECT_EQ(file->m_arrMarc[0].intUnicode, -1);
    }
    EXPECT_EQ(file->m_iLoadMode, 2);
    EXPECT_EQ(file->m_iFormType, 2);
    EXPECT_EQ(file->m_iMarcTotalNum, 2);
    // The find by the owner's ISBN captions the window with its hits; the
    // file's caption is the one it goes back to.
    EXPECT_TRUE(file->m_strBrowseCaption.startsWith(u8("【MARC】文件-") + c.file));
    EXPECT_TRUE(file->windowTitle().startsWith(u8("命中结果 ")));
  }
}

// A USMARC file of Latin-1 opened as GBK would list changed letters
// without a word: the question says so once, and Cancel opens nothing.
TEST_F(LoadModes, AnEightBitUsmarcFileOpenedAsGbkIsAskedAbout) {
  const QString path =
      write(eightbit::book(1, eightbit::kTitleLatin1) + eightbit::book(2, eightbit::kTitleLatin1) +
            eightbit::book(3, eightbit::kTitleLatin1));
  // The title as it looks when its Latin-1 bytes are taken for GBK. The question has to quote this
  // text, so the user can see that the letters are wrong.
  const QString shown = gbk::decode(eightbit::kTitleLatin1);
  for (const bool readOn : {false, true}) {
    SCOPED_TRACE(readOn);
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(readOn ? orvelt::AnswerOk : orvelt::AnswerCancel);
    // The character set is a global that another test may have left at 1 or 2; 0 stands for
    // neither of the 8-bit sets.
    g_intMarcFileCharset = 0;
    frmMarcBrowse *w = openFile(path, QStringLiteral("U02"));
    ASSERT_EQ(asked().size(), 1);
    EXPECT_TRUE(asked()[0].contains(shown)) << asked()[0].toStdString();
    EXPECT_TRUE(asked()[0].contains(u8("MARC-8或Latin-1")));
    // The default is Cancel here, unlike the question about a bad record, where it is OK.
    EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.defaultAnswer, orvelt::AnswerCancel);
    if (!readOn) {
      EXPECT_EQ(w, nullptr);
      continue;
    }
    ASSERT_TRUE(w);
    EXPECT_EQ(w->m_iMarcTotalNum, 3);
  }
  // Read as Latin-1, nothing is asked and the letters are right.
  ScriptedPrompter::instance().clear();
  // The request is filled by hand because openFile has no argument for the character set, which is
  // 2 for Latin-1.
  ui::RecordWindowRequest r;
  r.title = u8("【MARC】文件-") + path;
  r.loadMode = 2;
  r.formType = 2;
  r.marcFileName = path;
  r.marcFileKind = QStringLiteral("U02");
  r.marcFileCharset = 2;
  auto *w = qobject_cast<frmMarcBrowse *>(rw::openRecordWindow(r));
  ASSERT_TRUE(w);
  EXPECT_TRUE(asked().isEmpty());
  ASSERT_EQ(w->m_iMarcTotalNum, 3);
  EXPECT_TRUE(w->m_arrMarc[2].strData.contains(u8("Strækøvelser")));
  g_intMarcFileCharset = 0;
}

// The old text is a run of pairs, description and patterns, split by bars. Each pair becomes one
// name filter with the patterns in brackets at the end; semicolons turn into blanks and *.* into a
// plain star. The description keeps any brackets of its own.
TEST(FileDialogFilters, TheOldFilterTextAsNameFilters) {
  EXPECT_EQ(ui::fileDialogNameFilters(u8("GBK编码文件(*.*)|*.*|Unicode编码文件(*.*)|*.*")),
            QStringList({u8("GBK编码文件(*.*) (*)"), u8("Unicode编码文件(*.*) (*)")}));
  EXPECT_EQ(ui::fileDialogNameFilters(u8("文本文件(*.txt)|*.txt;*.TXT|所有文件|*.*")),
            QStringList({u8("文本文件(*.txt) (*.txt *.TXT)"), u8("所有文件 (*)")}));
  EXPECT_TRUE(ui::fileDialogNameFilters(QString()).isEmpty());
  // A description with no pattern after it is not a full pair and yields no filter.
  EXPECT_TRUE(ui::fileDialogNameFilters(u8("没有模式")).isEmpty());
}

}  // namespace
