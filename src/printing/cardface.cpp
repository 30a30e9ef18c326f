/*
 * Paints a laid-out card page in twips and turns mouse positions back into twips. paintCardPage
 * reads just the finished rectangles and lines of the labels, so the layout must have run before.
 * The widget scales its painter from pixels to twips, calls that painter, and emits clicks in the
 * same unit, which cardLabelAt can then look up.
 */
#include "printing/cardface.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "platform/ui/twips.h"
#include "printing/core/textmeasurer.h"

namespace orvelt::printing {

QColor cardColor(quint32 color) {
  if (color & 0x80000000u) {
    // The system colours a card label uses: its ground and its text.
    switch (color & 0xFFu) {
      case 0x05:  // window
      case 0x0F:  // button face
        return Qt::white;
      default:  // button text, window text and the rest
        return Qt::black;
    }
  }
  // The low byte is red and the third byte blue: 0x000000FF becomes QColor(255, 0, 0).
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

void paintCardPage(QPainter &p, const CardPage &page) {
  p.save();
  if (page.blnBorderVisible) {
    QPen pen(Qt::black);
    pen.setWidthF(15);  // one pixel of the screen, a hundredth of an inch on paper
    p.setPen(pen);
    for (const CardLine &l : page.Line1) p.drawLine(l.from, l.to);
  }
  for (const CardLabel *l : page.labels()) {
    if (!l->blnVisible || l->rect.width() <= 0 || l->rect.height() <= 0) continue;
    p.save();
    p.setClipRect(l->rect);
    p.fillRect(l->rect, cardColor(l->lngBackColor));
    if (!l->arrLines.isEmpty()) {
      const QFont font = cardQFont(l->font);
      const QFontMetricsF m(font);
      p.setFont(font);
      p.setPen(cardColor(l->lngForeColor));
      double y = l->rect.top();
      for (const QString &line : l->arrLines) {
        // drawText places the baseline, so the ascent is added to the top of the line.
        p.drawText(QPointF(l->rect.left(), y + m.ascent()), line);
        y += m.height();
      }
    }
    p.restore();
  }
  p.restore();
}

CardLabel *cardLabelAt(CardPage &page, QPoint twips) {
  auto hit = [&](CardLabel &l) {
    return l.blnVisible && l.rect.width() > 0 && l.rect.height() > 0 && l.rect.contains(twips);
  };
  for (CardLabel &l : page.lblPage)
    if (hit(l)) return &l;
  for (CardLabel &l : page.lblFooter)
    if (hit(l)) return &l;
  // Body labels are painted in ascending order, so walking back finds the topmost one first. The
  // returned pointer goes stale when lblBody grows.
  for (auto it = page.lblBody.rbegin(); it != page.lblBody.rend(); ++it)
    if (hit(*it)) return &*it;
  for (CardLabel *l : {&page.lblTitle, &page.lblOutLine, &page.lblHeading, &page.lblCallNo})
    if (hit(*l)) return l;
  return nullptr;
}

}  // namespace orvelt::printing

CardFaceWidget::CardFaceWidget(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("picCard"));
  setFixedSize(orvelt::ui::twipsToPixels(QSize(kCardFaceWidth, kCardFaceHeight)));
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself, page
  // or no page.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CardFaceWidget::setPage(const CardPage *page) {
  // The page is not copied: it must outlive the widget's use of it, and after a change in place a
  // repaint is needed.
  m_page = page;
  update();
}

void CardFaceWidget::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (!m_page) return;
  p.setRenderHint(QPainter::TextAntialiasing);
  const double s = 1.0 / orvelt::ui::pixelsToTwips(1);
  p.scale(s, s);
  orvelt::printing::paintCardPage(p, *m_page);
}

void CardFaceWidget::mousePressEvent(QMouseEvent *event) {
  QWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPoint px = event->position().toPoint();
  emit clicked({orvelt::ui::pixelsToTwips(px.x()), orvelt::ui::pixelsToTwips(px.y())});
}

void CardFaceWidget::mouseDoubleClickEvent(QMouseEvent *event) {
  // The left button does not reach the base handler, which would call mousePressEvent and emit
  // clicked a second time.
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  const QPoint px = event->position().toPoint();
  emit doubleClicked({orvelt::ui::pixelsToTwips(px.x()), orvelt::ui::pixelsToTwips(px.y())});
}
