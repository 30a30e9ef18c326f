#pragma once
// The spine-label page painter: one laid-out page of labels drawn in twips
// from the paper's top-left corner, for the label window's preview, the
// printer's job and the PDF checks alike. Nothing is measured here; the
// layout measured every line.

#include "platform/ui/printer.h"
#include "printing/core/spinelabellayout.h"

class QPainter;

namespace orvelt::printing {

// Draws every print item of every label of the page: its lines in its font,
// from the top of its rectangle, each line left-aligned in the rectangle or
// centred in it.
void paintSpineLabelPage(QPainter &painter, const SpineLabelPage &page);

// The pages of a layout as a print job paints them (page i is page i + 1
// of the layout). The layout must outlive the painter.
orvelt::ui::PagePainter spineLabelPagePainter(const SpineLabelLayout &layout);

}  // namespace orvelt::printing
