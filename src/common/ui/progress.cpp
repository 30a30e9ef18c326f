/*
 * Shows how far a long job has got and how long it may still need, and puts up a blinking wait
 * banner. clsProgressBar creates its frmShowRate at once but places it in a window only in load(),
 * on the first call that needs it. A new value moves the bar, and showEstimate() derives the texts
 * from the time since Show(). Cancel only sets a flag, so the job has to poll Interrupt() and let
 * events run. The banner is separate: one shared instance, held by a QPointer.
 */
#include "common/ui/progress.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMovie>

#include <cmath>

#include "common/environment.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "platform/ui/twips.h"

using orvelt::ui::twipsToPixels;

namespace {

QRect twipsRect(int left, int top, int width, int height) {
  return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

// Whole numbers lose their decimals (100.0 gives "100"); the 1e15 bound keeps the cast to qint64
// in range and sends infinity to the other branch. The rest is shown with up to seven significant
// digits, about what a float holds.
QString numberText(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
  return QString::number(float(v), 'g', 7);
}

// Counts from its own first call, so only the difference between two readings means anything.
qint64 steadyMs() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return timer.elapsed();
}

// The main window's MDI area, when there is one.
QMdiArea *mdiArea() {
  return orvelt::ui::mainWindowServices().mdiArea();
}

}  // namespace

// Assumes the remaining steps take as long as the finished ones: 60 s for 25 of 100 gives 60 * 75
// / 25 = 180 s. A value beyond max gives a negative result, which strClockTime shows as zero.
qint64 lngRemainSeconds(qint64 elapsedSeconds, double max, double value) {
  if (value == 0) return 0;
  return qint64(std::nearbyint(double(elapsedSeconds) * (max - value) / value));
}

