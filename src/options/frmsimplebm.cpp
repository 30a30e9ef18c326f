/*
 * Edits four lists of prompt and subfield pairs in four stacked grids, one shown at a time by the
 * type box. Form_Load reads the parameter file and copies the shared lists into the grids; the
 * toolbar then works on the grids alone until Save checks and writes them or Cancel reads the file
 * again. The enabled state of the Save button is the only record of unsaved changes, and
 * closeEvent relies on it. While m_filling is set, cell writes made by the code do not count as
 * changes.
 */
#include "options/frmsimplebm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/environment.h"
#include "common/u8.h"
#include "common/ui/bringforward.h"
#include "common/ui/childopener.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "options/open.h"
#include "platform/prompter.h"

using orvelt::ui::OGrid;
using namespace Qt::StringLiterals;

namespace {

// The order here is the list index used throughout: entry 2 names spdSimpleBm[2], the stack's page
// 2 and lists[2] of SimpleMarcLists.
const char *const kTypes[] = {"CN图书", "US图书", "CN期刊", "US期刊"};
const char *const kHeads[] = {"序号", "MARC子字段提示语", "MARC子字段"};

// Takes off one leading sort arrow, so that sorting again does not pile up arrows in the heading.
QString withoutArrow(const QString &caption) {
  return caption.startsWith(u"↑") || caption.startsWith(u"↓") ? caption.mid(1) : caption;
}

}  // namespace

frmSimpleBm::frmSimpleBm(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSimpleBm"));
  orvelt::ui::mainWindowServices().addWindow(this);
  setWindowTitle(u8("简单编目参数设置"));

  QStyle *s = style();
  const std::pair<const char *, QStyle::StandardPixmap> pictures[] = {
      {"New", QStyle::SP_FileDialogNewFolder}, {"Delete", QStyle::SP_TrashIcon},
      {"Up", QStyle::SP_ArrowUp},              {"Down", QStyle::SP_ArrowDown},
      {"Save", QStyle::SP_DialogSaveButton},   {"Cancel", QStyle::SP_DialogResetButton},
      {"Exit", QStyle::SP_DialogCloseButton}};
  for (const auto &[key, picture] : pictures)
    imlIcons.add(QLatin1String(key), s->standardIcon(picture));
  tbSimpleBm = new orvelt::ui::KeyedToolBar(this);
  tbSimpleBm->setObjectName(QStringLiteral("tbSimpleBm"));
  orvelt::ui::KeyedToolBand *band = tbSimpleBm->addBand(QStringLiteral("tbSimpleBm"));
  const std::pair<const char *, const char *> buttons[] = {
      {"New", "新增子字段"},     {"Delete", "删除子字段"},   {"Up", "上移子字段"},
      {"Down", "下移子字段"},    {"Save", "保存所做修改"}, {"Cancel", "取消所做修改"},
      {"Exit", "退出"}};
  for (const auto &[key, tip] : buttons)
    band->append(tbSimpleBm->addButton(QLatin1String(key), QLatin1String(key), u8(tip),
                                       orvelt::ui::ToolButtonStyle::Button, u8(tip)));
  tbSimpleBm->setImageList(&imlIcons);
  tbSimpleBm->setCurrentBand(band);

  lblType = new QLabel(u8("类型："));
  lblType->setObjectName(QStringLiteral("lblType"));
  cmbType = new QComboBox;
  cmbType->setObjectName(QStringLiteral("cmbType"));
  lblType->setBuddy(cmbType);
  stkLists = new QStackedWidget;
  stkLists->setObjectName(QStringLiteral("stkLists"));
  for (int i = 0; i < 4; ++i) {
    auto *g = new OGrid;
    g->setObjectName(QStringLiteral("spdSimpleBm"));
    g->setProperty("index", i);
    g->setCols(3);
    g->setRows(1);
    g->setFixedRows(1);
    g->setFixedCols(1);
    g->setColWidth(ColNo, 700);
    g->setColWidth(ColPrompt, 3000);
    g->setColWidth(ColSpec, 1400);
    g->setEditable(true);
    // The heading row and the number column stay closed to typing; the numbers are rewritten by
    // subRenumber.
    g->setEditFilter([](int row, int col) { return row >= 1 && col >= 1; });
    // A colon would end the prompt where the file is read.
    g->setColEditPattern(ColPrompt, QStringLiteral("[^:\\r\\n]*"));
    // At most four characters while typing. An empty cell is accepted here and refused later by
    // intCheckSimpleList.
    g->setColEditPattern(ColSpec, QStringLiteral("[^\\r\\n]{0,4}"));
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setCornerSelectsAll(false);
    subSetListFont(g);
    spdSimpleBm[size_t(i)] = g;
    stkLists->addWidget(g);
    connect(g->gridModel(), &QAbstractItemModel::dataChanged, this, [this] {
      if (!m_filling) subSetChanged(true);
    });
    // Text in a cell editor that is still open counts as a change too, so Save is available and
    // closing asks before the text has reached the grid.
    connect(g, &OGrid::editTextChanged, this, [this] {
      if (!m_filling) subSetChanged(true);
    });
    connect(g, &OGrid::fixedCellClicked, this, [this, i](int row, int col) {
      if (row == 0 && col >= 0) spdSimpleBm_HeaderClick(i, col);
    });
  }
  connect(cmbType, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0) stkLists->setCurrentIndex(i);
  });
  connect(tbSimpleBm, &orvelt::ui::KeyedToolBar::buttonClicked, this,
          &frmSimpleBm::tbSimpleBm_ButtonClick);

  auto *type = new QHBoxLayout;
  type->addWidget(lblType);
  type->addWidget(cmbType);
  type->addStretch();
  auto *all = new QVBoxLayout(this);
  all->setContentsMargins(2, 2, 2, 2);
  all->addWidget(tbSimpleBm);
  all->addLayout(type);
  all->addWidget(stkLists, 1);
  resize(520, 440);
}

