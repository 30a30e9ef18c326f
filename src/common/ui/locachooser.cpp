/*
 * Runs the load, build and close cycle shared by the location choosers. The first show calls
 * Form_Load, which reads the locations and restores the options, then Form_Activate, which builds
 * the tree; a later change of option goes to the derived optGroup_Click, which has subFillLocaTree
 * build it again. A build replaces the items of trvLoca and the key index m_nodes together, and
 * m_filling tells handlers to ignore changes made meanwhile. Accepting and rejecting both end in
 * done, where the options are saved.
 */
#include "common/ui/locachooser.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/environment.h"
#include "common/ui/formhelpers.h"
#include "common/windowglobals.h"
#include "common/windowregistry.h"
#include "platform/settings.h"

namespace orvelt::ui {

namespace {

enum Role { KeyRole = Qt::UserRole + 1, ImageRole };

// The pictures of imlLoca by name.
QIcon imageIcon(const QString &image) {
  QStyle *style = QApplication::style();
  if (image == QLatin1String("head")) return style->standardIcon(QStyle::SP_ComputerIcon);
  if (image == QLatin1String("virtual")) return style->standardIcon(QStyle::SP_DirIcon);
  return style->standardIcon(QStyle::SP_FileIcon);
}

const char *const kGroupCaptions[] = {"虚拟分组", "校区", "分馆"};

}  // namespace

// The derived class must set the dialog's layout and place selectPage, cmdOK and cmdCancel in it;
// here they are only created.
LocaChooser::LocaChooser(const QString &name, bool multiple, QWidget *parent)
    : QDialog(parent), m_multiple(multiple) {
  setObjectName(name);
  orvelt::WindowRegistry::add(this);
  setWindowTitle(QString::fromUtf8("选择馆藏地"));

  m_selectPage = new QWidget(this);
  trvLoca = new QTreeWidget(m_selectPage);
  trvLoca->setObjectName(QStringLiteral("trvLoca"));
  trvLoca->setHeaderHidden(true);
  trvLoca->setColumnCount(1);
  trvLoca->setSelectionMode(QAbstractItemView::SingleSelection);
  trvLoca->setUniformRowHeights(true);
  auto *groups = new QButtonGroup(this);
  auto *options = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    QRadioButton *b = new QRadioButton(QString::fromUtf8(kGroupCaptions[i]), m_selectPage);
    b->setObjectName(QStringLiteral("optGroup"));
    b->setProperty("index", i);
    groups->addButton(b, i);
    options->addWidget(b);
    optGroup[size_t(i)] = b;
  }
  options->addStretch();
  optGroup[0]->setChecked(true);
  // Shown when the window loads, where parameter 47 asks for branches.
  optGroup[2]->setVisible(false);
  auto *page = new QVBoxLayout(m_selectPage);
  page->setContentsMargins(0, 0, 0, 0);
  page->addLayout(options);
  page->addWidget(trvLoca, 1);

