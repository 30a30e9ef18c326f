// The editor's smaller commands: the record as a template file, going to a
// field, sorting the fields, the record's header values, the simple view,
// inserting text at the last caret and find and replace in the data column.

#include <QSaveFile>

#include <algorithm>

#include "common/environment.h"
#include "common/messages.h"
#include "common/ui/filedialog.h"
#include "common/windowglobals.h"
#include "marc/cataparam.h"
#include "marc/displayitem.h"
#include "marc/iso2709.h"
#include "marc/marcedit.h"
#include "platform/gbk.h"
#include "recordwindow/editor/editorkeyrules.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

using namespace orvelt::editor;
namespace rw = orvelt::recordwindow;

namespace {

// Whether every character of text has a GBK code ("?" is its own).
bool blnGbkHolds(const QString &text) {
  // Relies on the encoder writing "?" for a character it cannot hold: "a?b" counts one on both
  // sides and passes, while a lost character makes the byte count larger. No two-byte GBK code
  // contains the byte of "?", so the count is not disturbed by Chinese text.
  const QByteArray bytes = gbk::encode(text);
  return bytes.count('?') == text.count(u'?');
}

}  // namespace

// ---------------------------------------------------------------------------
// Simple cataloguing: what the grid may not be taken for

bool frmMarcBrowse::blnRefuseInSimpleView() {
  // Mode 2 is the simple view, whose rows are prompts and not fields. True means the message has
  // been shown and the caller must stop.
  if (m_iEditMode != 2) return false;
  intShowMsg(QString::fromUtf8("E简单编目状态下不能进行此操作，请先退出简单编目。"));
  return true;
}

// Works on a copy, so m_typCurMarc is unchanged until a caller assigns the result.
typMarcRecord frmMarcBrowse::typRecordWithSimpleView() {
  typMarcRecord record = m_typCurMarc;
  EditorGrid &g = editGrid();
  const SimpleList list = simpleListFor(m_iMarcFormat, m_iDocTypeGroup);
  // Row 0 is the heading, so row r belongs to list item r - 1; the second bound keeps that index
  // inside the list.
  for (int row = 1; row < g.rows() && row <= list.count; ++row) {
    const QString value = vsfBM->textMatrix(row, ColData);
    // A blank prompt is passed over, leaving whatever the record already has for that item.
    if (value.trimmed().isEmpty()) continue;
    intSetSubField(record, g_arrSimpleMarc[list.family][list.kind][row - 1].strSpec, value);
  }
  intSortFields(record);
  return record;
}

// ---------------------------------------------------------------------------
// Template

