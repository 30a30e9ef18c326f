// The phrase dialog and the phrase store: the file read once, OK writing
// ten GBK lines through a save file and only then changing the store, the
// faults reported with the edits kept; the character sheets and the
// insertion by name into the window of g_frmCurMarc.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "aids/core/charsheets.h"
#include "aids/core/phrasestore.h"
#include "aids/frmshortword.h"
#include "aids/open.h"
#include "aidstest.h"
#include "common/ui/currentwindow.h"
#include "common/ui/valuebox.h"
#include "marc/shortwords.h"
#include "platform/gbk.h"
#include "support/readonlypath.h"
#include "support/scriptedprompter.h"
#include "support/whenmodal.h"

using namespace aidstest;
using orvelt::test::ScriptedPrompter;
using orvelt::test::whenModalShown;

// A window that takes characters by name, as the record window does.
class CharTaker : public QWidget {
  Q_OBJECT
 public:
  // Q_INVOKABLE enters the method in the meta-object, which is what lets the dialog call it by
  // name without knowing this class. Each call is recorded, so a test can see both what arrived
  // and how often.
  Q_INVOKABLE int InsertChar(const QString &strChar) {
    taken << strChar;
    return 0;
  }
  QStringList taken;
};

namespace {

// Each test starts with no phrase file, an empty phrase store and no recorded questions. The
// dialog's messages go to ScriptedPrompter instead of the screen, and asked() lists their texts.
class ShortWord : public AidsHome {
 protected:
  void SetUp() override {
    AidsHome::SetUp();
    // The store keeps what it has read, so without this a test would see the phrases of the one
    // before it instead of its own file.
    orvelt::aids::subForgetPhrases();
    QFile::remove(file());
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override {
    orvelt::aids::subForgetPhrases();
    // One test points this at widgets on its own stack; clearing it keeps the pointer from
    // outliving them.
    g_frmCurMarc = nullptr;
    AidsHome::TearDown();
  }
  QString file() const { return baseFolder() + "BM_ShortWord.ini"; }
  void writeFile(const QByteArray &bytes) const {
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes are flushed when f goes out of scope, so the file is complete once the helper
    // returns.
    f.write(bytes);
  }
  QByteArray readFile() const {
    QFile f(file());
    // A file that cannot be opened reads as empty, just like one without content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static QStringList boxes(const frmShortWord *d) {
    QStringList out;
    for (const QLineEdit *b : d->txtShortWord) out << b->text();
    return out;
  }
  static QStringList asked() {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }
  // The cells the sheet shows, row by row.
  static QStringList cells(const frmShortWord *d, int *rowsUsed = nullptr) {
    QStringList out;
    int used = 0;
    for (int r = 1; r < d->spdCharSheet->rows(); ++r)
      for (int c = 1; c <= orvelt::aids::kCharSheetCols; ++c) {
        const QString t = d->spdCharSheet->textMatrix(r, c);
        if (t.isEmpty()) continue;
        out << t;
        // Ends as the last row holding anything: 56 cells in rows of eighteen fill three rows and
        // two cells of the next, giving 4.
        used = r;
      }
    if (rowsUsed) *rowsUsed = used;
    return out;
  }
};

TEST_F(ShortWord, WithoutAFileOkWritesTenLinesEmptyOnesIncluded) {
  whenModalShown<frmShortWord>([&](frmShortWord *d) {
    EXPECT_EQ(d->SSTab1->currentIndex(), 0);
    EXPECT_EQ(d->SSTab1->tabText(0), u8("特殊符号"));
    EXPECT_EQ(d->SSTab1->tabText(1), u8("片语"));
    EXPECT_EQ(boxes(d), QStringList(10, QString()));
    EXPECT_EQ(d->txtShortWord[0]->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(d->txtShortWord[0]->font().pointSize(), 12);
    d->SSTab1->setCurrentIndex(1);
    typeText(d->txtShortWord[2], u8("中文"));
    d->cmdOK->click();
    EXPECT_FALSE(d->isVisible());
  });
  orvelt::aids::showShortWord(nullptr);
  // Ten lines in all: two empty ones for boxes 0 and 1, the phrase of box 2, and seven empty ones
  // after it. Keeping the empty lines is what ties a line's position to its box.
  EXPECT_EQ(readFile(),
            "\r\n\r\n" + gbk::encode(u8("中文")) + "\r\n" + QByteArray("\r\n").repeated(7));
  EXPECT_TRUE(asked().isEmpty());
}

TEST_F(ShortWord, AThreeLineFileFillsTheFirstThreeBoxes) {
  // The boxes show the lines as stored, blanks and dollar included. strPhraseText hands them out
  // ready for use: trimmed, and with the dollar turned into the delimiter.
  writeFile(gbk::encode(u8("零\r\n一$a\r\n 二 \r\n")));
  whenModalShown<frmShortWord>([&](frmShortWord *d) {
    EXPECT_EQ(boxes(d),
              (QStringList{u8("零"), u8("一$a"), u8(" 二 "), "", "", "", "", "", "", ""}));
    d->cmdCancel->click();
  });
  orvelt::aids::showShortWord(nullptr);
  // Set before the phrases are asked for, because the dollar comes out as the character with this
  // code.
  g_intSubIdRep = 31;
  EXPECT_EQ(orvelt::aids::strPhraseText(1), u8("一") + QChar(31) + "a");
  EXPECT_EQ(orvelt::aids::strPhraseText(2), u8("二"));
  // The phrases are numbered 0 to 9; a number past them answers with an empty text.
  EXPECT_EQ(orvelt::aids::strPhraseText(10), "");
}

TEST_F(ShortWord, ABackslashIsTypedAsTheDollar) {
  whenModalShown<frmShortWord>([&](frmShortWord *d) {
    d->SSTab1->setCurrentIndex(1);
    // Two key presses, a backslash and an a. They are typed rather than set with setText, since it
    // is typing that is under test.
    QTest::keyClicks(d->txtShortWord[3], QStringLiteral("\\a"));
    EXPECT_EQ(d->txtShortWord[3]->text(), "$a");
    d->cmdOK->click();
  });
  orvelt::aids::showShortWord(nullptr);
  EXPECT_EQ(orvelt::aids::strPhrase(3), "$a");
}

TEST_F(ShortWord, OnlyASuccessfulOkChangesTheStoreAndTheFileIsNotReadAgain) {
  writeFile(gbk::encode(u8("old0\r\nold1\r\n")));
  // This first request loads the file into the store, so everything after it tests the store and
  // not a fresh reading.
  EXPECT_EQ(orvelt::aids::strPhrase(1), "old1");
  // Cancelled edits reach no reader.
  whenModalShown<frmShortWord>([&](frmShortWord *d) {
    d->txtShortWord[1]->setText("cancelled");
    d->cmdCancel->click();
  });
  orvelt::aids::showShortWord(nullptr);
  EXPECT_EQ(orvelt::aids::strPhrase(1), "old1");
  whenModalShown<frmShortWord>([&](frmShortWord *d) {
    EXPECT_EQ(d->txtShortWord[1]->text(), "old1");
    d->txtShortWord[1]->setText("new1");
    d->cmdOK->click();
  });
  orvelt::aids::showShortWord(nullptr);
  EXPECT_EQ(orvelt::aids::strPhrase(1), "new1");
  // Another hand changes the file: the store keeps what OK wrote.
  writeFile(gbk::encode(u8("other0\r\nother1\r\n")));
  whenModalShown<frmShortWord>([&](frmShortWord *d) {
    // The dialog fills its boxes from the store too, so the changed file shows neither here nor to
    // other readers.
    EXPECT_EQ(d->txtShortWord[1]->text(), "new1");
    d->cmdCancel->click();
  });
  orvelt::aids::showShortWord(nullptr);
}

TEST_F(ShortWord, AFileThatCannotBeWrittenIsReportedAndTheEditsStay) {
  writeFile(gbk::encode(u8("a\r\nb\r\nc\r\nstored3\r\n")));
  const QByteArray before = readFile();
  // Loads the store while all is well, so the later checks can tell a kept phrase from one lost in
  // the failed save.
  EXPECT_EQ(orvelt::aids::strPhrase(3), "stored3");
  bool stayed = false;
  {
    // The folder is locked rather than the file, because OK writes through a save file beside it.
    // The block ends the lock before the file is read back.
    orvelt::test::ReadOnlyPath lock(QDir(baseFolder()).absolutePath());
    whenModalShown<frmShortWord>([&](frmShortWord *d) {
      d->txtShortWord[3]->setText("edited3");
      d->cmdOK->click();
      // Noted here and checked later: the dialog must still be cancelled for the modal call to
      // return, and after that it can no longer be asked.
      stayed = d->isVisible() && d->txtShortWord[3]->text() == "edited3";
      d->cmdCancel->click();
    });
    orvelt::aids::showShortWord(nullptr);
  }
  EXPECT_TRUE(stayed);
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(file())) << asked()[0].toStdString();
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.icon, orvelt::PromptIcon::Error);
  EXPECT_EQ(readFile(), before);
  EXPECT_EQ(orvelt::aids::strPhrase(3), "stored3");
  // The quick search's box, as the cataloguer types Ctrl+3 there.
  orvelt::search::ValueBox box(orvelt::search::ValueBoxDialog::BookSearch);
  box.setText("ab");
  box.setCursorPosition(1);
  QTest::keyClick(&box, Qt::Key_3, Qt::ControlModifier);
  // Phrase 3 goes in at the caret, between a and b, and it is the stored text, not the refused
  // edit.
  EXPECT_EQ(box.text(), "astored3b");
}

TEST_F(ShortWord, APhraseOutsideGbkIsRefusedNamingItsBox) {
  writeFile(gbk::encode(u8("a\r\n")));
  const QByteArray before = readFile();
  whenModalShown<frmShortWord>([&](frmShortWord *d) {
    // GBK holds the first character but not the snowman; one such character is enough to refuse
    // the phrase.
    d->txtShortWord[4]->setText(u8("雪☃"));
    d->cmdOK->click();
    EXPECT_TRUE(d->isVisible());
    // The dialog opened on sheet 0, so the refusal itself has turned to the phrases, where the box
    // can be seen.
    EXPECT_EQ(d->SSTab1->currentIndex(), 1);
    // Characters GBK holds, composed or not, are stored.
    d->txtShortWord[4]->setText(QString::fromUtf8("e\xcc\x81"));
    // The box now holds an e and a combining accent, two code points. They are stored as the
    // single é that GBK has, which is what the file gives back below.
    d->cmdOK->click();
    EXPECT_FALSE(d->isVisible());
  });
  orvelt::aids::showShortWord(nullptr);
  // One question only: the second OK went through without a message.
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(u8("片语4"))) << asked()[0].toStdString();
  EXPECT_NE(readFile(), before);
  EXPECT_EQ(arrLoadShortWords().value(4), u8("é"));
}

