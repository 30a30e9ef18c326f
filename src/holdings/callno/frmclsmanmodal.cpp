/*
 * Looks up class-serial rows by class number, scheme, document type and group, finds the serial
 * numbers still free in a row and hands one back as a call number. strChooseClassSerial packs its
 * arguments into m_strLine and runs the dialog; the first show event unpacks them in Form_Load and
 * searches. searchClasses fills m_found and spdClass together, and the row handlers rely on grid
 * row n being record n - 1. The answer travels through the global g_strDlgResult, so m_strLine
 * must be set before the dialog is shown and the result read after it ends.
 */
#include "holdings/callno/frmclsmanmodal.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/strutil.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/namedcontrol.h"
#include "common/windowglobals.h"
#include "holdings/callno/classserial.h"
#include "holdings/callno/classserialrows.h"
#include "holdings/callno/codelists.h"

using orvelt::callno::chosenCode;
using orvelt::ui::namedButton;
using orvelt::callno::fillCodeNames;
using orvelt::callno::named;

namespace {

// Read afresh at each call. Only the first character counts, so a parameter of "/-" gives "/"; an
// empty parameter gives an empty separator.
QString separator() {
  return varGetSysPara(20).toString().left(1);
}

}  // namespace

frmClsManModal::frmClsManModal(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmClsManModal"));
  orvelt::ui::mainWindowServices().addWindow(this);
  setWindowTitle(QString::fromUtf8("分类号种次号管理"));

  lblTitle = named(new QLabel(QString::fromUtf8("类号")), "lblTitle");
  txtClass = named(new QLineEdit, "txtClass");
  cmdSearch = namedButton("cmdSearch", u8("检索(&S)"));
  cboCls = named(new QComboBox, "cboCls");
  cboDocType = named(new QComboBox, "cboDocType");
  cboGrp = named(new QComboBox, "cboGrp");
  spdClass = named(new orvelt::ui::OGrid, "spdClass");
  spdCallNoMiss = named(new orvelt::ui::OGrid, "spdCallNoMiss");
  spdCallNoMiss->setFamily(orvelt::ui::OGrid::Family::Spread);
  cmdAdd = namedButton("cmdAdd", u8("新增"));
  cmdModify = namedButton("cmdModify", u8("修改"));
  cmdDel = namedButton("cmdDel", u8("删除"));
  chkSearchMiss = named(new QCheckBox(QString::fromUtf8("自动查询缺号")), "chkSearchMiss");
  chkTop10 = named(new QCheckBox(QString::fromUtf8("只取前10个缺号")), "chkTop10");
  cmdUseSelect = namedButton("cmdUseSelect", u8("使用选中的缺号"));
  cmdExit = namedButton("cmdExit", u8("退出"));
  // Enter in the class box presses the default button, so a typed class is searched from the
  // keyboard.
  cmdSearch->setDefault(true);
  chkSearchMiss->setChecked(true);
  chkTop10->setChecked(true);
  lblTitle->setBuddy(txtClass);

  orvelt::callno::initClassSerialGrid(spdClass);
  spdCallNoMiss->setCols(3);
  // Row 0 is the heading, so setRows(1) is how the list is emptied elsewhere, and free numbers
  // start at row 1.
  spdCallNoMiss->setRows(1);
  spdCallNoMiss->setFixedRows(1);
  spdCallNoMiss->setFixedCols(1);
  spdCallNoMiss->setEditable(false);
  spdCallNoMiss->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdCallNoMiss->setSelectionMode(QAbstractItemView::SingleSelection);
  spdCallNoMiss->setTextMatrix(0, 1, QString::fromUtf8("缺号"));
  spdCallNoMiss->setTextMatrix(0, 2, QString::fromUtf8("索书号"));
  spdCallNoMiss->setColWidth(0, 500);
  spdCallNoMiss->setColWidth(1, 900);
  spdCallNoMiss->setColWidth(2, 1800);
  subSetListFont(spdCallNoMiss);

  auto *top = new QHBoxLayout;
  top->addWidget(lblTitle);
  top->addWidget(txtClass, 1);
  top->addWidget(cboCls);
  top->addWidget(cboDocType);
  top->addWidget(cboGrp);
  top->addWidget(cmdSearch);
  auto *lists = new QHBoxLayout;
  lists->addWidget(spdClass, 3);
  lists->addWidget(spdCallNoMiss, 2);
  auto *commands = new QHBoxLayout;
  for (QPushButton *b : {cmdAdd, cmdModify, cmdDel}) commands->addWidget(b);
  commands->addStretch();
  commands->addWidget(chkSearchMiss);
  commands->addWidget(chkTop10);
  commands->addWidget(cmdUseSelect);
  commands->addWidget(cmdExit);
  auto *all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(lists, 1);
  all->addLayout(commands);
  setFixedSize(820, 440);

  connect(cmdSearch, &QPushButton::clicked, this, &frmClsManModal::cmdSearch_Click);
  connect(cmdAdd, &QPushButton::clicked, this, &frmClsManModal::cmdAdd_Click);
  connect(cmdModify, &QPushButton::clicked, this, &frmClsManModal::cmdModify_Click);
  connect(cmdDel, &QPushButton::clicked, this, &frmClsManModal::cmdDel_Click);
  connect(cmdUseSelect, &QPushButton::clicked, this, &frmClsManModal::cmdUseSelect_Click);
  // reject() ends in done(), so leaving this way still saves the check boxes.
  connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
  connect(spdClass, &orvelt::ui::OGrid::cellClicked, this, &frmClsManModal::spdClass_Click);
  connect(spdClass, &orvelt::ui::OGrid::cellDoubleClicked, this,
          &frmClsManModal::spdClass_DblClick);
}