// With no current type the index is -1, and the clamp then gives the first grid.
OGrid *frmSimpleBm::currentGrid() const {
  const int i = cmbType->currentIndex();
  return spdSimpleBm[size_t(std::clamp(i, 0, 3))];
}

void frmSimpleBm::subSetChanged(bool on) {
  if (auto *b = tbSimpleBm->button(QStringLiteral("Save"))) b->setEnabled(on);
}

bool frmSimpleBm::changed() const {
  const auto *b = tbSimpleBm->button(QStringLiteral("Save"));
  return b && b->isEnabled();
}

// Puts m_filling back to what it was instead of clearing it, because subFillSimpleGrids calls this
// inside its own filling. Cleared here, the flag would be off from the second grid on and loading
// would look like editing.
void frmSimpleBm::subRenumber(OGrid *grid) {
  const bool filling = m_filling;
  m_filling = true;
  for (int r = 1; r < grid->rows(); ++r) grid->setTextMatrix(r, ColNo, QString::number(r));
  m_filling = filling;
}

// Copies the text of an open cell editor into the grid, so that an action on the rows does not
// work with the old text. An editor whose text equals the cell writes nothing and so marks no
// change.
void frmSimpleBm::subCommitEdit(OGrid *grid) {
  if (orvelt::ui::OGridCellEdit *ed = grid->cellEdit()) {
    const int r = ed->row(), c = ed->col();
    if (r >= 1 && r < grid->rows() && c >= 1 && grid->textMatrix(r, c) != ed->text())
      grid->setTextMatrix(r, c, ed->text());
  }
}

// ---------------------------------------------------------------------------
// Opening, loading

