/*
 * Draws laid-out report pages with a QPainter and converts between the report's font record and
 * QFont. A page is a list of fills, lines and texts drawn in list order, so later items cover
 * earlier ones.
 */
#include "reports/reportpainter.h"

#include <QPainter>

#include "printing/core/textmeasurer.h"

namespace orvelt::reports {

// A page number out of range draws nothing.
void paintReportPage(QPainter &p, const ReportPages &pages, int page) {
  if (page < 0 || page >= pages.count()) return;
  // The page first: one laid out on demand is laid out by this.
  const auto items = pages.items(page);
  std::vector<QFont> fonts;
  for (const ReportFont &f : pages.fonts()) fonts.push_back(orvelt::printing::cardQFont(f));
  for (const PageItem &i : *items) {
    switch (i.kind) {
      case PageItem::Fill:
        p.fillRect(i.rect, i.color);
        break;
      case PageItem::Line:
        p.setPen(QPen(i.color, i.pen));
        // A line's rectangle holds its start and its extent: width 0 gives a vertical line, height
        // 0 a horizontal one.
        p.drawLine(i.rect.left(), i.rect.top(), i.rect.left() + i.rect.width(),
                   i.rect.top() + i.rect.height());
        break;
      case PageItem::Text:
        // An index outside the list keeps the font set before.
        if (i.font >= 0 && i.font < int(fonts.size())) p.setFont(fonts[size_t(i.font)]);
        p.setPen(i.color.isValid() ? i.color : QColor(Qt::black));
        // A text a little wider than its measure still prints whole.
        p.drawText(i.rect.adjusted(0, 0, 0, 0), i.alignment | Qt::TextDontClip, i.text);
        break;
    }
  }
}

orvelt::ui::PagePainter reportPagePainter(std::shared_ptr<const ReportPages> pages) {
  // The captured shared pointer keeps the pages alive as long as the painter function exists.
  return [pages](QPainter &p, int page) { paintReportPage(p, *pages, page); };
}

ReportFont reportFontOf(const QFont &font) {
  ReportFont f;
  f.strName = font.family();
  // A font sized in pixels reports -1 points; 9 is used then.
  f.dblSize = font.pointSizeF() > 0 ? font.pointSizeF() : 9;
  f.blnBold = font.bold();
  f.blnItalic = font.italic();
  f.blnUnderline = font.underline();
  f.blnStrikethrough = font.strikeOut();
  return f;
}

QFont screenFontOf(const ReportFont &f) {
  const QString family = orvelt::printing::strCardFontFamily(f.strName);
  // If no family is found for the name, the name itself is used.
  QFont q(family.isEmpty() ? f.strName : family);
  q.setPointSizeF(f.dblSize);
  q.setBold(f.blnBold);
  q.setItalic(f.blnItalic);
  q.setUnderline(f.blnUnderline);
  q.setStrikeOut(f.blnStrikethrough);
  return q;
}

}  // namespace orvelt::reports
