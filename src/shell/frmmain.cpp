/*
 * Builds and runs the cataloguing main window: menu bar, toolbar, quick-search strip, MDI area and
 * timers. openMainWindowAfterLogin creates it and calls pInitialize, which fills the bars from the
 * command tables and then adds add-ins, stored state and theme. A click arrives as a key; the
 * dispatchers look it up in the tables and end in a method called by name, an inline branch,
 * another module or an add-in, reporting through commandDispatched. Closing passes
 * MDIForm_QueryUnload, which may refuse, before MDIForm_Unload saves and releases. Session data is
 * shared with other windows through globals.
 */
#include "shell/frmmain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/keepalive.h"
#include "common/messages.h"
#include "common/pagefetch.h"
#include "common/rights.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "common/sitesettings.h"
#include "common/ui/businesswindows.h"
#include "common/ui/currentwindow.h"
#include "common/ui/extensionwindows.h"
#include "common/ui/optionsandprinting.h"
#include "common/ui/recordwindows.h"
#include "common/ui/remotewindows.h"
#include "common/ui/valuebox.h"
#include "common/windowglobals.h"
#include "common/windowregistry.h"
#include "extensions/core/addins.h"
#include "extensions/core/theme.h"
#include "extensions/core/updater.h"
#include "marc/searchpath.h"
#include "platform/settings.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"
#include "printing/core/printqueue.h"
#include "remote/core/z39config.h"
#include "shell/desktop.h"
#include "shell/frmbmlogo.h"
#include "shell/logincheck.h"
#include "shell/menutables.h"
#include "shell/newschannels.h"
#include "version.h"

using orvelt::ui::KeyedMenuItem;
using orvelt::ui::MenuItemKind;
using orvelt::ui::ToolButtonStyle;
namespace sh = orvelt::shell;

// The window deletes itself on closing, and the QPointer then becomes null. That lets
// openMainWindowAfterLogin build a fresh window instead of returning a dead one.
QPointer<frmMain> g_frmMainRef;
double g_dblReLoginHours = 0;
// One tick is one run of tmrReLogin, whose interval is 60000 ms, so this counts minutes since the
// last prompt.
qint32 g_lngReLoginTicks = 0;
bool g_blnOpacFlagColumn = false;

namespace orvelt::shell {

// switchModule finds an open module by comparing window titles with this text, so a window that
// sets its title in another way is not found there.
QString suiteWindowTitle(const QString &displayName) {
  return QString::fromUtf8("蔚柘文献信息服务系统Orvelt") + QString::number(ORVELT_VERSION_MAJOR) +
         QLatin1Char('.') + QString::number(ORVELT_VERSION_MINOR) + QStringLiteral(" - ") +
         displayName;
}

// Turns hours into timer ticks of one minute: 1.5 gives 90, and 0.01 gives floor(0.6) = 0, raised
// to 1. Zero, negative and non-finite hours give 0; NaN is caught because it fails the test hours
// > 0. The timer compares after counting up from 0, so a threshold of 0 stands for no prompt.
qint32 reLoginThreshold(double hours) {
  if (!(hours > 0) || !std::isfinite(hours)) return 0;
  // A period under one minute still asks, after the first minute.
  const double ticks = std::floor(hours * 60.0);
  // The cap comes before the cast, since converting a double beyond the qint32 range is undefined
  // behaviour.
  if (ticks >= double(std::numeric_limits<qint32>::max()))
    return std::numeric_limits<qint32>::max();
  return std::max<qint32>(1, qint32(ticks));
}

int twipsToPixels(double twips) {
  return orvelt::ui::twipsToPixels(twips);
}
double pixelsToTwips(int pixels) {
  return orvelt::ui::pixelsToTwips(pixels);
}

// The leading number of a text, as the old Val did: "12" 12, "x" 0.
static int leadingNumber(const QString &text) {
  int i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  int v = 0;
  // The limit is tested before a digit is added, so the value cannot pass 999999 and the int
  // cannot overflow: "1234567" stops at 123456.
  for (; i < text.size() && text[i].isDigit() && v < 100000; ++i) v = v * 10 + text[i].digitValue();
  return v;
}

// Passes a key from the hosted bar on to the record window. The methods are called by name through
// the meta-object, so this code does not depend on the window's class; renaming one of them there
// breaks the call at run time, not at compile time. A null window is ignored.
void forwardHostedBarItem(QObject *recordWindow, const QString &key) {
  if (!recordWindow) return;
  static const QStringList uploads = {QStringLiteral("mnuUpload0"), QStringLiteral("mnuUpload1"),
                                      QStringLiteral("mnuUpload2"), QStringLiteral("mnuUpload3"),
                                      QStringLiteral("mnuUpload4")};
  if (uploads.contains(key)) {
    // The targets are items of the Upload button's menu, not buttons.
    auto *bar = recordWindow->findChild<orvelt::ui::KeyedToolBar *>(QStringLiteral("tbEditWindow"));
    const orvelt::ui::KeyedToolButton *upload =
        bar ? bar->button(QStringLiteral("Upload")) : nullptr;
    const orvelt::ui::ToolMenuItem *item = upload ? upload->menuItem(key) : nullptr;
    QMetaObject::invokeMethod(recordWindow, "Upload_CALIS", Qt::DirectConnection,
                              Q_ARG(QString, item ? item->tag : QString()));
  } else if (key == QLatin1String("mnuAuditAll")) {
    QMetaObject::invokeMethod(recordWindow, "mnuAuditAll_Click", Qt::DirectConnection);
  }
  // The rest of the key after "mnuF" becomes the argument: "mnuF3" calls mnuFnClick(3). A rest
  // that does not begin with a digit gives 0.
  if (key.left(4) == QLatin1String("mnuF"))
    QMetaObject::invokeMethod(recordWindow, "mnuFnClick", Qt::DirectConnection,
                              Q_ARG(int, leadingNumber(key.mid(4))));
}

// Returns the existing window if there is one, without initialising it again. g_frmMainRef is set
// before pInitialize, so code that runs during initialisation already finds the window. The offer
// of recovered records waits for the event loop; with w as its context it is dropped if the window
// is gone by then.
frmMain *openMainWindowAfterLogin() {
  if (g_frmMainRef) return g_frmMainRef;
  auto *w = new frmMain;
  w->setAttribute(Qt::WA_DeleteOnClose);
  g_frmMainRef = w;
  ui::recordWindows().beginRecoverySession();
  w->pInitialize();
  w->show();
  // Once the main window is up, the records an earlier session left.
  QTimer::singleShot(0, w, [w] { ui::recordWindows().offerRecoveries(w); });
  return w;
}

}  // namespace orvelt::shell

