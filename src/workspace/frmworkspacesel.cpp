/*
 * Lets the worker pick an owner and then pick or type a work-space name, and hands the choice back
 * in g_blnDlgOK, g_strWsWorker and g_strWsCataNo. Form_Load fills the owners once per instance;
 * Form_Activate runs at each showing, reloads the names and selects the one remembered in the
 * settings. The name box reports real picks, which m_blnTyped turns into the picked-or-typed
 * decision that OK needs, because an unpicked name is created first.
 */
#include "workspace/frmworkspacesel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/windowglobals.h"
#include "workspace/core/workspacestore.h"

namespace ws = orvelt::workspace;

namespace {
// The QPointer turns null by itself when the dialog is deleted, whether by unload or by the close
// box, so instance() then builds and loads a fresh one.
QPointer<frmWorkSpaceSel> g_frmWorkSpaceSel;

}  // namespace

WorkSpaceNameBox::WorkSpaceNameBox(QWidget *parent) : QComboBox(parent) {
  // Qt can emit activated for typed text that matches an item as well, so the signal is passed on
  // only while one of the handlers below has marked a pick.
  connect(this, &QComboBox::activated, this, [this] {
    if (m_blnPicking) emit picked();
  });
}

void WorkSpaceNameBox::hidePopup() {
  // An item chosen in the popup is activated right after the popup hides.
  m_blnPicking = true;
  QComboBox::hidePopup();
  // The zero timer clears the mark after the pending activation has been delivered. It also clears
  // it when the popup was dismissed without a choice, so a name typed later is not taken for a
  // pick.
  QTimer::singleShot(0, this, [this] { m_blnPicking = false; });
}

void WorkSpaceNameBox::keyPressEvent(QKeyEvent *event) {
  const bool moves = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                     event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
  // The base handler emits activated before it returns, so the mark needs to hold just for that
  // call. Enter leaves it false: confirming a typed name is no pick.
  m_blnPicking = moves;
  QComboBox::keyPressEvent(event);
  m_blnPicking = false;
}

void WorkSpaceNameBox::wheelEvent(QWheelEvent *event) {
  m_blnPicking = true;
  QComboBox::wheelEvent(event);
  m_blnPicking = false;
}

frmWorkSpaceSel *frmWorkSpaceSel::instance() {
  if (!g_frmWorkSpaceSel) {
    g_frmWorkSpaceSel = new frmWorkSpaceSel;
    // Loaded until the program ends.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_frmWorkSpaceSel.data(),
                     [] { unload(); });
    g_frmWorkSpaceSel->Form_Load();
  }
  return g_frmWorkSpaceSel;
}

void frmWorkSpaceSel::unload() {
  delete g_frmWorkSpaceSel.data();
}

