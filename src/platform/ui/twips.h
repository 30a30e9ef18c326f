#pragma once
// Window geometry in the stored layouts is in twips (1/1440 inch). The
// screen is taken at 96 dots per inch, 15 twips to a pixel, whatever the
// monitor reports, so that the same layout gives the same pixels everywhere.

#include <QPoint>
#include <QSize>
#include <cmath>

namespace orvelt::ui {

inline constexpr int kTwipsPerInch = 1440;
inline constexpr int kDefaultDpi = 96;

// Rounds to the nearest pixel, halves away from zero.
constexpr int twipsToPixels(double twips, int dpi = kDefaultDpi) {
  const double px = twips * dpi / kTwipsPerInch;
  return static_cast<int>(px < 0 ? px - 0.5 : px + 0.5);
}

constexpr int pixelsToTwips(double pixels, int dpi = kDefaultDpi) {
  const double tw = pixels * kTwipsPerInch / dpi;
  return static_cast<int>(tw < 0 ? tw - 0.5 : tw + 0.5);
}

inline QSize twipsToPixels(QSize twips) {
  return {twipsToPixels(twips.width()), twipsToPixels(twips.height())};
}
inline QPoint twipsToPixels(QPoint twips) {
  return {twipsToPixels(twips.x()), twipsToPixels(twips.y())};
}

}  // namespace orvelt::ui
