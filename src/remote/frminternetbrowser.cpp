/*
 * Runs a small browser window in which toolbar keys, the address box and two encoding buttons
 * drive one web view. Typed, chosen, favourite and starting addresses go through blnNavigate,
 * which turns away invalid ones and starts the timer that shows progress in the title. The MARC
 * keys give the current page to m_capture, whose answer is either to hand over the body text at
 * once or to visit another page first; documentComplete can then finish the handover. Loading
 * waits for the first show, so StartingAddress has to be set before that.
 */
#include "remote/frminternetbrowser.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "common/ui/bringforward.h"
#include "common/ui/childopener.h"
#include "common/ui/currentwindow.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "platform/settings.h"
#include "platform/ui/keyedbars.h"
#include "platform/ui/twips.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowglobals.h"
#include "remote/open.h"
#include "remote/webviews.h"

using namespace orvelt::remote;

namespace {

// A stored entry wins even when its text is empty; the default is used only when the key is
// absent. For n = 2 the key is BM_IEFav2.
QString favourite(int n) {
  const QString key = QStringLiteral("BM_IEFav%1").arg(n);
  return orvelt::settings().contains(key) ? orvelt::settings().text(key)
                                          : orvelt::settingDefault(key).toString();
}

// The key is what tbToolBar_ButtonClick compares, so a change here needs the same change there. A
// null tip becomes an empty string; the favourites get theirs in Form_Load.
struct Button {
  const char *key, *caption, *tip;
};
constexpr Button kButtons[] = {
    {"Back", "上一页", "上一页"},
    {"Forward", "下一页", "下一页"},
    {"Refresh", "刷新", "刷新"},
    {"Stop", "停止", "停止"},
    {"IEFav1", "收藏1", nullptr},
    {"IEFav2", "收藏2", nullptr},
    {"IEFav3", "收藏3", nullptr},
    {"MarcPage", "MARC页面", "查看MARC页面"},
    {"PasteHtmlMarc", "粘贴网页MARC", "粘贴蔚柘、LOC等网页Marc"},
};

// The character sets each encoding button takes as already in force.
bool sameCharset(const QString &shown, const QString &wanted) {
  // Only the page's own name is lowercased, so wanted must already be in lower case. A page
  // reporting "GBK" matches "gb2312" and needs no reload, while "utf-8" matches neither button.
  const QString s = shown.toLower();
  if (wanted == QLatin1String("gb2312")) return s == QLatin1String("gb2312") || s == QLatin1String("gbk");
  if (wanted == QLatin1String("windows-1252"))
    return s == QLatin1String("windows-1252") || s == QLatin1String("iso-8859-1");
  return s == wanted;
}

}  // namespace

