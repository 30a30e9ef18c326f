/*
 * Lets the user choose search targets and conditions for a linked Z39.50 search, and keeps one
 * window alive for that between uses. Form_Load fills the lists and the tree and restores the
 * saved choices. cmdSearch_Click puts the targets into the immediate search set, writes the
 * conditions as a string of flags to g_strDlgResult, sets g_blnDlgOK and hides the window.
 * z39AutoCond creates the window hidden and already loaded, so its state can be used before it is
 * ever shown.
 */
#include "remote/frmz39autocond.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/z39targettree.h"
#include "common/windowglobals.h"
#include "platform/settings.h"
#include "remote/core/z39config.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Serves as the object name and as the settings section, so changing it would lose the saved
// choices.
const QString kSection = u"frmZ39AutoCond"_s;
// The literal "00000" in cmdSearch_Click has this many digits; the two must change together.
constexpr int kAttributesOffered = 5;

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption) {
  auto *c = new QCheckBox(caption, parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

void saveCheck(QCheckBox *c) {
  orvelt::saveSetting(kSection, c->objectName(), c->isChecked() ? u"1"_s : u"0"_s);
}
void restoreCheck(QCheckBox *c, const QString &fallback = u"0"_s) {
  // Everything but "0" counts as ticked. A setting never saved takes the fallback, which leaves
  // the box off except for chkSelf, where "1" is passed.
  c->setChecked(orvelt::getSetting(kSection, c->objectName(), fallback).trimmed() != u"0"_s);
}

}  // namespace

frmZ39AutoCond::frmZ39AutoCond(QWidget *parent) : QWidget(parent) {
  setObjectName(kSection);
  setWindowTitle(u"Z39.50关联设置"_s);
  chkMainLib = checkBox(this, "chkMainLib", u"本地"_s);
  chkAsordLib = checkBox(this, "chkAsordLib", u"套录"_s);
  lblZ3950 = new QLabel(u"Z3950"_s, this);
  lblZ3950->setObjectName(u"lblZ3950"_s);
  trvAddress = new orvelt::ui::Z39TargetTree(this);
  lstFavorite = new QListWidget(this);
  lstFavorite->setObjectName(u"lstFavorite"_s);
  lstStra = new QListWidget(this);
  lstStra->setObjectName(u"lstStra"_s);
  chkSameDoc = checkBox(this, "chkSameDoc", u"仅限相同文献类型"_s);
  chkSelf = checkBox(this, "chkSelf", u"不包含原MARC(查重)"_s);
  chkWindow = checkBox(this, "chkWindow", u"新窗口自动纵向平铺"_s);
  cmdSearch = new QPushButton(u"确定(&O)"_s, this);
  cmdSearch->setObjectName(u"cmdSearch"_s);
  cmdSearch->setDefault(true);
  cmdExit = new QPushButton(u"退出(&X)"_s, this);
  cmdExit->setObjectName(u"cmdExit"_s);

  // The targets on a white panel, the tree below them.
  auto *panel = new QWidget(this);
  panel->setAutoFillBackground(true);
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, Qt::white);
  panel->setPalette(pal);
  auto *pv = new QVBoxLayout(panel);
  pv->setContentsMargins(4, 4, 4, 4);
  chkMainLib->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
  chkAsordLib->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
  lblZ3950->setPixmap(QPixmap());
  pv->addWidget(chkMainLib);
  pv->addWidget(chkAsordLib);
  pv->addWidget(lblZ3950);

  auto *left = new QVBoxLayout;
  left->addWidget(panel);
  left->addWidget(trvAddress, 1);
  auto *right = new QVBoxLayout;
  right->addWidget(new QLabel(u"最爱"_s, this));
  right->addWidget(lstFavorite, 1);
  right->addWidget(new QLabel(u"查询条件"_s, this));
  right->addWidget(lstStra, 1);
  right->addWidget(chkSameDoc);
  right->addWidget(chkSelf);
  right->addWidget(chkWindow);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdSearch);
  buttons->addWidget(cmdExit);
  right->addLayout(buttons);
  auto *top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(right, 1);
  resize(560, 420);

  connect(lstFavorite, &QListWidget::itemClicked, this, [this] { lstFavorite_Click(); });
  // One action may send both signals; applying the same favourite twice gives the same result.
  connect(lstFavorite, &QListWidget::itemActivated, this, [this] { lstFavorite_Click(); });
  connect(cmdSearch, &QPushButton::clicked, this, [this] { cmdSearch_Click(); });
  connect(cmdExit, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
}

