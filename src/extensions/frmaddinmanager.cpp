#include "extensions/frmaddinmanager.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "extensions/core/addins.h"
#include "extensions/core/utility.h"
#include "extensions/open.h"
#include "extensions/utilityui.h"
#include "common/ui/webopener.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "platform/ui/twips.h"

namespace {

using orvelt::ui::twipsToPixels;

const QString kDefault = QStringLiteral("Default");
const QString kUninstall = QStringLiteral("Uninstall");
constexpr int kKeyRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

orvelt::PromptAnswer ask(orvelt::PromptIcon icon, const QString &title, const QString &text,
                         orvelt::PromptButtons buttons = orvelt::PromptButtons::Ok) {
  orvelt::PromptRequest r;
  r.type = icon == orvelt::PromptIcon::Question ? u'Q' : u'E';
  r.icon = icon;
  r.title = title;
  r.text = text;
  r.buttons = buttons;
  return orvelt::prompter().ask(r);
}

void showInvalid() {
  ask(orvelt::PromptIcon::Error, QString::fromUtf8("错误提示"), QString::fromUtf8("插件文件无效！"));
}

void showFailure(const QString &text) {
  ask(orvelt::PromptIcon::Error, QString::fromUtf8("错误提示"), text);
}

QPointer<frmAddinManager> s_manager;

}  // namespace

namespace orvelt::extensions {

QString addinProgramTitle() {
  return QString::fromUtf8("编目");
}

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
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmAddinManager"));
  setWindowTitle(QString::fromUtf8("插件管理器"));
  setModal(false);
  ilsTree.add(kDefault, style()->standardIcon(QStyle::SP_FileIcon));
  ilsTree.add(kUninstall, style()->standardIcon(QStyle::SP_TrashIcon));

