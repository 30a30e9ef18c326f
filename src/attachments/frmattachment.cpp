/*
 * Shows the attachment rows of one record and lets the user add, change, delete and print them.
 * The caller sets the public strings and then calls Form_Load, since the constructor builds
 * widgets but loads no data. m_rows holds the rows as stored, and grid row r + 1 shows its row r.
 * showRow copies a row into the fields and its identifying values into m_key, which later aims the
 * update or delete; m_blnInsertMode decides whether a save inserts or updates. After a successful
 * write the rows are read again, so the grid follows the database.
 */
#include "attachments/frmattachment.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/codetables.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/gridreport.h"
#include "common/ui/namedcontrol.h"
#include "common/ui/textinput.h"
#include "marc/marcload.h"
#include "marc/marcrecord.h"
#include "marc/shortwords.h"
#include "platform/prompter.h"
#include "platform/ui/ogrid.h"

namespace at = orvelt::attachments;
using orvelt::ui::OGrid;
using orvelt::ui::namedButton;
using orvelt::ui::EnterKey;

namespace {

// The order is that of the columns in m_rows: fillGrid puts column c under title c, one grid
// column further right. Moving a title means moving the query's column and the indexes in showRow
// too.
const char *const kTitles[] = {"索书号", "附件名称", "附件ISBN", "附件数量", "馆藏地", "载体类型",
                               "说明", "交接批次", "MARC记录号", "入藏日期", "记录变更日期", "工号"};

}  // namespace