namespace {

// The names of the saved search sets 1..n.
QStringList savedSearchSetNames() {
  // Index 0 of g_typSearchSet is skipped, so set 1 becomes names[0]. An array of size 0 or 1 gives
  // an empty list, which hides the three favourite buttons.
  QStringList names;
  for (int i = 1; i < g_typSearchSet.size(); ++i) names << g_typSearchSet[i].strSetName;
  return names;
}

// A control's last state, kept under its window's object name.
QString controlSection(QObject *control) {
  // window() climbs to the top-level ancestor, so the section depends on where the control sits at
  // the moment of the call. Saving and restoring meet in the same section while the control is
  // under the same window both times.
  QWidget *w = qobject_cast<QWidget *>(control);
  QWidget *win = w ? w->window() : nullptr;
  return win ? win->objectName() : QString();
}

void saveControlState(QObject *control) {
  const QString section = controlSection(control);
  if (auto *c = qobject_cast<QComboBox *>(control))
    orvelt::saveSetting(section, c->objectName(), QString::number(c->currentIndex()));
  else if (auto *k = qobject_cast<QCheckBox *>(control))
    orvelt::saveSetting(section, k->objectName(),
                        k->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void restoreControlState(QObject *control) {
  const QString section = controlSection(control);
  if (auto *c = qobject_cast<QComboBox *>(control)) {
    // The stored index is used after two checks, because the list may be shorter now than when it
    // was saved. Text that is not a number, such as that of a missing setting, leaves the combo
    // box as it is; a check box without a stored "1" becomes unchecked.
    bool ok = false;
    const int i = orvelt::getSetting(section, c->objectName()).toInt(&ok);
    if (ok && i >= 0 && i < c->count()) c->setCurrentIndex(i);
  } else if (auto *k = qobject_cast<QCheckBox *>(control)) {
    k->setChecked(orvelt::getSetting(section, k->objectName()) == QLatin1String("1"));
  }
}

// The menu path serves twice: subLoadAddinMenus reads the items under it, and cmdBar_ItemClick
// runs a clicked item under it. Both uses have to name the same path, or an item would appear in
// the menu and find no command.
const QString kMenuPath = QStringLiteral("%frmMain%\\%MainMenu%");
const QString kToolPath = QStringLiteral("%frmMain%\\%Toolbar%\\Standard");

// A command that fails ends in the dispatcher without a message of its own,
// as the menus have always done, but what it threw goes to the daily log.
void logCaughtCommandFailure(const QString &routine, const QString &key) {
  // Must be called from inside a catch block: the bare throw below raises the current exception
  // again to learn its type, and without one it would end the program. Exceptions not derived from
  // std::exception keep this default text.
  QString what = QString::fromUtf8("未知异常");
  try {
    throw;
  } catch (const std::exception &e) {
    what = QString::fromLocal8Bit(e.what());
  } catch (...) {
  }
  // Both values go into one arg call, which fills the places in a single pass. A "%1" or "%2"
  // inside the exception text therefore stays as it is.
  LIB_WriteLogFile(routine, QString::fromUtf8("命令%1出错，已忽略：%2").arg(key, what));
}

QString makerSiteAddress() {
  // The default lies in the .example domain, which blnAddressSet counts as not set. Without this
  // setting the two maker items in runInline therefore show the message of subAddressNotSet and
  // open no page.
  return orvelt::getSetting(QStringLiteral("Site"), QStringLiteral("MakerAddress"),
                            QStringLiteral("https://www.orvelt.example"));
}

// An address a web item can open: given, and not the shipped stand-in of
// the reserved .example domain.
bool blnAddressSet(const QString &address) {
  const QUrl url(address.trimmed());
  return !address.trimmed().isEmpty() && !url.host().endsWith(QLatin1String(".example"));
}

// What a web item says when its address is not set: the item and the
// setting that gives the address.
void subAddressNotSet(const QString &item, const QString &where) {
  intShowMsg(QString::fromUtf8("I“%1”的网址尚未设置：请在%2中设置。").arg(item, where));
}

// Where the maker's address is set: the user settings' [Site] MakerAddress.
QString makerAddressSetting() {
  return QString::fromUtf8("设置文件“%1”的[Site]节的MakerAddress项")
      .arg(QDir::toNativeSeparators(orvelt::userSettings()->fileName()));
}

// The editing commands' pictures: the desktop's icon theme where it has
// them, else drawn here (the style's standard pictures have no scissors,
// pages or clipboard, and a wrong picture misleads).
enum class EditPicture { Undo, Cut, Copy, Paste, Phrases };

// Draws one 32 by 32 picture on a transparent ground. Later shapes cover earlier ones, so the
// order of the calls decides what lies in front, as with the second page of Copy and the sheet
// over the clipboard of Paste.
QIcon drawnEditIcon(EditPicture what) {
  QPixmap p(32, 32);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const QColor ink(40, 60, 110);
  QPen pen(ink, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  g.setPen(pen);
  // Leaves the painter's brush white, so a shape drawn afterwards that wants another filling has
  // to set it.
  auto page = [&](QRectF r) {
    g.setBrush(Qt::white);
    g.drawRect(r);
  };
  switch (what) {
    case EditPicture::Undo: {
      QPainterPath arc;
      arc.moveTo(8, 14);
      arc.cubicTo(14, 4, 28, 8, 26, 20);
      arc.cubicTo(25, 26, 20, 28, 16, 28);
      // An open path is filled as if it were closed, so the brush must be off for the arc; the
      // arrow head then needs it on again.
      g.setBrush(Qt::NoBrush);
      g.drawPath(arc);
      g.setBrush(ink);
      g.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(12, 7), QPointF(8, 16)}));
      break;
    }
    case EditPicture::Cut:
      g.setBrush(Qt::NoBrush);
      g.drawLine(QPointF(11, 20), QPointF(22, 3));
      g.drawLine(QPointF(21, 20), QPointF(10, 3));
      g.drawEllipse(QPointF(9, 24), 5, 5);
      g.drawEllipse(QPointF(23, 24), 5, 5);
      break;
    case EditPicture::Copy:
      page(QRectF(4, 3, 15, 19));
      page(QRectF(13, 10, 15, 19));
      break;
    case EditPicture::Paste:
      g.setBrush(QColor(190, 150, 90));
      g.drawRoundedRect(QRectF(4, 5, 20, 24), 2, 2);
      g.setBrush(QColor(120, 120, 120));
      g.drawRect(QRectF(9, 2, 10, 6));
      page(QRectF(14, 12, 14, 17));
      break;
    case EditPicture::Phrases:
      page(QRectF(5, 3, 22, 26));
      // Draws three lines of text, at y = 10, 16 and 22.
      for (int y = 10; y <= 22; y += 6) g.drawLine(QPointF(9, y), QPointF(23, y));
      break;
  }
  return QIcon(p);
}

// Files the pictures under the keys that the menu and tool tables give in their image fields.
// Several keys may share one picture; a key missing here leaves its command without an entry in
// the list.
void fillImages(orvelt::ui::ImageList &images, QStyle *style) {
  const std::pair<const char *, QStyle::StandardPixmap> map[] = {
      {"NewTemplate", QStyle::SP_FileIcon},
      {"OpenMarcFile", QStyle::SP_DialogOpenButton},
      {"OpenFile", QStyle::SP_DirOpenIcon},
      {"MarcCamera", QStyle::SP_FileLinkIcon},
      {"MarcPaste", QStyle::SP_DialogApplyButton},
      {"HtmlPaste", QStyle::SP_BrowserReload},
      {"SearchAgain", QStyle::SP_FileDialogContentsView},
      {"Search", QStyle::SP_FileDialogContentsView},
      {"FindSame", QStyle::SP_FileDialogContentsView},
      {"FindAsord", QStyle::SP_DirIcon},
      {"ViewArray", QStyle::SP_FileDialogListView},
      {"PrintCard", QStyle::SP_FileDialogInfoView},
      {"PrintBookMark", QStyle::SP_FileDialogListView},
      {"Print", QStyle::SP_DesktopIcon},
      {"AddArray", QStyle::SP_ArrowDown},
      {"CommonSearch1", QStyle::SP_DirLinkIcon},
      {"CommonSearch2", QStyle::SP_DirLinkIcon},
      {"CommonSearch3", QStyle::SP_DirLinkIcon},
      {"InternetBrowser", QStyle::SP_DriveNetIcon},
      {"Z3950Start", QStyle::SP_ComputerIcon},
      {"CoCatalogLogin", QStyle::SP_DriveNetIcon},
      {"OrveltSearch", QStyle::SP_DriveNetIcon},
      {"Delete", QStyle::SP_TrashIcon},
      {"DeleteField", QStyle::SP_TrashIcon},
      {"InsertField", QStyle::SP_ArrowRight},
      {"Sort", QStyle::SP_ArrowUp},
      {"Check", QStyle::SP_DialogYesButton},
      {"Save", QStyle::SP_DialogSaveButton},
      {"Audit", QStyle::SP_DialogOkButton},
      {"Project", QStyle::SP_DirHomeIcon},
      {"Home", QStyle::SP_MediaSkipBackward},
      {"Previous", QStyle::SP_MediaSeekBackward},
      {"Next", QStyle::SP_MediaSeekForward},
      {"End", QStyle::SP_MediaSkipForward},
      {"ExitEdit", QStyle::SP_DialogCloseButton},
      {"Edit", QStyle::SP_FileDialogStart},
      {"Option", QStyle::SP_FileDialogDetailedView},
      {"FieldSet", QStyle::SP_FileDialogDetailedView},
  };
  for (const auto &[key, pixmap] : map)
    images.add(QString::fromLatin1(key), style->standardIcon(pixmap));
  const std::tuple<const char *, const char *, EditPicture> edits[] = {
      {"Undo", "edit-undo", EditPicture::Undo},
      {"Cut", "edit-cut", EditPicture::Cut},
      {"Copy", "edit-copy", EditPicture::Copy},
      {"Paste", "edit-paste", EditPicture::Paste},
      {"ShortWord", "accessories-text-editor", EditPicture::Phrases},
  };
  // The drawn picture is the fallback argument of fromTheme. It is therefore painted for all five
  // keys, even where the icon theme supplies its own.
  for (const auto &[key, themed, picture] : edits)
    images.add(QString::fromLatin1(key),
               QIcon::fromTheme(QString::fromLatin1(themed), drawnEditIcon(picture)));
}

}  // namespace

