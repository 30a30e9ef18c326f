/*
 * Shows one store of cells as a table whose fixed rows and columns appear in the view's headers.
 * Callers speak in grid coordinates that count the fixed cells, while model indexes and view
 * sections leave them out, so each crossing adds or subtracts fixedRows() or fixedCols(). A write
 * goes to the model, which signals the view at once, or in a batch marks itself dirty and resets
 * once at the end. After a reset, reapplyLayout() sets widths, heights and hidden flags again from
 * the stored values. The delegate draws and edits the scrolling cells.
 */
#include "platform/ui/ogrid.h"


#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRawFont>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/ui/twips.h"

namespace orvelt::ui {

namespace {

// The last of the first count fixed rows or columns that is shown; -1 for none.
template <typename Hidden>
int lastShown(int count, Hidden hidden) {
  // Counts down so that the first hit is the last shown one: of three rows with row 2 hidden, the
  // result is 1.
  for (int i = count - 1; i >= 0; --i)
    if (!hidden(i)) return i;
  return -1;
}

// What colAlignment() answers for a column that was given no alignment.
constexpr Qt::Alignment kDefaultAlign = Qt::AlignLeft | Qt::AlignVCenter;

// Doubles as a list value: a cell whose list is exactly this gets a button that emits
// cellButtonClicked() instead of a list of items.
const QString kEllipsis = QStringLiteral("...");

// A list of a list cell: "#code;text" items, or plain texts, between "|".
struct ListItems {
  // Parallel lists: entry i of both belongs to item i, so they must always grow together.
  QStringList codes, texts;
  bool coded = false;
};

// A text drawn raised (1) or inset (2): a light and a dark copy beside it.
void drawStyledText(QPainter *painter, const QRect &r, int flags, const QString &text, int style,
                    const QColor &color) {
  // The two offset copies go first and the text in its own colour last, on top of them. Style 1
  // puts the light copy up and left, any other value the dark one, so callers must sort out style
  // 0 before. The painter's pen is left changed; callers save and restore around this.
  const QColor light(Qt::white), dark(0x80, 0x80, 0x80);
  painter->setPen(style == 1 ? light : dark);
  painter->drawText(r.translated(-1, -1), flags, text);
  painter->setPen(style == 1 ? dark : light);
  painter->drawText(r.translated(1, 1), flags, text);
  painter->setPen(color);
  painter->drawText(r, flags, text);
}

// "#1;Open|#2;Closed" gives codes 1, 2 and texts Open, Closed. "#7" without a semicolon is both
// code and text, and empty parts are skipped, so "A||B" has two items.
ListItems parseList(const QString &list) {
  ListItems out;
  for (const QString &item : list.split(u'|', Qt::SkipEmptyParts)) {
    if (item.startsWith(u'#')) {
      const qsizetype semi = item.indexOf(u';');
      // One item with a "#" makes the whole list coded; plain items in it then count as their own
      // codes.
      out.coded = true;
      out.codes << (semi < 0 ? item.mid(1) : item.mid(1, semi - 1));
      out.texts << (semi < 0 ? item.mid(1) : item.mid(semi + 1));
    } else {
      out.codes << item;
      out.texts << item;
    }
  }
  return out;
}

// What a cell of a row with no cells written holds.
const QString kNoText;

// A row's cells as many as the columns, in room for them alone: a list left
// to grow would take half as much again for every row of a large grid.
void resizeCells(QStringList &cells, int n) {
  // QList::resize() alone may allocate spare room, so the exact size is reserved first whenever
  // the list grows.
  if (n > cells.size()) cells.reserve(n);
  cells.resize(n);
}

// A cell's text as a sort sees it: its number when it is one.
struct SortCell {
  // Borrowed, not owned: it points at the string given to sortCell(), which has to stay in place
  // for as long as cells are compared.
  const QString *text = nullptr;
  double number = 0;
  bool isNumber = false;
};

SortCell sortCell(const QString &text) {
  SortCell c;
  c.text = &text;
  // The conversion follows the C locale after trimming, so " 12 " is the number 12 while "1,5"
  // stays a word. An empty text does not convert and is a word as well.
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  // "nan" and "inf" read as numbers but are words here ("Nan", a name).
  if (ok && std::isfinite(d)) {
    c.isNumber = true;
    c.number = d;
  }
  return c;
}

// Gives -1, 0 or 1. Numbers are ordered by value and come before all words, so "9", "10", "abc" is
// the ascending order. Keeping the two groups apart is what makes the order consistent enough for
// std::sort; comparing "10" with "abc" as text and with "9" as a number would not be.
int compareSortCells(const SortCell &a, const SortCell &b) {
  if (a.isNumber && b.isNumber) return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
  if (a.isNumber != b.isNumber) return a.isNumber ? -1 : 1;
  // By code point: UTF-16 units order code points only below U+D800, so
  // surrogates (characters above U+FFFF) are lifted above U+E000-U+FFFF.
  const QString &x = *a.text, &y = *b.text;
  const qsizetype n = std::min(x.size(), y.size());
  const QChar *px = x.constData(), *py = y.constData();
  qsizetype i = 0;
  while (i < n && px[i] == py[i]) ++i;
  // One text is the start of the other: the shorter comes first, "ab" before "abc", and equal
  // lengths mean equal texts.
  if (i == n) return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
  // U+E000 to U+FFFF move down to 0xD800-0xF7FF and surrogates up to 0xF800-0xFFFF, so the ranges
  // never overlap. U+FF01 becomes 0xF701 and the high surrogate 0xD83D becomes 0xF83D, which puts
  // the supplementary character last as its code point demands.
  auto lift = [](char16_t u) -> int {
    if (u >= 0xE000) return int(u) - 0x800;
    if (u >= 0xD800) return int(u) + 0x2000;
    return int(u);
  };
  return lift(px[i].unicode()) < lift(py[i].unicode()) ? -1 : 1;
}

// The widths of the distinct texts of one column: an open-addressed table
// (at most half full) of indices into the texts met, found by a hash of
// their characters. Cheap per cell whether most texts are new (record
// numbers) or few are (a status).
class TextWidths {
 public:
  // Public so that the caller hashes a text once and passes the result to both find() and add().
  static size_t hashOf(const QString &text) {
    size_t h = 14695981039346656037ull;  // FNV-1a over the UTF-16 units
    const QChar *p = text.constData();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
      h ^= p[i].unicode();
      h *= 1099511628211ull;
    }
    return h;
  }
  // The width kept for the text, or -1.
  int find(const QString &text, size_t h) const {
    // Before the first add() there are no slots, and the mask below would be taken from a size of
    // zero.
    if (m_slots.empty()) return -1;
    // The slot count starts at 64 and doubles, so it is a power of two and the mask replaces a
    // modulo.
    const size_t mask = m_slots.size() - 1;
    // Linear probing with no bound of its own: it ends because add() keeps at least half of the
    // slots free.
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const int s = m_slots[i];
      if (s == 0) return -1;
      const Entry &e = m_entries[size_t(s - 1)];
      // The stored hash is compared first, so the texts themselves are compared only where the
      // hashes agree.
      if (e.hash == h && e.text == text) return e.width;
    }
  }
  // Expects a text that find() has just missed; a second add of the same text would only take up
  // another slot.
  void add(const QString &text, size_t h, int width) {
    // Grows before inserting. With 64 slots the 33rd text asks for 66 and doubles the table to
    // 128; the old entries are then placed anew, since their slots depend on the mask.
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
      m_slots.assign(std::max<size_t>(64, m_slots.size() * 2), 0);
      for (size_t k = 0; k < m_entries.size(); ++k) place(k);
    }
    m_entries.push_back({text, h, width});
    place(m_entries.size() - 1);
  }

 private:
  // Holds the text itself, so an entry stays valid after the cell it came from has been rewritten.
  struct Entry {
    QString text;
    size_t hash;
    int width;
  };
  void place(size_t k) {
    const size_t mask = m_slots.size() - 1;
    size_t i = m_entries[k].hash & mask;
    while (m_slots[i] != 0) i = (i + 1) & mask;
    // Stored one higher than the index, so that entry 0 is not taken for a free slot.
    m_slots[i] = int(k) + 1;
  }
  std::vector<Entry> m_entries;
  std::vector<int> m_slots;  // entry index + 1; 0 for a free slot
};

}  // namespace

// The order the grid sorts by, for two single texts: "2" against "10" gives -1, because both are
// numbers.
int compareCellTexts(const QString &a, const QString &b) {
  return compareSortCells(sortCell(a), sortCell(b));
}

// ---------------------------------------------------------------------------
// Model

OGridModel::OGridModel(QObject *parent) : QAbstractTableModel(parent) {}

// The dirty mark is cleared before the signal goes out. The layout is reapplied only after
// endResetModel(), when the view again knows the new row and column counts.
void OGridModel::resetNow() {
  beginResetModel();
  endResetModel();
  m_dirty = false;
  emit layoutReapplyNeeded();
}

// A switch, not a counter: a second "on" changes nothing and one "off" ends the batch. Ending it
// resets the model only when something was marked dirty meanwhile.
void OGridModel::setBatch(bool on) {
  if (on == m_batch) return;
  m_batch = on;
  if (!on && m_dirty) resetNow();
}

