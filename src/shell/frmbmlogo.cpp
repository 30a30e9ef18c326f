/*
 * One frameless window serves as splash picture, login, password change and about box, with
 * subSetMode choosing which set of controls is visible. A login is checked into m_attempt first,
 * and only after the password policy and the right have passed does it become the session. The
 * first login then opens the main window; a re-login just closes. The two static re-login
 * functions block in a local event loop until the window is destroyed and read the outcome from
 * g_blnDlgOK, which is why that flag must be set before close().
 */
#include "shell/frmbmlogo.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QUrl>

#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/session.h"
#include "common/ui/extensionwindows.h"
#include "common/ui/formhelpers.h"
#include "common/ui/optionsandprinting.h"
#include "common/windowglobals.h"
#include "common/windowregistry.h"
#include "platform/prompter.h"
#include "shell/desktop.h"
#include "shell/frmmain.h"
#include "shell/passwordpolicy.h"
#include "shell/startup.h"
#include "version.h"

namespace {

// Texts on the dark picture: each at least 4.5 times as luminous as what
// lies behind it (the links' colour of a light picture would vanish here).
const char *kLinkStyle = "color: rgb(150,200,255);";
const char *kTextStyle = "color: white;";
const char *kCaptionStyle = "color: rgb(200,200,200); font-weight: bold;";
const char *kWarningStyle = "color: rgb(255,140,140);";
const QString kReleaseDate = QStringLiteral("2026-12-01");
const QString kSupportAddress = QStringLiteral("https://www.orvelt.example/support");

// Painted at run time; its 480 by 300 pixels match imgLogo and the window's fixed size, so the
// three must change together.
QPixmap splashPicture() {
  QPixmap p(480, 300);
  QPainter g(&p);
  QLinearGradient grad(0, 0, 0, 300);
  grad.setColorAt(0, QColor(20, 60, 120));
  grad.setColorAt(1, QColor(5, 25, 60));
  g.fillRect(p.rect(), grad);
  g.setPen(Qt::white);
  QFont f = g.font();
  f.setPointSize(22);
  f.setBold(true);
  g.setFont(f);
  g.drawText(QRect(24, 20, 440, 50), Qt::AlignLeft, QStringLiteral("蔚柘文献信息服务系统"));
  f.setPointSize(14);
  g.setFont(f);
  g.drawText(QRect(24, 70, 440, 30), Qt::AlignLeft, QStringLiteral("编目"));
  return p;
}

}  // namespace

QString orvelt::shell::strLeaveQuestion() {
  return QStringLiteral("S") + strGetMsgText(QStringLiteral("QCM500"));
}

