/*
 * Keeps one modeless window in step with the theme collection g_objThemes and the applied theme in
 * g_strThemeId and g_objCurTheme. A tree node holds no theme pointer, just a key: the letter A for
 * the applied theme or K for another, then the theme's ID; themeOf turns it back into the theme.
 * Removing and applying act on the tree's current node and rebuild the tree afterwards. An install
 * runs listPackage, unpackPackage and then installStaged for the theme folders, in that order, and
 * adds a node for each theme it took in.
 */
#include "extensions/frmthememanager.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QLayout>
#include <QTemporaryDir>

#include "extensions/core/theme.h"
#include "extensions/core/utility.h"
#include "extensions/open.h"
#include "extensions/themeapply.h"
#include "extensions/utilityui.h"
#include "platform/prompter.h"
#include "platform/ui/twips.h"

namespace {

using orvelt::ui::twipsToPixels;

const QString kApplied = QString::fromUtf8("(当前应用主题)");

// What is wrong with the package goes with the refusal.
void showInvalid(const QString &file, const QString &why) {
  PackageManagerWindow::ask(orvelt::PromptIcon::Error, QString::fromUtf8("错误提示"),
                            QString::fromUtf8("界面主题文件无效！\n") + file +
                                QString::fromUtf8("：") + why);
}

// WA_DeleteOnClose destroys the window when it closes; the QPointer then turns null, so the next
// openThemeManager makes a new window instead of using a dead pointer.
QPointer<frmThemeManager> s_manager;

}  // namespace

namespace orvelt::extensions {

void openThemeManager(QWidget *mainWindow) {
  if (!s_manager) {
    s_manager = new frmThemeManager(mainWindow);
    s_manager->setAttribute(Qt::WA_DeleteOnClose);
  }
  // Reloaded even when the window is already open, which also moves the selection back to the
  // first theme.
  s_manager->subLoadThemeTree();
  s_manager->show();
  s_manager->raise();
  s_manager->activateWindow();
}

frmThemeManager *openedThemeManager() {
  return s_manager.data();
}

bool applyThemeToOpenWindows(cTheme &theme) {
  return ApplyTheme(theme);
}

}  // namespace orvelt::extensions

// The keys given here are what button() and tbStandard_ButtonClick look for. The names lblVersion
// and lblDesc are what the base class matches to set those two members, and subLoadThemeTree
// relies on both rows being there.
frmThemeManager::frmThemeManager(QWidget *parent)
    : PackageManagerWindow(
          parent, QStringLiteral("frmThemeManager"), QString::fromUtf8("主题管理器"),
          {{"Install", "安装主题", QStyle::SP_DialogOpenButton, QKeySequence(Qt::Key_Insert)},
           {"UnInstall", "卸载主题", QStyle::SP_TrashIcon, QKeySequence(Qt::Key_Delete)},
           {"Upgrade", "检查更新", QStyle::SP_BrowserReload, QKeySequence()},
           {"Apply", "应用主题", QStyle::SP_DialogApplyButton, QKeySequence(Qt::Key_F4)}},
          {{"版本：", "lblVersion"}, {"描述：", "lblDesc"}}, QString::fromUtf8("获取更多的主题"),
          QSize(7380, 4605)) {
  imgShow->setFixedSize(twipsToPixels(3960), twipsToPixels(2790));
  // The demo picture is stretched to the fixed box, whatever its own size or proportions.
  imgShow->setScaledContents(true);
  picShow->layout()->setAlignment(imgShow, Qt::AlignCenter);

  // Stays hidden: the label just holds the icon that subLoadThemeTree files under kDefault, for
  // themes without an icon of their own.
  imgDefault = new QLabel(this);
  imgDefault->setObjectName(QStringLiteral("imgDefault"));
  imgDefault->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(16, 16));
  imgDefault->hide();
}

// Returns null when a node with the same key is there already. For the theme ID blue the key is
// Ablue when it is applied and Kblue otherwise, while the image key is Kblue in both cases.
QTreeWidgetItem *frmThemeManager::addNode(const cTheme &theme) {
  const bool applied = theme.ID == g_strThemeId;
  const QString key = (applied ? QStringLiteral("A") : QStringLiteral("K")) + theme.ID;
  if (node(key)) return nullptr;
  auto *n = new QTreeWidgetItem(QStringList{applied ? theme.Name + kApplied : theme.Name});
  n->setData(0, kKeyRole, key);
  tvTree->addTopLevelItem(n);
  const QString imageKey = QStringLiteral("K") + theme.ID;
  setNodeImage(n, ilsTree.contains(imageKey) ? imageKey : kDefault);
  return n;
}

// Null stands for no node, the progress placeholder, a key without an ID or an ID that is not in
// the collection.
std::shared_ptr<cTheme> frmThemeManager::themeOf(QTreeWidgetItem *n) const {
  if (!n || !g_objThemes) return nullptr;
  const QString key = n->data(0, kKeyRole).toString();
  if (key.size() < 2 || key == kDefault) return nullptr;
  return g_objThemes->Themes().Item(key.mid(1));
}

