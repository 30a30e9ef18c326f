// The special-character picker: its table from the fold table and the
// user's characters, the insertion at the caret, the backslash, and what
// Cancel and Esc leave; driven by clicks and keys.

#include <QKeyEvent>
#include <QPushButton>

#include "aids/core/unichartable.h"
#include "aids/frmunichar.h"
#include "aids/open.h"
#include "aidstest.h"
#include "common/settingsregistry.h"
#include "common/ui/unichar.h"
#include "common/ui/valuebox.h"
#include "platform/ui/ogridcelledit.h"
#include "support/whenmodal.h"

using namespace aidstest;
using orvelt::test::whenModalShown;
using orvelt::ui::OGridCellEdit;

namespace {

// Works the special-character picker with clicks and keys, and tests its table and its insertion
// rule on their own as well. pick() passes the line and the caret in through two globals, and the
// answer comes back in the same two: OK or Enter overwrites them, any other way out leaves them
// alone. The user's own characters come from a setting, so a test that wants them sets it before
// calling pick(). The fixture empties that setting before and after each test.
class UniChar : public AidsHome {
 protected:
  void SetUp() override {
    AidsHome::SetUp();
    orvelt::settings().set(QStringLiteral("BM_UnicodeChar"), QString());
  }
  void TearDown() override {
    orvelt::settings().set(QStringLiteral("BM_UnicodeChar"), QString());
    // The F8 test installs the picker as a global hook; it is taken out again so that no later
    // test opens it by accident.
    orvelt::ui::setUniCharDialog(nullptr);
    AidsHome::TearDown();
  }
  // Opens the picker on text with the caret, runs body in it; the picker's
  // answer is then in g_strUniCharText and g_intUniCharSelStart.
  void pick(const QString &text, int caret, std::function<void(frmUniChar *)> body) {
    // The globals must be filled before showUniChar, which opens the picker on them, and the body
    // must be registered before it too, since the call blocks until the picker closes.
    g_strUniCharText = text;
    g_intUniCharSelStart = caret;
    whenModalShown<frmUniChar>(body);
    orvelt::aids::showUniChar(nullptr);
  }
  static QString row(const frmUniChar *d, int r) {
    QString s;
    // Column 0 is the hidden heading, so the characters run from 1 to 12. Cells past the end of a
    // short row add nothing.
    for (int c = 1; c <= 12; ++c) s += d->vsfChar->textMatrix(r, c);
    return s;
  }
};

TEST_F(UniChar, TheTableHasSixBuiltInRowsThenTheUsersRowsOfTwelve) {
  const QVector<QStringList> rows = orvelt::aids::arrUniCharRows(g_arrFoldChar, QString());
  const char *const expected[] = {"ÀàÁáÂâÃãÄäÅå", "ÈèÉéÊêËëÆæŒœ", "ÌìÍíÎîÏïÝýŸÿ",
                                  "ÒòÓóÔôÕõÖöØø", "ÙùÚúÛûÜüÇçÐð", "ÑñÞþß©°±¤¢£€"};
  ASSERT_EQ(rows.size(), 6);
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(rows[r].size(), 12) << r;
    EXPECT_EQ(rows[r].join(QString()), u8(expected[r])) << r;
  }
  // Thirteen user characters: two rows more, the second holding one; a
  // character outside the BMP is one entry, its pair whole.
  const QString user = u8("ĀāĂăĄąĆćĈĉĊċ𠀀");
  const QVector<QStringList> more = orvelt::aids::arrUniCharRows(g_arrFoldChar, user);
  ASSERT_EQ(more.size(), 8);
  EXPECT_EQ(more[6].size(), 12);
  EXPECT_EQ(more[7], QStringList{u8("𠀀")});

  orvelt::settings().set(QStringLiteral("BM_UnicodeChar"), user);
  pick(QString(), 0, [&](frmUniChar *d) {
    // One hidden heading row, six built-in rows and two of the user's make 9.
    EXPECT_EQ(d->vsfChar->rows(), 9);
    EXPECT_TRUE(d->vsfChar->isRowHidden(0));
    EXPECT_TRUE(d->vsfChar->isColHidden(0));
    EXPECT_EQ(row(d, 1), u8(expected[0]));
    EXPECT_EQ(row(d, 8), u8("𠀀"));
    EXPECT_EQ(d->vsfChar->font().family(), "Liberation Serif");
    EXPECT_EQ(d->vsfChar->font().pointSize(), 18);
    d->cmdCancel->click();
  });
}