// The view sees only the rows past the fixed ones. With 2 fixed rows, going from 5 to 8 rows takes
// the view from 3 to 6, announced as an insertion of view rows 3 to 5.
void OGridModel::setRows(int n) {
  n = std::max(0, n);
  const int oldView = rowCount();
  const int newView = std::max(0, n - m_fixedRows);
  // In a batch no row signals go out; the one reset at its end covers them.
  const bool silent = m_batch;
  if (!silent && newView > oldView) beginInsertRows({}, oldView, newView - 1);
  if (!silent && newView < oldView) beginRemoveRows({}, newView, oldView - 1);
  const int old = rows();
  // Rows about to be cut are taken out of the counters while their flags can still be read. Both
  // loops stop as soon as their counter is zero, which makes the usual case cheap.
  for (int r = n; r < old && m_deferredCount > 0; ++r)
    if (m_rows[size_t(r)].deferKey >= 0) --m_deferredCount;
  for (int r = n; r < old && m_laidOutRows > 0; ++r)
    if (laidOut(m_rows[size_t(r)])) --m_laidOutRows;
  m_rows.resize(size_t(n));
  // A row's cells are made when one is first written.
  for (int r = old; r < n; ++r) m_rows[size_t(r)].seq = m_nextSeq++;
  if (silent) {
    m_dirty = true;
    return;
  }
  if (newView > oldView) endInsertRows();
  if (newView < oldView) endRemoveRows();
  // The change reached into the fixed rows, which are no view rows: the row signals above do not
  // cover them, so the column header is told separately.
  if (std::min(old, n) < m_fixedRows)
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

void OGridModel::setCols(int n) {
  // Deferred rows are written while the column count is still the one they were deferred under.
  writeDeferredRows();
  n = std::max(0, n);
  m_cols = n;
  for (Row &r : m_rows) {
    // A row with no cells written stays that way; a read of it gives the empty text at any column
    // count.
    if (!r.cells.empty()) resizeCells(r.cells, n);
    // Styles past the new last column are dropped for good: adding the columns again brings them
    // back plain.
    if (r.styles) r.styles->erase(r.styles->lower_bound(n), r.styles->end());
  }
  m_colAlign.resize(size_t(n), Qt::Alignment());
  // Part of what fitRound() compares, so row heights remembered under the old shape are measured
  // anew.
  ++m_shapeVersion;
  if (m_batch) {
    m_dirty = true;
  } else {
    resetNow();
  }
}

// May exceed the number of rows: rowCount() then stops at 0, and headerData() reads no further
// than the rows there are. What was a view row may now be a header line, hence a full reset.
void OGridModel::setFixedRows(int n) {
  m_fixedRows = std::max(0, n);
  ++m_shapeVersion;
  if (m_batch)
    m_dirty = true;
  else
    resetNow();
}

void OGridModel::setFixedCols(int n) {
  m_fixedCols = std::max(0, n);
  ++m_shapeVersion;
  if (m_batch)
    m_dirty = true;
  else
    resetNow();
}

QString OGridModel::text(int row, int col) const {
  return cellText(row, col);
}

// While a row is shared (rowTexts), writing any of its cells gives the grid
// a copy of the row: a text read before holds only as long as the list.
const QString &OGridModel::cellText(int row, int col) const {
  // Outside the grid a read gives the shared empty text, never an error, so callers may probe
  // freely.
  if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return kNoText;
  // The row asked for may still be waiting for its writer; it is filled before its cells are
  // looked at.
  if (m_rows[size_t(row)].deferKey >= 0) writeRow(row);
  const QStringList &cells = m_rows[size_t(row)].cells;
  return cells.empty() ? kNoText : cells[col];
}

// Returns the row's own list, implicitly shared, so no texts are copied. It is empty, not a list
// of empty texts, for a row whose cells were never written.
QStringList OGridModel::rowTexts(int row) const {
  if (row < 0 || row >= rows()) return {};
  if (m_rows[size_t(row)].deferKey >= 0) writeRow(row);
  return m_rows[size_t(row)].cells;
}

// Only looks: unlike reading a cell, this does not make the row be written. Gives -1 for a row
// that is not waiting.
int OGridModel::deferredKey(int row) const {
  return row >= 0 && row < rows() ? m_rows[size_t(row)].deferKey : -1;
}

void OGridModel::setRowWriter(std::function<void(int row, int key)> writer) {
  // Rows still waiting belong to the old writer and its keys, so it fills them before it is
  // replaced.
  writeDeferredRows();
  m_rowWriter = std::move(writer);
}

// Marks the row to be filled by the row writer on its first read or write. The cells themselves
// are untouched until then.
void OGridModel::deferRow(int row, int key) {
  if (row < 0 || row >= rows() || key < 0) return;
  Row &r = m_rows[size_t(row)];
  // Deferring a waiting row again just changes its key. The counter must equal the number of rows
  // with a key of 0 or more, since loops stop when it reaches zero.
  if (r.deferKey < 0) ++m_deferredCount;
  r.deferKey = key;
}

bool OGridModel::rowDeferred(int row) const {
  return row >= 0 && row < rows() && m_rows[size_t(row)].deferKey >= 0;
}

// Needed before anything that moves rows, because the writer is called with a row number and would
// fill the wrong row afterwards.
void OGridModel::writeDeferredRows() {
  for (int r = 0; r < rows() && m_deferredCount > 0; ++r)
    if (m_rows[size_t(r)].deferKey >= 0) writeRow(r);
}

// Forgets the waiting rows without filling them: they keep whatever cells they had.
void OGridModel::dropRowWriter() {
  for (Row &r : m_rows) r.deferKey = -1;
  m_deferredCount = 0;
  m_rowWriter = nullptr;
}

void OGridModel::writeRow(int row) const {
  // A cell read is a const call; writing the row it asks for changes no
  // text anyone could have seen.
  auto *self = const_cast<OGridModel *>(this);
  Row &r = self->m_rows[size_t(row)];
  const int key = r.deferKey;
  // Cleared before the writer runs. The writer fills the row through setText(), which would
  // otherwise find the key still set and call this again without end.
  r.deferKey = -1;
  --self->m_deferredCount;
  // Without a writer the row merely stops waiting and shows the cells it has.
  if (!m_rowWriter) return;
  // The writer may read another deferred row and so enter this function again; the outer row
  // number is put back afterwards.
  const int outer = m_writingRow;
  self->m_writingRow = row;
  // A copy: the writer may replace itself.
  const auto writer = m_rowWriter;
  writer(row, key);
  self->m_writingRow = outer;
}

void OGridModel::cellChanged(int row, int col) {
  // The row is being filled by its writer in the middle of a read. Signalling here would have the
  // view react to a text it is just asking for.
  if (row == m_writingRow) return;
  if (m_batch) {
    m_dirty = true;
    return;
  }
  // A cell in a fixed row or column is part of a header section. With one of each, grid cell (0,
  // 3) reports column section 2 and cell (4, 3) reports view cell (3, 2). A cell fixed both ways
  // lies in no section and emits nothing.
  if (row < m_fixedRows && col >= m_fixedCols) {
    emit headerDataChanged(Qt::Horizontal, viewCol(col), viewCol(col));
  } else if (col < m_fixedCols && row >= m_fixedRows) {
    emit headerDataChanged(Qt::Vertical, viewRow(row), viewRow(row));
  } else if (row >= m_fixedRows && col >= m_fixedCols) {
    const QModelIndex i = index(viewRow(row), viewCol(col));
    emit dataChanged(i, i);
  }
}

void OGridModel::setText(int row, int col, const QString &text) {
  if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return;
  // A waiting row is filled first; otherwise its writer would run later and could overwrite the
  // text set here.
  if (m_rows[size_t(row)].deferKey >= 0) writeRow(row);
  QStringList &cells = m_rows[size_t(row)].cells;
  if (cells.empty()) {
    if (text.isEmpty()) return;  // as an empty cell it is
    resizeCells(cells, m_cols);
  }
  // Compared unwritten: a row shared with a report's pages is copied only
  // when a text changes.
  if (std::as_const(cells)[col] == text) return;
  cells[col] = text;
  // The remembered row height was measured with the old text.
  m_rows[size_t(row)].fitted = false;
  cellChanged(row, col);
}

void OGridModel::insertRowText(int index, const QString &tabText) {
  // Any index out of range, such as -1, appends the row.
  if (index < 0 || index > rows()) index = rows();
  // Rows that move are written where they were deferred.
  if (index < rows()) writeDeferredRows();
  Row r;
  resizeCells(r.cells, m_cols);
  r.seq = m_nextSeq++;
  const QStringList parts = tabText.split(QLatin1Char('\t'));
  // Surplus parts are dropped and missing ones stay empty: "a\tb\tc" in a grid of two columns
  // keeps a and b.
  for (int c = 0; c < m_cols && c < parts.size(); ++c) r.cells[c] = parts[c];
  const bool inView = !m_batch && index >= m_fixedRows;
  // Qt wants the begin call before the rows change and the end call after, with view row numbers;
  // a fixed row has none and takes the reset below.
  if (inView) beginInsertRows({}, viewRow(index), viewRow(index));
  m_rows.insert(m_rows.begin() + index, std::move(r));
  if (inView) {
    endInsertRows();
  } else if (m_batch) {
    m_dirty = true;
  } else {
    resetNow();  // a new fixed row moves every row below it
  }
}

void OGridModel::removeGridRow(int row) {
  if (row < 0 || row >= rows()) return;
  // Removing the last row moves no other, so the waiting rows may go on waiting.
  if (row < rows() - 1) writeDeferredRows();
  const bool inView = !m_batch && row >= m_fixedRows;
  if (inView) beginRemoveRows({}, viewRow(row), viewRow(row));
  // The row leaves both counters before it is erased. Its own deferred content is dropped, not
  // written, unless other rows moved and were written above.
  if (laidOut(m_rows[size_t(row)])) --m_laidOutRows;
  if (m_rows[size_t(row)].deferKey >= 0) --m_deferredCount;
  m_rows.erase(m_rows.begin() + row);
  if (inView) {
    endRemoveRows();
  } else if (m_batch) {
    m_dirty = true;
  } else {
    resetNow();
  }
}

QVariant OGridModel::rowData(int row) const {
  return row >= 0 && row < rows() ? m_rows[size_t(row)].data : QVariant();
}

void OGridModel::setRowData(int row, const QVariant &data) {
  if (row >= 0 && row < rows()) m_rows[size_t(row)].data = data;
}

// Returns a copy. A cell that was never styled, or lies outside, gives a default style.
OGridCellStyle OGridModel::cellStyle(int row, int col) const {
  if (row < 0 || row >= rows()) return {};
  const auto &styles = m_rows[size_t(row)].styles;
  if (!styles) return {};
  auto it = styles->find(col);
  return it == styles->end() ? OGridCellStyle() : it->second;
}

bool OGridModel::hasCellStyle(int row, int col) const {
  if (row < 0 || row >= rows()) return false;
  const auto &styles = m_rows[size_t(row)].styles;
  if (!styles) return false;
  auto it = styles->find(col);
  // An entry can exist and still hold nothing, for instance after a colour was set back to an
  // invalid one, so its content is tested too.
  return it != styles->end() && !it->second.isEmpty();
}

// Makes the row's style map and the cell's entry when missing. It does not check the range, so
// callers must do that first.
OGridCellStyle &OGridModel::styleRef(int row, int col) {
  auto &styles = m_rows[size_t(row)].styles;
  if (!styles) styles = std::make_unique<std::map<int, OGridCellStyle>>();
  return (*styles)[col];
}

void OGridModel::setCellBack(int row, int col, const QColor &color) {
  if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return;
  // Colours do not touch the remembered row height, as they change nothing that is measured; a
  // font does.
  styleRef(row, col).back = color;
  cellChanged(row, col);
}

void OGridModel::setCellFore(int row, int col, const QColor &color) {
  if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return;
  styleRef(row, col).fore = color;
  cellChanged(row, col);
}

void OGridModel::setCellFont(int row, int col, const QFont &font) {
  if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return;
  styleRef(row, col).font = font;
  // Another font may need another height, so the row is measured again at the next autoSizeRows().
  m_rows[size_t(row)].fitted = false;
  cellChanged(row, col);
}

void OGridModel::setCellTextStyle(int row, int col, int style) {
  if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return;
  // 0 is a choice of its own: a plain cell in a grid of raised texts. When painting, only a
  // negative value falls back to the grid's style.
  styleRef(row, col).textStyle = style;
  cellChanged(row, col);
}

void OGridModel::setCellAlignment(int row, int col, Qt::Alignment alignment) {
  if (row < 0 || row >= rows() || col < 0 || col >= m_cols) return;
  // Kept as a plain int where 0 means none set; cellRole() then uses the column's alignment and
  // headerData() centres.
  styleRef(row, col).alignment = int(alignment);
  m_rows[size_t(row)].fitted = false;
  cellChanged(row, col);
}

Qt::Alignment OGridModel::colAlignment(int col) const {
  if (col < 0 || col >= m_cols || !m_colAlign[size_t(col)]) return kDefaultAlign;
  return m_colAlign[size_t(col)];
}

void OGridModel::setColAlignment(int col, Qt::Alignment alignment) {
  if (col < 0 || col >= m_cols) return;
  m_colAlign[size_t(col)] = alignment;
  // Raised in a batch as well, so the next fitRound() sees the change however it was made.
  ++m_shapeVersion;
  if (m_batch) {
    m_dirty = true;
  } else if (rowCount() > 0 && col >= m_fixedCols) {
    emit dataChanged(index(0, viewCol(col)), index(rowCount() - 1, viewCol(col)));
  }
}

bool OGridModel::rowHidden(int row) const {
  return row >= 0 && row < rows() && m_rows[size_t(row)].hidden;
}

void OGridModel::setRowHiddenFlag(int row, bool hidden) {
  if (row < 0 || row >= rows()) return;
  Row &r = m_rows[size_t(row)];
  const bool was = laidOut(r);
  r.hidden = hidden;
  // Adds 1, 0 or -1, so setting the same flag twice leaves the count right. reapplyLayout() skips
  // its walk over the rows when the count is zero.
  m_laidOutRows += int(laidOut(r)) - int(was);
  if (row < m_fixedRows && !m_batch)
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
}

int OGridModel::rowHeightTwips(int row) const {
  return row >= 0 && row < rows() ? m_rows[size_t(row)].heightTwips : -1;
}

void OGridModel::setRowHeightTwips(int row, int twips) {
  if (row < 0 || row >= rows()) return;
  Row &r = m_rows[size_t(row)];
  const bool was = laidOut(r);
  r.heightTwips = twips;
  m_laidOutRows += int(laidOut(r)) - int(was);
}

// A remembered height is good only while the cells are unchanged, the measuring conditions are
// those of the same round and the row still has the height measured then. A row dragged to another
// size fails the last test.
bool OGridModel::rowFitHolds(int row, quint64 round, int px) const {
  if (row < 0 || row >= rows()) return false;
  const Row &r = m_rows[size_t(row)];
  return r.fitted && r.fitRound == round && r.fitPx == px;
}

void OGridModel::setRowFitted(int row, quint64 round, int px) {
  if (row < 0 || row >= rows()) return;
  Row &r = m_rows[size_t(row)];
  r.fitted = true;
  r.fitRound = round;
  r.fitPx = px;
}

void OGridModel::sortRows(int col, Qt::SortOrder order) {
  // Ties keep the order the rows have now, so sorting by one column and then by another leaves
  // equal rows in the first column's order.
  sortBy({{col, order}}, false);
}

void OGridModel::sortRows(const std::vector<OGridSortKey> &keys) {
  // Ties go back to the order in which the rows were added, whatever sorts came before.
  sortBy(keys, true);
}

void OGridModel::sortBy(const std::vector<OGridSortKey> &keys, bool tieOnLoadedOrder) {
  // Waiting rows have no texts to sort by yet, and their numbers are about to change.
  writeDeferredRows();
  std::vector<OGridSortKey> used;
  // Columns outside the grid are passed over, and at most three of the remaining keys count.
  for (const OGridSortKey &k : keys)
    if (k.col >= 0 && k.col < m_cols && used.size() < 3) used.push_back(k);
  const int first = std::min(m_fixedRows, rows());
  const int n = rows() - first;
  if (used.empty() || n <= 0) return;
  // Each key cell is read once; the sort then moves indices, not rows.
  std::vector<std::vector<SortCell>> cells(used.size());
  for (size_t k = 0; k < used.size(); ++k) {
    cells[k].reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
      const QStringList &row = m_rows[size_t(first + r)].cells;
      // Both arms are constant lvalues, so the conditional makes no temporary and the sort cell
      // points at the string inside the row.
      cells[k].push_back(sortCell(row.empty() ? kNoText : row[used[k].col]));
    }
  }
  std::vector<int> order(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) order[size_t(r)] = r;
  // Not a stable sort, and it need not be: the last line decides between rows whose keys are
  // equal, so no two rows tie.
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    for (size_t k = 0; k < used.size(); ++k) {
      const int c = compareSortCells(cells[k][size_t(a)], cells[k][size_t(b)]);
      // Descending turns round the comparison of this key alone; the tie rule below always runs
      // forward.
      if (c != 0) return used[k].order == Qt::AscendingOrder ? c < 0 : c > 0;
    }
    return tieOnLoadedOrder ? m_rows[size_t(first + a)].seq < m_rows[size_t(first + b)].seq : a < b;
  });
  // Rows are moved only now that the order is final, because the comparison reads texts and
  // sequence numbers from them. They leave into a second list and come back in the new order, with
  // the fixed rows staying at the top.
  std::vector<Row> sorted;
  sorted.reserve(size_t(n));
  for (int r : order) sorted.push_back(std::move(m_rows[size_t(first + r)]));
  std::move(sorted.begin(), sorted.end(), m_rows.begin() + first);
  if (m_batch)
    m_dirty = true;
  else
    resetNow();
}

