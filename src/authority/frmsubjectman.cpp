/*
 * Looks up the subject headings of a class number and lets the user add, change or delete one. A
 * search fills the grid and notes in m_strListedClsNo which class number the headings were found
 * under. A click or the Space key ticks one row, and a change or deletion acts on that row under
 * the listed number, whatever the class number box says by then. After a successful change the
 * same search runs again to refresh the list. Grid rows and m_marks share row numbers, so whatever
 * refills the grid must reset the marks too.
 */
#include "authority/frmsubjectman.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVBoxLayout>

#include "authority/authcandidates.h"
#include "authority/core/subjects.h"
#include "authority/open.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/bringforward.h"
#include "common/ui/childopener.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/namedcontrol.h"

using orvelt::ui::namedButton;
using orvelt::ui::EnterKey;

using namespace orvelt::authority;

namespace {

// ColCount comes out as 2, the number of columns given to the grid.
enum { ColHidden, ColHeading, ColCount };

}  // namespace

// Builds the controls and connects them. Centring and focus are left to Form_Load, which
// openSubjectManager runs once the window is shown.
frmSubjectMan::frmSubjectMan(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSubjectMan"));
  orvelt::ui::mainWindowServices().addWindow(this);
  setWindowTitle(u8("主题词管理"));

  lblClsNo = new QLabel(u8("类  号："));
  lblClsNo->setObjectName(QStringLiteral("lblClsNo"));
  txtClsNo = new QLineEdit;
  txtClsNo->setObjectName(QStringLiteral("txtClsNo"));
  // The limit holds for setText as well as for typing, so a class number written back by a search
  // is cut to it too.
  txtClsNo->setMaxLength(SubjectClsNoLen);
  lblClsNo->setBuddy(txtClsNo);
  lblSubject = new QLabel(u8("主题词："));
  lblSubject->setObjectName(QStringLiteral("lblSubject"));
  txtSubject = new QLineEdit;
  txtSubject->setObjectName(QStringLiteral("txtSubject"));
  txtSubject->setMaxLength(SubjectHeadingLen);
  lblSubject->setBuddy(txtSubject);
  cmdSearch = namedButton("cmdSearch", u8("检索"), nullptr, EnterKey::LeavesToDefault);
  cmdSearch->setDefault(true);
  cmdAdd = namedButton("cmdAdd", u8("新增"), nullptr, EnterKey::LeavesToDefault);
  cmdModify = namedButton("cmdModify", u8("修改"), nullptr, EnterKey::LeavesToDefault);
  cmdDel = namedButton("cmdDel", u8("删除"), nullptr, EnterKey::LeavesToDefault);
  cmdExit = namedButton("cmdExit", u8("退出(&Q)"), nullptr, EnterKey::LeavesToDefault);

  vsfSubject = new orvelt::ui::OGrid;
  vsfSubject->setObjectName(QStringLiteral("vsfSubject"));
  vsfSubject->setCols(ColCount);
  // Row 0 is a hidden filler and headings start at row 1. That frees 0 to mean "no row" in
  // intTickedRow and "all rows" in subUnmarkRow.
  vsfSubject->setRows(1);
  vsfSubject->setFixedRows(0);
  vsfSubject->setFixedCols(0);
  vsfSubject->setRowHidden(0, true);
  vsfSubject->setColHidden(ColHidden, true);
  vsfSubject->setExtendLastCol(true);
  vsfSubject->setEditable(false);
  vsfSubject->setHighlight(false);
  vsfSubject->horizontalHeader()->hide();
  vsfSubject->verticalHeader()->hide();
  subSetEditFont(vsfSubject);
  QPalette pal = vsfSubject->palette();
  pal.setColor(QPalette::Base, QColor(QRgb(IvoryRgb)));
  vsfSubject->setPalette(pal);
  // Key presses in the grid reach eventFilter before the grid handles them, which is how Space can
  // tick a row.
  vsfSubject->installEventFilter(this);
  m_marks.reset(1);

  auto *boxes = new QGridLayout;
  boxes->addWidget(lblClsNo, 0, 0);
  boxes->addWidget(txtClsNo, 0, 1);
  boxes->addWidget(cmdSearch, 0, 2);
  boxes->addWidget(lblSubject, 1, 0);
  boxes->addWidget(txtSubject, 1, 1, 1, 2);
  auto *commands = new QHBoxLayout;
  commands->addStretch();
  for (QPushButton *b : {cmdAdd, cmdModify, cmdDel, cmdExit}) commands->addWidget(b);
  auto *all = new QVBoxLayout(this);
  all->addLayout(boxes);
  all->addLayout(commands);
  all->addWidget(vsfSubject, 1);
  resize(480, 400);

  // Enter searches, as the default button does in either box.
  connect(txtClsNo, &QLineEdit::returnPressed, this, &frmSubjectMan::cmdSearch_Click);
  connect(txtSubject, &QLineEdit::returnPressed, this, &frmSubjectMan::cmdSearch_Click);
  connect(cmdSearch, &QPushButton::clicked, this, &frmSubjectMan::cmdSearch_Click);
  connect(cmdAdd, &QPushButton::clicked, this, &frmSubjectMan::cmdAdd_Click);
  connect(cmdModify, &QPushButton::clicked, this, &frmSubjectMan::cmdModify_Click);
  connect(cmdDel, &QPushButton::clicked, this, &frmSubjectMan::cmdDel_Click);
  connect(cmdExit, &QPushButton::clicked, this, &frmSubjectMan::cmdExit_Click);
  connect(vsfSubject, &orvelt::ui::OGrid::cellClicked, this,
          [this](int row, int) { vsfSubject_Click(row); });
}