// Hours are not padded, minutes and seconds are: 3725 gives "1:02:05".
QString strClockTime(qint64 seconds) {
  if (seconds < 0) seconds = 0;
  return QStringLiteral("%1:%2:%3")
      .arg(seconds / 3600)
      .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString strProgressCount(double max, double value) {
  return QString::fromUtf8("总计 ") + numberText(max) + QString::fromUtf8("条") +
         QString::fromUtf8(", 现 ") + numberText(value) + QString::fromUtf8("条");
}

// ---------------------------------------------------------------------------

frmShowRate::frmShowRate(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmShowRate"));
  setFixedSize(twipsToPixels(QSize(5715, 2205)));
  auto *anm = new QWidget(this);
  anm->setObjectName(QStringLiteral("anmMove"));
  anm->setGeometry(twipsRect(315, 165, 5160, 765));
  anmMove = anm;
  m_movieLabel = new QLabel(anm);
  m_movieLabel->setAlignment(Qt::AlignCenter);
  m_movieLabel->setGeometry(anm->rect());
  m_busy = new QProgressBar(anm);
  m_busy->setRange(0, 0);  // busy indicator
  m_busy->setTextVisible(false);
  m_busy->setGeometry(QRect(0, anm->height() / 2 - 6, anm->width(), 12));
  m_busy->hide();

  lblCount = new QLabel(this);
  lblCount->setObjectName(QStringLiteral("lblCount"));
  lblCount->setGeometry(twipsRect(165, 1155, 4215, 240));
  lblTitle = new QLabel(this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setGeometry(twipsRect(165, 1470, 1050, 165));
  lblRemain = new QLabel(this);
  lblRemain->setObjectName(QStringLiteral("lblRemain"));
  lblRemain->setGeometry(twipsRect(780, 1470, 3675, 180));
  // The designed label heights are a hair under one line of 9-point text.
  for (QLabel *l : {lblCount, lblTitle, lblRemain})
    l->resize(l->width(), std::max(l->height(), l->fontMetrics().height()));
  prgTime = new QProgressBar(this);
  prgTime->setObjectName(QStringLiteral("prgTime"));
  prgTime->setGeometry(twipsRect(135, 1725, 4230, 315));
  prgTime->setTextVisible(false);
  // The bar counts in fixed units of its own; showBar() maps the float range onto them, so
  // fractional or very large ranges work too.
  prgTime->setRange(0, 10000);
  cmdCancel = new QPushButton(this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setGeometry(twipsRect(4425, 1725, 1080, 330));
  connect(cmdCancel, &QPushButton::clicked, this, &frmShowRate::CancelOper);
}

frmShowRate::~frmShowRate() = default;

bool frmShowRate::playAnimation(const QString &path) {
  // Drops a movie that is still playing, so that m_movie never holds more than the current one.
  stopAnimation();
  if (QFileInfo::exists(path)) {
    m_movie = new QMovie(path, {}, this);
    if (m_movie->isValid()) {
      m_movie->setCacheMode(QMovie::CacheAll);
      m_movieLabel->setMovie(m_movie);
      m_movieLabel->show();
      m_busy->hide();
      m_movie->start();  // a GIF loops by itself
      return true;
    }
    delete m_movie;
    m_movie = nullptr;
  }
  m_movieLabel->hide();
  m_busy->show();
  return false;
}

void frmShowRate::stopAnimation() {
  if (m_movie) {
    m_movie->stop();
    // The label does not own the movie, so it is detached before the movie is deleted.
    m_movieLabel->setMovie(nullptr);
    delete m_movie;
    m_movie = nullptr;
  }
  m_busy->hide();
}

void frmShowRate::setRange(float min, float max) {
  m_min = min;
  m_max = max;
  showBar();
}

void frmShowRate::setValue(float value) {
  m_value = value;
  showBar();
}

// Sets the bar to the value's share of the range: 25 in 0 to 100 gives 0.25, so 2500 of 10000. An
// empty or reversed range shows as 0, and values outside the range stop at the ends of the bar,
// while m_value keeps them as given.
void frmShowRate::showBar() {
  const double span = double(m_max) - double(m_min);
  double share = span > 0 ? (double(m_value) - double(m_min)) / span : 0;
  share = std::clamp(share, 0.0, 1.0);
  prgTime->setValue(int(std::lround(share * prgTime->maximum())));
}

// ---------------------------------------------------------------------------

clsProgressBar::clsProgressBar(QObject *parent) : QObject(parent), m_clock(steadyMs) {
  // Has no parent yet, so until load() places it, only the destructor here frees it.
  m_rate = new frmShowRate;
  connect(m_rate, &frmShowRate::CancelOper, this, &clsProgressBar::frmRate_CancelOper);
}

clsProgressBar::~clsProgressBar() {
  if (m_rate) m_rate->stopAnimation();
  // The frame is either m_rate itself or the sub-window that has it as a child. Deleting it
  // destroys m_rate as well and clears that QPointer, so the later delete gets null and does
  // nothing.
  QPointer<QWidget> frame = m_frame ? m_frame : QPointer<QWidget>(m_rate.data());
  if (frame) {
    frame->close();
    delete frame.data();
  }
  delete m_rate.data();  // when it was never placed in a frame
  // The property is looked up first because setProperty() with an unknown name would add a dynamic
  // property to the object.
  if (m_lockSource && m_lockSource->metaObject()->indexOfProperty("enabled") >= 0)
    m_lockSource->setProperty("enabled", true);
}

bool clsProgressBar::load() {
  if (m_loaded) return m_rate != nullptr;
  // Set before events are processed below: a handler that calls back into this object then gets
  // the window as it is instead of placing it a second time.
  m_loaded = true;
  if (!m_rate) return false;
  if (m_owner) {
    m_rate->setParent(m_owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_rate->setWindowModality(Qt::ApplicationModal);
    m_frame = m_rate.data();
  } else if (QMdiArea *area = mdiArea()) {
    // Kept its own size beside a maximized window.
    QMdiSubWindow *sub = addFixedSubWindow(
        area, m_rate, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::Tool);
    // Closing the sub-window only hides it, so the job can go on setting values; the destructor
    // deletes it.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setFixedSize(sub->sizeHint());
    m_frame = sub;
  } else {
    m_rate->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint);
    m_frame = m_rate.data();
  }
  subCenterForm(m_rate, false);
  m_rate->setWindowTitle(QString::fromUtf8("进度指示"));
  m_rate->lblTitle->setText(QString::fromUtf8("还剩..."));
  m_rate->cmdCancel->setText(QString::fromUtf8("取消(&C)"));
  // Handlers run here and may destroy the window, hence the check that follows.
  QApplication::processEvents();
  if (!m_rate) return false;  // closed while yielding
  // Without the animation the job still runs: the bar turns busy instead.
  m_rate->playAnimation(varGetSysValue(14).toString() + QStringLiteral("CF/FileMove.gif"));
  return true;
}

frmShowRate *clsProgressBar::frmRate() {
  return load() ? m_rate.data() : nullptr;
}

float clsProgressBar::Max() {
  return frmRate() ? m_rate->maximum() : 0;
}
void clsProgressBar::setMax(float v) {
  if (frmRate()) m_rate->setRange(m_rate->minimum(), v);
}
float clsProgressBar::Min() {
  return frmRate() ? m_rate->minimum() : 0;
}
void clsProgressBar::setMin(float v) {
  if (frmRate()) m_rate->setRange(v, m_rate->maximum());
}
float clsProgressBar::Value() {
  return frmRate() ? m_rate->value() : 0;
}
void clsProgressBar::setValue(float v) {
  frmShowRate *w = frmRate();
  if (!w) return;
  w->setValue(v);
  showEstimate(w);
}

// Stops at the maximum: 95 plus 10 with a maximum of 100 gives 100. There is no lower stop for a
// negative step, and the return value is always 0.
short clsProgressBar::ValueAdd(short step) {
  frmShowRate *w = frmRate();
  if (!w) return 0;
  const float next = w->value() + float(step);
  w->setValue(next >= w->maximum() ? w->maximum() : next);
  showEstimate(w);
  return 0;
}

void clsProgressBar::showEstimate(frmShowRate *w) {
  // Whole seconds, with the fraction cut off: 59900 ms count as 59.
  const qint64 elapsed = (m_clock() - m_startMs) / 1000;
  w->lblRemain->setText(strClockTime(lngRemainSeconds(elapsed, w->maximum(), w->value())));
  w->lblCount->setText(strProgressCount(w->maximum(), w->value()));
}

QString clsProgressBar::Title() {
  return frmRate() ? m_rate->windowTitle() : QString();
}
void clsProgressBar::setTitle(const QString &title) {
  if (frmRate()) m_rate->setWindowTitle(title);
}

void clsProgressBar::Show() {
  if (!frmRate()) return;
  m_rate->show();
  if (m_frame) m_frame->show();
  // Read last, so the time spent loading the window does not count as work. Another Show() starts
  // the estimate afresh.
  m_startMs = m_clock();
}

void clsProgressBar::SetLockSource(QObject *source) {
  m_lockSource = source;
  if (auto *w = qobject_cast<QWidget *>(source)) w->setEnabled(false);
}

// isHidden() tells whether the label itself was hidden; isVisible() would also be false while the
// window is not yet shown.
bool clsProgressBar::CountVisible() {
  return frmRate() && !m_rate->lblCount->isHidden();
}
void clsProgressBar::setCountVisible(bool on) {
  if (frmRate()) m_rate->lblCount->setVisible(on);
}

// ---------------------------------------------------------------------------

frmWaitMsg::frmWaitMsg(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmWaitMsg"));
  setFixedSize(twipsToPixels(QSize(5790, 480)));
  FontChoice heiti{QString::fromUtf8("黑体"), 18, true};
  QFont f = fontForChoice(heiti);
  // Without this family installed, the CJK font is tried first and the family chosen above second.
  if (!QFontDatabase::families().contains(QString::fromUtf8("黑体")))
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), f.family()});
  f.setItalic(true);
  const QColor colours[2] = {QColor(0, 0, 255), QColor(128, 192, 255)};
  for (int i = 0; i < 2; ++i) {
    lblMsg[i] = new QLabel(this);
    lblMsg[i]->setObjectName(QStringLiteral("lblMsg"));
    lblMsg[i]->setProperty("index", i);
    lblMsg[i]->setAlignment(Qt::AlignCenter);
    lblMsg[i]->setFont(f);
    lblMsg[i]->setGeometry(
        QRect(twipsToPixels(i == 0 ? 0 : 15), twipsToPixels(i == 0 ? 0 : 30), width(), height()));
    QPalette p = lblMsg[i]->palette();
    // Without a colour group, setColor() covers the disabled state too, so the colours survive the
    // setEnabled(false) below.
    p.setColor(QPalette::WindowText, colours[i]);
    lblMsg[i]->setPalette(p);
  }
  // The light copy sits behind the blue one as its shadow.
  lblMsg[1]->setAutoFillBackground(true);
  lblMsg[1]->lower();
  tmrBlink = new QTimer(this);
  connect(tmrBlink, &QTimer::timeout, this, &frmWaitMsg::tmrBlink_Timer);
  setEnabled(false);  // clicks go nowhere
}

