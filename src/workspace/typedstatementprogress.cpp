/*
 * Shows a progress bar while a query runs: begin creates it, goOn advances it and reports a
 * Cancel, end removes it.
 */
#include "workspace/typedstatementprogress.h"

#include <QCoreApplication>

#include "common/ui/progress.h"

TypedStatementProgress::TypedStatementProgress(QWidget *dialog) : m_dialog(dialog) {}

TypedStatementProgress::~TypedStatementProgress() = default;

void TypedStatementProgress::begin(int seconds) {
  m_bar = std::make_unique<clsProgressBar>();
  m_bar->setOwner(m_dialog);
  m_bar->setMin(0);
  m_bar->setMax(float(seconds));
  m_bar->setTitle(QString::fromUtf8("正在执行SQL语句，请稍候"));
  m_bar->setCountVisible(false);
  m_bar->Show();
  m_clock.start();
  m_shown = 0;
}

bool TypedStatementProgress::goOn() {
  QCoreApplication::processEvents();
  if (!m_bar) return true;
  const int seconds = int(m_clock.elapsed() / 1000);
  // Only whole new seconds are added: at 3.4 s with 1 shown, the bar moves by 2 and m_shown
  // becomes 3.
  if (seconds > m_shown) {
    m_bar->ValueAdd(short(seconds - m_shown));
    m_shown = seconds;
  }
  return !m_bar->Interrupt();
}

void TypedStatementProgress::end() {
  m_bar.reset();
}
