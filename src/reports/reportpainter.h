#pragma once
// The one painter of report pages, for the preview and the printer alike:
// it draws the items the page model laid out, the painter in twips.

#include <QFont>

#include <memory>

#include "platform/ui/printer.h"
#include "reports/core/reportpage.h"

class QPainter;

namespace orvelt::reports {

void paintReportPage(QPainter &painter, const ReportPages &pages, int page);

// A page painter for a print job or the preview, sharing the pages.
orvelt::ui::PagePainter reportPagePainter(std::shared_ptr<const ReportPages> pages);

// The report font of a screen font, and back (sizes in points).
ReportFont reportFontOf(const QFont &font);
QFont screenFontOf(const ReportFont &font);

}  // namespace orvelt::reports