// Builds the empty frame: bars without commands, the MDI area, the status panel and the timers.
// Commands, geometry and stored state wait for pInitialize, which reads the options and session
// data. The image list is filled here already, because both bar builders hand it on.
frmMain::frmMain(QWidget *parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(sh::suiteWindowTitle(QString::fromUtf8("编目")));
  fillImages(ilsMain, style());

  pic = new QWidget(this);
  pic->setObjectName(QStringLiteral("pic"));
  auto *top = new QVBoxLayout(pic);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  cmdBar = new orvelt::ui::KeyedMenuBar(pic);
  cmdBar->setObjectName(QStringLiteral("cmdBar"));
  cmdBar->setProperty("index", 0);
  tbToolBar = new orvelt::ui::KeyedToolBar(pic);
  tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
  tbToolBar->setIconSize(QSize(16, 16));
  tbToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  top->addWidget(cmdBar);
  top->addWidget(tbToolBar);
  // Menu bar and toolbar sit together in pic, which takes the place of the window's menu bar. The
  // row for a displaced quick-search strip is added to the same layout later.
  setMenuWidget(pic);

  m_mdi = new QMdiArea(this);
  m_mdi->setObjectName(QStringLiteral("mdiArea"));
  setCentralWidget(m_mdi);

  sbStatusBar = statusBar();
  sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
  m_statusPanel = new QLabel(sbStatusBar);
  m_statusPanel->setObjectName(QStringLiteral("sbStatusBarPanel1"));
  sbStatusBar->addWidget(m_statusPanel, 1);

  tmLink = new QTimer(this);
  tmLink->setObjectName(QStringLiteral("tmLink"));
  tmLink->setInterval(60000);
  connect(tmLink, &QTimer::timeout, this, &frmMain::tmLink_Timer);
  tmLink->start();
  // Unlike tmLink, this timer is left stopped here: pInitialize starts it once system parameter 72
  // gives a positive number of hours.
  tmrReLogin = new QTimer(this);
  tmrReLogin->setObjectName(QStringLiteral("tmrReLogin"));
  tmrReLogin->setInterval(60000);
  connect(tmrReLogin, &QTimer::timeout, this, &frmMain::tmrReLogin_Timer);
  // The ticker and the animation show nothing.
  tmrTicker = new QTimer(this);
  tmrTicker->setObjectName(QStringLiteral("tmrTicker"));
  tmrTicker->setInterval(60000);
  tmrTicker->start();
  tmrAni = new QTimer(this);
  tmrAni->setObjectName(QStringLiteral("tmrAni"));

  connect(cmdBar, &orvelt::ui::KeyedMenuBar::itemClicked, this, &frmMain::cmdBar_ItemClick);
  connect(tbToolBar, &orvelt::ui::KeyedToolBar::buttonClicked, this,
          &frmMain::tbToolBar_ButtonClick);
  orvelt::ui::setMainWindowServices(this);
}

frmMain::~frmMain() {
  // The strip goes back to the toolbar's action that owns it.
  if (m_quickRow && m_quickStrip && m_quickStrip->parentWidget() == m_quickRow) {
    // Needed when the window was too narrow and the strip sits in m_quickRow; a strip in the
    // toolbar is left alone. This body runs before Qt deletes the child widgets, so the row, the
    // strip and the toolbar can still be used.
    m_quickRow->layout()->removeWidget(m_quickStrip);
    m_quickStrip->setParent(nullptr);
    if (auto *b = tbToolBar->button(QStringLiteral("SearchBlack"))) tbToolBar->addAction(b->action());
  }
  // The entry is cleared if it still points here, so that a window installed in the meantime keeps
  // its own.
  if (orvelt::ui::installedMainWindowServices() == this) orvelt::ui::setMainWindowServices(nullptr);
}

// Runs once; a further call returns at once. The order carries dependencies: the options give the
// geometry and theme id, the menu bar must exist before the window list and the add-in menus look
// up its bands, and the bars must be built before placeOnFirstStart measures them.
void frmMain::pInitialize() {
  if (m_initialised) return;
  m_initialised = true;
  QElapsedTimer clock;
  clock.start();

  // Steps 1 and 2: the options; a value that does not convert falls back to
  // its default instead of stopping every start until the store is edited.
  orvelt::SettingValues &s = orvelt::settings();
  const QStringList fellBack = s.load();
  for (const QString &f : fellBack)
    LIB_WriteLogFile(QStringLiteral("frmMain.pInitialize"),
                     QString::fromUtf8("设置值无法转换，已使用默认值：") + f);
  move(sh::twipsToPixels(s.number(QStringLiteral("MainLeft"))),
       sh::twipsToPixels(s.number(QStringLiteral("MainTop"))));
  // The lower bound of 1 keeps a stored zero or negative size from reaching resize.
  resize(std::max(1, sh::twipsToPixels(s.number(QStringLiteral("MainWidth")))),
         std::max(1, sh::twipsToPixels(s.number(QStringLiteral("MainHeight")))));
  g_blnOpacFlagColumn = orvelt::ui::recordWindows().hasOpacFlagColumn();

  // Read before the themes are loaded: loadStartTheme looks this id up and replaces it with that
  // of the theme it really loads.
  g_strThemeId = s.text(QStringLiteral("StyleID"));
  g_objThemes = std::make_unique<cThemesCollection>();
  g_objAddins = std::make_unique<cAddinsCollection>();
  subBuildMenuBar();
  installWindowList();
  subBuildToolBar();
  subSetMenuCaptions();
  g_objAddins->setMainForm(this);
  // The add-ins get a function instead of a copy, so they receive the value the global holds when
  // they ask, including one set after this start.
  g_objAddins->workerPassword = [] { return g_strWorkerPwd; };
  g_objAddins->ConfigFile = QStringLiteral("addin.xml");
  // Without a program folder there is no add-ins folder to look in.
  if (!g_arrPath.value(0).isEmpty())
    g_objAddins->LoadAddins(g_arrPath.value(0) + QStringLiteral("addins"));
  subRunAddinInitShortcuts();
  subLoadAddinMenus();

  m_statusPanel->setText(varGetSysPara(1).toString() + QStringLiteral(" - ") + g_strWorkerNo);

  // Saved search sets on the three favourite buttons.
  setSearchSetButtons(savedSearchSetNames());
  buildQuickSearchStrip();

  // Bounded by both the count and the real array size, so a count that is too large cannot read
  // past the end. The items must be in before restoreControlState, which checks the stored index
  // against the number of items.
  for (int i = 0; i < g_intSearchPathCount && i < g_arrSearchPath.size(); ++i)
    cboQuickSearch->addItem(g_arrSearchPath[i].strName);
  restoreControlState(cboQuickSearch);
  restoreControlState(chkZ39AutoSearch);

  // The theme reaches every control of the window, the quick-search strip's
  // among them, so it comes once they are all built.
  loadStartTheme();

  for (const QString &key : sh::menuItemsHiddenAtStart())
    if (KeyedMenuItem *it = cmdBar->item(key)) it->setVisible(false);

  // Follows the building of both bars, whose size hints set the least width of a first window.
  placeOnFirstStart();

  if (auto *b = tbToolBar->button(QStringLiteral("MarcPaste"))) b->setEnabled(false);
  if (KeyedMenuItem *it = cmdBar->item(QStringLiteral("mnuMarcBrowse"))) it->setEnabled(false);

  bool ok = false;
  // Parameter 72 holds the hours between two password prompts. Text that is not a number counts as
  // 0, and the timer then stays stopped.
  const double hours = varGetSysPara(72).toString().trimmed().toDouble(&ok);
  g_dblReLoginHours = ok ? hours : 0;
  if (ok && hours > 0) {
    g_lngReLoginTicks = 0;
    tmrReLogin->start();
  }
  LIB_WriteLogFile(QStringLiteral("frmMain.pInitialize"),
                   QString::fromUtf8("主窗口初始化用时 %1 ms").arg(clock.elapsed()));
}

