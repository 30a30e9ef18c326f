/*
 * Searches the class-serial table, lists the result in a grid, and hands adding, changing and
 * deleting to shared helpers. A search builds its SQL from the typed text and the two filter
 * lists, keeps the rows in m_found and shows them in spdClass. The helpers get the grid together
 * with m_found, so the two must always describe the same rows in the same order. After an edit the
 * search runs again to bring both up to date. Loading happens once, at the first show.
 */
#include "holdings/callno/frmclsman.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/codetables.h"
#include "common/db.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "holdings/callno/classserial.h"
#include "holdings/callno/classserialrows.h"
#include "holdings/callno/codelists.h"
#include "common/ui/namedcontrol.h"

using orvelt::callno::chosenCode;
using orvelt::ui::namedButton;
using orvelt::callno::fillCodeNames;
using orvelt::callno::named;

frmClsMan::frmClsMan(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmClsMan"));
  orvelt::ui::mainWindowServices().addWindow(this);
  setWindowTitle(QString::fromUtf8("分类号种次号管理"));

  lblTitle = named(new QLabel(QString::fromUtf8("请输入需要检索类号:")), "lblTitle");
  txtClass = named(new QLineEdit, "txtClass");
  cboDocType = named(new QComboBox, "cboDocType");
  cboGrp = named(new QComboBox, "cboGrp");
  cmdSearch = namedButton("cmdSearch", u8("检索(&S)"));
  spdClass = named(new orvelt::ui::OGrid, "spdClass");
  cmdAdd = namedButton("cmdAdd", u8("新增(&N)"));
  cmdModify = namedButton("cmdModify", u8("修改(&M)"));
  cmdDel = namedButton("cmdDel", u8("删除(&D)"));
  cmdExit = namedButton("cmdExit", u8("退出(&X)"));
  orvelt::callno::initClassSerialGrid(spdClass);
  lblTitle->setBuddy(txtClass);

  auto *top = new QHBoxLayout;
  top->addWidget(lblTitle);
  top->addWidget(txtClass, 1);
  top->addWidget(cboDocType);
  top->addWidget(cboGrp);
  top->addWidget(cmdSearch);
  auto *commands = new QHBoxLayout;
  commands->addStretch();
  for (QPushButton *b : {cmdAdd, cmdModify, cmdDel, cmdExit}) commands->addWidget(b);
  auto *all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addWidget(spdClass, 1);
  all->addLayout(commands);
  resize(640, 420);

  connect(txtClass, &QLineEdit::textChanged, this,
          [this](const QString &text) { cmdSearch->setEnabled(!text.trimmed().isEmpty()); });
  // The search is the window's default command.
  connect(txtClass, &QLineEdit::returnPressed, this, [this] {
    if (cmdSearch->isEnabled()) cmdSearch_Click();
  });
  connect(cmdSearch, &QPushButton::clicked, this, &frmClsMan::cmdSearch_Click);
  connect(cmdAdd, &QPushButton::clicked, this, &frmClsMan::cmdAdd_Click);
  connect(cmdModify, &QPushButton::clicked, this, &frmClsMan::cmdModify_Click);
  connect(cmdDel, &QPushButton::clicked, this, &frmClsMan::cmdDel_Click);
  connect(cmdExit, &QPushButton::clicked, this, &frmClsMan::cmdExit_Click);
  connect(spdClass, &orvelt::ui::OGrid::cellDoubleClicked, this, &frmClsMan::spdClass_DblClick);
}

void frmClsMan::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (!m_loaded) Form_Load();
}

void frmClsMan::Form_Load() {
  // Set before the other load steps, so a further show event does not load again and reset the
  // buttons and filters.
  m_loaded = true;
  subCenterForm(this, false);
  cmdSearch->setEnabled(false);
  cmdModify->setEnabled(false);
  cmdDel->setEnabled(false);
  cmdAdd->setEnabled(true);
  for (auto [list, table] :
       {std::pair<QComboBox *, const typSelectResult *>{cboDocType, &g_arrDocType},
        {cboGrp, &g_arrClsGroup}}) {
    fillCodeNames(list, *table);
    // Added after the table's rows, so its position equals the record count and chosenCode returns
    // an empty string for it. With 4 document types it sits at index 4.
    list->addItem(QString::fromUtf8("全部"));
    list->setCurrentIndex(list->count() - 1);
  }
}

void frmClsMan::cmdSearch_Click() {
  searchClasses();
}

void frmClsMan::searchClasses() {
  if (txtClass->text().trimmed().isEmpty()) return;
  // Changing the text sends textChanged, which enables cmdSearch again; that is why the button is
  // disabled only further down, after the search.
  txtClass->setText(txtClass->text().toUpper());
  g_strSQL = orvelt::callno::strClassSerialSearchSql(
      txtClass->text(), chosenCode(cboDocType, g_arrDocType), chosenCode(cboGrp, g_arrClsGroup));
  typSelectResult found;
  g_intDbRet = LIB_DB_Select(g_strSQL, found);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  // The result replaces m_found only after the select succeeded. On failure the old rows and the
  // old grid both stay, still matching each other.
  m_found = std::move(found);
  orvelt::callno::showClassSerialRows(spdClass, m_found);
  cmdAdd->setEnabled(true);
  cmdSearch->setEnabled(false);
  cmdModify->setEnabled(m_found.lngRecordCount > 0);
  cmdDel->setEnabled(m_found.lngRecordCount > 0);
}

// The list is searched again whatever the add helper did; with an empty search text searchClasses
// returns at once and the grid stays as it was.
void frmClsMan::cmdAdd_Click() {
  orvelt::callno::subAddClassSerial(this);
  searchClasses();
}

void frmClsMan::cmdModify_Click() {
  if (orvelt::callno::blnChangeFoundRow(this, spdClass, m_found)) searchClasses();
}

void frmClsMan::spdClass_DblClick(int row, int) {
  // Before any search, and on the header, there is no row to change.
  if (orvelt::callno::blnChangeClickedRow(this, spdClass, m_found, row)) searchClasses();
}

void frmClsMan::cmdDel_Click() {
  if (orvelt::callno::blnDeleteFoundRow(spdClass, m_found)) searchClasses();
}

void frmClsMan::cmdExit_Click() {
  // A guarded pointer becomes null if the window is destroyed while it unloads, so no dangling
  // pointer to it is left in self.
  QPointer<QWidget> self(this);
  subUnloadForm(self);
}