  tbStandard = new QToolBar(this);
  tbStandard->setObjectName(QStringLiteral("tbStandard"));
  tbStandard->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbStandard->setIconSize(QSize(16, 16));
  struct Def {
    const char *key, *caption;
    QStyle::StandardPixmap icon;
    QKeySequence shortcut;
  };
  const Def defs[] = {
      {"Install", "安装插件", QStyle::SP_DialogOpenButton, QKeySequence(Qt::Key_Insert)},
      {"UnInstall", "卸载插件", QStyle::SP_TrashIcon, QKeySequence(Qt::Key_Delete)},
      {"Upgrade", "检查更新", QStyle::SP_BrowserReload, QKeySequence()},
      {"Option", "插件选项", QStyle::SP_FileDialogDetailedView, QKeySequence(Qt::Key_F4)},
  };
  for (const Def &d : defs) {
    QAction *a = tbStandard->addAction(style()->standardIcon(d.icon), QString::fromUtf8(d.caption));
    a->setObjectName(QString::fromLatin1(d.key));
    a->setShortcut(d.shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    const QString key = QString::fromLatin1(d.key);
    connect(a, &QAction::triggered, this, [this, key] { tbStandard_ButtonClick(key); });
  }

  tvTree = new QTreeWidget(this);
  tvTree->setObjectName(QStringLiteral("tvTree"));
  tvTree->setHeaderHidden(true);
  tvTree->setRootIsDecorated(false);
  tvTree->setFixedWidth(twipsToPixels(2700));
  connect(tvTree, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem *n, int) { tvTree_NodeClick(n); });
  // Arrow keys move the selection as clicks do.
  connect(tvTree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem *n, QTreeWidgetItem *) {
            if (n) tvTree_NodeClick(n);
          });

  picInfo = new QWidget(this);
  picInfo->setObjectName(QStringLiteral("picInfo"));
  auto *info = new QGridLayout(picInfo);
  info->setContentsMargins(4, 4, 4, 4);
  QFont bold = font();
  bold.setBold(true);
  auto caption = [&](const char *text, int row) {
    auto *l = new QLabel(QString::fromUtf8(text), picInfo);
    info->addWidget(l, row, 0, Qt::AlignTop);
  };
  auto value = [&](const char *name, int row) {
    auto *l = new QLabel(picInfo);
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(bold);
    info->addWidget(l, row, 1);
    return l;
  };
  caption("版本：", 0);
  lblVersion = value("lblVersion", 0);
  caption("提供者：", 1);
  lblProvider = value("lblProvider", 1);
  caption("描述：", 2);
  lblDesc = value("lblDesc", 2);
  lblDesc->setWordWrap(true);
  lblDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblDesc->setFixedHeight(lblDesc->fontMetrics().lineSpacing() * 2 + 2);
  info->setColumnStretch(1, 1);

  picShow = new QWidget(this);
  picShow->setObjectName(QStringLiteral("picShow"));
  imgShow = new QLabel(picShow);
  imgShow->setObjectName(QStringLiteral("imgShow"));
  imgShow->setAlignment(Qt::AlignCenter);
  auto *show = new QVBoxLayout(picShow);
  show->setContentsMargins(0, 0, 0, 0);
  show->addWidget(imgShow);

  lblGetOther = new QLabel(QString::fromUtf8("获取更多的插件"), this);
  lblGetOther->setObjectName(QStringLiteral("lblGetOther"));
  lblGetOther->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
  lblGetOther->setCursor(Qt::PointingHandCursor);
  // Reached by Tab too: Enter or Space opens it as a click does.
  lblGetOther->setFocusPolicy(Qt::StrongFocus);
  lblGetOther->installEventFilter(this);

  imgCorner = new QLabel(this);
  imgCorner->setObjectName(QStringLiteral("imgCorner"));
  imgCorner->setPixmap(style()->standardIcon(QStyle::SP_TitleBarMenuButton).pixmap(12, 12));
  imgCorner->setFixedSize(12, 12);

  auto *right = new QVBoxLayout;
  right->addWidget(picInfo);
  right->addWidget(picShow, 1);
  auto *bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(lblGetOther);
  bottom->addSpacing(14);
  right->addLayout(bottom);
  auto *body = new QHBoxLayout;
  body->addWidget(tvTree);
  body->addLayout(right, 1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 4);
  layout->addWidget(tbStandard);
  layout->addLayout(body, 1);
  setFixedSize(twipsToPixels(7365), twipsToPixels(4605));

  // Form load.
  m_cUnzip = new cUnzip;
  picProcess = new ProgressStrip(this);
  picProcess->stop();
  if (tvTree->topLevelItemCount() == 0) {
    button(QStringLiteral("UnInstall"))->setEnabled(false);
    button(QStringLiteral("Upgrade"))->setEnabled(false);
    button(QStringLiteral("Option"))->setEnabled(false);
  }
  tvTree->setFocus();
}

frmAddinManager::~frmAddinManager() {
  delete m_cUnzip;
}

QAction *frmAddinManager::button(const QString &key) const {
  return tbStandard->findChild<QAction *>(key, Qt::FindDirectChildrenOnly);
}

QTreeWidgetItem *frmAddinManager::node(const QString &key) const {
  for (int i = 0; i < tvTree->topLevelItemCount(); ++i)
    if (tvTree->topLevelItem(i)->data(0, kKeyRole).toString() == key) return tvTree->topLevelItem(i);
  return nullptr;
}

void frmAddinManager::setNodeImage(QTreeWidgetItem *n, const QString &imageKey) {
  n->setIcon(0, ilsTree.icon(imageKey));
  n->setData(0, kImageRole, imageKey);
}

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

cAddin *frmAddinManager::addinOf(QTreeWidgetItem *n) const {
  if (!n || !g_objAddins) return nullptr;
  const QString key = n->data(0, kKeyRole).toString();
  if (!key.startsWith(u'K')) return nullptr;
  return g_objAddins->Item(key.mid(1));
}