// Loads the remembered theme, or the first one when that id is unknown. The id of the theme really
// loaded goes back into g_strThemeId, which MDIForm_Unload saves. The early returns for a missing
// program folder or an empty collection leave the id untouched.
void frmMain::loadStartTheme() {
  g_objThemes->Module = 1;
  g_objThemes->ConfigFile = QStringLiteral("theme.xml");
  if (g_arrPath.value(0).isEmpty()) return;
  g_objThemes->LoadThemes(g_arrPath.value(0) + QStringLiteral("themes"));
  std::shared_ptr<cTheme> theme = g_objThemes->Item(g_strThemeId);
  if (!theme) theme = g_objThemes->Item(1);
  // With no theme installed the remembered id stays, to be saved back.
  if (!theme) return;
  g_strThemeId = theme->ID;
  g_objCurTheme = theme;
  theme->LoadTheme();
  orvelt::ui::extensionWindows().applyTheme(*theme);
}

void frmMain::placeOnFirstStart() {
  // The stored geometry wins; without one the twips defaults would open a
  // window too small for its own menu bar.
  auto store = orvelt::userSettings();
  store->beginGroup(orvelt::settingsSection());
  const bool stored =
      store->contains(QStringLiteral("MainWidth")) && store->contains(QStringLiteral("MainHeight"));
  store->endGroup();
  if (stored) return;
  const QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // Takes four fifths of the screen, but no less than the bars need and no more than the screen
  // has. On an area of 1920 by 1040 with bars 1200 wide the window is 1536 by 832, moved in by 192
  // and 104 pixels to be centred; bars of 1700 would make it 1700 wide.
  const int bars = std::max(cmdBar->sizeHint().width(), tbToolBar->sizeHint().width());
  const int w = std::min(area.width(), std::max(area.width() * 4 / 5, bars));
  const int h = std::min(area.height(), std::max(area.height() * 4 / 5, 400));
  resize(w, h);
  move(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2);
}

// Works in two passes: first the items are created under their keys, then the bands pick them up
// by key. An item has to exist before a band can append it. Redrawing is off in between, so the
// half-built bar is not shown.
void frmMain::subBuildMenuBar() {
  cmdBar->setRedraw(false);
  for (const sh::MenuDef &d : sh::menuTable()) {
    const QString caption = QString::fromUtf8(d.caption);
    // The cast goes through int, so MenuKind and MenuItemKind must keep the same numeric values;
    // reordering one of them would change the kinds of items without a compiler error. An entry
    // without a tip uses its caption.
    KeyedMenuItem *it =
        cmdBar->addItem(QString::fromLatin1(d.key), QString::fromLatin1(d.image), caption,
                        static_cast<MenuItemKind>(int(d.kind)),
                        d.tip ? QString::fromUtf8(d.tip) : caption, d.shortcutKey, d.shortcutMask);
    if (it && d.kind == sh::MenuKind::Check) it->setChecked(d.checked);
  }
  // The module menu's items come from the module list.
  for (const sh::ModuleDef &m : sh::moduleList())
    cmdBar->addItem(m.key, QString(), m.name, MenuItemKind::Command, m.name);

  orvelt::ui::KeyedMenuBand *row =
      cmdBar->addBand(QString::fromLatin1(sh::kMenuBand), QString::fromUtf8(sh::kMenuBandCaption));
  for (const sh::MenuDef &d : sh::menuTable())
    if (QLatin1String(d.band) == QLatin1String(sh::kMenuBand))
      row->append(cmdBar->item(QString::fromLatin1(d.key)));
  for (const QString &bandKey : sh::popupBandsInBuildOrder()) {
    orvelt::ui::KeyedMenuBand *band = cmdBar->addBand(bandKey);
    for (const sh::MenuDef &d : sh::menuTable())
      if (bandKey == QLatin1String(d.band)) band->append(cmdBar->item(QString::fromLatin1(d.key)));
    // The module items are not in the menu table, so they are appended to the mnuJump band
    // separately, after its table entries.
    if (bandKey == QLatin1String("mnuJump"))
      for (const sh::ModuleDef &m : sh::moduleList()) band->append(cmdBar->item(m.key));
    // A band and the item that opens it share one key: the band "mnuView" becomes the popup of the
    // item "mnuView".
    if (KeyedMenuItem *owner = cmdBar->item(bandKey)) owner->setPopup(band);
  }
  cmdBar->setImageList(&ilsMain);
  cmdBar->setMenuBand(row);
  cmdBar->setRedraw(true);
}

void frmMain::subBuildToolBar() {
  tbToolBar->setRedraw(false);
  for (const sh::ToolDef &t : sh::toolTable()) {
    const QString caption = QString::fromUtf8(t.caption);
    // A key the menu bar already answers would reach neither command.
    const bool menuHasKey = sh::menuOwnsShortcut(t.shortcutKey, t.shortcutMask);
    // A shortcut the menu bar owns is passed as 0, 0, which leaves the button without a key while
    // its click still works. The style cast relies on ToolButtonStyle and the table's enum having
    // equal numeric values.
    tbToolBar->addButton(QString::fromLatin1(t.key), QString::fromLatin1(t.image), caption,
                         static_cast<ToolButtonStyle>(int(t.style)), caption,
                         menuHasKey ? 0 : t.shortcutKey, menuHasKey ? 0 : t.shortcutMask);
  }
  orvelt::ui::KeyedToolBand *band = tbToolBar->addBand(QString::fromLatin1(sh::kToolBand),
                                                       QString::fromUtf8(sh::kToolBandCaption));
  // The order on screen comes from toolBandOrder, not from the order of the tool table. Entries
  // marked as not visible are still built, so that they can be found by key.
  for (const QString &key : sh::toolBandOrder()) band->append(tbToolBar->button(key));
  for (const sh::ToolDef &t : sh::toolTable())
    if (!t.visible) tbToolBar->button(QString::fromLatin1(t.key))->setVisible(false);
  tbToolBar->setImageList(&ilsMain);
  tbToolBar->setCurrentBand(band);
  tbToolBar->setRedraw(true);
}

void frmMain::setSearchSetButtons(const QStringList &names) {
  // With two names, buttons 1 and 2 show names[0] and names[1] and button 3 is hidden. With five
  // names the first three are shown. An empty list hides all three.
  const int shown = std::min<int>(int(names.size()), 3);
  for (int k = 1; k <= 3; ++k) {
    orvelt::ui::KeyedToolButton *b = tbToolBar->button(QStringLiteral("CommonSearch%1").arg(k));
    if (!b) continue;
    if (k <= shown) {
      b->setCaption(names[k - 1]);
      b->setToolTip(names[k - 1]);
    }
    b->setVisible(k <= shown);
  }
  // The width is worked out from the full number of names, not from the three shown. The gap takes
  // what exceeds 225: a width of 300 leaves a gap of 75, and 200 leaves none. The strip may fit
  // differently afterwards, so it is placed again.
  m_searchBlackWidth = orvelt::ui::intSearchBlackWidth(names.size());
  if (m_searchGap) m_searchGap->setFixedWidth(std::max(0, m_searchBlackWidth - 225));
  placeQuickSearch();
}

void frmMain::subSetMenuCaptions() {
  // Sets tool tips on toolbar buttons; menu captions are not touched. It has to follow
  // subBuildToolBar, since a key without a button is skipped.
  for (const sh::ToolTipDef &t : sh::startupToolTips())
    if (auto *b = tbToolBar->button(QString::fromLatin1(t.key)))
      b->setToolTip(QString::fromUtf8(t.tip));
}