void frmZ39AutoCond::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!m_loaded) Form_Load();
  // Each show withdraws an earlier confirmation, while the lists are loaded only once.
  g_blnDlgOK = false;
}

void frmZ39AutoCond::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) g_blnDlgOK = false;
}

void frmZ39AutoCond::Form_Load() {
  m_loaded = true;
  g_blnDlgOK = false;
  intLoadZ3950Favor();
  lstFavorite->clear();
  // Entry 0 is the immediate set that cmdSearch_Click fills, so it is not listed. List row 0 is
  // therefore entry 1.
  for (int i = 1; i < g_typSearchSet.size(); ++i) lstFavorite->addItem(g_typSearchSet[i].strSetName);
  lstStra->clear();
  for (int i = 0; i < kAttributesOffered && i < g_typZ39Attr.size(); ++i) {
    auto *item = new QListWidgetItem(g_typZ39Attr[i].strAttrName, lstStra);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const bool on = orvelt::getSetting(kSection, u"lstStra"_s + QString::number(i)) == u"True"_s;
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  // The tree has to be filled before the saved databases are chosen in it below.
  trvAddress->intFillTargetTree();
  restoreCheck(chkMainLib);
  restoreCheck(chkAsordLib);
  const QString saved = orvelt::getSetting(kSection, u"Z39Address"_s);
  // The saved text looks like "site1/db1,site2/db2,"; the empty part after the last comma is
  // skipped. Each entry is split at its first slash, and one without a slash is passed over.
  for (const QString &entry : saved.split(u',', Qt::SkipEmptyParts)) {
    const qsizetype slash = entry.indexOf(u'/');
    if (slash < 0) continue;
    trvAddress->blnChooseByName(entry.left(slash), entry.mid(slash + 1));
  }
  restoreCheck(chkSameDoc);
  restoreCheck(chkSelf, u"1"_s);
  restoreCheck(chkWindow);
}

void frmZ39AutoCond::subRefillTargets() {
  // The names are taken before the refill, which rebuilds the tree. The result of choosing is
  // ignored, so a database that is gone does not keep the others from being chosen again.
  const QStringList chosen = trvAddress->chosenNames();
  trvAddress->intFillTargetTree();
  for (const QString &entry : chosen) {
    const qsizetype slash = entry.indexOf(u'/');
    if (slash >= 0) trvAddress->blnChooseByName(entry.left(slash), entry.mid(slash + 1));
  }
}

void frmZ39AutoCond::lstFavorite_Click() {
  const int row = lstFavorite->currentRow();
  if (row < 0 || row + 1 >= g_typSearchSet.size()) return;
  const typSearchSet &set = g_typSearchSet[row + 1];
  // Both are cleared first, so the favourite replaces the earlier choice instead of adding to it.
  // In its comma-separated items "$$$" stands for the 本地 box and "###" for the 套录 box.
  chkMainLib->setChecked(false);
  chkAsordLib->setChecked(false);
  for (const QString &item : set.strSetItems.split(u',')) {
    if (item == u"$$$"_s) chkMainLib->setChecked(true);
    if (item == u"###"_s) chkAsordLib->setChecked(true);
  }
  trvAddress->subApplyItems(set.strSetItems);
}

void frmZ39AutoCond::cmdSearch_Click() {
  // Without the load the condition list would be empty and every flag would come out as 0.
  if (!m_loaded) Form_Load();
  g_blnDlgOK = false;
  const QVector<orvelt::z39::ChosenDb> dbs = trvAddress->chosenDatabases();
  if (!chkMainLib->isChecked() && !chkAsordLib->isChecked() && dbs.isEmpty()) {
    g_typSearchSet[0].strSetName = QString::fromUtf16(orvelt::z39::kImmediateSetName);
    intShowMsg(u"I请选择Z39.50站点"_s);
    return;
  }
  // The set is filled before the conditions are checked. If none is ticked the set stays filled,
  // but g_blnDlgOK stays false.
  orvelt::z39::subFillImmediateSet(chkMainLib->isChecked(), chkAsordLib->isChecked(), dbs);
  QString flags;
  for (int i = 0; i < kAttributesOffered; ++i) {
    const QListWidgetItem *item = lstStra->item(i);
    // With fewer than five attributes item() returns null for the missing rows, and they count as
    // not ticked.
    flags += item && item->checkState() == Qt::Checked ? u'1' : u'0';
  }
  if (flags == u"00000"_s) {
    intShowMsg(u"I请选择查询条件"_s);
    return;
  }
  // The finished string has seven digits: five conditions, same document type, exclude the
  // original. With the first and third conditions and only the last box ticked it is "1010001".
  flags += chkSameDoc->isChecked() ? u'1' : u'0';
  flags += chkSelf->isChecked() ? u'1' : u'0';
  g_strDlgResult = flags;
  g_blnDlgOK = true;
  subSaveConditionState();
  // Inside the main window the frame has to be hidden, or it would stay behind empty. The window
  // is hidden, not closed, so that it and its choices remain for the next use.
  if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
    sub->hide();
  else
    hide();
}

void frmZ39AutoCond::cmdExit_Click() {
  // Nothing is saved or confirmed here; the choices stay in the hidden window and are saved when
  // it is closed or next confirmed.
  if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
    sub->hide();
  else
    hide();
}

void frmZ39AutoCond::subSaveConditionState() {
  for (int i = 0; i < kAttributesOffered; ++i) {
    const QListWidgetItem *item = lstStra->item(i);
    orvelt::saveSetting(kSection, u"lstStra"_s + QString::number(i),
                        item && item->checkState() == Qt::Checked ? u"True"_s : u"False"_s);
  }
  saveCheck(chkMainLib);
  saveCheck(chkAsordLib);
  // By name: a database is found again after the sites changed.
  QString saved;
  for (const QString &name : trvAddress->chosenNames()) saved += name + u',';
  orvelt::saveSetting(kSection, u"Z39Address"_s, saved);
  saveCheck(chkSameDoc);
  saveCheck(chkSelf);
  saveCheck(chkWindow);
}

bool frmZ39AutoCond::blnTileNewWindow() const {
  return chkWindow->isChecked();
}

void frmZ39AutoCond::closeEvent(QCloseEvent *event) {
  // A window that was never loaded has empty controls, and saving them would overwrite the stored
  // choices.
  if (m_loaded) subSaveConditionState();
  QWidget::closeEvent(event);
}

namespace orvelt::remote {

namespace {
// Becomes null by itself when the window is deleted, and the next call of z39AutoCond then makes a
// new one.
QPointer<frmZ39AutoCond> s_open;
}

frmZ39AutoCond *z39AutoCond() {
  if (s_open) return s_open;
  auto *w = new frmZ39AutoCond;
  s_open = w;
  w->setAttribute(Qt::WA_DeleteOnClose);
  if (QMdiArea *area = ui::mainWindowServices().mdiArea()) {
    QMdiSubWindow *sub = area->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Hidden at once, so that fetching the window does not bring it up; showZ39AutoCond does that.
    sub->hide();
  }
  // Loaded here, not left to the first show; m_loaded then keeps showEvent from loading again over
  // the user's choices.
  w->Form_Load();
  return w;
}

void showZ39AutoCond() {
  frmZ39AutoCond *w = z39AutoCond();
  if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) {
    // A minimized frame would otherwise only be shown as its title bar.
    if (sub->isMinimized()) sub->showNormal();
    sub->show();
    if (sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    sub->raise();
    return;
  }
  w->show();
  w->raise();
}

}  // namespace orvelt::remote
