#pragma once
// Measuring card text in twips (1440 to the inch): the font of a card
// label, the measurer interface the card layout works over, the measurer
// over Qt's font metrics, the fixed-width measurer of the layout rules, and
// the one card font map.

#include <QFont>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The font of a card label, as the card window holds it.
struct CardFont {
  QString strName = QStringLiteral("宋体");
  double dblSize = 9;  // points
  bool blnBold = false;
  bool blnItalic = false;
  bool blnUnderline = false;
  bool blnStrikethrough = false;
  bool operator==(const CardFont &) const = default;
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Width of a one-line text in the font, twips. CR and LF take no width.
  virtual double dblTextWidth(const QString &text, const CardFont &font) const = 0;
  // Height of one line of the font, twips.
  virtual double dblLineHeight(const CardFont &font) const = 0;
  // True when the one-line text is known to be no wider than `width`
  // without measuring it exactly; false says nothing. Layouts ask it before
  // dblTextWidth, so that the many texts that fit by far cost little.
  virtual bool blnFitsSurely(const QString &text, const CardFont &font, double width) const {
    (void)text;
    (void)font;
    (void)width;
    return false;
  }
};

// The rule measurer: a single-byte character 10 twips per point (90 at 9
// points), a double-byte one (and a CJK character outside GBK) 20 twips per
// point, a line 20 twips per point.
class FixedWidthMeasurer : public TextMeasurer {
 public:
  double dblTextWidth(const QString &text, const CardFont &font) const override;
  double dblLineHeight(const CardFont &font) const override;
};

// Qt's metrics of the font itself: the font is asked for at one pixel per
// twip, unhinted, so a text measures the same on screen, on paper and in a
// test whatever the screen's DPI or scale factor. Widths are kept per font
// and text, so a line of known tokens costs one look-up per token.
class QtTextMeasurer : public TextMeasurer {
 public:
  double dblTextWidth(const QString &text, const CardFont &font) const override;
  double dblLineHeight(const CardFont &font) const override;
  // By the characters' own advances, kept per character, with room to spare
  // for what shaping may add; only for Latin, CJK and their punctuation,
  // whose widths shaping changes by a kerning pair at most.
  bool blnFitsSurely(const QString &text, const CardFont &font, double width) const override;

 private:
  struct Face;
  Face &face(const CardFont &font) const;
  // A card face uses a handful of fonts: found by comparison, the last one
  // first.
  mutable std::vector<std::pair<CardFont, std::shared_ptr<Face>>> m_faces;
  mutable size_t m_lastFace = 0;
};

namespace orvelt::printing {

// The families of the card fonts: "宋体" is Noto Serif CJK SC, "黑体" and
// "system" are Noto Sans CJK SC.
inline constexpr const char *kCardSerifFamily = "Noto Serif CJK SC";
inline constexpr const char *kCardSansFamily = "Noto Sans CJK SC";

// The family a card font name maps to; "" for a name the map does not know.
QString strCardFontFamily(const QString &name);

// The Qt font of a card font: the mapped family, or for any other name the
// font the fallback gives (the window foundation installs its font chooser;
// without one, the name as a family). Its pixel size is the point size in
// twips (20 per point), unhinted; a painter drawing it works in twips.
QFont cardQFont(const CardFont &font);

using CardFontFallback = std::function<QFont(const QString &name, bool bold)>;
void setCardFontFallback(CardFontFallback fallback);

// True when the character ends a break token: double-byte in GBK, or a CJK
// character that GBK does not hold (text of a Unicode database).
bool blnIsCardBreakChar(char32_t c);
// Fixed-width units (1 single-byte, 2 double-byte) of the character.
int intCardCharUnits(char32_t c);

}  // namespace orvelt::printing
