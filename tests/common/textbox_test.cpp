#include <gtest/gtest.h>

#include "common/textbox.h"
#include "common/u8.h"

namespace {

struct KeyCase {
  const char *text;
  int caret;
  char key;
  bool passes;
};

void checkMask(const char *mask, std::initializer_list<KeyCase> cases) {
  for (const auto &c : cases)
    EXPECT_EQ(intMaskKeyPress(u8(c.text), c.caret, c.key, u8(mask)), c.passes ? c.key : 0)
        << mask << " [" << c.text << "] caret " << c.caret << " key " << c.key;
}

TEST(TextBox, NumberMask) {
  checkMask("#####.##", {
                            {"", 0, '.', true},
                            {"", 0, '7', true},
                            {"", 0, 'a', false},
                            {"12345", 5, '6', false},  // five integer digits are full
                            {"12345", 5, '.', true},
                            {"123456", 6, '.', false},  // the caret stands after too many digits
                            {"12345", 1, '.', false},   // four decimals would follow the point
                            {"123", 1, '.', true},
                            {"1.25", 4, '3', false},  // two decimals are full
                            {"1.2", 3, '5', true},
                            {"1.2", 1, '.', false},  // a second point
                            {"12345.1", 2, '9', false},
                            {"1234.1", 2, '9', true},
                            {"12345.12", 8, '\b', true},  // backspace always passes
                            {"12345.12", 3, '1', false},  // as long as the mask
                        });
  checkMask("######", {{"12345", 5, '6', true}, {"1", 1, '.', false}});
  checkMask("#.####", {{"1", 1, '2', false}, {"1", 1, '.', true}, {"1.234", 5, '5', true}});
  checkMask("", {{"12.5", 4, '.', false}, {"12", 2, '.', true}, {"123456789", 9, '1', true}});
}

TEST(TextBox, DateMask) {
  checkMask("####-##-##", {
                              {"", 0, '0', false},
                              {"", 0, '3', false},
                              {"", 0, '2', true},
                              {"1", 1, '8', false},  // a year beginning 18
                              {"1", 1, '9', true},
                              {"199", 3, '-', false},
                              {"1998", 4, '-', true},
                              {"1998", 4, '0', false},
                              {"1998-", 5, '2', false},
                              {"1998-1", 6, '3', false},  // month 13
                              {"1998-0", 6, '0', false},  // month 00
                              {"1998-1", 6, '2', true},
                              {"1998-12", 7, '-', true},
                              {"1998-12-", 8, '4', false},
                              {"1998-12-3", 9, '2', false},  // day 32
                              {"1998-12-3", 9, '1', true},
                              {"1998-12-0", 9, '0', false},
                              {"1998-12-31", 10, '1', false},  // the length check
                          });
  checkMask("####-##", {{"1998-", 5, '9', true}, {"1998-9", 6, '9', true}, {"1", 1, '7', false}});
  checkMask("##-#", {{"12", 2, 'x', true}});  // no further checks
}

// A key typed over a selection replaces it: the mask judges the text
// without the selected characters, with the caret where they began.
TEST(TextBox, MaskOverASelection) {
  struct Case {
    const char *text;
    int caret, sel;
    char key;
    bool passes;
  } cases[] = {
      {"2026", 0, 4, '1', true},         // the whole prefilled year
      {"2026", 0, 4, '3', false},        // the year's first digit still holds
      {"2026", 2, 2, '9', true},         // its last two digits
      {"2026-07-15", 5, 2, '1', true},   // a month in a whole date
      {"2026-07-15", 5, 2, '2', false},  // months begin 0 or 1
      {"2026-07-15", 0, 10, '2', true},
      {"2026-07-15", 10, 0, '1', false},  // no selection: the box is full
  };
  for (const auto &c : cases)
    EXPECT_EQ(intMaskKeyPress(TextBoxState{u8(c.text), c.caret, c.sel}, c.key, u8("####-##-##")),
              c.passes ? c.key : 0)
        << c.text << " caret " << c.caret << " sel " << c.sel << " key " << c.key;
}

TEST(TextBox, LimitsAndCuts) {
  EXPECT_EQ(intLimitTextKey(u8("abc"), 'd', 3), 0);
  EXPECT_EQ(intLimitTextKey(u8("abc"), 8, 3), 8);
  EXPECT_EQ(intLimitTextKey(u8("ab"), 'c', 3), 'c');

  struct Case {
    const char *text;
    int caret, sel, maxBytes;
    const char *after;
    int caretAfter, selAfter;
  } cases[] = {
      {"ab中文", 1, 2, 3, "ab", 2, 0},      // a Chinese character is not cut in half
      {"ab中文", 1, 2, 6, "ab中文", 1, 0},  // fits: only the selection is dropped
      {"ab 中", 4, 0, 3, "ab", 2, 0},
  };
  for (const auto &c : cases) {
    TextBoxState box{u8(c.text), c.caret, c.sel};
    subLimitTextBytes(box, c.maxBytes);
    EXPECT_EQ(box.text, u8(c.after)) << c.text;
    EXPECT_EQ(box.caret, c.caretAfter) << c.text;
    EXPECT_EQ(box.selLength, c.selAfter) << c.text;
  }
  TextBoxState kept{u8("中文"), 0, 2};
  subCutTextBytes(kept, 4);
  EXPECT_EQ(kept.selLength, 2);  // nothing cut, nothing moved
}

}  // namespace