frmAttachment::frmAttachment(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAttachment"));
  setWindowTitle(u8("附件管理"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);

  spdAttachment = new OGrid(this);
  spdAttachment->setObjectName(QStringLiteral("spdAttachment"));
  spdAttachment->setFamily(OGrid::Family::Spread);
  // Twelve data columns plus the fixed column 0, which holds no title; data therefore starts at
  // grid column 1, and row 0 is the header.
  spdAttachment->setCols(13);
  spdAttachment->setRows(1);
  spdAttachment->setFixedRows(1);
  spdAttachment->setFixedCols(1);
  spdAttachment->setEditable(false);
  spdAttachment->setSelectionBehavior(QAbstractItemView::SelectRows);
  spdAttachment->setSelectionMode(QAbstractItemView::SingleSelection);
  spdAttachment->setColWidth(0, 400);
  for (int c = 1; c <= 12; ++c) spdAttachment->setTextMatrix(0, c, u8(kTitles[c - 1]));
  spdAttachment->installEventFilter(this);
  // The signal gives row then column, while spdAttachment_Click takes column then row, hence the
  // swap.
  connect(spdAttachment, &OGrid::cellClicked, this,
          [this](int row, int col) { spdAttachment_Click(col, row); });

  auto *fraBack = new QGroupBox(this);
  fraBack->setObjectName(QStringLiteral("fraBack"));
  auto *form = new QGridLayout(fraBack);
  // Entries 1 and 4 stay null, so a loop over txtAttachment must leave them out.
  for (int i : {0, 2, 3, 5, 6, 7, 8}) {
    txtAttachment[i] = new QLineEdit(fraBack);
    txtAttachment[i]->setObjectName(QStringLiteral("txtAttachment%1").arg(i));
    // textChanged fires for setText from code as well as for typing. m_blnLoading silences it
    // during loads; showRow works without that flag and instead turns cmdSave off as its last
    // step.
    connect(txtAttachment[i], &QLineEdit::textChanged, this, [this] {
      if (!m_blnLoading) cmdSave->setEnabled(true);
    });
  }
  // A stored name may be longer than what is typed: it is shown whole and
  // written back whole; only typing stops at 50 characters.
  orvelt::ui::installKeyFilter(txtAttachment[0], [](QLineEdit *box, int key) {
    // Selected text counts as already gone, because the typed character will replace it: with 50
    // characters and 3 selected, 47 is under the limit and the key passes. Backspace (8) passes at
    // any length, so an overlong stored name can be shortened.
    const qsizetype replaced = box->hasSelectedText() ? box->selectedText().size() : 0;
    return key == 8 || box->text().size() - replaced < 50 ? key : 0;
  });
  txtAttachment[2]->setMaxLength(50);
  // The limit holds for what is typed, pasted or put in by a phrase alike.
  txtAttachment[3]->setMaxLength(255);
  orvelt::ui::installKeyFilter(txtAttachment[3], [](QLineEdit *box, int key) {
    return intLimitTextKey(box, key, 255);
  });
  txtAttachment[3]->installEventFilter(this);
  auto combo = [&](const char *name, bool editable) {
    auto *c = new QComboBox(fraBack);
    c->setObjectName(QLatin1String(name));
    c->setEditable(editable);
    c->setMinimumWidth(180);
    connect(c, &QComboBox::currentIndexChanged, this, [this] {
      if (!m_blnLoading) cmdSave->setEnabled(true);
    });
    // Typing into an editable list need not change its index, so the text has to be watched as
    // well.
    if (editable)
      connect(c, &QComboBox::editTextChanged, this, [this] {
        if (!m_blnLoading) cmdSave->setEnabled(true);
      });
    return c;
  };
  cmbCallNo = combo("cmbCallNo", false);
  cmbIsbn = combo("cmbIsbn", true);
  cmbLocation = combo("cmbLocation", false);
  cmbCarrierCode = combo("cmbCarrierCode", false);
  cmbMoveBatch = combo("cmbMoveBatch", false);
  struct Field {
    const char *label;
    QWidget *w;
  };
  const Field left[] = {{"索书号：", cmbCallNo},       {"附件名称：", txtAttachment[0]},
                        {"附件ISBN：", cmbIsbn},       {"附件数量：", txtAttachment[2]},
                        {"馆藏地：", cmbLocation},     {"载体类型：", cmbCarrierCode}};
  const Field right[] = {{"说明：", txtAttachment[3]},     {"交接批次：", cmbMoveBatch},
                         {"MARC记录号：", txtAttachment[5]}, {"入藏日期：", txtAttachment[6]},
                         {"记录变更日期：", txtAttachment[7]}, {"工号：", txtAttachment[8]}};
  // Both arrays must keep six entries, since this one count walks them side by side.
  for (int i = 0; i < 6; ++i) {
    auto *l = new QLabel(u8(left[i].label), fraBack);
    l->setBuddy(left[i].w);
    form->addWidget(l, i, 0);
    form->addWidget(left[i].w, i, 1);
    auto *r = new QLabel(u8(right[i].label), fraBack);
    r->setBuddy(right[i].w);
    form->addWidget(r, i, 2);
    form->addWidget(right[i].w, i, 3);
  }

  cmdNew = namedButton("cmdNew", u8("新增(&N)"), this, EnterKey::LeavesToDefault);
  cmdDelete = namedButton("cmdDelete", u8("删除(&D)"), this, EnterKey::LeavesToDefault);
  cmdSave = namedButton("cmdSave", u8("保存(&S)"), this, EnterKey::LeavesToDefault);
  cmdPrint = namedButton("cmdPrint", u8("打印(&P)"), this, EnterKey::LeavesToDefault);
  cmdExit = namedButton("cmdExit", u8("退出(&E)"), this, EnterKey::LeavesToDefault);
  connect(cmdNew, &QPushButton::clicked, this, &frmAttachment::cmdNew_Click);
  connect(cmdDelete, &QPushButton::clicked, this, &frmAttachment::cmdDelete_Click);
  connect(cmdSave, &QPushButton::clicked, this, &frmAttachment::cmdSave_Click);
  connect(cmdPrint, &QPushButton::clicked, this, &frmAttachment::cmdPrint_Click);
  connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton *b : {cmdNew, cmdDelete, cmdSave, cmdPrint, cmdExit}) buttons->addWidget(b);
  auto *v = new QVBoxLayout(this);
  v->addWidget(spdAttachment, 1);
  v->addWidget(fraBack);
  v->addLayout(buttons);
  resize(760, 520);
}

