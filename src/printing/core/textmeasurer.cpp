/*
 * Turns card fonts into Qt fonts and measures text in twips, either by a fixed rule of character
 * widths or with real font metrics. Both measurers ignore CR and LF in a width. The Qt one builds
 * a face per distinct font through cardQFont and keeps it with the widths already measured, so
 * repeated questions are answered from memory. Its quick fit test shares those faces and gives a
 * cheap yes; a no may only mean that the text has to be measured.
 */
#include "printing/core/textmeasurer.h"

#include <QFontMetricsF>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/gbk.h"

namespace orvelt::printing {

namespace {

// A function-local static is constructed on first use, so the hook can be set or read during
// static initialisation of other code.
CardFontFallback &fallbackHook() {
  static CardFontFallback hook;
  return hook;
}

bool isCjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x33FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

}  // namespace

QString strCardFontFamily(const QString &name) {
  if (name == QString::fromUtf8("宋体")) return QString::fromLatin1(kCardSerifFamily);
  if (name == QString::fromUtf8("黑体") || name.compare(u"system", Qt::CaseInsensitive) == 0)
    return QString::fromLatin1(kCardSansFamily);
  return {};
}

// Faces already cached by a QtTextMeasurer keep the font they were built with, so a new fallback
// affects only fonts first measured after this call.
void setCardFontFallback(CardFontFallback fallback) {
  fallbackHook() = std::move(fallback);
}

QFont cardQFont(const CardFont &font) {
  const QString family = strCardFontFamily(font.strName);
  QFont f;
  if (!family.isEmpty())
    f = QFont(family);
  else if (fallbackHook())
    f = fallbackHook()(font.strName, font.blnBold);
  else
    f = QFont(font.strName);
  // Twenty pixels per point make one pixel one twip, so metrics come out in twips without
  // conversion: 10.5 points gives 210 pixels. Qt requires a pixel size above 0, hence the lower
  // bound of 1.
  f.setPixelSize(std::max(1, int(std::lround(font.dblSize * 20))));
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setBold(font.blnBold);
  f.setItalic(font.blnItalic);
  f.setUnderline(font.blnUnderline);
  f.setStrikeOut(font.blnStrikethrough);
  return f;
}

bool blnIsCardBreakChar(char32_t c) {
  // The range test must precede the cast, which would otherwise cut U+20041 down to "A".
  if (c < 0x10000 && gbk::isDoubleByte(char16_t(c))) return true;
  return isCjk(c);
}

int intCardCharUnits(char32_t c) {
  return blnIsCardBreakChar(c) ? 2 : 1;
}

}  // namespace orvelt::printing

double FixedWidthMeasurer::dblTextWidth(const QString &text, const CardFont &font) const {
  qint64 units = 0;
  for (const char32_t c : text.toUcs4()) {
    if (c == 13 || c == 10) continue;
    units += orvelt::printing::intCardCharUnits(c);
  }
  // A unit is half an em: at 10.5 points a narrow character takes 105 twips and a wide one 210.
  return double(units) * 10 * font.dblSize;
}

double FixedWidthMeasurer::dblLineHeight(const CardFont &font) const {
  return 20 * font.dblSize;
}

struct QtTextMeasurer::Face {
  explicit Face(const QFont &f) : metrics(f) {}
  QFontMetricsF metrics;
  QHash<QString, double> widths;
  // By UTF-16 unit, made on the first quick fit; negative until measured.
  std::vector<float> advances;
};

namespace {

// Widths kept per font before the table starts again.
constexpr qsizetype kWidthsKept = 1 << 16;

}  // namespace

QtTextMeasurer::Face &QtTextMeasurer::face(const CardFont &font) const {
  if (m_lastFace < m_faces.size() && m_faces[m_lastFace].first == font)
    return *m_faces[m_lastFace].second;
  for (size_t i = 0; i < m_faces.size(); ++i)
    if (m_faces[i].first == font) {
      m_lastFace = i;
      return *m_faces[i].second;
    }
  // The shared pointer keeps a Face at its address when the vector grows, so references returned
  // earlier stay valid.
  m_faces.emplace_back(font, std::make_shared<Face>(orvelt::printing::cardQFont(font)));
  m_lastFace = m_faces.size() - 1;
  return *m_faces.back().second;
}

double QtTextMeasurer::dblTextWidth(const QString &text, const CardFont &font) const {
  if (text.isEmpty()) return 0;
  Face &f = face(font);
  const auto it = f.widths.constFind(text);
  if (it != f.widths.constEnd()) return *it;
  QString plain = text;
  plain.remove(QChar(13));
  plain.remove(QChar(10));
  const double w = plain.isEmpty() ? 0 : f.metrics.horizontalAdvance(plain);
  // Clearing comes before the insert, so the table never exceeds kWidthsKept entries. The key is
  // the text with its line breaks, as the lookup above expects.
  if (f.widths.size() >= kWidthsKept) f.widths.clear();
  f.widths.insert(text, w);
  return w;
}

namespace {

// Characters whose advance summed with their neighbours' is the text's
// width but for kerning: no combining marks, no joining or reordering
// scripts, no surrogates.
bool isSimpleChar(char16_t c) {
  if (c >= 0x20 && c < 0x7F) return true;
  if (c >= 0xA0 && c < 0x300) return true;
  if (c >= 0x2010 && c < 0x2060) return true;
  if (c >= 0x2E80 && c < 0x3000) return true;
  if (c >= 0x3000 && c < 0x3040) return c < 0x302A || c > 0x302F;  // tone marks combine
  if (c >= 0x3040 && c < 0x3100) return c != 0x3099 && c != 0x309A;
  if (c >= 0x3100 && c < 0xA000) return true;
  if (c >= 0xF900 && c < 0xFB00) return true;
  if (c >= 0xFF01 && c < 0xFFEF) return true;
  return false;
}

// Shaping moves a simple text's width by its kerning pairs only; far below
// a tenth of it.
constexpr double kShapingRoom = 1.1;

}  // namespace

bool QtTextMeasurer::blnFitsSurely(const QString &text, const CardFont &font, double width) const {
  if (text.isEmpty()) return width >= 0;
  Face &f = face(font);
  const auto known = f.widths.constFind(text);
  if (known != f.widths.constEnd()) return *known <= width;
  double sum = 0;
  // With a width of 1100 the limit is about 1000, so a sum of 1050 yields false although the text
  // may well fit.
  const double limit = width / kShapingRoom;
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c == 13 || c == 10) continue;
    if (!isSimpleChar(c)) return false;
    // The table has a slot for every UTF-16 unit, so the index below needs no bounds check.
    if (f.advances.empty()) f.advances.assign(0x10000, -1.0f);
    float &a = f.advances[c];
    if (a < 0) a = float(f.metrics.horizontalAdvance(ch));
    sum += a;
    if (sum > limit) return false;
  }
  return true;
}

double QtTextMeasurer::dblLineHeight(const CardFont &font) const {
  return face(font).metrics.height();
}
