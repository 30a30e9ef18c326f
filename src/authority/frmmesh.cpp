/*
 * Finds a thesaurus heading, shows it with its subheadings and entry terms, and returns it with
 * the subheadings marked. Form_Load must run before the window is shown, since the first show
 * starts the search for the text in txtSubject. subShowMeshTree stores the heading in a record
 * shared by all openings, and m_blnShownHere tells whether this opening may use it. For a rename,
 * cmdModify_Click lists the records holding the old names, and cmdModiOK_Click changes the ticked
 * ones and then the thesaurus. While m_blnRunning is set, the buttons and the close box do
 * nothing.
 */
#include "authority/frmmesh.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "authority/authcandidates.h"
#include "common/db.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "common/ui/namedcontrol.h"
#include "common/ui/progress.h"
#include "marc/hitlist.h"
#include "platform/ui/twips.h"

using orvelt::ui::namedButton;
using orvelt::ui::EnterKey;

using namespace orvelt::authority;

namespace {

// MeshId and MeshOrder are hidden columns; a double click reads the id of its row from MeshId.
enum { MeshLabel, MeshName, MeshOther, MeshId, MeshOrder, MeshCols };
enum { ViceCode, ViceName, ViceOther, ViceCols };
enum { RecHidden, RecTick, RecTitle, RecAuthor, RecNo, RecResult, RecCols };

const QColor kRed(255, 0, 0), kBlack(0, 0, 0);
using OGridPtr = orvelt::ui::OGrid *;
const QString kTick = QString::fromUtf8("√");

// The current heading lives for the program run, across openings.
struct CurrentHeading {
  // cn and en are the stored names, which a rename uses as the old ones to look for; id picks the
  // thesaurus entry to change.
  QString id, heading, cn, en;
};
// One instance for the whole program, made at the first call. The reference is writable, so a
// change through it is seen by every window and by the static getters.
CurrentHeading &current() {
  static CurrentHeading c;
  return c;
}

// Row 0 is the fixed header, so a grid with one row is empty and data row i of a list stands in
// grid row i + 1.
orvelt::ui::OGrid *listGrid(const char *name, int cols) {
  auto *g = new orvelt::ui::OGrid;
  g->setObjectName(QLatin1String(name));
  g->setCols(cols);
  g->setRows(1);
  g->setFixedRows(1);
  g->setFixedCols(0);
  g->setEditable(false);
  g->verticalHeader()->hide();
  QPalette pal = g->palette();
  pal.setColor(QPalette::Base, QColor(QRgb(IvoryRgb)));
  g->setPalette(pal);
  return g;
}

}  // namespace

const QString &frmMesh::strMeshID() {
  return current().id;
}
const QString &frmMesh::strMeshHeading() {
  return current().heading;
}
const QString &frmMesh::strHeadingCn() {
  return current().cn;
}
const QString &frmMesh::strHeadingEn() {
  return current().en;
}
// Clears the shared record only; an open window keeps its display and its m_blnShownHere.
void frmMesh::subResetCurrentHeading() {
  current() = CurrentHeading();
}

