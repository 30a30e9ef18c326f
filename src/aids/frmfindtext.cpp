/*
 * Searches grid cells for a text from a modeless dialog, one hit per click, and leaves the
 * matching to m_finder. subSetFindTarget records the window to search, subCollectGrids turns it
 * and the chosen scope into m_grids, and cmdFind_Click wraps those grids as FindGridSource
 * objects, asks for the next hit and shows it. The grids are gathered again when the scope changes
 * or the dialog gains or loses activation, so the finder is told each time where the grid of the
 * last hit now stands. m_currentGrid and m_selMode remember a visited grid's selection settings so
 * that they can be put back.
 */
#include "aids/frmfindtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "platform/prompter.h"
#include "platform/ui/ogrid.h"

using orvelt::aids::FindCell;
using orvelt::aids::FindGridFamily;
using orvelt::aids::FindGridSource;
using orvelt::aids::FindOutcome;
using orvelt::ui::OGrid;

namespace {

// A grid as the search reads it: counts, hidden flags and the model's texts.
class OGridSource final : public FindGridSource {
 public:
  explicit OGridSource(const OGrid *grid) : m_grid(grid) {}
  FindGridFamily family() const override {
    // A grid that is not a Spread is searched as a Flex.
    return m_grid->family() == OGrid::Family::Spread ? FindGridFamily::Spread
                                                      : FindGridFamily::Flex;
  }
  int rows() const override { return m_grid->rows(); }
  int cols() const override { return m_grid->cols(); }
  bool rowHidden(int row) const override { return m_grid->gridModel()->rowHidden(row); }
  bool colHidden(int col) const override { return m_grid->isColHidden(col); }
  const QString &cellText(int row, int col) const override {
    return m_grid->gridModel()->cellText(row, col);
  }

 private:
  // Not owned. A source lives for one click in cmdFind_Click, while the grid belongs to its
  // window.
  const OGrid *m_grid;
};

// Any other control: never a match.
class NoGridSource final : public FindGridSource {
 public:
  FindGridFamily family() const override { return FindGridFamily::None; }
  int rows() const override { return 0; }
  int cols() const override { return 0; }
  bool rowHidden(int) const override { return false; }
  bool colHidden(int) const override { return false; }
  const QString &cellText(int, int) const override { return m_none; }

 private:
  // cellText returns a reference, so the empty text has to live as long as the source.
  QString m_none;
};

// Null when the target is no main window or has no MDI area; subSetFindTarget then treats the
// target itself as the form to search.
QMdiArea *mdiAreaOf(QWidget *target) {
  return qobject_cast<QMainWindow *>(target) ? target->findChild<QMdiArea *>() : nullptr;
}

QWidget *activeChildOf(QMdiArea *area) {
  if (!area) return nullptr;
  // The current one stays while another top-level window (this dialog) is
  // active; the active one is none then.
  QMdiSubWindow *sub = area->currentSubWindow();
  if (!sub) sub = area->activeSubWindow();
  return sub ? sub->widget() : nullptr;
}

// The control that has the form's focus; a grid's cell editor stands for
// its grid, as the grid is the control being edited.
QWidget *activeControlOf(QWidget *form) {
  // This is the child that last had the focus inside the form, so it is still found while the
  // search dialog has the keyboard. It can be null.
  QWidget *w = form->focusWidget();
  for (QWidget *p = w; p && p != form; p = p->parentWidget())
    if (qobject_cast<OGrid *>(p)) return p;
  return w;
}

// findChildren goes down through all levels, so grids inside panels and tabs are found too,
// whether visible or not.
void appendGrids(QWidget *form, QList<QPointer<QWidget>> &out) {
  for (OGrid *g : form->findChildren<OGrid *>()) out << g;
}

}  // namespace