TEST_F(ShortWord, EverySheetIsItsRangeOfCodesOneCellEach) {
  // entry is the index in the list of sheets, cells the number of codes in the range, and rows is
  // cells divided by eighteen and rounded up: 81 cells need 5 rows, 37 need 3, and an empty sheet
  // needs none.
  struct Case {
    int entry;
    const char *name;
    int cells;
    int rows;
  };
  const Case cases[] = {{0, "希腊字符", 56, 4}, {1, "俄文字符", 81, 5},   {2, "注音符号", 37, 3},
                        {3, "拼音", 26, 2},     {4, "日文平假名", 86, 5}, {5, "日文片假名", 86, 5},
                        {6, "标点符号", 30, 2}, {7, "数字序号", 76, 5},   {8, "数学符号", 45, 3},
                        {9, "单位符号", 0, 0},  {10, "特殊符号", 18, 1}};
  whenModalShown<frmShortWord>([&](frmShortWord *d) {
    // The whole sheet shows: its last cell lies inside the view.
    const QModelIndex last = d->spdCharSheet->model()->index(4, 17);
    EXPECT_TRUE(d->spdCharSheet->viewport()->rect().contains(d->spdCharSheet->visualRect(last)))
        << d->spdCharSheet->visualRect(last).right();
    ASSERT_EQ(d->cboType->count(), 11);
    // The dialog opens on the punctuation, not on the first entry.
    EXPECT_EQ(d->cboType->currentIndex(), 6);
    EXPECT_EQ(cells(d).value(0), u8("、"));
    EXPECT_FALSE(d->cmdInsert->isEnabled());
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(d->cboType->itemText(c.entry), u8(c.name));
      d->cboType->setCurrentIndex(c.entry);
      d->cboType_Click();
      int rows = 0;
      const QStringList shown = cells(d, &rows);
      EXPECT_EQ(shown.size(), c.cells);
      EXPECT_EQ(rows, c.rows);
      // The grid must agree with the core's own list cell by cell, not just in number.
      EXPECT_EQ(shown, orvelt::aids::arrCharSheetCells(c.entry));
      EXPECT_FALSE(d->cmdInsert->isEnabled());
    }
    d->cmdCancel->click();
  });
  orvelt::aids::showShortWord(nullptr);
  const QStringList greek = orvelt::aids::arrCharSheetCells(0);
  // The Greek range has a gap: 24 capitals, eight codes without a character, then 24 small
  // letters, 56 in all. The gap is kept as question marks so that a cell's position still gives
  // its code; α therefore stands at 32, not 24.
  EXPECT_EQ(greek.mid(24, 8), QStringList(8, "?"));
  EXPECT_EQ(greek[0], u8("Α"));
  EXPECT_EQ(greek[32], u8("α"));
  EXPECT_EQ(greek.mid(0, 24).join(QString()).count(u'?'), 0);
  EXPECT_EQ(orvelt::aids::arrCharSheetCells(3).last(), u8("ê"));
}

