/*
 * Edits the field rules of one MARC format in two linked grids. Choosing a format copies its rows
 * from g_arrFieldInfo into spdField, where a hidden column keeps each field's subfield rules as
 * one packed text. Selecting a field unpacks that text into spdSubField, and leaving the lower
 * grid packs it again. Pending subfield edits must be packed before the current field or its row
 * number changes, or they would land on another field. m_filling keeps cell writes made while
 * filling from counting as edits, and the enabled state of the Save button is the record of
 * unsaved changes.
 */
#include "options/frmmarcfieldset.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "common/messages.h"
#include "common/u8.h"
#include "common/ui/bringforward.h"
#include "common/ui/childopener.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "marc/cataparam.h"
#include "options/core/fieldrules.h"
#include "options/open.h"

using namespace orvelt::options;
using orvelt::ui::OGrid;
using namespace Qt::StringLiterals;

namespace {

// A cell holding "1" or "0", drawn as a ticked or empty check box.
class CheckCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The text is cleared before the item is drawn, so the style paints the background and selection
  // but no digit; the box is then centred on top. A text other than "1" shows as an empty box.
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const bool on = opt.text == u"1";
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, opt.widget),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, opt.widget));
    box.rect = QStyle::alignedRect(opt.direction, Qt::AlignCenter, size, opt.rect);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, opt.widget);
  }
};

// The most data rows New and Copy let the field grid reach; the header row is not counted.
constexpr int kMaxFields = FieldInfoRows;

}  // namespace

