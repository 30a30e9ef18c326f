/*
 * Runs layout, key and shift triples through strMinorityKeyChar and checks both of its outputs:
 * the returned string and the global g_blnMinorityKeyHandled. A second test sets and reads back
 * the active layout. Both work on process-wide state, so the flag is preset before each call and
 * the layout is emptied at the end.
 */
#include "marc/minoritykeys.h"

#include <gtest/gtest.h>

TEST(MinorityKeys, KeyMaps) {
  struct Case {
    const char *layout;
    int key, shift;
    char16_t expected;  // 0: none
  } cases[] = {
      {"00000850", 'C', 0, 0x183C}, {"00000850", 'C', 1, 0x1842}, {"00010850", 'A', 0, 0x1820},
      {"00010850", 'A', 1, 0x1820}, {"00000850", '1', 0, 0},      {"00000451", 'M', 0, 0},
      {"00000451", '0', 1, 0x0F33}, {"00000451", '0', 0, 0x0F20}, {"00000451", '9', 1, 0x0F32},
      {"00000451", 222, 1, 0x0F38}, {"00000451", 220, 0, 0x0F5B}, {"00000480", 'K', 0, 0},
      {"00000480", 'K', 1, 0x06C6}, {"00000480", 'E', 1, 0},      {"A0010401", 'V', 0, 0x06C8},
      {"A0000401", 191, 0, 0x0678}, {"A0000401", 'U', 1, 0x0677}, {"A0020401", 'V', 0, 0x06C9},
      {"A0020401", 'E', 0, 0},      {"00000450", 'F', 0, 0x04E9}, {"00000450", 'F', 1, 0},
      {"00000450", 'O', 0, 0x04AF}, {"00000450", 'A', 0, 0},      {"00000409", 'A', 0, 0},
      {"0000045", 'A', 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " key " + std::to_string(c.key) + " shift " +
                 std::to_string(c.shift));
    // Starting from the opposite of the expected value makes a call that leaves the flag alone
    // fail: for 0x183C it starts false and must end true.
    g_blnMinorityKeyHandled = !c.expected;  // every call sets it afresh
    const QString got = strMinorityKeyChar(c.layout, c.key, c.shift);
    EXPECT_EQ(got, c.expected ? QString(QChar(c.expected)) : QString());
    EXPECT_EQ(g_blnMinorityKeyHandled, c.expected != 0);
  }
}

TEST(MinorityKeys, LayoutComesFromTheUserSetting) {
  EXPECT_EQ(strActiveKeyboardLayout(), "");
  subSetActiveKeyboardLayout("00000451");
  EXPECT_EQ(strActiveKeyboardLayout(), "00000451");
  // The test expects an empty layout at its start, so a repeated run needs this reset.
  subSetActiveKeyboardLayout("");
}
