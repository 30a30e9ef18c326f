/*
 * Asks for a MARC format and three default codes, and keeps a single dialog alive so that the
 * choices carry over between showings. instance() creates it, showModal() loads it on first use
 * and runs it, and the caller then reads the choices through marcType() and the code getters. The
 * list positions double as row numbers in the global code tables, which is how a selection is
 * turned back into a code. Leaving the dialog writes the format and document type to the settings,
 * and destroying a loaded one does so again.
 */
#include "exchange/frmmarctypesel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "common/codetables.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "common/windowglobals.h"
#include "platform/settings.h"

namespace {

// Serves both as the dialog's object name and as the settings section, so changing it loses touch
// with stored choices.
const QString kSection = QStringLiteral("frmMarcTypeSel");

// The QPointer clears itself when the dialog is deleted by any route, so instance() sees null and
// makes a new one instead of returning a dead pointer.
QPointer<frmMarcTypeSel> &theInstance() {
  static QPointer<frmMarcTypeSel> one;
  return one;
}

// The table's names into the list, then the default row, or the first when
// the table is shorter; an empty table is said by name.
bool fill(QComboBox *box, const typSelectResult &table, int defaultIndex, const QString &name) {
  // Rows are added in table order and must stay unsorted, because codeAt uses the list index as
  // the table row. With a default index of 2, a table of two rows selects row 0.
  box->clear();
  for (int i = 0; i < table.lngRecordCount; ++i) box->addItem(table.text(1, i));
  if (box->count() == 0) {
    intShowMsg(u8("E代码表“%1”为空，无法选择。").arg(name));
    return false;
  }
  box->setCurrentIndex(defaultIndex < box->count() ? defaultIndex : 0);
  return true;
}

QString codeAt(const typSelectResult &table, const QComboBox *box) {
  // Column 0 holds the code and column 1 the name shown. An empty list has index -1 and gives an
  // empty string.
  const int i = box->currentIndex();
  return i >= 0 && i < table.lngRecordCount ? table.text(0, i) : QString();
}

}  // namespace

frmMarcTypeSel *frmMarcTypeSel::instance() {
  QPointer<frmMarcTypeSel> &one = theInstance();
  if (!one) {
    one = new frmMarcTypeSel;
    // The program's shutdown unloads it, which remembers its choices once more.
    static QPointer<QCoreApplication> hooked;
    // The dialog has no parent to delete it, so the application's quit signal does. hooked
    // prevents a second connection when the dialog is made again after unloadInstance(), and it
    // turns null with its application, so a new application object is connected afresh.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && hooked != app) {
      hooked = app;
      QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { unloadInstance(); });
    }
  }
  return one;
}

void frmMarcTypeSel::unloadInstance() {
  QPointer<frmMarcTypeSel> &one = theInstance();
  // Deleting runs the destructor, which saves the choices of a loaded dialog; with no instance
  // this does nothing.
  delete one.data();
  one = nullptr;
}