frmMesh::frmMesh(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMesh"));
  setWindowTitle(u8("MeSH主题词"));
  txtSubject = new QLineEdit;
  txtSubject->setObjectName(QStringLiteral("txtSubject"));
  cmdSearch = namedButton("cmdSearch", u8("检索"), nullptr, EnterKey::LeavesToDefault);
  cmdModify = namedButton("cmdModify", u8("修改"), nullptr, EnterKey::LeavesToDefault);
  cmdOK = namedButton("cmdOK", u8("确定"), nullptr, EnterKey::LeavesToDefault);
  cmdCancel = namedButton("cmdCancel", u8("取消"), nullptr, EnterKey::LeavesToDefault);
  vsfMesh = listGrid("vsfMesh", MeshCols);
  vsfVice = listGrid("vsfVice", ViceCols);
  // The marks painted by subPaintVice show the choice, so the current row gets no highlight of its
  // own.
  vsfVice->setHighlight(false);
  lblItems = new QLabel(u8("款目词："));
  lblItems->setObjectName(QStringLiteral("lblItems"));
  txtItems = new QPlainTextEdit;
  txtItems->setObjectName(QStringLiteral("txtItems"));
  txtItems->setReadOnly(true);
  txtItems->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  txtItems->setMaximumHeight(80);
  QPalette pal = txtItems->palette();
  pal.setColor(QPalette::Base, QColor(QRgb(IvoryRgb)));
  txtItems->setPalette(pal);

  fraModify = new QWidget;
  fraModify->setObjectName(QStringLiteral("fraModify"));
  lblCN = new QLabel(u8("新中文主题"));
  lblCN->setObjectName(QStringLiteral("lblCN"));
  txtCN = new QLineEdit;
  txtCN->setObjectName(QStringLiteral("txtCN"));
  lblCN->setBuddy(txtCN);
  lblEN = new QLabel(u8("新西文主题"));
  lblEN->setObjectName(QStringLiteral("lblEN"));
  txtEN = new QLineEdit;
  txtEN->setObjectName(QStringLiteral("txtEN"));
  lblEN->setBuddy(txtEN);
  vsfMarcInfo = listGrid("vsfMarcInfo", RecCols);
  vsfMarcInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
  cmdModiOK = namedButton("cmdModiOK", u8("确定修改"), nullptr, EnterKey::LeavesToDefault);
  cmdModiCancel = namedButton("cmdModiCancel", u8("取消修改"), nullptr, EnterKey::LeavesToDefault);
  auto *names = new QGridLayout;
  names->addWidget(lblCN, 0, 0);
  names->addWidget(txtCN, 0, 1);
  names->addWidget(lblEN, 1, 0);
  names->addWidget(txtEN, 1, 1);
  auto *modiButtons = new QHBoxLayout;
  modiButtons->addStretch();
  modiButtons->addWidget(cmdModiOK);
  modiButtons->addWidget(cmdModiCancel);
  auto *panel = new QVBoxLayout(fraModify);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addLayout(names);
  panel->addWidget(vsfMarcInfo, 1);
  panel->addLayout(modiButtons);

  auto *top = new QHBoxLayout;
  top->addWidget(txtSubject, 1);
  for (QPushButton *b : {cmdSearch, cmdModify, cmdOK, cmdCancel}) top->addWidget(b);
  auto *left = new QVBoxLayout;
  left->addWidget(vsfMesh, 1);
  auto *items = new QHBoxLayout;
  items->addWidget(lblItems, 0, Qt::AlignTop);
  items->addWidget(txtItems, 1);
  left->addLayout(items);
  auto *right = new QVBoxLayout;
  right->addWidget(vsfVice, 1);
  right->addWidget(fraModify, 1);
  auto *middle = new QHBoxLayout;
  middle->addLayout(left, 3);
  middle->addLayout(right, 2);
  auto *all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(middle, 1);
  resize(760, 500);

  vsfMesh->installEventFilter(this);
  for (OGridPtr g : {vsfVice, vsfMarcInfo}) {
    g->installEventFilter(this);
    // The columns follow the grid's width, also when it is first laid out.
    g->viewport()->installEventFilter(this);
  }
  connect(txtSubject, &QLineEdit::returnPressed, this, &frmMesh::subSearchMesh);
  connect(cmdSearch, &QPushButton::clicked, this, [this] {
    if (!txtSubject->text().trimmed().isEmpty()) subSearchMesh();
  });
  connect(cmdModify, &QPushButton::clicked, this, &frmMesh::cmdModify_Click);
  connect(cmdOK, &QPushButton::clicked, this, &frmMesh::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmMesh::cmdCancel_Click);
  connect(cmdModiOK, &QPushButton::clicked, this, &frmMesh::cmdModiOK_Click);
  connect(cmdModiCancel, &QPushButton::clicked, this, &frmMesh::cmdModiCancel_Click);
  connect(vsfMesh, &orvelt::ui::OGrid::cellDoubleClicked, this,
          [this](int row, int) { vsfMesh_DblClick(row); });
  connect(vsfVice, &orvelt::ui::OGrid::cellClicked, this,
          [this](int row, int) { subMarkVice(row); });
  // The header is a fixed row and reports its clicks through a signal of its own; they mean all
  // subheadings.
  connect(vsfVice, &orvelt::ui::OGrid::fixedCellClicked, this, [this](int row, int) {
    if (row == 0) subMarkVice(0);
  });
  // Only the tick column toggles, so a click on a title or number just moves to that row.
  connect(vsfMarcInfo, &orvelt::ui::OGrid::cellClicked, this, [this](int row, int col) {
    if (col == RecTick) subTickRecord(row, !blnRecordTicked(row));
  });
}