frmMarcFieldSet::frmMarcFieldSet(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmMarcFieldSet"));
  orvelt::ui::mainWindowServices().addWindow(this);
  setWindowTitle(u8("MARC字段规则设置"));

  QStyle *s = style();
  const std::pair<const char *, QStyle::StandardPixmap> pictures[] = {
      {"New", QStyle::SP_FileDialogNewFolder},  {"Copy", QStyle::SP_FileLinkIcon},
      {"Delete", QStyle::SP_TrashIcon},         {"NewChild", QStyle::SP_FileIcon},
      {"CopyChild", QStyle::SP_FileDialogContentsView},
      {"DeleteChild", QStyle::SP_DialogDiscardButton},
      {"Save", QStyle::SP_DialogSaveButton},    {"Exit", QStyle::SP_DialogCloseButton}};
  for (const auto &[key, picture] : pictures)
    imlIcons.add(QLatin1String(key), s->standardIcon(picture));

  tbToolBar = new orvelt::ui::KeyedToolBar(this);
  tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
  tbToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  orvelt::ui::KeyedToolBand *band = tbToolBar->addBand(QStringLiteral("tbToolBar"));
  // Each key is the same string as in imlIcons and in the tests of tbToolBar_ButtonClick, so a
  // renamed key has to change in all three places.
  const std::pair<const char *, const char *> buttons[] = {
      {"New", "新增字段"},        {"Copy", "复制字段"},      {"Delete", "删除字段"},
      {"NewChild", "新增子字段"}, {"CopyChild", "复制子字段"}, {"DeleteChild", "删除子字段"},
      {"Save", "保存"},           {"Exit", "退出"}};
  for (const auto &[key, text] : buttons)
    band->append(tbToolBar->addButton(QLatin1String(key), QLatin1String(key), u8(text)));
  lblType = new QLabel(u8("MARC类型："));
  lblType->setObjectName(QStringLiteral("lblType"));
  cboType = new QComboBox;
  cboType->setObjectName(QStringLiteral("cboType"));
  cboType->setEditable(false);
  cboType->setMinimumContentsLength(8);
  if (auto *b = tbToolBar->addButton(QStringLiteral("lblType"), {}, {},
                                     orvelt::ui::ToolButtonStyle::Placeholder)) {
    b->setHostedControl(lblType);
    band->append(b);
  }
  if (auto *b = tbToolBar->addButton(QStringLiteral("cboType"), {}, {},
                                     orvelt::ui::ToolButtonStyle::Placeholder)) {
    b->setHostedControl(cboType);
    band->append(b);
  }
  tbToolBar->setImageList(&imlIcons);
  tbToolBar->setCurrentBand(band);

  spdField = new OGrid;
  spdField->setObjectName(QStringLiteral("spdField"));
  setupGrid(spdField,
            {u8("标识"), u8("字段名"), u8("详细说明"), u8("指示符1"), u8("指示符2"), u8("必备"),
             u8("重复"), QString()},
            {600, 2200, 2600, 1200, 1200, 600, 600, 0}, {FMandatory, FRepeatable});
  // The packed rules sit in the row itself, so copying or deleting a field takes its subfields
  // along without further bookkeeping.
  spdField->setColHidden(FSubFields, true);
  spdField->setColEditPattern(FTag, QStringLiteral("[^,\\r\\n]{0,3}"));
  for (int c = FName; c <= FInd2; ++c)
    spdField->setColEditPattern(c, QStringLiteral("[^,\\r\\n]{0,60}"));

  spdSubField = new OGrid;
  spdSubField->setObjectName(QStringLiteral("spdSubField"));
  setupGrid(spdSubField, {u8("标识"), u8("子字段说明"), u8("必备"), u8("重复")},
            {600, 3200, 600, 600}, {SMandatory, SRepeatable});
  // spdSubField_LostFocus packs a rule as code, two flags and description with nothing between
  // them, and closes it with a comma. A code of one character keeps the positions fixed, and a
  // comma typed into a text would look like the end of the rule, so the patterns bar it.
  spdSubField->setColEditPattern(SCode, QStringLiteral("[^,\\r\\n]?"));
  spdSubField->setColEditPattern(SDesc, QStringLiteral("[^,\\r\\n]{0,60}"));

  auto *split = new QSplitter(Qt::Vertical);
  split->addWidget(spdField);
  split->addWidget(spdSubField);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  auto *all = new QVBoxLayout(this);
  all->setContentsMargins(2, 2, 2, 2);
  all->addWidget(tbToolBar);
  all->addWidget(split, 1);
  resize(740, 520);

  connect(tbToolBar, &orvelt::ui::KeyedToolBar::buttonClicked, this,
          &frmMarcFieldSet::tbToolBar_ButtonClick);
  connect(cboType, &QComboBox::currentIndexChanged, this, [this] { cboType_Click(); });
  // The grid reports the row first, while the click handlers take the column first.
  connect(spdField, &OGrid::cellClicked, this, [this](int row, int col) {
    spdField_Click(col, row);
  });
  connect(spdSubField, &OGrid::cellClicked, this, [this](int row, int col) {
    spdSubField_Click(col, row);
  });
  for (OGrid *g : {spdField, spdSubField}) {
    // Typed text, ticked boxes and the packing of rules all arrive here as model changes. Code
    // that writes cells under m_filling is passed over and must call subSetChanged itself when its
    // work counts as an edit, as the toolbar's row commands do.
    connect(g->gridModel(), &QAbstractItemModel::dataChanged, this, [this, g] {
      if (m_filling) return;
      if (g == spdSubField) m_subDirty = true;
      subSetChanged();
    });
    g->installEventFilter(this);
  }
  // Focus is watched for the whole application, because a cell editor inside the grid, and not the
  // grid itself, may be the widget that loses it.
  connect(qApp, &QApplication::focusChanged, this, &frmMarcFieldSet::focusChanged);
}

