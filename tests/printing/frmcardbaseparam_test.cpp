// The card base-parameter dialog driven offscreen: which file it opens, what
// the controls show, Select, OK and the save, the key filters and the
// year/volume option.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "common/settingsregistry.h"
#include "common/u8.h"
#include "common/windowglobals.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"
#include "printing/cardfixture.h"
#include "printing/frmcardbaseparam.h"
#include "printing/savechooser.h"
#include "support/scriptedprompter.h"

using namespace orvelt::test;

namespace {

// Sends one key press per character straight to the box, so each press is handled before the next
// one is sent. Qt numbers its letter keys by their capitals, hence toUpper() for the key code,
// while the event text keeps the character as typed: "a" goes out as Key_A with the text "a".
void typeText(QLineEdit *box, const QString &text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    QApplication::sendEvent(box, &press);
  }
}

// Collects the prompt texts in the order they were asked. The prompter is one shared instance, so
// the list covers everything since its last clear().
QStringList askedTexts() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
  return out;
}

// The dialog takes its file from the global g_strMarcFileName while it is being constructed, so a
// test sets that first, through open() or directly, and creates the dialog afterwards. The globals
// and the prompter outlive a test and are therefore reset on both sides of it.
class BaseDialog : public CardFilesTest {
 protected:
  void SetUp() override {
    CardFilesTest::SetUp();
    ScriptedPrompter::instance().clear();
    g_strMarcFileName.clear();
    // The year/volume option lives both in this live value and in a stored setting. Both start at
    // 0, so a test that expects 1 cannot pass on what an earlier test left behind.
    cardParams().g_intCardYearVol = 0;
    orvelt::saveSetting(orvelt::settingsSection(), QStringLiteral("BM_CardYearVol"), u8("0"));
  }
  void TearDown() override {
    g_strMarcFileName.clear();
    ScriptedPrompter::instance().clear();
    CardFilesTest::TearDown();
  }
  // The full fixture, edited, as the file the dialog opens.
  QString open(const std::vector<LineEdit> &edits = {}) {
    // Each edit pairs a line of the fixture with its replacement. The path goes into the global as
    // well as to the caller, so a dialog constructed next opens this file.
    g_strMarcFileName = put(u8("full.inb"), editedLines(cardFixture("full.inb"), edits));
    return g_strMarcFileName;
  }
  // The files are GBK on disk. Decoding leaves the line ends as they are, so tests can match
  // "\r\n" around a whole line.
  QString savedText(const QString &name) const { return gbk::decode(fileBytes(folder() + name)); }
  // Stands in for the save dialog: answers holds the paths to return, one per request in order,
  // and asked records each request.
  ScriptedSaveChooser chooser;
};

TEST_F(BaseDialog, CaptionAndTheFileOpened) {
  struct Case {
    const char *name;
    std::function<QString()> marcFile;  // sets g_strMarcFileName
    QString expectedFile;
    QString caption;
  };
  // Must outlive the loop below, because the directory is deleted together with this object and
  // the second case opens a file in it.
  QTemporaryDir elsewhere;
  // The capital suffix is deliberate: the case expects this file to be opened instead of the
  // default, so the suffix has to match without regard to case.
  const QString outside = elsewhere.filePath(u8("mine.INB"));
  {
    // The inner block closes the file, and so flushes it, before a dialog reads it.
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cardFixture("full.inb"));
  }
  // Only an .inb path is taken over. No name, a .iso file and a .inf file all lead to card.inb in
  // the card folder, and the caption then names that default.
  const std::vector<Case> cases = {
      {"a file of the card folder shows by its bare name",
       [&] { return put(u8("full.inb"), cardFixture("full.inb")); }, folder() + u8("full.inb"),
       u8("卡片参数设置-full.inb")},
      {"a file elsewhere shows its full path", [&] { return outside; }, outside,
       u8("卡片参数设置-") + outside},
      {"no file: the default", [] { return QString(); }, folder() + u8("card.inb"),
       u8("卡片参数设置-card.inb")},
      {"a MARC file: the default", [&] { return home.file(u8("TMP/test.iso")); },
       folder() + u8("card.inb"), u8("卡片参数设置-card.inb")},
      {"a field-parameter file: the default", [&] { return folder() + u8("card.inf"); },
       folder() + u8("card.inb"), u8("卡片参数设置-card.inb")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_strMarcFileName = c.marcFile();
    frmCardBaseParam dlg;
    EXPECT_EQ(dlg.fileName(), c.expectedFile);
    EXPECT_EQ(dlg.windowTitle(), c.caption);
  }
}