int OGridModel::rowCount(const QModelIndex &parent) const {
  // A valid parent is a cell, and cells of a table have no children.
  return parent.isValid() ? 0 : std::max(0, rows() - m_fixedRows);
}

int OGridModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : std::max(0, m_cols - m_fixedCols);
}

// Takes grid coordinates, so data() and headerData() can share it. An empty variant means nothing
// is set and leaves the choice to the view or the style.
QVariant OGridModel::cellRole(int row, int col, int role) const {
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return text(row, col);
    case Qt::BackgroundRole: {
      const QColor c = cellStyle(row, col).back;
      return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::ForegroundRole: {
      const QColor c = cellStyle(row, col).fore;
      return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::FontRole: {
      const OGridCellStyle s = cellStyle(row, col);
      return s.font ? QVariant(*s.font) : QVariant();
    }
    case Qt::TextAlignmentRole: {
      const int a = cellStyle(row, col).alignment;
      // The cell's own alignment wins over that of its column.
      return QVariant::fromValue(a ? Qt::Alignment(a) : colAlignment(col));
    }
    default:
      return {};
  }
}

QVariant OGridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  return cellRole(index.row() + m_fixedRows, index.column() + m_fixedCols, role);
}

bool OGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  // Goes the same way as a write from code, so an unchanged text emits nothing although the call
  // still reports success.
  setText(index.row() + m_fixedRows, index.column() + m_fixedCols, value.toString());
  return true;
}

Qt::ItemFlags OGridModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // A cell can be edited only when a filter is set, the column does not refuse text and the filter
  // agrees to this grid cell. Without a filter the grid is read-only.
  if (canEdit && !colTakesNoText(index.column() + m_fixedCols) &&
      canEdit(index.row() + m_fixedRows, index.column() + m_fixedCols))
    f |= Qt::ItemIsEditable;
  return f;
}

QVariant OGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The fixed rows make the column header, the fixed columns the row
  // header; hidden ones are left out.
  if (orientation == Qt::Horizontal) {
    const int col = section + m_fixedCols;
    if (role == Qt::DisplayRole) {
      // Each shown fixed row adds one line: rows "Size" and "mm" give a header of two lines.
      QStringList lines;
      for (int r = 0; r < m_fixedRows && r < rows(); ++r)
        if (!rowHidden(r)) lines << text(r, col);
      return lines.join(QLatin1Char('\n'));
    }
    // A section has one colour, font and alignment, taken from the lowest shown fixed row. Its
    // alignment defaults to the centre, not to that of the column.
    for (int r = std::min(m_fixedRows, rows()) - 1; r >= 0; --r) {
      if (rowHidden(r)) continue;
      if (role == Qt::TextAlignmentRole) {
        const int a = cellStyle(r, col).alignment;
        return QVariant::fromValue(a ? Qt::Alignment(a) : Qt::Alignment(Qt::AlignCenter));
      }
      return cellRole(r, col, role);
    }
    return {};
  }
  const int row = section + m_fixedRows;
  if (role == Qt::DisplayRole) {
    QStringList parts;
    // Fixed columns holding "7" and "A" give "7 A". The other roles are taken from the last fixed
    // column.
    for (int c = 0; c < m_fixedCols; ++c) parts << text(row, c);
    return parts.join(QLatin1Char(' '));
  }
  if (m_fixedCols > 0) return cellRole(row, m_fixedCols - 1, role);
  return {};
}

// ---------------------------------------------------------------------------
// Delegate: highlight switch, the per-column edit rules, the cell editor

class OGridDelegate : public QStyledItemDelegate {
 public:
  // The grid is both parent and data source: the delegate keeps no state of its own and reads the
  // grid's settings afresh on each call.
  explicit OGridDelegate(OGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Without these two flags the style draws a selected or current cell like any other; the
    // selection itself stays.
    if (!m_grid->highlight()) option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // A coded list column shows its items' texts.
    const int col = index.column() + m_grid->fixedCols();
    // The fixed cells are measured through an index of no column.
    if (col >= 0 && col < int(m_grid->m_colInfo.size()) &&
        !m_grid->m_colInfo[size_t(col)].shown.isEmpty())
      option->text = m_grid->cellShownText(index.row() + m_grid->fixedRows(), col);
    m_grid->initCellKindOption(option, index.row() + m_grid->fixedRows(), col);
  }

  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override {
    const int row = index.row() + m_grid->fixedRows();
    const int col = index.column() + m_grid->fixedCols();
    const bool merged = m_grid->colMerge(col);
    // Looks one shown row up (-1) or down (1), stepping over hidden rows and never into the fixed
    // ones, and tells whether it has the same text in a merging column. With "A" in rows 3 to 5,
    // rows 4 and 5 leave out their text and rows 3 and 4 their lower line, so the three look like
    // one cell.
    auto sameAs = [&](int step) {
      if (!merged) return false;
      int r = row + step;
      while (r >= m_grid->fixedRows() && r < m_grid->rows() && m_grid->isRowHidden(r)) r += step;
      if (r < m_grid->fixedRows() || r >= m_grid->rows()) return false;
      return m_grid->m_model->cellText(r, col) == m_grid->m_model->cellText(row, col);
    };
    const bool continued = sameAs(-1);
    const int own = m_grid->m_model->cellStyle(row, col).textStyle;
    const int textStyle = own >= 0 ? own : m_grid->m_textStyle;
    // The ordinary cell goes to Qt as it is. Only a continued cell or a styled text takes the
    // longer way below.
    if (!continued && textStyle == 0) {
      QStyledItemDelegate::paint(painter, option, index);
    } else {
      QStyleOptionViewItem opt(option);
      initStyleOption(&opt, index);
      const QString text = opt.text;
      // With the text gone the style paints just the background, selection and focus; the text is
      // then drawn separately or, in a continued cell, not at all.
      opt.text.clear();
      const QWidget *w = opt.widget;
      QStyle *style = w ? w->style() : QApplication::style();
      style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
      if (!continued && !text.isEmpty()) {
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        const int flags = int(opt.displayAlignment) | Qt::TextWordWrap;
        painter->save();
        painter->setFont(opt.font);
        if (textStyle == 0) {
          painter->setPen(opt.palette.color(QPalette::Text));
          painter->drawText(r, flags, text);
        } else {
          drawStyledText(painter, r, flags, text, textStyle, opt.palette.color(QPalette::Text));
        }
        painter->restore();
      }
    }
    // After the cell in either branch, since the button would otherwise be painted over.
    paintButton(painter, option, index);
    const int ls = m_grid->m_lineStyle;
    // Negative means no line style was set, 0 means no lines.
    if (ls < 0 || ls == 0) return;
    painter->save();
    painter->setPen(QPen(m_grid->m_lineColor, m_grid->m_lineWidth));
    const QRect r = option.rect;
    // Style 8 leaves out the lower line and style 4 the right one; other values draw both. Within
    // a merged run the lower line is missing until its last row.
    if (ls != 8 && !sameAs(1)) painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (ls != 4) painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
  }

  // The drop or ellipsis button of the current list cell.
  void paintButton(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const {
    // Empty for all but the current cell, and for that too unless it has a list and can be edited.
    const QRect b = m_grid->cellButtonRect(index);
    if (b.isEmpty()) return;
    const QWidget *w = option.widget;
    QStyle *style = w ? w->style() : QApplication::style();
    QStyleOptionButton opt;
    opt.rect = b;
    opt.palette = option.palette;
    opt.state = QStyle::State_Enabled | QStyle::State_Raised;
    const bool ellipsis = m_grid->comboListFor(index.row() + m_grid->fixedRows(),
                                               index.column() + m_grid->fixedCols()) == kEllipsis;
    if (ellipsis) opt.text = kEllipsis;
    style->drawControl(QStyle::CE_PushButton, &opt, painter, w);
    if (!ellipsis) {
      QStyleOption arrow;
      arrow.rect = b.adjusted(3, 3, -3, -3);
      arrow.palette = option.palette;
      arrow.state = QStyle::State_Enabled;
      style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, w);
    }
  }

  QString displayText(const QVariant &value, const QLocale &locale) const override {
    // A mapping gets values of every type as text; without one, a value that is no string keeps
    // Qt's own formatting.
    if (value.typeId() != QMetaType::QString && !m_grid->m_displayText)
      return QStyledItemDelegate::displayText(value, locale);
    // A cell breaks its lines where its text does, drawn through a mapping
    // or not: a CR LF or a CR alone is one line break, as in the cell editor.
    QString text =
        m_grid->m_displayText ? m_grid->m_displayText(value.toString()) : value.toString();
    if (text.contains(u'\r')) {
      // The pair has to go first: replacing single CRs at once would turn each CR LF into two line
      // breaks.
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      text.replace(u'\r', u'\n');
    }
    return QStyledItemDelegate::displayText(text, locale);
  }