  cmdOK = new QPushButton(QString::fromUtf8("确认(&O)"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdOK->setAutoDefault(true);
  cmdCancel = new QPushButton(QString::fromUtf8("取消(&C)"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);

  connect(groups, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    // A switch raises this twice, off for the old option and on for the new; the first is dropped.
    // Nothing runs before the first build, so restoring the options cannot start one.
    if (on && !m_filling && m_built) optGroup_Click(id);
  });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, &LocaChooser::cmdCancel_Click);
}

LocaChooser::~LocaChooser() {
  orvelt::WindowRegistry::remove(this);
}

QString LocaChooser::strNodeKey(const QTreeWidgetItem *node) {
  return node ? node->data(0, KeyRole).toString() : QString();
}

QString LocaChooser::strNodeImage(const QTreeWidgetItem *node) {
  return node ? node->data(0, ImageRole).toString() : QString();
}

QTreeWidgetItem *LocaChooser::node(const QString &key) const {
  return m_nodes.value(key, nullptr);
}

int LocaChooser::intGroupCol() const {
  if (optGroup[0]->isChecked()) return kGroupByGroup;
  if (optGroup[1]->isChecked()) return kGroupByCampus;
  return kGroupByBranch;
}

void LocaChooser::showEvent(QShowEvent *event) {
  // Showing the same object again keeps its data and tree, because neither flag is ever reset; a
  // fresh read of the locations needs a new chooser.
  if (!m_loaded) Form_Load();
  // The tree is built when the window first comes up; later activations
  // (back from a message box) keep it, checks and selection with it.
  if (!m_built) Form_Activate();
  QDialog::showEvent(event);
}

void LocaChooser::Form_Load() {
  m_loaded = true;
  g_blnDlgOK = false;
  subCenterForm(this);
  // Kept before the user can change anything, for a Cancel that gives the list back.
  strOriLocaList = strInputList();
  const bool branches = varGetSysPara(47).toString() == QLatin1String("1");
  optGroup[2]->setVisible(branches);
  intLoadLocaChooserData(strOperType, blnWkrLoca, m_multiple, m_data);
  {
    const QSignalBlocker quiet(trvLoca);
    m_filling = true;
    const bool defaults[] = {true, false, false};
    // The buttons exclude each other, so the last one restored as true wins: with nothing saved
    // that is option 0, with False, True, False it is option 1.
    for (int i = 0; i < 3; ++i)
      if (restoredOption(QStringLiteral("optGroup%1").arg(i), defaults[i]))
        optGroup[size_t(i)]->setChecked(true);
    // A grouping whose option is hidden is not the one shown.
    if (!branches && optGroup[2]->isChecked()) optGroup[0]->setChecked(true);
    m_filling = false;
  }
  subLoadFace();
}

void LocaChooser::Form_Activate() {
  subFillLocaTree(intGroupCol());
}

void LocaChooser::subFillLocaTree(int groupCol) {
  const QVector<LocaTreeNode> nodes = arrLocaTree(
      m_data, groupCol, m_multiple, varGetSysPara(1).toString(), setCheckedCodes());
  m_filling = true;
  {
    const QSignalBlocker quiet(trvLoca);
    trvLoca->clear();
    // The items are deleted by now, so the index must go too; pointers taken from node() are dead
    // after a rebuild.
    m_nodes.clear();
    QTreeWidgetItem *root = nullptr;
    QVector<QTreeWidgetItem *> expand;
    // The style makes an icon afresh on each call: three, shared.
    const QIcon head = imageIcon(QStringLiteral("head")), group = imageIcon(QStringLiteral("virtual")),
                real = imageIcon(QStringLiteral("real"));
    for (const LocaTreeNode &n : nodes) {
      auto *item = new QTreeWidgetItem(QStringList{n.text});
      item->setData(0, KeyRole, n.key);
      item->setData(0, ImageRole, n.image);
      item->setIcon(0, n.image == QLatin1String("head")      ? head
                       : n.image == QLatin1String("virtual") ? group
                                                             : real);
      if (m_multiple) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, n.checked ? Qt::Checked : Qt::Unchecked);
      }
      // A parent must come before its children in nodes, because it is looked up among the items
      // made so far. The node without a parent becomes the top of the tree.
      if (n.parent.isEmpty())
        root = item;
      else
        m_nodes.value(n.parent)->addChild(item);
      m_nodes.insert(n.key, item);
      if (n.expanded) expand << item;
    }
    // The whole tree goes in at once; nodes expand once they are in it.
    if (root) trvLoca->addTopLevelItem(root);
    for (QTreeWidgetItem *item : expand) item->setExpanded(true);
  }
  m_built = true;
  // Lowered before subTreeFilled, so that what a derived class selects there is handled like a
  // click by the user.
  m_filling = false;
  subTreeFilled();
}

void LocaChooser::cmdCancel_Click() {
  reject();
}

void LocaChooser::reject() {
  // The globals are settled before QDialog::reject, which goes through done and ends the modal
  // loop.
  subWriteCancel();
  g_blnDlgOK = false;
  QDialog::reject();
}

// A chooser that was never loaded saves nothing: its buttons still hold the constructor's
// defaults, which would overwrite the remembered choices.
void LocaChooser::done(int result) {
  // Form_Unload: the options are kept for the next opening.
  if (m_loaded) {
    orvelt::SettingsBatch batch;
    for (int i = 0; i < 3; ++i)
      saveOption(QStringLiteral("optGroup%1").arg(i), optGroup[size_t(i)]->isChecked());
    subSaveFace();
  }
  QDialog::done(result);
}

void LocaChooser::saveOption(const QString &key, bool on) const {
  // The object name is the section, so the two choosers remember their options apart.
  orvelt::saveSetting(objectName(), key, on ? QStringLiteral("True") : QStringLiteral("False"));
}

bool LocaChooser::restoredOption(const QString &key, bool defaultValue) const {
  // An absent or unrecognised value gives the default, not false.
  const QString v = orvelt::getSetting(objectName(), key);
  if (v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  if (v.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
  return defaultValue;
}

}  // namespace orvelt::ui