// Lays out a grid with one heading row and one numbering column, both fixed, so heads[0] belongs
// to column 1 and data starts at row 1. The grid starts without data rows; rows() is therefore one
// more than the number of entries everywhere in this form.
void frmMarcFieldSet::setupGrid(OGrid *grid, const QStringList &heads, const QList<int> &widths,
                                const QList<int> &checkCols) {
  grid->setCols(int(heads.size()) + 1);
  grid->setRows(1);
  grid->setFixedRows(1);
  grid->setFixedCols(1);
  grid->setColWidth(0, 500);
  for (int c = 0; c < heads.size(); ++c) {
    grid->setTextMatrix(0, c + 1, heads[c]);
    grid->setColWidth(c + 1, widths.value(c));
  }
  grid->setTextMatrix(0, 0, QStringLiteral("0"));
  grid->setEditable(true);
  // Check columns are kept out of text editing; their value changes only between "0" and "1"
  // through subToggleCheck.
  grid->setEditFilter([this, grid](int row, int col) {
    return row >= 1 && col >= 1 && !isCheckCol(grid, col);
  });
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  auto *checks = new CheckCellDelegate(grid);
  // The delegate's column is counted without the fixed one: FMandatory is grid column 6 and gets
  // the delegate at 5. The view does not own a delegate, so the grid is made its parent.
  for (int c : checkCols) grid->setItemDelegateForColumn(c - grid->fixedCols(), checks);
  subSetListFont(grid);
}

bool frmMarcFieldSet::isCheckCol(const OGrid *grid, int col) const {
  return grid == spdField ? (col == FMandatory || col == FRepeatable)
                          : (col == SMandatory || col == SRepeatable);
}

void frmMarcFieldSet::enable(const char *key, bool on) {
  if (auto *b = tbToolBar->button(QLatin1String(key))) b->setEnabled(on);
}

bool frmMarcFieldSet::enabled(const char *key) const {
  const auto *b = tbToolBar->button(QLatin1String(key));
  return b && b->isEnabled();
}

void frmMarcFieldSet::subSetChanged() {
  enable("Save", true);
}

// Puts the number of data rows in the corner and renumbers column 0, which is needed after each
// insertion or removal. The earlier m_filling value is put back rather than cleared, so a call
// from inside a filling step does not end that step early.
void frmMarcFieldSet::subSetCount(OGrid *grid) {
  const bool filling = m_filling;
  m_filling = true;
  grid->setTextMatrix(0, 0, QString::number(grid->rows() - 1));
  for (int r = 1; r < grid->rows(); ++r) grid->setTextMatrix(r, 0, QString::number(r));
  m_filling = filling;
}

// Copies the text of a cell still being edited into the grid, so that packing or saving does not
// miss it. An unchanged text is not written, since the write would count as an edit; the row is
// checked because the editor may point at a row that is no longer there.
void frmMarcFieldSet::subCommitEdit(OGrid *grid) {
  if (orvelt::ui::OGridCellEdit *ed = grid->cellEdit()) {
    const int r = ed->row(), c = ed->col();
    if (r >= 1 && r < grid->rows() && c >= 1 && grid->textMatrix(r, c) != ed->text())
      grid->setTextMatrix(r, c, ed->text());
  }
}

// Switches "1" to "0" and everything else to "1". The write is made without m_filling, so the
// model's change signal marks the form unsaved. Header rows and text columns are ignored, which
// lets callers pass the clicked cell unchecked.
void frmMarcFieldSet::subToggleCheck(OGrid *grid, int row, int col) {
  if (row < 1 || row >= grid->rows() || !isCheckCol(grid, col)) return;
  grid->setTextMatrix(row, col, grid->textMatrix(row, col) == u"1" ? u"0"_s : u"1"_s);
}

// ---------------------------------------------------------------------------
// Opening and the format

void frmMarcFieldSet::subFillFormatCombo() {
  // Adding the first entry to an empty combo box selects it, which would run cboType_Click in the
  // middle of filling. The signals are held back and the selection is cleared afterwards. The
  // position of an entry is the format number, 0 to 3.
  const QSignalBlocker quiet(cboType);
  cboType->clear();
  for (int f = 0; f < 4; ++f) cboType->addItem(strFieldFormatText(f));
  cboType->setCurrentIndex(-1);
}