// m_iMode must be set before, as it picks the subheading table; any value but 0 counts as 1.
// Clearing m_blnActivated makes the next show search again.
void frmMesh::Form_Load() {
  subCenterForm(this);
  m_strResult.clear();
  m_blnShownHere = false;
  m_blnActivated = false;
  // A failed read is reported, but the window still opens, with an empty subheading table.
  if (intReadMeshVice(m_iMode == 0 ? 0 : 1, m_viceTable) < 0) {
    LIB_ReportError();
    m_viceTable.clear();
  }
  subInitGrids();
  subShowBrowseMode(true);
}

void frmMesh::subInitGrids() {
  vsfMesh->setRows(1);
  vsfMesh->setColHidden(MeshId, true);
  vsfMesh->setColHidden(MeshOrder, true);
  vsfVice->setRows(1);
  m_vice.clear();
  // The marks cover as many rows as the grid, header included, here just the header.
  m_viceMarks.reset(1);
  vsfMarcInfo->setRows(1);
  vsfMarcInfo->setColHidden(RecHidden, true);
  vsfMarcInfo->setColWidth(RecTick, 350);
  vsfMarcInfo->setTextMatrix(0, RecTitle, u8("题名"));
  vsfMarcInfo->setTextMatrix(0, RecAuthor, u8("责任者"));
  vsfMarcInfo->setTextMatrix(0, RecNo, u8("MARC号"));
  vsfMarcInfo->setTextMatrix(0, RecResult, u8("结果"));
  // One entry for the header keeps the index equal to the grid row.
  m_recordTicks = {false};
  txtItems->clear();
  subSetMeshWidths();
  subSetColWidths();
}

// Widths are in twips. Of 4000 free twips the two name columns get 1600 and 2400. The lower bound
// of 300 keeps them usable while the viewport is still too narrow, as before the first layout.
void frmMesh::subSetColWidths() {
  using orvelt::ui::pixelsToTwips;
  const int viceFree = pixelsToTwips(vsfVice->viewport()->width()) - vsfVice->colWidth(ViceCode) - 80;
  vsfVice->setColWidth(ViceName, std::max(300, viceFree * 2 / 5));
  vsfVice->setColWidth(ViceOther, std::max(300, viceFree * 3 / 5));
  // Title and author share what the number and the result leave.
  const int recFree = pixelsToTwips(vsfMarcInfo->viewport()->width()) - 350 - 2 * 1300 - 80;
  // The 350 is the tick column and the two 1300 are number and result. A viewport of 8000 twips
  // leaves 4970, so title and author get 2485 each.
  vsfMarcInfo->setColWidth(RecTitle, std::max(600, recFree / 2));
  vsfMarcInfo->setColWidth(RecAuthor, std::max(600, recFree / 2));
  vsfMarcInfo->setColWidth(RecNo, 1300);
  vsfMarcInfo->setColWidth(RecResult, 1300);
}

