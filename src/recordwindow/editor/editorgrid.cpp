/*
 * Shows a MARC record as a four-column grid of name, tag, indicators and data, and builds the
 * record back from it in GBK or UTF-16 units. The cells live in an OGridModel, taken from a view
 * or owned when there is none, so the same code also serves conversions without a window. A
 * GridProfile decides per window which steps run, such as colours, stamps and committing the open
 * editor. On the way back a trial build comes before the stamps, and the record is replaced only
 * once the final build succeeds. Cell changes made outside a fill are reported to the host.
 */
#include "recordwindow/editor/editorgrid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

#include "common/environment.h"
#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/ui/formhelpers.h"
#include "marc/cataparam.h"
#include "marc/displayitem.h"
#include "platform/gbk.h"
#include "platform/ui/ogrid.h"
#include "platform/ui/twips.h"

namespace orvelt::editor {

using ui::OGrid;
using ui::OGridModel;

namespace {

namespace mc = orvelt::marc;

// Writes the lowest `width` decimal digits, padded with zeros: 35 in width 4 gives "0035", while
// 12345 in width 4 loses its first digit and gives "2345". The buffer limits width to 8.
void appendNumber(QString &out, qint64 v, int width) {
  char16_t buf[8];
  for (int i = width - 1; i >= 0; --i, v /= 10) buf[i] = char16_t(u'0' + v % 10);
  out.append(reinterpret_cast<const QChar *>(buf), width);
}

// The server's "yyyy-mm-ddhh:mm:ss": anything else has no date to stamp.
bool isServerDateTime(const QString &s) {
  // Ten characters of date and eight of time with nothing between them, so the hour starts at
  // index 10.
  if (s.size() != 18) return false;
  static const char16_t shape[] = u"9999-99-9999:99:99";
  for (int i = 0; i < 18; ++i) {
    const QChar c = s[i];
    // isDigit also accepts the digits of other scripts, hence the second test against '9'. Only
    // the shape is checked: month 99 would pass.
    if (shape[i] == u'9' ? !c.isDigit() || c.unicode() > u'9' : c != QChar(shape[i])) return false;
  }
  return true;
}

// What the last build found too long, in the cataloguer's words.
QString &tooLongText() {
  // One text shared by all grids. A failed build() overwrites it and a successful one leaves it as
  // it was, so it is meaningful only straight after a failure.
  static QString text;
  return text;
}

// Records the error for the log, shows the message and hands back -1, so that a caller can refuse
// and return in one statement.
int refuse(const QString &routine, const QString &reason, const QString &message) {
  subMarcSetError(routine, reason);
  intShowMsg(QStringLiteral("E") + message);
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Host, profiles, stamps

const typMarcRecord &EditorValues::currentRecord() const {
  // Without a record the reference goes to one shared empty record, so callers can read fields
  // without testing for null.
  static const typMarcRecord empty;
  return record ? *record : empty;
}

GridProfile GridProfile::forWindow(GridWindow window, int editMode) {
  GridProfile p;
  p.window = window;
  // A negative editMode asks for the user's setting; zero or more is taken as given.
  p.editMode = editMode >= 0 ? editMode : orvelt::settings().integer(QStringLiteral("EditMode"));
  // The record window keeps the defaults GridProfile declares; everything below only switches
  // things for the other windows.
  if (window == GridWindow::RecordWindow) return p;
  // The windows that only re-encode: no colours, stamps, language or
  // country, no commit, and the delimiter held as itself.
  p.fillColours = false;
  p.stamps = false;
  p.langCountry = false;
  p.commit = false;
  // With this off, displayDelimiter() returns MarcSubfieldDelim, so the cells hold the same
  // delimiter character as the record's data.
  p.displayDelimiter = false;
  switch (window) {
    case GridWindow::WorkSpace:
    case GridWindow::WorkSpaceCreate:
    case GridWindow::ExtMarcTrans:
      p.lineBreaks = LineBreakRule::PairsBySetting;
      break;
    case GridWindow::NetSearch:
      p.lineBreaks = LineBreakRule::PairsBySetting;
      p.commit = true;
      break;
    case GridWindow::CheckAuto:
    case GridWindow::MarcUnicode:
      p.lineBreaks = LineBreakRule::PairsAlways;
      break;
    case GridWindow::Utf8MarcTrans:
      // The record window's rebuild without the paste test; its caller
      // always builds only.
      p.stamps = true;
      p.pasteTest = false;
      p.langCountry = true;
      p.commit = true;
      p.lineBreaks = LineBreakRule::AllBreaks;
      break;
    case GridWindow::RecordWindow:
      break;
  }
  return p;
}

StampSource defaultStampSource() {
  // The three values are fetched when a stamp is made, not when the grid is constructed, so a grid
  // that is open for long still stamps the current time.
  StampSource s;
  s.serverDateTime = [] { return varGetSysValue(0).toString(); };
  s.workerNo = [] { return varGetSysValue(4).toString(); };
  s.institutionCode = [] { return varGetSysPara(14).toString(); };
  return s;
}

// ---------------------------------------------------------------------------
// Construction

EditorGrid::EditorGrid(EditorHost &host, OGrid *vsfBM, OGrid *vsfHeight, GridProfile profile)
    : m_host(host),
      m_profile(profile),
      m_stamps(defaultStampSource()),
      m_view(vsfBM),
      m_height(vsfHeight) {
  // With a view the grid works on the view's own model, so both see the same cells. Without one it
  // owns a model, and the rest of the class reaches cells through m_model either way.
  if (vsfBM) {
    m_model = vsfBM->gridModel();
  } else {
    m_ownModel = std::make_unique<OGridModel>();
    m_model = m_ownModel.get();
  }
  // At least one row must exist because the top row is fixed; rows the view already has are kept.
  setShape(std::max(1, m_model->rows()));
}

// Four columns, the top row and the name column fixed; through the view
// when there is one, which keeps its own column records.
void EditorGrid::setShape(int rows) {
  if (m_view) {
    if (m_view->cols() != GridCols) m_view->setCols(GridCols);
    m_view->setRows(rows);
    m_view->setFixedRows(1);
    m_view->setFixedCols(1);
    return;
  }
  if (m_model->cols() != GridCols) m_model->setCols(GridCols);
  m_model->setRows(rows);
  m_model->setFixedRows(1);
  m_model->setFixedCols(1);
}

EditorGrid::EditorGrid(EditorHost &host, GridProfile profile)
    : EditorGrid(host, nullptr, nullptr, profile) {}

EditorGrid::~EditorGrid() = default;

QChar EditorGrid::displayDelimiter() const {
  // Searches and splits must use this character rather than a constant, since the profile decides
  // which of the two the cells contain.
  return m_profile.displayDelimiter ? QChar(char16_t(g_intSubIdRep)) : QChar(MarcSubfieldDelim);
}

int EditorGrid::rows() const {
  return m_model->rows();
}

QString EditorGrid::cell(int row, int col) const {
  return m_model->text(row, col);
}

void EditorGrid::setCell(int row, int col, const QString &text) {
  // During a fill cells are written without telling the host, so that loading a record does not
  // count as an edit. Otherwise only a text that really differs is written and reported.
  if (m_filling) {
    m_model->setText(row, col, text);
    return;
  }
  if (m_model->text(row, col) == text) return;
  m_model->setText(row, col, text);
  m_host.gridEdited();
}

bool EditorGrid::validRow(int row) const {
  // Row 0, the fixed top row, counts as valid here; callers that want fields only must test
  // against FirstFieldRow.
  return row >= 0 && row < rows();
}

int EditorGrid::currentRow() const {
  // The view's position wins when it has one; the remembered cell stands in when there is no view
  // or nothing is current in it.
  if (m_view && m_view->row() >= 0) return m_view->row();
  return m_curRow;
}

int EditorGrid::currentCol() const {
  if (m_view && m_view->col() >= 0) return m_view->col();
  return m_curCol;
}

void EditorGrid::setCurrentCell(int row, int col) {
  m_curRow = row;
  m_curCol = col;
  if (m_view) m_view->setCurrentCell(row, col);
}

QString EditorGrid::fieldName(const QString &tag, const typMarcRecord &record) const {
  return strFieldName(tag, record);
}

// ---------------------------------------------------------------------------
// Set-up

void EditorGrid::subInitEditGrid() {
  // Leaves just the fixed top row; the leader and field rows come with subRecordToGrid.
  setShape(1);
  if (m_view) {
    OGrid &g = *m_view;
    g.horizontalHeader()->setMinimumSectionSize(1);  // the indicator column is narrow
    g.setColWidth(ColName, kNameColTwips);
    g.setColWidth(ColTag, kTagColTwips);
    g.setColWidth(ColInd, kIndColTwips);
    g.setColAlignment(ColName, Qt::AlignLeft | Qt::AlignTop);
    g.setColAlignment(ColTag, Qt::AlignHCenter | Qt::AlignTop);
    g.setColAlignment(ColInd, Qt::AlignHCenter | Qt::AlignTop);
    g.setColAlignment(ColData, Qt::AlignLeft | Qt::AlignTop);
    // Up to three digits; a letter or digit and a digit, blanks kept.
    g.setColEditPattern(ColTag, QStringLiteral("[0-9]{0,3}"));
    g.setColEditPattern(ColInd, QStringLiteral("[A-Za-z0-9 ]?[0-9 ]?"));
    g.setWordWrap(true);
    g.setRowHidden(0, true);  // the fixed top row carries no text
    // Works on a copy for display: the cell itself keeps MarcSubfieldDelim, so building the record
    // needs no translation back.
    g.setDisplayText([](const QString &s) {
      if (!s.contains(QChar(MarcSubfieldDelim))) return s;
      QString t = s;
      t.replace(QChar(MarcSubfieldDelim), QChar(kDelimiterMark));
      return t;
    });
    subSetEditFont(&g);
    subFitDataColumn();
  }
  // A hidden two by two grid whose cell (1, 1) has the font, alignment and width of the data
  // column. Text put there wraps as it would in the editor, which is how intMeasureDataHeight
  // learns a row's height.
  if (m_height) {
    OGrid &h = *m_height;
    h.setCols(2);
    h.setRows(2);
    h.setColAlignment(1, Qt::AlignLeft | Qt::AlignTop);
    h.setWordWrap(true);
    subSetEditFont(&h);
    h.setVisible(false);
    if (m_view) h.setColWidth(1, m_view->colWidth(ColData));
  }
  m_host.setEditMode(0);
}

void EditorGrid::subFitDataColumn() {
  if (!m_view) return;
  OGrid &g = *m_view;
  // The rest of the grid's width, a vertical scroll bar's room kept free so
  // that the data column does not move when one comes and goes.
  const int scroll = g.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &g);
  // A hidden vertical header means the name column takes no room, so its width goes to the data
  // column.
  const int nameTwips = g.verticalHeader()->isHidden() ? 0 : g.colWidth(ColName);
  const int twips = ui::pixelsToTwips(g.width() - 2 * g.frameWidth() - scroll) - nameTwips -
                    g.colWidth(ColTag) - g.colWidth(ColInd);
  // The lower bound keeps the column usable when the window is very narrow. The measuring grid
  // must follow each change of width, or its heights would belong to another wrapping.
  g.setColWidth(ColData, std::max(kTagColTwips, twips));
  if (m_height) m_height->setColWidth(1, g.colWidth(ColData));
}

// ---------------------------------------------------------------------------
// Cells

void EditorGrid::subSetGridName(int row, const QString &text) {
  setCell(row, ColName, text);
}

void EditorGrid::subSetGridTag(int row, const QString &text) {
  setCell(row, ColTag, text);
}

QString EditorGrid::varGetGridTag(int row) const {
  return cell(row, ColTag);
}

void EditorGrid::subSetGridInd(int row, const QString &text) {
  setCell(row, ColInd, text);
}

QString EditorGrid::varGetGridInd(int row) const {
  return cell(row, ColInd);
}

void EditorGrid::subSetGridData(int row, const QString &text) {
  setCell(row, ColData, text);
}

QString EditorGrid::strGetGridData(int row) const {
  // Returns the text after the profile's line-break rule, which may differ from the raw cell.
  // Positions found in this text are therefore not always positions in the cell.
  return mc::strApplyLineBreakRule(cell(row, ColData), m_profile.lineBreaks, m_profile.editMode);
}

int EditorGrid::intFindGridRow(const QString &tag) const {
  // The first match wins. A missing tag gives rows(), not -1, so callers test the result with `r
  // >= rows()`.
  const int n = rows();
  for (int r = 1; r < n; ++r)
    if (cell(r, ColTag) == tag) return r;
  return n;
}

bool EditorGrid::blnGridRowTagIs(int row, const QString &tag) const {
  return validRow(row) && cell(row, ColTag) == tag;
}

// ---------------------------------------------------------------------------
// Rows

int EditorGrid::intInsertGridField(const typMarcFieldEntry &entry, int &row) {
  // `row` is the row to insert after and is changed when it comes in as 0, which asks for the
  // place by tag order. With the leader in row 1 and 001, 005 and 100 in rows 2 to 4, a 010 stops
  // at row 4, sets row to 3 and lands in row 4. Returns the new row, or -1 when `row` is out of
  // range.
  const int n = rows();
  if (row < 0 || row > n - 1) return -1;
  if (row == 0) {
    // Used when no tag is greater: the field goes to the end. As only a greater tag stops the
    // search, a repeated tag goes after its equals, and the leader's empty tag never stops it.
    row = n - 1;
    for (int r = 1; r < n; ++r) {
      if (cell(r, ColTag).compare(entry.strTag) > 0) {
        row = r - 1;
        break;
      }
    }
  }
  const int at = row + 1;
  // Cells are set one by one: a tab in the data stays data.
  m_model->insertRowText(at, QString());
  if (!m_filling) m_host.gridEdited();
  setCell(at, ColName, fieldName(entry.strTag, m_host.currentRecord()));
  setCell(at, ColTag, entry.strTag);
  setCell(at, ColInd, entry.strInd);
  setCell(at, ColData, entry.strData);
  // The insertion may have moved another text into the current cell, so an open editor is reloaded
  // from it.
  subSaveEditText();
  return at;
}

int EditorGrid::MARC_EDIT_InsertFieldBlank() {
  // Starting from row 1 at the least keeps the new row below the leader. In a grid with the top
  // row alone, cur becomes 1 and `at` is cut back from 2 to 1, the first free row.
  const int cur = std::clamp(currentRow(), 1, std::max(1, rows() - 1));
  const int at = std::min(cur + 1, rows());
  m_model->insertRowText(at, QString());
  m_host.gridEdited();
  setCurrentCell(at, ColTag);
  if (m_view) m_view->startEdit(at, ColTag);
  subSaveEditText();
  // Comes last because subSaveEditText has just replaced the editor's text, and the caret has to
  // stand at the front for typing the tag.
  if (ui::OGridCellEdit *ed = m_view ? m_view->cellEdit() : nullptr) ed->setCursorPosition(0);
  return 0;
}

int EditorGrid::subDeleteGridRow(int row) {
  // Row 0 is refused but the leader row is not, so callers that delete fields must stay at
  // FirstFieldRow or below it in the grid.
  if (row < 1 || row >= rows()) return -1;
  // The current cell leaves the row before it disappears. Callers have to choose a new current
  // cell afterwards, as MARC_EDIT_DeleteFields does.
  setCurrentCell(0, 0);
  m_model->removeGridRow(row);
  if (!m_filling) m_host.gridEdited();
  return 0;
}

int EditorGrid::MARC_EDIT_DeleteFields(const QString &strField) {
  // Works in two ways: with a tag, every field row with that tag goes and nothing is kept for
  // undo; with an empty string, the marked rows go and are kept. The old undo list is dropped in
  // both.
  m_typUndo.clear();
  // From the bottom up, so that a removal does not shift rows still to be visited. The row numbers
  // kept for undo are therefore those from before the deletion, highest first: marked rows 3 and 5
  // are stored as 5, 3.
  for (int r = rows() - 1; r >= FirstFieldRow; --r) {
    if (!strField.isEmpty()) {
      if (cell(r, ColTag) == strField) subDeleteGridRow(r);
      continue;
    }
    if (!blnIsGridRowMarked(r)) continue;
    m_typUndo.arrFields.append({cell(r, ColTag), cell(r, ColInd), strGetGridData(r)});
    m_typUndo.arrRows.append(r);
    subRecordUndo(3);
    subDeleteGridRow(r);
  }
  // Repainting every row also takes the mark off rows that were marked but not deleted.
  subSetGridColors();
  const bool audited = m_host.currentRecord().strUseFlag == u"4";
  m_host.setEditToolState(audited ? QStringLiteral("Audit") : QStringLiteral("Save"), true);
  subSelectLeaderCell();
  return 0;
}

typMarcFieldEntry EditorGrid::typParseFieldText(const QString &text) {
  // Cuts a field written as one string. If 200 is not a fixed field, "2001 xyz" becomes tag "200",
  // indicators "1 " and data "xyz"; a fixed field has no indicators, so its data starts right
  // after the tag. Text that is too short just gives empty parts.
  typMarcFieldEntry e;
  e.strTag = text.left(3);
  if (blnIsFixedField(e.strTag)) {
    e.strData = text.mid(3);
  } else {
    e.strInd = text.mid(3, 2);
    e.strData = text.mid(5);
  }
  return e;
}

// ---------------------------------------------------------------------------
// The cell editor

namespace {
// The editor of a cell being edited, single- or multi-line.
ui::OGridCellEdit *openEditor(const QPointer<OGrid> &view) {
  return view ? view->cellEdit() : nullptr;
}
}  // namespace

int EditorGrid::subCommitEditText() {
  // The text goes from editor to cell here and the other way in subSaveEditText. Without an open
  // editor nothing happens, and the result is 0 in every case.
  if (ui::OGridCellEdit *ed = openEditor(m_view)) {
    // The editor's own cell; the grid hands the same text back to the
    // editor, which keeps its caret and selection.
    const int r = ed->row(), c = ed->col();
    if (!validRow(r) || c < 0) return 0;
    setCell(r, c, ed->text());
  }
  return 0;
}

int EditorGrid::subSaveEditText() {
  // Anything typed since the last commit is replaced by the cell's text, so call subCommitEditText
  // first where the typing must be kept.
  if (ui::OGridCellEdit *ed = openEditor(m_view)) ed->setText(cell(currentRow(), currentCol()));
  return 0;
}

int EditorGrid::subSelectLeaderCell() {
  setCurrentCell(LeaderRow, ColData);
  return 0;
}

std::pair<int, int> EditorGrid::selectSubFieldRange(const QString &t, int caret, QChar delim) {
  // Finds the content between the delimiters around the caret, leaving out the delimiter and its
  // code. b and e are 1-based. In "$aFoo$bBar" with '$' as delimiter and caret 3, b is 1 and e is
  // 6, so start is 2 and length 3: "Foo". The text must not be empty, since caret 0 looks at its
  // first character.
  const int n = int(t.size());
  // A caret at the very front is treated as standing after the first character, so that a
  // delimiter there is found.
  int i = caret == 0 ? 1 : std::min(caret, n);
  int b = -1;
  for (int p = i; p >= 1; --p) {
    if (t[p - 1] == delim) {
      b = p;
      break;
    }
  }
  // One past the end stands for a closing delimiter when the caret is in the last subfield.
  int e = n + 1;
  for (int p = i + 1; p <= n; ++p) {
    if (t[p - 1] == delim) {
      e = p;
      break;
    }
  }
  // With no delimiter before the caret b stays -1, which makes start 0 and length e - 1: all the
  // text ahead of the first delimiter.
  const int start = std::min(b + 1, n);
  const int length = std::clamp(e - b - 2, 0, n - start);
  return {start, length};
}

void EditorGrid::subSelectSubFieldText() {
  subCommitEditText();
  ui::OGridCellEdit *ed = openEditor(m_view);
  if (!ed || ed->text().isEmpty()) return;
  const auto [start, length] =
      selectSubFieldRange(ed->text(), ed->cursorPosition(), displayDelimiter());
  ed->setSelection(start, length);
}

// ---------------------------------------------------------------------------
// Marks and colours

void EditorGrid::paintRows(int firstRow, int lastRow, const QColor &colour) {
  // Leaves the top row and the name column alone and stops at the last row, so callers may pass a
  // range that is too wide.
  for (int r = std::max(1, firstRow); r <= lastRow && r < rows(); ++r)
    for (int c = ColTag; c <= ColData; ++c) m_model->setCellBack(r, c, colour);
}

int EditorGrid::subMarkGridRow(int row) {
  // Row -1 is accepted and does nothing, row 0 stands for all rows below the top one, and any
  // other row outside the grid gives -1. subUnmarkGridRow follows the same rules.
  if (row == -1) return 0;
  if (row == 0) {
    paintRows(1, rows() - 1, kMarkColour);
    return 0;
  }
  if (row < 0 || row >= rows()) return -1;
  paintRows(row, row, kMarkColour);
  return 0;
}

int EditorGrid::subUnmarkGridRow(int row) {
  if (row == -1) return 0;
  if (row == 0) {
    paintRows(1, rows() - 1, stateColour());
    return 0;
  }
  if (row < 0 || row >= rows()) return -1;
  paintRows(row, row, stateColour());
  return 0;
}

bool EditorGrid::blnIsGridRowMarked(int row) const {
  if (row < 0 || row >= rows()) return false;
  // The background colour is the mark; no separate list exists. Any repaint of the row removes it,
  // and kMarkColour must stay different from the colours stateColour() returns.
  return m_model->cellStyle(row, ColTag).back == kMarkColour;
}

QColor EditorGrid::stateColour() const {
  // While editing, the colour follows the kind of the current record. While browsing it follows
  // the entry shown, and the deleted colour applies only to kinds from MarcKindBiblio to
  // MarcKindAuthority.
  if (m_host.editMode() != 0) {
    const int kind = m_host.currentRecord().intKind;
    return kind == MarcKindBiblio || kind == MarcKindAuthority ? kEditCatalogueColour
                                                               : kEditOtherColour;
  }
  const int kind = m_host.shownEntryKind();
  const bool stored = kind >= MarcKindBiblio && kind <= MarcKindAuthority;
  return stored && m_host.shownEntryDeleted() ? kBrowseDeletedColour : kBrowseColour;
}

void EditorGrid::setBackground(const QColor &colour) {
  // Remembered even when there is no view to paint.
  m_background = colour;
  if (!m_view) return;
  QPalette p = m_view->palette();
  p.setColor(QPalette::Base, colour);
  m_view->setPalette(p);
}

void EditorGrid::subSetGridColors() {
  const QColor c = stateColour();
  setBackground(c);
  paintRows(1, rows() - 1, c);
}

void EditorGrid::subAutoSizeDataCol() {
  if (m_view && rows() > 1) m_view->autoSizeRows(1, rows() - 1);
}

namespace {

// Below this length a text is measured whole each time: that is cheap.
constexpr qsizetype kLinesFromLength = 400;
// How far past a key its lines are laid out again at most. Where the key
// moves every later line (full lines of Chinese characters), the lines
// beyond are taken as they were until the typing pauses.
constexpr qsizetype kMostRelaid = 256;
// Milliseconds. Every estimated height starts the wait again, so the exact measure runs once
// typing has stopped for this long.
constexpr int kExactAfterMs = 300;

// The lines the last long text measured in a grid wrapped into, so that the
// next one (the same text after a key) is laid out only from the line the
// key changed until its lines meet the old ones again. Lives as a child of
// the measuring grid.
class MeasuredLines : public QObject {
 public:
  explicit MeasuredLines(QObject *grid) : QObject(grid), exact(new QTimer(this)) {
    // The name is how intMeasureDataHeight finds this object again among the grid's children.
    setObjectName(QLatin1String(kName));
    exact->setSingleShot(true);
    exact->setInterval(kExactAfterMs);
  }
  static constexpr const char *kName = "measuredLines";