void frmSubjectMan::Form_Load() {
  subCenterForm(this);
  txtClsNo->setFocus();
}

// Has to follow a change to m_marks, which by itself leaves the grid's look as it was.
void frmSubjectMan::subPaintMarks() {
  subPaintRowMarks(*vsfSubject, m_marks, ColHeading, ColHeading);
}

// Adds a tick without clearing others. Having one row ticked at a time is the work of
// vsfSubject_Click.
void frmSubjectMan::subMarkRow(int row) {
  m_marks.mark(row);
  subPaintMarks();
}

// Row 0 unticks the whole list: with m_marks.rows() at 4, rows 1 to 3 are cleared.
void frmSubjectMan::subUnmarkRow(int row) {
  if (row == 0) {
    for (int r = 1; r < m_marks.rows(); ++r) m_marks.unmark(r);
  } else {
    m_marks.unmark(row);
  }
  subPaintMarks();
}

// The range is tested first, so a row outside the list counts as unmarked and m_marks is not asked
// about it.
bool frmSubjectMan::blnIsRowMarked(int row) const {
  return row >= 0 && row < m_marks.rows() && m_marks.isMarked(row);
}

int frmSubjectMan::intTickedRow() const {
  const QVector<int> rows = m_marks.markedRows();
  return rows.isEmpty() ? 0 : rows.first();
}

// The query fills local variables first, so on failure the listed class number and the marks still
// agree with the grid.
bool frmSubjectMan::blnSearch(const QString &clsNo) {
  QString matched;
  QStringList headings;
  if (intSubjectsOfClassNo(clsNo, &matched, headings) < 0) {
    LIB_ReportError();
    return false;
  }
  // If a search for TP312 comes back with TP31 as the match, both members become TP31. With no
  // match, m_strClsNo keeps TP312 and m_strListedClsNo is empty, which makes change and delete do
  // nothing.
  m_strClsNo = matched.isEmpty() ? clsNo : matched;
  m_strListedClsNo = matched;
  // Shrinking to the filler row drops the old rows before the grid grows again; three headings
  // then give four rows.
  vsfSubject->setRows(1);
  vsfSubject->setRows(int(headings.size()) + 1);
  for (int i = 0; i < headings.size(); ++i) vsfSubject->setTextMatrix(i + 1, ColHeading, headings[i]);
  m_marks.reset(vsfSubject->rows());
  subPaintMarks();
  // The box shows the form that matched.
  if (!matched.isEmpty()) txtClsNo->setText(matched);
  // A single heading is offered for editing but its row is not ticked, so a change still needs a
  // click or Space first.
  if (headings.size() == 1) txtSubject->setText(headings.first());
  return true;
}