TEST_F(BaseDialog, ControlsShowTheFile) {
  // These names differ from the file's on purpose. Header row 2 shows entry 1 of this list, while
  // the same entry of the live set holds the file's name once the dialog exists.
  cardParams().cardBase.g_arrCardKindName = {u8("甲"), u8("乙"), u8("丙"), u8("丁"), u8("戊")};
  // Set before construction because the dialog takes the check box from this live value; the
  // expectation for chkYearVol below depends on it.
  cardParams().g_intCardYearVol = 1;
  open();
  frmCardBaseParam dlg;
  // Row headers come from the set that was live before the file was read.
  EXPECT_EQ(dlg.spdHeading->textMatrix(2, 0), u8("乙"));
  EXPECT_EQ(cardParams().cardBase.g_arrCardKindName[1], u8("题名片"));
  EXPECT_EQ(dlg.spdHeading->textMatrix(1, 2), u8("2"));
  EXPECT_EQ(dlg.spdHeading->textMatrix(1, 3), u8("1.5"));
  EXPECT_EQ(dlg.spdHeading->textMatrix(2, 3), u8("0.25"));
  EXPECT_EQ(dlg.spdHeading->textMatrix(3, 1), u8("0"));
  EXPECT_TRUE(dlg.chkCardUseStock->isChecked());
  EXPECT_TRUE(dlg.chkCardStockMainChinesePy->isChecked());
  EXPECT_EQ(dlg.txtCardStockPyLine->text(), u8("2"));
  EXPECT_TRUE(dlg.chkClsPrintDoc->isChecked());
  EXPECT_EQ(dlg.txtClsField[1]->text(), u8("090"));
  EXPECT_EQ(dlg.txtClsAccessSubField[0]->text(), u8("e"));
  EXPECT_EQ(dlg.txtClsLineReturn->text(), u8("/"));
  EXPECT_TRUE(dlg.chkPrintBorder->isChecked());
  EXPECT_FALSE(dlg.chkPrintFooter[1]->isChecked());
  EXPECT_EQ(dlg.txtFooter[3]->text(), u8("001a"));
  EXPECT_EQ(dlg.txtFooterCol[4]->text(), u8("15"));
  EXPECT_EQ(dlg.txtTrace[4]->text(), u8("650a,"));
  EXPECT_EQ(dlg.txtTraceOmitLead[1]->text(), u8("1"));
  EXPECT_TRUE(dlg.chkYearVol->isChecked());
  EXPECT_EQ(dlg.stbCardCfg->count(), 5);
  EXPECT_EQ(dlg.stbCardCfg->tabText(3), u8("相关卡片参数"));
}

TEST_F(BaseDialog, SelectDiscardsEditsAndOkSavesTheFilesValue) {
  open();
  frmCardBaseParam dlg;
  dlg.show();
  dlg.txtDimLeftMargin->setText(u8("12"));
  dlg.cmdSelect->click();
  EXPECT_EQ(dlg.txtDimLeftMargin->text(), u8("8"));
  // The answer has to be in place before the click, since click() runs the whole save before it
  // returns.
  chooser.answers = {folder() + u8("out.inb")};
  dlg.cmdOK->click();
  // A fatal check, because the lines below index the first request.
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].title, u8("保存卡片模板"));
  EXPECT_EQ(chooser.asked[0].folder, folder());
  EXPECT_EQ(chooser.asked[0].filter, u8("用户卡片模板文件 (*.inb)"));
  EXPECT_EQ(chooser.asked[0].defaultSuffix, u8("inb"));
  // The line ends on both sides pin the whole line, so a value such as 80 would not match.
  EXPECT_TRUE(savedText(u8("out.inb")).contains(u8("\r\nLeftMargin=8\r\n")));
  EXPECT_TRUE(askedTexts().isEmpty()) << askedTexts().join(u'|').toStdString();
  EXPECT_TRUE(dlg.isVisible());  // OK leaves the dialog open
}

