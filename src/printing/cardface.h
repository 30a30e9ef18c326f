#pragma once
// The card face: one painter that draws a laid-out card page in twips, on
// the card window's face and on the printer's paper alike, and the widget
// of the card window that shows it at 15 twips a pixel.

#include <QColor>
#include <QPoint>
#include <QWidget>

#include "printing/core/cardlayout.h"

namespace orvelt::printing {

// A label colour as the painter draws it; system colours as a white card
// shows them (the button-text colour is black).
QColor cardColor(quint32 color);

// Draws the border (when the page shows it) and every shown label: its back
// colour over its rectangle, then its lines in its font and fore colour,
// top to bottom, held to the rectangle. The painter works in twips from the
// card's top-left corner; nothing is measured.
void paintCardPage(QPainter &painter, const CardPage &page);

// The label of the page under a point (twips) that takes clicks: a shown
// label whose rectangle holds the point, the page marks first and the
// call number last; null when there is none.
CardLabel *cardLabelAt(CardPage &page, QPoint twips);

}  // namespace orvelt::printing

// The card face of the card window: 7200 by 4320 twips on a white ground,
// painting the page it is given. Clicks are handed on with their place in
// twips.
class CardFaceWidget : public QWidget {
  Q_OBJECT
 public:
  explicit CardFaceWidget(QWidget *parent = nullptr);
  void setPage(const CardPage *page);

 signals:
  void clicked(QPoint twips);
  void doubleClicked(QPoint twips);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

 private:
  const CardPage *m_page = nullptr;
};
