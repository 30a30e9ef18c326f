#include "shell/shellneighbours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>

#include "common/environment.h"
#include "common/messages.h"
#include "common/windowglobals.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "printing/core/printqueue.h"
#include "shell/frmbmlogo.h"
#include "shell/logincheck.h"
#include "shell/newschannels.h"

namespace orvelt::shell {

void subCommandNotBuilt(const QString &caption) {
  intShowMsg(QStringLiteral("I") + caption + QString::fromUtf8("：此功能的窗口尚未完成。"));
}

void subWindowNotBuilt(const QString &caption, const QString &window) {
  intShowMsg(QStringLiteral("I") + caption + QString::fromUtf8("：此功能的窗口（") + window +
             QString::fromUtf8("）尚未完成。"));
}

namespace {

// The section of a control's state: its window's object name.
QString controlSection(QObject *control) {
  // The cast accepts null, so a null control, or one that is not a widget, gives an empty section.
  // For a control inside nested panels window() climbs to the top-level window, whose object name
  // is used, not the panel's.
  QWidget *w = qobject_cast<QWidget *>(control);
  QWidget *win = w ? w->window() : nullptr;
  return win ? win->objectName() : QString();
}

// Every entry of the struct gets a function here. A std::function left empty throws
// std::bad_function_call when called, so a new entry needs its default in this list as well.
ShellNeighbours defaults() {
  ShellNeighbours n;
  // The global is read at each call, not when the table is built, so a password set by a later
  // login is seen.
  n.workerPassword = [] { return g_strWorkerPwd; };
  n.searchSetNames = [] { return QStringList(); };
  n.showCommonSearchSel = [](QWidget *) {
    subWindowNotBuilt(QString::fromUtf8("启动Z39.50"), QStringLiteral("frmCommonSearchSel"));
  };
  n.showCommonSearchBox = [](int) { subCommandNotBuilt(QString::fromUtf8("常用检索")); };
  n.openZ39AutoCond = [] {
    subWindowNotBuilt(QString::fromUtf8("Z39.50关联设置"), QStringLiteral("frmZ39AutoCond"));
  };
  n.hasOpacFlagColumn = [] { return false; };
  n.beginRecoverySession = [] {};
  n.offerRecoveries = [](QWidget *) { return 0; };
  n.keepRecoveries = [] { return 0; };
  // Masking with 1 keeps the index within the two flags: 0 reads the label queue and 1 the card
  // queue, while a stray 3 also reads the card queue instead of failing in at().
  n.printQueueDirty = [](int queue) { return g_blnQueueDirty.at(size_t(queue & 1)); };
  n.clearPrintQueueDirty = [] { g_blnQueueDirty = {false, false}; };
  n.openAddinManager = [](QWidget *) { subCommandNotBuilt(QString::fromUtf8("插件管理")); };
  n.openThemeManager = [](QWidget *) { subCommandNotBuilt(QString::fromUtf8("界面主题")); };
  n.applyTheme = [](cTheme &) { return false; };
  n.openNewsManager = [](QWidget *) { subCommandNotBuilt(QString::fromUtf8("消息管理中心")); };
  n.runUpdater = [](const QString &, QWidget *) {
    subCommandNotBuilt(QString::fromUtf8("在线智能升级"));
  };
  n.relogin = [](const QString &) {};
  n.openClassManager = [] { subCommandNotBuilt(QString::fromUtf8("分类号种次号管理")); };
  n.showOptions = [](QWidget *) {
    subWindowNotBuilt(QString::fromUtf8("系统设置"), QStringLiteral("frmOption"));
  };
  n.openPressList = [] {
    subWindowNotBuilt(QString::fromUtf8("出版社代码管理"), QStringLiteral("frmPress"));
  };
  n.openMarcFieldSet = [] {
    subWindowNotBuilt(QString::fromUtf8("MARC字段规则设置"), QStringLiteral("frmMarcFieldSet"));
  };
  n.openSimpleBm = [] {
    subWindowNotBuilt(QString::fromUtf8("简单编目字段设置"), QStringLiteral("frmSimpleBm"));
  };
  n.openWorkSpace = [] {
    subWindowNotBuilt(QString::fromUtf8("MARC工作区"), QStringLiteral("frmWorkSpace"));
  };
  n.openLocationSortWkr = [](int) {
    subWindowNotBuilt(QString::fromUtf8("业务馆藏地选择"), QStringLiteral("frmLocationSortWkr"));
  };
  n.openChildWindow = [](const QString &window, const QString &caption) {
    subWindowNotBuilt(caption, window);
  };
  n.openAttachmentList = [] {
    subWindowNotBuilt(QString::fromUtf8("附件查询"), QStringLiteral("frmAttachmentList"));
  };
  n.openUtf8MarcTrans = [] {
    subWindowNotBuilt(QString::fromUtf8("UTF8编码MARC文件转换为UTF16编码"),
                      QStringLiteral("frmUTF8MarcTrans"));
  };
  n.openExtMarcTrans = [] {
    subWindowNotBuilt(QString::fromUtf8("外部MARC数据转入管理"), QStringLiteral("frmExtMarcTrans"));
  };
  n.openMarcOut = [] {
    subWindowNotBuilt(QString::fromUtf8("书目数据导出"), QStringLiteral("frmMarcOut"));
  };
  n.openAsordAutoIn = [] {
    subWindowNotBuilt(QString::fromUtf8("征订数据转入"), QStringLiteral("frmAsordAutoIn"));
  };
  n.openCheckAuto = [] {
    subWindowNotBuilt(QString::fromUtf8("批量验收"), QStringLiteral("frmCheckAuto"));
  };
  n.openPrintQueue = [] {
    subWindowNotBuilt(QString::fromUtf8("卡片书标打印序列"), QStringLiteral("frmPrintQueue"));
  };
  n.openSubjectManager = [] {
    subWindowNotBuilt(QString::fromUtf8("主题词管理"), QStringLiteral("frmSubjectMan"));
  };
  n.openMarcInDate = [] {
    subWindowNotBuilt(QString::fromUtf8("文献资源入藏明细"), QStringLiteral("frmMarcInDate"));
  };
  n.openStatJob = [](QWidget *, const QString &) {
    subWindowNotBuilt(QString::fromUtf8("工作量统计"), QStringLiteral("frmStatJob"));
  };
  n.openLogSearch = [](QWidget *, const QString &) {
    subWindowNotBuilt(QString::fromUtf8("日志查询"), QStringLiteral("frmLogSearch"));
  };
  n.openLogStat = [](QWidget *, const QString &) {
    subWindowNotBuilt(QString::fromUtf8("日志统计"), QStringLiteral("frmLogStat"));
  };
  // Null is also what a window closed by its own load gives, so callers must test the result in
  // either case.
  n.openRecordWindow = [](const orvelt::ui::RecordWindowRequest &) -> QWidget * {
    subCommandNotBuilt(QString::fromUtf8("MARC窗口"));
    return nullptr;
  };
  n.startProgram = [](const QString &program, const QStringList &arguments,
                      const QMap<QString, QString> &environment) {
    // A detached child does not depend on this local object, which is destroyed on return while
    // the program runs on.
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!environment.isEmpty()) {
      // setProcessEnvironment replaces the child's whole environment, so the additions are laid
      // over a copy of the system's; without the copy the child would lose PATH and the rest. An
      // entry with an existing name overrides it for the child alone. With no additions the child
      // simply inherits.
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
      p.setProcessEnvironment(env);
    }
    return p.startDetached();
  };
  // The key is the control's object name within its window's section, so two saved controls of one
  // window need different names. A combo box is stored as its index, not its text, so reordering
  // its items changes what a saved value selects. Other kinds of control are ignored.
  n.saveControlState = [](QObject *control) {
    const QString section = controlSection(control);
    if (auto *c = qobject_cast<QComboBox *>(control))
      saveSetting(section, c->objectName(), QString::number(c->currentIndex()));
    else if (auto *k = qobject_cast<QCheckBox *>(control))
      saveSetting(section, k->objectName(),
                  k->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  };
  n.restoreControlState = [](QObject *control) {
    const QString section = controlSection(control);
    if (auto *c = qobject_cast<QComboBox *>(control)) {
      bool ok = false;
      const int i = getSetting(section, c->objectName()).toInt(&ok);
      // The current choice stays when the saved text is not a number or no longer fits the list: a
      // saved 5 is skipped when three items remain, and so is the -1 saved when nothing was
      // selected. The items must therefore be filled in before this runs.
      if (ok && i >= 0 && i < c->count()) c->setCurrentIndex(i);
    } else if (auto *k = qobject_cast<QCheckBox *>(control)) {
      // A check box has no such fallback: any stored text other than "1" unchecks it, even if it
      // was checked before.
      k->setChecked(getSetting(section, k->objectName()) == QLatin1String("1"));
    }
  };
  n.showBookSearch = [](int, QWidget *) {
    // Hits of an earlier search are dropped first, so a caller reading g_varResultList afterwards
    // finds what a cancelled search leaves, not old records.
    g_varResultList = typSelectResult();
    subWindowNotBuilt(QString::fromUtf8("检索MARC"), QStringLiteral("frmMarcNoSeek"));
  };
  n.marcClipboard = []() -> typMarcRecord * { return nullptr; };
  n.marcIsoText = [] { return QString(); };
  n.chooseTemplateFile = [](QWidget *) {
    subWindowNotBuilt(QString::fromUtf8("从模板新建"), QStringLiteral("frmTemplateSel"));
    return QString();
  };
  n.showBookMarkDesign = [](QWidget *) {
    subWindowNotBuilt(QString::fromUtf8("书标设计"), QStringLiteral("frmBookMarkDesign"));
  };
  // Until the built-in browser exists, the desktop's browser opens the page;
  // only web addresses are opened, never through a shell.
  n.openInternetBrowser = [](const QString &address) {
    if (!openWebAddress(address)) intShowMsg(QString::fromUtf8("E无法打开网址：") + address);
  };
  n.dataCentreSearch = [](QWidget *, const QString &) {
    subCommandNotBuilt(QStringLiteral("OrVelt数据中心检索"));
  };
  n.openNetSearch = [] {
    subWindowNotBuilt(QString::fromUtf8("网络检索"), QStringLiteral("frmNetSearch"));
  };
  n.startDetached = [](const QString &program, const QStringList &arguments) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    // The error text belongs to p, so it is fetched before p goes out of scope; an empty result
    // means the program started.
    return p.startDetached() ? QString() : p.errorString();
  };
  // This default is the login window's own routine, so the menu command works without anything
  // being installed.
  n.menuRelogin = [] { return frmBMLogo::runMenuRelogin(); };
  n.showPaperSearch = [] {
    subWindowNotBuilt(QString::fromUtf8("vu学位论文检索"), QStringLiteral("frmPaperSearch"));
  };
  n.showCardBaseParam = [](QWidget *) {
    subCommandNotBuilt(QStringLiteral("卡片基本参数设置..."));
  };
  n.showCardFieldParam = [](QWidget *) {
    subCommandNotBuilt(QStringLiteral("卡片字段参数设置..."));
  };
  n.showShortWord = [](QWidget *) {
    subWindowNotBuilt(QString::fromUtf8("编辑片语"), QStringLiteral("frmShortWord"));
  };
  n.subShowFindText = [](QWidget *) {
    subWindowNotBuilt(QString::fromUtf8("查找表格文本"), QStringLiteral("frmFindText"));
  };
  // The prompter's own question until the input box is installed.
  n.inputBox = [](QWidget *, const QString &caption, const QString &prompt, int) {
    bool ok = false;
    const QString typed = orvelt::prompter().askText(caption, prompt, QString(), &ok);
    // Blank input counts as cancelled, but other text is returned as typed: " 12 " keeps its
    // spaces, and three spaces give "".
    return ok && !typed.trimmed().isEmpty() ? typed : QString();
  };
  return n;
}

}  // namespace

// The table is handed out by reference, so a single entry can be replaced without touching the
// others.
ShellNeighbours &neighbours() {
  static ShellNeighbours n = defaults();
  return n;
}

// Assigns into the existing table, so references obtained earlier stay valid, but every installed
// service is lost.
void resetNeighbours() {
  neighbours() = defaults();
}

}  // namespace orvelt::shell