frmBMLogo::frmBMLogo(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmBMLogo"));
  // Closing also deletes the window. The re-login loops wait for that deletion, and code that may
  // run events has to hold the window through a QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  orvelt::WindowRegistry::add(this);
  auto make = [this](auto *w, const char *name, QRect geometry) {
    w->setObjectName(QLatin1String(name));
    w->setGeometry(geometry);
    return w;
  };
  // Created first so that it lies beneath the controls made after it. The controls of the
  // different modes share the same places, for example lblUser and lblNewPwd at height 130, so
  // only one set may be visible at a time.
  imgLogo = make(new QLabel(this), "imgLogo", QRect(0, 0, 480, 300));
  imgLogo->setPixmap(splashPicture());
  setFixedSize(480, 300);
  lblStatus = make(new QLabel(this), "lblStatus", QRect(0, 270, 470, 20));
  lblStatus->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblStatus->setStyleSheet(QLatin1String(kTextStyle));

  lblUser = make(new QLabel(QStringLiteral("名称："), this), "lblUser", QRect(140, 130, 60, 24));
  cboUser = make(new QComboBox(this), "cboUser", QRect(200, 130, 160, 24));
  cboUser->setEditable(true);
  lblPwd = make(new QLabel(QStringLiteral("口令："), this), "lblPwd", QRect(140, 164, 60, 24));
  txtPwd = make(new QLineEdit(this), "txtPwd", QRect(200, 164, 160, 24));
  txtPwd->setEchoMode(QLineEdit::Password);
  // The same limit as kLoginPasswordLength, by which the first administrator's password is
  // checked. If this one became smaller, a password accepted there could no longer be typed here.
  txtPwd->setMaxLength(30);
  cmdLogin =
      make(new QPushButton(QStringLiteral("登录"), this), "cmdLogin", QRect(370, 164, 60, 24));
  lblUpdate =
      make(new QLabel(QStringLiteral("修改密码[F1]"), this), "lblUpdate", QRect(200, 200, 100, 20));
  lblExit = make(new QLabel(QStringLiteral("退出"), this), "lblExit", QRect(320, 200, 40, 20));
  for (QLabel *l : {lblUser, lblPwd}) l->setStyleSheet(QLatin1String(kTextStyle));
  for (QLabel *l : {lblUpdate, lblExit}) {
    l->setStyleSheet(QLatin1String(kLinkStyle));
    l->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; eventFilter turns the mouse release into the click.
    l->installEventFilter(this);
  }

  lblNewPwd =
      make(new QLabel(QStringLiteral("新口令："), this), "lblNewPwd", QRect(130, 130, 70, 24));
  txtNewPwd = make(new QLineEdit(this), "txtNewPwd", QRect(200, 130, 160, 24));
  lblPwdConfirm = make(new QLabel(QStringLiteral("确认口令："), this), "lblPwdConfirm",
                       QRect(130, 164, 70, 24));
  txtPwdConfirm = make(new QLineEdit(this), "txtPwdConfirm", QRect(200, 164, 160, 24));
  for (QLineEdit *e : {txtNewPwd, txtPwdConfirm}) {
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(30);
  }
  for (QLabel *l : {lblNewPwd, lblPwdConfirm}) l->setStyleSheet(QLatin1String(kTextStyle));
  cmdSave = make(new QPushButton(QStringLiteral("确认"), this), "cmdSave", QRect(200, 200, 70, 24));
  cmdCancel =
      make(new QPushButton(QStringLiteral("取消"), this), "cmdCancel", QRect(290, 200, 70, 24));

  // The rows of the about box are 26 pixels apart, starting at 110: row 4 lies at 110 + 4 * 26 =
  // 214.
  auto about = [&](const char *name, const QString &text, int row) {
    auto *l = make(new QLabel(text, this), name, QRect(60, 110 + row * 26, 90, 22));
    l->setStyleSheet(QLatin1String(kCaptionStyle));
    return l;
  };
  auto value = [&](const char *name, int row) {
    auto *l = make(new QLabel(this), name, QRect(150, 110 + row * 26, 300, 22));
    l->setStyleSheet(QLatin1String(kTextStyle));
    return l;
  };
  lblAboutVersion = about("lblAbout", QStringLiteral("版本信息："), 0);
  lblVersion = value("lblVersion", 0);
  lblAboutModule = about("lblAbout", QStringLiteral("模块名称："), 1);
  lblModule = value("lblModule", 1);
  lblAboutWeb = about("lblAbout", QStringLiteral("技术支持："), 2);
  lblWebPage = value("lblWebPage", 2);
  lblWebPage->setText(kSupportAddress);
  // A style sheet set here replaces the one value() gave the label, so the link colour has to be
  // repeated along with the underline.
  lblWebPage->setStyleSheet(QLatin1String(kLinkStyle) +
                            QStringLiteral(" text-decoration: underline;"));
  lblWebPage->installEventFilter(this);
  lblAboutNotice = about("lblAbout", QStringLiteral("版权声明："), 3);
  lblNotice = value("lblNotice", 3);
  lblNotice->setText(QStringLiteral("本软件受著作权法保护。"));
  lblAboutIssue = about("lblAbout", QStringLiteral("模块发布："), 4);
  lblIssue = value("lblIssue", 4);
  lblViewUpdate = make(new QLabel(QStringLiteral("查看最新更新"), this), "lblViewUpdate",
                       QRect(150, 240, 120, 20));
  lblViewUpdate->setStyleSheet(QLatin1String(kLinkStyle));
  lblViewUpdate->setCursor(Qt::PointingHandCursor);
  lblViewUpdate->installEventFilter(this);
  lblViewLicense = make(new QLabel(QStringLiteral("查看最终用户许可协议"), this), "lblViewLicense",
                        QRect(280, 240, 180, 20));
  lblViewLicense->setStyleSheet(QLatin1String(kLinkStyle));
  lblViewLicense->setCursor(Qt::PointingHandCursor);
  lblViewLicense->installEventFilter(this);
  // All five captions carry the object name lblAbout, so the index property is what tells them
  // apart. The numbers are not the row numbers: 3 is left out.
  const std::pair<QLabel *, int> indexes[] = {{lblAboutVersion, 0},
                                              {lblAboutModule, 1},
                                              {lblAboutWeb, 2},
                                              {lblAboutNotice, 4},
                                              {lblAboutIssue, 5}};
  for (const auto &[label, i] : indexes) label->setProperty("index", i);

  // Keys reach the combo box first, which hands them to its line edit
  // without the line edit's filters.
  cboUser->installEventFilter(this);
  cboUser->lineEdit()->installEventFilter(this);
  txtPwd->installEventFilter(this);
  connect(txtPwd, &QLineEdit::returnPressed, this, &frmBMLogo::cmdLogin_Click);
  connect(txtPwd, &QLineEdit::textChanged, this, [this] { cmdLogin->setDefault(true); });
  connect(txtPwdConfirm, &QLineEdit::textChanged, this, [this] { cmdSave->setDefault(true); });
  // A window that is no dialog has no default button: Enter is wired here.
  connect(txtNewPwd, &QLineEdit::returnPressed, this, [this] { txtPwdConfirm->setFocus(); });
  connect(txtPwdConfirm, &QLineEdit::returnPressed, this, &frmBMLogo::cmdSave_Click);
  connect(cmdLogin, &QPushButton::clicked, this, &frmBMLogo::cmdLogin_Click);
  connect(cmdSave, &QPushButton::clicked, this, &frmBMLogo::cmdSave_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmBMLogo::cmdCancel_Click);
  connect(cboUser->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (!cboUser->currentText().isEmpty()) txtPwd->setFocus();
  });

  setWindowTitle(QStringLiteral("Orvelt") + QString::number(ORVELT_VERSION_MAJOR) + u'.' +
                 QString::number(ORVELT_VERSION_MINOR) + QStringLiteral("登录 - 编目"));
  subCenterForm(this);
  // The empty mode matches none of the three sets, which leaves just the picture and the status
  // line until a mode is chosen.
  subSetMode(QString());
}