TEST_F(BaseDialog, OkWritesTheLayoutWithTheFixedLinesAndBothDocTypeFlags) {
  // The live set takes the 30 from the file, yet the expected output is built from the unedited
  // fixture and so still has Line=24.
  open({{u8("Line=24"), u8("Line=30")}});
  frmCardBaseParam dlg;
  EXPECT_EQ(cardParams().cardBase.g_intCardLines, 30);
  dlg.txtClsFontSize->setText(QString());
  chooser.answers = {folder() + u8("out.inb")};
  dlg.cmdOK->click();
  // Everything as read, but Line written fixed, both flags from the one box,
  // and the emptied font size as 0.
  const QByteArray expected = editedLines(
      cardFixture("full.inb"),
      {{u8("USPrintDocType=0"), u8("USPrintDocType=1")}, {u8("FontSize=9"), u8("FontSize=0")}});
  // Compares bytes, so the encoding, the line ends and the order of the lines are checked along
  // with the values.
  EXPECT_EQ(fileBytes(folder() + u8("out.inb")), expected);
  // The file had this flag at 0. OK puts the check box's value into the live set too, not just
  // into the saved file.
  EXPECT_EQ(cardParams().cardBase.g_arrCardClsPrintDocType[1], 1);
}

TEST_F(BaseDialog, FilteredBoxesTakeDigitsAndPointsOnly) {
  open();
  frmCardBaseParam dlg;
  // Matched against objectName(), so the spellings must be exactly those of the dialog. The boxes
  // of an array share one name, which is how these 18 names cover 25 boxes.
  const QStringList filtered = {
      "txtCardStockPyLine",  "txtClsField",         "txtClsMaxCharactor",   "txtClsMaxLine",
      "txtClsPrintClassCol", "txtClsPrintClassRow", "txtDimIndentionSpace", "txtFooterCol",
      "txtDimBottomMargin",  "txtDimLeftMargin",    "txtDimRightMargin",    "txtDimTopMargin",
      "txtFootLine",         "txtHeadingLine",      "txtHoldingMax",        "txtHoldingPringCol",
      "txtHoldingPrintRow",  "txtTraceOmitLead"};
  int boxes = 0;
  // The search goes down through the whole widget tree, so boxes on tabs that are not in front are
  // typed into as well.
  for (QLineEdit *box : dlg.findChildren<QLineEdit *>()) {
    SCOPED_TRACE(box->objectName().toStdString());
    // The boxes already hold the file's values, which would otherwise mix with the typed text.
    box->clear();
    typeText(box, u8("a1b.2-"));
    if (filtered.contains(box->objectName())) {
      ++boxes;
      EXPECT_EQ(box->text(), u8("1.2"));
    } else {
      EXPECT_EQ(box->text(), u8("a1b.2-"));
    }
  }
  EXPECT_EQ(boxes, 25);  // the filtered boxes of the arrays each count
}