frmAttachment::~frmAttachment() = default;

void frmAttachment::warn(const QString &text) {
  orvelt::PromptRequest r;
  r.type = u'W';
  r.icon = orvelt::PromptIcon::Warning;
  r.title = windowTitle();
  r.text = text;
  orvelt::prompter().ask(r);
}

// Runs on opening and again after a delete. It fills the lists before any row is shown, because
// showRow looks its values up in them, and ends in a new row when nothing is stored or on the
// first row otherwise.
void frmAttachment::Form_Load() {
  m_blnLoading = true;
  QStringList callNos;
  g_intDbRet = at::intLoadCallNos(m_strMarcRecNo, callNos);
  if (g_intDbRet < 0) {
    // Each early return has to clear the flag, or later edits would no longer enable cmdSave.
    m_blnLoading = false;
    LIB_ReportError();
    return;
  }
  cmbCallNo->clear();
  cmbCallNo->addItems(callNos);
  cmbCallNo->setCurrentIndex(callNos.isEmpty() ? -1 : 0);
  cmbLocation->clear();
  // Item i must stay row i of g_arrUserLocation: chosenLocation and showRow translate between
  // index and code by position. Sorting or filtering the list would pair names with wrong codes.
  // The carrier list below follows the same rule.
  for (int i = 0; i < g_arrUserLocation.lngRecordCount; ++i)
    cmbLocation->addItem(g_arrUserLocation.text(1, i));
  cmbLocation->setCurrentIndex(cmbLocation->count() ? 0 : -1);
  cmbCarrierCode->clear();
  for (int i = 0; i < g_arrCarrier.lngRecordCount; ++i)
    cmbCarrierCode->addItem(g_arrCarrier.text(1, i));
  const int disc = cmbCarrierCode->findText(u8("视频光盘"));
  // This carrier is preselected if the table has it, otherwise the first entry; an empty table
  // leaves nothing chosen.
  cmbCarrierCode->setCurrentIndex(disc >= 0 ? disc : (cmbCarrierCode->count() ? 0 : -1));
  // These four show stored values and are not for typing; a save takes the record number and
  // worker from m_strMarcRecNo and g_strWorkerNo instead.
  for (int i = 5; i <= 8; ++i) txtAttachment[i]->setEnabled(false);
  // Read into a local first, so a failed query leaves m_rows matching the grid.
  typSelectResult rows;
  g_intDbRet = at::intLoadAttachments(m_strMarcRecNo, rows);
  if (g_intDbRet < 0) {
    m_blnLoading = false;
    LIB_ReportError();
    return;
  }
  m_rows = rows;
  cmbMoveBatch->clear();
  // Splitting an empty string still yields one empty part, and "A||B" yields one in the middle;
  // neither becomes an item.
  for (const QString &b : m_strMoveBatch.split(u'|'))
    if (!b.isEmpty()) cmbMoveBatch->addItem(b);
  // Adding to an empty list selects its first item by itself, so the choice is taken back here.
  cmbMoveBatch->setCurrentIndex(-1);
  fillGrid();
  // Cleared before the first row is shown; both branches below set the buttons themselves at their
  // end.
  m_blnLoading = false;
  if (m_rows.lngRecordCount == 0)
    cmdNew_Click();
  else
    spdAttachment_Click(1, 1);
}