frmBMLogo::~frmBMLogo() {
  orvelt::WindowRegistry::remove(this);
}

// Compares the mode with three fixed texts; a text that matches none hides every set. Callers must
// pass exactly these strings, since lblExit_Click and the two view handlers also compare m_mode
// with them.
void frmBMLogo::subSetMode(const QString &mode) {
  m_mode = mode;
  const bool login = mode == QStringLiteral("登录");
  const bool change = mode == QStringLiteral("修改密码");
  const bool about = mode == QStringLiteral("关于");
  for (QWidget *w : std::initializer_list<QWidget *>{lblUser, cboUser, lblPwd, txtPwd, cmdLogin,
                                                     lblUpdate, lblExit})
    w->setVisible(login);
  for (QWidget *w : std::initializer_list<QWidget *>{lblNewPwd, txtNewPwd, lblPwdConfirm,
                                                     txtPwdConfirm, cmdSave, cmdCancel})
    w->setVisible(change);
  for (QWidget *w : std::initializer_list<QWidget *>{
           lblAboutVersion, lblVersion, lblAboutModule, lblModule, lblAboutWeb, lblWebPage,
           lblAboutNotice, lblNotice, lblAboutIssue, lblIssue, lblViewUpdate, lblViewLicense})
    w->setVisible(about);
  // Typed new passwords are dropped on each change to a mode other than about, so cmdSave_Click
  // has to copy the new one before it switches back.
  if (!about) {
    txtNewPwd->clear();
    txtPwdConfirm->clear();
  }
  lblExit->setText(about ? QStringLiteral("关闭") : QStringLiteral("退出"));
  if (about) {
    // Belongs to the login set hidden above, so it must be shown again after that loop; in the
    // about box it serves as the close link.
    lblExit->setVisible(true);
    lblModule->setText(QStringLiteral("编目"));
    lblVersion->setText(QStringLiteral("%1.%2.%3")
                            .arg(ORVELT_VERSION_MAJOR)
                            .arg(ORVELT_VERSION_MINOR)
                            .arg(ORVELT_VERSION_REVISION));
    lblIssue->setText(kReleaseDate);
  }
  m_closeOnFocusLoss = about;
  if (change) txtNewPwd->setFocus();
  // The timer's re-login locks the name box, and a disabled widget cannot take the focus, so the
  // password box gets it then.
  if (login) (cboUser->isEnabled() ? static_cast<QWidget *>(cboUser) : txtPwd)->setFocus();
}