TEST_F(BaseDialog, PastedNumbersWithLettersSaveTheNumber) {
  open();
  frmCardBaseParam dlg;
  dlg.txtDimLeftMargin->setText(u8("12abc"));  // a paste passes the key filter
  // A decimal is rounded and not cut: 7.5 is saved as 8. The text after the number is dropped,
  // just as "12abc" becomes 12.
  dlg.txtClsMaxLineChar->setText(u8("7.5 chars"));
  chooser.answers = {folder() + u8("out.inb")};
  dlg.cmdOK->click();
  const QString text = savedText(u8("out.inb"));
  EXPECT_TRUE(text.contains(u8("\r\nLeftMargin=12\r\n")));
  EXPECT_TRUE(text.contains(u8("\r\nMaxLineChar=8\r\n")));
}

TEST_F(BaseDialog, TwoOksAskTwiceAndACancelledSaveWritesNothing) {
  open();
  frmCardBaseParam dlg;
  // The empty string plays the cancelled save dialog.
  chooser.answers = {folder() + u8("first.inb"), QString()};
  dlg.cmdOK->click();
  const QByteArray first = fileBytes(folder() + u8("first.inb"));
  // Without this check the comparison at the end could pass on two empty results.
  ASSERT_FALSE(first.isEmpty());
  const QStringList before = QDir(folder()).entryList(QDir::Files);
  // Changes a value so that a stray second write to first.inb would show up as different bytes.
  dlg.txtDimTopMargin->setText(u8("5"));
  dlg.cmdOK->click();
  EXPECT_EQ(chooser.asked.size(), 2u);
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files), before);
  EXPECT_EQ(fileBytes(folder() + u8("first.inb")), first);
}

TEST_F(BaseDialog, TheYearVolumeOptionIsStoredEvenWhenNothingIsSaved) {
  open();
  frmCardBaseParam dlg;
  // Unchecked because the fixture set the live value to 0.
  EXPECT_FALSE(dlg.chkYearVol->isChecked());
  dlg.chkYearVol->setChecked(true);
  const QStringList before = QDir(folder()).entryList(QDir::Files);
  chooser.answers = {u8("   ")};  // a name of blanks is no name
  dlg.cmdOK->click();
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files), before);
  // The option is checked in three places: the live value, the raw stored setting and the value
  // read back through getSetting().
  EXPECT_EQ(cardParams().g_intCardYearVol, 1);
  EXPECT_EQ(orvelt::storedSettingValue(QStringLiteral("BM_CardYearVol")).toInt(), 1);
  EXPECT_EQ(orvelt::getSetting(orvelt::settingsSection(), QStringLiteral("BM_CardYearVol")),
            u8("1"));
}

TEST_F(BaseDialog, AValueThatDoesNotConvertNamesItsControlAndNothingIsApplied) {
  struct Case {
    const char *name;
    std::function<void(frmCardBaseParam &)> edit;
    const char *says;
  };
  // A message names the control by its captions: for a grid cell the row header and the column
  // title, for a box its label. 70000 and 99999 exceed 16 bits whether signed (32767) or unsigned
  // (65535).
  const std::vector<Case> cases = {
      {"an emptied grid cell",
       [](frmCardBaseParam &d) { d.spdHeading->setTextMatrix(2, 2, QString()); },
       "“题名片”的“卡片基本张数”"},
      {"letters in the card index",
       [](frmCardBaseParam &d) { d.spdHeading->setTextMatrix(4, 3, u8("x")); },
       "“主题片”的“馆藏地系数”"},
      {"a flag beyond 16 bits",
       [](frmCardBaseParam &d) { d.spdHeading->setTextMatrix(5, 8, u8("70000")); },
       "“丛书片”的“打印ISBN”"},
      {"a number box beyond 16 bits",
       [](frmCardBaseParam &d) { d.txtHoldingMax->setText(u8("99999")); }, "“打印最大行数”"},
  };
  // Row headers show the names that were live before the dialog read its file, so a real set has
  // to be loaded first for the messages to name the rows.
  ASSERT_EQ(intLoadCardBaseParam(folder() + u8("card.inb")), 0);  // the row headers' names
  open();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    chooser.asked.clear();
    frmCardBaseParam dlg;
    // Taken after construction, because the constructor itself replaces the live set with the
    // file's values.
    const CardBaseParams before = cardParams().cardBase;
    dlg.txtDimLeftMargin->setText(u8("3"));  // an edit that must not be applied either
    c.edit(dlg);
    // Scripted although it should go unused: if the dialog did ask, out.inb would be written and
    // the checks below would fail.
    chooser.answers = {folder() + u8("out.inb")};
    dlg.cmdOK->click();
    EXPECT_EQ(cardParams().cardBase, before);
    // The values are checked before a file name is asked for, so the user is not sent through the
    // save dialog in vain.
    EXPECT_TRUE(chooser.asked.empty());
    EXPECT_FALSE(QFile::exists(folder() + u8("out.inb")));
    const QStringList texts = askedTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(u8(c.says))) << texts[0].toStdString();
    EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.icon, orvelt::PromptIcon::Error);
  }
}

