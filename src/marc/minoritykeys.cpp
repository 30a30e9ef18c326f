/*
 * Turns a key press into a character of a minority script by table lookup. The layout id selects
 * one table of keys, the key code one row in it, and the shift state one of the row's two
 * characters. Each lookup also sets a global flag that tells the caller whether a character came
 * out. The layout id itself is kept as a setting, which the last two functions read and write.
 */
#include "marc/minoritykeys.h"

#include "platform/settings.h"

#include <span>

bool g_blnMinorityKeyHandled = false;

namespace {

// One key of a layout. A 0 in either column makes the lookup return an empty string for that shift
// state, just as if the key had no row.
struct Key {
  int code;
  char16_t plain, shifted;  // 0: no character
};

// Virtual-key codes of digits and capital letters equal their ASCII codes, so K('A') is 65;
// punctuation keys have no such match and stand in the tables as numbers.
constexpr int K(char c) {
  return c;
}

// A single value serves both shift states.
constexpr Key kMongolian[] = {
    {K('A'), 0x1820, 0x1820}, {K('B'), 0x182A, 0x182A}, {K('C'), 0x183C, 0x1842},
    {K('D'), 0x1833, 0x1833}, {K('E'), 0x1821, 0x1827}, {K('F'), 0x1839, 0x1839},
    {K('G'), 0x182D, 0x182D}, {K('H'), 0x182C, 0x183E}, {K('I'), 0x1822, 0x1822},
    {K('J'), 0x1835, 0x1835}, {K('K'), 0x183A, 0x183A}, {K('L'), 0x182F, 0x1840},
    {K('M'), 0x182E, 0x182E}, {K('N'), 0x1828, 0x1829}, {K('O'), 0x1825, 0x1825},
    {K('P'), 0x182B, 0x182B}, {K('Q'), 0x1834, 0x1834}, {K('R'), 0x1837, 0x183F},
    {K('S'), 0x1830, 0x1830}, {K('T'), 0x1832, 0x1832}, {K('U'), 0x1823, 0x1826},
    {K('V'), 0x1826, 0x1824}, {K('W'), 0x1824, 0x1838}, {K('X'), 0x1831, 0x1831},
    {K('Y'), 0x1836, 0x1836}, {K('Z'), 0x183D, 0x1841},
};

constexpr Key kTibetan[] = {
    {K('0'), 0x0F20, 0x0F33}, {K('1'), 0x0F21, 0x0F2A}, {K('2'), 0x0F22, 0x0F2B},
    {K('3'), 0x0F23, 0x0F2C}, {K('4'), 0x0F24, 0x0F2D}, {K('5'), 0x0F25, 0x0F2E},
    {K('6'), 0x0F26, 0x0F2F}, {K('7'), 0x0F27, 0x0F30}, {K('8'), 0x0F28, 0x0F31},
    {K('9'), 0x0F29, 0x0F32}, {K('A'), 0x0F60, 0x0F71}, {K('B'), 0x0F54, 0x0F86},
    {K('C'), 0x0F40, 0x0F69}, {K('D'), 0x0F51, 0x0F4C}, {K('E'), 0x0F7A, 0x0F17},
    {K('F'), 0x0F56, 0x0F3E}, {K('G'), 0x0F44, 0x0F3F}, {K('H'), 0x0F58, 0x0F02},
    {K('I'), 0x0F72, 0x0F19}, {K('J'), 0x0F0B, 0x0F02}, {K('K'), 0x0F42, 0x0F03},
    {K('L'), 0x0F63, 0x0F06}, {K('N'), 0x0F53, 0x0F4E}, {K('O'), 0x0F7C, 0x0F1A},
    {K('P'), 0x0F55, 0x0F1B}, {K('Q'), 0x0F45, 0x0F15}, {K('R'), 0x0F62, 0x0FBC},
    {K('S'), 0x0F66, 0x0F1F}, {K('T'), 0x0F4F, 0x0F4A}, {K('U'), 0x0F74, 0x0F18},
    {K('V'), 0x0F41, 0x0F87}, {K('W'), 0x0F46, 0x0F16}, {K('X'), 0x0F64, 0x0F65},
    {K('Y'), 0x0F61, 0x0FBB}, {K('Z'), 0x0F5F, 0x0F34}, {186, 0x0F5E, 0x0F07},
    {187, 0x0F5D, 0x0F3D},    {188, 0x0F50, 0x0F4B},    {189, 0x0F67, 0x0F3C},
    {190, 0x0F47, 0x0F3A},    {191, 0x0F49, 0x0F3B},    {192, 0x0F68, 0x0F01},
    {219, 0x0F59, 0x0F1C},    {220, 0x0F5B, 0x0F1E},    {221, 0x0F5A, 0x0F1D},
    {222, 0x0F0D, 0x0F38},
};

// Lists only some keys: K alone yields nothing, while shift with K yields U+06C6. A letter without
// a row, such as A, is reported as not handled.
constexpr Key kUyghur[] = {
    {K('E'), 0x06D0, 0}, {K('G'), 0x06D5, 0}, {K('I'), 0x06AD, 0}, {K('K'), 0, 0x06C6},
    {K('U'), 0x06C7, 0}, {K('V'), 0x06C8, 0}, {K('W'), 0x06CB, 0},
};

constexpr Key kArabicA0000401[] = {
    {K('E'), 0x0674, 0x0675}, {K('G'), 0x06D5, 0},      {K('I'), 0x06AD, 0}, {K('K'), 0, 0x06C6},
    {K('O'), 0, 0x0676},      {K('U'), 0x06C7, 0x0677}, {K('W'), 0x06CB, 0}, {191, 0x0678, 0},
};

constexpr Key kArabicA0020401[] = {
    {K('A'), 0x06C5, 0}, {K('G'), 0x06D5, 0}, {K('I'), 0x06AD, 0},
    {K('U'), 0x06C7, 0}, {K('V'), 0x06C9, 0}, {K('W'), 0x06CB, 0},
};

constexpr Key kCyrillicMongolian[] = {{K('F'), 0x04E9, 0}, {K('O'), 0x04AF, 0}};

// Several ids share a table, and the comparison is exact, including letter case. An unknown or
// empty id gives an empty span, so the caller's loop finds nothing. The spans stay valid because
// the tables have static storage.
std::span<const Key> layoutKeys(const QString &id) {
  if (id == u"00000850" || id == u"00010850") return kMongolian;
  if (id == u"00000451") return kTibetan;
  if (id == u"00000480" || id == u"00010480" || id == u"A0010401") return kUyghur;
  if (id == u"A0000401") return kArabicA0000401;
  if (id == u"A0020401") return kArabicA0020401;
  if (id == u"00000450") return kCyrillicMongolian;
  return {};
}

const QString kSection = QStringLiteral("Keyboard");
const QString kKey = QStringLiteral("MinorityLayout");

}  // namespace

QString strMinorityKeyChar(const QString &layoutId, int keyCode, int shift) {
  // Cleared before the search, so that both empty returns below leave it false and no earlier key
  // press shows through.
  g_blnMinorityKeyHandled = false;
  for (const Key &k : layoutKeys(layoutId)) {
    if (k.code != keyCode) continue;
    const char16_t c = shift ? k.shifted : k.plain;
    // Stopping here is enough, since a key code occurs at most once in a table.
    if (!c) return {};
    g_blnMinorityKeyHandled = true;
    return QString(QChar(c));
  }
  return {};
}

QString strActiveKeyboardLayout() {
  return orvelt::getSetting(kSection, kKey);
}

// The id is stored unchecked; one that layoutKeys does not know simply yields no characters.
void subSetActiveKeyboardLayout(const QString &layoutId) {
  orvelt::saveSetting(kSection, kKey, layoutId);
}