frmFindText::frmFindText(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmFindText"));
  setModal(false);
  // The close box destroys the dialog together with its history and options, whereas
  // cmdCancel_Click hides it and keeps them for the next showing.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(u8("查找文本"));

  lblCaption = new QLabel(u8("查找内容(&F)："), this);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  cmbValue = new QComboBox(this);
  cmbValue->setObjectName(QStringLiteral("cmbValue"));
  cmbValue->setEditable(true);
  // The history is the dialog's own: Enter finds, it does not add.
  cmbValue->setInsertPolicy(QComboBox::NoInsert);
  cmbValue->setMinimumWidth(220);
  lblCaption->setBuddy(cmbValue);

  fraScope = new QGroupBox(u8("查找"), this);
  const char *scopes[3] = {"当前列表(&G)", "当前窗体(&W)", "所有窗体(&A)"};
  auto *scopeBox = new QVBoxLayout(fraScope);
  for (int i = 0; i < 3; ++i) {
    optSearch[i] = new QRadioButton(u8(scopes[i]), fraScope);
    optSearch[i]->setObjectName(QStringLiteral("optSearch"));
    optSearch[i]->setProperty("index", i);
    scopeBox->addWidget(optSearch[i]);
  }
  fraWay = new QGroupBox(u8("方向"), this);
  const char *ways[2] = {"向前", "向后"};
  auto *wayBox = new QVBoxLayout(fraWay);
  for (int i = 0; i < 2; ++i) {
    optWay[i] = new QRadioButton(u8(ways[i]), fraWay);
    optWay[i]->setObjectName(QStringLiteral("optWay"));
    optWay[i]->setProperty("index", i);
    wayBox->addWidget(optWay[i]);
  }
  wayBox->addStretch();
  chkWhole = new QCheckBox(u8("全字匹配(&O)"), this);
  chkWhole->setObjectName(QStringLiteral("chkWhole"));
  chkCase = new QCheckBox(u8("区分大小写(&S)"), this);
  chkCase->setObjectName(QStringLiteral("chkCase"));
  cmdFind = new QPushButton(u8("查找下一个(&N)"), this);
  cmdFind->setObjectName(QStringLiteral("cmdFind"));
  cmdFind->setDefault(true);
  cmdCancel = new QPushButton(u8("取消"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdHelp = new QPushButton(u8("帮助(&H)"), this);
  cmdHelp->setObjectName(QStringLiteral("cmdHelp"));

  auto *text = new QHBoxLayout;
  text->addWidget(lblCaption);
  text->addWidget(cmbValue, 1);
  auto *frames = new QHBoxLayout;
  frames->addWidget(fraScope);
  frames->addWidget(fraWay);
  auto *left = new QVBoxLayout;
  left->addLayout(text);
  left->addLayout(frames);
  auto *checks = new QHBoxLayout;
  checks->addWidget(chkWhole);
  checks->addWidget(chkCase);
  checks->addStretch();
  left->addLayout(checks);
  auto *buttons = new QVBoxLayout;
  buttons->addWidget(cmdFind);
  buttons->addWidget(cmdCancel);
  buttons->addWidget(cmdHelp);
  buttons->addStretch();
  auto *all = new QHBoxLayout(this);
  all->addLayout(left, 1);
  all->addLayout(buttons);
  all->setSizeConstraint(QLayout::SetFixedSize);

  // As loaded: the current list chosen (off until there is a target),
  // toward the last cell.
  optSearch[0]->setChecked(true);
  optWay[1]->setChecked(true);
  for (QRadioButton *o : optSearch) o->setEnabled(false);
  // The defaults above are set before the signals are connected, so the scope handler does not run
  // while the dialog is being built.
  cmdFind->setEnabled(false);

  connect(cmbValue, &QComboBox::editTextChanged, this, &frmFindText::cmbValue_Change);
  connect(cmbValue, &QComboBox::activated, this, &frmFindText::cmbValue_Change);
  connect(cmdFind, &QPushButton::clicked, this, &frmFindText::cmdFind_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmFindText::cmdCancel_Click);
  // A scope chosen takes effect at once.
  for (QRadioButton *o : optSearch)
    connect(o, &QRadioButton::toggled, this, [this](bool on) {
      // Changing the scope toggles two buttons, one off and one on; answering just the one going
      // on gathers the grids once.
      if (!on) return;
      // Comes first because subCollectGrids forgets which grid the saved settings belong to.
      subRestoreGridSelMode();
      subCollectGrids();
      subUpdateFindControls();
    });
}

frmFindText::~frmFindText() {
  // The grid can outlive the dialog and would otherwise keep the selection settings of the search.
  // A grid already destroyed reads as null and is skipped.
  subRestoreGridSelMode();
}

QList<QWidget *> frmFindText::gridList() const {
  QList<QWidget *> out;
  for (const QPointer<QWidget> &g : m_grids) out << g.data();
  return out;
}

void frmFindText::subSetFindTarget(QWidget *target) {
  if (!target) return;
  // The set is a snapshot taken here: a child window opened later is not searched under the third
  // scope until the target is set again, and one that is destroyed turns null and is skipped by
  // subCollectGrids.
  m_windowSet.clear();
  m_target = target;
  QMdiArea *area = mdiAreaOf(target);
  m_mainWindow = area != nullptr;
  if (area) {
    // Creation order does not depend on which child is active, so the windows are searched in the
    // same sequence while the user switches between them.
    for (QMdiSubWindow *sub : area->subWindowList(QMdiArea::CreationOrder)) {
      QWidget *w = sub->widget();
      // A subwindow may have no widget, and the dialog must not search itself. Both the frame and
      // its contents have to be enabled.
      if (w && w != this && w != target && sub->isEnabled() && w->isEnabled()) m_windowSet << w;
    }
  }
  subCollectGrids();
  subUpdateFindControls();
}

// Rebuilds m_grids for the chosen scope and drops the saved selection settings without applying
// them. m_hitGrid survives, as it is needed to find the place of the last hit in the new list.
void frmFindText::subCollectGrids() {
  // Makes changeEvent ignore activation changes until the list is complete, so that it cannot
  // start a second collection inside this one.
  m_collecting = true;
  m_currentForm = nullptr;
  m_currentGrid = nullptr;
  m_selMode = -1;
  m_grids.clear();
  if (m_target)
    m_currentForm = m_mainWindow ? activeChildOf(mdiAreaOf(m_target)) : m_target.data();
  if (optSearch[0]->isChecked()) {
    // The focused control is listed even if it is no grid; cmdFind_Click then gives it a source
    // without cells.
    if (m_currentForm)
      if (QWidget *control = activeControlOf(m_currentForm)) m_grids << control;
  } else if (optSearch[1]->isChecked()) {
    if (m_currentForm) appendGrids(m_currentForm, m_grids);
  } else {
    for (const QPointer<QWidget> &w : m_windowSet)
      if (w) appendGrids(w, m_grids);
  }
  // The place of the last hit's grid in the new list, or -1 if it is gone or there was none. If
  // that grid was second in its form and is fifth among the grids of all windows, keep is 4, where
  // the old list had it at 1.
  int keep = -1;
  for (int i = 0; i < m_grids.size() && m_hitGrid; ++i)
    if (m_grids[i] == m_hitGrid) keep = i;
  m_finder.setGridCount(int(m_grids.size()), keep);
  m_collecting = false;
}

void frmFindText::subUpdateFindControls() {
  cmdFind->setEnabled(false);
  for (QRadioButton *o : optSearch) o->setEnabled(false);
  // m_target turns null by itself when the window is destroyed, and then the button and the scopes
  // stay off.
  if (!m_target) return;
  optSearch[2]->setEnabled(m_mainWindow);
  optSearch[0]->setEnabled(true);
  optSearch[1]->setEnabled(true);
  // A blank text would match the first cell: the button waits for a text.
  cmdFind->setEnabled(!cmbValue->currentText().trimmed().isEmpty());
}

void frmFindText::cmbValue_Change() {
  cmdFind->setEnabled(m_target && !cmbValue->currentText().trimmed().isEmpty());
}

void frmFindText::subAddHistory(const QString &text) {
  // The comparison respects case, so "Abc" and "abc" become two entries.
  if (cmbValue->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
  // Adding keeps what is typed in the box.
  const QString typed = cmbValue->currentText();
  // The first item added to an empty box becomes current and replaces what is typed. As the entry
  // is trimmed, a typed " ab " would turn into "ab"; the next line puts the blanks back.
  cmbValue->addItem(text);
  if (cmbValue->currentText() != typed) cmbValue->setEditText(typed);
}

int frmFindText::intGetGridSelMode(QWidget *grid) {
  auto *g = qobject_cast<OGrid *>(grid);
  if (!g) return 0;
  // Packs two enum values into one number. The modes run from 0 to 4, so a factor of 8 keeps them
  // apart: ExtendedSelection (3) with SelectRows (1) gives 11, and subRestoreGridSelMode gets back
  // 11 % 8 = 3 and 11 / 8 = 1.
  return int(g->selectionMode()) + 8 * int(g->selectionBehavior());
}

// Does nothing when the grid is gone or no settings were saved (-1). The saved number is not
// cleared, so a repeated call sets the same values again.
void frmFindText::subRestoreGridSelMode() {
  auto *g = qobject_cast<OGrid *>(m_currentGrid.data());
  if (!g || m_selMode < 0) return;
  g->setSelectionMode(QAbstractItemView::SelectionMode(m_selMode % 8));
  g->setSelectionBehavior(QAbstractItemView::SelectionBehavior(m_selMode / 8));
}

void frmFindText::subShowHit(QWidget *grid, FindCell cell) {
  auto *g = qobject_cast<OGrid *>(grid);
  if (!g) return;
  // Cell numbers count the fixed rows and columns, the model's do not, hence the subtractions
  // below. With one fixed row and column, cell (3, 2) is model index (2, 1). Header cell (0, 4)
  // would give row -1, so it is raised to 0 and (0, 3) is scrolled into view.
  const bool fixed = cell.row < g->fixedRows() || cell.col < g->fixedCols();
  g->setCurrentCell(cell.row, cell.col);
  if (fixed) {
    // A header cell cannot be current: its row or column is brought into view.
    const QModelIndex near = g->model()->index(std::max(0, cell.row - g->fixedRows()),
                                               std::max(0, cell.col - g->fixedCols()));
    // A grid with headers but no body cells has no valid index to scroll to.
    if (near.isValid()) g->scrollTo(near);
    return;
  }
  g->selectRange(cell.row, cell.col, cell.row, cell.col);
  g->scrollTo(g->model()->index(cell.row - g->fixedRows(), cell.col - g->fixedCols()));
  // The grid's own rules decide whether its editor opens.
  if (g->family() == OGrid::Family::Flex) g->startEdit(cell.row, cell.col);
}

void frmFindText::cmdFind_Click() {
  // The slot is public, so a direct call has to meet the same conditions as a click on the button.
  if (!cmdFind->isEnabled()) return;
  const QString text = cmbValue->currentText();
  // Owns the wrappers while list holds plain pointers to them. The objects stay where they are
  // when the vector grows, so the pointers remain valid until the end of the method.
  std::vector<std::unique_ptr<FindGridSource>> sources;
  QVector<const FindGridSource *> list;
  for (const QPointer<QWidget> &w : m_grids) {
    if (!w) {
      // A destroyed grid keeps its place as null, because out.grid is used below as an index into
      // m_grids.
      list << nullptr;
      continue;
    }
    if (auto *g = qobject_cast<OGrid *>(w.data()))
      sources.push_back(std::make_unique<OGridSource>(g));
    else
      sources.push_back(std::make_unique<NoGridSource>());
    list << sources.back().get();
  }
  const FindOutcome out = m_finder.findNext(list, text, optWay[1]->isChecked(),
                                            chkWhole->isChecked(), chkCase->isChecked());
  if (out.newText) subAddHistory(text.trimmed());
  if (out.kind == FindOutcome::Nothing) return;
  QWidget *grid = out.grid >= 0 && out.grid < m_grids.size() ? m_grids[out.grid].data() : nullptr;
  // Moving to another grid gives the former one its settings back first, then saves those of the
  // new one before subShowHit changes its selection. Further hits in the same grid keep the values
  // saved first.
  if (grid != m_currentGrid) {
    subRestoreGridSelMode();
    m_currentGrid = grid;
    m_selMode = intGetGridSelMode(grid);
  }
  if (out.kind == FindOutcome::Hit) {
    m_hitGrid = grid;
    subShowHit(grid, out.cell);
    return;
  }
  subRestoreGridSelMode();
  // Cleared before the message: if the box takes the activation from the dialog, changeEvent
  // collects the grids again and would look for the old hit's place.
  m_hitGrid = nullptr;
  orvelt::PromptRequest box;
  box.type = u'W';
  box.icon = orvelt::PromptIcon::Warning;
  box.title = u8("提示");
  box.text = out.kind == FindOutcome::EndSearched ? u8("已搜索指定区域！") : u8("未找到搜索文本！");
  box.buttons = orvelt::PromptButtons::Ok;
  orvelt::prompter().ask(box);
}

void frmFindText::cmdCancel_Click() {
  const QString text = cmbValue->currentText();
  // The finder decides whether the text is new; a text typed but not yet searched for can thus
  // still enter the history.
  if (m_finder.cancel(text)) subAddHistory(text.trimmed());
  hide();
}

void frmFindText::changeEvent(QEvent *event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || m_collecting) return;
  // Leaving the dialog, and coming back to it, the scopes follow the child
  // window active then.
  subRestoreGridSelMode();
  subCollectGrids();
  subUpdateFindControls();
}

void frmFindText::keyPressEvent(QKeyEvent *event) {
  // No button answers Esc.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

namespace orvelt::aids {

namespace {
// Turns null once the closed dialog has deleted itself, and the next call then builds a fresh one.
QPointer<frmFindText> &theDialog() {
  static QPointer<frmFindText> one;
  return one;
}
}  // namespace

frmFindText *findTextWindow() {
  return theDialog();
}

void subShowFindText(QWidget *window) {
  QPointer<frmFindText> &d = theDialog();
  // A dialog that already exists keeps the parent it was made with; a different window passed
  // later changes the target, not the owner.
  if (!d) d = new frmFindText(window);
  d->show();
  d->raise();
  d->activateWindow();
  // Comes last because showing and activating can make changeEvent collect for the previous
  // target. It also runs for a dialog that is already open, which brings the set of child windows
  // up to date.
  d->subSetFindTarget(window);
}

}  // namespace orvelt::aids