// Builds the strip once and prepares two places for it: the SearchBlack button of the toolbar, and
// a hidden row under the bars for narrow windows. The path box clears the text on activated, a
// signal that follows a choice by the user, so restoring the stored index at start does not
// trigger it.
void frmMain::buildQuickSearchStrip() {
  auto *strip = new QWidget;
  strip->setObjectName(QStringLiteral("QuickSearchStrip"));
  auto *row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  // Fewer favourite buttons leave more room, so the strip keeps its place.
  m_searchGap = new QWidget(strip);
  m_searchGap->setFixedWidth(std::max(0, m_searchBlackWidth - 225));
  cboQuickSearch = new QComboBox(strip);
  cboQuickSearch->setObjectName(QStringLiteral("cboQuickSearch"));
  cboQuickSearch->setFixedWidth(sh::twipsToPixels(1200));
  // A one-cell editor in the editor font, limited to the index key length,
  // with the value boxes' keys: phrases, special characters, minority
  // scripts; Enter searches.
  txtQuickSearch = new orvelt::search::ValueBox(orvelt::search::ValueBoxDialog::BookSearch, strip);
  txtQuickSearch->setObjectName(QStringLiteral("txtQuickSearch"));
  txtQuickSearch->setFixedWidth(sh::twipsToPixels(2200));
  txtQuickSearch->search = [this] { txtQuickSearch_Enter(); };
  // Another path empties the box.
  connect(cboQuickSearch, &QComboBox::activated, txtQuickSearch, &QLineEdit::clear);
  chkZ39AutoSearch = new QCheckBox(strip);
  chkZ39AutoSearch->setObjectName(QStringLiteral("chkZ39AutoSearch"));
  chkZ39AutoSearch->setToolTip(QString::fromUtf8("按照查询结果中的记录自动查询选择的Z39.50站点"));
  lblZ39 = new QLabel(QString::fromUtf8("Z39.50关联"), strip);
  lblZ39->setObjectName(QStringLiteral("lblZ39"));
  row->addWidget(m_searchGap);
  row->addWidget(cboQuickSearch);
  row->addWidget(txtQuickSearch);
  row->addWidget(chkZ39AutoSearch);
  row->addWidget(lblZ39);
  // Its own width, so that the toolbar cannot spread the label away from
  // its check box in a wide window.
  strip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The strip has no parent until here; the button takes it as its hosted control.
  // placeQuickSearch later moves that button's action in and out of the toolbar.
  if (auto *b = tbToolBar->button(QStringLiteral("SearchBlack"))) b->setHostedControl(strip);
  m_quickStrip = strip;
  m_quickRow = new QWidget(pic);
  m_quickRow->setObjectName(QStringLiteral("QuickSearchRow"));
  auto *line = new QHBoxLayout(m_quickRow);
  line->setContentsMargins(4, 2, 4, 2);
  // The stretch stays last: the strip is inserted before it at index 0 and so keeps to the left.
  line->addStretch(1);
  m_quickRow->hide();
  if (auto *top = qobject_cast<QVBoxLayout *>(pic->layout())) top->addWidget(m_quickRow);
  placeQuickSearch();
}

void frmMain::placeQuickSearch() {
  orvelt::ui::KeyedToolButton *host = tbToolBar->button(QStringLiteral("SearchBlack"));
  // Resize events and setSearchSetButtons can call this before the strip exists; there is nothing
  // to place then.
  if (!m_quickStrip || !m_quickRow || !host) return;
  QAction *hosted = host->action();
  // Whether the toolbar holds the action is the only record of where the strip is, so no separate
  // flag can fall out of step.
  const bool inBar = tbToolBar->actions().contains(hosted);
  // The whole toolbar's width with the strip in it.
  const int whole = tbToolBar->sizeHint().width() +
                    (inBar ? 0 : m_quickStrip->sizeHint().width() + tbToolBar->layout()->spacing());
  // Both states are measured as if the strip were in the bar, which keeps it from jumping to and
  // fro. A bar of 900 with the strip gives it up at a window width of 800. It then measures 500
  // itself, the strip 394 and the spacing 6, again 900, so the strip returns once the window is
  // 900 wide.
  const bool fits = width() >= whole;
  if (fits == inBar) return;
  if (!fits) {
    // Taken out, the toolbar gives the strip back; the row shows it.
    tbToolBar->removeAction(hosted);
    // The cast holds because buildQuickSearchStrip gives m_quickRow a QHBoxLayout. The strip is
    // shown explicitly, since leaving the toolbar can have hidden it, and the row follows the
    // toolbar's own visibility.
    static_cast<QHBoxLayout *>(m_quickRow->layout())->insertWidget(0, m_quickStrip);
    m_quickStrip->show();
    m_quickRow->setVisible(!tbToolBar->isHidden());
    return;
  }
  m_quickRow->layout()->removeWidget(m_quickStrip);
  m_quickRow->hide();
  // The strip goes back in front of the QuickSearchMarc button. If that button is not in the bar,
  // next stays null and insertAction appends at the end.
  const QList<QAction *> shown = tbToolBar->actions();
  QAction *next = nullptr;
  if (orvelt::ui::KeyedToolButton *after = tbToolBar->button(QStringLiteral("QuickSearchMarc")))
    if (shown.contains(after->action())) next = after->action();
  tbToolBar->insertAction(next, hosted);
}

void frmMain::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  placeQuickSearch();
}

// Adds the menu items that add-ins declare. Each extension names a target band; one that names
// none, or an unknown one, is passed over. The built-in bands must therefore exist before this
// runs.
void frmMain::subLoadAddinMenus() {
  if (!g_objAddins) return;
  QList<const cExtension *> exts;
  g_objAddins->GetExtensByPath(kMenuPath, exts);
  cmdBar->setRedraw(false);
  for (const cExtension *ext : exts) {
    const QString target = ext->GetChildPathKey(QStringLiteral("%MainMenu%"));
    orvelt::ui::KeyedMenuBand *band = target.isEmpty() ? nullptr : cmdBar->band(target);
    if (!band) continue;
    for (const cExtenItem &item : ext->Items()) {
      if (item.ItemKey.compare(QLatin1String("MenuItem"), Qt::CaseInsensitive) != 0) continue;
      const QString id = item.GetAttributeValue(QStringLiteral("id"));
      // An id must be new to the whole menu bar. A second item with the same id is skipped, so
      // built-in commands and earlier add-ins keep theirs.
      if (id.isEmpty() || cmdBar->item(id)) continue;
      const QString afterKey = item.GetAttributeValue(QStringLiteral("insertafter"));
      const QString beforeKey = item.GetAttributeValue(QStringLiteral("insertbefore"));
      // Both anchors are looked up first, because the new item is tried after the one, then before
      // the other, and goes to the end of the band when neither works. If an add-in gives both,
      // insertafter wins.
      KeyedMenuItem *after = afterKey.isEmpty() ? nullptr : cmdBar->item(afterKey);
      KeyedMenuItem *before = beforeKey.isEmpty() ? nullptr : cmdBar->item(beforeKey);
      KeyedMenuItem *created = cmdBar->addItem(id, QString(), QString());
      if (!created) continue;
      created->setCaption(item.GetAttributeValue(QStringLiteral("label")));
      const bool opens = item.GetAttributeValue(QStringLiteral("menu"))
                             .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
      created->setOpensMenu(opens);
      // An anchor that is not in the target band counts as not given.
      if (!(after && band->insertAfter(created, after)) &&
          !(before && band->insertBefore(created, before)))
        band->append(created);
      // An item that opens a menu gets an empty band under its own id. An extension handled later
      // in this loop can then name that id as its target and fill it.
      if (opens && !cmdBar->band(id)) created->setPopup(cmdBar->addBand(id));
    }
  }
  cmdBar->setRedraw(true);
}

// ---------------------------------------------------------------------------
// Dispatch

void frmMain::cmdBar_ItemClick(const QString &key) {
  // The command table is asked first, then the module list, and what is left goes to the add-ins.
  // A built-in key therefore wins over an add-in's. Nothing may be thrown out of here, since Qt
  // does not support exceptions that leave a slot.
  try {
    if (const sh::CommandDef *c = sh::findMenuCommand(key)) {
      switch (c->route) {
        case sh::CommandRoute::Procedure:
          runProcedure(key, c->procedure);
          break;
        case sh::CommandRoute::Inline:
          runInline(key);
          break;
        case sh::CommandRoute::Nothing:
          emit commandDispatched(key, QStringLiteral("nothing"));
          break;
      }
      return;
    }
    for (const sh::ModuleDef &m : sh::moduleList())
      if (m.key == key) {
        switchModule(key);
        return;
      }
    // Reported as "addin" for any key that neither table knows; the signal does not tell whether
    // an extension answered.
    subRunExtensionShortcut(kMenuPath, QStringLiteral("MenuItem"), key);
    emit commandDispatched(key, QStringLiteral("addin"));
  } catch (...) {
    logCaughtCommandFailure(QStringLiteral("frmMain.cmdBar_ItemClick"), key);
  }
}