// A dialog can get more than one show event; the flag keeps a later one from resetting the user's
// choices and searching again.
void frmClsManModal::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (!m_loaded) Form_Load();
}

void frmClsManModal::Form_Load() {
  m_loaded = true;
  subCenterForm(this, false);
  // The global outlives the dialog. Without this, leaving without a choice would return whatever
  // an earlier dialog left there.
  g_strDlgResult.clear();
  cmdAdd->setEnabled(true);
  cmdModify->setEnabled(false);
  cmdDel->setEnabled(false);
  // The tokens are taken from a copy, in the order strChooseClassSerial joined them: "I247|A|1"
  // gives class I247, document type A, scheme 1.
  QString line = m_strLine;
  txtClass->setText(strPopToken(line, QStringLiteral("|")));
  m_strDocType = strPopToken(line, QStringLiteral("|"));
  m_strClsID = strPopToken(line, QStringLiteral("|"));
  fillCodeNames(cboCls, g_arrClsScheme);
  cboCls->setCurrentIndex(intClsSchemeIndex(m_strClsID));
  fillCodeNames(cboDocType, g_arrDocType);
  cboDocType->setCurrentIndex(intDocTypeIndex(m_strDocType));
  // Added behind the table's entries so that their list index stays equal to their table row; with
  // 5 types this one is index 5.
  cboDocType->addItem(QString::fromUtf8("全部"));
  fillCodeNames(cboGrp, g_arrClsGroup);
  cboGrp->addItem(QString::fromUtf8("全部"));
  // The opener hands in no group, so the first search starts on "全部", the last entry.
  cboGrp->setCurrentIndex(cboGrp->count() - 1);
  // Both boxes are restored before the search below, because that search already reads them when
  // it looks for free numbers.
  orvelt::callno::restoreRememberedState(chkSearchMiss);
  orvelt::callno::restoreRememberedState(chkTop10);
  searchClasses();
}

void frmClsManModal::cmdSearch_Click() {
  searchClasses();
}

// A scheme outside the code table leaves no scheme to search by: nothing
// is searched until one is chosen. A document type outside it, like "全部",
// leaves its condition out.
void frmClsManModal::searchClasses() {
  // A blank class returns before anything is touched: the rows, free numbers and buttons stay as
  // they were.
  if (txtClass->text().trimmed().isEmpty()) return;
  txtClass->setText(txtClass->text().toUpper());
  const QString clsId = chosenCode(cboCls, g_arrClsScheme);
  if (clsId.isEmpty()) return;
  g_strSQL = orvelt::callno::strClassSerialChooserSql(txtClass->text(), clsId,
                                                      chosenCode(cboDocType, g_arrDocType),
                                                      chosenCode(cboGrp, g_arrClsGroup));
  // The result goes to a local first, so after a failed query m_found still matches the rows in
  // the grid.
  typSelectResult found;
  g_intDbRet = LIB_DB_Select(g_strSQL, found);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  m_found = std::move(found);
  orvelt::callno::showClassSerialRows(spdClass, m_found);
  // The free numbers listed belong to a row of the previous search; left standing, they could
  // still be taken by cmdUseSelect_Click.
  spdCallNoMiss->setRows(1);
  cmdAdd->setEnabled(true);
  const bool any = m_found.lngRecordCount > 0;
  cmdModify->setEnabled(any);
  cmdDel->setEnabled(any);
  if (any) findMissingNumbers(1);
}

void frmClsManModal::spdClass_Click(int row, int) {
  findMissingNumbers(row);
}