void frmAttachment::fillGrid() {
  // Shrinking to the header first drops the old rows, so no cell text from an earlier load is left
  // over.
  spdAttachment->setRows(1);
  spdAttachment->setRows(m_rows.lngRecordCount + 1);
  for (int r = 0; r < m_rows.lngRecordCount; ++r) {
    for (int c = 0; c < 12; ++c) {
      QString t = m_rows.text(c, r);
      // Codes are turned into names for display alone. m_rows keeps the codes, so comparisons and
      // keys must be taken from there and not from the grid.
      if (c == 4) t = strLocationName(t);
      if (c == 5) t = strCarrierName(t);
      spdAttachment->setTextMatrix(r + 1, c + 1, t);
    }
  }
}

// Leaves m_key and m_blnInsertMode alone, so until a row is chosen or a new one begun, the next
// save still aims at the same row as before.
void frmAttachment::reloadGridKeepingFields() {
  typSelectResult rows;
  if (at::intLoadAttachments(m_strMarcRecNo, rows) < 0) {
    LIB_ReportError();
    return;
  }
  m_blnLoading = true;
  m_rows = rows;
  fillGrid();
  m_blnLoading = false;
}

// Prefills a new row from the record itself: the name from its title subfield, the ISBN list from
// several number subfields. Location and carrier are not touched, so they keep the Form_Load
// defaults or the values of the row shown last, which helps when entering similar rows in turn.
void frmAttachment::cmdNew_Click() {
  const typMarcRecord record = GetMarcFromDB(m_strMarcRecNo);
  txtAttachment[0]->clear();
  // strGetNextSubField continues from a shared position, so it must be reset before each new
  // search; otherwise fields before the last hit would be missed.
  subResetFieldCursor();
  if (record.strMarcType == u"C")
    txtAttachment[0]->setText(strGetNextSubField(record, QStringLiteral("200a")));
  else if (record.strMarcType == u"U")
    txtAttachment[0]->setText(strGetNextSubField(record, QStringLiteral("245a")));
  cmbIsbn->clear();
  QStringList specs;
  // The tags differ by record type, and a type other than C or U leaves both the name and this
  // list empty. The order matters, because the first value found becomes the preselected one: a
  // 016a wins over a 010a.
  if (record.strMarcType == u"C")
    specs = {QStringLiteral("016a"), QStringLiteral("013a"), QStringLiteral("015a"),
             QStringLiteral("010a")};
  else if (record.strMarcType == u"U")
    specs = {QStringLiteral("028a"), QStringLiteral("024a"), QStringLiteral("027a"),
             QStringLiteral("020a")};
  for (const QString &spec : specs) {
    subResetFieldCursor();
    for (;;) {
      const QString v = strGetNextSubField(record, spec);
      // An empty value marks the end of the matches for this spec.
      if (v.isEmpty()) break;
      cmbIsbn->addItem(v);
    }
  }
  if (cmbIsbn->count())
    cmbIsbn->setCurrentIndex(0);
  else
    cmbIsbn->setEditText(QString());
  txtAttachment[2]->setText(QStringLiteral("1"));
  txtAttachment[3]->clear();
  if (cmbMoveBatch->count()) {
    // The first batch is the fallback; m_strMoveBatchCur takes over if it is set and among those
    // offered.
    cmbMoveBatch->setCurrentIndex(0);
    const int cur = cmbMoveBatch->findText(m_strMoveBatchCur);
    if (!m_strMoveBatchCur.isEmpty() && cur >= 0) cmbMoveBatch->setCurrentIndex(cur);
  }
  for (int i = 5; i <= 8; ++i) txtAttachment[i]->clear();
  m_blnInsertMode = true;
  cmbCallNo->setCurrentIndex(cmbCallNo->count() ? 0 : -1);
  // There is no stored row behind the fields now, and m_key may still name the one shown before,
  // so deleting has to be impossible.
  cmdDelete->setEnabled(false);
  cmdSave->setEnabled(true);
}

void frmAttachment::spdAttachment_Click(int col, int row) {
  (void)col;
  showRow(row);
}