void frmBMLogo::subShowStatus(const QString &text) {
  lblStatus->setText(text);
  // Paints at once, because the login goes on working in the same call and the event loop would
  // show the text only afterwards.
  lblStatus->repaint();
}

// Writes the name back trimmed and in capitals, so " root " is checked and displayed as "ROOT".
// The outcome goes into m_attempt, not into the session; on failure the password is selected,
// ready to be overtyped.
int frmBMLogo::intRunLoginCheck() {
  cboUser->setEditText(cboUser->currentText().trimmed().toUpper());
  const int r = intCheckLogin(cboUser->currentText(), txtPwd->text(), &m_attempt);
  if (r < 0) {
    txtPwd->setFocus();
    txtPwd->selectAll();
    return r;
  }
  return 0;
}

void frmBMLogo::cmdLogin_Click() {
  // The processEvents below can deliver a second Enter or click while this login is still running;
  // the flag makes that one return at once.
  if (m_busy) return;
  m_busy = true;
  // The events handled next may close and delete the window, so no member may be touched until the
  // pointer has been tested.
  QPointer<frmBMLogo> self(this);
  QApplication::processEvents();
  if (!self) return;
  subShowStatus(QStringLiteral("正在登录..."));
  setCursor(Qt::WaitCursor);
  // Set to true only at the very end, so every earlier way out leaves the re-login functions with
  // a false answer.
  g_blnDlgOK = false;
  auto stop = [this](const QString &status) {
    m_busy = false;
    unsetCursor();
    if (!status.isEmpty()) subShowStatus(status);
  };
  if (intRunLoginCheck() < 0) {
    stop(QStringLiteral("用户登录"));
    return;
  }
  if (!blnCheckPwdPolicy(txtPwd->text())) {
    // Must come before lblUpdate_Click, which returns immediately while m_busy is set. A correct
    // password that breaks the policy thus leads to the change form instead of into the session.
    stop({});
    lblUpdate_Click();
    // The warning colour stays until cmdSave_Click has saved a new password and sets the normal
    // one again.
    lblStatus->setStyleSheet(QLatin1String(kWarningStyle));
    subShowStatus(QStringLiteral("请重新设置密码，") + strPwdPolicyText());
    return;
  }
  // Tested on the attempt, before subApplyLogin: in a re-login, a worker without this right must
  // not replace the one still logged in.
  if (!orvelt::shell::blnAttemptHasRight(m_attempt, QStringLiteral("2000"))) {
    stop(m_bReLogin ? QStringLiteral("用户重新登录") : QStringLiteral("用户登录"));
    cboUser->setFocus();
    return;
  }
  // The whole login has passed: from here on the session is this worker's.
  subApplyLogin(m_attempt);
  // A re-login skips all of this because the main window and its set-up already exist; only the
  // session's worker changes.
  if (!m_bReLogin) {
    orvelt::shell::subSetUpAfterFirstLogin();
    subLoadChannelList();
    subShowStatus(QStringLiteral("用户成功登录，正在初始化主窗体..."));
    orvelt::shell::openMainWindowAfterLogin();
    unsetCursor();
    orvelt::ui::optionsAndPrinting().loadRunWindows();
    m_busy = false;
  }
  intWriteOperLog(QStringLiteral("60042"), {}, {}, {}, QStringLiteral("编目"));
  // Has to precede close(), as the waiting re-login function returns this flag once the window is
  // gone.
  g_blnDlgOK = true;
  close();
}

