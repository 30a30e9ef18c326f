/*
 * Runs the open-file dialog and prints rich text with a page number and an optional title.
 * Printing resolves a printer and its paper, lays a private copy of the document out at the
 * printer's resolution, then hands the print job a callback that paints one page at a time.
 * Positions on the page are in twips, while the document layout is in device pixels, so the
 * callback scales between the two.
 */
#include "extensions/utilityui.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>

#include <cmath>
#include <memory>

#include "common/ui/filedialog.h"
#include "extensions/core/utility.h"
#include "platform/ui/printer.h"

namespace {

constexpr double kTwipsPerPoint = 20;
constexpr double kTwipsPerInch = 1440;
// The open-file dialog's buffer: 255 characters with the closing NUL.
constexpr qsizetype kDialogPathLimit = 254;

// The printer's paper in twips: its default paper, A4 when it names none.
QSize paperTwips(const QString &device) {
  QPageSize size(QPageSize::A4);
  if (!device.isEmpty()) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(device);
    if (!info.isNull() && info.defaultPageSize().isValid()) size = info.defaultPageSize();
  }
  const QSizeF pt = size.sizePoints();
  // A point is 20 twips: A4 at 595 x 842 points gives 11900 x 16840.
  return QSize(int(std::lround(pt.width() * kTwipsPerPoint)),
               int(std::lround(pt.height() * kTwipsPerPoint)));
}

// The page number and the title: the interface font at its size, in twips.
QFont twipsFont() {
  QFont f = QApplication::font();
  const double points = f.pointSizeF() > 0 ? f.pointSizeF() : 9;
  // The pixel size counts painter units, which are twips here, so 9 points become 180.
  f.setPixelSize(std::max(1, int(std::lround(points * kTwipsPerPoint))));
  return f;
}

}  // namespace

QString strShowOpenFileDialog(QWidget *owner, const QString &title, const QString &filter,
                              const QString &initialFolder) {
  orvelt::ui::FileDialogRequest request;
  request.title = title;
  QString f = filter;
  // A filter list separated by NULs becomes one separated by bars, and the closing NULs would
  // otherwise leave empty entries at the end.
  f.replace(QChar(0), u'|');
  while (f.endsWith(u'|')) f.chop(1);
  request.filter = f;
  request.folder = strResolvePath(initialFolder);
  const orvelt::ui::FileDialogAnswer answer = orvelt::ui::runFileDialog(owner, request);
  // A path over the limit is dropped whole, not cut, so the caller gets an empty string.
  if (answer.fileName.size() > kDialogPathLimit) return {};
  return answer.fileName;
}

int subPrintRichText(QTextEdit *box, int left, int top, int right, int bottom, const QString &title,
                     QString *error) {
  if (box) return subPrintRichText(*box->document(), left, top, right, bottom, title, error);
  // A null box prints as an empty document, which still yields one page.
  const QTextDocument empty;
  return subPrintRichText(empty, left, top, right, bottom, title, error);
}

int subPrintRichText(const QTextDocument &document, int left, int top, int right, int bottom,
                     const QString &title, QString *error) {
  const QString device = orvelt::ui::strJobPrinter(QString());
  const QSize paper = paperTwips(device);
  orvelt::ui::PrintJob job(device, paper, title.isEmpty() ? QStringLiteral("orvelt") : title);
  QPrinter &printer = job.printer();
  printer.setPageOrientation(QPageLayout::Portrait);

  // Where the printer can print, from the paper's corner.
  QPageLayout layout = printer.pageLayout();
  layout.setUnits(QPageLayout::Point);
  const QMarginsF minimum = layout.minimumMargins() * kTwipsPerPoint;
  const double offsetX = std::round(minimum.left()), offsetY = std::round(minimum.top());
  const double printableWidth = std::round(paper.width() - minimum.left() - minimum.right());
  const QRectF text(left, top, std::max(1, paper.width() - left - right),
                    std::max(1, paper.height() - top - bottom));

  // The text laid out on the printer itself, page by page.
  const double toDevice = printer.resolution() / kTwipsPerInch;
  // The copy takes the printer's metrics, the zero margin and the page size, leaving the caller's
  // document as it was.
  std::unique_ptr<QTextDocument> doc(document.clone());
  doc->setUseDesignMetrics(true);
  doc->documentLayout()->setPaintDevice(&printer);
  QTextFrameFormat frame = doc->rootFrame()->frameFormat();
  frame.setMargin(0);
  doc->rootFrame()->setFrameFormat(frame);
  const QSizeF pageSize(text.width() * toDevice, text.height() * toDevice);
  doc->setPageSize(pageSize);
  const int pages = std::max(1, doc->pageCount());

  const QFont font = twipsFont();
  const auto paint = [&](QPainter &p, int page) {
    p.save();
    p.translate(text.topLeft());
    p.scale(1 / toDevice, 1 / toDevice);
    // Pages follow one another downwards in the layout, so page 2 (counted from 0) starts at twice
    // the page height.
    const QRectF view(0, page * pageSize.height(), pageSize.width(), pageSize.height());
    // The clip is set before the shift, so it stays on the text area while the wanted page moves
    // up into it.
    p.setClipRect(QRectF(QPointF(0, 0), pageSize));
    p.translate(0, -view.top());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    doc->documentLayout()->draw(&p, context);
    p.restore();

    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetricsF m = p.fontMetrics();
    const QString number = QStringLiteral("- %1 -").arg(page + 1);
    const double numberWidth = m.horizontalAdvance(number);
    // Ends at the text's right edge, 360 twips below the printable top; the extra unit of width
    // leaves room for rounding.
    p.drawText(QRectF(text.right() - numberWidth, offsetY + 360, numberWidth + 1, m.height()),
               Qt::AlignLeft | Qt::AlignTop, number);
    if (!title.isEmpty()) {
      const double titleWidth = m.horizontalAdvance(title);
      // Centred across the printable width, with its top halfway between the printable top and the
      // text: with offsetY 240 and top 1440 it starts at 840.
      p.drawText(QRectF(offsetX + (printableWidth - titleWidth) / 2, offsetY + (top - offsetY) / 2,
                        titleWidth + 1, m.height()),
                 Qt::AlignLeft | Qt::AlignTop, title);
    }
  };
  if (!job.print(pages, paint)) {
    if (error) *error = job.error();
    return -1;
  }
  return 0;
}