void frmAttachment::showRow(int row) {
  // Turns away the header (row 0) and a grid without a valid current row, both of which clicks and
  // key releases can bring here.
  if (row < 1 || row > m_rows.lngRecordCount) return;
  const int r = row - 1;
  spdAttachment->setCurrentCell(row, 1);
  txtAttachment[0]->setText(m_rows.text(1, r));
  // Drops the numbers cmdNew_Click may have offered from the record, so the box holds just the
  // stored value.
  cmbIsbn->clear();
  cmbIsbn->setEditText(m_rows.text(2, r));
  txtAttachment[2]->setText(m_rows.text(3, r));
  txtAttachment[3]->setText(m_rows.text(6, r));
  cmbMoveBatch->setCurrentIndex(-1);
  cmbMoveBatch->setCurrentIndex(cmbMoveBatch->findText(m_rows.text(7, r)));
  // Boxes 5 to 8 take columns 8 to 11: box 5 gets column 8, the record number, and box 8 gets
  // column 11, the worker.
  for (int i = 5; i <= 8; ++i) txtAttachment[i]->setText(m_rows.text(i + 3, r));
  cmbCallNo->setCurrentIndex(-1);
  // A stored call number that is no longer in the list leaves nothing chosen, and cmdSave_Click
  // then refuses until one is picked.
  cmbCallNo->setCurrentIndex(cmbCallNo->findText(m_rows.text(0, r)));
  cmbLocation->setCurrentIndex(-1);
  // Matched by code, not by name. A code missing from the user's table leaves nothing selected,
  // and chosenLocation then returns an empty string.
  for (int i = 0; i < g_arrUserLocation.lngRecordCount; ++i)
    if (g_arrUserLocation.text(0, i) == m_rows.text(4, r)) {
      cmbLocation->setCurrentIndex(i);
      break;
    }
  cmbCarrierCode->setCurrentIndex(-1);
  for (int i = 0; i < g_arrCarrier.lngRecordCount; ++i)
    if (g_arrCarrier.text(0, i) == m_rows.text(5, r)) {
      cmbCarrierCode->setCurrentIndex(i);
      break;
    }
  // Taken from the stored rows rather than from the fields, so the update or delete still finds
  // the old row after the user has changed any of these six values on screen.
  m_key = {m_rows.text(0, r), m_rows.text(1, r), m_rows.text(2, r),
           m_rows.text(4, r), m_rows.text(5, r), m_rows.text(7, r)};
  // The row shown is stored: the next save changes it, whoever wrote it.
  m_blnInsertMode = false;
  cmdDelete->setEnabled(true);
  // Must come last: the assignments above have set off the change handlers, which enable the
  // button.
  cmdSave->setEnabled(false);
}

// Translates the list position back into the code in column 0; with nothing chosen the result is
// empty.
QString frmAttachment::chosenLocation() const {
  const int i = cmbLocation->currentIndex();
  return i >= 0 && i < g_arrUserLocation.lngRecordCount ? g_arrUserLocation.text(0, i) : QString();
}

QString frmAttachment::chosenCarrier() const {
  const int i = cmbCarrierCode->currentIndex();
  return i >= 0 && i < g_arrCarrier.lngRecordCount ? g_arrCarrier.text(0, i) : QString();
}

