/*
 * Lays out a window of installed packages and does the work its subclasses share: prompts, the
 * busy strip, and reading and unpacking a package. The constructor connects the tool-bar actions
 * and tree signals to two pure virtual handlers, through which the subclass takes over.
 * listPackage must run before unpackPackage, since both use the one m_cUnzip and the second
 * unpacks the file the first has set. Unpacking lets window events run in between, so m_unpacking
 * holds off closing until it ends.
 */
#include "extensions/packagemanager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "common/ui/progress.h"
#include "common/ui/webopener.h"
#include "platform/settings.h"
#include "platform/ui/twips.h"

using orvelt::ui::twipsToPixels;

const QString PackageManagerWindow::kDefault = QStringLiteral("Default");

orvelt::PromptAnswer PackageManagerWindow::ask(orvelt::PromptIcon icon, const QString &title,
                                               const QString &text,
                                               orvelt::PromptButtons buttons) {
  orvelt::PromptRequest r;
  // An icon other than Question is sent as type E, whatever it is.
  r.type = icon == orvelt::PromptIcon::Question ? u'Q' : u'E';
  r.icon = icon;
  r.title = title;
  r.text = text;
  r.buttons = buttons;
  return orvelt::prompter().ask(r);
}

void PackageManagerWindow::showFailure(const QString &text) {
  ask(orvelt::PromptIcon::Error, QString::fromUtf8("错误提示"), text);
}

// Runs before the subclass part of the object exists, so the pure virtual handlers must not be
// called yet. The tree therefore stays empty here, and the subclass fills it later.
PackageManagerWindow::PackageManagerWindow(QWidget *parent, const QString &name,
                                           const QString &title,
                                           const std::vector<Command> &commands,
                                           const std::vector<InfoRow> &infoRows,
                                           const QString &moreText, QSize twips)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(name);
  setWindowTitle(title);
  setModal(false);

  tbStandard = new QToolBar(this);
  tbStandard->setObjectName(QStringLiteral("tbStandard"));
  tbStandard->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  tbStandard->setIconSize(QSize(16, 16));
  for (const Command &d : commands) {
    QAction *a = tbStandard->addAction(style()->standardIcon(d.icon), QString::fromUtf8(d.caption));
    a->setObjectName(QString::fromLatin1(d.key));
    a->setShortcut(d.shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    const QString key = QString::fromLatin1(d.key);
    // The key is captured by value, because d refers to the caller's list, which may be gone when
    // the action fires.
    connect(a, &QAction::triggered, this, [this, key] { tbStandard_ButtonClick(key); });
  }

  tvTree = new QTreeWidget(this);
  tvTree->setObjectName(QStringLiteral("tvTree"));
  tvTree->setHeaderHidden(true);
  tvTree->setRootIsDecorated(false);
  tvTree->setFixedWidth(twipsToPixels(2700));
  // Needed beside currentItemChanged, which stays silent when the click lands on the node that is
  // already current.
  connect(tvTree, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem *n, int) { tvTree_NodeClick(n); });
  // Arrow keys move the selection as clicks do.
  connect(tvTree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem *n, QTreeWidgetItem *) {
            // The node is null when the tree is left without a current one.
            if (n) tvTree_NodeClick(n);
          });

  picInfo = new QWidget(this);
  picInfo->setObjectName(QStringLiteral("picInfo"));
  auto *info = new QGridLayout(picInfo);
  info->setContentsMargins(4, 4, 4, 4);
  QFont bold = font();
  bold.setBold(true);
  // Both stay null unless a row carries their name, hence the test of lblDesc below.
  lblVersion = lblDesc = nullptr;
  for (int row = 0; row < int(infoRows.size()); ++row) {
    info->addWidget(new QLabel(QString::fromUtf8(infoRows[size_t(row)].caption), picInfo), row, 0,
                    Qt::AlignTop);
    auto *l = new QLabel(picInfo);
    l->setObjectName(QString::fromLatin1(infoRows[size_t(row)].name));
    l->setFont(bold);
    info->addWidget(l, row, 1);
    if (l->objectName() == QLatin1String("lblVersion")) lblVersion = l;
    if (l->objectName() == QLatin1String("lblDesc")) lblDesc = l;
  }
  if (lblDesc) {
    lblDesc->setWordWrap(true);
    lblDesc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for two lines: with a line spacing of 15 pixels the label is 32 high. A fixed height
    // keeps the layout still while descriptions of different length come and go.
    lblDesc->setFixedHeight(lblDesc->fontMetrics().lineSpacing() * 2 + 2);
  }
  info->setColumnStretch(1, 1);

  picShow = new QWidget(this);
  picShow->setObjectName(QStringLiteral("picShow"));
  imgShow = new QLabel(picShow);
  imgShow->setObjectName(QStringLiteral("imgShow"));
  imgShow->setAlignment(Qt::AlignCenter);
  auto *show = new QVBoxLayout(picShow);
  show->setContentsMargins(0, 0, 0, 0);
  show->addWidget(imgShow);

  lblGetOther = new QLabel(moreText, this);
  lblGetOther->setObjectName(QStringLiteral("lblGetOther"));
  lblGetOther->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
  lblGetOther->setCursor(Qt::PointingHandCursor);
  // Reached by Tab too: Enter or Space opens it as a click does.
  lblGetOther->setFocusPolicy(Qt::StrongFocus);
  // A QLabel has no clicked signal, so eventFilter watches its mouse and key events.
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
  setFixedSize(twipsToPixels(twips.width()), twipsToPixels(twips.height()));

  // Form load.
  m_cUnzip = new cUnzip;
  // Belongs to no layout, because subShowProgress places it over the tree; made after the tree, it
  // is stacked above it.
  picProcess = new ProgressStrip(this);
  picProcess->stop();
  tvTree->setFocus();
}