// Splits the row's maximum into a lead-in and a limit, reads the call numbers in use under class,
// separator and lead-in, and has the free function of the same name work out the gaps. With class
// I247, separator "/" and an empty lead-in, the base is "I247/".
void frmClsManModal::findMissingNumbers(int row) {
  // Before any search, and on the header, there is no row to look at.
  if (!chkSearchMiss->isChecked() || row < 1 || row > m_found.lngRecordCount) return;
  // Emptied before the query, so a failure does not leave another row's numbers on show.
  spdCallNoMiss->setRows(1);
  const int r = row - 1;
  const orvelt::callno::SerialMaximum max = orvelt::callno::splitMaximum(m_found.text(3, r));
  const QString base = m_found.text(2, r) + separator() + max.leadIn;
  g_strSQL = orvelt::callno::strUsedCallNumbersSql(base, m_found.text(1, r), m_found.text(0, r));
  typSelectResult used;
  g_intDbRet = LIB_DB_Select(g_strSQL, used);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  QStringList callNos;
  callNos.reserve(used.lngRecordCount);
  for (int i = 0; i < used.lngRecordCount; ++i) callNos << used.text(0, i);
  // The qualified name is needed: inside the class, the plain name would find this member instead.
  const orvelt::callno::MissingNumbers missing = orvelt::callno::findMissingNumbers(
      base, max.limit, m_found.text(4, r), callNos, chkTop10->isChecked());
  spdCallNoMiss->setRedraw(false);
  spdCallNoMiss->setRows(int(missing.rows.size()) + 1);
  for (int i = 0; i < missing.rows.size(); ++i) {
    spdCallNoMiss->setTextMatrix(i + 1, 0, QString::number(i + 1));
    spdCallNoMiss->setTextMatrix(i + 1, 1, QString::number(missing.rows[i].number));
    spdCallNoMiss->setTextMatrix(i + 1, 2, missing.rows[i].callNo);
  }
  spdCallNoMiss->setRedraw(true);
  // Where this is skipped and no data row is current, cmdUseSelect_Click falls back to row 1, so
  // the first number is still the one offered.
  if (missing.ranToEnd && !missing.rows.isEmpty()) spdCallNoMiss->setCurrentCell(1, 1);
  if (missing.cut)
    intShowMsg(QString::fromUtf8("I缺号太多，只列出了前%1个。").arg(missing.rows.size()));
}

// Searches again unconditionally, whereas changing and deleting do so only when their helper
// returns true.
void frmClsManModal::cmdAdd_Click() {
  orvelt::callno::subAddClassSerial(this);
  searchClasses();
}

void frmClsManModal::cmdModify_Click() {
  if (orvelt::callno::blnChangeFoundRow(this, spdClass, m_found)) searchClasses();
}

void frmClsManModal::spdClass_DblClick(int row, int) {
  // Before any search, and on the header, there is no row to change.
  if (orvelt::callno::blnChangeClickedRow(this, spdClass, m_found, row)) searchClasses();
}

// The new search rebuilds grid and m_found together, so the row numbers match again, and it
// disables the row buttons when no row is left.
void frmClsManModal::cmdDel_Click() {
  if (orvelt::callno::blnDeleteFoundRow(spdClass, m_found)) searchClasses();
}

// With no free number listed, the result is left empty and the dialog stays open.
void frmClsManModal::cmdUseSelect_Click() {
  g_strDlgResult.clear();
  const int rows = spdCallNoMiss->rows() - 1;
  if (rows < 1) return;
  const int active = spdCallNoMiss->row();
  // Column 2 holds the whole call number, column 1 just the serial. With 3 rows, active row 2 is
  // taken as it is, while 0 (the heading) becomes row 1.
  g_strDlgResult = spdCallNoMiss->textMatrix(active >= 1 && active <= rows ? active : 1, 2);
  accept();
}

// accept() and reject() both pass through here, so the check boxes are remembered whether or not a
// number was chosen.
void frmClsManModal::done(int result) {
  subSaveControlState(chkSearchMiss);
  subSaveControlState(chkTop10);
  QDialog::done(result);
}

namespace orvelt::callno {

QString strClassPartOfCallNo(const QString &callNoText) {
  const QString sep = separator();
  // indexOf() finds an empty string at position 0, so without the test an empty separator would
  // cut every text to nothing. With "/", "I247/12" gives "I247".
  const qsizetype at = sep.isEmpty() ? -1 : callNoText.indexOf(sep);
  return at < 0 ? callNoText : callNoText.left(at);
}

QString strChooseClassSerial(QWidget *parent, const QString &callNoText, const QString &docTypeCode,
                             const QString &clsId) {
  frmClsManModal chooser(parent);
  chooser.m_strLine =
      strClassPartOfCallNo(callNoText) + QLatin1Char('|') + docTypeCode + QLatin1Char('|') + clsId;
  // exec() returns only when the dialog has ended, so the global then holds the chosen number, or
  // the empty text set by Form_Load.
  chooser.exec();
  return g_strDlgResult;
}

}  // namespace orvelt::callno
