/*
 * Builds the widgets common to the authority dialogs and shows one search hit at a time as field
 * rows in a grid. A chosen hit is loaded by its record number, turned into candidate rows, and its
 * heading rows are marked and coloured. Grid row 0 is not a field, so grid row r stands for
 * m_rows[r - 1], and the marks use the same numbering. What a derived class makes of the marked
 * rows goes back through subApply, which works only while the record window exists.
 */
#include "authority/authcandidates.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTimer>

#include "authority/core/authviews.h"
#include "marc/baseparam.h"
#include "marc/displayitem.h"
#include "marc/marcload.h"
#include "platform/ui/ogridcelledit.h"
#include "recordwindow/frmmarcbrowse.h"

namespace orvelt::authority {

namespace {
enum { ColName, ColTag, ColInd, ColData, ColCount };
}

// Starts at row 1, so row 0 keeps its own colour. Unmarked rows are painted too, which clears the
// colour of a mark that was taken away.
void subPaintRowMarks(orvelt::ui::OGrid &grid, const RowMarks &marks, int firstCol, int lastCol) {
  for (int r = 1; r < grid.rows(); ++r)
    grid.setCellBackColor(r, firstCol, r, lastCol,
                          QColor(QRgb(marks.isMarked(r) ? MarkRgb : IvoryRgb)));
}

AuthCandidateDialog::AuthCandidateDialog(frmMarcBrowse *window, QWidget *parent)
    : QDialog(parent), m_window(window) {
  txtField = new QLineEdit;
  txtField->setObjectName(QStringLiteral("txtField"));
  txtField->setReadOnly(true);
  txtFieldContent = new QLineEdit;
  txtFieldContent->setObjectName(QStringLiteral("txtFieldContent"));
  cmdSearch = new QPushButton(QString::fromUtf8("检索"));
  cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
  cmdSearch->setAutoDefault(false);
  cboAuth = new QComboBox;
  cboAuth->setObjectName(QStringLiteral("cboAuth"));
  vsfBM = new orvelt::ui::OGrid;
  vsfBM->setObjectName(QStringLiteral("vsfBM"));
  vsfBM->setCols(ColCount);
  vsfBM->setRows(1);
  vsfBM->setFixedRows(0);
  vsfBM->setFixedCols(0);
  vsfBM->setColWidth(ColName, 2000);
  vsfBM->setColWidth(ColTag, 480);
  vsfBM->setColWidth(ColInd, 360);
  vsfBM->setColWidth(ColData, 6000);
  vsfBM->setColEditMask(ColTag, QStringLiteral("999"));
  vsfBM->setColEditMask(ColInd, QStringLiteral("a9"));
  vsfBM->setExtendLastCol(true);
  vsfBM->setEditable(true);
  // Row 0 and the name column get no cell editor; the other cells open one only so that their text
  // can be copied.
  vsfBM->setEditFilter([](int row, int col) { return row > 0 && col != ColName; });
  // Escape and events other than key presses are answered with false and left to the editor; any
  // other key press goes to keyInCell and is answered with true, so it does not type into the
  // cell.
  vsfBM->setEditKeyHandler([this](int row, int col, QKeyEvent *e) {
    if (e->type() != QEvent::KeyPress || e->key() == Qt::Key_Escape) return false;
    keyInCell(e, row, col);
    return true;
  });
  QPalette pal = vsfBM->palette();
  pal.setColor(QPalette::Base, QColor(QRgb(IvoryRgb)));
  vsfBM->setPalette(pal);
  cmdOK = new QPushButton(QString::fromUtf8("确定(&O)"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  // Enter in the search text searches; it must not confirm.
  cmdOK->setAutoDefault(false);
  cmdExit = new QPushButton(QString::fromUtf8("取消(&C)"));
  cmdExit->setObjectName(QStringLiteral("cmdExit"));
  cmdExit->setAutoDefault(false);
  // A text of blanks alone counts as empty and switches the search off.
  connect(txtFieldContent, &QLineEdit::textChanged, this,
          [this](const QString &t) { cmdSearch->setEnabled(!t.trimmed().isEmpty()); });
  // activated comes from a choice of the user, not from setCurrentIndex, so code that selects a
  // hit itself must also call subShowCandidate.
  connect(cboAuth, qOverload<int>(&QComboBox::activated), this,
          [this](int i) { subShowCandidate(i); });
}

void AuthCandidateDialog::keyInCell(QKeyEvent *, int, int) {
  // The cell can be copied, not changed: any key selects its whole text
  // and puts it on the clipboard.
  orvelt::ui::OGridCellEdit *e = vsfBM->cellEdit();
  if (!e) return;
  e->setSelection(0, int(e->text().size()));
  QApplication::clipboard()->clear();
  QApplication::clipboard()->setText(e->text());
}

// Once the record window is gone the QPointer is null and the global replacement character serves
// instead.
QChar AuthCandidateDialog::delimiter() const {
  return m_window ? m_window->editGrid().displayDelimiter() : QChar(char16_t(g_intSubIdRep));
}

// Type 1 takes the heading list of format 3, every other type that of format 2.
bool AuthCandidateDialog::blnHeadingTag(const QString &tag) const {
  return blnInHeadingList(strHeadingList(m_iMarcType == 1 ? 3 : 2), tag);
}

// An index outside the hits, such as -1 for an empty list, leaves only row 0 and no marks. A
// record that fails to load ends the same way, because m_rows stays empty.
void AuthCandidateDialog::subShowCandidate(int index) {
  m_rows.clear();
  if (index < 0 || index >= m_hits.size()) {
    vsfBM->setRows(1);
    m_marks.reset(1);
    return;
  }
  int loaded = -1;
  typMarcRecord record = GetAuMarcFromDB(m_hits[index].strAuMarcNo, &loaded);
  if (loaded == 0) m_rows = candidateRows(record, delimiter());
  // Going down to row 0 first drops the rows of the former candidate before the new ones are made.
  vsfBM->setRows(1);
  vsfBM->setRows(int(m_rows.size()) + 1);
  // The marks are sized with row 0 included: three fields give four rows, of which 1 to 3 can
  // carry a field.
  m_marks.reset(vsfBM->rows());
  for (int i = 0; i < m_rows.size(); ++i) {
    const typCandidateRow &row = m_rows[i];
    vsfBM->setTextMatrix(i + 1, ColName, strFieldName(row.strTag, record));
    vsfBM->setTextMatrix(i + 1, ColTag, row.strTag);
    vsfBM->setTextMatrix(i + 1, ColInd, row.strInd);
    vsfBM->setTextMatrix(i + 1, ColData, row.strData);
    if (blnHeadingTag(row.strTag)) m_marks.mark(i + 1);
  }
  subPaintRowMarks(*vsfBM, m_marks, ColTag, ColData);
  vsfBM->setColHidden(ColTag, true);
  vsfBM->setColHidden(ColInd, true);
  vsfBM->autoSizeCols(ColName, ColName);
  vsfBM->autoSizeRows(0, vsfBM->rows() - 1);
}

// The bound check drops a marked row that has no field behind it.
QVector<typCandidateRow> AuthCandidateDialog::markedRows() const {
  QVector<typCandidateRow> out;
  for (int r : m_marks.markedRows())
    if (r - 1 < m_rows.size()) out << m_rows[r - 1];
  return out;
}

void AuthCandidateDialog::subApply(const QVector<typAuthCall> &calls) {
  if (!m_window) return;
  for (const typAuthCall &c : calls) {
    // Asked again before each call, because a call into the window may end with it closed, and the
    // QPointer then turns null.
    if (!m_window) return;
    if (c.kind == typAuthCall::AddField)
      m_window->MARC_EDIT_AddField(c.strField, c.strContent);
    else
      m_window->MARC_EDIT_AddAuth(c.strAuMarcNo, c.strField, c.strHeading);
  }
}

// Qt sends a show event each time the dialog is shown again; m_shown lets only the first one start
// the search.
void AuthCandidateDialog::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (m_shown) return;
  m_shown = true;
  // After the showing is done: a message box of the search comes over the
  // dialog, and its closing must not run the search again.
  QTimer::singleShot(0, this, [this] { firstShown(); });
}

}  // namespace orvelt::authority