void frmThemeManager::disableThemeButtons() {
  button(QStringLiteral("UnInstall"))->setEnabled(false);
  button(QStringLiteral("Upgrade"))->setEnabled(false);
  button(QStringLiteral("Apply"))->setEnabled(false);
}

void frmThemeManager::subLoadThemeTree() {
  // Clearing and refilling could otherwise emit currentItemChanged and run tvTree_NodeClick in
  // between; with the signals blocked it runs once, by the direct call below.
  const QSignalBlocker quiet(tvTree);
  tvTree->clear();
  ilsTree = orvelt::ui::ImageList();
  ilsTree.add(kDefault, QIcon(imgDefault->pixmap()));
  if (g_objThemes) {
    // The icons go in first, because addNode picks a theme's own image only if ilsTree already has
    // it.
    for (const auto &e : g_objThemes->Themes())
      if (!e.theme->DemoIcon.isNull())
        ilsTree.add(QStringLiteral("K") + e.theme->ID, QIcon(QPixmap::fromImage(e.theme->DemoIcon)));
    for (const auto &e : g_objThemes->Themes()) addNode(*e.theme);
  }
  if (QTreeWidgetItem *first = tvTree->topLevelItem(0)) {
    tvTree->setCurrentItem(first);
    tvTree_NodeClick(first);
  } else {
    disableThemeButtons();
    lblVersion->clear();
    lblDesc->clear();
    imgShow->clear();
  }
}

void frmThemeManager::tbStandard_ButtonClick(const QString &key) {
  if (key == QLatin1String("Install"))
    subInstallTheme();
  else if (key == QLatin1String("UnInstall"))
    subUninstallTheme();
  else if (key == QLatin1String("Apply"))
    subApplyTheme();
}

// Runs on a click, on a change of the current node and by direct call, so one mouse click can run
// it twice. It just copies the theme into the widgets, and a repeat changes nothing.
void frmThemeManager::tvTree_NodeClick(QTreeWidgetItem *n) {
  const std::shared_ptr<cTheme> t = themeOf(n);
  if (!t) {
    disableThemeButtons();
    return;
  }
  lblVersion->setText(t->Version);
  lblDesc->setText(t->Description);
  if (t->DemoPic.isNull())
    imgShow->clear();
  else
    imgShow->setPixmap(QPixmap::fromImage(t->DemoPic));
  imgShow->repaint();
  const bool applied = n->data(0, kKeyRole).toString().startsWith(u'A');
  // Neither the applied theme nor the last one left can be removed: with a single node the count
  // is 1 and the button stays off.
  button(QStringLiteral("UnInstall"))->setEnabled(tvTree->topLevelItemCount() >= 2 && !applied);
  button(QStringLiteral("Upgrade"))->setEnabled(true);
  button(QStringLiteral("Apply"))->setEnabled(!applied);
}