  // The width the style gives the cell, measured.
  int measuredWidth(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    return QStyledItemDelegate::sizeHint(option, index).width();
  }

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QHash<QString, QSize> *sizes = m_grid->m_textSizes;
    // The cache exists only while autoSizeCols() measures a column; at other times each cell is
    // measured.
    if (!sizes || !index.isValid()) return QStyledItemDelegate::sizeHint(option, index);
    const int row = index.row() + m_grid->fixedRows();
    const int col = index.column() + m_grid->fixedCols();
    // A style may carry a font of its own, so a size found by text alone would be wrong for this
    // cell and for later ones.
    if (!m_grid->m_model->cellStyle(row, col).isEmpty())
      return QStyledItemDelegate::sizeHint(option, index);
    const QString text = m_grid->m_model->text(row, col);
    auto it = sizes->constFind(text);
    if (it == sizes->constEnd())
      it = sizes->insert(text, QStyledItemDelegate::sizeHint(option, index));
    return it.value();
  }

  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                        const QModelIndex &index) const override {
    (void)option;
    const int col = index.column() + m_grid->fixedCols();
    const int row = index.row() + m_grid->fixedRows();
    // Remembers where the list came from: a list given for the single cell writes the chosen text
    // back, a coded list of the column writes the code.
    const bool editList = m_grid->m_editList && !m_grid->m_editList(row, col).isEmpty();
    const QString list = m_grid->comboListFor(row, col);
    // The ellipsis is tested before the list, because it is itself a non-empty list text. Cells
    // with neither get a text editor.
    if (list == kEllipsis) return ellipsisEditor(parent, index);
    if (!list.isEmpty()) return listEditor(parent, parseList(list), editList);
    QWidget *editor = nullptr;
    if (m_grid->colEditMultiLine(col)) {
      auto *edit = new QPlainTextEdit(parent);
      edit->setFrameShape(QFrame::NoFrame);
      // Tab moves on to the next cell instead of being typed into the text.
      edit->setTabChangesFocus(true);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      edit->document()->setDocumentMargin(1);
      editor = edit;
    } else {
      auto *edit = new QLineEdit(parent);
      edit->setFrame(false);
      const QString mask = m_grid->colEditMask(col);
      if (!mask.isEmpty()) edit->setInputMask(mask);
      const QString pattern = m_grid->colEditPattern(col);
      if (!pattern.isEmpty())
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
      editor = edit;
    }
    // The other delegate functions find this object again as a direct child of the editor; an
    // editor without one is treated as a list or ellipsis editor.
    auto *access = new OGridCellEdit(editor, m_grid->m_editHeld, m_grid->m_editShown);
    access->m_index = index;
    access->m_fixedRows = m_grid->fixedRows();
    access->m_fixedCols = m_grid->fixedCols();
    QPointer<OGrid> grid(m_grid);
    // The grid is held weakly, since a text change can still arrive while it is being taken down.
    // A negative row means the edited cell no longer exists.
    QObject::connect(access, &OGridCellEdit::textChanged, m_grid, [grid, access] {
      if (grid && access->row() >= 0) emit grid->editTextChanged(access->row(), access->col());
    });
    // Noted here because Qt creates editors on its own triggers too; startEdit(), cellEdit() and
    // destroyEditor() rely on it.
    m_grid->m_editor = editor;
    m_grid->m_cellEdit = access;
    return editor;
  }

  // An ellipsis cell's editor: the cell's text and the button; nothing typed.
  QWidget *ellipsisEditor(QWidget *parent, const QModelIndex &index) const {
    auto *editor = new QWidget(parent);
    editor->setObjectName(QStringLiteral("ogridEllipsis"));
    editor->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *label = new QLabel(editor);
    label->setObjectName(QStringLiteral("ogridEllipsisText"));
    layout->addWidget(label, 1);
    auto *button = new QToolButton(editor);
    button->setObjectName(QStringLiteral("ogridEllipsisButton"));
    button->setText(kEllipsis);
    layout->addWidget(button);
    // The view gives the focus to the editor widget; the proxy passes it to the button, so the
    // keyboard can press it.
    editor->setFocusProxy(button);
    QPointer<OGrid> grid(m_grid);
    // A persistent index follows its cell when rows are inserted or removed while the editor is
    // open.
    const QPersistentModelIndex at(index);
    QObject::connect(button, &QToolButton::clicked, m_grid, [grid, at] {
      if (grid && at.isValid())
        emit grid->cellButtonClicked(at.row() + grid->fixedRows(), at.column() + grid->fixedCols());
    });
    m_grid->m_editor = editor;
    // No text access for this editor: cellEdit() then answers null, and startEdit() recognises the
    // open editor in another way.
    m_grid->m_cellEdit = nullptr;
    return editor;
  }

  // A list cell's editor; a chosen item goes into the cell at once.
  QWidget *listEditor(QWidget *parent, const ListItems &items, bool editList) const {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("ogridList"));
    // The text is what the user sees, and the code travels along as the item's data.
    for (qsizetype i = 0; i < items.texts.size(); ++i)
      combo->addItem(items.texts[i], items.codes[i]);
    // Decides in setEditorData() and setModelData() whether the cell holds the code or the text.
    // It sits on the editor, so it stays fixed for the edit even if the column's list changes.
    combo->setProperty("ogridKeepsCode", items.coded && !editList);
    // Creating an editor is a const call in Qt, but emitting commitData() is not.
    auto *self = const_cast<OGridDelegate *>(this);
    // activated is sent for a choice by the user only, so setting the index in setEditorData()
    // does not write the cell.
    QObject::connect(combo, &QComboBox::activated, self,
                     [self, combo] { emit self->commitData(combo); });
    // Waits for the event loop, as the view places and shows the editor only after this returns.
    // With the combo as context, the call is dropped if the editor is gone by then.
    if (m_grid->m_dropOnOpen) QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
    m_grid->m_editor = combo;
    m_grid->m_cellEdit = nullptr;
    return combo;
  }

  void setEditorData(QWidget *editor, const QModelIndex &index) const override {
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
      const QString text = index.data(Qt::EditRole).toString();
      // A cell whose text is not in the list gives -1: the box shows no choice, and setModelData()
      // then leaves the cell alone.
      combo->setCurrentIndex(combo->property("ogridKeepsCode").toBool() ? combo->findData(text)
                                                                        : combo->findText(text));
      return;
    }
    if (editor->objectName() == QLatin1String("ogridEllipsis")) {
      // The label takes the text from the style option, so it reads as the cell does when painted.
      QStyleOptionViewItem opt;
      initStyleOption(&opt, index);
      if (auto *label = editor->findChild<QLabel *>()) label->setText(opt.text);
      return;
    }
    OGridCellEdit *access =
        editor->findChild<OGridCellEdit *>(QString(), Qt::FindDirectChildrenOnly);
    if (!access) return QStyledItemDelegate::setEditorData(editor, index);
    // A cell written from its own editor's text leaves caret and selection.
    const QString text = index.data(Qt::EditRole).toString();
    if (access->text() == text && !access->m_loading) return;
    // Raised around the load, which marks this change as coming from the cell and not from typing.
    access->m_loading = true;
    access->setText(text);
    access->m_loading = false;
  }

  void setModelData(QWidget *editor, QAbstractItemModel *model,
                    const QModelIndex &index) const override {
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
      const int i = combo->currentIndex();
      // Nothing chosen: the cell keeps its text, even one that the list does not offer.
      if (i < 0) return;
      model->setData(index,
                     combo->property("ogridKeepsCode").toBool() ? combo->itemData(i).toString()
                                                                : combo->itemText(i),
                     Qt::EditRole);
      return;
    }
    // This editor only offers a button, so there is nothing to write back.
    if (editor->objectName() == QLatin1String("ogridEllipsis")) return;
    OGridCellEdit *access =
        editor->findChild<OGridCellEdit *>(QString(), Qt::FindDirectChildrenOnly);
    if (!access) return QStyledItemDelegate::setModelData(editor, model, index);
    // Input that the mask or the pattern does not accept is not written; the cell keeps its former
    // text.
    if (auto *le = access->lineEdit(); le && !le->hasAcceptableInput()) return;
    model->setData(index, access->text(), Qt::EditRole);
  }

  void destroyEditor(QWidget *editor, const QModelIndex &index) const override {
    OGridCellEdit *access =
        editor->findChild<OGridCellEdit *>(QString(), Qt::FindDirectChildrenOnly);
    // Compared with the grid's current editor, so an old one that is destroyed after a new one
    // opened does not announce the end of the new edit.
    if (access && index.isValid() && m_grid->m_cellEdit == access) {
      // Hidden already, the editor still answers while the edit ends.
      m_grid->m_closingEdit = access;
      emit m_grid->editFinished(index.row() + m_grid->fixedRows(),
                                index.column() + m_grid->fixedCols());
      // Taken back before the editor is destroyed, so cellEdit() does not hand it out any longer.
      m_grid->m_closingEdit = nullptr;
    } else if (!access && index.isValid() && m_grid->m_editor == editor) {
      emit m_grid->editFinished(index.row() + m_grid->fixedRows(),
                                index.column() + m_grid->fixedCols());
    }
    // Last, because handlers of editFinished may still read the editor's text.
    QStyledItemDelegate::destroyEditor(editor, index);
  }

 protected:
  bool eventFilter(QObject *object, QEvent *event) override {
    auto *editor = qobject_cast<QWidget *>(object);
    const QEvent::Type t = event->type();
    // ShortcutOverride comes before the key press proper, so the handler can claim a key that is
    // also a shortcut. It may thus be asked twice about one key stroke.
    if (editor && m_grid->m_editKey && (t == QEvent::KeyPress || t == QEvent::ShortcutOverride)) {
      OGridCellEdit *access =
          editor->findChild<OGridCellEdit *>(QString(), Qt::FindDirectChildrenOnly);
      if (access && access->row() >= 0) {
        // The handler runs foreign code that may close the grid, so the pointer is checked before
        // the counter is touched again.
        QPointer<OGrid> grid(m_grid);
        // A copy, so that the handler may replace itself while it runs.
        auto handler = m_grid->m_editKey;
        // A counter rather than a flag: a handler that opens a window can lead to another handled
        // key before it returns.
        ++m_grid->m_inEditKey;
        const bool taken = handler(access->row(), access->col(), static_cast<QKeyEvent *>(event));
        if (grid) --grid->m_inEditKey;
        if (taken) {
          // Taken keys stop here and reach neither the editor nor the delegate's own handling of
          // Enter, Tab and Escape.
          event->accept();
          return true;
        }
      }
    }
    // A modal window opened from a key takes the focus: the editor stays.
    if (t == QEvent::FocusOut && m_grid->m_inEditKey > 0) return false;
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  OGrid *m_grid;
};

// ---------------------------------------------------------------------------
// Header: the fixed cells, drawn with their own grid lines once those are set

class OGridHeader : public QHeaderView {
 public:
  // Both headers use this class. Clickable sections are needed for the sectionClicked signals that
  // the grid turns into fixedCellClicked().
  OGridHeader(Qt::Orientation o, OGrid *grid) : QHeaderView(o, grid), m_grid(grid) {
    setSectionsClickable(true);
    setHighlightSections(true);
  }

 protected:
  void paintSection(QPainter *painter, const QRect &rect, int logical) const override {
    const int ts = m_grid->m_fixedTextStyle;
    // With neither line style nor text style set, Qt's own header look is kept.
    if ((m_grid->m_fixedLineStyle < 0 && ts == 0) || !rect.isValid())
      return QHeaderView::paintSection(painter, rect, logical);
    // A text style alone also leads here, where Qt no longer draws the section's frame, so the
    // lines on both sides are drawn in its place.
    const int ls = m_grid->m_fixedLineStyle < 0 ? 1 : m_grid->m_fixedLineStyle;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logical;
    opt.text = model()->headerData(logical, orientation(), Qt::DisplayRole).toString();
    const QVariant align = model()->headerData(logical, orientation(), Qt::TextAlignmentRole);
    opt.textAlignment = align.isValid() ? Qt::Alignment(align.toInt()) : defaultAlignment();
    const QVariant back = model()->headerData(logical, orientation(), Qt::BackgroundRole);
    const QVariant fore = model()->headerData(logical, orientation(), Qt::ForegroundRole);
    const QVariant font = model()->headerData(logical, orientation(), Qt::FontRole);
    painter->save();
    // Only label and lines are drawn below, so the background has to be filled here; without a
    // cell colour it is that of a button.
    painter->fillRect(rect, back.canConvert<QBrush>() ? qvariant_cast<QBrush>(back)
                                                      : opt.palette.brush(QPalette::Button));
    if (fore.canConvert<QBrush>())
      opt.palette.setBrush(QPalette::ButtonText, qvariant_cast<QBrush>(fore));
    if (font.canConvert<QFont>()) painter->setFont(qvariant_cast<QFont>(font));
    if (ts == 0) {
      style()->drawControl(QStyle::CE_HeaderLabel, &opt, painter, this);
    } else {
      const QRect r = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
      drawStyledText(painter, r, int(opt.textAlignment), opt.text, ts,
                     opt.palette.color(QPalette::ButtonText));
    }
    if (ls != 0) {
      const QColor line = m_grid->m_fixedLineColor.isValid() ? m_grid->m_fixedLineColor
                                                             : opt.palette.color(QPalette::Mid);
      painter->setPen(QPen(line, std::max(1, m_grid->m_lineWidth)));
      // The values 4 and 8 mean the same as for the cells: 4 the lower line alone, 8 the right one
      // alone.
      if (ls != 8) painter->drawLine(rect.bottomLeft(), rect.bottomRight());
      if (ls != 4) painter->drawLine(rect.topRight(), rect.bottomRight());
    }
    painter->restore();
  }

 private:
  OGrid *m_grid;
};

// ---------------------------------------------------------------------------
// Grid

