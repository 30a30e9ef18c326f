/*
 * Shows the add-ins held by g_objAddins in a tree and installs them, marks them for removal or
 * runs their option shortcut. A node stores just the key "K" plus the add-in's ID, which addinOf
 * turns back into the object in g_objAddins. What is to happen to an add-in stands in its Status;
 * tvTree_NodeClick turns that into texts and enabled buttons, so code that changes Status calls it
 * again. Installing goes from subInstallAddin, which checks and unpacks the package, to
 * installStaged, which takes over its folders one by one.
 */
#include "extensions/frmaddinmanager.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QTemporaryDir>

#include "extensions/core/addins.h"
#include "extensions/core/utility.h"
#include "extensions/open.h"
#include "extensions/utilityui.h"
#include "platform/prompter.h"

namespace {

// Picture key of a node marked for removal. It cannot clash with an add-in's own picture, since
// those keys start with "K".
const QString kUninstall = QStringLiteral("Uninstall");

// What is wrong with the package goes with the refusal.
void showInvalid(const QString &file, const QString &why) {
  PackageManagerWindow::ask(orvelt::PromptIcon::Error, QString::fromUtf8("错误提示"),
                            QString::fromUtf8("插件文件无效！\n") + file +
                                QString::fromUtf8("：") + why);
}

// Turns null by itself when the window is destroyed, which WA_DeleteOnClose does at closing; the
// next openAddinManager then builds a new one.
QPointer<frmAddinManager> s_manager;

}  // namespace

namespace orvelt::extensions {

QString addinProgramTitle() {
  return QString::fromUtf8("编目");
}

// The tree is reloaded even when the window is already open, so the selection goes back to the
// first add-in. mainWindow counts only when a window is created.
void openAddinManager(QWidget *mainWindow) {
  if (!s_manager) {
    s_manager = new frmAddinManager(mainWindow);
    s_manager->setAttribute(Qt::WA_DeleteOnClose);
  }
  s_manager->subLoadAddinTree();
  s_manager->show();
  s_manager->raise();
  s_manager->activateWindow();
}

frmAddinManager *openedAddinManager() {
  return s_manager.data();
}

}  // namespace orvelt::extensions

frmAddinManager::frmAddinManager(QWidget *parent)
    : PackageManagerWindow(
          parent, QStringLiteral("frmAddinManager"), QString::fromUtf8("插件管理器"),
          {{"Install", "安装插件", QStyle::SP_DialogOpenButton, QKeySequence(Qt::Key_Insert)},
           {"UnInstall", "卸载插件", QStyle::SP_TrashIcon, QKeySequence(Qt::Key_Delete)},
           {"Upgrade", "检查更新", QStyle::SP_BrowserReload, QKeySequence()},
           {"Option", "插件选项", QStyle::SP_FileDialogDetailedView, QKeySequence(Qt::Key_F4)}},
          {{"版本：", "lblVersion"}, {"提供者：", "lblProvider"}, {"描述：", "lblDesc"}},
          QString::fromUtf8("获取更多的插件"), QSize(7365, 4605)) {
  ilsTree.add(kDefault, style()->standardIcon(QStyle::SP_FileIcon));
  ilsTree.add(kUninstall, style()->standardIcon(QStyle::SP_TrashIcon));
  // The base class makes this label from the table passed above. The name has to match that table:
  // tvTree_NodeClick uses the pointer without a null test.
  lblProvider = picInfo->findChild<QLabel *>(QStringLiteral("lblProvider"));
  // subLoadAddinTree returns early when there are no add-ins, so the buttons must already be off
  // here.
  if (tvTree->topLevelItemCount() == 0) {
    button(QStringLiteral("UnInstall"))->setEnabled(false);
    button(QStringLiteral("Upgrade"))->setEnabled(false);
    button(QStringLiteral("Option"))->setEnabled(false);
  }
}

// Null when the tree already has a node for this ID. The picture is chosen here once, so an
// add-in's icon has to be in ilsTree before the call.
QTreeWidgetItem *frmAddinManager::addNode(const cAddin &addin, bool first) {
  const QString key = QStringLiteral("K") + addin.ID;
  if (node(key)) return nullptr;
  auto *n = new QTreeWidgetItem(QStringList{addin.Name});
  n->setData(0, kKeyRole, key);
  if (first)
    tvTree->insertTopLevelItem(0, n);
  else
    tvTree->addTopLevelItem(n);
  setNodeImage(n, ilsTree.contains(key) ? key : kDefault);
  return n;
}

// Cuts off just the first "K": the key "KKA" gives the ID "KA". The object stays the property of
// g_objAddins; null when the node, the list or the key does not fit.
cAddin *frmAddinManager::addinOf(QTreeWidgetItem *n) const {
  if (!n || !g_objAddins) return nullptr;
  const QString key = n->data(0, kKeyRole).toString();
  if (!key.startsWith(u'K')) return nullptr;
  return g_objAddins->Item(key.mid(1));
}