void frmMesh::subSetMeshWidths() {
  // Once for the opening: a shown heading fits the name column to itself.
  const int free = orvelt::ui::pixelsToTwips(vsfMesh->viewport()->width()) -
                   vsfMesh->colWidth(MeshLabel) - 80;
  vsfMesh->setColWidth(MeshName, std::max(300, free / 2));
  vsfMesh->setColWidth(MeshOther, std::max(300, free / 2));
}

void frmMesh::resizeEvent(QResizeEvent *event) {
  QDialog::resizeEvent(event);
  subSetColWidths();
}

void frmMesh::subShowBrowseMode(bool browse) {
  vsfVice->setVisible(browse);
  fraModify->setVisible(!browse);
}

// Asks for isHidden and not isVisible, because the panel does not count as visible while the
// dialog itself is not shown, even in edit mode.
bool frmMesh::blnEditMode() const {
  return !fraModify->isHidden();
}

// Runs its work once per Form_Load. The widths are set again here because the grids have their
// real size only now; a later show, as after hiding, neither searches nor resets them.
void frmMesh::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  if (m_blnActivated) return;
  m_blnActivated = true;
  subSetMeshWidths();
  subSetColWidths();
  subSearchMesh();
}

// One hit is opened at once, several are listed for a double click. A list replaces only the rows
// of vsfMesh: the current heading and its subheadings stay until another one is opened.
void frmMesh::subSearchMesh() {
  const QString text = txtSubject->text().trimmed();
  txtSubject->setText(text);
  if (text.isEmpty()) return;
  QVector<typMeshHit> hits;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int rc = intSearchMesh(text, m_iMode == 0 ? 0 : 1, hits);
  QApplication::restoreOverrideCursor();
  if (rc < 0) {
    LIB_ReportError();
    return;
  }
  // When the single hit cannot be shown, the code goes on and lists it as one row.
  if (hits.size() == 1 && subShowMeshTree(hits.first().strId)) return;
  // Going down to the header first drops the old rows. Hits write no label, so labels of a tree
  // shown before would otherwise remain.
  vsfMesh->setRows(1);
  vsfMesh->setRows(int(hits.size()) + 1);
  for (int i = 0; i < hits.size(); ++i) {
    const typMeshHit &h = hits[i];
    vsfMesh->setTextMatrix(i + 1, MeshName, h.strCn);
    vsfMesh->setTextMatrix(i + 1, MeshOther, h.strEn);
    vsfMesh->setTextMatrix(i + 1, MeshId, h.strId);
    vsfMesh->setTextMatrix(i + 1, MeshOrder, QString::number(h.intOrder));
  }
  // A colour range starting at row 1 needs at least one data row.
  if (vsfMesh->rows() > 1) vsfMesh->setCellForeColor(1, MeshLabel, vsfMesh->rows() - 1, MeshOther, kBlack);
}

