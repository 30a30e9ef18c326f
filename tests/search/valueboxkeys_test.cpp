// The value-box key rule of the three search dialogs, and the phrases it
// inserts.

#include "search/core/valueboxkeys.h"

#include "common/u8.h"
#include "marc/cataparam.h"
#include "marc/cataparam_fixture.h"
#include "marc/minoritykeys.h"
#include "marc/shortwords.h"

#include <gtest/gtest.h>

using namespace orvelt::search;

namespace {

// Entry n is "Pn", so the digit pressed can be read back from the inserted text: key 51 is "3" and
// gives "P3". Entry 5 is emptied for the case in which Ctrl+5 has nothing to insert.
QStringList phrases() {
  QStringList p;
  for (int n = 0; n < 10; ++n) p << QStringLiteral("P%1").arg(n);
  p[5].clear();
  return p;
}

// The ten phrases go to the duplicate check as well, so a Pass there comes from the dialog and not
// from a missing list. Without a second argument the layout is a null string.
ValueBoxContext context(ValueBoxDialog d, const QString &layout = QString()) {
  return {d, phrases(), layout};
}

// These are bits of one mask. Ctrl+Shift is 3 and Ctrl+Alt is 6, so a phrase needs the mask to
// equal 2; testing for the Ctrl bit alone would let both through.
constexpr int kCtrl = 2, kShift = 1, kAlt = 4;

TEST(ValueBoxKeys, PhrasesReplaceTheSelectionWithCtrlAlone) {
  struct Case {
    const char *name;
    TextBoxState box;
    int key, shift;
    ValueBoxKey::Action action;
    TextBoxState after;
  };
  // A box is its text, the start of the selection and the selection's length. {"abcdef", 1, 2}
  // selects "bc"; "P3" takes its place, giving "aP3def" with the caret at 1 + 2 = 3. Key 53 finds
  // the emptied entry 5: the action is still Replace, and the selected "abc" goes.
  const Case cases[] = {
      {"Ctrl+3 replaces the selection",
       {"abcdef", 1, 2},
       51,
       kCtrl,
       ValueBoxKey::Replace,
       {"aP3def", 3, 0}},
      {"Ctrl+0 at the caret", {"ab", 2, 0}, 48, kCtrl, ValueBoxKey::Replace, {"abP0", 4, 0}},
      {"an empty phrase deletes the selection",
       {"abcdef", 0, 3},
       53,
       kCtrl,
       ValueBoxKey::Replace,
       {"def", 0, 0}},
      {"Ctrl+Shift+3 is no phrase",
       {"ab", 1, 0},
       51,
       kCtrl | kShift,
       ValueBoxKey::Pass,
       {"ab", 1, 0}},
      {"Ctrl+Alt+3 is no phrase", {"ab", 1, 0}, 51, kCtrl | kAlt, ValueBoxKey::Pass, {"ab", 1, 0}},
      {"a digit alone types", {"ab", 1, 0}, 51, 0, ValueBoxKey::Pass, {"ab", 1, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (ValueBoxDialog d : {ValueBoxDialog::BookSearch, ValueBoxDialog::CommonSearch}) {
      const ValueBoxKey r = valueBoxKey(c.box, c.key, c.shift, QChar(), context(d));
      EXPECT_EQ(r.action, c.action);
      EXPECT_EQ(r.box.text, c.after.text);
      EXPECT_EQ(r.box.caret, c.after.caret);
      EXPECT_EQ(r.box.selLength, c.after.selLength);
    }
  }
  // The duplicate check has no phrases.
  EXPECT_EQ(
      valueBoxKey({"ab", 1, 0}, 51, kCtrl, QChar(), context(ValueBoxDialog::DuplicateCheck)).action,
      ValueBoxKey::Pass);
}

TEST(ValueBoxKeys, AltDigitTypesNothingEnterSearchesF8OpensTheCharacters) {
  for (ValueBoxDialog d :
       {ValueBoxDialog::BookSearch, ValueBoxDialog::CommonSearch, ValueBoxDialog::DuplicateCheck}) {
    // The typed character "3" is passed along, yet the answer is Drop and not Pass, so the digit
    // must not reach the box in any of the three dialogs.
    EXPECT_EQ(valueBoxKey({"ab", 1, 0}, 51, kAlt, u'3', context(d)).action, ValueBoxKey::Drop);
    EXPECT_EQ(valueBoxKey({"", 0, 0}, 13, 0, QChar(u'\r'), context(d)).action, ValueBoxKey::Search);
    // 119 is the virtual key code of F8.
    const ValueBoxKey f8 = valueBoxKey({"ab", 1, 0}, 119, 0, QChar(), context(d));
    EXPECT_EQ(f8.action, ValueBoxKey::UniChar);
    EXPECT_EQ(f8.handCaret, d != ValueBoxDialog::DuplicateCheck);
  }
}

TEST(ValueBoxKeys, MinorityLayoutsTypeTheirScript) {
  const QString mongolianA = QString(QChar(char16_t(0x1820)));
  struct Case {
    const char *name;
    QString layout;
    int key, shift;
    QChar typed;
    ValueBoxKey::Action action;
    QString text;
  };
  // The box is "xyz" with "y" selected, so a mapped key must give "x", the Mongolian letter, "z".
  // The Pass rows expect the text back unchanged.
  const Case cases[] = {
      {"a mapped key", "00000850", 65, 0, u'a', ValueBoxKey::Replace, "x" + mongolianA + "z"},
      {"with Shift", "00000850", 65, kShift, u'A', ValueBoxKey::Replace, "x" + mongolianA + "z"},
      {"Ctrl is never mapped", "00000850", 65, kCtrl, QChar(), ValueBoxKey::Pass, "xyz"},
      {"a key the layout does not map", "00000850", 49, 0, u'1', ValueBoxKey::Pass, "xyz"},
      {"another layout", "00000409", 65, 0, u'a', ValueBoxKey::Pass, "xyz"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ValueBoxKey r = valueBoxKey({"xyz", 1, 1}, c.key, c.shift, c.typed,
                                      context(ValueBoxDialog::BookSearch, c.layout));
    EXPECT_EQ(r.action, c.action);
    EXPECT_EQ(r.box.text, c.text);
    // The caret moves from 1 to 2, past the one inserted letter.
    if (c.action == ValueBoxKey::Replace) {
      EXPECT_EQ(r.box.caret, 2);
    }
  }
  // The duplicate check types as usual.
  EXPECT_EQ(
      valueBoxKey({"", 0, 0}, 65, 0, u'a', context(ValueBoxDialog::DuplicateCheck, "00000850"))
          .action,
      ValueBoxKey::Pass);
}

// The flag is kept between calls and not in the context, so the order of the calls in this test
// matters.
TEST(ValueBoxKeys, TheQuestionMarkEchoIsDroppedUntilTheLayoutIsAskedAgain) {
  const ValueBoxContext mongolian = context(ValueBoxDialog::BookSearch, "00000850");
  ASSERT_EQ(valueBoxKey({"", 0, 0}, 65, 0, u'a', mongolian).action, ValueBoxKey::Replace);
  // Switched to another layout: the layout is not asked, the flag stays.
  const ValueBoxContext other = context(ValueBoxDialog::BookSearch, "00000409");
  EXPECT_EQ(valueBoxKey({"x", 1, 0}, 191, kShift, u'?', other).action, ValueBoxKey::Drop);
  // The second identical call shows that dropping a "?" does not use up the flag.
  EXPECT_EQ(valueBoxKey({"x", 1, 0}, 191, kShift, u'?', other).action, ValueBoxKey::Drop);
  // Asked again for a key it does not map: the flag clears, "?" types.
  ASSERT_EQ(valueBoxKey({"x", 1, 0}, 49, 0, u'1', mongolian).action, ValueBoxKey::Pass);
  EXPECT_EQ(valueBoxKey({"x", 1, 0}, 191, kShift, u'?', other).action, ValueBoxKey::Pass);
  // The duplicate check never drops it.
  ASSERT_EQ(valueBoxKey({"", 0, 0}, 65, 0, u'a', mongolian).action, ValueBoxKey::Replace);
  EXPECT_EQ(
      valueBoxKey({"x", 1, 0}, 191, kShift, u'?', context(ValueBoxDialog::DuplicateCheck)).action,
      ValueBoxKey::Pass);
  // The mapped key above set the flag again, and it would outlive this test. Asking the layout
  // directly, with no layout name and no key, keeps it from reaching later tests.
  strMinorityKeyChar(QString(), 0, 0);
}

TEST(ShortWords, TenLinesOfTheBaseFolderWithTheDelimiterCharacter) {
  orvelt::test::CataParamHome home;
  // From index 3 on, a line's text is its own index, so words[9] being "9" shows that the blank
  // line at index 2 was kept and the eleventh line dropped.
  home.write("BM_ShortWord.ini",
             {u8(" 中国 "), "a$b", "", "3", "4", "5", "6", "7", "8", "9", "eleventh"});
  const short rep = g_intSubIdRep;
  // The "$" in a line stands for this delimiter, so "a$b" is inserted as "a", character 31, "b".
  // The global is put back at the end.
  g_intSubIdRep = 31;
  const QStringList words = arrLoadShortWords();
  ASSERT_EQ(words.size(), 10);
  EXPECT_EQ(words[9], "9");
  EXPECT_EQ(strShortWordInsertText(words[0]), u8("中国"));
  EXPECT_EQ(strShortWordInsertText(words[1]), "a" + QString(QChar(31)) + "b");
  EXPECT_EQ(strShortWordInsertText(words[2]), "");
  // A short file is padded with empty entries to ten, so callers can index any of the ten.
  home.write("BM_ShortWord.ini", {"only"});
  EXPECT_EQ(arrLoadShortWords(), (QStringList{"only", "", "", "", "", "", "", "", "", ""}));
  QFile::remove(home.file("BM_ShortWord.ini"));
  EXPECT_EQ(strShortWordInsertText(arrLoadShortWords()[0]), "");
  g_intSubIdRep = rep;
}

}  // namespace