// Checks the fields, gathers them into one row, writes it in a transaction, then reloads and
// selects what was saved. A failed check returns before the database is written, leaving the
// fields for correction.
void frmAttachment::cmdSave_Click() {
  txtAttachment[0]->setText(txtAttachment[0]->text().trimmed());
  if (cmbCallNo->currentIndex() < 0 || cmbCallNo->currentText().isEmpty()) {
    warn(u8("索书号不能为空。"));
    return;
  }
  if (txtAttachment[0]->text().isEmpty()) {
    warn(u8("附件名称不能为空。"));
    return;
  }
  at::AttachmentRow row;
  if (!at::blnStrictCount(txtAttachment[2]->text().trimmed(), &row.count)) {
    warn(u8("附件数量输入错误。"));
    return;
  }
  row.callNo = cmbCallNo->currentText();
  row.name = txtAttachment[0]->text();
  row.isbn = cmbIsbn->currentText().trimmed();
  row.location = chosenLocation();
  row.carrier = chosenCarrier();
  row.remark = txtAttachment[3]->text().trimmed();
  row.moveBatch = cmbMoveBatch->currentIndex() >= 0 ? cmbMoveBatch->currentText() : QString();
  row.marcRecNo = m_strMarcRecNo;
  row.wkrNo = g_strWorkerNo;
  // Only inserts are checked for an equal row. A negative result is a failed query and a positive
  // one a duplicate; just 0 goes on.
  if (m_blnInsertMode) {
    const int found = at::intAttachmentExists(row);
    if (found < 0) {
      LIB_ReportError();
      return;
    }
    if (found > 0) {
      warn(u8("已经存在相同的记录。"));
      return;
    }
  }
  row.date = varGetSysValue(9).toString();
  if (row.date.isEmpty()) {  // the server date could not be read
    LIB_ReportError();
    return;
  }
  {
    // The enclosing braces end the transaction before the rows are read again below.
    DbTransaction tx;
    // Starts at 1 because the insert call does not receive it; only an update can bring it to 0,
    // meaning that m_key matched no row.
    qint64 affected = 1;
    int rc = tx.begun() ? 0 : -1;
    if (rc == 0)
      rc = m_blnInsertMode ? at::intInsertAttachment(row)
                           : at::intUpdateAttachment(m_key, row, &affected);
    // An update that touched nothing leaves rc at 0 but is not committed; it goes to the rollback
    // further down.
    if (rc == 0 && affected > 0) rc = tx.commit();
    if (rc < 0) {
      tx.rollback();
      LIB_ReportError();
      return;
    }
    if (affected == 0) {
      // Another workstation changed or deleted the row: what was typed
      // stays, the grid shows what is stored now.
      tx.rollback();
      blnRowsTouched(affected);
      reloadGridKeepingFields();
      return;
    }
  }
  // The saved row, found again by what was written (an update without a
  // location chosen kept the stored one).
  const QString location =
      row.location.isEmpty() && !m_blnInsertMode ? m_key.location : row.location;
  const QString carrier = row.carrier.isEmpty() && !m_blnInsertMode ? m_key.carrier : row.carrier;
  typSelectResult rows;
  // The write is already committed here, so a failure means the grid stays out of date, not that
  // the save was lost.
  if (at::intLoadAttachments(m_strMarcRecNo, rows) < 0) {
    LIB_ReportError();
    return;
  }
  m_blnLoading = true;
  m_rows = rows;
  fillGrid();
  m_blnLoading = false;
  for (int r = 0; r < m_rows.lngRecordCount; ++r) {
    // Compares the same six columns that make up m_key, since the reloaded row may stand at a
    // different position. showRow then refreshes m_key and leaves insert mode, so a second save
    // updates this row instead of inserting it again.
    if (m_rows.text(0, r) == row.callNo && m_rows.text(1, r) == row.name &&
        m_rows.text(2, r) == row.isbn && m_rows.text(4, r) == location &&
        m_rows.text(5, r) == carrier && m_rows.text(7, r) == row.moveBatch) {
      showRow(r + 1);
      break;
    }
  }
  // Repeats what showRow does, for the case that no reloaded row matched.
  cmdDelete->setEnabled(true);
  cmdSave->setEnabled(false);
}