OGrid::OGrid(QWidget *parent) : QTableView(parent), m_model(new OGridModel(this)) {
  // The headers are replaced before the model is set and before anything is connected, because all
  // that follows refers to these two.
  setHorizontalHeader(new OGridHeader(Qt::Horizontal, this));
  setVerticalHeader(new OGridHeader(Qt::Vertical, this));
  setModel(m_model);
  // A view does not own its delegate; this one is deleted as a child of the grid.
  setItemDelegate(new OGridDelegate(this));
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  // The grid starts read-only, with no triggers and no filter, until setEditable() turns both on.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(true);
  horizontalHeader()->setSectionsClickable(true);
  verticalHeader()->setSectionsClickable(true);
  verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  m_model->canEdit = nullptr;
  connect(m_model, &OGridModel::layoutReapplyNeeded, this, &OGrid::reapplyLayout);
  // Qt's header repaints a changed section at its place before scrolling:
  // in a scrolled grid the fixed cell changed kept its old text on the
  // screen. The place it is shown at is painted again too.
  connect(m_model, &QAbstractItemModel::headerDataChanged, this,
          [this](Qt::Orientation o, int first, int last) {
            QHeaderView *h = o == Qt::Vertical ? verticalHeader() : horizontalHeader();
            // Sections named by the signal may not exist in the header yet, for instance while the
            // row count changes.
            if (!h->isVisible() || first < 0 || last >= h->count()) return;
            const int from = h->sectionViewportPosition(first);
            const int to = h->sectionViewportPosition(last) + h->sectionSize(last);
            const QRect r = o == Qt::Vertical
                                ? QRect(0, from, h->viewport()->width(), to - from)
                                : QRect(from, 0, to - from, h->viewport()->height());
            h->viewport()->update(r.normalized());
          });
  // A press on a header is a press on a fixed cell.
  horizontalHeader()->viewport()->installEventFilter(this);
  // Presses arrive at a header's viewport, not at the header, so the filter sits there.
  verticalHeader()->viewport()->installEventFilter(this);
  // The signal names only the section; the row was noted by headerPress() at the press before.
  connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
          [this](int s) { emit cellDoubleClicked(m_mouseRow, s + fixedCols()); });
  // Connected before the slot that emits fixedCellClicked(), and Qt calls slots in that order:
  // listeners find the grid sorted already.
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) {
    if (!m_sortOnHeader) return;
    const int col = s + fixedCols();
    // The first click on a column sorts upwards, a second one on the same column downwards.
    const Qt::SortOrder order =
        horizontalHeader()->sortIndicatorSection() == s &&
                horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder
            ? Qt::DescendingOrder
            : Qt::AscendingOrder;
    horizontalHeader()->setSortIndicator(s, order);
    sort(col, order);
  });
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) {
    emit fixedCellClicked(lastShown(fixedRows(), [this](int i) { return isRowHidden(i); }),
                          s + fixedCols());
  });
  connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int s) {
    emit fixedCellClicked(s + fixedRows(),
                          lastShown(fixedCols(), [this](int i) { return isColHidden(i); }));
  });
  // The corner button is the view's own; its press is the corner cell's.
  for (QAbstractButton *b : findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
    // Right after construction the view's one direct button child is the corner, so the first
    // found is taken.
    m_corner = b;
    b->installEventFilter(this);
    break;
  }
  // Only possible after setModel(), which creates the selection model. A move emits cellLeft for
  // the old cell before currentCellChanged for the new one.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &cur, const QModelIndex &prev) {
            if (prev.isValid() && prev != cur)
              emit cellLeft(prev.row() + fixedRows(), prev.column() + fixedCols());
            if (cur.isValid())
              emit currentCellChanged(cur.row() + fixedRows(), cur.column() + fixedCols());
          });
  updateHeaders();
}

OGrid::~OGrid() {
  // An editor still open would end with the view after this part of it is
  // gone, its last events reaching the delegate and handlers of a grid half
  // taken down: it goes now, quietly.
  m_editKey = nullptr;
  if (QWidget *editor = m_editor.data()) {
    // Taken off first, so that the focus loss caused by the deletion does not reach the delegate.
    editor->removeEventFilter(itemDelegate());
    delete editor;
  }
}

// Lengthens the list when needed, so a reference from an earlier call may be invalid after the
// next one. The column must not be negative.
OGrid::Col &OGrid::colRef(int col) {
  if (col >= int(m_colInfo.size())) m_colInfo.resize(size_t(col) + 1);
  return m_colInfo[size_t(col)];
}

void OGrid::setRows(int n) {
  m_model->setRows(n);
  // Fewer or more rows may include fixed ones, which changes the header. In a batch setRedraw()
  // sees to it at the end.
  if (!m_model->inBatch()) updateHeaders();
}

void OGrid::setCols(int n) {
  // Before the model: its reset runs reapplyLayout() and updateHeaders() at once, and the latter
  // reads this list up to cols() without a check.
  m_colInfo.resize(size_t(std::max(0, n)));
  m_model->setCols(n);
}

void OGrid::setFixedRows(int n) {
  m_model->setFixedRows(n);
}
void OGrid::setFixedCols(int n) {
  m_model->setFixedCols(n);
}

void OGrid::addItem(const QString &tabText, int index) {
  m_model->insertRowText(index, tabText);
}

void OGrid::removeItem(int row) {
  if (row < 0 || row >= rows()) return;
  m_model->removeGridRow(row);
}

QVariant OGrid::colData(int col) const {
  return col >= 0 && col < int(m_colInfo.size()) ? m_colInfo[size_t(col)].data : QVariant();
}

void OGrid::setColData(int col, const QVariant &data) {
  if (col >= 0 && col < cols()) colRef(col).data = data;
}

void OGrid::setRowHidden(int row, bool hidden) {
  if (row < 0 || row >= rows()) return;
  // The model's flag is the lasting one; the view's own state below is set from it and can be
  // restored from it.
  m_model->setRowHiddenFlag(row, hidden);
  if (m_model->inBatch()) {
    // Tells reapplyLayout() to compare all rows, as a row shown again has no flag left by which it
    // could be found.
    m_rowsHiddenInBatch = true;
    return;
  }
  if (row >= fixedRows())
    QTableView::setRowHidden(row - fixedRows(), hidden);
  else
    updateHeaders();
}

bool OGrid::isColHidden(int col) const {
  return col >= 0 && col < int(m_colInfo.size()) && m_colInfo[size_t(col)].hidden;
}

void OGrid::setColHidden(int col, bool hidden) {
  if (col < 0 || col >= cols()) return;
  colRef(col).hidden = hidden;
  // The stored flag is enough for now; the end of the batch passes it to the view.
  if (m_model->inBatch()) return;
  if (col >= fixedCols())
    QTableView::setColumnHidden(col - fixedCols(), hidden);
  else
    updateHeaders();
}

int OGrid::colWidth(int col) const {
  if (col < 0 || col >= cols()) return 0;
  if (col < fixedCols()) {
    const int set = m_colInfo[size_t(col)].widthTwips;
    // A negative stored width means none was set, and the row header's own hint stands in for it.
    return set >= 0 ? set : pixelsToTwips(verticalHeader()->sizeHint().width());
  }
  // A hidden section measures 0; the column keeps the width it was given.
  if (isColHidden(col) && m_colInfo[size_t(col)].widthTwips >= 0)
    return m_colInfo[size_t(col)].widthTwips;
  return pixelsToTwips(horizontalHeader()->sectionSize(col - fixedCols()));
}

void OGrid::setColWidth(int col, int twips) {
  if (col < 0 || col >= cols()) return;
  // Kept in twips as given, so a later relayout starts from this value and not from one rounded to
  // pixels.
  colRef(col).widthTwips = twips;
  if (m_model->inBatch()) return;
  if (col >= fixedCols())
    QTableView::setColumnWidth(col - fixedCols(), twipsToPixels(twips));
  else
    updateHeaders();
}

int OGrid::rowHeight(int row) const {
  if (row < 0 || row >= rows()) return 0;
  if (row < fixedRows()) {
    const int set = m_model->rowHeightTwips(row);
    // All fixed rows share one header, so a row without a height of its own reports that of the
    // whole header.
    return set >= 0 ? set : pixelsToTwips(horizontalHeader()->sizeHint().height());
  }
  return pixelsToTwips(verticalHeader()->sectionSize(row - fixedRows()));
}

void OGrid::setRowHeight(int row, int twips) {
  if (row < 0 || row >= rows()) return;
  m_model->setRowHeightTwips(row, twips);
  if (m_model->inBatch()) return;
  if (row >= fixedRows())
    QTableView::setRowHeight(row - fixedRows(), twipsToPixels(twips));
  else
    updateHeaders();
}

void OGrid::setRowHeightMin(int twips) {
  // Kept for reapplyLayout(), which raises smaller stored heights to it.
  m_rowHeightMin = twips;
  const int px = twipsToPixels(twips);
  // Each row below the minimum is resized: without painting, so that the
  // header does not find every one's place on the screen (quadratic).
  QHeaderView *header = verticalHeader();
  const bool repaint = header->updatesEnabled();
  header->setUpdatesEnabled(false);
  header->setMinimumSectionSize(px);
  // Rows added later start at the default size, so that has to be raised along with the minimum.
  if (header->defaultSectionSize() < px) header->setDefaultSectionSize(px);
  header->setUpdatesEnabled(repaint);
  if (repaint) viewport()->update();
}

void OGrid::autoSizeCols(int firstCol, int lastCol) {
  for (int c = std::max(0, firstCol); c <= lastCol && c < cols(); ++c) {
    if (c < fixedCols()) {
      // A fixed column gets no measured width; without a stored one, updateHeaders() leaves the
      // row header to its own hint.
      colRef(c).widthTwips = -1;
      continue;
    }
    // The view measures the same cells with the same options for one
    // column: a text met again measures as it did (sizeHintForColumn; the
    // delegate, where the view walks the column itself).
    QHash<QString, QSize> sizes;
    // Points at a local table, so it has to be cleared again before the loop goes on. Each column
    // gets a fresh one.
    m_textSizes = &sizes;
    m_sizingCol = true;
    resizeColumnToContents(c - fixedCols());
    m_sizingCol = false;
    m_textSizes = nullptr;
    // Stores the result like a width set by hand, so it outlasts the next model reset.
    colRef(c).widthTwips = colWidth(c);
  }
  updateHeaders();
}

// The view's own walk of a column (Qt 6): from the first row in sight to the
// last (to the end when the grid is not shown), then alternately above and
// below, hidden rows left out, until the horizontal header's precision is
// reached; the widest cell, one more for the grid lines. The same rows are
// measured here with the same option, but a cell without a style of its own
// is measured by its text (its width depends on nothing else of the cell),
// once per text, and its text is read in place. A cell the view measures in
// a way of its own (a delegate of its row or column, a persistent editor, a
// span) leaves the column to the view.
int OGrid::sizeHintForColumn(int column) const {
  const auto *delegate = dynamic_cast<const OGridDelegate *>(itemDelegate());
  // The quick walk serves autoSizeCols() with the grid's own delegate only; all other callers get
  // Qt's measure.
  if (!m_sizingCol || !delegate || column < 0 || column >= m_model->columnCount() ||
      itemDelegateForColumn(column))
    return QTableView::sizeHintForColumn(column);
  ensurePolished();
  const QHeaderView *rowHeader = verticalHeader();
  // The number of cells to measure: -1 for all of them, 0 for just those in sight.
  const int most = horizontalHeader()->resizeContentsPrecision();
  const int count = m_model->rowCount();
  const int top = std::max(0, rowHeader->visualIndexAt(0));
  int bottom = rowHeader->visualIndexAt(viewport()->height());
  // The last row ends above the lower edge, or the view has no real height yet.
  if (!isVisible() || bottom == -1) bottom = count - 1;

  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const int gridCol = column + fixedCols();
  TextWidths widths;
  int hint = 0;
  // False for a cell the view measures in a way of its own.
  auto measure = [&](int viewRow) {
    const QModelIndex index = m_model->index(viewRow, column);
    if (itemDelegateForRow(viewRow) || isPersistentEditorOpen(index) ||
        rowSpan(viewRow, column) != 1 || columnSpan(viewRow, column) != 1)
      return false;
    const int gridRow = viewRow + fixedRows();
    // Read first: a deferred row is written by the read.
    const QString &text = m_model->cellText(gridRow, gridCol);
    int w = -1;
    if (m_model->hasCellStyle(gridRow, gridCol)) {
      // A style may bring its own font, so the cell is measured by itself and its width is not
      // kept for others.
      w = delegate->measuredWidth(option, index);
    } else {
      const size_t h = TextWidths::hashOf(text);
      w = widths.find(text, h);
      if (w < 0) {
        // The text is a reference into the row's cells; the copy stays good even if measuring
        // leads to a write there.
        const QString kept = text;
        w = delegate->measuredWidth(option, index);
        widths.add(kept, h, w);
      }
    }
    hint = std::max(hint, w);
    return true;
  };

  int processed = 0;
  int row = top;
  for (; row <= bottom; ++row) {
    const int logical = rowHeader->logicalIndex(row);
    if (rowHeader->isSectionHidden(logical)) continue;
    if (!measure(logical)) return QTableView::sizeHintForColumn(column);
    if (++processed == most) break;
  }
  const int last = count - 1;
  // The walk goes on outwards from the stretch just measured. After a full first loop, row is one
  // past the bottom; after an early break the limit is reached and the second loop does not run.
  int above = top;
  int below = row - 1;
  // At precision 0 only the rows in sight count, and a count of 0 ends the second loop before it
  // starts.
  if (most == 0) processed = 0;
  while (processed != most && (above > 0 || below < last)) {
    int logical = -1;
    // With rows 4 to 6 of ten in sight, three are measured: the odd count picks row 3, then 4
    // picks row 7, then 5 picks row 2. When one side is used up, the other takes over.
    if ((processed % 2 && above > 0) || below == last) {
      while (above > 0) {
        const int l = rowHeader->logicalIndex(--above);
        if (rowHeader->isSectionHidden(l)) continue;
        logical = l;
        break;
      }
    } else {
      while (below < last) {
        const int l = rowHeader->logicalIndex(++below);
        if (rowHeader->isSectionHidden(l)) continue;
        logical = l;
        break;
      }
    }
    // Only hidden rows were left on that side. Its counter has reached the end, so the loop still
    // comes to a stop.
    if (logical < 0) continue;
    if (!measure(logical)) return QTableView::sizeHintForColumn(column);
    ++processed;
  }
  return showGrid() ? hint + 1 : hint;
}