bool frmThemeManager::installStaged(const QString &staging, const QString &folder) {
  const QString config = g_objThemes->ConfigFile;
  const QString stagedFolder = staging + u'/' + folder;
  // The description keeps the name the start-up scan looks for, whatever
  // letter case the package gave it.
  for (const QString &f : QDir(stagedFolder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (f.compare(config, Qt::CaseInsensitive) == 0 && f != config)
      QDir(stagedFolder).rename(f, config);
  {
    // Reads the ID and name from the staged copy, so a refused theme never reaches its target. The
    // probe is destroyed at the end of this block, before the folder moves.
    cTheme probe;
    // A description that does not load is passed over without a word.
    if (!probe.Initialize(stagedFolder + u'/' + config)) return false;
    if (g_objThemes->Themes().Item(probe.ID)) {
      showFailure(QString::fromUtf8("已经安装了标识为") + probe.ID +
                  QString::fromUtf8("的界面主题，未安装") + probe.Name + QString::fromUtf8("。"));
      return false;
    }
  }
  const QString target = g_objThemes->Path + u'/' + folder;
  // exists() follows links and is false for a link whose goal is gone, so a dangling link needs
  // the second test.
  if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
    showFailure(QString::fromUtf8("界面主题目录") + folder +
                QString::fromUtf8("已经存在，未安装此界面主题。"));
    return false;
  }
  if (!QDir().rename(stagedFolder, target)) {
    showFailure(QString::fromUtf8("界面主题目录") + folder +
                QString::fromUtf8("无法移入主题文件夹。"));
    return false;
  }
  // Loaded again from the final folder, since the probe was read from the staging folder, which
  // does not last.
  auto theme = std::make_shared<cTheme>();
  if (!theme->Initialize(target + u'/' + config)) return false;
  cTheme *t = theme.get();
  if (!g_objThemes->Themes().Add(theme, t->ID)) return false;
  const QString key = QStringLiteral("K") + t->ID;
  if (!t->DemoIcon.isNull()) ilsTree.add(key, QIcon(QPixmap::fromImage(t->DemoIcon)));
  if (QTreeWidgetItem *n = addNode(*t)) {
    // Blocked so that setCurrentItem does not run tvTree_NodeClick ahead of the direct call. When
    // a package holds several themes, the last one installed ends up selected.
    const QSignalBlocker quiet(tvTree);
    tvTree->setCurrentItem(n);
    tvTree_NodeClick(n);
  }
  return true;
}

void frmThemeManager::subInstallTheme() {
  if (!g_objThemes) return;
  const QString file = strShowOpenFileDialog(
      this, QString::fromUtf8("选择要安装的界面主题"),
      QString::fromUtf8("主题文件 (*.htz)|*.htz|所有文件(*.*)|*.*"), QString());
  if (file.isEmpty()) return;
  if (ask(orvelt::PromptIcon::Question, QString::fromUtf8("确定"),
          QString::fromUtf8("是否确定从 ") + file + QString::fromUtf8(" 中安装界面主题？"),
          orvelt::PromptButtons::OkCancel) != orvelt::AnswerOk)
    return;
  subShowProgress();

  const QString config = QStringLiteral("theme.xml");
  QStringList folders;
  QString why;
  if (!listPackage(file, config, &folders, &why)) {
    subHideProgress();
    showInvalid(file, why);
    return;
  }
  const QString themes = g_objThemes->Path;
  if (themes.isEmpty() || !QDir().mkpath(themes)) {
    subHideProgress();
    showFailure(QString::fromUtf8("主题文件夹无法建立：") + themes);
    return;
  }
  // Lies inside the themes folder, so that installStaged can move a theme by a plain rename.
  // QTemporaryDir deletes what was not moved on each way out of this method.
  QTemporaryDir staging(themes + QStringLiteral("/.staging-XXXXXX"));
  if (!staging.isValid()) {
    subHideProgress();
    showFailure(QString::fromUtf8("主题文件夹不能写入：") + themes);
    return;
  }
  const bool unpacked =
      unpackPackage(staging.path(), QString::fromUtf8("界面主题文件解压失败：\n"));
  subHideProgress();
  if (!unpacked) return;
  // A folder named twice would come up again after it has moved, when nothing of it is left in
  // staging.
  folders.removeDuplicates();
  // The result is not used: a refused folder does not stop the ones after it.
  for (const QString &f : folders) installStaged(staging.path(), f);
}

void frmThemeManager::subUninstallTheme() {
  QTreeWidgetItem *n = tvTree->currentItem();
  if (!n || !g_objThemes) return;
  // The button is normally off for the applied theme; this also covers a direct call.
  if (n->data(0, kKeyRole).toString().startsWith(u'A')) {
    ask(orvelt::PromptIcon::Error, QString::fromUtf8("提示"),
        QString::fromUtf8("不能卸载当前应用主题！"));
    button(QStringLiteral("UnInstall"))->setEnabled(false);
    return;
  }
  const QString name = n->text(0);
  if (ask(orvelt::PromptIcon::Question, QString::fromUtf8("卸载 ") + name,
          QString::fromUtf8("您确定要卸载界面主题 ") + name + QString::fromUtf8(" 吗？"),
          orvelt::PromptButtons::OkCancel) != orvelt::AnswerOk)
    return;
  const std::shared_ptr<cTheme> t = themeOf(n);
  if (!t) return;
  // t shares ownership, so the theme is still there for ThemePath below after the collection has
  // let go of it.
  g_objThemes->Themes().Remove(t->ID);
  // Only a direct subfolder of the themes folder is ever deleted.
  const QString folder = strTrailingBackslash(t->ThemePath, false);
  const QString themes = QFileInfo(g_objThemes->Path).absoluteFilePath();
  // The parents are compared with links and dot segments resolved. With the themes folder
  // /d/themes, /d/themes/blue passes and /d/themes/blue/sub does not, as its parent is
  // /d/themes/blue. A folder that is itself a link is left alone.
  if (QFileInfo(QFileInfo(folder).absolutePath()).canonicalFilePath() ==
          QFileInfo(themes).canonicalFilePath() &&
      !QFileInfo(folder).isSymLink())
    blnDeleteFolder(folder, true, themes);
  // The rebuild deletes the node n, so nothing may use it after this.
  subLoadThemeTree();
}

void frmThemeManager::subApplyTheme() {
  QTreeWidgetItem *n = tvTree->currentItem();
  if (!n || !g_objThemes) return;
  // Drops the leading letter of the key: Kblue gives blue.
  g_strThemeId = n->data(0, kKeyRole).toString().mid(1);
  g_objCurTheme = g_objThemes->Themes().Item(g_strThemeId);
  if (!g_objCurTheme) {
    ask(orvelt::PromptIcon::Error, QString::fromUtf8("提示"),
        QString::fromUtf8("选定主题应用失败！"));
    // Falls back to another theme and takes over its ID, so that g_strThemeId names the theme now
    // current and the rebuilt tree marks that one.
    g_objCurTheme = g_objThemes->Themes().Item(1);
    if (g_objCurTheme) g_strThemeId = g_objCurTheme->ID;
  }
  if (g_objCurTheme) {
    g_objCurTheme->LoadTheme();
    orvelt::extensions::ApplyTheme(*g_objCurTheme);
  }
  // The node keys and the applied mark depend on g_strThemeId, so the old and the new applied
  // theme both need new nodes.
  subLoadThemeTree();
}