frmInternetBrowser::frmInternetBrowser(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmInternetBrowser"));
  orvelt::ui::mainWindowServices().addWindow(this);

  tbToolBar = new orvelt::ui::KeyedToolBar(this);
  tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
  orvelt::ui::KeyedToolBand *band = tbToolBar->addBand(QStringLiteral("Browse"));
  for (const Button &b : kButtons)
    band->append(tbToolBar->addButton(QString::fromLatin1(b.key), QString(), u8(b.caption),
                                      orvelt::ui::ToolButtonStyle::Button,
                                      b.tip ? u8(b.tip) : QString()));
  tbToolBar->setCurrentBand(band);
  connect(tbToolBar, &orvelt::ui::KeyedToolBar::buttonClicked, this,
          &frmInternetBrowser::tbToolBar_ButtonClick);

  QFont strip(QStringLiteral("宋体"), 12);
  strip.setBold(true);
  cmdGB = new QPushButton(u8("中文"), this);
  cmdGB->setObjectName(QStringLiteral("cmdGB"));
  cmdWE = new QPushButton(u8("西欧"), this);
  cmdWE->setObjectName(QStringLiteral("cmdWE"));
  for (QPushButton *b : {cmdGB, cmdWE}) {
    b->setFont(strip);
    b->setAutoDefault(false);
  }
  lblAddress = new QLabel(this);
  lblAddress->setObjectName(QStringLiteral("lblAddress"));
  // QLabel has no clicked signal, so presses on it are caught in eventFilter.
  lblAddress->installEventFilter(this);
  cboAddress = new QComboBox(this);
  cboAddress->setObjectName(QStringLiteral("cboAddress"));
  cboAddress->setEditable(true);
  // Typed addresses are visited but do not join the list, which gets its one item from Form_Load.
  cboAddress->setInsertPolicy(QComboBox::NoInsert);
  lblAddress->setBuddy(cboAddress);
  auto *address = new QHBoxLayout;
  address->addWidget(cmdGB);
  address->addWidget(cmdWE);
  address->addWidget(lblAddress);
  address->addWidget(cboAddress, 1);

  brwWebBrowser = createWebView(this);
  auto *all = new QVBoxLayout(this);
  all->setContentsMargins(2, 2, 2, 2);
  all->addWidget(tbToolBar);
  all->addLayout(address);
  all->addWidget(brwWebBrowser->widget(), 1);

  timTimer = new QTimer(this);
  timTimer->setObjectName(QStringLiteral("timTimer"));
  timTimer->setInterval(5);
  connect(timTimer, &QTimer::timeout, this, &frmInternetBrowser::timTimer_Timer);

  connect(cmdGB, &QPushButton::clicked, this, [this] { subSetEncoding(QStringLiteral("gb2312"), true); });
  connect(cmdWE, &QPushButton::clicked, this,
          [this] { subSetEncoding(QStringLiteral("windows-1252"), true); });
  // Choosing an item of the list, or Enter in the box, visits the box's text.
  // Enter is taken before the box's own handling, which would report it
  // as a chosen item too.
  cboAddress->lineEdit()->installEventFilter(this);
  // activated is sent for the user's choice only, so setCurrentIndex in Form_Load does not cause a
  // second visit.
  connect(cboAddress, &QComboBox::activated, this,
          [this](int index) { blnNavigate(cboAddress->itemText(index)); });
  connect(brwWebBrowser, &IWebView::downloadComplete, this,
          [this] { setWindowTitle(brwWebBrowser->locationName()); });
  // Each finished page is reported to m_capture, and its text goes on only when the answer is
  // true. Ordinary browsing therefore hands nothing over.
  connect(brwWebBrowser, &IWebView::documentComplete, this, [this] {
    if (m_capture.documentComplete()) subHandOver(brwWebBrowser->bodyText());
  });
}

frmInternetBrowser::~frmInternetBrowser() = default;

WebPageState frmInternetBrowser::page() const {
  return {brwWebBrowser->locationUrl(), brwWebBrowser->bodyText(), brwWebBrowser->bodyHtml()};
}

void frmInternetBrowser::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // A window can be shown many times, for instance after being hidden; m_loaded keeps the loading
  // to the first.
  if (!m_loaded) Form_Load();
}

void frmInternetBrowser::Form_Load() {
  m_loaded = true;
  const QSize size(orvelt::ui::twipsToPixels(12000), orvelt::ui::twipsToPixels(9000));
  if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && sub->mdiArea()) {
    // Centred in the main window's area, and inside it however small it is.
    const QRect area = sub->mdiArea()->viewport()->rect();
    // Each dimension is cut to the area separately. A wanted 800 by 600 in an area of 700 by 1000
    // becomes 700 by 600, placed at x 0 and y 200.
    sub->resize(size.boundedTo(area.size()));
    sub->move((area.width() - sub->width()) / 2, (area.height() - sub->height()) / 2);
  } else {
    resize(size);
    subCenterForm(this, false);
  }
  g_frmCurMarc = this;
  setWindowTitle(u8("Internet浏览窗口"));
  lblAddress->setText(u8("地址(&A):"));
  // The tips show the favourites as they were at loading, whereas a click reads the setting again.
  for (int n = 1; n <= 3; ++n)
    if (auto *b = tbToolBar->button(QStringLiteral("IEFav%1").arg(n))) b->setToolTip(favourite(n));
  // The blank page goes straight to the view, so the timer is not started and the address box
  // stays empty.
  if (StartingAddress.isEmpty()) {
    brwWebBrowser->navigate(QUrl(QStringLiteral("about:blank")));
    return;
  }
  cboAddress->setEditText(StartingAddress);
  cboAddress->addItem(StartingAddress);
  cboAddress->setCurrentIndex(0);
  blnNavigate(StartingAddress);
}

bool frmInternetBrowser::blnNavigate(const QString &address) {
  const QUrl url = urlWebAddress(address);
  if (!url.isValid()) {
    intShowMsg(u8("E只能打开http或https网址：") + address);
    return false;
  }
  // Started only once the address has passed the check, so a refused one leaves the title and the
  // page alone.
  timTimer->start();
  brwWebBrowser->navigate(url);
  return true;
}