TEST_F(UniChar, InsertionsAtTheCaret) {
  using orvelt::aids::insertPicked;
  struct Case {
    const char *text;
    int selStart, selLength;
    const char *ch;
    const char *expected;
    int caret;
  };
  // selStart and selLength are clipped to the text: a start of 99 appends, and a length of 9 from
  // position 3 takes just the d. The caret ends behind the inserted character and counts UTF-16
  // units. In "a𠀀b" position 2 lies inside the pair, so it moves to 3, and the x leaves the caret
  // at 4.
  const Case cases[] = {
      {"abcd", 2, 0, "À", "abÀcd", 3},
      {"abcd", 1, 2, "é", "aéd", 2},
      {"abcd", 99, 0, "€", "abcd€", 5},
      {"abcd", 3, 9, "x", "abcx", 4},
      {"", 0, 0, "ß", "ß", 1},
      // Never half a pair: a caret inside one moves past it.
      {"a𠀀b", 2, 0, "x", "a𠀀xb", 4},
      {"ab", 1, 0, "𠀀", "a𠀀b", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const auto e = insertPicked(u8(c.text), c.selStart, c.selLength, u8(c.ch));
    EXPECT_EQ(e.text, u8(c.expected));
    EXPECT_EQ(e.caret, c.caret);
  }
}

TEST_F(UniChar, ThreeClicksAtTheCaretAndOkHandsTextAndCaretBack) {
  pick("abcd", 2, [&](frmUniChar *d) {
    // The line is in its editor as soon as the picker opens; the clicks below insert at that
    // editor's caret.
    ASSERT_TRUE(d->vsfCont->cellEdit());
    clickCell(d->vsfChar, 1, 1);   // À
    clickCell(d->vsfChar, 2, 4);   // é
    clickCell(d->vsfChar, 6, 12);  // €
    EXPECT_EQ(d->strText(), u8("abÀé€cd"));
    // The caret moves on with each insertion, 2 + 3 = 5, which is why the three characters come
    // out in the order clicked.
    EXPECT_EQ(d->vsfCont->cellEdit()->cursorPosition(), 5);
    d->cmdOK->click();
  });
  EXPECT_EQ(g_strUniCharText, u8("abÀé€cd"));
  EXPECT_EQ(g_intUniCharSelStart, 5);
}

TEST_F(UniChar, ASelectionIsReplacedOnceAndAStaleCaretAppends) {
  pick("abcdef", 0, [&](frmUniChar *d) {
    OGridCellEdit *e = d->vsfCont->cellEdit();
    ASSERT_TRUE(e);
    // Selects "bc". The first click takes its place and uses the selection up, so the second only
    // inserts.
    e->setSelection(1, 2);
    clickCell(d->vsfChar, 1, 2);  // à in place of "bc"
    EXPECT_EQ(d->strText(), u8("aàdef"));
    clickCell(d->vsfChar, 1, 4);  // á after it, nothing removed
    EXPECT_EQ(d->strText(), u8("aàádef"));
    // Enter in the line does the work of OK, as the changed globals below show.
    QTest::keyClick(d->vsfCont->cellEdit()->widget(), Qt::Key_Return);
  });
  EXPECT_EQ(g_strUniCharText, u8("aàádef"));
  EXPECT_EQ(g_intUniCharSelStart, 3);

  // A caret of 40 in a text of three characters counts as its end, so the character is appended
  // and the caret becomes 4.
  pick("abc", 40, [&](frmUniChar *d) {
    clickCell(d->vsfChar, 6, 5);  // ß
    d->cmdOK->click();
  });
  EXPECT_EQ(g_strUniCharText, u8("abcß"));
  EXPECT_EQ(g_intUniCharSelStart, 4);
}

TEST_F(UniChar, TheBackslashTypesTheDelimitersCharacter) {
  // Two delimiters, a control character and the plain dollar, show that the key follows the global
  // and not a fixed character.
  for (short rep : {short(31), short('$')}) {
    SCOPED_TRACE(rep);
    g_intSubIdRep = rep;
    pick("ab", 1, [&](frmUniChar *d) {
      // Two keys, a backslash and an x. Both land behind the a, so the caret goes from 1 to 3.
      QTest::keyClicks(d->vsfCont->cellEdit()->widget(), QStringLiteral("\\x"));
      d->cmdOK->click();
    });
    EXPECT_EQ(g_strUniCharText, "a" + QString(QChar(rep)) + "xb");
    EXPECT_EQ(g_intUniCharSelStart, 3);
  }
}

TEST_F(UniChar, CancelEscAndTheCloseBoxLeaveTheCallersTextAndCaret) {
  for (int way = 0; way < 4; ++way) {
    SCOPED_TRACE(way);
    pick("abcd", 2, [&](frmUniChar *d) {
      // The line is changed by a click and by typing first, so there is something to throw away.
      clickCell(d->vsfChar, 1, 1);
      QTest::keyClicks(d->vsfCont->cellEdit()->widget(), QStringLiteral("zz"));
      switch (way) {
        case 0:
          d->cmdCancel->click();
          break;
        case 1:  // while the line is edited
          // This Esc reaches the cell's editor first; it must close the whole picker, not merely
          // end the editing of the line.
          QTest::keyClick(d->vsfCont->cellEdit()->widget(), Qt::Key_Escape);
          break;
        case 2:
          QTest::keyClick(d, Qt::Key_Escape);
          break;
        default:
          d->close();
      }
    });
    EXPECT_EQ(g_strUniCharText, "abcd");
    EXPECT_EQ(g_intUniCharSelStart, 2);
  }
}

TEST_F(UniChar, AnEmptyCellChangesNothingAndAPairGoesInWhole) {
  // Two characters make one short row, the seventh, with cells 3 to 12 empty.
  orvelt::settings().set(QStringLiteral("BM_UnicodeChar"), u8("Ā𠀀"));
  pick("abcd", 0, [&](frmUniChar *d) {
    d->vsfCont->cellEdit()->setSelection(1, 2);
    clickCell(d->vsfChar, 7, 5);  // past the end of the short row
    EXPECT_EQ(d->strText(), "abcd");
    // An empty cell must not act as an insertion of nothing, which would delete the selected text.
    EXPECT_EQ(d->vsfCont->cellEdit()->selectedText(), "bc");
    clickCell(d->vsfChar, 7, 2);
    d->cmdOK->click();
  });
  EXPECT_EQ(g_strUniCharText, u8("a𠀀d"));
  // The pair replaces "bc" behind the a and counts as two units: 1 + 2 = 3.
  EXPECT_EQ(g_intUniCharSelStart, 3);
}

TEST_F(UniChar, AValueBoxGetsTheTextBackThroughF8) {
  // The box reaches the picker only through this hook, so it must be set before F8 is pressed.
  orvelt::ui::setUniCharDialog(orvelt::aids::showUniChar);
  orvelt::search::ValueBox box(orvelt::search::ValueBoxDialog::BookSearch);
  box.setText("ab");
  box.setCursorPosition(1);
  whenModalShown<frmUniChar>([&](frmUniChar *d) {
    EXPECT_EQ(d->strText(), "ab");
    clickCell(d->vsfChar, 2, 12);  // œ
    d->cmdOK->click();
  });
  // The key press returns only after the picker has closed, so the box already has its new text on
  // the next line.
  QTest::keyClick(&box, Qt::Key_F8);
  EXPECT_EQ(box.text(), u8("aœb"));
}

TEST_F(UniChar, AHundredUserRowsStayInsideTheScreen) {
  // 1200 characters make 100 rows of twelve; with the six built-in rows and the heading that is
  // 107.
  orvelt::settings().set(QStringLiteral("BM_UnicodeChar"), QString(1200, QChar(u'ā')));
  pick(QString(), 0, [&](frmUniChar *d) {
    EXPECT_EQ(d->vsfChar->rows(), 107);
    const QRect screen = d->screen()->availableGeometry();
    EXPECT_LE(d->frameGeometry().height(), screen.height());
    // The very last cell: the window is kept within the screen, yet its far end can still be
    // clicked.
    clickCell(d->vsfChar, 106, 12);
    EXPECT_EQ(d->strText(), u8("ā"));
    d->cmdOK->click();
  });
}

}  // namespace