int frmMarcBrowse::MARC_EDIT_iSaveTemplate() {
  orvelt::ui::FileDialogRequest request;
  request.title = QString::fromUtf8("保存模板");
  request.filter = QStringLiteral("*.*|*.*");
  request.folder = varGetSysValue(19).toString();
  request.save = true;
  const orvelt::ui::FileDialogAnswer answer = orvelt::ui::runFileDialog(this, request);
  // The name is asked for before the grid is read, so a cancelled dialog leaves m_typCurMarc as it
  // was. Every path returns 0; failures are told only by message.
  if (answer.fileName.isEmpty()) return 0;
  QPointer<frmMarcBrowse> self(this);
  // Reading the grid back may end with the window gone, hence the test of self before any member
  // is used again.
  if (intGridToRecord(m_typCurMarc, 1) != 0 || !self) return 0;
  const QString kind = m_typCurMarc.strMarcType.toUpper() + m_typCurMarc.strDocType;
  const QString path = strTemplatePath(answer.fileName, kind);
  if (path.isEmpty()) {
    intShowMsg(QString::fromUtf8("E模板文件名不能为空。"));
    return 0;
  }
  const QString line = strBuildIso2709(m_typCurMarc) + QStringLiteral("\r\n");
  // Checked before the file is opened, so a refused record cannot harm an existing template.
  if (!blnGbkHolds(line)) {
    intShowMsg(QString::fromUtf8("E记录中有GBK编码不能保存的字符，模板未保存：") + path);
    return 0;
  }
  // QSaveFile writes to a temporary file and replaces the target only at commit, so a failed write
  // leaves the old template whole.
  QSaveFile f(path);
  const QByteArray bytes = gbk::encode(line);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    intShowMsg(QString::fromUtf8("E模板文件无法写入：") + path + QString::fromUtf8("：") +
               f.errorString());
    return 0;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Going to a field, sorting

void frmMarcBrowse::MARC_EDIT_GotoField() {
  rw::recordWindowHooks().editorAids.gotoFieldDialog(*this);
  const QString tag = g_strDlgResult;
  if (tag.isEmpty()) return;
  EditorGrid &g = editGrid();
  // Stops at the first row with the tag; when none has it the current cell stays where it is.
  for (int r = 1; r < g.rows(); ++r) {
    if (g.varGetGridTag(r) == tag) {
      vsfBM->setCurrentCell(r, ColData);
      return;
    }
  }
}

int frmMarcBrowse::MARC_EDIT_Sort() {
  if (blnRefuseInSimpleView()) return 0;
  EditorGrid &g = editGrid();
  g.subSetGridColors();
  // Read before the move to cell (0, 0) below, which would lose it.
  const int current = vsfBM->row();
  // The editor's text goes into its cell, and the cell is left, before the
  // rows move under it.
  g.subCommitEditText();
  vsfBM->setCurrentCell(0, 0);
  struct Row {
    QString name, tag, ind, data;
  };
  std::vector<Row> rows;
  // The leader row stays out of the sort. Data is taken as the cell holds it, so a field split
  // into lines stays split.
  for (int r = FirstFieldRow; r < g.rows(); ++r)
    rows.push_back({vsfBM->textMatrix(r, ColName), g.varGetGridTag(r), g.varGetGridInd(r),
                    vsfBM->textMatrix(r, ColData)});
  // Plain character order; repeated fields keep theirs.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row &a, const Row &b) { return a.tag < b.tag; });
  // The number of rows does not change, so the sorted fields are written over the old rows: 700,
  // 200, 606 come back as 200, 606, 700. All four values must move together.
  for (size_t i = 0; i < rows.size(); ++i) {
    const int r = FirstFieldRow + int(i);
    g.subSetGridName(r, rows[i].name);
    g.subSetGridTag(r, rows[i].tag);
    g.subSetGridInd(r, rows[i].ind);
    g.subSetGridData(r, rows[i].data);
  }
  g.subAutoSizeDataCol();
  // Returns to the same row number, not the same field; after sorting another field may stand
  // there.
  if (current >= LeaderRow && current < g.rows()) vsfBM->setCurrentCell(current, ColData);
  return 0;
}

// ---------------------------------------------------------------------------
// Type, document type and OPAC flag

void frmMarcBrowse::MARC_EDIT_ChangeMarcInfo() {
  if (blnRefuseInSimpleView()) return;
  // The dialog takes its starting values from the same global in which it leaves its answer, empty
  // for Cancel.
  g_strDlgResult = m_typCurMarc.strMarcType + m_typCurMarc.strDocType + m_typCurMarc.strOpacFlag;
  QPointer<frmMarcBrowse> self(this);
  rw::recordWindowHooks().editorAids.changeMarcInfoDialog(*this);
  if (!self || g_strDlgResult.isEmpty()) return;
  // Four characters are needed for the cuts below: "Cam1" gives type "C", document type "am" and
  // flag "1". In a shorter text the last cut would overlap the others.
  const QString result = strFixedText(g_strDlgResult, 4);
  m_typCurMarc.strMarcType = result.left(1);
  m_typCurMarc.strDocType = result.mid(1, 2);
  m_typCurMarc.strOpacFlag = result.right(1);
  // The list's own entry for the shown record is kept in step, or it would still hold the old
  // values. The index is tested because it may point at no entry.
  if (m_iCurMarc >= 0 && m_iCurMarc < m_arrMarc.size()) {
    typMarcRecord &entry = m_arrMarc[m_iCurMarc];
    entry.strMarcType = m_typCurMarc.strMarcType;
    entry.strDocType = m_typCurMarc.strDocType;
    entry.strOpacFlag = m_typCurMarc.strOpacFlag;
  }
  // Both values derive from the letters just set and choose the simple view's list, so they must
  // follow every change of type.
  m_iMarcFormat = intMarcFormat(m_typCurMarc);
  m_iDocTypeGroup = intDocTypeGroup(m_typCurMarc);
  EditorGrid &g = editGrid();
  g.subSetGridName(LeaderRow, strFieldName(QStringLiteral("hdr"), m_typCurMarc));
  // Field names depend on the record's type as well as the tag, so each row is named anew; tags,
  // indicators and data are untouched.
  for (int r = FirstFieldRow; r < g.rows(); ++r)
    g.subSetGridName(r, strFieldName(g.varGetGridTag(r), m_typCurMarc));
  subRefreshInfoLine();
}

// ---------------------------------------------------------------------------
// The simple view

void frmMarcBrowse::subEnterSimpleView(typMarcRecord &record) {
  m_iEditMode = 2;
  // The open cell is left before its row is dropped below.
  vsfBM->setCurrentCell(0, 0);
  vsfBM->setColHidden(ColTag, true);
  vsfBM->setColHidden(ColInd, true);
  const SimpleList list = simpleListFor(m_iMarcFormat, m_iDocTypeGroup);
  // The prompts are the view's, not fields: written past the edit notices.
  vsfBM->setRedraw(false);
  // Cutting down to the heading row first discards the old fields, so the new rows do not start
  // with their content.
  vsfBM->setRows(1);
  vsfBM->setRows(list.count + 1);
  for (int i = 0; i < list.count; ++i) {
    const typSimpleMarcItem &item = g_arrSimpleMarc[list.family][list.kind][i];
    const QString tag = item.strSpec.left(3);
    QString value;
    // The search for a field continues from a shared cursor; without the reset an item could get a
    // later occurrence instead of the first.
    subResetFieldCursor();
    // Control fields have no subfields, so the whole field is the value.
    if (blnIsControlTag(tag))
      value = strGetNextField(record, tag);
    else
      value = strGetNextSubField(record, item.strSpec);
    vsfBM->setTextMatrix(i + 1, ColName, item.strPrompt + QString::fromUtf8("[简]"));
    vsfBM->setTextMatrix(i + 1, ColData, value);
  }
  vsfBM->setRedraw(true);
  editGrid().subSetGridColors();
  editGrid().subFitDataColumn();
  editGrid().subAutoSizeDataCol();
}

void frmMarcBrowse::subLeaveSimpleView(typMarcRecord &record) {
  // Text still in the cell editor must reach its cell first, since the record is built from the
  // cells.
  editGrid().subCommitEditText();
  vsfBM->setCurrentCell(0, 0);
  const typMarcRecord built = typRecordWithSimpleView();
  record = built;
  // Only the two columns come back here; m_iEditMode and the prompt rows are left as they are.
  vsfBM->setColHidden(ColTag, false);
  vsfBM->setColHidden(ColInd, false);
}

void frmMarcBrowse::subExitSimpleBM() {
  // The button is released first, then its click handler runs, so leaving by program takes the
  // same path as leaving by the toolbar.
  if (auto *b = tbEditWindow->button(QStringLiteral("SimpleBM"))) b->setValue(0);
  tbEditWindow_ButtonClick(QStringLiteral("SimpleBM"));
}

// ---------------------------------------------------------------------------
// Text at the last caret

int frmMarcBrowse::InsertChar(const QString &strChar) {
  // -1 means that no caret position is remembered.
  if (m_iEditMode == 0 || m_iEditSelStart == -1) return 0;
  EditorGrid &g = editGrid();
  // A row that is gone takes nothing.
  if (m_iEditRow < LeaderRow || m_iEditRow >= g.rows()) return 0;
  // The leader stands in this row only in mode 1; in the simple view the same row is an ordinary
  // prompt.
  const QString tag =
      m_iEditRow == LeaderRow && m_iEditMode == 1 ? QStringLiteral("HDR") : g.varGetGridTag(m_iEditRow);
  // Fields with a fixed-field definition take no free text in the full view, as an insertion would
  // shift their positions.
  if (m_iEditMode == 1 && blnHasFixFieldDef(tag, m_typCurMarc)) return 0;
  const EditText t = insertAtCaret(g.strGetGridData(m_iEditRow), m_iEditSelStart, strChar);
  const int row = m_iEditRow;
  const QString cell = vsfBM->textMatrix(row, ColData);
  // A cell split into lines while it is edited stays split.
  const bool split = cell.contains(QStringLiteral("\r\n"));
  g.subSetGridData(row, split ? splitSubfieldLines(t.text, g.displayDelimiter()) : t.text);
  // Moves the remembered caret along, so that a second insertion follows the first.
  m_iEditSelStart = t.selStart;
  vsfBM->setCurrentCell(row, ColData);
  if (subOpenCellEditor(row, ColData, -1)) subSetEditorDataPosition(t.selStart);
  return 0;
}

void frmMarcBrowse::subSetEditorDataPosition(int dataPos) {
  // dataPos counts in the unsplit field text; the cell may hold extra line breaks, so the position
  // is converted. Without an open editor nothing happens.
  if (orvelt::ui::OGridCellEdit *e = vsfBM->cellEdit())
    e->setCursorPosition(cellPosition(e->text(), dataPos));
}

// ---------------------------------------------------------------------------
// Find and replace

void frmMarcBrowse::MARC_EDIT_FindReplace_Begin() {
  // Must run before a new search. Forgetting the hit also keeps Replace idle until the next find
  // succeeds.
  m_iFindRow = 1;
  m_iFindPos = 1;
  m_bFindHit = false;
}

bool frmMarcBrowse::MARC_EDIT_FindReplace_bNext(const QString &strFind, bool blnAllField,
                                                bool blnCheckCase) {
  EditorGrid &g = editGrid();
  QStringList data;
  // The empty entry for the heading row makes list index and grid row the same number.
  for (int r = 0; r < g.rows(); ++r) data << (r == 0 ? QString() : g.strGetGridData(r));
  FindState state{m_iFindRow, m_iFindPos};
  const FindHit hit = findNext(data, state, strFind, blnAllField, blnCheckCase, vsfBM->row());
  // The place is stored even when nothing was found, so the next call goes on from what findNext
  // left.
  m_iFindRow = state.row;
  m_iFindPos = state.pos;
  m_bFindHit = hit.found;
  if (!hit.found) return false;
  vsfBM->setCurrentCell(hit.row, ColData);
  if (subOpenCellEditor(hit.row, ColData, -1)) {
    if (orvelt::ui::OGridCellEdit *e = vsfBM->cellEdit()) {
      // Both ends are converted separately because a hit may span a line break in the cell, making
      // the selection longer than hit.length.
      const int from = cellPosition(e->text(), hit.start);
      e->setSelection(from, cellPosition(e->text(), hit.start + hit.length) - from);
    }
  }
  return true;
}

void frmMarcBrowse::MARC_EDIT_FindReplace_Replace(const QString &strFind,
                                                  const QString &strReplace) {
  // Only the hit just found is replaced, once.
  if (!m_bFindHit) return;
  EditorGrid &g = editGrid();
  const int row = m_iFindRow;
  // Rows may have been removed since the find.
  if (row < LeaderRow || row >= g.rows()) return;
  FindState state{m_iFindRow, m_iFindPos};
  QString data;
  int selStart = 0, selLength = 0;
  // On a false answer the grid, the search place and the hit flag all stay as they were.
  if (!replaceLastHit(g.strGetGridData(row), state, strFind, strReplace, &data, &selStart,
                      &selLength))
    return;
  // The hit is used up; another find must succeed before the next replacement.
  m_bFindHit = false;
  m_iFindPos = state.pos;
  const bool split = vsfBM->textMatrix(row, ColData).contains(QStringLiteral("\r\n"));
  g.subSetGridData(row, split ? splitSubfieldLines(data, g.displayDelimiter()) : data);
  if (vsfBM->row() != row || vsfBM->col() != ColData) vsfBM->setCurrentCell(row, ColData);
  // Opened again to show the new text selected; the replacement is already in the grid even if no
  // editor opens.
  if (subOpenCellEditor(row, ColData, -1)) {
    if (orvelt::ui::OGridCellEdit *e = vsfBM->cellEdit()) {
      const int from = cellPosition(e->text(), selStart);
      e->setSelection(from, cellPosition(e->text(), selStart + selLength) - from);
    }
  }
}

QString frmMarcBrowse::MARC_EDIT_FindReplace_GetSelText() {
  const orvelt::ui::OGridCellEdit *e = vsfBM->cellEdit();
  // The selection exists only while a cell is being edited; otherwise the answer is empty.
  return e ? e->selectedText() : QString();
}