// Everything is read before the display changes, so each return of false leaves grids, marks and
// current heading untouched.
bool frmMesh::subShowMeshTree(const QString &id) {
  if (id.isEmpty()) return false;
  typMeshHeading h;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int rc = intReadMeshHeading(id, m_iMode == 0 ? 0 : 1, h);
  QApplication::restoreOverrideCursor();
  if (rc < 0) {
    LIB_ReportError();
    return false;
  }
  if (!h.found()) return false;
  // The edit panel belongs to the heading shown before.
  if (blnEditMode()) cmdModiCancel_Click();
  vsfMesh->setRows(1);
  vsfMesh->setRows(int(h.rows.size()) + 1);
  for (int i = 0; i < h.rows.size(); ++i) {
    const typMeshTreeRow &row = h.rows[i];
    const int r = i + 1;
    vsfMesh->setTextMatrix(r, MeshLabel, row.strLabel);
    vsfMesh->setTextMatrix(r, MeshName, row.strName);
    vsfMesh->setTextMatrix(r, MeshOther, row.strOther);
    vsfMesh->setTextMatrix(r, MeshId, row.strId);
    // Rows flagged as nodes are red, the others black, across the three visible columns.
    vsfMesh->setCellForeColor(r, MeshLabel, r, MeshOther, row.blnNode ? kRed : kBlack);
  }
  vsfMesh->autoSizeCols(MeshName, MeshName);
  if (vsfMesh->rows() > 1) vsfMesh->autoSizeRows(1, vsfMesh->rows() - 1);

  // From here OK and the rename work on this heading. It is written only after the read succeeded.
  CurrentHeading &c = current();
  c.id = id;
  c.heading = h.strHeading;
  c.cn = h.strCn;
  c.en = h.strEn;
  m_blnShownHere = true;

  // m_vice[i] belongs to grid row i + 1, and cmdOK_Click hands m_vice and the marks on together,
  // so both must be rebuilt with every heading.
  m_vice = meshViceRows(h.strVice, m_viceTable);
  vsfVice->setRows(1);
  vsfVice->setRows(int(m_vice.size()) + 1);
  for (int i = 0; i < m_vice.size(); ++i) {
    vsfVice->setTextMatrix(i + 1, ViceCode, m_vice[i].strCode);
    vsfVice->setTextMatrix(i + 1, ViceName, m_vice[i].strName);
    vsfVice->setTextMatrix(i + 1, ViceOther, m_vice[i].strOther);
  }
  // Drops the marks of the heading before. Three subheadings give four mark rows, 0 to 3.
  m_viceMarks.reset(vsfVice->rows());
  subPaintVice();
  vsfVice->autoSizeCols(ViceName, ViceName);
  if (vsfVice->rows() > 1) vsfVice->autoSizeRows(1, vsfVice->rows() - 1);
  txtItems->setPlainText(h.strItems);
  return true;
}

// Enter in the grid comes here too. The row may come from a hit list or from a tree, since both
// fill MeshId; a row without an id changes nothing in the grid.
void frmMesh::vsfMesh_DblClick(int row) {
  if (m_blnRunning) return;
  // The edit panel closes even when the row turns out to be the header or none.
  if (blnEditMode()) cmdModiCancel_Click();
  if (row < 1 || row >= vsfMesh->rows()) return;
  subShowMeshTree(vsfMesh->textMatrix(row, MeshId));
}

void frmMesh::subPaintVice() {
  subPaintRowMarks(*vsfVice, m_viceMarks, ViceName, ViceOther);
}

// The choice is replaced, not added to: after row 5, a click on row 2 leaves only row 2 marked.
// The result thus holds one subheading, all of them, or none if nothing was clicked.
void frmMesh::subMarkVice(int row) {
  if (row < 0 || row >= vsfVice->rows()) return;
  for (int r = 1; r < m_viceMarks.rows(); ++r) m_viceMarks.unmark(r);
  m_viceMarks.mark(row);
  subPaintVice();
}

// The range is tested first, so a row outside the marks simply counts as not selected.
bool frmMesh::blnViceSelected(int row) const {
  return row >= 0 && row < m_viceMarks.rows() && m_viceMarks.isMarked(row);
}

void frmMesh::cmdOK_Click() {
  if (m_blnRunning) return;
  // The shared record may still hold a heading from an earlier opening, which must not be returned
  // here. The window then accepts with an empty result.
  m_strResult = m_blnShownHere ? strMeshResult(current().heading, m_vice, m_viceMarks) : QString();
  accept();
}

void frmMesh::cmdCancel_Click() {
  if (m_blnRunning) return;
  m_strResult.clear();
  // Calls the base class by name: the override of reject leads back here and would recurse without
  // end.
  QDialog::reject();
}