void frmMain::tbToolBar_ButtonClick(const QString &key) {
  try {
    for (const sh::ToolCommandDef &t : sh::toolCommandTable()) {
      if (key != QLatin1String(t.key)) continue;
      const QString proc = QString::fromLatin1(t.procedure);
      // An entry without a procedure is a button that does nothing by itself. "CommonSearch" and
      // "QuickSearch" are marks for the branches below, not method names; any other text is called
      // as a method of this window.
      if (proc.isEmpty()) {
        emit commandDispatched(key, QStringLiteral("nothing"));
      } else if (proc == QLatin1String("CommonSearch")) {
        // The last character of the key is the number of the search set, so "CommonSearch2" opens
        // set 2. At the window limit no box is opened, yet the key is still reported as
        // dispatched.
        if (!blnMaxWindowsReached())
          orvelt::ui::recordWindows().showCommonSearchBox(key.right(1).toInt());
        emit commandDispatched(key, QStringLiteral("inline"));
      } else if (proc == QLatin1String("QuickSearch")) {
        subQuickSearchOpen();
        emit commandDispatched(key, QStringLiteral("inline"));
      } else {
        runProcedure(key, t.procedure);
      }
      return;
    }
    subRunExtensionShortcut(kToolPath, QStringLiteral("CommandItem"), key);
    emit commandDispatched(key, QStringLiteral("addin"));
  } catch (...) {
    logCaughtCommandFailure(QStringLiteral("frmMain.tbToolBar_ButtonClick"), key);
  }
}

void frmMain::txtQuickSearch_Enter() {
  // Only Enter counts the windows; then the search runs as the button's.
  if (blnMaxWindowsReached()) return;
  if (txtQuickSearch->text().trimmed().isEmpty()) return;
  // Goes through the toolbar's dispatcher, so Enter gets the same reporting and the same handling
  // of exceptions as a click.
  tbToolBar_ButtonClick(QStringLiteral("QuickSearchMarc"));
}

void frmMain::tbBar_ItemClick(const QString &key) {
  sh::forwardHostedBarItem(g_frmCurMarc, key);
}

void frmMain::runProcedure(const QString &key, const char *procedure) {
  // The name is resolved at run time, so the method must be a slot or invokable, and a name
  // changed on one side fails without a compiler error. The direct call means the signal follows
  // once the command has returned.
  QMetaObject::invokeMethod(this, procedure, Qt::DirectConnection);
  emit commandDispatched(key, QString::fromLatin1(procedure));
}

void frmMain::runInline(const QString &key) {
  const sh::MenuDef *def = sh::findMenuDef(key);
  QString caption = def ? QString::fromUtf8(def->caption) : key;
  // Takes the access key off the end for use in messages: "新闻(&N)" becomes "新闻". A caption without
  // this ending stays whole.
  caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
  if (key == QLatin1String("mnuBMNew") || key == QLatin1String("mnuOnlineWeb")) {
    if (!blnAddressSet(makerSiteAddress()))
      subAddressNotSet(caption, makerAddressSetting());
    else
      openSiteAddress(makerSiteAddress() +
                      (key == QLatin1String("mnuBMNew") ? QStringLiteral("/update.php") : QString()));
  } else if (key == QLatin1String("mnuOnlineEnter")) {
    if (!blnAddressSet(varGetSysPara(2).toString()))
      subAddressNotSet(caption, QString::fromUtf8("系统参数2（服务器网址）"));
    else
      openSiteAddress(varGetSysPara(2).toString() + QStringLiteral("/manual/login.php"));
  } else if (key == QLatin1String("mnuOnlineCloud")) {
    const QString portal = orvelt::extensions::strCloudPortalAddress();
    if (!blnAddressSet(portal))
      subAddressNotSet(caption, QString::fromUtf8("文件“%1”的[Site]节的CloudPortal项")
                                    .arg(QDir::toNativeSeparators(strSiteIniPath())));
    else
      openSiteAddress(portal);
  } else if (key == QLatin1String("mnuToolNews")) {
    orvelt::ui::extensionWindows().openNewsManager(this);
  } else if (key == QLatin1String("mnuToolUpgrade")) {
    orvelt::ui::extensionWindows().runUpdater(QStringLiteral("bm"), this, g_strWorkerNo,
                                              g_strWorkerPwd);
  } else if (key.startsWith(QLatin1String("CommonSearch"))) {
    orvelt::ui::recordWindows().showCommonSearchBox(key.right(1).toInt());
  }
  emit commandDispatched(key, QStringLiteral("inline"));
}

void frmMain::openSiteAddress(const QString &address) {
  if (!sh::openWebAddress(address)) intShowMsg(QString::fromUtf8("E无法打开网址：") + address);
}

// Brings a module to the front if its window is open in this process, else starts its program. The
// outcome is reported as "module-found", "module-started" or "module-failed"; a key not in the
// list does nothing.
void frmMain::switchModule(const QString &key) {
  for (const sh::ModuleDef &m : sh::moduleList()) {
    if (m.key != key) continue;
    const QString title = sh::suiteWindowTitle(m.name);
    // topLevelWidgets lists the windows of this process alone, so a module running as its own
    // program is not seen and is started again.
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w->windowType() == Qt::Window && w->windowTitle() == title) {
        w->raise();
        w->activateWindow();
        emit commandDispatched(key, QStringLiteral("module-found"));
        return;
      }
    }
    // The worker goes on the command line the suite's programs expect; the
    // password only into the child's environment (ORVELT_C002, the slot
    // keeping the add-in macro's text), never onto a command line or a log.
    const QString program = g_arrPath.value(0) + m.program;
    // For a worker A001 the list holds one argument, A001/%C002%. The mark is passed on as literal
    // text and is not replaced here.
    const QStringList args = {g_strWorkerNo + QStringLiteral("/%C002%")};
    if (!sh::desktop().startProgram(
            program, args, {{QStringLiteral("ORVELT_C002"), g_strWorkerPwd}})) {
      // Not installed here, or not a program that runs: said, with its file.
      intShowMsg(QString::fromUtf8("E无法启动“%1”模块：程序“%2”不存在或不能运行。")
                     .arg(m.name, QDir::toNativeSeparators(program)));
      emit commandDispatched(key, QStringLiteral("module-failed"));
      return;
    }
    emit commandDispatched(key, QStringLiteral("module-started"));
    return;
  }
}

// ---------------------------------------------------------------------------
// Commands of the window itself

void frmMain::mnuFileExit_Click() {
  // Leads to closeEvent, so the questions and the saving happen here as they do with the window's
  // close button.
  close();
}

void frmMain::mnuWindowCascade_Click() {
  m_mdi->cascadeSubWindows();
}

void frmMain::mnuWindowTileHorizontal_Click() {
  // One above the other, each the full width.
  QList<QMdiSubWindow *> wins;
  // Hidden and minimised windows take no share of the area. With three windows and a height of
  // 700, each gets 233 pixels, at 0, 233 and 466, and the last pixel stays free.
  for (QMdiSubWindow *w : m_mdi->subWindowList())
    if (w->isVisible() && !w->isMinimized()) wins << w;
  if (wins.isEmpty()) return;
  const QRect area = m_mdi->viewport()->rect();
  const int h = area.height() / int(wins.size());
  for (int i = 0; i < wins.size(); ++i) {
    // A maximised window has to return to its normal state before a new geometry can take hold.
    wins[i]->showNormal();
    wins[i]->setGeometry(0, i * h, area.width(), h);
  }
}

void frmMain::mnuWindowTileVertical_Click() {
  QList<QMdiSubWindow *> wins;
  for (QMdiSubWindow *w : m_mdi->subWindowList())
    if (w->isVisible() && !w->isMinimized()) wins << w;
  if (wins.isEmpty()) return;
  const QRect area = m_mdi->viewport()->rect();
  // Side by side at full height: three windows in a width of 1000 are 333 wide and start at 0, 333
  // and 666.
  const int w = area.width() / int(wins.size());
  for (int i = 0; i < wins.size(); ++i) {
    wins[i]->showNormal();
    wins[i]->setGeometry(i * w, 0, w, area.height());
  }
}

