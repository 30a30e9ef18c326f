#pragma once
// The progress window while a typed statement's query runs, over the
// creation dialog that started it: its bar counts the seconds of the time
// bound, its Cancel stops the query.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "workspace/core/typedstatement.h"

class clsProgressBar;

class TypedStatementProgress final : public orvelt::workspace::TypedStatementHost {
 public:
  explicit TypedStatementProgress(QWidget *dialog);
  ~TypedStatementProgress() override;
  void begin(int seconds) override;
  bool goOn() override;
  void end() override;

 private:
  QPointer<QWidget> m_dialog;
  std::unique_ptr<clsProgressBar> m_bar;
  QElapsedTimer m_clock;
  int m_shown = 0;
};
