#include "aids/core/charsheets.h"

#include "platform/gbk.h"

namespace orvelt::aids {

namespace {

// "单位符号" is listed but has no code range: it shows an empty sheet.
const CharSheet kSheets[kCharSheetCount] = {
    {"希腊字符", 0xA6A1, 0xA6D8}, {"俄文字符", 0xA7A1, 0xA7F1},   {"注音符号", 0xA8C5, 0xA8E9},
    {"拼音", 0xA8A1, 0xA8BA},     {"日文平假名", 0xA4A1, 0xA4F6}, {"日文片假名", 0xA5A1, 0xA5F6},
    {"标点符号", 0xA1A2, 0xA1BF}, {"数字序号", 0xA2B1, 0xA2FC},   {"数学符号", 0xA1C0, 0xA1EC},
    {"单位符号", 0, 0},           {"特殊符号", 0xA1ED, 0xA1FE},
};

}  // namespace

const CharSheet &charSheet(int index) {
  static const CharSheet none{"", 0, 0};
  return index >= 0 && index < kCharSheetCount ? kSheets[index] : none;
}

QStringList arrCharSheetCells(int index) {
  const CharSheet &s = charSheet(index);
  QStringList cells;
  if (s.first == 0) return cells;
  cells.reserve(int(s.last - s.first + 1));
  for (unsigned code = s.first; code <= s.last; ++code) {
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    // An unassigned code decodes to a replacement per byte: one "?".
    const QString ch = gbk::decode(bytes, 2);
    cells << (ch.size() == 1 && ch != QLatin1String("?") ? ch : QStringLiteral("?"));
  }
  return cells;
}

}  // namespace orvelt::aids