// Esc arrives here, so it obeys the running flag and clears the result like the button.
void frmMesh::reject() {
  cmdCancel_Click();
}

// Closing is refused during a run, because the rename loop still writes to the grid and the
// buttons.
void frmMesh::closeEvent(QCloseEvent *event) {
  if (m_blnRunning) {
    event->ignore();
    return;
  }
  m_strResult.clear();
  QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------
// The rename of the current heading.

void frmMesh::cmdModify_Click() {
  if (m_blnRunning) return;
  if (!blnCheckRight(QStringLiteral("2027"), 0, true)) return;
  // The record look-up needs the old names of a heading shown in this opening, not of one left
  // from an earlier window.
  if (!m_blnShownHere) {
    intShowMsg(u8("I请先检索并显示要修改的主题词。"));
    return;
  }
  // The panel opens before the look-up. If that finds nothing or fails, the list is empty and OK
  // in the panel changes the thesaurus alone.
  subShowBrowseMode(false);
  const CurrentHeading &c = current();
  txtCN->setText(c.cn.trimmed());
  txtEN->setText(c.en.trimmed());
  vsfMarcInfo->setRows(1);
  m_recordTicks = {false};
  // The look-up takes the names as stored, while the edit boxes show them trimmed.
  const QString select = strMeshRecordSelect(c.cn, c.en);
  if (select.isEmpty()) return;
  // The rows come back in the global g_arrHitList and the outcome in g_intDbRet, so both must be
  // read before another query is made.
  subLoadHitList(select, 0);
  // A failed look-up has been reported; the list stays empty.
  if (g_intDbRet < 0) return;
  subFillRecordList();
}

void frmMesh::subFillRecordList() {
  // The last entry of g_arrHitList is not listed: four entries give three rows. The lower bound
  // makes an empty list give 0 and not -1.
  const int n = int(std::max<qsizetype>(0, g_arrHitList.size() - 1));
  vsfMarcInfo->setRows(n + 1);
  // Every record starts ticked, so the user takes out those to be left alone. Row 0 is the header
  // and must stay off.
  m_recordTicks = QVector<bool>(n + 1, true);
  m_recordTicks[0] = false;
  for (int i = 0; i < n; ++i) {
    const typMarcListRow &row = g_arrHitList[i];
    vsfMarcInfo->setTextMatrix(i + 1, RecTick, kTick);
    vsfMarcInfo->setTextMatrix(i + 1, RecTitle, row.strTitle);
    vsfMarcInfo->setTextMatrix(i + 1, RecAuthor, row.strAuthor);
    vsfMarcInfo->setTextMatrix(i + 1, RecNo, row.strMarcNo);
  }
  if (n > 0) vsfMarcInfo->autoSizeRows(1, n);
}

// Numbers come in grid order without the header, so entry i belongs to row i + 1.
QStringList frmMesh::recordNumbers() const {
  QStringList out;
  for (int r = 1; r < vsfMarcInfo->rows(); ++r) out << vsfMarcInfo->textMatrix(r, RecNo);
  return out;
}

// The header and rows out of range count as not ticked.
bool frmMesh::blnRecordTicked(int row) const {
  return row >= 1 && row < m_recordTicks.size() && m_recordTicks[row];
}

// Refuses changes during a run, so the ticks keep showing which records it takes. Tick and cell
// text are set together.
void frmMesh::subTickRecord(int row, bool on) {
  if (m_blnRunning || row < 1 || row >= m_recordTicks.size()) return;
  m_recordTicks[row] = on;
  vsfMarcInfo->setTextMatrix(row, RecTick, on ? kTick : QString());
}

// Both names are required, also when only one of them changes. The trimmed text is written back so
// that the boxes show what is stored.
void frmMesh::cmdModiOK_Click() {
  if (m_blnRunning || !m_blnShownHere) return;
  const QString cn = txtCN->text().trimmed();
  const QString en = txtEN->text().trimmed();
  txtCN->setText(cn);
  txtEN->setText(en);
  if (cn.isEmpty() || en.isEmpty()) {
    intShowMsg(u8("E请输入主题词"));
    return;
  }
  // A copy, not a reference: events are processed in the loop, and the thesaurus must be changed
  // for the heading the run began with.
  const CurrentHeading c = current();
  // The order is old and new Chinese name, then old and new English name.
  const typMeshNames names{c.cn, cn, c.en, en};
  // The rows are gathered beforehand, so their number is known for the progress bar.
  QVector<int> ticked;
  for (int r = 1; r < m_recordTicks.size(); ++r)
    if (m_recordTicks[r]) ticked << r;

  m_blnRunning = true;
  cmdModiOK->setEnabled(false);
  // The window may be destroyed while events are processed, so it is tested after each step before
  // its members are used.
  QPointer<frmMesh> self(this);
  {
    // The bar lives in this block only and is gone before any message about the thesaurus appears.
    // Without ticked records it is never shown.
    clsProgressBar bar;
    if (!ticked.isEmpty()) {
      bar.setTitle(u8("替换MeSH主题词"));
      bar.setMax(float(ticked.size()));
      // Records and thesaurus must agree at the end: the run is not cut short.
      if (frmShowRate *rate = bar.frmRate()) rate->cmdCancel->hide();
      bar.Show();
    }
    for (int r : ticked) {
      // A record that could not be changed gets its reason in the result column, and the run goes
      // on with the next one.
      const MeshRename state = renameMeshInRecord(vsfMarcInfo->textMatrix(r, RecNo), names);
      if (!self) return;
      vsfMarcInfo->setTextMatrix(r, RecResult, state == MeshRename::Renamed
                                                   ? u8("已替换")
                                                   : strMeshRenameText(state));
      bar.ValueAdd(1);
      // The count and the list are drawn; no click reaches the windows.
      QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      if (!self) return;
    }
  }
  // Comes last and whatever the records returned. It uses local copies only, so it needs no
  // window; if it fails, the records already changed are not set back.
  if (intRenameMeshThesaurus(c.id, cn, en) < 0) {
    LIB_ReportError();
    intShowMsg(u8("E主题词表未修改，已替换的记录保持新主题词。"));
  }
  // Tested once more, as the reports above come before the members are used again.
  if (!self) return;
  m_blnRunning = false;
  // The panel stays open, so that the result column can be read.
  cmdModiOK->setEnabled(true);
}

// Only switches the view back. Records changed by a run stay changed, and boxes and list are
// filled anew by the next cmdModify_Click.
void frmMesh::cmdModiCancel_Click() {
  if (m_blnRunning) return;
  subShowBrowseMode(true);
}

// Resize events of the two viewports adjust the columns and are then passed on. Keys handled here
// return true, so that neither the grid nor the dialog acts on them as well.
bool frmMesh::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Resize &&
      (watched == vsfVice->viewport() || watched == vsfMarcInfo->viewport()))
    subSetColWidths();
  if (event->type() == QEvent::KeyPress) {
    auto *k = static_cast<QKeyEvent *>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (watched == vsfMesh && enter) {
      vsfMesh_DblClick(vsfMesh->row());
      return true;
    }
    if (watched == vsfVice && k->key() == Qt::Key_Space) {
      subMarkVice(vsfVice->row());
      return true;
    }
    // Ctrl+A does the same as a click on the header: all subheadings are marked.
    if (watched == vsfVice && k->key() == Qt::Key_A && (k->modifiers() & Qt::ControlModifier)) {
      subMarkVice(0);
      return true;
    }
    if (watched == vsfMarcInfo && k->key() == Qt::Key_Space) {
      const int row = vsfMarcInfo->row();
      // With no data row current, blnRecordTicked gives false and subTickRecord ignores the row.
      subTickRecord(row, !blnRecordTicked(row));
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