  QString text;
  QFont font;
  int width = -1;
  int margin = 0;  // the grid's height of a text beyond its lines' heights, in pixels
  // starts and heights run in parallel, one entry for each line. An empty starts means there are
  // no lines to build on, and the next measure is a whole one.
  QVector<int> starts;
  QVector<qreal> heights;
  // Runs the whole measure once the lines below a key were taken as before.
  QTimer *exact;
};

// The width the measuring grid's wrapped cell (1, 1) gives its text lines.
int lineWidthOf(const OGrid &grid) {
  // Has to match how the cell draws its text: one pixel for the grid line and a margin on both
  // sides. A 300 pixel column with lines shown and a style margin of 2 leaves 300 - 1 - 6 = 293.
  const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
  return grid.columnWidth(1 - grid.fixedCols()) - (grid.showGrid() ? 1 : 0) - 2 * margin;
}

// Lays out text[from, to) as the grid's cell wraps it: the starts (in the
// whole text) and heights of its lines. Unless the piece reaches the
// text's end its last line may be cut short and is left out; where it
// began is returned (else `to`).
qsizetype layLines(const QString &text, qsizetype from, qsizetype to, const QFont &font, int width,
                   QVector<int> &starts, QVector<qreal> &heights) {
  QTextLayout layout(text.mid(from, to - from), font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
    // The layout knows only its piece, so `from` is added to get a position in the whole text.
    starts << int(from + line.textStart());
    heights << line.height();
  }
  layout.endLayout();
  if (to < text.size() && !starts.isEmpty()) {
    const qsizetype cut = starts.takeLast();
    heights.removeLast();
    return cut;
  }
  return to;
}

int roundedHeight(const QVector<qreal> &heights) {
  // Rounds the sum, not each line: ten lines of 14.4 are 144, where rounding one by one would give
  // 140.
  qreal sum = 0;
  for (qreal h : heights) sum += h;
  return qRound(sum);
}

// Exact heights come from lines that were laid out or proved unchanged, Estimated ones assume the
// later lines did not move, and Whole tells the caller to measure in the grid.
enum class Relaid { Exact, Estimated, Whole };

// The new text's lines from the old ones and those laid out again from the
// line before the change; `heights` are the new lines'. Only exact lines
// become the next text's old ones, so no estimate builds on another.
Relaid relayLines(MeasuredLines &m, const QString &text, QVector<qreal> &newHeights) {
  // Compares the new text with the stored one to find what changed. From "abcd" to "abXcd" prefix
  // and suffix are 2 and delta is 1; the changed part ends at 3 in the new text and at 2 in the
  // old.
  const QString &old = m.text;
  if (m.starts.isEmpty()) return Relaid::Whole;
  const qsizetype shorter = std::min(old.size(), text.size());
  qsizetype prefix = 0;
  while (prefix < shorter && old[prefix] == text[prefix]) ++prefix;
  qsizetype suffix = 0;
  // The bound keeps the common end from overlapping the common start: from "aa" to "aaa" the
  // prefix is already 2, so the suffix must stay 0.
  while (suffix < shorter - prefix &&
         old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix])
    ++suffix;
  const qsizetype delta = text.size() - old.size();
  const qsizetype changedEnd = text.size() - suffix;
  const qsizetype oldChangedEnd = old.size() - suffix;
  // A character taken away may let a word go back to the line before.
  qsizetype first = std::upper_bound(m.starts.begin(), m.starts.end(), int(prefix)) -
                    m.starts.begin() - 1;
  first = std::max<qsizetype>(0, first - 1);
  const qsizetype from = m.starts[first];
  // Much typed since the last exact lines: measured whole again.
  if (changedEnd - from > 8 * kMostRelaid) return Relaid::Whole;
  // The old lines from index j on, moved so that the first begins at `at`.
  auto splice = [&](const QVector<int> &starts, const QVector<qreal> &heights, qsizetype count,
                    qsizetype j, qsizetype at, bool keep) {
    // Joins three parts: old lines before the change, `count` new ones, and old lines from j. With
    // keep off only the heights go out and the stored text stays, so the next key is still
    // compared with the last exact state.
    QVector<qreal> allHeights = m.heights.mid(0, first) + heights.mid(0, count);
    for (qsizetype r = j; r < m.heights.size(); ++r) allHeights << m.heights[r];
    if (keep) {
      QVector<int> allStarts = m.starts.mid(0, first) + starts.mid(0, count);
      const qsizetype shift = j < m.starts.size() ? at - m.starts[j] : 0;
      for (qsizetype r = j; r < m.starts.size(); ++r) allStarts << int(m.starts[r] + shift);
      m.starts = std::move(allStarts);
      m.heights = allHeights;
      m.text = text;
    }
    newHeights = std::move(allHeights);
  };
  // The first piece reaches 512 characters past the change. It is doubled only when it neither
  // meets the old lines, nor reaches the text's end, nor gives a single complete line.
  for (qsizetype span = changedEnd - from + 2 * kMostRelaid;; span *= 2) {
    const qsizetype to = std::min(text.size(), from + span);
    QVector<int> starts;
    QVector<qreal> heights;
    const qsizetype cut = layLines(text, from, to, m.font, m.width, starts, heights);
    for (qsizetype k = 0; k < starts.size(); ++k) {
      // A line can match only if it starts after the change, where both texts are the same. From
      // such a common start the same characters wrap the same way, so no later line needs laying
      // out.
      if (starts[k] < changedEnd || starts[k] == from) continue;
      // The same character's position in the old text. After one inserted character a new line at
      // 121 is looked up as 120.
      const qsizetype was = starts[k] - delta;
      if (was < oldChangedEnd) continue;
      const auto at = std::lower_bound(m.starts.begin(), m.starts.end(), int(was));
      if (at == m.starts.end() || *at != was) continue;
      // The lines meet the old ones again: the rest is the old lines moved.
      splice(starts, heights, k, at - m.starts.begin(), starts[k], true);
      return Relaid::Exact;
    }
    // Everything up to the end has been laid out, so no old line follows: j is set past the last
    // one.
    if (to == text.size()) {
      splice(starts, heights, starts.size(), m.starts.size(), 0, true);
      return m.starts.isEmpty() ? Relaid::Whole : Relaid::Exact;
    }
    if (to - changedEnd >= kMostRelaid && !starts.isEmpty()) {
      // The unfinished last line began at `cut`; the old lines continue from the first one
      // starting at or after that character. The bound keeps out old lines that began inside the
      // replaced text.
      const qsizetype was = std::max(cut - delta, oldChangedEnd);
      const qsizetype j =
          std::lower_bound(m.starts.begin(), m.starts.end(), int(was)) - m.starts.begin();
      splice(starts, heights, starts.size(), j, cut, false);
      return Relaid::Estimated;
    }
  }
}

}  // namespace

int EditorGrid::intMeasureDataHeight(const QString &text) {
  // The result is in twips, and 0 means there is no measuring grid or it is not set up yet. Long
  // texts without line breaks first try the stored lines; the rest go through the grid's cell (1,
  // 1).
  if (!m_height) return 0;
  OGrid &h = *m_height;
  if (h.rows() < 2 || h.cols() < 2) return 0;
  // Searched for as a plain QObject by name because MeasuredLines declares no Q_OBJECT; the cast
  // relies on no other direct child using that name.
  auto *m = static_cast<MeasuredLines *>(
      h.findChild<QObject *>(QLatin1String(MeasuredLines::kName), Qt::FindDirectChildrenOnly));
  const bool own = text.size() >= kLinesFromLength && !text.contains(u'\n') &&
                   !text.contains(u'\r');
  const int width = lineWidthOf(h);
  // Lines stored for another width or font say nothing about this wrapping, so either difference
  // forces the whole measure.
  if (own && m && m->width == width && m->font == h.font()) {
    QVector<qreal> heights;
    const Relaid r = relayLines(*m, text, heights);
    if (r == Relaid::Estimated) m->exact->start();
    if (r != Relaid::Whole) return ui::pixelsToTwips(roundedHeight(heights) + m->margin);
  }
  // A whole measure is about to give the exact height, so a waiting one is no longer needed.
  if (m) m->exact->stop();
  h.setTextMatrix(1, 1, text);
  h.autoSizeRows(1, 1);
  const int measured = h.rowHeight(1);
  // A short text or one with line breaks leaves the stored lines of the last long text untouched.
  if (!own) return measured;
  if (!m) {
    // The measuring grid becomes the parent and deletes the object; with it as context, the
    // connection ends at the same time.
    m = new MeasuredLines(&h);
    // The edited row gets its exact height when the typing pauses.
    QObject::connect(m->exact, &QTimer::timeout, m, [this, m] {
      if (!m_view) return;
      ui::OGridCellEdit *e = m_view->cellEdit();
      // By the time the timer fires the editor may be closed or in another cell; only the data of
      // a field row is measured.
      if (!e || e->col() != ColData || e->row() < FirstFieldRow) return;
      const int row = e->row();
      const QString text = cell(row, ColData);
      // Emptying the starts makes relayLines answer Whole, so the call below measures in the grid
      // and stores fresh lines.
      m->starts.clear();
      const int exact = intMeasureDataHeight(text);
      if (exact > 0 && exact != m_view->rowHeight(row)) m_view->setRowHeight(row, exact);
    });
  }
  // The own layout is taken only where it agrees with the grid's: what the
  // grid adds to the lines' heights is less than one line.
  m->text = text;
  m->font = h.font();
  m->width = width;
  m->starts.clear();
  m->heights.clear();
  layLines(text, 0, text.size(), m->font, width, m->starts, m->heights);
  const int lines = roundedHeight(m->heights);
  // Ten lines of 15 pixels in a row of 154 leave a margin of 4, which is accepted. A row of 170
  // would leave 20, more than a line: the grid wrapped differently, and the starts are cleared so
  // that the next text is measured whole.
  m->margin = ui::twipsToPixels(measured) - lines;
  qreal least = 0;
  for (qreal lh : m->heights) least = least == 0 ? lh : std::min(least, lh);
  if (m->margin < 0 || m->margin >= least || ui::pixelsToTwips(lines + m->margin) != measured)
    m->starts.clear();
  return measured;
}

// ---------------------------------------------------------------------------
// The grid subfield cursor

void EditorGrid::subResetGridCursor() {
  // The cursor is the row and the 1-based character position where the next subfield search goes
  // on.
  m_iGridCursorRow = 1;
  m_iGridCursorPos = 1;
}

QString EditorGrid::strGetGridSubField(const QString &spec) {
  // Takes a tag with an optional code, such as "101a", and returns the next occurrence on each
  // call. Reset the cursor before looking for something else, because the search starts at the row
  // and position the last one left.
  const QString tag = strFixedText(spec.left(3), 3);
  const QString code = spec.mid(3);
  const bool control = mc::blnCodecControlTag(tag);
  for (int r = std::max(0, m_iGridCursorRow); r < rows(); ++r) {
    if (cell(r, ColTag) != tag) continue;
    // Control fields have no subfields: the whole data is returned and the code is ignored.
    if (control) {
      m_iGridCursorRow = r + 1;
      return strGetGridData(r);
    }
    if (code.isEmpty()) {
      m_iGridCursorRow = r + 1;
      m_iGridCursorPos = 1;
      return strGetGridData(r);
    }
    const QString v = MARC_EDIT_FindSubFieldInField(r, code);
    // An empty value is treated like a missing subfield, so the search leaves this row even if the
    // code occurs in it.
    if (!v.isEmpty()) {
      // Stays on the row, with the position already moved on, so that the next call finds a
      // repeated subfield of the same field.
      m_iGridCursorRow = r;
      return v;
    }
    m_iGridCursorRow = r + 1;
    m_iGridCursorPos = 1;
  }
  // The end of the rows resets the cursor, so after an empty result the same call starts from the
  // top again.
  subResetGridCursor();
  return {};
}

QString EditorGrid::MARC_EDIT_FindSubFieldInField(int row, const QString &code) {
  if (!validRow(row)) return {};
  // With '$' as delimiter, code a and position 1 in "$aFoo$bBar", the value is "Foo" and the
  // cursor moves to 6, the delimiter of the next subfield. When nothing is found the cursor stays
  // where it was.
  const QString d = strGetGridData(row);
  const QChar delim = displayDelimiter();
  const int pos = std::max(1, m_iGridCursorPos);
  const QStringView part = QStringView(d).mid(std::min<qsizetype>(pos - 1, d.size()));
  const QString key = QString(delim) + code;
  const qsizetype k0 = part.indexOf(key);
  if (k0 < 0) return {};
  const int k = int(k0) + 1;
  // Skips the delimiter and one character, so the code is expected to be a single character.
  const QStringView rest = part.mid(std::min<qsizetype>(k + 1, part.size()));
  m_iGridCursorPos = pos + k + 1;
  const qsizetype k2 = rest.indexOf(delim);
  if (k2 >= 0) {
    m_iGridCursorPos += int(k2);
    return rest.left(k2).toString();
  }
  // One past the end: the next search in this row has nothing left to look at.
  m_iGridCursorPos = int(d.size()) + 1;
  return rest.toString();
}

void EditorGrid::subFillFieldSkeleton(int row) {
  if (!validRow(row)) return;
  // Reads the tag from the row, so it must be filled in first. A tag the format's table does not
  // know leaves the row unchanged.
  const QString tag = cell(row, ColTag);
  const int format = m_host.marcFormat();
  const int i = intFindFieldInfo(format, tag);
  if (i < 0) return;
  const typFieldInfo &info = g_arrFieldInfo[size_t(format)][i];
  QString ind = info.strInd1.left(1) + info.strInd2.left(1);
  // The table writes a blank indicator as an underscore: "1" and "_" become "1 ".
  ind.replace(u'_', u' ');
  setCell(row, ColInd, ind);
  const QChar delim = displayDelimiter();
  QString data;
  for (const typSubFieldInfo &s : info.arrSubField)
    if (s.strMandatory == u"1") data += delim + s.strCode;
  // Without mandatory subfields a tag above 009 still gets an empty subfield a; tags up to 009
  // stay empty.
  if (data.isEmpty() && tag.compare(u"009") > 0) data = QString(delim) + u'a';
  setCell(row, ColData, data);
}

// ---------------------------------------------------------------------------
// Record to grid

void EditorGrid::subRecordToGrid(const typMarcRecord &record) {
  const QVector<mc::MarcRow> fields = mc::marcRowsFromRecord(record, displayDelimiter());
  const int n = int(fields.size());
  // Redrawing suspended (a view), or the model's notices held (none).
  if (m_view)
    m_view->setRedraw(false);
  else
    m_model->setBatch(true);
  // Set before the first cell is written and cleared after the last, so that setCell reports none
  // of this as an edit.
  m_filling = true;
  // Down to one row first, so the rows come back empty: the loop leaves some cells unset, such as
  // a control field's indicators. The n + 2 rows are the top row, the leader and the fields.
  m_model->setRows(1);
  m_model->setRows(n + 2);
  setCell(LeaderRow, ColName, fieldName(QStringLiteral("hdr"), record));
  setCell(LeaderRow, ColData, record.strLeader);
  for (int k = 0; k < n; ++k) {
    const int r = k + FirstFieldRow;
    // A row with no directory entry behind it stays blank.
    if (k >= record.arrDir.size()) continue;
    const mc::MarcRow &f = fields[k];
    setCell(r, ColName, fieldName(f.strTag, record));
    setCell(r, ColTag, f.strTag);
    if (!mc::blnCodecControlTag(f.strTag)) setCell(r, ColInd, f.strInd);
    setCell(r, ColData, f.strData);
  }
  m_filling = false;
  if (m_profile.fillColours) subSetGridColors();
  if (m_view) {
    m_view->setRedraw(true);
    m_view->autoSizeCols(ColName, ColName);
    if (m_profile.fillColours) {
      subFitDataColumn();
      subAutoSizeDataCol();
    }
  } else {
    m_model->setBatch(false);
  }
  setCurrentCell(LeaderRow, ColName);
}

// ---------------------------------------------------------------------------
// Grid to record

// The grid's rows as they stand (tag, indicators and data cells), built by
// the codec under the leader row's text.
bool EditorGrid::build(bool utf16, const QString &marcType, mc::MarcBuilt &out) const {
  // Changes neither grid nor record; the result goes to `out`. The data cells are passed raw,
  // since the codec gets the line-break rule in its options.
  const int last = rows() - 1;
  QVector<mc::MarcRow> fields;
  fields.reserve(std::max(0, last - 1));
  for (int r = FirstFieldRow; r <= last; ++r)
    fields.append({cell(r, ColTag), cell(r, ColInd), cell(r, ColData)});
  mc::MarcCodecOptions o;
  o.units = utf16 ? mc::MarcUnits::Utf16 : mc::MarcUnits::Gbk;
  o.displayDelimiter = displayDelimiter();
  o.lineBreaks = m_profile.lineBreaks;
  o.editMode = m_profile.editMode;
  o.marcType = marcType;
  if (mc::blnBuildMarcRows(rows() > LeaderRow ? strGetGridData(LeaderRow) : QString(), fields, o,
                           out))
    return true;
  // tooLongRow counts from the first field, not from the top of the grid. A negative value means
  // that the record as a whole is too long, not one field.
  if (out.tooLongRow >= 0)
    tooLongText() = QStringLiteral("字段%1长%2字节，超过了9999字节的上限")
                        .arg(fields[out.tooLongRow].strTag)
                        .arg(out.tooLongUnits);
  else
    tooLongText() = QStringLiteral("记录长%1字节，超过了99999字节的上限").arg(out.tooLongUnits);
  return false;
}

namespace {
// The refusal as the cataloguer reads it; the log keeps the last error's
// own text.
QString tooLongMessage() {
  return QStringLiteral("记录过长，无法生成：%1。记录未改变。").arg(tooLongText());
}
}  // namespace

int EditorGrid::applyStamps(typMarcRecord &record, bool utf16) {
  // Writes to the grid only; the record's date and operator wait in the pending members. The date
  // is checked before any cell changes, so a refusal leaves the grid as it was.
  const QString dt = m_stamps.serverDateTime ? m_stamps.serverDateTime() : QString();
  if (!isServerDateTime(dt))
    return refuse(QStringLiteral("intGridToRecord"),
                  QStringLiteral("the server date \"%1\" cannot be read").arg(dt),
                  QStringLiteral("无法读取服务器日期，记录未加时间标记，也未改变。"));
  // "2024-05-1712:34:56" gives "20240517".
  const QString ymd = dt.mid(0, 4) + dt.mid(5, 2) + dt.mid(8, 2);
  const QChar delim = displayDelimiter();
  const QString caption = m_host.caption();
  // Whether a record counts as new depends partly on the window's caption, so changing these words
  // in a title also changes which records get their entry date stamped.
  const bool isNew = record.strMarcNo.isEmpty() && caption.contains(QStringLiteral("新编记录")) &&
                     !caption.contains(QStringLiteral("复制")) &&
                     !(m_profile.pasteTest && m_host.marcPasted());
  if (isNew) {
    if (record.strMarcType == u"C") {
      const int r = intFindGridRow(QStringLiteral("100"));
      if (r < rows()) {
        const QString d = strGetGridData(r);
        // Keeps the delimiter and code in the first two characters and replaces the next eight
        // with the date.
        subSetGridData(r, d.left(2) + ymd + d.mid(10));
      }
    } else if (record.strMarcType == u"U") {
      const int r = intFindGridRow(QStringLiteral("008"));
      // Here the date has six digits, "240517", and takes the place of the first six characters.
      if (r < rows()) subSetGridData(r, ymd.mid(2) + strGetGridData(r).mid(6));
    }
  }
  // Rewrites the first field with this tag, or inserts one; `after` set to 0 lets
  // intInsertGridField find the place by tag order.
  auto stampField = [&](const QString &tag, const QString &value) {
    const int r = intFindGridRow(tag);
    if (r >= rows()) {
      int after = 0;
      intInsertGridField({tag, QString(), value}, after);
    } else {
      subSetGridInd(r, QString());
      subSetGridData(r, value);
    }
  };
  stampField(QStringLiteral("001"),
             record.strMarcNo.isEmpty() ? QStringLiteral("0000000000") : record.strMarcNo);
  // The seconds are not taken over: 12:34:56 on 17 May 2024 becomes "20240517123400.0".
  stampField(QStringLiteral("005"), dt.mid(0, 4) + dt.mid(5, 2) + dt.mid(8, 2) + dt.mid(10, 2) +
                                        dt.mid(13, 2) + QStringLiteral("00.0"));
  // Added only when no 801 exists, so one that came with the record is kept.
  if (!utf16 && record.strMarcType == u"C" && intFindGridRow(QStringLiteral("801")) >= rows()) {
    const QString inst = m_stamps.institutionCode ? m_stamps.institutionCode() : QString();
    int after = 0;
    intInsertGridField({QStringLiteral("801"), QStringLiteral(" 0"),
                        delim + QStringLiteral("aCN") + delim + u'b' + inst + delim + u'c' + ymd},
                       after);
  }
  m_pendingCataDate = dt.left(10);
  m_pendingCataOper = strFixedText(m_stamps.workerNo ? m_stamps.workerNo() : QString(), 4);
  return 0;
}

int EditorGrid::gridToRecord(typMarcRecord &record, int intBuildOnly, bool utf16) {
  // Text still in the open editor must reach its cell first, or the build would miss the last
  // typing.
  if (m_profile.commit) subCommitEditText();
  // Any value of intBuildOnly other than 0 leaves out the stamps and the trial build.
  const bool stamp = m_profile.stamps && intBuildOnly == 0;
  mc::MarcBuilt built;
  if (stamp) {
    // Nothing is stamped for a record that could not be built anyway.
    if (!build(utf16, record.strMarcType, built))
      return refuse(QStringLiteral("intGridToRecord"), strMarcLastError(), tooLongMessage());
    if (applyStamps(record, utf16) != 0) return -1;
    built = mc::MarcBuilt();
  }
  // The GBK direction keeps the record when the grid has no field: the grid
  // may never have been filled. A record without fields still counts in
  // GBK widths afterwards, so its leader is made anew.
  const bool rebuild =
      utf16 || rows() > FirstFieldRow || (record.intUnicode == -1 && record.intFieldCount == 0);
  if (rebuild) {
    // The stamps may have lengthened the fields, so the limits are tested again. The record's
    // data, directory and leader are replaced only below this point.
    if (!build(utf16, record.strMarcType, built))
      return refuse(QStringLiteral("intGridToRecord"), strMarcLastError(), tooLongMessage());
    record.strData = std::move(built.data);
    record.arrDir = std::move(built.dir);
    record.intFieldCount = built.fields;
    record.strLeader = built.leader;
    subMarcRecordEdited(record);
    // The record length and base address follow the fields: no edit.
    m_filling = true;
    setCell(LeaderRow, ColData, built.leader);
    m_filling = false;
  }
  if (stamp) {
    record.strCataDate = m_pendingCataDate;
    record.strCataOper = m_pendingCataOper;
  }
  // -1 marks a record counted in UTF-16 and 0 one in GBK; this is brought up to date even when the
  // data was not rebuilt.
  if (record.intUnicode != (utf16 ? -1 : 0)) {
    record.intUnicode = utf16 ? -1 : 0;
    subMarcRecordEdited(record);
  }
  // Reads the fields from the grid, not from the record.
  if (rebuild && m_profile.langCountry) subSetHeaderLangCountry(record);
  return 0;
}

int EditorGrid::intGridToRecord(typMarcRecord &record, int intBuildOnly) {
  return gridToRecord(record, intBuildOnly, false);
}

int EditorGrid::intGridToRecordUnicode(typMarcRecord &record, int intBuildOnly) {
  return gridToRecord(record, intBuildOnly, true);
}

QString EditorGrid::strBuildData(typMarcRecord &record) {
  // Replaces only the data; the directory and leader have their own calls. On failure the record
  // is untouched, the result is empty and no message is shown.
  mc::MarcBuilt b;
  if (!build(false, record.strMarcType, b)) return {};
  record.strData = b.data;
  subMarcRecordEdited(record);
  return b.data;
}

QString EditorGrid::strBuildDataUnicode(typMarcRecord &record) {
  mc::MarcBuilt b;
  if (!build(true, record.strMarcType, b)) return {};
  record.strData = b.data;
  subMarcRecordEdited(record);
  return b.data;
}

QString EditorGrid::strBuildDirectory(typMarcRecord &record) {
  // Runs the whole build but takes over only the directory and field count. The returned string is
  // the directory as text.
  mc::MarcBuilt b;
  if (!build(false, record.strMarcType, b)) return {};
  record.arrDir = b.dir;
  record.intFieldCount = b.fields;
  subMarcRecordEdited(record);
  return b.directory;
}

QString EditorGrid::strBuildDirectoryUnicode(typMarcRecord &record) {
  mc::MarcBuilt b;
  if (!build(true, record.strMarcType, b)) return {};
  record.arrDir = b.dir;
  record.intFieldCount = b.fields;
  subMarcRecordEdited(record);
  return b.directory;
}

namespace {
// The leader from the directory entries the record holds and its data.
QString leaderFromRecord(const typMarcRecord &record, const QString &oldCell, int fieldRows,
                         bool utf16) {
  // Each entry has 12 characters: tag 200 with length 35 at 120 is "200003500120". The record must
  // already hold its new directory and data, so strBuildLeader comes after the data and directory
  // calls.
  QString dir;
  for (int i = 0; i < record.intFieldCount && i < record.arrDir.size(); ++i) {
    const typMarcDirEntry &e = record.arrDir[i];
    dir += strFixedText(e.strTag, 3);
    appendNumber(dir, e.lngLength, 4);
    appendNumber(dir, e.lngStart, 5);
  }
  dir += QChar(MarcFieldEnd);
  qint64 total, base;
  if (utf16) {
    total = 2 * qint64(dir.size()) + 2 * qint64(record.strData.size()) + 48;
    // Twice the GBK figure, as each character takes two bytes: ten fields give 290 here and 12 *
    // 10 + 25 = 145 below. The constant covers the 24 leader characters and the directory's end
    // mark.
    base = 24 * qint64(fieldRows) + 50;
  } else {
    total = gbk::width(dir) + 24 + gbk::width(record.strData);
    base = 12 * qint64(fieldRows) + 25;
  }
  return mc::strCodecLeader(oldCell, std::min<qint64>(total, MarcRecordMaxUnits),
                            std::min<qint64>(base, MarcRecordMaxUnits), record.strMarcType);
}
}  // namespace

QString EditorGrid::strBuildLeader(typMarcRecord &record) {
  record.strLeader = leaderFromRecord(record, strGetGridData(LeaderRow),
                                      std::max(0, rows() - FirstFieldRow), false);
  // Unlike the leader update in gridToRecord this is not marked as a fill, so a changed leader is
  // reported to the host as an edit.
  setCell(LeaderRow, ColData, record.strLeader);
  return record.strLeader;
}

QString EditorGrid::strBuildLeaderUnicode(typMarcRecord &record) {
  record.strLeader = leaderFromRecord(record, strGetGridData(LeaderRow),
                                      std::max(0, rows() - FirstFieldRow), true);
  setCell(LeaderRow, ColData, record.strLeader);
  return record.strLeader;
}

void EditorGrid::subSetHeaderLangCountry(typMarcRecord &record) {
  // The types are told apart by case: "C" and "U" read the grid, "c" and "u" get fixed values, and
  // any other type leaves both codes alone.
  const QString &type = record.strMarcType;
  if (type == u"C") {
    subResetGridCursor();
    QString lang = strFixedText(strGetGridSubField(QStringLiteral("101a")), 3);
    if (lang.trimmed().isEmpty()) lang = QStringLiteral("chi");
    // The first search left the cursor in or after the 101 field; without the reset the 102 search
    // would start from there.
    subResetGridCursor();
    QString country = strFixedText(strGetGridSubField(QStringLiteral("102a")), 2);
    if (country.trimmed().isEmpty()) country = QStringLiteral("CN");
    record.strLangCode = lang;
    record.strCountryCode = country;
  } else if (type == u"U") {
    subResetGridCursor();
    const QString d = strGetGridSubField(QStringLiteral("008"));
    record.strLangCode = strFixedText(d.mid(35, 3), 3);
    const QString p = d.mid(15, 3).toUpper().trimmed();
    QString country = p;
    // Three-letter codes are reduced by their last letter: NYU becomes US, ONC becomes CA and ENK
    // becomes UK. Other endings keep the first two letters, and a shorter code such as FR stays as
    // it is.
    if (p.size() == 3) {
      const QChar last = p[2];
      if (last == u'U')
        country = QStringLiteral("US");
      else if (last == u'C')
        country = QStringLiteral("CA");
      else if (last == u'K')
        country = QStringLiteral("UK");
      else if (last == u'A')
        country = QStringLiteral("AU");
      else
        country = p.left(2);
    }
    record.strCountryCode = strFixedText(country, 2);
  } else if (type == u"c") {
    record.strLangCode = QStringLiteral("chi");
    record.strCountryCode = QStringLiteral("CN");
  } else if (type == u"u") {
    record.strLangCode = QStringLiteral("eng");
    record.strCountryCode = QStringLiteral("US");
  }
}

// ---------------------------------------------------------------------------
// Windows that only re-encode

GridConversion::GridConversion(GridWindow window, int editMode)
    : GridConversion(GridProfile::forWindow(window, editMode)) {}

// The grid gets no view here, and m_values plays the host that answers its questions.
GridConversion::GridConversion(GridProfile profile) : m_grid(m_values, profile) {}

void GridConversion::subRecordToGrid(const typMarcRecord &record) {
  // The record is lent to the host for this call only. Clearing the pointer afterwards keeps it
  // from outliving the caller's record, and currentRecord() falls back to the empty one.
  m_values.record = &record;
  m_grid.subRecordToGrid(record);
  m_values.record = nullptr;
}

int GridConversion::intGridToRecord(typMarcRecord &record, int intBuildOnly) {
  // The same record is both the host's current record and the target of the build, so what the
  // grid asks the host matches what it writes.
  m_values.record = &record;
  const int r = m_grid.intGridToRecord(record, intBuildOnly);
  m_values.record = nullptr;
  return r;
}

int GridConversion::intGridToRecordUnicode(typMarcRecord &record, int intBuildOnly) {
  m_values.record = &record;
  const int r = m_grid.intGridToRecordUnicode(record, intBuildOnly);
  m_values.record = nullptr;
  return r;
}

}  // namespace orvelt::editor
