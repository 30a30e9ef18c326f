#pragma once
// The progress window of long batch jobs and its controller, and the
// blinking wait banner.

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>

class QMovie;

// The remaining time in seconds after value of max steps took elapsed
// seconds, rounded half to even; 0 while no step is done (value 0).
qint64 lngRemainSeconds(qint64 elapsedSeconds, double max, double value);
// Seconds as hours:minutes:seconds ("0:03:00"); hours run past 23.
QString strClockTime(qint64 seconds);
// "总计 100条, 现 10条"; whole numbers without decimals.
QString strProgressCount(double max, double value);

class frmShowRate : public QWidget {
  Q_OBJECT
 public:
  explicit frmShowRate(QWidget *parent = nullptr);
  ~frmShowRate() override;

  // The animation shown while the job runs; false when the file is missing
  // or unreadable, and the bar then runs busy in its place.
  bool playAnimation(const QString &path);
  void stopAnimation();

  // The range and position, single precision, as the bar holds them.
  float minimum() const { return m_min; }
  float maximum() const { return m_max; }
  float value() const { return m_value; }
  void setRange(float min, float max);
  void setValue(float value);

  QWidget *anmMove;
  QLabel *lblCount;
  QLabel *lblTitle;
  QLabel *lblRemain;
  QProgressBar *prgTime;
  QPushButton *cmdCancel;

 signals:
  void CancelOper();

 private:
  void showBar();
  QLabel *m_movieLabel;
  QProgressBar *m_busy;
  QMovie *m_movie = nullptr;
  float m_min = 0, m_max = 100, m_value = 0;
};

class clsProgressBar : public QObject {
  Q_OBJECT
 public:
  explicit clsProgressBar(QObject *parent = nullptr);
  // Closes the window and re-enables the lock source, however the job ended.
  ~clsProgressBar() override;

  float Max();
  void setMax(float v);
  float Min();
  void setMin(float v);
  float Value();
  // Both move the bar and refresh the time left and the count.
  void setValue(float v);
  short ValueAdd(short step);
  QString Title();
  void setTitle(const QString &title);
  void Show();
  bool Interrupt() const { return m_cancel; }
  void SetLockSource(QObject *source);
  bool CountVisible();
  void setCountVisible(bool on);

  // The window, loaded on first use; null when loading failed.
  frmShowRate *frmRate();
  // Milliseconds of a steady clock; tests replace it.
  void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
  // Before the window is first used: shown over the owner, a modal dialog
  // that holds the input, as a modal window of the owner's own, so that its
  // Cancel takes the clicks (a window of the main window's area would not).
  void setOwner(QWidget *owner) { m_owner = owner; }

 public slots:
  void frmRate_CancelOper() { m_cancel = true; }

 private:
  bool load();
  void showEstimate(frmShowRate *w);
  QPointer<frmShowRate> m_rate;
  QPointer<QWidget> m_frame;  // the window or the MDI sub-window around it
  QPointer<QObject> m_lockSource;
  QPointer<QWidget> m_owner;
  bool m_loaded = false;
  bool m_cancel = false;
  qint64 m_startMs = 0;
  std::function<qint64()> m_clock;
};

class frmWaitMsg : public QWidget {
  Q_OBJECT
 public:
  explicit frmWaitMsg(QWidget *parent = nullptr);
  void setMessage(const QString &text);

  QLabel *lblMsg[2];
  QTimer *tmrBlink;
  bool blnBlink = false;

  void tmrBlink_Timer();
};

// Opens the shared wait banner with the text (or gives the open one the new
// text) and returns it.
frmWaitMsg *subShowWaitMsg(const QString &text);
// Closes the shared wait banner; nothing when it is not open.
void subUnloadWaitMsg();