TEST_F(BaseDialog, AFailedWriteShowsTheErrorAndKeepsWhatWasThere) {
  open();
  frmCardBaseParam dlg;
  // A folder stands where the file would go: it cannot be replaced.
  ASSERT_TRUE(QDir(folder()).mkpath(u8("taken.inb/inside")));
  // Two different failures: a target that is a non-empty folder, then a file in a folder that does
  // not exist. Each must give one prompt, and the first must leave the dialog able to try again.
  chooser.answers = {folder() + u8("taken.inb"), folder() + u8("nofolder/x.inb")};
  dlg.cmdOK->click();
  dlg.cmdOK->click();
  EXPECT_TRUE(QFileInfo(folder() + u8("taken.inb/inside")).isDir());
  EXPECT_FALSE(QFile::exists(folder() + u8("nofolder/x.inb")));
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 2);
  for (const auto &a : ScriptedPrompter::instance().asked) {
    EXPECT_EQ(a.request.title, orvelt::programTitle());
    EXPECT_FALSE(a.request.text.isEmpty());
    EXPECT_EQ(a.request.buttons, orvelt::PromptButtons::Ok);
  }
}

TEST_F(BaseDialog, AFileTheReaderRefusesLeavesTheControlsAlone) {
  // An empty value makes the reader refuse the whole file, so even LeftMargin, which is intact,
  // does not reach its box. The refusal shows up as a single log line.
  open({{u8("PrintTitle=1"), u8("PrintTitle=")}});
  frmCardBaseParam dlg;
  EXPECT_EQ(dlg.txtDimLeftMargin->text(), QString());
  EXPECT_EQ(dlg.spdHeading->textMatrix(1, 1), QString());
  EXPECT_EQ(logLines(), QStringList{kBaseLogLine});
}

TEST_F(BaseDialog, ACheckValueBeyondTwoStopsTheFillingThere) {
  open({{u8("YornIndex=1"), u8("YornIndex=3")}});
  frmCardBaseParam dlg;
  // The reader accepts the 3 and it becomes live; it is the check box that cannot show it.
  // Controls filled before that point keep their values and later ones stay empty.
  EXPECT_EQ(cardParams().cardBase.g_intCardUseStock, 3);
  EXPECT_EQ(dlg.spdHeading->textMatrix(1, 3), u8("1.5"));  // the grid comes first
  EXPECT_EQ(dlg.txtCardStockPyLine->text(), QString());
  EXPECT_EQ(dlg.txtDimLeftMargin->text(), QString());
}

TEST_F(BaseDialog, CancelClosesWithoutRestoringTheLiveSet) {
  // Makes card.inb the live set first. The dialog then loads a file with LeftMargin=6 over it, and
  // the 6 still being there after Cancel shows that nothing is put back.
  ASSERT_EQ(intLoadCardBaseParam(folder() + u8("card.inb")), 0);
  open({{u8("LeftMargin=8"), u8("LeftMargin=6")}});
  frmCardBaseParam dlg;
  dlg.show();
  dlg.cmdCancel->click();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(cardParams().cardBase.g_intCardLeftMargin, 6);
}

}  // namespace
