#pragma once
// The hourglass and the progress window of a record window's batch
// commands (files, spine labels): the hourglass while the command runs, the
// progress window with Cancel from kBatchProgressFrom items on, and events
// let run every 25 ms meanwhile, so that Cancel can be pressed.

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <memory>

class clsProgressBar;
class frmMarcBrowse;

namespace orvelt::recordwindow {

inline constexpr int kBatchProgressFrom = 50;

class BatchProgress {
 public:
  BatchProgress(frmMarcBrowse &window, const QString &title, int count);
  ~BatchProgress();
  BatchProgress(const BatchProgress &) = delete;
  BatchProgress &operator=(const BatchProgress &) = delete;

  // After each item: false when the command is to stop, because Cancel was
  // pressed or the window was closed meanwhile (then it is not touched).
  bool step();
  bool cancelled() const { return m_cancelled; }
  bool windowGone() const;
  // Takes the hourglass and the progress window away (before a message).
  void end();

 private:
  QPointer<frmMarcBrowse> m_window;
  std::unique_ptr<clsProgressBar> m_bar;
  QElapsedTimer m_sinceYield;
  bool m_cursor = false;
  bool m_cancelled = false;
};

}  // namespace orvelt::recordwindow