// The old name and password must pass the login check before the change form opens. Only when both
// are empty is the hint shown; if just one is missing, the login check decides.
void frmBMLogo::lblUpdate_Click() {
  if (m_busy) return;
  if (cboUser->currentText().isEmpty() && txtPwd->text().isEmpty()) {
    orvelt::PromptRequest box;
    box.type = u'W';
    box.icon = orvelt::PromptIcon::Warning;
    box.title = QStringLiteral("提示");
    box.text = QStringLiteral("请输入正确的名称以及口令！");
    orvelt::prompter().ask(box);
    return;
  }
  if (intRunLoginCheck() == 0) subSetMode(QStringLiteral("修改密码"));
}

void frmBMLogo::lblExit_Click() {
  if (m_busy) return;
  if (m_mode == QStringLiteral("关于")) {
    close();
    return;
  }
  // QCM501 asks about changing the password; leaving asks QCM500.
  if (intShowMsg(orvelt::shell::strLeaveQuestion()) != 1) return;
  // Copied first so that nothing after close() depends on the window. Leaving a re-login returns
  // to the running program with g_blnDlgOK still false, whereas leaving the first login ends the
  // program.
  const bool relogin = m_bReLogin;
  close();
  if (!relogin) orvelt::shell::desktop().endProgram();
}

void frmBMLogo::lblViewUpdate_Click() {
  QPointer<frmBMLogo> self(this);
  const bool closes = m_closeOnFocusLoss;
  // The window opened next takes the activation, on which changeEvent would close the about box.
  // The flag is therefore off meanwhile and comes back only if the window still exists and still
  // shows the about mode.
  m_closeOnFocusLoss = false;
  orvelt::ui::extensionWindows().showLastUpdating(this);
  if (!self) return;
  m_closeOnFocusLoss = closes && m_mode == QStringLiteral("关于");
}

void frmBMLogo::lblViewLicense_Click() {
  QPointer<frmBMLogo> self(this);
  const bool closes = m_closeOnFocusLoss;
  m_closeOnFocusLoss = false;
  orvelt::ui::extensionWindows().showLicence(this);
  if (!self) return;
  m_closeOnFocusLoss = closes && m_mode == QStringLiteral("关于");
  activateWindow();
}

void frmBMLogo::cmdSave_Click() {
  if (!blnChangePassword(cboUser->currentText(), txtNewPwd->text(), txtPwdConfirm->text())) return;
  // Puts the new password into the login form, trimmed, so the user only has to press login. It
  // must happen before subSetMode, which clears txtNewPwd.
  txtPwd->setText(txtNewPwd->text().trimmed());
  lblStatus->setStyleSheet(QLatin1String(kTextStyle));
  subSetMode(QStringLiteral("登录"));
  txtPwd->setFocus();
}

void frmBMLogo::cmdCancel_Click() {
  subSetMode(QStringLiteral("登录"));
}

