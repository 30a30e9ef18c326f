/*
 * Looks up the rows for a class number or heading, lets the user tick some, and returns their
 * items as one string. The caller sets m_strSrc and m_iMode, then calls Form_Load, which fills
 * m_rows, the grid and m_marks together. Entry i of m_rows stands in grid row i + 1 and has mark i
 * + 1. Clicks and keys change only the marks, and cmdOK_Click builds m_strResult from rows and
 * marks.
 */
#include "authority/frmsubject.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "authority/authcandidates.h"
#include "common/errorreport.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "platform/ui/twips.h"

using namespace orvelt::authority;

namespace {
enum { ColHidden, ColSource, ColItem, ColCount };
}

frmSubject::frmSubject(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSubject"));
  setWindowTitle(QString::fromUtf8("分类号生成主题词"));
  vsfSubject = new orvelt::ui::OGrid;
  vsfSubject->setObjectName(QStringLiteral("vsfSubject"));
  vsfSubject->setCols(ColCount);
  vsfSubject->setRows(1);
  // No fixed header here; row 0 exists but is hidden, so data still starts at row 1 as in the
  // marks.
  vsfSubject->setFixedRows(0);
  vsfSubject->setFixedCols(0);
  vsfSubject->setRowHidden(0, true);
  vsfSubject->setColHidden(ColHidden, true);
  vsfSubject->setEditable(false);
  vsfSubject->setExtendLastCol(true);
  // The tick colour is the row's mark: no highlight over it.
  vsfSubject->setHighlight(false);
  vsfSubject->horizontalHeader()->hide();
  vsfSubject->verticalHeader()->hide();
  subSetEditFont(vsfSubject);
  QPalette pal = vsfSubject->palette();
  pal.setColor(QPalette::Base, QColor(QRgb(IvoryRgb)));
  vsfSubject->setPalette(pal);
  vsfSubject->installEventFilter(this);

  cmdOK = new QPushButton(QString::fromUtf8("确定(&O)"));
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QString::fromUtf8("取消(&C)"));
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdCancel);
  auto *all = new QVBoxLayout(this);
  all->addWidget(vsfSubject, 1);
  all->addWidget(buttons);
  resize(520, 360);

  connect(vsfSubject, &orvelt::ui::OGrid::cellClicked, this,
          [this](int row, int) { vsfSubject_Click(row); });
  connect(cmdOK, &QPushButton::clicked, this, &frmSubject::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSubject::cmdCancel_Click);
}

// Changes m_strSrc itself, so the caller finds it trimmed and in upper case afterwards. On a
// failed look-up the grid is left without data rows.
bool frmSubject::Form_Load() {
  m_strSrc = m_strSrc.toUpper().trimmed();
  m_strResult.clear();
  setWindowTitle(QString::fromUtf8(m_iMode == 0 ? "分类号生成主题词" : "主题词生成分类号"));
  subCenterForm(this);
  m_rows.clear();
  const int rc = intLookupSubjects(m_strSrc, m_iMode == 0 ? 0 : 1, m_rows);
  if (rc < 0) {
    LIB_ReportError();
    m_rows.clear();
  }
  vsfSubject->setRows(1);
  // The count includes the hidden row 0: three rows found make four.
  vsfSubject->setRows(int(m_rows.size()) + 1);
  for (int i = 0; i < m_rows.size(); ++i) {
    vsfSubject->setTextMatrix(i + 1, ColSource, m_rows[i].strSource);
    vsfSubject->setTextMatrix(i + 1, ColItem, m_rows[i].strItem);
  }
  m_marks.reset(vsfSubject->rows());
  // One row found in all is taken as meant.
  if (m_rows.size() == 1) m_marks.mark(1);
  subPaintMarks();
  subSetColWidths();
  // Puts the cursor on the first data row, so that Space has a row to toggle.
  if (m_rows.size() > 0) vsfSubject->setCurrentCell(1, ColSource);
  return rc == 0;
}

void frmSubject::subPaintMarks() {
  subPaintRowMarks(*vsfSubject, m_marks, ColSource, ColItem);
}

// In mode 0 a width of 6000 gives the source 2000 and the item 4000. In mode 1 they share it by
// halves, the odd twip going to the source: 3001 of 6001.
void frmSubject::subSetColWidths() {
  // The item column takes the rest of the width.
  const int width = orvelt::ui::pixelsToTwips(vsfSubject->viewport()->width());
  vsfSubject->setColWidth(ColSource, m_iMode == 0 ? width / 3 : width - width / 2);
}

void frmSubject::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  subSetColWidths();
}

void frmSubject::subMarkRow(int row) {
  m_marks.mark(row);
  subPaintMarks();
}

// Row 0 stands for all rows and clears each mark in turn. The grid never sends it, since
// vsfSubject_Click refuses rows below 1.
void frmSubject::subUnmarkRow(int row) {
  if (row == 0) {
    for (int r = 1; r < m_marks.rows(); ++r) m_marks.unmark(r);
  } else {
    m_marks.unmark(row);
  }
  subPaintMarks();
}

bool frmSubject::blnIsRowMarked(int row) const {
  return row >= 0 && row < m_marks.rows() && m_marks.isMarked(row);
}

// Each row toggles by itself, so several can be ticked at once. Space sends the current row here
// as well, which may be none.
void frmSubject::vsfSubject_Click(int row) {
  if (row < 1 || row >= vsfSubject->rows()) return;
  if (blnIsRowMarked(row))
    subUnmarkRow(row);
  else
    subMarkRow(row);
}

bool frmSubject::eventFilter(QObject *watched, QEvent *event) {
  if (watched == vsfSubject && event->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_Space) {
      vsfSubject_Click(vsfSubject->row());
      return true;
    }
    // Enter inside the grid confirms the dialog; the event ends here, so OK runs once.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
      cmdOK_Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void frmSubject::cmdOK_Click() {
  m_strResult = strSubjectResult(m_rows, m_marks);
  accept();
}

// Esc goes straight to QDialog::reject and not through here; the result is empty then too, because
// Form_Load cleared it and only OK fills it.
void frmSubject::cmdCancel_Click() {
  m_strResult.clear();
  reject();
}
