/*
 * Shows a document as a scrolling column of pages and renders a page when it first comes into
 * sight. paintEvent works out the pages from the scroll value, and pageImage takes each picture
 * from m_kept or paints it anew. The scale from pixelsPerTwip drives page size, scroll ranges and
 * pictures alike, so code that changes it must clear m_kept and call placeScrollBars. Pages count
 * from 0 for the painter and the pictures, but from 1 in currentPage and setCurrentPage.
 */
#include "platform/ui/pagepreview.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace orvelt::ui {

namespace {

constexpr double kTwipsPerInch = 1440;

}  // namespace

PagePreview::PagePreview(QWidget *parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("PagePreview"));
  viewport()->setBackgroundRole(QPalette::Dark);
  viewport()->setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(40);
  horizontalScrollBar()->setSingleStep(40);
}

void PagePreview::setPages(int count, const QSizeF &paperTwips, PagePainter paint) {
  m_count = std::max(0, count);
  // A paper without a positive size leaves the earlier one in place, because pixelsPerTwip divides
  // by its width.
  if (paperTwips.width() > 0 && paperTwips.height() > 0) m_paper = paperTwips;
  m_paint = std::move(paint);
  m_kept.clear();
  placeScrollBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
  emit previewChanged();
}

void PagePreview::updatePreview() {
  m_kept.clear();
  viewport()->update();
  emit previewChanged();
}

// In fit mode a view 824 pixels wide leaves 800 between the gaps, so paper of 11906 twips gets
// about 0.0672 pixels a twip. The floor of 50 keeps the scale positive in a very narrow view.
double PagePreview::pixelsPerTwip() const {
  if (m_fitWidth) {
    const int room = std::max(50, viewport()->width() - 2 * kGap);
    return room / m_paper.width();
  }
  return m_zoom * logicalDpiX() / kTwipsPerInch;
}

double PagePreview::zoomFactor() const {
  return pixelsPerTwip() * kTwipsPerInch / std::max(1, logicalDpiX());
}

void PagePreview::setZoomFactor(double factor) {
  // Written this way round, the test turns away NaN as well as zero and negative factors.
  if (!(factor > 0)) return;
  m_zoom = std::clamp(factor, 0.05, 10.0);
  m_fitWidth = false;
  m_kept.clear();
  placeScrollBars();
  viewport()->update();
  emit previewChanged();
}

void PagePreview::fitToWidth() {
  m_fitWidth = true;
  m_kept.clear();
  placeScrollBars();
  viewport()->update();
  emit previewChanged();
}

QSize PagePreview::pageSize() const {
  const double s = pixelsPerTwip();
  return {std::max(1, int(std::lround(m_paper.width() * s))),
          std::max(1, int(std::lround(m_paper.height() * s)))};
}

void PagePreview::placeScrollBars() {
  const QSize page = pageSize();
  // Three pages of 800 pixels need 3 * 812 + 12 = 2448, with a gap above and below each page. The
  // 64-bit product keeps a very long document from overflowing before the cap at INT_MAX.
  const qint64 height = qint64(m_count) * pageStep() + kGap;
  const qint64 width = page.width() + 2 * kGap;
  QScrollBar *v = verticalScrollBar();
  v->setRange(0, int(std::min<qint64>(INT_MAX, std::max<qint64>(0, height - viewport()->height()))));
  v->setPageStep(viewport()->height());
  QScrollBar *h = horizontalScrollBar();
  h->setRange(0, int(std::max<qint64>(0, width - viewport()->width())));
  h->setPageStep(viewport()->width());
}

// With pages of 800 pixels and a step of 812, scroll value 411 still gives page 1 and 412 gives
// page 2.
int PagePreview::currentPage() const {
  if (m_count == 0) return 0;
  const int step = std::max(1, pageStep());
  // The page most of whose top half is in sight.
  const int y = verticalScrollBar()->value() + pageSize().height() / 2;
  return std::clamp(y / step + 1, 1, m_count);
}

void PagePreview::setCurrentPage(int page) {
  if (m_count == 0) return;
  page = std::clamp(page, 1, m_count);
  verticalScrollBar()->setValue((page - 1) * pageStep());
  emit previewChanged();
}

const QImage &PagePreview::pageImage(int page) {
  for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
    if (it->first == page) {
      // Moving the entry to the front leaves the least recently used one at the back, where it is
      // dropped first.
      if (it != m_kept.begin()) m_kept.splice(m_kept.begin(), m_kept, it);
      return m_kept.front().second;
    }
  // The picture is sized in device pixels while the painter works in logical ones: at a ratio of 2
  // a page of 800 by 1131 gets 1600 by 2262, and the twips scale below stays the same.
  const double dpr = devicePixelRatioF();
  const QSize size = pageSize();
  QImage image(QSize(int(std::lround(size.width() * dpr)), int(std::lround(size.height() * dpr))),
               QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::white);
  if (m_paint) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double s = pixelsPerTwip();
    p.scale(s, s);
    m_paint(p, page);
  }
  ++m_painted;
  m_kept.emplace_front(page, std::move(image));
  if (m_kept.size() > kKept) m_kept.pop_back();
  return m_kept.front().second;
}

void PagePreview::paintEvent(QPaintEvent *) {
  if (m_count == 0) return;
  QPainter p(viewport());
  const QSize page = pageSize();
  const int step = pageStep();
  const int top = verticalScrollBar()->value();
  const int x = std::max(kGap, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
  const int first = std::max(0, (top - kGap) / std::max(1, step));
  for (int i = first; i < m_count; ++i) {
    const int y = kGap + i * step - top;
    if (y >= viewport()->height()) break;
    const QRect place(QPoint(x, y), page);
    p.fillRect(place.translated(3, 3), palette().color(QPalette::Shadow));
    p.drawImage(place.topLeft(), pageImage(i));
  }
}

void PagePreview::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  const int page = currentPage();
  // These pictures were made for the old width. At a fixed zoom the scale does not depend on the
  // view, so they stay.
  if (m_fitWidth) m_kept.clear();
  placeScrollBars();
  if (m_fitWidth && page > 0) verticalScrollBar()->setValue((page - 1) * pageStep());
}

void PagePreview::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_PageDown:
      setCurrentPage(currentPage() + 1);
      return;
    case Qt::Key_PageUp:
      setCurrentPage(currentPage() - 1);
      return;
    case Qt::Key_Home:
      setCurrentPage(1);
      return;
    case Qt::Key_End:
      setCurrentPage(m_count);
      return;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

}  // namespace orvelt::ui