// What the quick row measure keeps for one autoSizeRows: per character its
// advance and whether the grid's own font has it; the height of a one-line
// text by the fonts it is drawn in (bit 1 the grid's font, bit 2 the
// fallback of CJK text), measured on the first such cell; 0 an empty cell.
struct OGrid::RowFit {
  // Made afresh for each autoSizeRows(), so nothing in it outlives a change of font or style.
  RowFit(const QFont &font, const QFont &headerFont)
      : metrics(font), m_font(font), m_headerFont(headerFont) {}
  QFontMetricsF metrics;
  // Whether the font itself draws the character, not one of its fallbacks
  // (a metrics' inFont counts those too). Looked up on first use: most
  // fits are of a row or two.
  bool ownDraws(QChar c) {
    if (!m_own) m_own = QRawFont::fromFont(m_font);
    return m_own->supportsCharacter(c);
  }
  bool headerOwnDraws(QChar c) {
    if (!m_headerOwn) m_headerOwn = QRawFont::fromFont(m_headerFont);
    return m_headerOwn->supportsCharacter(c);
  }
  struct Char {
    float advance;
    bool own;
  };
  QHash<char16_t, Char> chars;
  // Indexed by the fonts met: "abc" in the grid's font is 1, a text wholly from the fallback 2,
  // one mixing both 3. -1 is not measured yet.
  int heights[4] = {-1, -1, -1, -1};
  int margin = 0;  // the style's text margins, both sides
  // The same for the row header's texts, in its font.
  QHash<char16_t, bool> headerOwn;
  int headerHeights[4] = {-1, -1, -1, -1};

 private:
  QFont m_font, m_headerFont;
  std::optional<QRawFont> m_own, m_headerOwn;
};

namespace {

// As the layouts' quick fit: characters whose widths add up, drawn from
// the grid's font or from one CJK fallback.
bool isPlainRowChar(char16_t c) {
  // Control characters are out, so a text with a line break or a tab is left to the full measure,
  // as are surrogates.
  if (c >= 0x20 && c < 0x7F) return true;
  if (c >= 0xA0 && c < 0x300) return true;
  if (c >= 0x2010 && c < 0x2060) return true;
  // U+302A to U+302F are combining tone marks, which add no width of their own; U+3099 and U+309A,
  // the combining kana voice marks, are left out below for the same reason.
  if (c >= 0x3000 && c < 0x3040) return c < 0x302A || c > 0x302F;
  if (c >= 0x3040 && c < 0x3100) return c != 0x3099 && c != 0x309A;
  if (c >= 0x3100 && c < 0xA000) return true;
  if (c >= 0xFF01 && c < 0xFF61) return true;
  return false;
}

}  // namespace

int OGrid::sizeHintForRow(int viewRow) const {
  RowFit *fit = m_rowFit;
  const auto *delegate = dynamic_cast<const OGridDelegate *>(itemDelegate());
  // A display mapping changes the text that is drawn, so widths added up from the stored text
  // would not hold.
  if (!fit || !delegate || m_displayText || viewRow < 0 || viewRow >= m_model->rowCount() ||
      itemDelegateForRow(viewRow))
    return QTableView::sizeHintForRow(viewRow);
  const QHeaderView *colHeader = horizontalHeader();
  // Within the precision the view measures every column of the row; the
  // quick measure takes them all or none.
  if (colHeader->resizeContentsPrecision() >= 0 &&
      colHeader->resizeContentsPrecision() < m_model->columnCount())
    return QTableView::sizeHintForRow(viewRow);
  const int gridRow = viewRow + fixedRows();
  const bool wrap = wordWrap();
  int hint = 0;
  for (int v = 0; v < m_model->columnCount(); ++v) {
    if (colHeader->isSectionHidden(v)) continue;
    const int gridCol = v + fixedCols();
    // Any cell that is measured in a way of its own sends the whole row to the view, as the row's
    // height is the largest over all its cells.
    const QModelIndex index = m_model->index(viewRow, v);
    if (itemDelegateForColumn(v) || isPersistentEditorOpen(index) || rowSpan(viewRow, v) != 1 ||
        columnSpan(viewRow, v) != 1 || m_model->hasCellStyle(gridRow, gridCol) ||
        (gridCol < int(m_colInfo.size()) && !m_colInfo[size_t(gridCol)].shown.isEmpty()))
      return QTableView::sizeHintForRow(viewRow);
    const QString &text = m_model->cellText(gridRow, gridCol);
    int kind = 0;
    double width = 0;
    for (const QChar ch : text) {
      const char16_t c = ch.unicode();
      if (!isPlainRowChar(c)) return QTableView::sizeHintForRow(viewRow);
      auto it = fit->chars.constFind(c);
      if (it == fit->chars.constEnd())
        it = fit->chars.insert(
            c, {float(fit->metrics.horizontalAdvance(ch)), fit->ownDraws(ch)});
      kind |= it->own ? 1 : 2;
      // Used for the wrap test below: a width of 80 with a margin of 6 makes 80 * 1.1 + 6 + 2 =
      // 96, so a column of 100 needs no exact shaping.
      width += it->advance;
    }
    // Room for what shaping may add, as the layouts allow. A text near its
    // column's edge (a column sized to its widest texts holds many) is
    // shaped whole: the layout keeps it on one line while its shaped width
    // is within the column's less the margins and the grid line.
    if (wrap && width * 1.1 + fit->margin + 2 > columnWidth(v) &&
        std::ceil(fit->metrics.horizontalAdvance(text)) + fit->margin + (showGrid() ? 1 : 0) >
            columnWidth(v))
      return QTableView::sizeHintForRow(viewRow);
    // Here the text is known to stay on one line, so its height depends on the fonts alone. The
    // first cell of a kind is measured in full and later ones take its height.
    if (fit->heights[kind] < 0) {
      QStyleOptionViewItem option;
      initViewItemOption(&option);
      if (wrap)
        option.rect = QRect(columnViewportPosition(v), rowViewportPosition(viewRow), columnWidth(v),
                            std::max(1, rowHeight(viewRow)));
      fit->heights[kind] = delegate->sizeHint(option, index).height();
    }
    hint = std::max(hint, fit->heights[kind]);
  }
  return showGrid() ? hint + 1 : hint;
}

// The row header's height hint (its fixed cells' texts on one line): by the
// fonts a plain text is drawn in, measured once each; else the header's own.
int OGrid::rowHeaderHint(int viewRow) const {
  QHeaderView *header = verticalHeader();
  RowFit *fit = m_rowFit;
  // Outside autoSizeRows() there is no table to draw on, and the header measures for itself.
  if (!fit || header->isSectionHidden(viewRow)) return header->sectionSizeHint(viewRow);
  const int gridRow = viewRow + fixedRows();
  // The header joins its cells by a blank, so with two or more fixed columns even empty cells draw
  // one character.
  int kind = fixedCols() > 1 ? 1 : 0;  // the blank that joins them
  for (int c = 0; c < fixedCols(); ++c) {
    if (m_model->hasCellStyle(gridRow, c)) return header->sectionSizeHint(viewRow);
    for (const QChar ch : m_model->cellText(gridRow, c)) {
      const char16_t u = ch.unicode();
      if (!isPlainRowChar(u)) return header->sectionSizeHint(viewRow);
      auto it = fit->headerOwn.constFind(u);
      if (it == fit->headerOwn.constEnd())
        it = fit->headerOwn.insert(u, fit->headerOwnDraws(ch));
      kind |= *it ? 1 : 2;
    }
  }
  // A reference, so the first measure fills the table for the following rows of the same kind.
  int &h = fit->headerHeights[kind];
  if (h < 0) h = header->sectionSizeHint(viewRow);
  return h;
}

// A row keeps its fitted height while its cells, the grid's measuring
// conditions and its shown height are those it was measured with; only the
// others are measured again. Measuring is the view's own, so a remembered
// height is the one measuring gives.
void OGrid::autoSizeRows(int firstRow, int lastRow) {
  // In a batch the view does not know the new rows and sizes yet, so heights are neither trusted
  // nor remembered.
  const bool remember = !m_model->inBatch();
  const quint64 round = remember ? fitRound() : 0;
  QHeaderView *header = verticalHeader();
  // Every row is measured before any is resized: a resize makes the header
  // add up its sections again at the next row's measure, which over many
  // rows is quadratic. Measuring one row does not depend on the others'
  // heights, so the heights are those of measuring and resizing in turn.
  struct Fit {
    int row, px;
    bool shown, measured;
  };
  std::vector<Fit> fits;
  ensurePolished();
  RowFit quick(font(), header->font());
  // Styles indent an item's text by the focus margin plus one pixel on either side.
  quick.margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
  m_rowFit = &quick;
  // Clears the pointer to the local table on every way out, before the table itself is gone.
  const auto done = qScopeGuard([this] { m_rowFit = nullptr; });
  for (int r = std::max(fixedRows(), firstRow); r <= lastRow && r < rows(); ++r) {
    const int v = r - fixedRows();
    const bool shown = remember && !m_model->rowHidden(r) && !header->isSectionHidden(v);
    // Nothing has changed since this height was measured; the row is still listed, so its height
    // is stored below.
    if (shown && m_model->rowFitHolds(r, round, header->sectionSize(v))) {
      fits.push_back({r, header->sectionSize(v), shown, false});
      continue;
    }
    // The higher of the cells and the row header wins, as the two share one section.
    fits.push_back({r, std::max(sizeHintForRow(v), rowHeaderHint(v)), shown, true});
  }
  // Nor does the header find each resized section's place on the screen: it
  // paints once after.
  const bool repaint = header->updatesEnabled();
  header->setUpdatesEnabled(false);
  for (const Fit &f : fits) {
    const int v = f.row - fixedRows();
    if (f.measured) header->resizeSection(v, f.px);
    // Read back after resizing, since the header holds the size within its minimum and maximum.
    const int px = header->sectionSize(v);
    m_model->setRowHeightTwips(f.row, pixelsToTwips(px));
    // Remembers the height as shown, because that is what rowFitHolds() compares at the next call.
    if (f.measured && f.shown) m_model->setRowFitted(f.row, round, px);
  }
  header->setUpdatesEnabled(repaint);
  if (repaint) viewport()->update();
}

// Gathers everything outside the cells that a row height depends on. While nothing of it differs
// from the last call the number stays the same, and heights remembered under it hold; any
// difference raises it and so voids them all at once.
quint64 OGrid::fitRound() {
  ensurePolished();
  FitEnv e;
  // The columns the view measures first: those in sight, as it finds them.
  e.firstShownCol = std::max(0, horizontalHeader()->visualIndexAt(0));
  e.lastShownCol = horizontalHeader()->visualIndexAt(viewport()->width());
  // -1 means the columns end before the right edge, so the last one is in sight.
  if (e.lastShownCol < 0) e.lastShownCol = m_model->columnCount() - 1;
  e.cols = cols();
  e.fixedCols = fixedCols();
  e.shape = m_model->shapeVersion();
  e.display = m_displayVersion;
  e.font = font();
  e.headerFont = verticalHeader()->font();
  e.headerHidden = verticalHeader()->isHidden();
  e.headerMin = verticalHeader()->minimumSectionSize();
  e.headerMax = verticalHeader()->maximumSectionSize();
  e.headerWidth = verticalHeader()->width();
  e.wrap = wordWrap();
  e.grid = showGrid();
  e.elide = int(textElideMode());
  e.icon = iconSize();
  e.precision = verticalHeader()->resizeContentsPrecision();
  e.style = style();
  e.delegate = itemDelegate();
  e.dpr = devicePixelRatioF();
  e.dpi = logicalDpiY();
  const QHeaderView *h = horizontalHeader();
  // Two numbers per column in the order shown: its logical index and its width, or -1 when hidden.
  // Moving, hiding or resizing a column thus starts a new round.
  e.colPx.reserve(size_t(h->count()) * 2);
  for (int i = 0; i < h->count(); ++i) {
    const int logical = h->logicalIndex(i);
    e.colPx.push_back(logical);
    e.colPx.push_back(h->isSectionHidden(logical) ? -1 : h->sectionSize(logical));
  }
  // m_fitEnvSet is false at first and after a style, font, locale or direction change; a new round
  // then starts even if the values compare equal.
  if (!m_fitEnvSet || !(e == m_fitEnv)) {
    m_fitEnv = std::move(e);
    m_fitEnvSet = true;
    ++m_fitRound;
  }
  return m_fitRound;
}