void frmAddinManager::subLoadAddinTree() {
  if (!g_objAddins || g_objAddins->Addins().empty()) return;
  const QSignalBlocker quiet(tvTree);
  tvTree->clear();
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
  if (a->DemoPic.isNull())
    imgShow->clear();
  else
    imgShow->setPixmap(QPixmap::fromImage(a->DemoPic).scaled(
        picShow->size().boundedTo(a->DemoPic.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  imgShow->repaint();
}

void frmAddinManager::lblGetOther_Click() {
  const QString address = orvelt::getSetting(QStringLiteral("Site"), QStringLiteral("MakerAddress"),
                                             QStringLiteral("https://www.orvelt.example"));
  if (!orvelt::ui::openWebAddress(address))
    showFailure(QString::fromUtf8("无法打开网址：") + address);
}

bool frmAddinManager::eventFilter(QObject *watched, QEvent *event) {
  if (watched == lblGetOther) {
    if (event->type() == QEvent::MouseButtonRelease) {
      lblGetOther_Click();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent *>(event)->key();
      if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) {
        lblGetOther_Click();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void frmAddinManager::subShowProgress() {
  auto *placeholder = new QTreeWidgetItem(QStringList{QString()});
  placeholder->setData(0, kKeyRole, kDefault);
  {
    const QSignalBlocker quiet(tvTree);
    tvTree->insertTopLevelItem(0, placeholder);
  }
  setNodeImage(placeholder, kDefault);
  const QPoint at = tvTree->geometry().topLeft() + QPoint(twipsToPixels(420), twipsToPixels(75));
  picProcess->move(at);
  picProcess->start();
}

void frmAddinManager::subHideProgress() {
  picProcess->stop();
  const QSignalBlocker quiet(tvTree);
  delete node(kDefault);
}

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
      showInvalid();
      return false;
    }
    if (g_objAddins->Item(probe.ID)) {
      showFailure(QString::fromUtf8("已经安装了标识为") + probe.ID +
                  QString::fromUtf8("的插件，未安装") + probe.Name + QString::fromUtf8("。"));
      return false;
    }
  }
  const QString target = g_objAddins->Path + u'/' + folder;
  if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
    showFailure(QString::fromUtf8("插件目录") + folder + QString::fromUtf8("已经存在，未安装此插件。"));
    return false;
  }
  if (!QDir().rename(stagedFolder, target)) {
    showFailure(QString::fromUtf8("插件目录") + folder + QString::fromUtf8("无法移入插件文件夹。"));
    return false;
  }
  auto addin = std::make_unique<cAddin>();
  if (addin->Initialize(target + u'/' + config, false) < 0) {
    showInvalid();
    return false;
  }
  addin->Status = 0;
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
  QCoreApplication::processEvents();

  m_cUnzip->setZipFile(file);
  m_cUnzip->Directory();
  const QString config = g_objAddins->ConfigFile;
  QStringList folders;
  m_cUnzip->GetFilePath(config, folders);
  folders.removeFirst();
  // A description at the root would make the add-ins folder itself the
  // add-in's folder; one deeper than a folder would never load.
  bool placed = !folders.isEmpty();
  for (const QString &f : folders)
    if (f.isEmpty() || f.contains(u'/')) placed = false;
  if (!m_cUnzip->IsExistFile(config) || m_cUnzip->blnUnsafe() || !placed) {
    subHideProgress();
    showInvalid();
    return;
  }
  if (!QDir().mkpath(g_objAddins->Path)) {
    subHideProgress();
    showFailure(QString::fromUtf8("插件文件夹无法建立：") + g_objAddins->Path);
    return;
  }
  QTemporaryDir staging(g_objAddins->Path + QStringLiteral("/.staging-XXXXXX"));
  if (!staging.isValid()) {
    subHideProgress();
    showFailure(QString::fromUtf8("插件文件夹不能写入：") + g_objAddins->Path);
    return;
  }
  m_cUnzip->setUnzipFolder(staging.path());
  m_cUnzip->UseFolderNames = true;
  const bool unpacked = m_cUnzip->Unzip();
  subHideProgress();
  if (!unpacked) {
    showFailure(QString::fromUtf8("插件文件解压失败：") + m_cUnzip->lastError());
    return;
  }
  folders.removeDuplicates();
  for (const QString &f : folders) installStaged(staging.path(), f);
}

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

void frmAddinManager::subRunAddinOption() {
  const cAddin *a = addinOf(tvTree->currentItem());
  if (!a || !a->AddinOption) return;
  const cAddinShortCut option = *a->AddinOption;
  g_objAddins->ExcuteExtenShortcut(option.ClassName, option.ShortCut);
}

void frmAddinManager::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  if (!isMinimized() && imgCorner)
    imgCorner->move(width() - imgCorner->width(), height() - imgCorner->height());
}
