// The record windows the main window opens: each opener's title, load mode,
// kind and inputs, and what a cancelled or failed step leaves.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "commandsupport.h"
#include "common/db.h"
#include "common/ui/marckindchooser.h"
#include "fakerecordwindow.h"
#include "platform/gbk.h"
#include "printing/core/cardparams.h"
#include "shell/recordopeners.h"
#include "support/testenv.h"

using cmdtest::CommandFixture;
using orvelt::test::ScriptedPrompter;

namespace {

// Each setup step needs the one before it: the temporary home, the environment read from it, the
// folders numbered 13 and 19, and then the base fixture with its window. Teardown goes the other
// way, so the window is gone before the home is released.
struct Openers : CommandFixture {
  void SetUp() override {
    home = std::make_unique<orvelt::test::TempHome>();
    // A fatal failure here leaves SetUp and makes the framework skip the test body, so no case
    // runs with unread paths.
    ASSERT_EQ(intReadEnvironment(), 0);
    QDir().mkpath(varGetSysValue(13).toString());
    QDir().mkpath(varGetSysValue(19).toString());
    CommandFixture::SetUp();
  }
  void TearDown() override {
    CommandFixture::TearDown();
    // The flag is a global that the copy test switches on; left set, it would change the encoding
    // used by later tests.
    g_blnUnicodeDb = false;
    home.reset();
  }
  // A file that is missing and one that is empty both give an empty array, so a match with
  // non-empty bytes also proves that the file exists.
  QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  std::unique_ptr<orvelt::test::TempHome> home;
};

}  // namespace