frmWorkSpaceSel::frmWorkSpaceSel()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmWorkSpaceSel"));
  setWindowTitle(u8("选择工作区"));
  setModal(true);
  lblWorker = new QLabel(u8("工  号"));
  lblCataNo = new QLabel(u8("工作区"));
  cboWorker = new QComboBox;
  cboWorker->setObjectName(QStringLiteral("cboWorker"));
  cboWorker->setEditable(false);
  cboCataNo = new WorkSpaceNameBox;
  cboCataNo->setObjectName(QStringLiteral("cboCataNo"));
  cboCataNo->setEditable(true);
  // The box neither completes nor adds what is typed: a typed name stays
  // typed, also when it equals a listed one.
  cboCataNo->setInsertPolicy(QComboBox::NoInsert);
  cboCataNo->setDuplicatesEnabled(true);
  cboCataNo->setCompleter(nullptr);
  cboCataNo->lineEdit()->setMaxLength(ws::kWorkSpaceNameMax);
  lblWorker->setBuddy(cboWorker);
  lblCataNo->setBuddy(cboCataNo);
  chkTimeLimit = new QCheckBox(u8("最近的工作区"));
  chkTimeLimit->setObjectName(QStringLiteral("chkTimeLimit"));
  chkTimeLimit->setChecked(true);
  cmdOK = new QPushButton(u8("确认"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(u8("取消"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);

  auto *grid = new QGridLayout;
  grid->addWidget(lblWorker, 0, 0);
  grid->addWidget(cboWorker, 0, 1);
  grid->addWidget(lblCataNo, 1, 0);
  grid->addWidget(cboCataNo, 1, 1);
  grid->addWidget(chkTimeLimit, 2, 1);
  grid->setColumnStretch(1, 1);
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addWidget(buttons);
  setFixedSize(320, 160);
  setTabOrder(cboWorker, cboCataNo);
  setTabOrder(cboCataNo, chkTimeLimit);
  setTabOrder(chkTimeLimit, cmdOK);
  setTabOrder(cmdOK, cmdCancel);

  // currentIndexChanged also fires for changes made by code, which is why Form_Load blocks the
  // box's signals; clicked on the check box comes from the user's action.
  connect(cboWorker, &QComboBox::currentIndexChanged, this, [this] { subLoadCataNo(); });
  connect(chkTimeLimit, &QCheckBox::clicked, this, [this] { subLoadCataNo(); });
  connect(cboCataNo->lineEdit(), &QLineEdit::textEdited, this, [this] { m_blnTyped = true; });
  connect(cboCataNo, &WorkSpaceNameBox::picked, this, [this] { m_blnTyped = false; });
  connect(cmdOK, &QPushButton::clicked, this, &frmWorkSpaceSel::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmWorkSpaceSel::cmdCancel_Click);
}

void frmWorkSpaceSel::Form_Load() {
  subCenterForm(this, false);
  g_blnDlgOK = false;
  QStringList owners;
  // A failed read is shown; the logged-in worker can still name a new one.
  if (ws::intLoadWorkSpaceOwners(owners) != 0) {
    LIB_ReportError();
    owners.clear();
  }
  const QString me = varGetSysValue(4).toString();
  // Without the block, clearing, filling and selecting could each start a query for names.
  // Form_Activate loads them once the owner is settled.
  QSignalBlocker block(cboWorker);
  cboWorker->clear();
  cboWorker->addItems(owners);
  // A worker who owns nothing yet is appended: with owners A and C and worker B, indexOf gives -1,
  // B is added third and at becomes 2.
  int at = int(owners.indexOf(me));
  if (at < 0) {
    cboWorker->addItem(me);
    at = cboWorker->count() - 1;
  }
  cboWorker->setCurrentIndex(at);
}

void frmWorkSpaceSel::subLoadCataNo() {
  QStringList names;
  if (ws::intLoadWorkSpaceNames(cboWorker->currentText(), chkTimeLimit->isChecked(), names) != 0) {
    LIB_ReportError();
    names.clear();
  }
  cboCataNo->clear();
  cboCataNo->addItems(names);
  // Adding items to an empty box selects the first one. Resetting to -1 and clearing the text
  // keeps OK from taking a name nobody chose.
  cboCataNo->setCurrentIndex(-1);
  cboCataNo->setEditText(QString());
  m_blnTyped = false;
}

void frmWorkSpaceSel::Form_Activate() {
  subLoadCataNo();
  const QString remembered =
      orvelt::storedSettingValue(QStringLiteral("WorkSpaceCataNo")).toString();
  if (remembered.isEmpty()) return;
  const int at = cboCataNo->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
  // Selecting by index leaves m_blnTyped false, so a remembered name counts as picked and is not
  // created again. A name missing from the current list leaves the box empty.
  if (at >= 0) cboCataNo->setCurrentIndex(at);
}

bool frmWorkSpaceSel::blnPicked() const {
  const int at = cboCataNo->currentIndex();
  // The text comparison catches an index that stays on an item while the text has changed;
  // m_blnTyped catches typed text that equals that item.
  return !m_blnTyped && at >= 0 && cboCataNo->currentText() == cboCataNo->itemText(at);
}

void frmWorkSpaceSel::cmdOK_Click() {
  const QString name = cboCataNo->currentText().trimmed();
  if (name.isEmpty()) return;
  const QString fault = ws::strWorkSpaceNameFault(name);
  if (!fault.isEmpty()) {
    intShowMsg(fault);
    return;
  }
  // The results are set before the creation is tried. If it fails, the dialog stays open, where a
  // further OK sets them anew and Cancel or the close box clears them.
  g_blnDlgOK = true;
  g_strWsWorker = cboWorker->currentText().trimmed();
  g_strWsCataNo = name;
  if (!blnPicked() && ws::intCreateChosenWorkSpace(name) != 0) {
    LIB_ReportError();
    return;
  }
  orvelt::settings().setAndSave(QStringLiteral("WorkSpaceCataNo"), name);
  QDialog::accept();
}

void frmWorkSpaceSel::cmdCancel_Click() {
  g_blnDlgOK = false;
  g_strWsWorker.clear();
  g_strWsCataNo.clear();
  QDialog::reject();
}

void frmWorkSpaceSel::reject() {
  cmdCancel_Click();
}

void frmWorkSpaceSel::closeEvent(QCloseEvent *event) {
  // Whatever an earlier use left, the close box chose nothing.
  cmdCancel_Click();
  event->accept();
  // Deletion is deferred because the dialog is still inside its own event handler, and inside
  // exec() when shown by blnChoose.
  deleteLater();
}

bool frmWorkSpaceSel::blnChoose() {
  Form_Activate();
  exec();
  // Just globals are read after exec(), since the close box may have scheduled this object for
  // deletion.
  return g_blnDlgOK && !g_strWsWorker.isEmpty() && !g_strWsCataNo.isEmpty();
}