PackageManagerWindow::~PackageManagerWindow() {
  // Held by a plain pointer, so it has to be deleted here.
  delete m_cUnzip;
}

// The actions are children of the tool bar and carry their key as object name. An unknown key
// gives null.
QAction *PackageManagerWindow::button(const QString &key) const {
  return tbStandard->findChild<QAction *>(key, Qt::FindDirectChildrenOnly);
}

QTreeWidgetItem *PackageManagerWindow::node(const QString &key) const {
  for (int i = 0; i < tvTree->topLevelItemCount(); ++i)
    if (tvTree->topLevelItem(i)->data(0, kKeyRole).toString() == key) return tvTree->topLevelItem(i);
  return nullptr;
}

// The image key is stored too, since an icon does not tell which key it came from.
void PackageManagerWindow::setNodeImage(QTreeWidgetItem *n, const QString &imageKey) {
  n->setIcon(0, ilsTree.icon(imageKey));
  n->setData(0, kImageRole, imageKey);
}

void PackageManagerWindow::lblGetOther_Click() {
  const QString address = orvelt::getSetting(QStringLiteral("Site"), QStringLiteral("MakerAddress"),
                                             QStringLiteral("https://www.orvelt.example"));
  if (!orvelt::ui::openWebAddress(address))
    showFailure(QString::fromUtf8("无法打开网址：") + address);
}

// Returning true ends the event here; whatever is not a release or one of the three keys goes on
// to QDialog.
bool PackageManagerWindow::eventFilter(QObject *watched, QEvent *event) {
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

// Pair each call with subHideProgress, which finds the placeholder by its key kDefault and removes
// it. The placeholder's empty row gives the strip a place at the top of the list without covering
// a package's name.
void PackageManagerWindow::subShowProgress() {
  auto *placeholder = new QTreeWidgetItem(QStringList{QString()});
  placeholder->setData(0, kKeyRole, kDefault);
  {
    const QSignalBlocker quiet(tvTree);
    tvTree->insertTopLevelItem(0, placeholder);
  }
  setNodeImage(placeholder, kDefault);
  picProcess->move(tvTree->geometry().topLeft() + QPoint(twipsToPixels(420), twipsToPixels(75)));
  picProcess->start();
}

void PackageManagerWindow::subHideProgress() {
  picProcess->stop();
  // Deleting the placeholder while it is current would make another node current and run
  // tvTree_NodeClick. If there is no placeholder, node() gives null and the delete does nothing.
  const QSignalBlocker quiet(tvTree);
  delete node(kDefault);
}

void PackageManagerWindow::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  // The corner picture is in no layout, so it is moved by hand: in a window 492 by 307 pixels the
  // label of 12 by 12 goes to 480, 295.
  if (!isMinimized() && imgCorner)
    imgCorner->move(width() - imgCorner->width(), height() - imgCorner->height());
}

