/*
 * Shows a wait cursor for the length of a batch and, for long ones, a progress window that can
 * cancel it. The constructor sets both up, the batch loop calls step() after each item, and end()
 * or the destructor takes them down.
 */
#include "recordwindow/batchprogress.h"

#include <QApplication>

#include "common/ui/progress.h"
#include "recordwindow/frmmarcbrowse.h"

namespace orvelt::recordwindow {

namespace {
constexpr qint64 kYieldMs = 25;
}

BatchProgress::BatchProgress(frmMarcBrowse &window, const QString &title, int count)
    : m_window(&window) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_cursor = true;
  if (count >= kBatchProgressFrom) {
    m_bar = std::make_unique<clsProgressBar>();
    m_bar->setTitle(title);
    m_bar->setMax(float(count));
    m_bar->Show();
  }
  m_sinceYield.start();
}

BatchProgress::~BatchProgress() {
  end();
}

void BatchProgress::end() {
  m_bar.reset();
  // Qt stacks override cursors, so the flag allows one restore even when end() runs twice.
  if (m_cursor) QApplication::restoreOverrideCursor();
  m_cursor = false;
}

bool BatchProgress::windowGone() const {
  return !m_window || m_window->blnClosing();
}

bool BatchProgress::step() {
  if (!m_window) return false;
  if (!m_bar) return true;
  m_bar->ValueAdd(1);
  if (m_sinceYield.elapsed() >= kYieldMs) {
    if (!m_window->subYield()) return false;
    m_sinceYield.restart();
  }
  if (m_bar && m_bar->Interrupt()) {
    m_cancelled = true;
    return false;
  }
  return true;
}

}  // namespace orvelt::recordwindow