void frmMarcFieldSet::Form_Load() {
  subCenterForm(this);
  subFillFormatCombo();
  for (const char *key : {"New", "Copy", "Delete", "NewChild", "CopyChild", "DeleteChild", "Save"})
    enable(key, false);
  m_filling = true;
  spdField->setRows(1);
  spdSubField->setRows(1);
  m_filling = false;
  subSetCount(spdField);
  subSetCount(spdSubField);
  // With no format shown, cboType_Click cannot take entry 0 for the one already on display and
  // return early. Save was disabled above, so it does not ask about unsaved data either.
  m_iFormat = -1;
  m_iCurField = 0;
  m_subDirty = false;
  {
    // The index is set silently and the handler called once by hand, so loading happens exactly
    // once whether or not the index really changed.
    const QSignalBlocker quiet(cboType);
    cboType->setCurrentIndex(0);
  }
  cboType_Click();
}

void frmMarcFieldSet::cboType_Click() {
  const int chosen = cboType->currentIndex();
  if (chosen < 0 || chosen == m_iFormat) return;
  // Only the answer 1 goes on. Otherwise the box returns to the format still shown, with signals
  // blocked so that this does not start another switch. Going on simply drops the grid's contents,
  // because edits stay out of g_arrFieldInfo until they are saved.
  if (enabled("Save") && intShowMsg(u8("Q数据尚未保存，是否确认切换？")) != 1) {
    const QSignalBlocker quiet(cboType);
    cboType->setCurrentIndex(m_iFormat);
    return;
  }
  m_iFormat = chosen;
  subFillFieldGrid(chosen);
  enable("New", true);
  enable("Copy", spdField->rows() > 1);
  enable("Delete", spdField->rows() > 1);
  enable("NewChild", true);
  enable("Save", false);
}

void frmMarcFieldSet::subLoadFieldInfo(int intFormat) {
  intReadFieldInfoFile(intFormat, strBaseParamFolder() + strFieldInfoFileName(intFormat));
}

// Rebuilds the field grid from the table in memory and then shows the first field's subfields. It
// asks nothing and drops what the grids held, so callers settle unsaved edits beforehand.
void frmMarcFieldSet::subFillFieldGrid(int intFormat) {
  if (intFormat < 0 || intFormat > 3) return;
  m_filling = true;
  spdField->setRedraw(false);
  spdField->setRows(1);
  const int count = g_intFieldInfoCount[intFormat];
  spdField->setRows(count + 1);
  for (int i = 0; i < count; ++i) {
    const typFieldInfo &f = g_arrFieldInfo[intFormat][i];
    const int r = i + 1;
    spdField->setTextMatrix(r, FTag, f.strTag);
    spdField->setTextMatrix(r, FName, f.strName);
    spdField->setTextMatrix(r, FDesc, f.strName2);
    spdField->setTextMatrix(r, FInd1, f.strInd1);
    spdField->setTextMatrix(r, FInd2, f.strInd2);
    // Flags are brought to "1" or "0" here, so an empty or odd value in the table reads as not
    // set.
    spdField->setTextMatrix(r, FMandatory, f.strMandatory == u"1" ? u"1"_s : u"0"_s);
    spdField->setTextMatrix(r, FRepeatable, f.strRepeatable == u"1" ? u"1"_s : u"0"_s);
    spdField->setTextMatrix(r, FSubFields, strSubFieldItems(f.arrSubField));
  }
  spdField->setRedraw(true);
  m_filling = false;
  subSetCount(spdField);
  // Both are reset before the click below. Otherwise spdField_Click would find the old format's
  // subfield edits pending and pack them into a row of the new one.
  m_subDirty = false;
  m_iCurField = 0;
  if (count > 0) {
    spdField->setCurrentCell(1, FTag);
    // FTag is not a check column, so this loads the subfields without toggling anything; the other
    // internal calls pass it for the same reason.
    spdField_Click(FTag, 1);
  } else {
    m_filling = true;
    spdSubField->setRows(1);
    m_filling = false;
    subSetCount(spdSubField);
    enable("CopyChild", false);
    enable("DeleteChild", false);
  }
}