// Writes the trimmed, upper-case form back, so " tp312 " is both shown and searched as "TP312". An
// empty box leaves the list alone.
void frmSubjectMan::cmdSearch_Click() {
  const QString clsNo = txtClsNo->text().trimmed().toUpper();
  txtClsNo->setText(clsNo);
  if (clsNo.isEmpty()) return;
  if (!blnSearch(clsNo)) return;
  subUnmarkRow(0);
  txtSubject->setFocus();
}

void frmSubjectMan::vsfSubject_Click(int row) {
  if (row < 1 || row >= vsfSubject->rows()) return;
  // Unticking has to come first, or it would clear the new tick as well.
  subUnmarkRow(0);
  subMarkRow(row);
  txtSubject->setText(vsfSubject->textMatrix(row, ColHeading));
}

// Takes the class number from the box rather than the listed one, so a heading can go under a
// number that has none yet.
void frmSubjectMan::cmdAdd_Click() {
  const QString clsNo = txtClsNo->text().trimmed().toUpper();
  txtClsNo->setText(clsNo);
  if (clsNo.isEmpty()) {
    intShowMsg(u8("E请输入分类号"));
    return;
  }
  const QString heading = txtSubject->text().trimmed().toUpper();
  txtSubject->setText(heading);
  if (heading.isEmpty()) {
    intShowMsg(u8("E请输入主题词"));
    return;
  }
  if (intAddSubject(clsNo, heading) < 0) {
    LIB_ReportError();
    return;
  }
  cmdSearch_Click();
}

// A count of 0 means the statement ran but found no such heading. The grid then stays as it is
// until the user searches again.
void frmSubjectMan::subAfterChange(qint64 changed) {
  if (changed == 0) {
    intShowMsg(u8("E该主题词已不存在，请重新检索。"));
    return;
  }
  // cmdSearch_Click reads the box, which may have been edited since the listing, so the listed
  // number goes back in first.
  txtClsNo->setText(m_strListedClsNo);
  cmdSearch_Click();
  // Cleared after the search, because a search that finds a single heading puts it into this box.
  txtSubject->clear();
}

// The ticked row supplies the old heading and the box the new one.
void frmSubjectMan::cmdModify_Click() {
  const QString heading = txtSubject->text().trimmed().toUpper();
  txtSubject->setText(heading);
  if (heading.isEmpty()) return;
  const int row = intTickedRow();
  if (row == 0 || m_strListedClsNo.isEmpty()) return;
  // The listed class number, whatever the box has been edited to since.
  qint64 changed = 0;
  if (intChangeSubject(m_strListedClsNo, vsfSubject->textMatrix(row, ColHeading), heading,
                       &changed) < 0) {
    LIB_ReportError();
    return;
  }
  subAfterChange(changed);
}

// Deletes the heading as the grid shows it; text typed into the heading box plays no part.
void frmSubjectMan::cmdDel_Click() {
  const int row = intTickedRow();
  if (row == 0 || m_strListedClsNo.isEmpty()) return;
  qint64 changed = 0;
  if (intDeleteSubject(m_strListedClsNo, vsfSubject->textMatrix(row, ColHeading), &changed) < 0) {
    LIB_ReportError();
    return;
  }
  subAfterChange(changed);
}

// The guarded pointer goes null if unloading destroys the window, and no member is used after the
// call.
void frmSubjectMan::cmdExit_Click() {
  QPointer<QWidget> self(this);
  subUnloadForm(self);
}

bool frmSubjectMan::eventFilter(QObject *watched, QEvent *event) {
  if (watched == vsfSubject && event->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_Space) {
      // Space does the same as a click on the current row, and returning true keeps the key from
      // the grid.
      vsfSubject_Click(vsfSubject->row());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

namespace orvelt::authority {

frmSubjectMan *openSubjectManager() {
  // Kept between calls; it turns null when the window is destroyed, so a closed window is not
  // mistaken for an open one.
  static QPointer<frmSubjectMan> open;
  return ui::openOneChild(open, [](frmSubjectMan *w) {
    ui::showChildWindow(w);
    w->Form_Load();
  });
}

}  // namespace orvelt::authority