bool frmSimpleBm::Form_Load() {
  {
    // The first item added would make the box signal a new index; the blocker keeps that quiet,
    // and type and page are set together below.
    const QSignalBlocker quiet(cmbType);
    cmbType->clear();
    for (const char *t : kTypes) cmbType->addItem(u8(t));
  }
  cmbType->setCurrentIndex(0);
  stkLists->setCurrentIndex(0);
  for (OGrid *g : spdSimpleBm)
    for (int c = 0; c < 3; ++c) g->setTextMatrix(0, c, u8(kHeads[c]));
  // Comes after the headings, since cell writes outside m_filling can mark a change, and before
  // the read: if that fails the opener closes the window, and closeEvent must then have nothing to
  // ask.
  subSetChanged(false);
  if (subLoadSimpleMarc() < 0) return false;
  subFillSimpleGrids();
  return true;
}

int frmSimpleBm::subLoadSimpleMarc() {
  QString why;
  if (intReadSimpleMarcFile(strSimpleMarcPath(), &why) < 0) {
    intShowMsg(u8("E简单编目参数文件有误：") + QDir::toNativeSeparators(strSimpleMarcPath()) +
               u8("，") + why);
    return -1;
  }
  return 0;
}

void frmSimpleBm::subFillSimpleGrids() {
  const SimpleMarcLists lists = currentSimpleMarcLists();
  m_filling = true;
  for (int i = 0; i < 4; ++i) {
    OGrid *g = spdSimpleBm[size_t(i)];
    // Cutting back to the heading row first drops the old rows, so no text from a longer or edited
    // list is left over.
    g->setRows(1);
    g->setRows(int(lists[i].size()) + 1);
    for (qsizetype n = 0; n < lists[i].size(); ++n) {
      g->setTextMatrix(int(n) + 1, ColPrompt, lists[i][n].strPrompt);
      g->setTextMatrix(int(n) + 1, ColSpec, lists[i][n].strSpec);
    }
    subRenumber(g);
  }
  m_filling = false;
  subSetChanged(false);
}

// Grid row r becomes entry r - 1, in the order now shown, so a sort or a move reaches the file
// with the next save.
SimpleMarcLists frmSimpleBm::gridLists() const {
  SimpleMarcLists lists;
  for (int i = 0; i < 4; ++i) {
    const OGrid *g = spdSimpleBm[size_t(i)];
    for (int r = 1; r < g->rows(); ++r)
      lists[i] << typSimpleMarcItem{g->textMatrix(r, ColPrompt), g->textMatrix(r, ColSpec)};
  }
  return lists;
}

// ---------------------------------------------------------------------------
// Editing

void frmSimpleBm::subExchangeRows(OGrid *grid, int a, int b) {
  // The number column is left out: numbers belong to the places, not to the entries, so no
  // renumbering is needed after a swap.
  for (int c = ColPrompt; c <= ColSpec; ++c) {
    const QString t = grid->textMatrix(a, c);
    grid->setTextMatrix(a, c, grid->textMatrix(b, c));
    grid->setTextMatrix(b, c, t);
  }
}