void frmMain::installWindowList() {
  orvelt::ui::KeyedMenuBand *band = cmdBar->band(QStringLiteral("mnuView"));
  // Without the mnuView band neither the close command nor the window list is installed.
  // fillWindowList relies on this: it runs from that band's menu, so it uses band and action
  // without checking them.
  if (!band || !band->menu()) return;
  auto *close = new QAction(QString::fromUtf8("关闭"), this);
  close->setObjectName(QStringLiteral("mnuWindowClose"));
  close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
  close->setShortcutContext(Qt::WindowShortcut);
  connect(close, &QAction::triggered, this, [this] {
    if (QMdiSubWindow *active = m_mdi->activeSubWindow()) active->close();
  });
  // On the window itself: the key works with the menu closed.
  addAction(close);
  // A child window's own menu holds the key too, which would make it
  // ambiguous while the focus is inside: there it is this item's alone.
  connect(m_mdi, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow *sub) {
    if (!sub || !sub->systemMenu()) return;
    const QKeySequence key(Qt::CTRL | Qt::Key_F4);
    for (QAction *a : sub->systemMenu()->actions()) {
      // Takes away Ctrl+F4 alone; other keys of the same action stay, and an action without it is
      // not touched.
      QList<QKeySequence> keys = a->shortcuts();
      if (keys.removeAll(key) > 0) a->setShortcuts(keys);
    }
  });
  // The list is rebuilt at each opening of the menu, so windows opened, closed or renamed in
  // between need no tracking.
  connect(band->menu(), &QMenu::aboutToShow, this, [this] { fillWindowList(); });
}