void frmAddinManager::subLoadAddinTree() {
  if (!g_objAddins || g_objAddins->Addins().empty()) return;
  // The tree's signals are held back while it is cleared and refilled, hence the direct call of
  // tvTree_NodeClick below.
  const QSignalBlocker quiet(tvTree);
  tvTree->clear();
  // Icons go in before the nodes, because addNode falls back to the default picture for a key it
  // does not find.
  for (const auto &a : g_objAddins->Addins()) {
    const QString key = QStringLiteral("K") + a->ID;
    if (!a->DemoIcon.isNull() && !ilsTree.contains(key))
      ilsTree.add(key, QIcon(QPixmap::fromImage(a->DemoIcon)));
  }
  for (const auto &a : g_objAddins->Addins()) addNode(*a);
  if (QTreeWidgetItem *first = tvTree->topLevelItem(0)) {
    tvTree->setCurrentItem(first);
    tvTree_NodeClick(first);
  } else {
    button(QStringLiteral("UnInstall"))->setEnabled(false);
    button(QStringLiteral("Upgrade"))->setEnabled(false);
    button(QStringLiteral("Option"))->setEnabled(false);
  }
}

void frmAddinManager::tbStandard_ButtonClick(const QString &key) {
  if (key == QLatin1String("Install"))
    subInstallAddin();
  else if (key == QLatin1String("UnInstall"))
    subUninstallAddin();
  else if (key == QLatin1String("Option"))
    subRunAddinOption();
}