void frmSimpleBm::tbSimpleBm_ButtonClick(const QString &key) {
  OGrid *g = currentGrid();
  // The column is raised to at least 1, so the cursor set after a delete or a move lands on a cell
  // that can be edited.
  const int row = g->row(), col = std::max(1, g->col());
  if (key == u"New") {
    subCommitEdit(g);
    // The new row goes below the current one: from row 3 it becomes row 4. A grid with only its
    // heading gets row 1, and without a current row the new one goes to the end.
    const int at = g->rows() == 1 ? 1 : (row >= 1 ? row + 1 : g->rows());
    m_filling = true;
    g->addItem(QStringLiteral("\t\t"), at);
    m_filling = false;
    subRenumber(g);
    g->setCurrentCell(at, ColPrompt);
    subSetChanged(true);
  } else if (key == u"Delete") {
    if (g->rows() <= 1 || row < 1) return;
    m_filling = true;
    g->removeItem(row);
    m_filling = false;
    subRenumber(g);
    // The cursor stays on the row that moved up into the gap. Deleting the last of five entries
    // leaves rows() at 5, so min(5, 4) puts it on row 4.
    if (g->rows() > 1) g->setCurrentCell(std::min(row, g->rows() - 1), col);
    subSetChanged(true);
  } else if (key == u"Up" || key == u"Down") {
    subCommitEdit(g);
    const int other = key == u"Up" ? row - 1 : row + 1;
    // Moving up from row 1 would swap with the heading, and moving down from the last row would
    // leave the grid; both do nothing, though text from an open editor has been kept by then.
    if (g->rows() <= 1 || row < 1 || other < 1 || other >= g->rows()) return;
    subExchangeRows(g, row, other);
    g->setCurrentCell(other, col);
    subSetChanged(true);
  } else if (key == u"Save") {
    subSaveSimpleMarc();
  } else if (key == u"Cancel") {
    // Drops the edits by reading the file again. If the read fails, the grids keep what was typed
    // and Save stays as it was.
    if (subLoadSimpleMarc() == 0) subFillSimpleGrids();
  } else if (key == u"Exit") {
    // The window may be gone when subUnloadForm returns, so no member is touched after it.
    QPointer<QWidget> self(this);
    subUnloadForm(self);
  }
}