// ---------------------------------------------------------------------------
// The two grids

void frmMarcFieldSet::spdField_Click(int col, int row) {
  // While a leave of the subfield grid stands refused, the selection goes back to the current
  // field, and the subfield rows still being corrected are neither packed nor replaced.
  if (m_refuseFieldClick) {
    if (m_iCurField >= 1) spdField->setCurrentCell(m_iCurField, std::max(1, spdField->col()));
    return;
  }
  if (row < 1 || row >= spdField->rows()) return;
  // The rules shown go back to the field they belong to first.
  if (m_subDirty) spdSubField_LostFocus();
  // From here on the subfield grid belongs to this row, and spdSubField_LostFocus packs into it.
  // The assignment therefore has to follow the packing above.
  m_iCurField = row;
  m_filling = true;
  spdSubField->setRedraw(false);
  spdSubField->setRows(1);
  const QVector<typSubFieldInfo> rules = subFieldRulesOf(spdField->textMatrix(row, FSubFields));
  spdSubField->setRows(int(rules.size()) + 1);
  for (qsizetype i = 0; i < rules.size(); ++i) {
    const int r = int(i) + 1;
    spdSubField->setTextMatrix(r, SCode, rules[i].strCode);
    spdSubField->setTextMatrix(r, SMandatory, rules[i].strMandatory == u"1" ? u"1"_s : u"0"_s);
    spdSubField->setTextMatrix(r, SRepeatable, rules[i].strRepeatable == u"1" ? u"1"_s : u"0"_s);
    spdSubField->setTextMatrix(r, SDesc, rules[i].strName);
  }
  spdSubField->setRedraw(true);
  m_filling = false;
  subSetCount(spdSubField);
  // The grid now matches the stored text, so leaving it untouched has nothing to write back.
  m_subDirty = false;
  enable("CopyChild", spdSubField->rows() > 1);
  enable("DeleteChild", spdSubField->rows() > 1);
  // The toggle comes last, after the clicked row has become the current field, so one click on a
  // box both selects the field and changes its flag.
  if (isCheckCol(spdField, col)) subToggleCheck(spdField, row, col);
}

void frmMarcFieldSet::spdSubField_Click(int col, int row) {
  if (isCheckCol(spdSubField, col)) subToggleCheck(spdSubField, row, col);
}

// Takes in the open edit, then stops at the first row with a blank code or description, the code
// being checked first. The cursor is put on the cell to fill in, and nothing is packed.
bool frmMarcFieldSet::spdSubField_Validate() {
  subCommitEdit(spdSubField);
  for (int r = 1; r < spdSubField->rows(); ++r) {
    const char *missing = nullptr;
    int col = SCode;
    if (spdSubField->textMatrix(r, SCode).trimmed().isEmpty()) {
      missing = "E请输入子字段标识";
    } else if (spdSubField->textMatrix(r, SDesc).trimmed().isEmpty()) {
      missing = "E请输入子字段说明";
      col = SDesc;
    }
    if (!missing) continue;
    // The message box and setFocus both move the focus, which would bring focusChanged back here;
    // the flag makes it return at once.
    m_validating = true;
    intShowMsg(u8(missing));
    spdSubField->setCurrentCell(r, col);
    spdSubField->setFocus();
    m_validating = false;
    return false;
  }
  return true;
}

// Packs the subfield rows into the current field's hidden cell. Code "a", mandatory, not
// repeatable, described as "Title" becomes "a10Title,", and the next rule follows directly. Rows
// with a blank code are left out. It is also called directly, before a copy, a save or a change of
// field, and does not check the rows itself.
void frmMarcFieldSet::spdSubField_LostFocus() {
  subCommitEdit(spdSubField);
  // Cleared after the commit, because writing the edited cell sets it again through the model's
  // change signal.
  m_subDirty = false;
  if (m_iCurField < 1 || m_iCurField >= spdField->rows()) return;
  QString items;
  for (int r = 1; r < spdSubField->rows(); ++r) {
    const QString code = spdSubField->textMatrix(r, SCode);
    if (code.trimmed().isEmpty()) continue;
    items += code + (spdSubField->textMatrix(r, SMandatory) == u"1" ? u'1' : u'0') +
             (spdSubField->textMatrix(r, SRepeatable) == u"1" ? u'1' : u'0') +
             spdSubField->textMatrix(r, SDesc) + u',';
  }
  // Equal text is not written back, so merely passing through the subfield grid does not enable
  // Save.
  if (spdField->textMatrix(m_iCurField, FSubFields) == items) return;
  spdField->setTextMatrix(m_iCurField, FSubFields, items);
}