void frmAddinManager::tvTree_NodeClick(QTreeWidgetItem *n) {
  const cAddin *a = addinOf(n);
  if (!a) {
    button(QStringLiteral("UnInstall"))->setEnabled(false);
    button(QStringLiteral("Option"))->setEnabled(false);
    return;
  }
  lblVersion->setText(a->Version);
  lblProvider->setText(a->Provider);
  const QString title = orvelt::extensions::addinProgramTitle();
  // Status 0 waits for the next start and can still be uninstalled, 2 is already marked for
  // removal and offers nothing more, any other value counts as running. The option button also
  // needs an option shortcut.
  if (a->Status == 0) {
    lblDesc->setText(QString::fromUtf8("此插件将在您下次运行 [") + title +
                     QString::fromUtf8("] 时启用"));
    button(QStringLiteral("UnInstall"))->setEnabled(true);
    button(QStringLiteral("Option"))->setEnabled(false);
  } else if (a->Status == 2) {
    lblDesc->setText(QString::fromUtf8("此插件将在您关闭 [") + title + QString::fromUtf8("] 时卸载"));
    button(QStringLiteral("UnInstall"))->setEnabled(false);
    button(QStringLiteral("Option"))->setEnabled(false);
  } else {
    lblDesc->setText(a->Description);
    button(QStringLiteral("UnInstall"))->setEnabled(true);
    button(QStringLiteral("Option"))->setEnabled(a->AddinOption != nullptr);
  }
  // Shrinks the picture to fit but never enlarges it. With a 200x150 picShow, a 400x200 picture
  // becomes 200x100 and a 100x80 one keeps its size.
  if (a->DemoPic.isNull())
    imgShow->clear();
  else
    imgShow->setPixmap(QPixmap::fromImage(a->DemoPic).scaled(
        picShow->size().boundedTo(a->DemoPic.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  imgShow->repaint();
}

// Makes its refusals for an unreadable description, a known ID or a taken folder name while the
// add-in is still in staging, so these leave nothing behind in the add-ins folder.
bool frmAddinManager::installStaged(const QString &staging, const QString &folder) {
  const QString config = g_objAddins->ConfigFile;
  const QString stagedFolder = staging + u'/' + folder;
  // The description keeps the name the start-up scan looks for, whatever
  // letter case the package gave it.
  const QStringList found =
      QDir(stagedFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString &f : found)
    if (f.compare(config, Qt::CaseInsensitive) == 0 && f != config)
      QDir(stagedFolder).rename(f, config);
  {
    cAddin probe;
    if (probe.Initialize(stagedFolder + u'/' + config, false) < 0) {
      showInvalid(m_cUnzip->ZipFile(), folder + u'/' + config + QString::fromUtf8("无法读取"));
      return false;
    }
    // This also catches two folders of one package with the same ID: the first has been added by
    // the time the second is probed.
    if (g_objAddins->Item(probe.ID)) {
      showFailure(QString::fromUtf8("已经安装了标识为") + probe.ID +
                  QString::fromUtf8("的插件，未安装") + probe.Name + QString::fromUtf8("。"));
      return false;
    }
  }
  const QString target = g_objAddins->Path + u'/' + folder;
  // exists() follows links and is false for a link whose target is gone, so the link itself is
  // tested too.
  if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
    showFailure(QString::fromUtf8("插件目录") + folder + QString::fromUtf8("已经存在，未安装此插件。"));
    return false;
  }
  if (!QDir().rename(stagedFolder, target)) {
    showFailure(QString::fromUtf8("插件目录") + folder + QString::fromUtf8("无法移入插件文件夹。"));
    return false;
  }
  // Read afresh from the final place, because the probe was initialised with a staging path that
  // is about to vanish.
  auto addin = std::make_unique<cAddin>();
  if (addin->Initialize(target + u'/' + config, false) < 0) {
    showInvalid(m_cUnzip->ZipFile(), folder + u'/' + config + QString::fromUtf8("无法读取"));
    return false;
  }
  addin->Status = 0;
  // Taken before the move empties addin; used further on only when Add has accepted the object.
  cAddin *a = addin.get();
  if (!g_objAddins->Add(std::move(addin))) return false;
  const QString key = QStringLiteral("K") + a->ID;
  if (!a->DemoIcon.isNull() && !ilsTree.contains(key))
    ilsTree.add(key, QIcon(QPixmap::fromImage(a->DemoIcon)));
  if (QTreeWidgetItem *n = addNode(*a)) {
    const QSignalBlocker quiet(tvTree);
    tvTree->setCurrentItem(n);
    tvTree_NodeClick(n);
  }
  return true;
}

void frmAddinManager::subInstallAddin() {
  if (!g_objAddins) return;
  const QString file = strShowOpenFileDialog(
      this, QString::fromUtf8("选择要安装的插件"),
      QString::fromUtf8("插件文件 (*.hpz)|*.hpz|所有文件(*.*)|*.*"), QString());
  if (file.isEmpty()) return;
  if (ask(orvelt::PromptIcon::Question, QString::fromUtf8("确定"),
          QString::fromUtf8("是否确定从") + file + QString::fromUtf8("中安装插件？"),
          orvelt::PromptButtons::OkCancel) != orvelt::AnswerOk)
    return;
  subShowProgress();
  // Lets the progress display paint before the work below keeps the event loop waiting. From here
  // on, a return has to hide it first.
  QCoreApplication::processEvents();

  const QString config = g_objAddins->ConfigFile;
  QStringList folders;
  QString why;
  if (!listPackage(file, config, &folders, &why)) {
    subHideProgress();
    showInvalid(file, why);
    return;
  }
  if (!QDir().mkpath(g_objAddins->Path)) {
    subHideProgress();
    showFailure(QString::fromUtf8("插件文件夹无法建立：") + g_objAddins->Path);
    return;
  }
  // Its destructor removes the folder with whatever was not moved out, on any way out of this
  // method. Lying inside the add-ins folder, it lets installStaged move by a plain rename; the
  // mkpath above has to come first, as QTemporaryDir makes no parent folders.
  QTemporaryDir staging(g_objAddins->Path + QStringLiteral("/.staging-XXXXXX"));
  if (!staging.isValid()) {
    subHideProgress();
    showFailure(QString::fromUtf8("插件文件夹不能写入：") + g_objAddins->Path);
    return;
  }
  const bool unpacked = unpackPackage(staging.path(), QString::fromUtf8("插件文件解压失败：\n"));
  subHideProgress();
  if (!unpacked) return;
  // A folder named twice would be looked for in staging again after it had moved away.
  folders.removeDuplicates();
  // The result is not needed: a refused folder has shown its message and the others still get
  // their turn.
  for (const QString &f : folders) installStaged(staging.path(), f);
}

// Deletes nothing: it sets Status to 2, changes the node's picture and refreshes the buttons, so
// the same add-in cannot be marked twice from the window.
void frmAddinManager::subUninstallAddin() {
  QTreeWidgetItem *n = tvTree->currentItem();
  if (!n) return;
  const QString name = n->text(0);
  if (ask(orvelt::PromptIcon::Question, QString::fromUtf8("卸载 ") + name,
          QString::fromUtf8("如果您卸载 ") + name +
              QString::fromUtf8("，那就不能再使用它提供的功能，您确定要卸载 ") + name +
              QString::fromUtf8(" 吗？"),
          orvelt::PromptButtons::OkCancel) != orvelt::AnswerOk)
    return;
  cAddin *a = addinOf(n);
  if (!a) return;
  a->Status = 2;
  setNodeImage(n, kUninstall);
  tvTree_NodeClick(n);
}

// A non-null result of addinOf also proves that g_objAddins exists, so it is used below without a
// test.
void frmAddinManager::subRunAddinOption() {
  const cAddin *a = addinOf(tvTree->currentItem());
  if (!a || !a->AddinOption) return;
  const cAddinShortCut option = *a->AddinOption;
  g_objAddins->ExcuteExtenShortcut(option.ClassName, option.ShortCut, a->AddinPath);
}