void frmWaitMsg::setMessage(const QString &text) {
  lblMsg[0]->setText(text);
  lblMsg[1]->setText(text);
}

// blnBlink starts false, so the first tick hides both labels and the next shows them again.
void frmWaitMsg::tmrBlink_Timer() {
  lblMsg[0]->setVisible(blnBlink);
  lblMsg[1]->setVisible(blnBlink);
  blnBlink = !blnBlink;
}

namespace {
// WA_DeleteOnClose destroys the banner when it closes, which resets this to null, and the next
// subShowWaitMsg() makes a new one.
QPointer<QWidget> g_frmWaitMsg;
}

frmWaitMsg *subShowWaitMsg(const QString &text) {
  auto *w = qobject_cast<frmWaitMsg *>(g_frmWaitMsg.data());
  if (!w) {
    w = new frmWaitMsg;
    w->setAttribute(Qt::WA_DeleteOnClose);
    g_frmWaitMsg = w;
    subCenterForm(w, false);
    w->tmrBlink->start(1000);
  }
  w->setMessage(text);
  w->show();
  // Lets the banner paint before the caller starts work that blocks the event loop. It may also be
  // closed in the meantime, so the pointer is read again below and the result can be null.
  QApplication::processEvents();
  return qobject_cast<frmWaitMsg *>(g_frmWaitMsg.data());
}

void subUnloadWaitMsg() {
  subUnloadForm(g_frmWaitMsg);
}
