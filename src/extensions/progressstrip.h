#pragma once
// The progress strip of the add-in manager, the theme manager and the news
// centre: a white strip with two end caps and a small picture that sweeps
// from left to right for as long as the work it stands for runs.

#include <QLabel>
#include <QTimer>
#include <QWidget>

class ProgressStrip : public QWidget {
  Q_OBJECT
 public:
  explicit ProgressStrip(QWidget *parent = nullptr);

  QLabel *imgProcessLeft, *imgProcess, *imgProcessRight;
  QTimer *tmProcess;

  // Shows the strip and starts the sweep (20 ms a step); stop hides both.
  void start();
  void stop();
  // One step of the sweep: 15 twips to the right, back to -200 twips past
  // the strip's width less 100 twips.
  void tmProcess_Timer();
};