// Re-login for the worker already in session: the name is filled in and locked. Blocks the caller,
// though not event handling, until the window is destroyed, and returns true only after a complete
// login.
bool frmBMLogo::runTimerRelogin(const QString &statusText) {
  QPointer<frmBMLogo> w = new frmBMLogo;
  w->subSetMode(QStringLiteral("登录"));
  w->m_bReLogin = true;
  w->lblStatus->setStyleSheet(QLatin1String(kWarningStyle));
  w->subShowStatus(statusText);
  w->cboUser->setEditText(g_strWorkerNo);
  w->cboUser->setEnabled(false);
  // These two lines must follow subSetMode, which makes both links visible for the login mode.
  w->lblExit->hide();
  w->lblUpdate->hide();
  w->setWindowModality(Qt::ApplicationModal);
  g_blnDlgOK = false;
  w->show();
  w->txtPwd->setFocus();
  QEventLoop loop;
  // The signal comes from the QObject base destructor, after the destructor of frmBMLogo has run,
  // so the window has already left the WindowRegistry when the loop ends.
  QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
  if (w) loop.exec();
  return g_blnDlgOK;
}

// Differs from the timer's form in that the name is only a suggestion and can be changed, and the
// links for changing the password and leaving stay visible.
bool frmBMLogo::runMenuRelogin() {
  QPointer<frmBMLogo> w = new frmBMLogo;
  w->subSetMode(QStringLiteral("登录"));
  w->m_bReLogin = true;
  w->subShowStatus(QStringLiteral("用户重新登录"));
  w->cboUser->setEditText(g_strWorkerNo);
  w->setWindowModality(Qt::ApplicationModal);
  g_blnDlgOK = false;
  w->show();
  w->txtPwd->setFocus();
  QEventLoop loop;
  QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
  if (w) loop.exec();
  return g_blnDlgOK;
}

bool frmBMLogo::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == lblUpdate) lblUpdate_Click();
    if (watched == lblExit) lblExit_Click();
    if (watched == lblViewLicense) lblViewLicense_Click();
    if (watched == lblViewUpdate) lblViewUpdate_Click();
    if (watched == lblWebPage) {
      const QUrl url(lblWebPage->text());
      // Only web addresses go to the desktop; any other scheme in the label's text is ignored.
      if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(url);
    }
    return false;
  }
  // Limits typing in the name box to four characters, blanks at the ends not counted: after "ROOT"
  // a further letter is swallowed. With a selection the key passes, as it replaces text. Backspace
  // and the dot pass at any length, and so do keys without printable text, such as shortcuts.
  if ((watched == cboUser || watched == cboUser->lineEdit()) && event->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(event);
    const QString t = k->text();
    if (k->key() == Qt::Key_Backspace || t == QLatin1String(".")) return false;
    if (!t.isEmpty() && t[0].isPrint() && cboUser->currentText().trimmed().size() >= 4 &&
        !cboUser->lineEdit()->hasSelectedText())
      return true;
  }
  // Queued because the filter runs before the line edit handles the event, and the mouse click
  // that gives the focus would clear the selection again.
  if (watched == txtPwd && event->type() == QEvent::FocusIn)
    QMetaObject::invokeMethod(txtPwd, &QLineEdit::selectAll, Qt::QueuedConnection);
  return QWidget::eventFilter(watched, event);
}

// F1, named in the text of lblUpdate, takes the same path as a click on that link; other keys keep
// their usual handling.
void frmBMLogo::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_F1) {
    lblUpdate_Click();
    return;
  }
  QWidget::keyPressEvent(event);
}

void frmBMLogo::changeEvent(QEvent *event) {
  // The event arrives both when the window becomes active and when it stops being so;
  // isActiveWindow keeps the about box from closing as it opens.
  if (event->type() == QEvent::ActivationChange && m_closeOnFocusLoss && !isActiveWindow()) close();
  QWidget::changeEvent(event);
}