void frmSimpleBm::spdSimpleBm_HeaderClick(int list, int col) {
  // The row numbers sort nothing: they are the rows' places.
  if (list < 0 || list > 3 || col < ColPrompt || col > ColSpec) return;
  OGrid *g = spdSimpleBm[size_t(list)];
  subCommitEdit(g);
  // Only the clicked column's own arrow decides the direction: no arrow or ↓ gives ascending, ↑
  // gives descending. Repeated clicks therefore alternate, and another column starts ascending.
  const bool descending = g->textMatrix(0, col).startsWith(u"↑");
  // Read after subCommitEdit, so that text just taken from an open editor still counts as a change
  // once the sort is done.
  const bool wasChanged = changed();
  m_filling = true;
  for (int c = 0; c < g->cols(); ++c) g->setTextMatrix(0, c, withoutArrow(g->textMatrix(0, c)));
  g->setTextMatrix(0, col, (descending ? u"↓"_s : u"↑"_s) + g->textMatrix(0, col));
  g->sort(col, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  m_filling = false;
  subRenumber(g);
  // A new order is written by the next save but is no change of its own.
  subSetChanged(wasChanged);
}

// ---------------------------------------------------------------------------
// Saving and closing

void frmSimpleBm::subShowCell(int list, int row, int col) {
  // Changing the type box also brings the matching page forward through its signal. A row outside
  // the grid only moves the focus to the list.
  if (list < 0 || list > 3) return;
  cmbType->setCurrentIndex(list);
  OGrid *g = spdSimpleBm[size_t(list)];
  if (row >= 1 && row < g->rows()) g->setCurrentCell(row, std::clamp(col, 1, 2));
  g->setFocus();
}

// Stops at the first incomplete entry, reports it and puts the cursor there. Text of blanks alone
// counts as empty, the prompt is looked at before the subfield, and a list without entries passes.
// A col of 0 means nothing is missing, as the number column is not checked.
int frmSimpleBm::intCheckSimpleList(int list) {
  const OGrid *g = spdSimpleBm[size_t(list)];
  const QString section = strSimpleMarcSection(list);
  for (int r = 1; r < g->rows(); ++r) {
    int col = 0;
    if (g->textMatrix(r, ColPrompt).trimmed().isEmpty())
      col = ColPrompt;
    else if (g->textMatrix(r, ColSpec).trimmed().isEmpty())
      col = ColSpec;
    if (!col) continue;
    intShowMsg(u8("E请输入 ") + section +
               (col == ColPrompt ? u8(" 子字段提示语") : u8(" MARC子字段")));
    subShowCell(list, r, col);
    return -1;
  }
  return 0;
}

// The order matters: open editors are committed first or their text would be missed, and every
// check runs before any record window is disturbed.
int frmSimpleBm::subSaveSimpleMarc() {
  for (OGrid *g : spdSimpleBm) subCommitEdit(g);
  for (int list = 0; list < 4; ++list)
    if (intCheckSimpleList(list) < 0) return -1;
  const SimpleMarcLists lists = gridLists();
  orvelt::cataparam::ParamFault fault;
  // A trial conversion whose bytes are not kept; it finds faults while the record windows are
  // still untouched, and the fault names the cell to show.
  if (!simpleMarcFileBytes(lists, &fault)) {
    intShowMsg(fault.text);
    subShowCell(fault.list, fault.row, fault.column);
    return -1;
  }
  // Record windows match their simple rows to the list by position: they
  // leave simple cataloguing, their typed values going into the subfields
  // of the lists they were shown with, before the lists change.
  QList<QPointer<QWidget>> windows;
  // The windows are collected as guarded pointers first, because leaving simple cataloguing runs
  // their code and could destroy a widget still waiting in the list.
  for (QWidget *w : QApplication::allWidgets())
    if (w->objectName() == u"frmMarcBrowse") windows << w;
  for (const QPointer<QWidget> &w : windows) {
    if (!w) continue;
    auto *bar = w->findChild<orvelt::ui::KeyedToolBar *>(QStringLiteral("tbEditWindow"));
    const orvelt::ui::KeyedToolButton *simple =
        bar ? bar->button(QStringLiteral("SimpleBM")) : nullptr;
    // Only windows whose edit bar is visible with the SimpleBM button pressed in (value 1) are in
    // simple cataloguing; the others are passed over.
    if (!bar || !bar->isVisible() || !simple || simple->value() != 1) continue;
    // Called by name, so subExitSimpleBM must remain a slot or invokable method with that
    // spelling; a mismatch shows only at run time. The direct connection makes it finish before
    // the file is written.
    QMetaObject::invokeMethod(w, "subExitSimpleBM", Qt::DirectConnection);
  }
  // If the write fails, the record windows have already left simple cataloguing and stay out; the
  // grids keep their text and Save stays enabled for another try.
  if (intWriteSimpleMarcFile(lists, &fault) < 0) {
    intShowMsg(fault.text);
    return -1;
  }
  subSetChanged(false);
  return 0;
}

void frmSimpleBm::closeEvent(QCloseEvent *event) {
  if (!changed()) {
    event->accept();
    return;
  }
  orvelt::PromptRequest req;
  req.type = u'Q';
  req.icon = orvelt::PromptIcon::Question;
  req.title = varGetSysPara(1).toString();
  req.text = u8("简单显示参数已被修改，是否保存？");
  req.buttons = orvelt::PromptButtons::YesNoCancel;
  req.defaultAnswer = orvelt::AnswerYes;
  const orvelt::PromptAnswer a = orvelt::prompter().ask(req);
  // The window stays open on Cancel, and also on Yes when the save is refused, so the entries can
  // be corrected. No closes it and drops the changes.
  if (a == orvelt::AnswerCancel || (a == orvelt::AnswerYes && subSaveSimpleMarc() < 0)) {
    event->ignore();
    return;
  }
  event->accept();
}

namespace orvelt::options {

void openSimpleBm() {
  // The guarded pointer turns null by itself when the window is destroyed, so a later opening does
  // not meet a dead one.
  static QPointer<frmSimpleBm> open;
  ui::openOneChild(open, [](frmSimpleBm *w) {
    if (QMdiSubWindow *sub = ui::addChildWindow(w)) {
      // The lists want room; a smaller area fits the window inside it.
      sub->resize(560, 460);
      sub->show();
    } else {
      w->show();
    }
    if (!w->Form_Load()) {
      QPointer<QWidget> self(w);
      subUnloadForm(self);
    }
  });
}

}  // namespace orvelt::options