frmMarcTypeSel::frmMarcTypeSel(QWidget *parent) : QDialog(parent) {
  setObjectName(kSection);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  fraMarcType = new QGroupBox(this);
  for (int i = 0; i < 2; ++i) {
    // Sharing fraMarcType as parent makes the two buttons exclusive, which Form_Load relies on
    // when it restores the format.
    optMarcType[i] = new QRadioButton(fraMarcType);
    optMarcType[i]->setObjectName(QStringLiteral("optMarcType%1").arg(i));
  }
  auto *types = new QHBoxLayout(fraMarcType);
  types->addWidget(optMarcType[0]);
  types->addWidget(optMarcType[1]);
  cboDocType = new QComboBox(this);
  cboDocType->setObjectName(QStringLiteral("cboDocType"));
  cboLang = new QComboBox(this);
  cboLang->setObjectName(QStringLiteral("cboLang"));
  cboCountry = new QComboBox(this);
  cboCountry->setObjectName(QStringLiteral("cboCountry"));
  auto *lists = new QGridLayout;
  QComboBox *boxes[3] = {cboDocType, cboLang, cboCountry};
  for (int i = 0; i < 3; ++i) {
    lblTitle[i] = new QLabel(this);
    lblTitle[i]->setBuddy(boxes[i]);
    boxes[i]->setMinimumContentsLength(16);
    lists->addWidget(lblTitle[i], i, 0);
    lists->addWidget(boxes[i], i, 1);
  }
  cmdOK = new QPushButton(this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(fraMarcType);
  layout->addLayout(lists);
  layout->addWidget(buttons);
  subSetCaptions();
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmMarcTypeSel::~frmMarcTypeSel() {
  // The child controls still exist in the destructor body, so their state can be read. A dialog
  // that was never loaded is skipped, or its unset controls would overwrite the stored choices.
  if (m_loaded) Form_Unload();
}

void frmMarcTypeSel::subSetCaptions() {
  setWindowTitle(u8("Marc 类型选择"));
  fraMarcType->setTitle(u8("MARC 类型"));
  optMarcType[0]->setText(QStringLiteral("CN MARC"));
  optMarcType[1]->setText(QStringLiteral("US MARC"));
  lblTitle[0]->setText(u8("文献类型"));
  lblTitle[1]->setText(u8("语种代码"));
  lblTitle[2]->setText(u8("国别代码"));
  cmdOK->setText(u8("确定(&O)"));
  cmdCancel->setText(u8("取消(&C)"));
}

void frmMarcTypeSel::Form_Load() {
  m_loaded = true;
  subSetCaptions();
  bool ok = fill(cboCountry, g_arrCountry, 2, u8("国别代码"));
  // fill() stands before "&& ok" so that it runs even after an earlier failure; the other way
  // round, short-circuiting would leave later lists unfilled and their empty tables unnamed.
  ok = fill(cboLang, g_arrLanguage, 0, u8("语种代码")) && ok;
  ok = fill(cboDocType, g_arrDocType, 1, u8("文献类型")) && ok;
  cmdOK->setEnabled(ok);
  optMarcType[0]->setChecked(true);
  subRestoreControlState(cboDocType);
  // Qt does not let the checked button of an exclusive pair be unchecked on its own. With "False"
  // and "True" stored, this call leaves the first button checked, and checking the second one
  // below makes the switch.
  optMarcType[0]->setChecked(orvelt::getSetting(kSection, QStringLiteral("optMarcType0"),
                                                QStringLiteral("1")) != u"False");
  const QString us = orvelt::getSetting(kSection, QStringLiteral("optMarcType1"),
                                        QStringLiteral("0"));
  if (us == u"True") optMarcType[1]->setChecked(true);
  adjustSize();
  subCenterForm(this);
}

bool frmMarcTypeSel::showModal(QWidget *over) {
  Q_UNUSED(over);
  // Cleared before the dialog runs, so any exit that does not go through OK reads as a refusal.
  g_blnDlgOK = false;
  if (!m_loaded) Form_Load();
  exec();
  return g_blnDlgOK;
}

void frmMarcTypeSel::remember() {
  // The language and country are not stored; they last as long as the instance does.
  subSaveControlState(cboDocType);
  orvelt::saveSetting(kSection, QStringLiteral("optMarcType0"),
                      optMarcType[0]->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
  orvelt::saveSetting(kSection, QStringLiteral("optMarcType1"),
                      optMarcType[1]->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

void frmMarcTypeSel::cmdOK_Click() {
  remember();
  // Set before done(), which ends the exec() in showModal; the flag is returned right after that.
  g_blnDlgOK = true;
  hide();
  done(Accepted);
}

void frmMarcTypeSel::cmdCancel_Click() {
  remember();
  g_blnDlgOK = false;
  hide();
  done(Rejected);
}

// QDialog also calls this when the window is closed. cmdCancel_Click ends in done(), not in
// reject(), so there is no recursion.
void frmMarcTypeSel::reject() {
  // Escape leaves as Cancel does.
  cmdCancel_Click();
}

void frmMarcTypeSel::Form_Unload() {
  remember();
  // Keeps the destructor from saving a second time, and makes the next showModal() load again.
  m_loaded = false;
}

QString frmMarcTypeSel::marcType() const {
  return optMarcType[0]->isChecked() ? QStringLiteral("C") : QStringLiteral("U");
}
QString frmMarcTypeSel::docTypeCode() const {
  return codeAt(g_arrDocType, cboDocType);
}
QString frmMarcTypeSel::langCode() const {
  return codeAt(g_arrLanguage, cboLang);
}
QString frmMarcTypeSel::countryCode() const {
  return codeAt(g_arrCountry, cboCountry);
}
