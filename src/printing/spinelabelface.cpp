/*
 * Paints laid-out spine labels from positions the layout has already fixed; only the font's ascent
 * is looked up here. The page painter turns a page index into one call of the drawing function.
 */
#include "printing/spinelabelface.h"

#include <QFontMetricsF>
#include <QPainter>

#include "printing/core/textmeasurer.h"

namespace orvelt::printing {

void paintSpineLabelPage(QPainter &p, const SpineLabelPage &page) {
  p.save();
  p.setPen(Qt::black);
  for (const SpineLabel &label : page.arrLabels) {
    for (const SpineLabelText &t : label.arrTexts) {
      const QFont font = cardQFont(t.font);
      const QFontMetricsF m(font);
      p.setFont(font);
      double y = t.rect.top();
      for (qsizetype i = 0; i < t.arrLines.size(); ++i) {
        const QString &line = t.arrLines[i];
        if (!line.isEmpty()) {
          const double w = t.arrLineWidths.value(i);
          const double x =
              t.blnLeftAligned ? t.rect.left() : t.rect.left() + (t.rect.width() - w) / 2;
          p.drawText(QPointF(x, y + m.ascent()), line);
        }
        // Empty lines advance too, keeping the lines below in place.
        y += t.dblLineHeight;
      }
    }
  }
  p.restore();
}

orvelt::ui::PagePainter spineLabelPagePainter(const SpineLabelLayout &layout) {
  // Only the pointer is captured, so no pages are copied.
  const SpineLabelLayout *l = &layout;
  return [l](QPainter &painter, int page) {
    if (page >= 0 && page < l->arrPages.size()) paintSpineLabelPage(painter, l->arrPages[page]);
  };
}

}  // namespace orvelt::printing