// Acts only when the focus goes from the subfield grid, or an editor inside it, to another widget
// of this form. Moves within the grid, and moves to another window or to nothing, leave the rows
// as they are.
void frmMarcFieldSet::focusChanged(QWidget *old, QWidget *now) {
  auto inSub = [this](QWidget *w) {
    return w && (w == spdSubField || spdSubField->isAncestorOf(w));
  };
  if (m_validating || !inSub(old) || inSub(now) || !now || !isAncestorOf(now)) return;
  if (!spdSubField_Validate()) {
    // The click that took the focus away does not select another field.
    m_refuseFieldClick = true;
    // The zero timer fires once control is back in the event loop, so the refusal covers only what
    // is handled before then and later clicks select fields again.
    QTimer::singleShot(0, this, [this] { m_refuseFieldClick = false; });
    return;
  }
  spdSubField_LostFocus();
}

// Lets the plain space bar toggle a check cell of either grid. With a cell editor open the space
// belongs to the text, and with a modifier held the key goes on as usual. A handled key is
// swallowed so that the grid does not act on it too.
bool frmMarcFieldSet::eventFilter(QObject *watched, QEvent *event) {
  auto *grid = qobject_cast<OGrid *>(watched);
  if (grid && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space &&
      static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier &&
      !grid->cellEdit() && isCheckCol(grid, grid->col())) {
    subToggleCheck(grid, grid->row(), grid->col());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Rows

void frmMarcFieldSet::subNewGridRow(OGrid *grid) {
  const int active = grid->row();
  // The new row goes below the active one, as the first row of an empty grid, or at the end when
  // no data row is active.
  const int at = grid->rows() == 1 ? 1 : (active >= 1 ? active + 1 : grid->rows());
  const int activeCol = grid->col();
  m_filling = true;
  // One tab fewer than there are columns gives a row of empty cells; the check columns then get an
  // explicit "0".
  grid->addItem(QString(grid->cols() - 1, u'\t'), at);
  for (int c = 1; c < grid->cols(); ++c)
    if (isCheckCol(grid, c)) grid->setTextMatrix(at, c, QStringLiteral("0"));
  m_filling = false;
  // An insertion at or above the current field pushes it down: with field 5 current and row 3
  // active, the new row is 4 and the current field becomes 6.
  if (grid == spdField && m_iCurField >= at) ++m_iCurField;
  // The selection stays on the row it was on, so adding a field does not change whose subfields
  // are shown.
  if (active >= 1) grid->setCurrentCell(active, std::max(1, activeCol));
  subSetCount(grid);
}

void frmMarcFieldSet::subCopyGridRow(OGrid *grid) {
  const int active = grid->row();
  if (active < 1 || active >= grid->rows()) return;
  const int activeCol = grid->col();
  QStringList cells;
  for (int c = 0; c < grid->cols(); ++c) cells << grid->textMatrix(active, c);
  m_filling = true;
  grid->addItem(cells.join(u'\t'), active + 1);
  // The cells are written again one by one, so that a tab inside a text cannot leave the copy with
  // shifted columns. Column 0 is left to subSetCount, which renumbers it.
  for (int c = 1; c < grid->cols(); ++c) grid->setTextMatrix(active + 1, c, cells[c]);
  m_filling = false;
  if (grid == spdField && m_iCurField > active) ++m_iCurField;
  grid->setCurrentCell(active, std::max(1, activeCol));
  subSetCount(grid);
}

void frmMarcFieldSet::subDeleteGridRow(OGrid *grid) {
  if (grid->rows() <= 1) return;
  int active = grid->row();
  if (active < 1 || active >= grid->rows())
    active = grid == spdField && m_iCurField >= 1 ? m_iCurField : 1;
  const int activeCol = std::max(1, grid->col());
  m_filling = true;
  grid->removeItem(active);
  m_filling = false;
  subSetCount(grid);
  // The selection keeps its row number and so lands on the row that followed, or on the last one:
  // after deleting row 4 of 4 it stands on row 3.
  if (grid->rows() > 1) grid->setCurrentCell(std::min(active, grid->rows() - 1), activeCol);
}

void frmMarcFieldSet::tbToolBar_ButtonClick(const QString &key) {
  if (key == u"New" || key == u"Copy") {
    if (m_iFormat < 0) return;
    // The limit is tested before either kind of insertion, on data rows only, so the grid can
    // reach kMaxFields but not pass it.
    if (spdField->rows() - 1 >= kMaxFields) {
      intShowMsg(u8("E每种MARC格式最多") + QString::number(kMaxFields) +
                 u8("个字段，不能再增加。"));
      return;
    }
    if (key == u"New") {
      subNewGridRow(spdField);
    } else {
      if (spdField->rows() <= 1) return;
      // The copy takes the hidden cell as it stands, so pending subfield edits must be packed
      // first or the copy would carry the older rules.
      if (m_subDirty) spdSubField_LostFocus();
      subCopyGridRow(spdField);
    }
    enable("Copy", true);
    enable("Delete", true);
    subSetChanged();
  } else if (key == u"Delete") {
    if (spdSubField->rows() > 1 && intShowMsg(u8("Q存在子字段,是否删除?")) != 1) return;
    if (spdField->rows() <= 1) return;
    const int active = spdField->row() >= 1 ? spdField->row() : m_iCurField;
    // Edits of another field's rules go back to it before rows move.
    if (m_subDirty && active != m_iCurField) spdSubField_LostFocus();
    // What is still pending here belongs to the field about to go. Clearing the flag keeps the
    // reload below from packing it into the row that takes its place.
    m_subDirty = false;
    // The current field is followed by number: with field 5 current, deleting row 3 makes it 4.
    // When it is itself deleted it becomes 0, meaning none, until the click below sets it.
    if (m_iCurField > active) --m_iCurField;
    else if (m_iCurField == active) m_iCurField = 0;
    subDeleteGridRow(spdField);
    enable("Copy", spdField->rows() > 1);
    enable("Delete", spdField->rows() > 1);
    subSetChanged();
    if (spdField->rows() > 1) {
      // Shows the subfields of the row that moved up; with no field left, the lower grid is
      // emptied instead.
      spdField_Click(FTag, spdField->row() >= 1 ? spdField->row() : 1);
    } else {
      m_filling = true;
      spdSubField->setRows(1);
      m_filling = false;
      subSetCount(spdSubField);
      enable("CopyChild", false);
      enable("DeleteChild", false);
    }
  } else if (key == u"NewChild" || key == u"CopyChild" || key == u"DeleteChild") {
    if (key == u"NewChild")
      subNewGridRow(spdSubField);
    else if (key == u"CopyChild")
      subCopyGridRow(spdSubField);
    else
      subDeleteGridRow(spdSubField);
    // The row functions work under m_filling, so the change signal did not record this edit.
    // Without the flag the next field click would discard the added or removed rule.
    m_subDirty = true;
    enable("CopyChild", spdSubField->rows() > 1);
    enable("DeleteChild", spdSubField->rows() > 1);
    subSetChanged();
  } else if (key == u"Save") {
    subSaveFieldInfo(m_iFormat);
  } else if (key == u"Exit") {
    // The guarded pointer turns null if unloading destroys the window, so nothing here may touch
    // members afterwards.
    QPointer<QWidget> self(this);
    subUnloadForm(self);
  }
}

// ---------------------------------------------------------------------------
// Saving and closing

int frmMarcFieldSet::subSaveFieldInfo(int intFormat) {
  if (intFormat < 0 || intFormat > 3) return -1;
  // Both grids hand over their open edits first, and the subfield rows are packed, since the rows
  // below are built from spdField alone. Saving does not rely on a focus change having done this.
  subCommitEdit(spdField);
  spdSubField_LostFocus();
  QVector<typFieldInfo> rows;
  for (int r = 1; r < spdField->rows(); ++r) {
    typFieldInfo f;
    f.strTag = spdField->textMatrix(r, FTag);
    f.strName = spdField->textMatrix(r, FName);
    f.strName2 = spdField->textMatrix(r, FDesc);
    f.strMandatory = spdField->textMatrix(r, FMandatory) == u"1" ? u"1"_s : u"0"_s;
    f.strRepeatable = spdField->textMatrix(r, FRepeatable) == u"1" ? u"1"_s : u"0"_s;
    f.strInd1 = spdField->textMatrix(r, FInd1);
    f.strInd2 = spdField->textMatrix(r, FInd2);
    // Unpacked with the same function that fills the subfield grid, so a rule has the same
    // position in the saved list as in its grid row.
    f.arrSubField = subFieldRulesOf(spdField->textMatrix(r, FSubFields));
    f.intSubFieldCount = short(f.arrSubField.size());
    rows << f;
  }
  orvelt::cataparam::ParamFault fault;
  // On failure the grid is not refilled, so nothing typed is lost. A fault's row is used directly
  // as a grid row, entry 0 of rows being row 1.
  if (intWriteFieldInfoFile(intFormat, rows, &fault) < 0) {
    intShowMsg(fault.text);
    if (fault.row >= 1 && fault.row < spdField->rows()) {
      if (fault.subRow >= 1) {
        spdField->setCurrentCell(fault.row, FTag);
        // The field's rules are loaded first, as the faulty one may belong to a field other than
        // the one shown; only then can the cursor go to its row.
        spdField_Click(FTag, fault.row);
        if (fault.subRow < spdSubField->rows())
          spdSubField->setCurrentCell(fault.subRow, fault.column == 1 ? SCode : SDesc);
      } else {
        // Clamped to the text columns, 1 to 5, so the cursor does not land on a check box or the
        // hidden cell.
        spdField->setCurrentCell(fault.row, std::clamp(fault.column, 1, int(FInd2)));
      }
    }
    enable("Save", true);
    return -1;
  }
  // The grid is filled again from the table, which shows the rules as they now stand there and
  // moves the selection back to the first field. Save goes off last, once nothing is pending.
  subFillFieldGrid(intFormat);
  enable("Copy", spdField->rows() > 1);
  enable("Delete", spdField->rows() > 1);
  enable("Save", false);
  return 0;
}

// Any answer but 1 ignores the event, which keeps the window open with its edits.
void frmMarcFieldSet::closeEvent(QCloseEvent *event) {
  if (enabled("Save") && intShowMsg(u8("Q数据尚未保存，是否确认退出？")) != 1) {
    event->ignore();
    return;
  }
  event->accept();
}

namespace orvelt::options {

void openMarcFieldSet() {
  // The pointer outlives the call and turns null when the window is destroyed, so it cannot point
  // at a closed editor.
  static QPointer<frmMarcFieldSet> open;
  ui::openOneChild(open, [](frmMarcFieldSet *w) {
    if (QMdiSubWindow *sub = ui::addChildWindow(w)) {
      // The lists want room; a smaller area fits the window inside it.
      sub->resize(760, 540);
      sub->show();
    } else {
      w->show();
    }
    // Loading follows in both cases, whether the form sits in the main window's area or stands as
    // a window of its own.
    w->Form_Load();
  });
}

}  // namespace orvelt::options
