#include "shell/shellneighbours.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

#include "common/environment.h"
#include "common/messages.h"
#include "common/windowglobals.h"
#include "platform/settings.h"
#include "printing/core/printqueue.h"
#include "shell/frmbmlogo.h"
#include "shell/newschannels.h"

namespace orvelt::shell {

QString ExtensionItem::attribute(const QString &name) const {
  for (const auto &a : attributes)
    if (a.first.compare(name, Qt::CaseInsensitive) == 0) return a.second;
  return {};
}

QString Extension::childPathKey(const QString &component) const {
  const QStringList parts = path.split(QLatin1Char('\\'));
  for (int i = 0; i + 1 < parts.size(); ++i)
    if (parts[i].compare(component, Qt::CaseInsensitive) == 0) return parts[i + 1];
  return {};
}

void subCommandNotBuilt(const QString &caption) {
  intShowMsg(QStringLiteral("I") + caption + QString::fromUtf8("：此功能的窗口尚未完成。"));
}

void subWindowNotBuilt(const QString &caption, const QString &window) {
  intShowMsg(QStringLiteral("I") + caption + QString::fromUtf8("：此功能的窗口（") + window +
             QString::fromUtf8("）尚未完成。"));
}

namespace {

// A filter as the dialogs of the system write it ("GBK编码文件(*.*)") in the
// form of the file dialog here, where "*.*" would pass only names with a dot.
QString fileDialogFilter(const QString &filter) {
  static const QRegularExpression patterns(QStringLiteral("\\(([^)]*)\\)\\s*$"));
  const QRegularExpressionMatch m = patterns.match(filter);
  const QString name = m.hasMatch() ? filter.left(m.capturedStart()).trimmed() : filter;
  QString list = m.hasMatch() ? m.captured(1).trimmed() : QStringLiteral("*");
  list.replace(QStringLiteral("*.*"), QStringLiteral("*"));
  return name + QStringLiteral(" (") + list + QLatin1Char(')');
}

// The section of a control's state: its window's object name.
QString controlSection(QObject *control) {
  QWidget *w = qobject_cast<QWidget *>(control);
  QWidget *win = w ? w->window() : nullptr;
  return win ? win->objectName() : QString();
}

ShellNeighbours defaults() {
  ShellNeighbours n;
  n.workerPassword = [] { return QString(); };
  n.searchSetNames = [] { return QStringList(); };
  n.hasOpacFlagColumn = [] { return false; };
  n.printQueueDirty = [](int queue) { return g_blnQueueDirty.at(size_t(queue & 1)); };
  n.clearPrintQueueDirty = [] { g_blnQueueDirty = {false, false}; };
  n.extensionsByPath = [](const QString &) { return QList<Extension>(); };
  n.runExtensionShortcut = [](const QString &, const QString &, const QString &) {};
  n.relogin = [](const QString &) {};
  n.openClassManager = [] { subCommandNotBuilt(QString::fromUtf8("分类号种次号管理")); };
  n.openRecordWindow = [](const orvelt::ui::RecordWindowRequest &) -> QWidget * {
    subCommandNotBuilt(QString::fromUtf8("MARC窗口"));
    return nullptr;
  };
  n.startProgram = [](const QString &program, const QStringList &arguments) {
    return QProcess::startDetached(program, arguments);
  };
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
      if (ok && i >= 0 && i < c->count()) c->setCurrentIndex(i);
    } else if (auto *k = qobject_cast<QCheckBox *>(control)) {
      k->setChecked(getSetting(section, k->objectName()) == QLatin1String("1"));
    }
  };
  n.showBookSearch = [](int, QWidget *) {
    g_varResultList = typSelectResult();
    subWindowNotBuilt(QString::fromUtf8("检索MARC"), QStringLiteral("frmMarcNoSeek"));
  };
  n.marcClipboard = []() -> typMarcRecord * { return nullptr; };
  n.marcIsoText = [] { return QString(); };
  n.chooseTemplateFile = [](QWidget *parent) {
    return QFileDialog::getOpenFileName(parent, QString::fromUtf8("选择模板文件"),
                                        varGetSysValue(19).toString());
  };
  n.chooseOpenFile = [](QWidget *parent, const QString &title, const QStringList &filters,
                        int *filterIndex) {
    QStringList shown;
    for (const QString &f : filters) shown << fileDialogFilter(f);
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(shown);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    if (filterIndex) *filterIndex = std::max(0, int(shown.indexOf(dialog.selectedNameFilter())));
    return dialog.selectedFiles().constFirst();
  };
  n.chooseMarcKind = [](QWidget *parent, const QString &caption) {
    const QStringList kinds = {QString::fromUtf8("CNMARC书目"), QString::fromUtf8("CNMARC规范"),
                               QString::fromUtf8("USMARC书目"), QString::fromUtf8("USMARC规范")};
    static const char *const letters[] = {"C", "c", "U", "u"};
    bool ok = false;
    const QString chosen = QInputDialog::getItem(
        parent, QString::fromUtf8("选择MARC类型"),
        caption.isEmpty() ? QString::fromUtf8("选择粘贴类型") : caption, kinds, 0, false, &ok);
    const int i = int(kinds.indexOf(chosen));
    return ok && i >= 0 ? QString::fromLatin1(letters[i]) : QString();
  };
  n.showBookMarkDesign = [](QWidget *) {
    subWindowNotBuilt(QString::fromUtf8("书标设计"), QStringLiteral("frmBookMarkDesign"));
  };
  // Until the built-in browser exists, the desktop's browser opens the page;
  // only web addresses are opened, never through a shell.
  n.openInternetBrowser = [](const QString &address) {
    if (!openWebAddress(address)) intShowMsg(QString::fromUtf8("E无法打开网址：") + address);
  };
  n.startDetached = [](const QString &program, const QStringList &arguments) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    return p.startDetached() ? QString() : p.errorString();
  };
  n.menuRelogin = [] { return frmBMLogo::runMenuRelogin(); };
  n.showCardBaseParam = [](QWidget *) {
    subCommandNotBuilt(QStringLiteral("卡片基本参数设置..."));
  };
  n.showCardFieldParam = [](QWidget *) {
    subCommandNotBuilt(QStringLiteral("卡片字段参数设置..."));
  };
  return n;
}

}  // namespace

ShellNeighbours &neighbours() {
  static ShellNeighbours n = defaults();
  return n;
}

void resetNeighbours() {
  neighbours() = defaults();
}

}  // namespace orvelt::shell