// Deletes the row named by m_key, that is the one last shown by showRow, whatever has been typed
// into the fields since. Any answer other than OK leaves everything as it was.
void frmAttachment::cmdDelete_Click() {
  orvelt::PromptRequest q;
  q.type = u'Q';
  q.icon = orvelt::PromptIcon::Question;
  q.title = windowTitle();
  q.text = u8("是否确认删除选择数据。");
  q.buttons = orvelt::PromptButtons::OkCancel;
  if (orvelt::prompter().ask(q) != orvelt::AnswerOk) return;
  {
    DbTransaction tx;
    qint64 affected = 1;
    // If the transaction cannot begin, rc becomes -1 without a delete being tried, and the error
    // branch handles both cases.
    int rc = tx.begun() ? at::intDeleteAttachment(m_key, &affected) : -1;
    if (rc == 0 && affected > 0) rc = tx.commit();
    if (rc < 0) {
      tx.rollback();
      LIB_ReportError();
      return;
    }
    if (affected == 0) {
      // The row had already been changed or removed elsewhere, so the grid is refreshed while the
      // fields stay.
      tx.rollback();
      blnRowsTouched(affected);
      reloadGridKeepingFields();
      return;
    }
  }
  // Reloading everything shows the first remaining row, or starts a new one if the last was
  // deleted.
  Form_Load();
}

// Prints the grid's texts rather than m_rows, so locations and carriers appear as names.
void frmAttachment::cmdPrint_Click() {
  const int n = spdAttachment->rows() - 1;
  if (n <= 0) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  orvelt::ui::subDimGridRpt(n, 12);
  // Row 0 carries the column titles into the report, so n data rows fill rows 0 to n.
  for (int i = 0; i <= n; ++i) {
    for (int c = 1; c <= 12; ++c) g_varGridRpt[i][c] = spdAttachment->textMatrix(i, c);
    // Column 0 repeats grid column 9, the record number.
    g_varGridRpt[i][0] = spdAttachment->textMatrix(i, 9);
  }
  orvelt::ui::GridReportRequest request;
  request.m_iSimplePrint = 0;
  request.m_strApp = u8("附件明细");
  request.lblInfo[0] = u8("附件明细");
  request.lblInfo[5] = u8("制表日期：") + varGetSysValue(1).toString() + QStringLiteral("   ") +
                       u8("制表人：") + g_strWorkerNo;
  request.parent = this;
  // Restored before the report opens, or the wait cursor would stay on over it.
  QApplication::restoreOverrideCursor();
  orvelt::ui::openGridReport(request);
}

// Puts the phrase in place of the selection, or at the cursor without one: "abcdef" with "cd"
// selected and phrase "XY" gives "abXYef" with the cursor at 4. An index beyond the list yields an
// empty phrase, which just removes the selection.
void frmAttachment::insertPhrase(int n) {
  const QStringList phrases = arrLoadShortWords();
  const QString phrase = phrases.value(n).trimmed();
  QLineEdit *box = txtAttachment[3];
  const QString text = box->text();
  const int start = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
  const int length = box->hasSelectedText() ? int(box->selectedText().size()) : 0;
  box->setText(text.left(start) + phrase + text.mid(start + length));
  // The box's maximum length may have cut the new text, so the cursor is held to what is really
  // there.
  box->setCursorPosition(std::min<int>(start + int(phrase.size()), int(box->text().size())));
}

bool frmAttachment::eventFilter(QObject *watched, QEvent *event) {
  if (watched == txtAttachment[3] && event->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(event);
    // The modifiers must be Ctrl exactly, so Ctrl+Shift+1 is passed on as an ordinary key.
    // Returning true below keeps the digit from reaching the box.
    if (k->modifiers() == Qt::ControlModifier && k->key() >= Qt::Key_0 && k->key() <= Qt::Key_9) {
      insertPhrase(k->key() - Qt::Key_0);
      return true;
    }
  }
  // Handled on release because the grid has moved its current row by then; on the press, row()
  // would still give the old one. This lets the arrow keys show rows as a click does.
  if (watched == spdAttachment && event->type() == QEvent::KeyRelease) {
    const bool handled = QDialog::eventFilter(watched, event);
    showRow(spdAttachment->row());
    return handled;
  }
  return QDialog::eventFilter(watched, event);
}