TEST_F(Openers, TheSearchesOpenTheirHitsByKindAndNothingWhenCancelledOrEmpty) {
  // Two hits are scripted, which is where the record count of 2 in the loop comes from.
  rec.searchHits = cmdtest::oneColumn("marc_rec_no", {"0000000001", "0000000002"});
  // The number is both the argument passed to the search dialog and the kind given to the window.
  // The menu entry and the toolbar button for the plain search must lead to the same kind, 0.
  const std::tuple<std::function<void()>, int, const char *> cases[] = {
      {[&] { w->cmdBar_ItemClick("mnuFileMarcSearch"); }, 0, "【MARC】书目数据"},
      {[&] { w->tbToolBar_ButtonClick("SearchMarc"); }, 0, "【MARC】书目数据"},
      {[&] { w->cmdBar_ItemClick("mnuFileMarcAUSearch"); }, 2, "【MARC】规范记录"},
      {[&] { w->mnuFileMarcAsordSearch_Click(); }, 1, "【MARC】套录数据"},
  };
  for (const auto &[run, kind, title] : cases) {
    SCOPED_TRACE(title);
    rec.opened.clear();
    rec.log.clear();
    run();
    // The search has to be the first logged step, since the window is opened from its result.
    EXPECT_EQ(rec.log.first(), QString("showBookSearch(%1)").arg(kind));
    ASSERT_EQ(rec.opened.size(), 1);
    EXPECT_EQ(rec.opened[0].title, QString::fromUtf8(title));
    EXPECT_EQ(rec.opened[0].loadMode, 0);
    EXPECT_EQ(rec.opened[0].kind, kind);
    EXPECT_EQ(rec.opened[0].resultList.lngRecordCount, 2);
  }
  // Cancelled (no result list) and nothing found: no window, no message.
  rec.opened.clear();
  // A default-constructed result stands for a cancelled dialog, while the column without rows
  // below is a search that ran and found nothing. Both must end quietly.
  rec.searchHits = typSelectResult();
  w->cmdBar_ItemClick("mnuFileMarcSearch");
  rec.searchHits = cmdtest::oneColumn("marc_rec_no", {});
  w->cmdBar_ItemClick("mnuFileMarcAUSearch");
  EXPECT_TRUE(rec.opened.isEmpty());
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

// The kind is made in two steps. A document type that is blank or starts with a letter is
// replaced, by 01 for type C and 02 for U and c in these cases; then type and document type are
// joined to three characters, with an underscore for an unsafe or absent one. So U with 9 gives
// U9_, and C with 1/ stays 1/ in the first step and becomes C1_ in the second.
TEST(DuplicateKind, TheDocumentTypeDecidesAndOnlySafeCharactersReachTheName) {
  const std::tuple<const char *, const char *, const char *, const char *> cases[] = {
      {"C", "01", "01", "C01"}, {"U", "02", "02", "U02"}, {"C", "", "01", "C01"},
      {"C", "  ", "01", "C01"}, {"U", "ab", "02", "U02"}, {"c", "x1", "02", "c02"},
      {"C", "1/", "1/", "C1_"}, {"U", "9", "9", "U9_"},   {"C", "3.", "3.", "C3_"},
  };
  for (const auto &[type, doc, docAfter, kind] : cases) {
    SCOPED_TRACE(std::string(type) + "|" + doc);
    const QString d = orvelt::shell::strDuplicateDocType(type, doc);
    EXPECT_EQ(d, docAfter);
    EXPECT_EQ(orvelt::shell::strDuplicateKind(type, d), kind);
  }
  // The slash and both dots are replaced, so the result can neither climb out of a folder nor name
  // one.
  EXPECT_EQ(orvelt::shell::strDuplicateKind("/", "..").size(), 3);
  EXPECT_EQ(orvelt::shell::strDuplicateKind("/", ".."), "___");
}

// The command asks the child window for the record, settles the kind, writes the text to a file in
// folder 13 and opens a window on that file. The loop checks each of these stages for both
// encodings.
TEST_F(Openers, TheCopyOfTheCurrentRecordOpensAsANewRecordInTheStorageEncoding) {
  auto *fake = new FakeRecordWindow;
  addChild(fake);
  rec.clipGiven = true;
  // The literal is split after the first \x1e because a hex escape takes in all hex digits that
  // follow it, and the next field starts with zeros. In ISO 2709 the byte 1E ends a field and 1D
  // ends the record.
  rec.iso = QString::fromUtf8(
      "00052nam0 22000373  450 001001100000\x1e"
      "0000000001\x1e\x1d");
  struct Case {
    bool unicode;
    const char *type;
    const char *doc;
    const char *kind;
    const char *command;
  };
  const Case cases[] = {
      {false, "C", "", "C01", "MARC_BROWSE_CreateMarcString()"},
      {false, "U", "a1", "U02", "MARC_BROWSE_CreateMarcString()"},
      {true, "C", "05", "C05", "MARC_BROWSE_CreateMarcStringUnicode()"},
      {false, "C", "1/", "C1_", "MARC_BROWSE_CreateMarcString()"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    // This flag decides three things at once: which command builds the record, how the file is
    // encoded and what the window is told about it.
    g_blnUnicodeDb = c.unicode;
    rec.clip.strMarcType = c.type;
    rec.clip.strDocType = c.doc;
    rec.opened.clear();
    fake->calls.clear();
    w->cmdBar_ItemClick("mnuFileDuplicate");
    // Comparing the whole list proves that the other builder was not called as well.
    EXPECT_EQ(fake->calls, QStringList{c.command});
    ASSERT_EQ(rec.opened.size(), 1);
    const auto &r = rec.opened[0];
    const QString file = varGetSysValue(13).toString() + QString::fromUtf8("复制新编.") + c.kind;
    EXPECT_EQ(r.title, QString::fromUtf8("【MARC】新编记录-复制新编"));
    EXPECT_EQ(r.loadMode, 2);
    EXPECT_EQ(r.marcFileName, file);
    EXPECT_EQ(r.marcFileKind, c.kind);
    EXPECT_EQ(r.marcFileUnicode, c.unicode);
    EXPECT_EQ(g_strMarcFileName, file);
    // The settled document type is written back to the clipboard in its real form, and just the
    // file name takes the underscore. For C1_ the expected value is 1_ with the underscore turned
    // back, that is 1/; for an empty type it is the default 01.
    EXPECT_EQ(rec.clip.strDocType, QString(c.kind).mid(1).replace('_', '/'));
    QByteArray expected;
    if (c.unicode) {
      // The Unicode file starts with the byte order mark FF FE, followed by UTF-16 at two bytes
      // per code unit, hence the size times two. The GBK file has no mark.
      expected = QByteArray("\xFF\xFE", 2);
      const QString line = rec.iso + "\r\n";
      expected.append(reinterpret_cast<const char *>(line.utf16()), line.size() * 2);
    } else {
      expected = gbk::encode(rec.iso + "\r\n");
    }
    EXPECT_EQ(fileBytes(file), expected);
  }
  // The same kind again overwrites the file.
  g_blnUnicodeDb = false;
  rec.clip.strDocType = "01";
  // This record is much shorter than the one the first case left in the C01 file, so a write that
  // did not truncate would leave old bytes behind it.
  rec.iso = "X\x1d";
  w->cmdBar_ItemClick("mnuFileDuplicate");
  EXPECT_EQ(fileBytes(varGetSysValue(13).toString() + QString::fromUtf8("复制新编.C01")),
            QByteArray("X\x1d\r\n"));
}

// Four attempts each lack one thing: the record window, its clipboard, the record text and a
// writable folder. The list of opened windows is not cleared between them, so the single check at
// the end covers all four.
TEST_F(Openers, ACopyWithoutItsRecordOrItsFileOpensNothingAndSaysNothing) {
  rec.clipGiven = true;
  rec.iso = "X\x1d";
  w->cmdBar_ItemClick("mnuFileDuplicate");  // no record window
  auto *fake = new FakeRecordWindow;
  addChild(fake);
  rec.clipGiven = false;  // the record window gives no clipboard
  w->cmdBar_ItemClick("mnuFileDuplicate");
  rec.clipGiven = true;
  rec.iso.clear();  // the record could not be built
  w->cmdBar_ItemClick("mnuFileDuplicate");
  // The temporary folder cannot be written.
  rec.iso = "X\x1d";
  // A plain file takes the place of the folder, so creating anything below that path fails
  // whatever rights the test runs with. cleanPath drops the trailing separator, without which the
  // path can name a file.
  QDir(varGetSysValue(13).toString()).removeRecursively();
  QFile blocker(QDir::cleanPath(varGetSysValue(13).toString()));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  w->cmdBar_ItemClick("mnuFileDuplicate");
  EXPECT_TRUE(rec.opened.isEmpty());
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

TEST_F(Openers, ATemplateOpensAsANewRecordAndParameterFilesGoToTheirDialogs) {
  const QString folder = varGetSysValue(19).toString();
  // The name is split at its extension: C01 becomes the kind, and the part before it, taken
  // relative to the template folder, becomes the end of the title.
  rec.templateFile = folder + QString::fromUtf8("新书.C01");
  w->tbToolBar_ButtonClick("NewTemplate");
  ASSERT_EQ(rec.opened.size(), 1);
  EXPECT_EQ(rec.opened[0].title, QString::fromUtf8("【MARC】新编记录-新书"));
  EXPECT_EQ(rec.opened[0].loadMode, 2);
  EXPECT_EQ(rec.opened[0].marcFileKind, "C01");
  EXPECT_EQ(rec.opened[0].marcFileName, rec.templateFile);
  EXPECT_FALSE(rec.opened[0].marcFileUnicode);
  // One in a folder below the template folder keeps that part of its name.
  rec.opened.clear();
  rec.templateFile = folder + QString::fromUtf8("图书/期刊.u00");
  w->cmdBar_ItemClick("mnuFileNewTemplate");
  ASSERT_EQ(rec.opened.size(), 1);
  EXPECT_EQ(rec.opened[0].title, QString::fromUtf8("【MARC】新编记录-图书/期刊"));
  // The extension is passed on with its case unchanged.
  EXPECT_EQ(rec.opened[0].marcFileKind, "u00");

  // The extension picks the dialog, without regard to case, as CARD.INF shows.
  const std::pair<const char *, const char *> routes[] = {
      {"card.inb", "showCardBaseParam"},
      {"CARD.INF", "showCardFieldParam"},
      {"label.ini", "showBookMarkDesign"},
  };
  for (const auto &[name, dialog] : routes) {
    SCOPED_TRACE(name);
    rec.opened.clear();
    rec.log.clear();
    rec.templateFile = varGetSysValue(18).toString() + name;
    w->cmdBar_ItemClick("mnuFileNewTemplate");
    // The exact list shows that one dialog followed the file chooser and no other was tried.
    EXPECT_EQ(rec.log, (QStringList{"chooseTemplateFile", dialog}));
    EXPECT_TRUE(rec.opened.isEmpty());
    EXPECT_EQ(g_strMarcFileName, rec.templateFile);
  }
  rec.opened.clear();
  // An empty path means the chooser was cancelled. The last route left its path in
  // g_strMarcFileName, so the check below proves that cancelling clears it.
  rec.templateFile.clear();
  w->cmdBar_ItemClick("mnuFileNewTemplate");
  EXPECT_TRUE(rec.opened.isEmpty());
  EXPECT_TRUE(g_strMarcFileName.isEmpty());
}

TEST_F(Openers, TheDefaultSpineLabelTemplateIsReadBackAfterTheDesignerCloses) {
  // The parameter store is shared by the whole process, so a copy is kept here and put back at the
  // end.
  const CardParamStore saved = cardParams();
  g_strBookMarkParamFile = varGetSysValue(18).toString() + QStringLiteral("spinelabel.ini");
  const std::optional<typBookMarkParam> shipped =
      orvelt::printing::readBookMarkParamFile(g_strBookMarkParamFile);
  ASSERT_TRUE(shipped);
  // A positive width shows that real values were read; without it, two blank templates could
  // compare equal at the end.
  ASSERT_GT(shipped->dblWidth, 0);
  // The designer leaves the template it opened (or saved) live.
  struct Designer : cmdtest::OptionsAndPrintingRecorder {
    using cmdtest::OptionsAndPrintingRecorder::OptionsAndPrintingRecorder;
    void showBookMarkDesign(QWidget *) override {
      // Width 99 on a blank template marks what the designer left behind. The final comparison
      // holds only if the opener reads g_strBookMarkParamFile again after the dialog returns,
      // although the file chosen was other.ini.
      cardParams().g_typBookMarkParam = typBookMarkParam{};
      cardParams().g_typBookMarkParam.dblWidth = 99;
    }
  };
  orvelt::ui::setOptionsAndPrinting(std::make_unique<Designer>(rec));
  rec.templateFile = varGetSysValue(18).toString() + QStringLiteral("other.ini");
  w->cmdBar_ItemClick("mnuFileNewTemplate");
  EXPECT_EQ(cardParams().g_typBookMarkParam, *shipped);
  cardParams() = saved;
  g_strBookMarkParamFile.clear();
}

// MarcFileSelType values 1 to 4 name the kind outright, 0 asks the chooser, and another value
// leaves g_strMarcFileKind as it was.
TEST_F(Openers, TheFileKindComesFromTheSettingOrTheChooser) {
  rec.openFile = "/data/chosen.iso";
  struct Case {
    int selType;
    const char *fixedKind;
    const char *chosenKind;
  };
  // For 3 and 4 the case of the letter depends on the opener: the fixed file gets c00 or u00, a
  // chosen or helper file C00 or U00.
  const Case cases[] = {{1, "C01", "C01"}, {2, "U02", "U02"}, {3, "c00", "C00"}, {4, "u00", "U00"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.selType);
    orvelt::settings().set("MarcFileSelType", c.selType);
    rec.opened.clear();
    // The order of these three calls fixes the indexes below: 0 is the fixed file, 1 the chosen
    // one and 2 the helper file.
    w->cmdBar_ItemClick("mnuFileSpecBrowse");
    w->cmdBar_ItemClick("mnuOpenMarcFile");
    w->mnuOpenHelperMarcFile_Click("/data/helper.iso", 1);
    ASSERT_EQ(rec.opened.size(), 3);
    EXPECT_EQ(rec.opened[0].title, QString::fromUtf8("【MARC】文件-") + fixedFile);
    EXPECT_EQ(rec.opened[0].marcFileKind, c.fixedKind);
    EXPECT_EQ(rec.opened[1].title, QString::fromUtf8("【MARC】文件-/data/chosen.iso"));
    EXPECT_EQ(rec.opened[1].marcFileKind, c.chosenKind);
    EXPECT_EQ(rec.opened[2].marcFileKind, c.chosenKind);
    for (const auto &r : rec.opened) EXPECT_EQ(r.loadMode, 2);
  }
  // Another value keeps the kind the last opener left.
  orvelt::settings().set("MarcFileSelType", 7);
  // The global is set by hand so that the expected kind does not depend on which opener ran last.
  g_strMarcFileKind = "U00";
  rec.opened.clear();
  w->cmdBar_ItemClick("mnuFileSpecBrowse");
  ASSERT_EQ(rec.opened.size(), 1);
  EXPECT_EQ(rec.opened[0].marcFileKind, "U00");
  // The captions have not been cleared since the test began, so this covers the values 1 to 4 as
  // well as 7: none of them asked.
  EXPECT_TRUE(rec.kindCaptions.isEmpty());

  // 0: the chooser answers, with its own caption for the fixed file and the
  // file's caption for a chosen one; Cancel opens nothing.
  orvelt::settings().set("MarcFileSelType", 0);
  rec.opened.clear();
  rec.kind = "u";
  w->cmdBar_ItemClick("mnuFileSpecBrowse");
  w->cmdBar_ItemClick("mnuOpenMarcFile");
  ASSERT_EQ(rec.opened.size(), 2);
  EXPECT_EQ(rec.opened[0].marcFileKind, "u");
  EXPECT_EQ(rec.kindCaptions, (QStringList{QString::fromUtf8("选择粘贴类型"),
                                           QString::fromUtf8("请选择MARC流文件的MARC类型")}));
  rec.opened.clear();
  // An empty kind is how the scripted chooser reports Cancel.
  rec.kind.clear();
  w->cmdBar_ItemClick("mnuFileSpecBrowse");
  w->cmdBar_ItemClick("mnuOpenMarcFile");
  EXPECT_TRUE(rec.opened.isEmpty());
}

// The kind dialog itself over the main window: each opener's frame
// caption, Esc does nothing, Enter confirms the option chosen, Cancel opens
// no window.
TEST_F(Openers, TheKindDialogShowsEachOpenersCaption) {
  // An empty chooser takes out the scripted one, so that the real dialog comes up.
  orvelt::ui::setMarcKindChooser({});
  rec.openFile = "/data/chosen.iso";
  const QString outside = QString::fromUtf8("请选择MARC流文件的MARC类型");
  const std::tuple<const char *, std::function<void()>, QString> openers[] = {
      {"outside file", [&] { w->cmdBar_ItemClick("mnuOpenMarcFile"); }, outside},
      {"helper file", [&] { w->mnuOpenHelperMarcFile_Click("/data/helper.iso", 1); }, outside},
      {"fixed file", [&] { w->cmdBar_ItemClick("mnuFileSpecBrowse"); },
       QString::fromUtf8("选择粘贴类型")},
  };
  for (bool cancel : {false, true}) {
    for (const auto &[what, run, caption] : openers) {
      SCOPED_TRACE(std::string(what) + (cancel ? " cancelled" : ""));
      rec.opened.clear();
      QString shown;
      bool cnFirst = false, stayedOnEsc = false;
      QWidget *owner = nullptr;
      // run() blocks in the dialog's own event loop, so the clicks must be queued before it. The
      // timer fires inside that loop, once the dialog is up.
      QTimer::singleShot(0, [&] {
        QDialog *d = nullptr;
        for (QWidget *x : QApplication::allWidgets())
          if (x->objectName() == "frmSelPasteMarcType" && x->isVisible())
            d = qobject_cast<QDialog *>(x);
        // Without a dialog the variables keep their blank values and the expectations after run()
        // fail.
        if (!d) return;
        owner = d->parentWidget();
        shown = d->findChild<QGroupBox *>("fraMarcType")->title();
        const auto options = d->findChildren<QRadioButton *>("optMarcType");
        // The count is tested first, so the index is not used on an empty list.
        cnFirst = options.size() == 4 && options[0]->isChecked();
        QTest::keyClick(d, Qt::Key_Escape);
        // Visibility is read before the dialog is confirmed or cancelled, as either one hides it.
        stayedOnEsc = d->isVisible();
        if (cancel) {
          QTest::mouseClick(d->findChild<QPushButton *>("cmdCancel"), Qt::LeftButton);
          return;
        }
        options[2]->click();  // US MARC
        // The key goes to the option and not to the dialog, because that is where the focus is
        // after a choice.
        QTest::keyClick(options[2], Qt::Key_Return);
      });
      run();
      EXPECT_EQ(shown, caption);
      EXPECT_EQ(owner, w.get());
      EXPECT_TRUE(cnFirst);
      EXPECT_TRUE(stayedOnEsc);
      if (cancel) {
        EXPECT_TRUE(rec.opened.isEmpty());
        // The earlier confirmed rounds left U in this global, so an empty value shows that Cancel
        // clears it.
        EXPECT_EQ(g_strMarcFileKind, "");
      } else {
        ASSERT_EQ(rec.opened.size(), 1);
        EXPECT_EQ(rec.opened[0].marcFileKind, "U");
      }
    }
  }
  // With a fixed kind the dialog never shows.
  for (int selType = 1; selType <= 4; ++selType) {
    orvelt::settings().set("MarcFileSelType", selType);
    bool asked = false;
    // This timer is a guard: if the dialog did appear, it would be noted and rejected, and the
    // test would fail instead of hanging.
    QTimer::singleShot(0, [&] {
      for (QWidget *x : QApplication::allWidgets())
        if (x->objectName() == "frmSelPasteMarcType" && x->isVisible()) {
          asked = true;
          qobject_cast<QDialog *>(x)->reject();
        }
    });
    rec.opened.clear();
    w->cmdBar_ItemClick("mnuOpenMarcFile");
    // With no dialog, no event loop has run yet. The timer has to fire here, while the local flag
    // it refers to still exists.
    QApplication::processEvents();
    EXPECT_FALSE(asked) << selType;
    EXPECT_EQ(rec.opened.size(), 1);
  }
}

TEST_F(Openers, TheFilterChosenDecidesTheEncodingAndACancelledDialogOpensNothing) {
  // A fixed kind keeps the chooser out of the way, leaving the encoding as the one thing that
  // varies.
  orvelt::settings().set("MarcFileSelType", 1);
  // The name mentions both encodings and stays the same for both filters, so the result can come
  // only from the filter index: 0 gives GBK, 1 Unicode.
  rec.openFile = "/data/unicode-named-gbk.iso";
  for (int filter : {0, 1}) {
    rec.opened.clear();
    rec.openFilter = filter;
    w->cmdBar_ItemClick("mnuOpenMarcFile");
    ASSERT_EQ(rec.opened.size(), 1);
    EXPECT_EQ(rec.opened[0].marcFileUnicode, filter == 1);
    EXPECT_EQ(rec.opened[0].marcFileName, rec.openFile);
  }
  rec.opened.clear();
  rec.openFile.clear();
  w->cmdBar_ItemClick("mnuOpenMarcFile");
  EXPECT_TRUE(rec.opened.isEmpty());
  // The caller's file: 1 is GBK, anything else UTF-16; the fixed file is GBK.
  w->mnuOpenHelperMarcFile_Click("/data/h.iso", 1);
  w->mnuOpenHelperMarcFile_Click("/data/h.iso", 2);
  w->cmdBar_ItemClick("mnuFileSpecBrowse");
  ASSERT_EQ(rec.opened.size(), 3);
  EXPECT_FALSE(rec.opened[0].marcFileUnicode);
  EXPECT_TRUE(rec.opened[1].marcFileUnicode);
  EXPECT_FALSE(rec.opened[2].marcFileUnicode);
}

// A fixed file that is not there (a fresh install has none) is named with
// the setting that chooses it; nothing is asked and no window opens.
TEST_F(Openers, AFixedFileThatIsNotThereIsNamedWithItsSetting) {
  // Nothing creates this path, so the opener has to notice the absence before it asks for a kind.
  const QString missing = fixedDir.filePath(QStringLiteral("TMP/test.iso"));
  orvelt::settings().set("MarcFilePath", missing);
  rec.opened.clear();
  rec.log.clear();
  w->cmdBar_ItemClick("mnuFileSpecBrowse");
  EXPECT_TRUE(rec.opened.isEmpty());
  EXPECT_FALSE(rec.log.contains(QStringLiteral("chooseMarcKind")));
  const QStringList said = boxes();
  ASSERT_EQ(said.size(), 1);
  // The message shows the path with the platform's own separators, so the expected text is
  // converted the same way.
  EXPECT_TRUE(said[0].contains(QDir::toNativeSeparators(missing))) << said[0].toStdString();
  EXPECT_TRUE(said[0].contains(QString::fromUtf8("“系统设置”的“编目设置”页")))
      << said[0].toStdString();
  EXPECT_TRUE(said[0].contains(QString::fromUtf8("固定文件浏览路径"))) << said[0].toStdString();
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.type, QChar(u'E'));
}