void frmMain::fillWindowList() {
  QMenu *menu = cmdBar->band(QStringLiteral("mnuView"))->menu();
  // actions() returns a copy of the list, so entries can be deleted while the loop runs; a deleted
  // action leaves the menu by itself. The object names mark what an earlier call added, and the
  // fixed items are kept.
  for (QAction *a : menu->actions()) {
    if (a->objectName() == QLatin1String("mnuWindowListItem") ||
        a->objectName() == QLatin1String("mnuWindowListSeparator"))
      delete a;
  }
  // The action belongs to the main window, not to the menu, so taking it out and adding it again
  // moves it without destroying it.
  QAction *close = findChild<QAction *>(QStringLiteral("mnuWindowClose"), Qt::FindDirectChildrenOnly);
  // 关闭 after the arranging items, then the windows below a line.
  menu->removeAction(close);
  close->setEnabled(m_mdi->activeSubWindow() != nullptr);
  menu->addAction(close);
  const QList<QMdiSubWindow *> open = m_mdi->subWindowList();
  if (!open.isEmpty()) {
    QAction *line = menu->addSeparator();
    line->setObjectName(QStringLiteral("mnuWindowListSeparator"));
  }
  for (int i = 0; i < open.size(); ++i) {
    QMdiSubWindow *sub = open[i];
    const QString title = sub->widget() ? sub->widget()->windowTitle() : sub->windowTitle();
    // The ampersand is doubled, as a single one would mark an access key: "A&B" is stored as
    // "A&&B" and shown as "A&B". The number is filled in before the title, so a "%1" within a
    // title is not replaced.
    QAction *item = menu->addAction(QStringLiteral("%1 %2").arg(i + 1).arg(
        QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"))));
    item->setObjectName(QStringLiteral("mnuWindowListItem"));
    item->setCheckable(true);
    item->setChecked(sub == m_mdi->activeSubWindow());
    // The entry outlives this call and stays until the next opening, and its window may be closed
    // before then. The QPointer turns null in that case and the click does nothing.
    QPointer<QMdiSubWindow> target(sub);
    connect(item, &QAction::triggered, this, [this, target] {
      if (target) m_mdi->setActiveSubWindow(target);
    });
  }
}

void frmMain::mnuWindowArrangeIcons_Click() {
  // Minimised windows in a row along the bottom.
  int x = 0;
  // Places the minimised windows from left to right along the lower edge: with widths of 160 they
  // stand at 0, 160 and 320. There is no second row, so x simply keeps growing.
  const QRect area = m_mdi->viewport()->rect();
  for (QMdiSubWindow *w : m_mdi->subWindowList()) {
    if (!w->isMinimized()) continue;
    w->move(x, area.height() - w->height());
    x += w->width();
  }
}

// ---------------------------------------------------------------------------
// Services

void frmMain::SetStatusBar(const QString &) {}

// Stores what a window reports about its current item; nothing is shown. subAddToPrintQueue reads
// it later: id 0 means the text is for a card, and id 2 that a copy was clicked.
void frmMain::SetStatus(short ID, const QString &strContent) {
  g_intStatusId = ID;
  g_strStatusText = strContent;
}

QString frmMain::GetHtml(const QString &strHtmlAddress) {
  // Override cursors form a stack, so this needs its restore on the way out. A failed fetch is
  // logged and gives an empty string, which the caller cannot tell from an empty page.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const orvelt::FetchResult r = orvelt::fetchPage(strHtmlAddress);
  QApplication::restoreOverrideCursor();
  if (!r.ok)
    LIB_WriteLogFile(QStringLiteral("frmMain.GetHtml"),
                     QString::fromUtf8("网页读取失败：") + r.error);
  return r.ok ? r.text : QString();
}

void frmMain::addWindow(QObject *window) {
  orvelt::WindowRegistry::add(window);
}

bool frmMain::blnMaxWindowsReached() {
  // The leading :: reaches the free function; without it the method would call itself without end.
  return ::blnMaxWindowsReached();
}

// An unknown key reads as false here and in the other state queries below, and the setters ignore
// it. Callers may therefore name commands that this window does not have.
bool frmMain::menuItemEnabled(const QString &key) const {
  const KeyedMenuItem *it = cmdBar->item(key);
  return it && it->isEnabled();
}

void frmMain::setMenuItemEnabled(const QString &key, bool enabled) {
  if (KeyedMenuItem *it = cmdBar->item(key)) it->setEnabled(enabled);
}

bool frmMain::menuItemChecked(const QString &key) const {
  const KeyedMenuItem *it = cmdBar->item(key);
  return it && it->isChecked();
}

void frmMain::setMenuItemChecked(const QString &key, bool checked) {
  if (KeyedMenuItem *it = cmdBar->item(key)) it->setChecked(checked);
}

bool frmMain::toolButtonEnabled(const QString &key) const {
  const orvelt::ui::KeyedToolButton *b = tbToolBar->button(key);
  return b && b->isEnabled();
}

void frmMain::setToolButtonEnabled(const QString &key, bool enabled) {
  if (orvelt::ui::KeyedToolButton *b = tbToolBar->button(key)) b->setEnabled(enabled);
}

void frmMain::DoChannel() {
  if (sh::runChannelCheck(g_arrChannels, varGetSysValue(20).toString()) != 0)
    LIB_WriteLogFile(QStringLiteral("frmMain.DoChannel"), QString::fromUtf8("新闻频道检查失败"));
}

// ---------------------------------------------------------------------------
// Timers

void frmMain::tmLink_Timer() {
  intKeepAliveQuery();
}

void frmMain::tmrReLogin_Timer() {
  // Stopped while the handler runs, so the time a prompt stays open does not count and no second
  // tick arrives in the meantime.
  tmrReLogin->stop();
  ++g_lngReLoginTicks;
  // With 0.5 hours the threshold is 30, so the thirtieth tick asks. The counter is set back before
  // the prompt, and the next period starts when the prompt is done, whatever its result.
  if (g_lngReLoginTicks == sh::reLoginThreshold(g_dblReLoginHours)) {
    g_lngReLoginTicks = 0;
    sh::desktop().relogin(QString::fromUtf8("登录时间超过") +
                             QString::number(g_dblReLoginHours) +
                             QString::fromUtf8("小时，请重新验证密码"));
  }
  tmrReLogin->start();
}

// ---------------------------------------------------------------------------
// Closing

void frmMain::closeEvent(QCloseEvent *event) {
  // After MDIForm_Unload the globals are released and the database is closed, so a further close
  // event must not go through the questions or the saving again.
  if (m_unloaded) {
    event->accept();
    return;
  }
  if (!MDIForm_QueryUnload()) {
    event->ignore();
    return;
  }
  MDIForm_Unload();
  event->accept();
}

bool frmMain::MDIForm_QueryUnload() {
  // One question is asked, not two: unsaved print queues replace the ordinary leave question. Here
  // any answer but 1 stays, while there it is answer 2 that stays.
  if (g_blnQueueDirty[0] || g_blnQueueDirty[1]) {
    if (intShowMsg(QString::fromUtf8("Q打印队列数据尚未保存，是否确认退出？")) != 1) return false;
    g_blnQueueDirty = {false, false};
  } else if (intShowMsg(sh::strLeaveQuestion()) == 2) {
    return false;
  }
  // The flag is set just while the child windows are being closed, so that they can tell the end
  // of the program from a single close. It is cleared before the check below, because the exit may
  // still be called off.
  g_blnMainUnloading = true;
  m_mdi->closeAllSubWindows();
  g_blnMainUnloading = false;
  // A child still in the list has refused to close, for example over unsaved work, and that
  // cancels the exit.
  if (!m_mdi->subWindowList().isEmpty()) return false;
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (w == this || isAncestorOf(w)) continue;
    const Qt::WindowType type = w->windowType();
    // Ordinary windows and dialogs are asked to close; popups, tool tips and other types are
    // passed over. The first one that refuses stops the exit, though those before it are already
    // closed.
    if (type != Qt::Window && type != Qt::Dialog) continue;
    if (!w->close()) return false;
  }
  return true;
}

void frmMain::MDIForm_Unload() {
  // Set first, so that a close event arriving during the steps below is accepted without starting
  // them again.
  m_unloaded = true;
  orvelt::SettingValues &s = orvelt::settings();
  // Without a theme collection the stored value is written back unchanged, so the remembered theme
  // is not lost.
  orvelt::saveSettingValue(QStringLiteral("StyleID"),
                           g_objThemes ? g_strThemeId : s.text(QStringLiteral("StyleID")));
  // A minimised window's geometry is not stored, and the values of the last normal closing stay.
  // Pixels are turned into twips, the unit pInitialize expects when it reads them.
  if (!isMinimized()) {
    orvelt::saveSettingValue(QStringLiteral("MainLeft"), sh::pixelsToTwips(x()));
    orvelt::saveSettingValue(QStringLiteral("MainTop"), sh::pixelsToTwips(y()));
    orvelt::saveSettingValue(QStringLiteral("MainWidth"), sh::pixelsToTwips(width()));
    orvelt::saveSettingValue(QStringLiteral("MainHeight"), sh::pixelsToTwips(height()));
    orvelt::saveSettingValue(QStringLiteral("ShowInetBar"), s.value(QStringLiteral("ShowInetBar")));
  }
  if (cboQuickSearch) saveControlState(cboQuickSearch);
  if (chkZ39AutoSearch) saveControlState(chkZ39AutoSearch);
  // The add-ins are released before the deleted ones are removed, and the current theme is let go
  // before its collection. The globals are null afterwards.
  subReleaseAddinAssemblies();
  subRemoveDeletedAddins();
  g_objCurTheme.reset();
  g_objThemes.reset();
  g_objAddins.reset();
  // The log entry comes before the database is closed, so it is made while the connection is still
  // there.
  intWriteOperLog(QStringLiteral("60043"), {}, {}, {}, QString::fromUtf8("编目"));
  if (LIB_DB_Close() < 0) LIB_ReportError();
}

// ---------------------------------------------------------------------------
// Commands whose windows belong to other parts of the record window and the
// print queues.

// The clipboard's plain text to the active record window, by name; a
// window without the command does nothing.
void frmMain::mnuMarcEditPasteHtmlMarc_Click() {
  QWidget *w = activeRecordWindow();
  if (!w) return;
  const QString text = QApplication::clipboard()->text();
  QMetaObject::invokeMethod(w, "MARC_EDIT_ShowHtmlMarc", Qt::DirectConnection,
                            Q_ARG(QString, text));
}
void frmMain::mnuFileClassMan_Click() {
  orvelt::ui::businessWindows().openClassManager();
}
QWidget *frmMain::activeRecordWindow() const {
  // currentSubWindow still names a child when the main window itself is not active, where
  // activeSubWindow may give none. The object name stands in for a type check, so a child of
  // another kind yields null and the record commands do nothing.
  QMdiSubWindow *sub = m_mdi ? m_mdi->currentSubWindow() : nullptr;
  QWidget *w = sub ? sub->widget() : nullptr;
  return w && w->objectName() == QLatin1String("frmMarcBrowse") ? w : nullptr;
}

void frmMain::subMoveActiveRecordWindow(const char *browseMove, const char *editMove) {
  QWidget *w = activeRecordWindow();
  if (!w) return;
  // The visible browse bar is the sign of browse mode; a hidden or missing one selects the edit
  // method. isHidden looks at the bar's own state, so a hidden parent does not change the choice.
  const auto *browseBar = w->findChild<QWidget *>(QStringLiteral("tbBrowseWindow"));
  QMetaObject::invokeMethod(w, browseBar && !browseBar->isHidden() ? browseMove : editMove,
                            Qt::DirectConnection);
}

void frmMain::mnuMarcEditHome_Click() {
  subMoveActiveRecordWindow("GoHome", "GoHomeEdit");
}
void frmMain::mnuMarcEditPrevious_Click() {
  subMoveActiveRecordWindow("GoPrev", "GoPrevEdit");
}
void frmMain::mnuMarcEditNext_Click() {
  subMoveActiveRecordWindow("GoNext", "GoNextEdit");
}
void frmMain::mnuMarcEditEnd_Click() {
  subMoveActiveRecordWindow("GoEnd", "GoEndEdit");
}
void frmMain::subAddToPrintQueue() {
  namespace pr = orvelt::printing;
  // Nothing reported, or copies of a pane closed (or a window closed)
  // since: what the command takes is said.
  const auto needsCopy = [] {
    intShowMsg(QString::fromUtf8("I添加到序列把复本窗格中单击的复本加入书标打印序列：请先单击记录"
                                 "窗口的“复本”按钮（Ctrl+P）显示复本窗格，再单击要添加的复本。"));
  };
  // The shared text is trimmed in place, so a report of blanks alone counts as no report, here and
  // for later readers.
  g_strStatusText = g_strStatusText.trimmed();
  if (g_strStatusText.isEmpty()) {
    needsCopy();
    return;
  }
  // Id 0 queues the reported text as a card, and id 2 reads the copies from the grid. Any other id
  // ends without queueing and without a message.
  if (g_intStatusId == 0) {
    pr::subQueueCard(g_strStatusText);
  } else if (g_intStatusId == 2) {
    // The copies of the window that reported the copy; one closed since
    // has nothing to give.
    QWidget *w = g_frmCurMarc.data();
    auto *grid = w ? w->findChild<orvelt::ui::OGrid *>(QStringLiteral("spdProject")) : nullptr;
    // isVisibleTo asks whether the grid would show if its window did, so a pane that was closed is
    // found out even while the window itself is hidden.
    if (!grid || !grid->isVisibleTo(w)) {
      needsCopy();
      return;
    }
    // The current grid row is the copy that was clicked. The mnuViewBookMark check mark is passed
    // along and read at this moment, so changing it affects later additions and not entries
    // already queued.
    pr::subQueueSpineLabels(pr::arrHoldingsQueueEntries(
        grid->rows(), grid->row(), menuItemChecked(QStringLiteral("mnuViewBookMark")),
        [grid](int r, int c) { return grid->textMatrix(r, c); }));
  }
}
void frmMain::subDataCentreSearch() {
  // Before the strip is built there is no search box, and the search then starts with an empty
  // text.
  orvelt::ui::remoteWindows().dataCentreSearch(this, txtQuickSearch ? txtQuickSearch->text()
                                                                    : QString());
}
void frmMain::mnuCardBaseParam_Click() {
  // Both card windows depend on the same right, 2016; without it they are not opened.
  if (blnCheckRight(QStringLiteral("2016"), 0, true))
    orvelt::ui::optionsAndPrinting().showCardBaseParam(this);
}
void frmMain::mnuCardFieldParam_Click() {
  if (blnCheckRight(QStringLiteral("2016"), 0, true))
    orvelt::ui::optionsAndPrinting().showCardFieldParam(this);
}