void OGrid::changeEvent(QEvent *event) {
  switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LocaleChange:
    case QEvent::LayoutDirectionChange:
      // Such a change can alter measured heights without showing in the values that fitRound()
      // compares.
      m_fitEnvSet = false;
      break;
    default:
      break;
  }
  QTableView::changeEvent(event);
}

void OGrid::setExtendLastCol(bool on) {
  m_extendLast = on;
  horizontalHeader()->setStretchLastSection(on);
}

void OGrid::setCellBackColor(int row1, int col1, int row2, int col2, const QColor &color) {
  // The corners may come in any order, and cells outside the grid are passed over by the model.
  // The other range setters work alike.
  for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
    for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c)
      m_model->setCellBack(r, c, color);
}

void OGrid::setCellForeColor(int row1, int col1, int row2, int col2, const QColor &color) {
  for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
    for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c)
      m_model->setCellFore(r, c, color);
}

void OGrid::setCellFont(int row1, int col1, int row2, int col2, const QFont &font) {
  for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
    for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c)
      m_model->setCellFont(r, c, font);
}

void OGrid::setCellAlignment(int row1, int col1, int row2, int col2, Qt::Alignment alignment) {
  for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
    for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c)
      m_model->setCellAlignment(r, c, alignment);
}

void OGrid::setColAlignment(int col, Qt::Alignment alignment) {
  m_model->setColAlignment(col, alignment);
}

void OGrid::setColEditMask(int col, const QString &mask) {
  if (col >= 0 && col < cols()) colRef(col).mask = mask;
}

QString OGrid::colEditMask(int col) const {
  return col >= 0 && col < int(m_colInfo.size()) ? m_colInfo[size_t(col)].mask : QString();
}

void OGrid::setColEditPattern(int col, const QString &pattern) {
  if (col >= 0 && col < cols()) colRef(col).pattern = pattern;
}

QString OGrid::colEditPattern(int col) const {
  return col >= 0 && col < int(m_colInfo.size()) ? m_colInfo[size_t(col)].pattern : QString();
}

void OGrid::setDisplayText(std::function<QString(const QString &)> map) {
  m_displayText = std::move(map);
  // Makes fitRound() start a new round, since mapped texts may need other heights.
  ++m_displayVersion;
  viewport()->update();
}

int OGrid::row() const {
  const QModelIndex i = currentIndex();
  // -1 when no scrolling cell is current; a fixed cell never is.
  return i.isValid() ? i.row() + fixedRows() : -1;
}

int OGrid::col() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.column() + fixedCols() : -1;
}

void OGrid::setCurrentCell(int row, int col) {
  // A fixed cell gives a negative number here and so an invalid index.
  const QModelIndex i = m_model->index(row - fixedRows(), col - fixedCols());
  if (i.isValid()) {
    setCurrentIndex(i);
  } else {
    selectionModel()->clear();  // a fixed cell: nothing current in the scrolling part
  }
}

void OGrid::selectRange(int row1, int col1, int row2, int col2) {
  // The range is cut to the scrolling cells. In a grid of 5 rows and 4 columns with one of each
  // fixed, (0, 0) to (9, 9) selects view cells (0, 0) to (3, 2).
  const QModelIndex a = m_model->index(std::max(row1, fixedRows()) - fixedRows(),
                                       std::max(col1, fixedCols()) - fixedCols());
  const QModelIndex b = m_model->index(std::min(row2, rows() - 1) - fixedRows(),
                                       std::min(col2, cols() - 1) - fixedCols());
  if (!a.isValid() || !b.isValid()) return;
  // NoUpdate moves the current cell without touching the selection, which the next line then sets
  // as a whole.
  selectionModel()->setCurrentIndex(a, QItemSelectionModel::NoUpdate);
  selectionModel()->select(QItemSelection(a, b), QItemSelectionModel::ClearAndSelect);
}

void OGrid::selectedRange(int *row1, int *col1, int *row2, int *col2) const {
  // Without a selection the answer is the current cell alone, or -1 throughout when there is none.
  int r1 = row(), c1 = col(), r2 = r1, c2 = c1;
  const QModelIndexList sel = selectionModel()->selectedIndexes();
  if (!sel.isEmpty()) {
    // Starts inside out, so the first selected cell sets all four edges. The result is the
    // smallest rectangle around the selection.
    r1 = c1 = INT_MAX;
    r2 = c2 = -1;
    for (const QModelIndex &i : sel) {
      r1 = std::min(r1, i.row());
      r2 = std::max(r2, i.row());
      c1 = std::min(c1, i.column());
      c2 = std::max(c2, i.column());
    }
    r1 += fixedRows();
    r2 += fixedRows();
    c1 += fixedCols();
    c2 += fixedCols();
  }
  // Callers may pass null for the parts they do not need.
  if (row1) *row1 = r1;
  if (col1) *col1 = c1;
  if (row2) *row2 = r2;
  if (col2) *col2 = c2;
}

QList<int> OGrid::selectedRows() const {
  QList<int> out;
  for (const QModelIndex &i : selectionModel()->selectedRows()) out << i.row() + fixedRows();
  // Qt's selectedRows() names only rows selected across all columns. If there are none, any row
  // with a selected cell counts, once each.
  if (out.isEmpty()) {
    for (const QModelIndex &i : selectionModel()->selectedIndexes())
      if (!out.contains(i.row() + fixedRows())) out << i.row() + fixedRows();
  }
  std::sort(out.begin(), out.end());
  return out;
}

void OGrid::setHighlight(bool on) {
  m_highlight = on;
  viewport()->update();
}

void OGrid::sort(int col, Qt::SortOrder order) {
  m_model->sortRows(col, order);
  emit afterSort(col, order);
}

void OGrid::sort(const std::vector<OGridSortKey> &keys) {
  m_model->sortRows(keys);
  // Listeners hear of the leading key only; the others merely settle ties.
  if (!keys.empty()) emit afterSort(keys.front().col, keys.front().order);
}

void OGrid::cellAt(const QPoint &pos, int *row, int *col) const {
  int r = -1, c = -1;
  // The headers lie above and to the left of the viewport, so a point on them gets a negative
  // coordinate there.
  const QPoint vp = viewport()->mapFrom(this, pos);
  const int vr = rowAt(vp.y());
  const int vc = columnAt(vp.x());
  const bool inHeaderRow = horizontalHeader()->isVisible() && vp.y() < 0;
  const bool inHeaderCol = verticalHeader()->isVisible() && vp.x() < 0;
  auto lastVisible = [](int count, auto hidden) {
    for (int i = count - 1; i >= 0; --i)
      if (!hidden(i)) return i;
    return -1;
  };
  // The column header stands for all fixed rows at once; the lowest shown one answers for it. A
  // point past the last row or column leaves -1.
  if (inHeaderRow)
    r = lastVisible(fixedRows(), [this](int i) { return isRowHidden(i); });
  else if (vr >= 0)
    r = vr + fixedRows();
  if (inHeaderCol)
    c = lastVisible(fixedCols(), [this](int i) { return isColHidden(i); });
  else if (vc >= 0)
    c = vc + fixedCols();
  if (row) *row = r;
  if (col) *col = c;
}

void OGrid::headerPress(Qt::Orientation o, int section) {
  // The press fell beside the last section, so it belongs to no cell.
  if (section < 0) {
    m_mouseRow = m_mouseCol = -1;
    return;
  }
  auto lastVisible = [](int count, auto hidden) {
    for (int i = count - 1; i >= 0; --i)
      if (!hidden(i)) return i;
    return -1;
  };
  if (o == Qt::Horizontal) {
    m_mouseRow = lastVisible(fixedRows(), [this](int i) { return isRowHidden(i); });
    m_mouseCol = section + fixedCols();
  } else {
    m_mouseRow = section + fixedRows();
    m_mouseCol = lastVisible(fixedCols(), [this](int i) { return isColHidden(i); });
  }
}

bool OGrid::eventFilter(QObject *watched, QEvent *event) {
  if (m_corner && watched == m_corner) {
    const QEvent::Type t = event->type();
    // The corner shows the text of cell (0, 0), as the header shows its row.
    if (t == QEvent::Paint && fixedRows() > 0 && fixedCols() > 0) {
      QStyleOptionHeader opt;
      opt.initFrom(m_corner);
      opt.rect = m_corner->rect();
      opt.position = QStyleOptionHeader::OnlyOneSection;
      opt.text = m_model->text(0, 0);
      opt.textAlignment = Qt::AlignCenter;
      QPainter painter(m_corner);
      style()->drawControl(QStyle::CE_Header, &opt, &painter, m_corner);
      // The event ends here, or the button would paint its own empty face over the text.
      return true;
    }
    // Sent on the press whether or not the corner goes on to select everything.
    if (t == QEvent::MouseButtonPress)
      emit fixedCellClicked(lastShown(fixedRows(), [this](int i) { return isRowHidden(i); }),
                            lastShown(fixedCols(), [this](int i) { return isColHidden(i); }));
    // Press, release and double click are swallowed together, so the button never gets a whole
    // click to select all with.
    if (!m_cornerSelectsAll && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                                t == QEvent::MouseButtonDblClick))
      return true;
    return QTableView::eventFilter(watched, event);
  }
  if (event->type() == QEvent::MouseButtonPress) {
    const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
    // Only notes which fixed cell was hit. The event goes on, and the header's own signals follow
    // with the cell already known.
    if (watched == horizontalHeader()->viewport())
      headerPress(Qt::Horizontal, horizontalHeader()->logicalIndexAt(p));
    else if (watched == verticalHeader()->viewport())
      headerPress(Qt::Vertical, verticalHeader()->logicalIndexAt(p));
  }
  return QTableView::eventFilter(watched, event);
}

void OGrid::mousePressEvent(QMouseEvent *event) {
  const QPoint p = viewport()->mapTo(this, event->position().toPoint());
  cellAt(p, &m_mouseRow, &m_mouseCol);
  if (event->button() == Qt::LeftButton) {
    const QModelIndex at = indexAt(event->position().toPoint());
    // A press on the drop button opens the list and stops there: passed on, the view would treat
    // it as an ordinary click on the cell.
    if (cellButtonRect(at).contains(event->position().toPoint()) &&
        dropDown(m_mouseRow, m_mouseCol)) {
      event->accept();
      emit cellClicked(m_mouseRow, m_mouseCol);
      return;
    }
  }
  // Toggling may run handlers that delete the grid, after which no member may be touched.
  QPointer<OGrid> self(this);
  if (event->button() == Qt::LeftButton) toggleCheckCell(m_mouseRow, m_mouseCol);
  if (!self) return;
  QTableView::mousePressEvent(event);
  // Emitted after the view has handled the press, so the clicked cell is already current.
  emit cellClicked(m_mouseRow, m_mouseCol);
}

void OGrid::mouseDoubleClickEvent(QMouseEvent *event) {
  const QPoint p = viewport()->mapTo(this, event->position().toPoint());
  cellAt(p, &m_mouseRow, &m_mouseCol);
  // A list opened by the mouse shows its items.
  m_dropOnOpen =
      m_mouseRow >= 0 && m_mouseCol >= 0 && !comboListFor(m_mouseRow, m_mouseCol).isEmpty();
  // The editor may be created within this call, and listEditor() reads the flag then. It is
  // lowered right after, so a list opened later by other means does not drop down by itself.
  QTableView::mouseDoubleClickEvent(event);
  m_dropOnOpen = false;
  emit cellDoubleClicked(m_mouseRow, m_mouseCol);
}