TEST_F(ShortWord, InsertCallsTheWindowByNameAndCloses) {
  CharTaker taker;
  QWidget plain;
  // The first target has an InsertChar, the second is a bare widget without one. In both rounds
  // Insert has to end the dialog, or the modal call would not return.
  for (QWidget *target : {static_cast<QWidget *>(&taker), &plain}) {
    g_frmCurMarc = target;
    QString magnified;
    whenModalShown<frmShortWord>([&](frmShortWord *d) {
      d->cboType->setCurrentIndex(0);
      d->cboType_Click();
      // Row 4, column 18 is cell 3 * 18 + 17 = 71, counted from 0, while the Greek sheet ends at
      // 55.
      clickCell(d->spdCharSheet, 4, 18);  // past the last code: nothing to insert
      EXPECT_FALSE(d->cmdInsert->isEnabled());
      clickCell(d->spdCharSheet, 2, 1);  // code A6A1 + 18: Τ
      EXPECT_TRUE(d->cmdInsert->isEnabled());
      EXPECT_TRUE(d->lblMagnifier->isVisible());
      // Copied out while the dialog is alive, to be compared after it has closed.
      magnified = d->lblMagnifier->text();
      EXPECT_DOUBLE_EQ(d->lblMagnifier->font().pointSizeF(), 21.75);
      d->cmdInsert->click();
    });
    orvelt::aids::showShortWord(nullptr);
    EXPECT_EQ(magnified, u8("Τ"));
  }
  // Two rounds ran, but only the first had a window that could take the character, so it arrives
  // once.
  EXPECT_EQ(taker.taken, QStringList{u8("Τ")});
}

}  // namespace

#include "shortword_test.moc"
