/*
 * Finds authority records by key prefix, lets the user mark rows of one candidate and tick target
 * fields, and turns that choice into the calls that subApply carries out. The combo and m_hits are
 * filled in the same order and share one index. OK depends on both a ticked target and a listed
 * candidate, so subEnableOK runs after a search with hits and after a change to a target item.
 * m_iMarcType must be set before subFillTargets, which picks the list by it.
 */
#include "authority/frmbmauthlink.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/errorreport.h"
#include "common/messages.h"
#include "common/ui/formhelpers.h"
#include "common/ui/okcancelrow.h"
#include "marc/searchpath.h"

using namespace orvelt::authority;

namespace {
enum { ColName, ColTag };
}

frmBMAuthLink::frmBMAuthLink(frmMarcBrowse *window, QWidget *parent)
    : AuthCandidateDialog(window, parent) {
  setObjectName(QStringLiteral("frmBMAuthLink"));
  setWindowTitle(QString::fromUtf8("规范控制"));
  lstObjField = new QListWidget;
  lstObjField->setObjectName(QStringLiteral("lstObjField"));

  auto *fieldBox = new QGroupBox(QString::fromUtf8("需要规范的字段"));
  auto *fieldRow = new QHBoxLayout(fieldBox);
  txtField->setMaximumWidth(60);
  fieldRow->addWidget(txtField);
  fieldRow->addWidget(txtFieldContent, 1);
  fieldRow->addWidget(cmdSearch);
  auto *authBox = new QGroupBox(QString::fromUtf8("规范控制"));
  auto *authCol = new QVBoxLayout(authBox);
  authCol->addWidget(cboAuth);
  authCol->addWidget(vsfBM, 1);
  auto *targetBox = new QGroupBox(QString::fromUtf8("转换目标字段"));
  auto *targetCol = new QVBoxLayout(targetBox);
  targetCol->addWidget(lstObjField);
  auto *middle = new QHBoxLayout;
  middle->addWidget(authBox, 3);
  middle->addWidget(targetBox, 1);
  auto *buttons = orvelt::ui::okCancelRow(cmdOK, cmdExit);
  auto *all = new QVBoxLayout(this);
  all->addWidget(fieldBox);
  all->addLayout(middle, 1);
  all->addWidget(buttons);
  resize(720, 420);

  cmdOK->setEnabled(false);
  connect(cmdSearch, &QPushButton::clicked, this, [this] { intSearchAuthority(); });
  connect(txtFieldContent, &QLineEdit::returnPressed, this, [this] {
    if (!txtFieldContent->text().trimmed().isEmpty()) intSearchAuthority();
  });
  // This also fires while subFillTargets sets up its items; OK stays disabled then, as none of
  // them is ticked yet.
  connect(lstObjField, &QListWidget::itemChanged, this, [this] { subEnableOK(); });
  connect(vsfBM, &orvelt::ui::OGrid::cellClicked, this, &frmBMAuthLink::vsfBM_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmBMAuthLink::cmdOK_Click);
  connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

void frmBMAuthLink::subFillTargets() {
  lstObjField->clear();
  // Items of four characters, each followed by one separator.
  QString rest = g_arrAuControl[m_iMarcType == 1 ? 1 : 0].strAuFields;
  // For "200a,210b" left(4) takes "200a" and mid(5) steps over the comma to "210b"; the next
  // mid(5) lies past the end and gives an empty string, which ends the loop. A blank tail adds no
  // item.
  while (!rest.trimmed().isEmpty()) {
    auto *item = new QListWidgetItem(rest.left(4), lstObjField);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    rest = rest.mid(5);
  }
}

bool frmBMAuthLink::blnTargetSelected() const {
  for (int i = 0; i < lstObjField->count(); ++i)
    if (lstObjField->item(i)->checkState() == Qt::Checked) return true;
  return false;
}

void frmBMAuthLink::subEnableOK() {
  cmdOK->setEnabled(blnTargetSelected() && cboAuth->count() > 0);
}

int frmBMAuthLink::intSearchAuthority() {
  // OK is switched off first, so a return without hits leaves it disabled beside an empty combo.
  cmdOK->setEnabled(false);
  cmdSearch->setEnabled(false);
  cboAuth->clear();
  m_hits.clear();
  bool capped = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int rc = intSearchAuthPrefix(txtFieldContent->text(), m_hits, &capped);
  QApplication::restoreOverrideCursor();
  if (rc < 0) {
    LIB_ReportError();
    return -1;
  }
  if (m_hits.isEmpty()) return -1;
  for (const typAuHit &h : m_hits) cboAuth->addItem(strHitCaption(h));
  cboAuth->setCurrentIndex(0);
  subShowCandidate(0);
  // Ticks on the targets outlast a new search, so the state of OK is worked out again from both
  // conditions.
  subEnableOK();
  if (capped) intShowMsg(u'I' + strAuthCapMessage());
  return 0;
}

void frmBMAuthLink::firstShown() {
  // The dialog may be destroyed during the search or while the message is open, so self is tested
  // after each of them.
  QPointer<frmBMAuthLink> self(this);
  if (intSearchAuthority() == 0 || !self) return;
  intShowMsg(QString::fromUtf8("I该词在规范文档中未收录，确定返回。"));
  if (self) reject();
}

void frmBMAuthLink::vsfBM_Click(int row, int col) {
  if (row < 0 || row >= vsfBM->rows()) return;
  // A click outside the name column opens the cell for editing and leaves the marks alone.
  if (col != ColName) {
    vsfBM->startEdit(row, col);
    return;
  }
  // Row 0 marks every row; only heading rows toggle by a click.
  if (row == 0) {
    // This only sets marks: a second click on row 0 clears nothing.
    m_marks.mark(0);
  } else {
    if (!blnHeadingTag(vsfBM->textMatrix(row, ColTag))) return;
    if (m_marks.isMarked(row))
      m_marks.unmark(row);
    else
      m_marks.mark(row);
  }
  // The grid is painted from m_marks after the change, so the colours follow the marks and not the
  // other way round.
  subPaintRowMarks(*vsfBM, m_marks, 1, 3);
}

void frmBMAuthLink::cmdOK_Click() {
  const int index = cboAuth->currentIndex();
  if (index >= 0 && index < m_hits.size()) {
    QStringList targets;
    // The targets go in list order, whatever order they were ticked in.
    for (int i = 0; i < lstObjField->count(); ++i)
      if (lstObjField->item(i)->checkState() == Qt::Checked) targets << lstObjField->item(i)->text();
    subApply(authLinkCalls(targets, markedRows(), m_hits[index].strAuMarcNo, delimiter()));
  }
  accept();
}