// Polls the view until it is idle, then stops itself and puts the page's name in the title.
// Starting a running QTimer just restarts it, so overlapping visits need no bookkeeping.
void frmInternetBrowser::timTimer_Timer() {
  if (brwWebBrowser->busy()) {
    setWindowTitle(QStringLiteral("Working..."));
    return;
  }
  timTimer->stop();
  setWindowTitle(brwWebBrowser->locationName());
}

void frmInternetBrowser::tbToolBar_ButtonClick(const QString &key) {
  // Started before the key is looked at; Stop is the one branch that halts it again and sets the
  // title itself.
  timTimer->start();
  if (key == QLatin1String("Back")) {
    brwWebBrowser->back();
  } else if (key == QLatin1String("Forward")) {
    brwWebBrowser->forward();
  } else if (key == QLatin1String("Refresh")) {
    brwWebBrowser->reload();
  } else if (key == QLatin1String("Stop")) {
    timTimer->stop();
    brwWebBrowser->stop();
    setWindowTitle(brwWebBrowser->locationName());
  } else if (key.startsWith(QLatin1String("IEFav"))) {
    // Five characters are cut off, so "IEFav3" gives 3.
    const QString address = favourite(key.mid(5).toInt());
    cboAddress->setEditText(address);
    blnNavigate(address);
  } else if (key == QLatin1String("MarcPage") || key == QLatin1String("PasteHtmlMarc")) {
    // Both keys work on a snapshot of the page's address, text and HTML. A step that neither hands
    // over nor names an address leaves the page as it is.
    const MarcCapture::Step step =
        key == QLatin1String("MarcPage") ? m_capture.capture(page()) : m_capture.paste(page());
    if (step.handOver) {
      subHandOver(brwWebBrowser->bodyText());
    } else if (!step.navigateTo.isEmpty()) {
      brwWebBrowser->navigate(QUrl(step.navigateTo));
      setWindowTitle(u8("正在访问MARC页面,请稍候..."));
    }
  }
}

// The slot is found by name at run time, so renaming it or changing its argument still compiles
// but stops the handover. The direct connection runs it before this method returns.
void frmInternetBrowser::subHandOver(const QString &text) {
  // A window that went, or has no such command, takes nothing.
  if (QPointer<frmMarcBrowse> caller = g_frmCallerMarc)
    QMetaObject::invokeMethod(caller.data(), "MARC_EDIT_ShowHtmlMarc", Qt::DirectConnection,
                              Q_ARG(QString, text));
}

// With reload false only the default for later pages changes. With reload true the shown page is
// loaded again, unless its character set already counts as the wanted one.
void frmInternetBrowser::subSetEncoding(const QString &encoding, bool reload) {
  // With no page shown these do nothing.
  const QString shown = brwWebBrowser->locationUrl();
  if (shown.isEmpty() || shown == QLatin1String("about:blank")) return;
  if (reload && sameCharset(brwWebBrowser->characterSet(), encoding)) return;
  // Has to be set before the reload, which is what makes the page decode with it.
  brwWebBrowser->setDefaultTextEncoding(encoding);
  if (reload) {
    timTimer->start();
    brwWebBrowser->reload();
  }
}

bool frmInternetBrowser::eventFilter(QObject *watched, QEvent *event) {
  if (watched == lblAddress && event->type() == QEvent::MouseButtonPress)
    subSetEncoding(QStringLiteral("iso-8859-1"), false);
  if (watched == cboAddress->lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      blnNavigate(cboAddress->currentText());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void frmInternetBrowser::Form_Unload() {
  // A second close event must not save the address again.
  if (m_unloaded) return;
  m_unloaded = true;
  // The box's text, visited or not.
  orvelt::saveSetting(orvelt::settingsSection(), QStringLiteral("IEAddress"),
                      cboAddress->currentText());
}

void frmInternetBrowser::closeEvent(QCloseEvent *event) {
  Form_Unload();
  QWidget::closeEvent(event);
}

namespace orvelt::remote {

frmInternetBrowser *showInternetBrowser(const QString &startingAddress) {
  static QPointer<frmInternetBrowser> open;
  return ui::openOneChild(
      open,
      [&](frmInternetBrowser *w) {
        // Must come before the show, because showEvent runs Form_Load, which reads the address
        // once.
        w->StartingAddress = startingAddress;
        ui::showChildWindow(w);
      },
      ui::subRestoreAndBringForward);
}

}  // namespace orvelt::remote