void PackageManagerWindow::closeEvent(QCloseEvent *event) {
  // unpackPackage calls processEvents, so a close can arrive in the middle of Unzip. Letting it
  // through could destroy the window, and m_cUnzip with it, while Unzip is still running.
  if (m_unpacking) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

bool PackageManagerWindow::listPackage(const QString &file, const QString &config,
                                       QStringList *folders, QString *why) {
  m_cUnzip->setZipFile(file);
  m_cUnzip->Directory();
  m_cUnzip->GetFilePath(config, *folders);
  // Drops the leading entry, which is not treated as a folder. removeFirst needs a list that is
  // not empty, so this relies on GetFilePath leaving at least one entry even when nothing matches.
  folders->removeFirst();
  if (!m_cUnzip->lastError().isEmpty()) {
    *why = m_cUnzip->lastError();
    return false;
  }
  if (m_cUnzip->blnUnsafe()) {
    *why = m_cUnzip->unsafeReason();
    return false;
  }
  // Without this test a package with no description would pass: its folder list would be empty and
  // the loop below would find nothing to refuse.
  if (!m_cUnzip->IsExistFile(config)) {
    *why = QString::fromUtf8("包中没有") + config;
    return false;
  }
  // A description at the root would make the package's own folder the
  // target; one deeper than a folder would never load.
  for (const QString &f : *folders)
    if (f.isEmpty() || f.contains(u'/')) {
      *why = (f.isEmpty() ? config : f + u'/' + config) +
             QString::fromUtf8("：描述文件只能在包的第一级文件夹中");
      return false;
    }
  // For theme.xml, a folder blue passes, a/blue is refused with a/blue/theme.xml in the reason,
  // and an empty name is refused with theme.xml alone.
  return true;
}

bool PackageManagerWindow::unpackPackage(const QString &folder, const QString &failureText) {
  m_cUnzip->setUnzipFolder(folder);
  m_cUnzip->UseFolderNames = true;
  clsProgressBar bar;
  bar.SetLockSource(this);
  bar.setTitle(QString::fromUtf8("正在解压") + QFileInfo(m_cUnzip->ZipFile()).fileName());
  bar.setMin(0);
  // At least 1, so that a package without files does not give the bar an empty range.
  bar.setMax(float(std::max(1, m_cUnzip->FileCount())));
  bar.Show();
  // The window's events run now and then, not after every small entry.
  QElapsedTimer since;
  since.start();
  int shown = 0;
  // Called by Unzip with the entries done and the total; returning false asks it to stop.
  const auto progress = [&](int done, int total) {
    // Between the first and last call, the bar is updated at most once in 50 ms, but a cancel is
    // still looked at. Skipped entries are not lost: with shown at 10 and done at 25, the next
    // update adds 15.
    if (done != 0 && done != total && since.elapsed() < 50) return !bar.Interrupt();
    since.restart();
    while (shown < done) {
      // ValueAdd gets a short, so a large jump is split: 70000 entries go in as 32767, 32767 and
      // 4466.
      const int step = std::min(done - shown, 32767);
      bar.ValueAdd(short(step));
      shown += step;
    }
    // Lets the progress window repaint and take a click on cancel, which the next line then reads.
    QCoreApplication::processEvents();
    return !bar.Interrupt();
  };
  m_unpacking = true;
  const bool unpacked = m_cUnzip->Unzip(progress);
  m_unpacking = false;
  // A cancel is the user's own choice and gets no message.
  if (!unpacked && !m_cUnzip->cancelled())
    showFailure(failureText + m_cUnzip->ZipFile() + QString::fromUtf8("：") +
                m_cUnzip->lastError());
  return unpacked;
}