void OGrid::keyPressEvent(QKeyEvent *event) {
  const int r = row(), c = col();
  // While an editor is open, these keys belong to it.
  if (r >= 0 && c >= 0 && state() != QAbstractItemView::EditingState) {
    const int key = event->key();
    const bool drop =
        key == Qt::Key_F4 || (key == Qt::Key_Down && event->modifiers() & Qt::AltModifier);
    // The space bar presses an ellipsis button, but does not open an ordinary list.
    const bool space = key == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
                       comboListFor(r, c) == kEllipsis;
    // When the cell cannot be edited, dropDown() does nothing and the key goes its usual way.
    if ((drop || space) && dropDown(r, c)) {
      event->accept();
      return;
    }
    if (key == Qt::Key_Space && event->modifiers() == Qt::NoModifier && toggleCheckCell(r, c)) {
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

void OGrid::setColComboList(int col, const QString &list) {
  if (col < 0 || col >= cols()) return;
  Col &info = colRef(col);
  info.list = list;
  // Stays empty for a plain list or an ellipsis, whose cells show the text they hold. For
  // "#1;Open" a cell holding 1 is shown as Open.
  info.shown.clear();
  if (list != kEllipsis) {
    const ListItems items = parseList(list);
    if (items.coded)
      for (qsizetype i = 0; i < items.codes.size(); ++i)
        info.shown.insert(items.codes[i], items.texts[i]);
  }
  ++m_displayVersion;
  viewport()->update();
}

QString OGrid::colComboList(int col) const {
  return col >= 0 && col < int(m_colInfo.size()) ? m_colInfo[size_t(col)].list : QString();
}

QString OGrid::cellShownText(int row, int col) const {
  QString text = m_model->text(row, col);
  // Cells of the fixed rows are headings, not values of the list, and are shown as they are.
  if (row < fixedRows() || col < 0 || col >= int(m_colInfo.size())) return text;
  const QHash<QString, QString> &shown = m_colInfo[size_t(col)].shown;
  const auto it = shown.constFind(text);
  // A code missing from the list is shown itself, so an unknown value stays visible.
  return it == shown.constEnd() ? text : it.value();
}

void OGrid::setEditComboList(std::function<QString(int, int)> list) {
  m_editList = std::move(list);
  viewport()->update();
}

QString OGrid::comboListFor(int row, int col) const {
  if (m_editList) {
    QString list = m_editList(row, col);
    // An empty answer for the cell means no opinion, and the column's list applies.
    if (!list.isEmpty()) return list;
  }
  return colComboList(col);
}

// Asks both the view and the model: the view must have some edit trigger, and the model must flag
// the cell as editable.
bool OGrid::cellEditable(int row, int col) const {
  if (editTriggers() == QAbstractItemView::NoEditTriggers) return false;
  const QModelIndex i = m_model->index(row - fixedRows(), col - fixedCols());
  return i.isValid() && (m_model->flags(i) & Qt::ItemIsEditable);
}

QRect OGrid::cellButtonRect(const QModelIndex &index) const {
  if (!index.isValid() || index != currentIndex()) return {};
  const int row = index.row() + fixedRows(), col = index.column() + fixedCols();
  if (comboListFor(row, col).isEmpty() || !cellEditable(row, col)) return {};
  const QRect r = visualRect(index);
  // A scroll bar's width, but no wider than the row is high, which keeps it from filling low rows.
  const int w =
      std::min(r.height(), style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this));
  // QRect::right() is the last pixel inside, hence the 1: with right 99 and width 16 the button
  // covers 84 to 99.
  return QRect(r.right() - w + 1, r.top(), w, r.height());
}

bool OGrid::dropDown(int row, int col) {
  const QString list = comboListFor(row, col);
  if (list.isEmpty() || !cellEditable(row, col)) return false;
  if (list == kEllipsis) {
    setCurrentCell(row, col);
    emit cellButtonClicked(row, col);
    return true;
  }
  // The list's editor is open on this very cell already, so only its popup has to be shown.
  if (auto *combo = qobject_cast<QComboBox *>(m_editor.data());
      combo && combo->isVisible() && currentIndex().row() + fixedRows() == row &&
      currentIndex().column() + fixedCols() == col) {
    combo->showPopup();
    return true;
  }
  m_dropOnOpen = true;
  setCurrentCell(row, col);
  const QModelIndex i = m_model->index(row - fixedRows(), col - fixedCols());
  // Creates the editor before it returns, while the flag raised above tells listEditor() to drop
  // the list.
  QAbstractItemView::edit(i, QAbstractItemView::AllEditTriggers, nullptr);
  m_dropOnOpen = false;
  // Success means that a list editor is really there; edit() alone may have been refused.
  return qobject_cast<QComboBox *>(m_editor.data()) != nullptr;
}

void OGrid::setFixedTextStyle(int style) {
  m_fixedTextStyle = style;
  horizontalHeader()->viewport()->update();
  verticalHeader()->viewport()->update();
}

void OGrid::setCellTextStyle(int row1, int col1, int row2, int col2, int style) {
  for (int r = std::min(row1, row2); r <= std::max(row1, row2); ++r)
    for (int c = std::min(col1, col2); c <= std::max(col1, col2); ++c)
      m_model->setCellTextStyle(r, c, style);
}

void OGrid::setFixedGridLines(int style, const QColor &color) {
  // A negative style gives the headers back their usual look, unless a fixed text style is set.
  m_fixedLineStyle = style;
  m_fixedLineColor = color;
  horizontalHeader()->viewport()->update();
  verticalHeader()->viewport()->update();
}

void OGrid::setEditable(bool on) {
  setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                     : QAbstractItemView::NoEditTriggers);
  if (!on) {
    // A filter set earlier is lost here; turning editing on again then opens all cells. Turned on
    // with a filter in place, it keeps that filter.
    m_model->canEdit = nullptr;
  } else if (!m_model->canEdit) {
    m_model->canEdit = [](int, int) { return true; };
  }
}

void OGrid::setEditFilter(std::function<bool(int, int)> filter) {
  // Null stands for no restriction. The model itself reads an empty filter as nothing editable, so
  // it has to be replaced.
  if (!filter) filter = [](int, int) { return true; };
  m_model->canEdit = std::move(filter);
}

void OGrid::setColMerge(int col, bool on) {
  if (col < 0 || col >= cols()) return;
  // Affects drawing alone: the cells keep their own texts and can still be selected singly.
  colRef(col).merge = on;
  viewport()->update();
}

bool OGrid::colMerge(int col) const {
  return col >= 0 && col < int(m_colInfo.size()) && m_colInfo[size_t(col)].merge;
}

void OGrid::setGridLines(int style, int width, const QColor &color) {
  m_lineStyle = style;
  m_lineWidth = std::max(0, width);
  m_lineColor = color;
  // The delegate draws the lines from now on, so Qt's grid goes, or both would show.
  setShowGrid(false);
  viewport()->update();
}

void OGrid::setTextStyle(int style) {
  m_textStyle = style;
  viewport()->update();
}

void OGrid::setSheetBorder(const QColor &color) {
  m_border = color;
  // Replaces the grid's whole style sheet; an invalid colour removes it.
  setStyleSheet(color.isValid()
                    ? QStringLiteral("QTableView { border: 1px solid %1; }").arg(color.name())
                    : QString());
}

bool OGrid::startEdit(int row, int col) {
  const QModelIndex i = m_model->index(row - fixedRows(), col - fixedCols());
  // Asks the model alone, not the edit triggers, so a cell can be opened from code when no user
  // action would open it.
  if (!i.isValid() || !(m_model->flags(i) & Qt::ItemIsEditable)) return false;
  auto open = [&] {
    if (const OGridCellEdit *e = cellEdit()) return e->row() == row && e->col() == col;
    // A list or ellipsis editor has no text access of its own.
    return m_editor && !m_editor->isHidden() && !m_cellEdit && currentIndex() == i &&
           state() == QAbstractItemView::EditingState;
  };
  if (open()) return true;
  // Makes the cell current first, because an open list editor is recognised by the current cell.
  setCurrentIndex(i);
  // Making the cell current may have opened its editor already.
  if (!open()) QAbstractItemView::edit(i, QAbstractItemView::AllEditTriggers, nullptr);
  return open();
}

QLineEdit *OGrid::cellEditor() const {
  // Null for a multi-line text, a list or an ellipsis cell, even while it is being edited.
  return qobject_cast<QLineEdit *>(m_editor.data());
}

OGridCellEdit *OGrid::cellEdit() const {
  // Checked first: while editFinished is being emitted the editor is hidden, and the test below
  // would deny it.
  if (m_closingEdit) return m_closingEdit;
  // A closed editor waits hidden for its deletion: it is no open editor.
  if (!m_cellEdit || !m_editor || m_editor->isHidden()) return nullptr;
  return m_cellEdit;
}

void OGrid::setColEditMultiLine(int col, bool on) {
  if (col >= 0 && col < cols()) colRef(col).multiLine = on;
}

bool OGrid::colEditMultiLine(int col) const {
  return col >= 0 && col < int(m_colInfo.size()) && m_colInfo[size_t(col)].multiLine;
}

void OGrid::setEditDisplayMap(QChar held, QChar shown) {
  m_editHeld = held;
  // A null held character switches the mapping off, so the shown one is dropped too. Editors take
  // the pair when they are created.
  m_editShown = held.isNull() ? QChar() : shown;
}

void OGrid::setEditKeyHandler(std::function<bool(int, int, QKeyEvent *)> handler) {
  m_editKey = std::move(handler);
}

void OGrid::setRowHeaderSelects(bool on) {
  QHeaderView *h = verticalHeader();
  if (on) {
    // Unique, so turning this on repeatedly does not select the row several times per press.
    connect(h, &QHeaderView::sectionPressed, this, &QTableView::selectRow, Qt::UniqueConnection);
    connect(h, &QHeaderView::sectionEntered, this, &QTableView::selectRow, Qt::UniqueConnection);
    return;
  }
  // The view's own connections select the row on a press and on a drag.
  disconnect(h, &QHeaderView::sectionPressed, nullptr, nullptr);
  // With no receiver named, these calls drop every connection of the two signals, those made
  // elsewhere included.
  disconnect(h, &QHeaderView::sectionEntered, nullptr, nullptr);
}

// Off stops painting and starts a batch; on ends both. Calls do not nest, so one "on" undoes any
// number of "off".
void OGrid::setRedraw(bool on) {
  if (on == m_redraw) return;
  m_redraw = on;
  if (!on) {
    setUpdatesEnabled(false);
    m_model->setBatch(true);
    return;
  }
  m_model->setBatch(false);
  // Called even when the model had nothing to reset: hidden flags and sizes set in the batch do
  // not mark it dirty and would otherwise never reach the view.
  reapplyLayout();
  // Last, so that the finished layout is painted once.
  setUpdatesEnabled(true);
}

void OGrid::reapplyLayout() {
  // In the middle of a batch the view may not match the model yet; setRedraw() calls again at the
  // end.
  if (m_model->inBatch()) return;
  const int fr = fixedRows(), fc = fixedCols();
  for (int c = fc; c < cols(); ++c) {
    const Col &info = colRef(c);
    QTableView::setColumnHidden(c - fc, info.hidden);
    // A negative width was never set, and the column keeps whatever size the view has given it.
    if (info.widthTwips >= 0) QTableView::setColumnWidth(c - fc, twipsToPixels(info.widthTwips));
  }
  const int minPx = m_rowHeightMin > 0 ? twipsToPixels(m_rowHeightMin) : 0;
  if (m_rowsHiddenInBatch) {
    // Rows shown again in the batch are shown again in the view too.
    m_rowsHiddenInBatch = false;
    for (int r = fr; r < rows(); ++r)
      if (QTableView::isRowHidden(r - fr) != m_model->rowHidden(r))
        QTableView::setRowHidden(r - fr, m_model->rowHidden(r));
  }
  // The walk is skipped when no row has anything stored to apply, which spares a large plain grid.
  for (int r = fr; r < rows() && m_model->laidOutRowCount() > 0; ++r) {
    if (m_model->rowHidden(r)) QTableView::setRowHidden(r - fr, true);
    const int h = m_model->rowHeightTwips(r);
    // A stored 15 pixels under a minimum of 20 becomes 20.
    if (h >= 0) QTableView::setRowHeight(r - fr, std::max(minPx, twipsToPixels(h)));
  }
  updateHeaders();
}

// Shows each header only while it has a shown fixed row or column to display, and pins its size
// where sizes were set.
void OGrid::updateHeaders() {
  bool anyRow = false;
  int headerHeight = 0;
  bool heightSet = false;
  for (int r = 0; r < fixedRows() && r < rows(); ++r) {
    if (isRowHidden(r)) continue;
    anyRow = true;
    const int h = m_model->rowHeightTwips(r);
    if (h >= 0) {
      headerHeight += twipsToPixels(h);
      heightSet = true;
    }
  }
  // Hiding the last shown fixed row takes the whole header away.
  horizontalHeader()->setVisible(anyRow);
  if (heightSet)
    horizontalHeader()->setFixedHeight(headerHeight);
  else
    horizontalHeader()->setMinimumHeight(0), horizontalHeader()->setMaximumHeight(QWIDGETSIZE_MAX);

  bool anyCol = false;
  int width = 0;
  // The width is pinned only if every shown fixed column has one: 40 and 60 pixels make 100, while
  // a single unset column leaves the header to its own hint.
  bool widthSet = true;
  for (int c = 0; c < fixedCols() && c < cols(); ++c) {
    if (isColHidden(c)) continue;
    anyCol = true;
    const int w = m_colInfo[size_t(c)].widthTwips;
    if (w < 0)
      widthSet = false;
    else
      width += twipsToPixels(w);
  }
  verticalHeader()->setVisible(anyCol);
  if (anyCol && widthSet) {
    verticalHeader()->setFixedWidth(width);
  } else {
    // setFixedWidth() sets both limits, so both have to be opened again before the header can size
    // itself.
    verticalHeader()->setMinimumWidth(0);
    verticalHeader()->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

}  // namespace orvelt::ui
