#pragma once
// A print preview that paints only the pages in sight, with the same page
// painter a print job uses (the painter in twips). A document of thousands
// of pages shows its first page at once, where a preview that records every
// page before it shows one would take as long as printing them all. The
// last pages painted are kept as pictures, so scrolling back costs nothing.

#include <QAbstractScrollArea>
#include <QImage>
#include <QSizeF>

#include <list>
#include <utility>

#include "platform/ui/printer.h"

namespace orvelt::ui {

class PagePreview : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit PagePreview(QWidget *parent = nullptr);

  // The document: its page count, the paper in twips, and the painter of a
  // page (from 0). The view goes back to the first page.
  void setPages(int count, const QSizeF &paperTwips, PagePainter paint);
  // Paints the pages in sight again with the painter (what it draws may have
  // changed).
  void updatePreview();

  int pageCount() const { return m_count; }
  // The page at the top of the view, from 1; 0 without pages.
  int currentPage() const;
  void setCurrentPage(int page);
  // 1 shows the paper at its size on the screen. fitToWidth (the start)
  // follows the view's width.
  double zoomFactor() const;
  void setZoomFactor(double factor);
  void fitToWidth();
  // Pages painted so far (tests and the benchmark read it).
  int paintedPages() const { return m_painted; }

 signals:
  void previewChanged();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  double pixelsPerTwip() const;
  QSize pageSize() const;
  int pageStep() const { return pageSize().height() + kGap; }
  void placeScrollBars();
  const QImage &pageImage(int page);

  static constexpr int kGap = 12;
  static constexpr size_t kKept = 6;
  int m_count = 0;
  QSizeF m_paper{11906, 16838};
  PagePainter m_paint;
  double m_zoom = 1;
  bool m_fitWidth = true;
  int m_painted = 0;
  std::list<std::pair<int, QImage>> m_kept;  // the last painted first
};

}  // namespace orvelt::ui
