#pragma once
// The grid every list, editor and report window is built on. Rows and
// columns are numbered from 0 including the fixed ones, as the windows'
// code counts them; the fixed rows are drawn as the column header and the
// fixed columns as the row header, so they never scroll. Cells live in one
// model, a string per cell and styles only where set, so tens of thousands
// of rows cost no widget each.

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

#include "platform/ui/ogridcelledit.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace orvelt::ui {

// One key of a sort: a column and its direction.
struct OGridSortKey {
  int col = 0;
  Qt::SortOrder order = Qt::AscendingOrder;
};

// How two cell texts compare in a sort: numbers (finite, blanks around them
// allowed) as numbers and before any text, texts by code point.
int compareCellTexts(const QString &a, const QString &b);

struct OGridCellStyle {
  QColor back;
  QColor fore;
  std::optional<QFont> font;
  int alignment = 0;   // Qt::Alignment bits; 0 = the column's
  int textStyle = -1;  // 0 flat, 1 raised, 2 inset; -1 = the grid's
  bool isEmpty() const {
    return !back.isValid() && !fore.isValid() && !font && alignment == 0 && textStyle < 0;
  }
};

// Holds the whole grid and presents its scrolling part to the view: view
// row r is grid row fixedRows + r, view column c is grid column fixedCols + c.
class OGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit OGridModel(QObject *parent = nullptr);

  int rows() const { return int(m_rows.size()); }
  int cols() const { return m_cols; }
  void setRows(int n);
  void setCols(int n);
  int fixedRows() const { return m_fixedRows; }
  int fixedCols() const { return m_fixedCols; }
  void setFixedRows(int n);
  void setFixedCols(int n);

  QString text(int row, int col) const;
  // The same text, not copied; it holds until the cell is next written.
  const QString &cellText(int row, int col) const;
  void setText(int row, int col, const QString &text);
  // A row's texts as one list shared with the grid (no text copied; the
  // grid's row is copied only when it is next written): empty for a row
  // with no cell written.
  QStringList rowTexts(int row) const;
  // Inserts a row at index (at the end when index < 0 or past it), filling
  // its cells from tab-separated text.
  void insertRowText(int index, const QString &tabText);
  void removeGridRow(int row);

  QVariant rowData(int row) const;
  void setRowData(int row, const QVariant &data);

  OGridCellStyle cellStyle(int row, int col) const;
  // Whether the cell has a colour, font or alignment of its own.
  bool hasCellStyle(int row, int col) const;
  void setCellBack(int row, int col, const QColor &color);
  void setCellFore(int row, int col, const QColor &color);
  void setCellFont(int row, int col, const QFont &font);
  void setCellAlignment(int row, int col, Qt::Alignment alignment);
  void setCellTextStyle(int row, int col, int style);
  Qt::Alignment colAlignment(int col) const;
  void setColAlignment(int col, Qt::Alignment alignment);
  bool rowHidden(int row) const;
  void setRowHiddenFlag(int row, bool hidden);
  // Rows hidden or given a height: what the view is told again after a
  // reset. None, and there is nothing to go through.
  int laidOutRowCount() const { return m_laidOutRows; }
  // Twips; -1 = the default height.
  int rowHeightTwips(int row) const;
  void setRowHeightTwips(int row, int twips);
  // Row fitting remembers, per row, the measuring round and the pixel height
  // it was fitted to; a change of the row's text, font or alignment forgets it.
  bool rowFitHolds(int row, quint64 round, int px) const;
  void setRowFitted(int row, quint64 round, int px);
  // Changes with what every row's measure depends on in the model (columns,
  // fixed rows and columns, column alignment).
  quint64 shapeVersion() const { return m_shapeVersion; }
  // Sorts the rows below the fixed ones by one column; numbers as numbers.
  // Stable: equal rows keep the order they have (sorts run key by key from
  // the last build up several keys).
  void sortRows(int col, Qt::SortOrder order);
  // The same by up to three keys, the first deciding first; a key outside
  // the columns is left out. Rows equal in every key keep the order they
  // were added in (their loaded order), whatever earlier sorts did.
  void sortRows(const std::vector<OGridSortKey> &keys);

  // Deferred rows: a row left unwritten gets its texts from the row writer
  // the first time one of its cells is read or written, or before the grid
  // is worked on as a whole (a sort, a row added or removed, the columns
  // changed). The writer is called with the grid row and the key the row
  // was deferred with and writes it with setText; since nothing could see
  // the row before, the view is not told of those writes. So filling many
  // rows costs what the rows read or shown cost.
  void setRowWriter(std::function<void(int row, int key)> writer);
  void deferRow(int row, int key);
  bool rowDeferred(int row) const;
  // The key a row was deferred with; -1 for a row written.
  int deferredKey(int row) const;
  int deferredRowCount() const { return m_deferredCount; }
  void writeDeferredRows();
  // Forgets the writer and the rows left to it, unwritten (for a writer
  // that goes away before the grid).
  void dropRowWriter();

  // While off, changes are silent and the view is told once when it is on.
  void setBatch(bool on);
  bool inBatch() const { return m_batch; }

  int viewRow(int row) const { return row - m_fixedRows; }
  int viewCol(int col) const { return col - m_fixedCols; }

  // QAbstractItemModel
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  std::function<bool(int row, int col)> canEdit;

  // --- Check-box and picture cells: columns whose cells take no typing ---
  void setColTakesNoText(int col, bool on);
  bool colTakesNoText(int col) const;
  // ---

 signals:
  // Emitted after a structural change, so the view can reapply hidden rows,
  // widths and heights held here.
  void layoutReapplyNeeded();

 private:
  struct Row {
    QStringList cells;  // empty until a cell is written; shared with copies
    QVariant data;
    std::unique_ptr<std::map<int, OGridCellStyle>> styles;
    bool hidden = false;
    int heightTwips = -1;
    quint64 seq = 0;  // when the row was added: the loaded order
    bool fitted = false;
    quint64 fitRound = 0;
    int fitPx = -1;
    int deferKey = -1;  // >= 0: the texts are the row writer's, not written yet
  };
  static bool laidOut(const Row &r) { return r.hidden || r.heightTwips >= 0; }
  // Writes a deferred row (a read of one of its cells may do it).
  void writeRow(int row) const;
  QVariant cellRole(int row, int col, int role) const;
  OGridCellStyle &styleRef(int row, int col);
  void sortBy(const std::vector<OGridSortKey> &keys, bool tieOnLoadedOrder);
  void cellChanged(int row, int col);
  void resetNow();

  std::vector<Row> m_rows;
  int m_cols = 0;
  int m_fixedRows = 0;
  int m_fixedCols = 0;
  std::vector<Qt::Alignment> m_colAlign;
  bool m_batch = false;
  bool m_dirty = false;
  quint64 m_nextSeq = 0;
  quint64 m_shapeVersion = 0;
  std::function<void(int, int)> m_rowWriter;
  int m_deferredCount = 0;
  int m_writingRow = -1;
  int m_laidOutRows = 0;
  std::vector<char> m_noTextCols;  // check-box and picture columns
};

class OGrid : public QTableView {
  Q_OBJECT
 public:
  explicit OGrid(QWidget *parent = nullptr);
  ~OGrid() override;

  OGridModel *gridModel() const { return m_model; }

  // The grid's family, as the find dialog walks it: a flex grid every row
  // and column from 0; a spread its data rows and columns from 1 with the
  // column headers in row 0 and the row headers in column 0. Windows set
  // Spread on their spd... grids.
  enum class Family { Flex, Spread };
  Family family() const { return m_family; }
  void setFamily(Family family) { m_family = family; }

  int rows() const { return m_model->rows(); }
  void setRows(int n);
  int cols() const { return m_model->cols(); }
  void setCols(int n);
  int fixedRows() const { return m_model->fixedRows(); }
  void setFixedRows(int n);
  int fixedCols() const { return m_model->fixedCols(); }
  void setFixedCols(int n);

  QString textMatrix(int row, int col) const { return m_model->text(row, col); }
  void setTextMatrix(int row, int col, const QString &text) { m_model->setText(row, col, text); }
  void addItem(const QString &tabText, int index = -1);
  void removeItem(int row);
  QVariant rowData(int row) const { return m_model->rowData(row); }
  void setRowData(int row, const QVariant &data) { m_model->setRowData(row, data); }
  QVariant colData(int col) const;
  void setColData(int col, const QVariant &data);

  bool isRowHidden(int row) const { return m_model->rowHidden(row); }
  void setRowHidden(int row, bool hidden);
  bool isColHidden(int col) const;
  void setColHidden(int col, bool hidden);

  // Sizes in twips.
  int colWidth(int col) const;
  void setColWidth(int col, int twips);
  int rowHeight(int row) const;
  void setRowHeight(int row, int twips);
  void setRowHeightMin(int twips);
  void autoSizeCols(int firstCol, int lastCol);
  void autoSizeRows(int firstRow, int lastRow);
  // The last column takes the width left over.
  void setExtendLastCol(bool on);

  // Styles over the block of cells from (row1, col1) to (row2, col2).
  void setCellBackColor(int row1, int col1, int row2, int col2, const QColor &color);
  QColor cellBackColor(int row, int col) const { return m_model->cellStyle(row, col).back; }
  void setCellForeColor(int row1, int col1, int row2, int col2, const QColor &color);
  void setCellFont(int row1, int col1, int row2, int col2, const QFont &font);
  void setCellAlignment(int row1, int col1, int row2, int col2, Qt::Alignment alignment);
  // Texts of the cells drawn flat (0), raised (1) or inset (2); -1 as the
  // grid draws its cells.
  void setCellTextStyle(int row1, int col1, int row2, int col2, int style);
  Qt::Alignment colAlignment(int col) const { return m_model->colAlignment(col); }
  void setColAlignment(int col, Qt::Alignment alignment);
  // A Qt input mask for the cell editor of the column.
  void setColEditMask(int col, const QString &mask);
  QString colEditMask(int col) const;
  // What the cell editor of the column accepts: the whole text must match
  // (an empty pattern accepts anything). Unlike a mask, it keeps blanks.
  void setColEditPattern(int col, const QString &pattern);
  QString colEditPattern(int col) const;
  // How cell texts are drawn (the cell keeps its text); null draws them as
  // they are.
  void setDisplayText(std::function<QString(const QString &)> map);

  // The current cell; -1 where there is none.
  int row() const;
  int col() const;
  void setCurrentCell(int row, int col);
  // The selected block, from (row1, col1) to (row2, col2); the current cell
  // when nothing more is selected.
  void selectRange(int row1, int col1, int row2, int col2);
  void selectedRange(int *row1, int *col1, int *row2, int *col2) const;
  QList<int> selectedRows() const;
  // Whether the selection is drawn.
  void setHighlight(bool on);
  bool highlight() const { return m_highlight; }

  void sort(int col, Qt::SortOrder order);
  void sort(const std::vector<OGridSortKey> &keys);
  void setSortOnHeaderClick(bool on) { m_sortOnHeader = on; }
  // Whether a click on the corner cell selects every cell (the default).
  void setCornerSelectsAll(bool on) { m_cornerSelectsAll = on; }

  // The cell under a point of the viewport's parent (the grid widget), in
  // grid numbers; fixed cells included; -1 outside.
  void cellAt(const QPoint &pos, int *row, int *col) const;
  int mouseRow() const { return m_mouseRow; }
  int mouseCol() const { return m_mouseCol; }

  void setEditable(bool on);
  bool startEdit(int row, int col);
  // The open cell editor when it is single-line, or null.
  QLineEdit *cellEditor() const;
  // The open cell editor, single- or multi-line, or null.
  OGridCellEdit *cellEdit() const;
  // Refuses an edit when it returns false.
  void setEditFilter(std::function<bool(int row, int col)> filter);
  // The column's cells are edited on several lines.
  void setColEditMultiLine(int col, bool on);
  bool colEditMultiLine(int col) const;
  // While edited, a held character is shown as another (an invisible
  // control character as a mark); a null held character maps nothing.
  void setEditDisplayMap(QChar held, QChar shown);
  // Sees every key of an open cell editor before the editor does, with the
  // cell's grid row and column: a KeyPress, and a ShortcutOverride that it
  // may claim so that the key reaches the editor instead of a shortcut.
  // True takes the key (the editor never sees it; a ShortcutOverride is
  // claimed). While it runs the editor stays open when the focus leaves it
  // (a modal window opened from a key).
  void setEditKeyHandler(std::function<bool(int row, int col, QKeyEvent *event)> handler);
  // Whether a press on the row header selects the row (the default); off,
  // it only reports the press (fixedCellClicked).
  void setRowHeaderSelects(bool on);

  void setRedraw(bool on);
  bool redraw() const { return m_redraw; }

  // Free merge per column: in a merged column a cell equal to the shown
  // cell above it is drawn as part of it (no text, no line between).
  void setColMerge(int col, bool on);
  bool colMerge(int col) const;
  // Grid lines drawn by the grid itself: style 0 none, 1 all, 4 horizontal
  // only, 8 vertical only (any other style is kept and drawn as 1); width
  // in pixels. Until set, the view's own grid.
  void setGridLines(int style, int width, const QColor &color);
  int gridLineStyle() const { return m_lineStyle; }
  int gridLineWidth() const { return m_lineWidth; }
  QColor gridLineColor() const { return m_lineColor; }
  // Texts drawn flat (0), raised (1) or inset (2): the normal cells', and
  // the fixed cells'.
  void setTextStyle(int style);
  int textStyle() const { return m_textStyle; }
  void setFixedTextStyle(int style);
  int fixedTextStyle() const { return m_fixedTextStyle; }
  // The colour of the border drawn around the grid.
  void setSheetBorder(const QColor &color);
  QColor sheetBorder() const { return m_border; }

  // List cells. A column's list "#0;不排序|#1;升序" keeps the chosen item's
  // code in the cell and shows its text (a cell holding no item's code
  // shows what it holds); a list "a|b" keeps the chosen text; "..." makes
  // ellipsis-button cells: the button reports cellButtonClicked and nothing
  // is typed into them. Empty: plain cells.
  void setColComboList(int col, const QString &list);
  QString colComboList(int col) const;
  // The text a cell shows: a coded list's item text for its code.
  QString cellShownText(int row, int col) const;
  // The list of one cell's edit, asked as the cell's editor opens and when
  // the current cell is drawn; when not empty it stands for the column's.
  // An item chosen from it puts its text into the cell, "#" code or not.
  void setEditComboList(std::function<QString(int row, int col)> list);
  // The list that holds for the cell (the edit's, else the column's).
  QString comboListFor(int row, int col) const;
  // Opens the list of an editable list cell, or clicks the button of an
  // ellipsis cell; false for any other cell. F4 and Alt+Down on the current
  // cell do it (Space too on an ellipsis cell), and so does a click on the
  // button drawn in the current cell.
  bool dropDown(int row, int col);

  // The fixed cells' own grid lines (styles as setGridLines); until set
  // (and with flat texts), the header draws them as its style does.
  void setFixedGridLines(int style, const QColor &color);
  int fixedGridLineStyle() const { return m_fixedLineStyle; }
  QColor fixedGridLineColor() const { return m_fixedLineColor; }

  // --- Check-box and picture cells (ogridcells.cpp) ---
  // A check-box column draws each of its cells as a box, ticked when the
  // cell holds "1" and clear for any other text, and shows no text; with
  // toggles on, a click on a cell or Space on the current cell makes "1"
  // "0" and anything else "1" and reports cellToggled (before the click's
  // cellClicked). A picture column draws its picture in every cell below
  // the fixed rows and no text; a click on one is an ordinary cellClicked.
  // Neither kind takes typing. setColPlain makes the column's cells text
  // cells again.
  enum class CellKind { Text, CheckBox, Picture };
  void setColCheckBox(int col, bool toggles = true);
  void setColPicture(int col, const QIcon &picture);
  void setColPlain(int col);
  CellKind colCellKind(int col) const;
  bool colCheckToggles(int col) const;
  bool cellChecked(int row, int col) const;
  void setCellChecked(int row, int col, bool checked);
  // ---

 signals:
  void afterSort(int col, Qt::SortOrder order);
  // The ellipsis button of a cell was clicked.
  void cellButtonClicked(int row, int col);
  void cellClicked(int row, int col);
  // A click on a header cell: on the column header (row = its last shown
  // fixed row), the row header (col = its last shown fixed column) or the
  // corner (both).
  void fixedCellClicked(int row, int col);
  void cellDoubleClicked(int row, int col);
  void currentCellChanged(int row, int col);
  // The current cell was left for another (emitted before
  // currentCellChanged), with the grid numbers it had.
  void cellLeft(int row, int col);
  // The cell editor is closing; cellEdit() still answers for it.
  void editFinished(int row, int col);
  // The cell editor's text changed (typed, or set by a handler; not when
  // the editor is filled from its cell).
  void editTextChanged(int row, int col);
  // A check-box cell was ticked or cleared by a click or Space.
  void cellToggled(int row, int col);

 protected:
  // While autoSizeCols sizes a column: the rows the view measures, in its
  // order, each text of a cell without a style of its own measured once.
  int sizeHintForColumn(int column) const override;
  // While autoSizeRows sizes rows: a row whose every cell is a plain
  // one-line text that fits its column takes the height measured once for
  // texts drawn in the same fonts; any other row is the view's own measure.
  int sizeHintForRow(int row) const override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void changeEvent(QEvent *event) override;

 private:
  void reapplyLayout();
  void updateHeaders();
  struct Col {
    int widthTwips = -1;
    bool hidden = false;
    QVariant data;
    QString mask;
    QString pattern;
    bool multiLine = false;
    bool merge = false;
    QString list;
    QHash<QString, QString> shown;  // a coded list's texts by code
  };
  // Where the current cell's drop or ellipsis button is drawn (viewport
  // pixels); empty when it has none.
  QRect cellButtonRect(const QModelIndex &index) const;
  bool cellEditable(int row, int col) const;
  Col &colRef(int col);
  void headerPress(Qt::Orientation o, int section);

  OGridModel *m_model;
  Family m_family = Family::Flex;
  std::vector<Col> m_colInfo;
  int m_rowHeightMin = 0;
  bool m_highlight = true;
  bool m_redraw = true;
  // A row shown or hidden while redrawing was off: the view follows every
  // row's flag when redrawing comes back on.
  bool m_rowsHiddenInBatch = false;
  bool m_extendLast = false;
  bool m_sortOnHeader = false;
  bool m_cornerSelectsAll = true;
  QPointer<QWidget> m_corner;
  int m_mouseRow = -1;
  int m_mouseCol = -1;
  QPointer<QWidget> m_editor;
  QPointer<OGridCellEdit> m_cellEdit;
  QPointer<OGridCellEdit> m_closingEdit;
  QChar m_editHeld;
  QChar m_editShown;
  std::function<bool(int, int, QKeyEvent *)> m_editKey;
  int m_inEditKey = 0;
  std::function<QString(const QString &)> m_displayText;
  int m_lineStyle = -1;
  int m_lineWidth = 1;
  QColor m_lineColor;
  int m_textStyle = 0;
  QColor m_border;
  int m_fixedLineStyle = -1;
  int m_fixedTextStyle = 0;
  QColor m_fixedLineColor;
  std::function<QString(int, int)> m_editList;
  bool m_dropOnOpen = false;
  // While a column is sized to its contents: the measure of each text of
  // its cells that have no style of their own (they measure alike).
  QHash<QString, QSize> *m_textSizes = nullptr;
  bool m_sizingCol = false;
  struct RowFit;
  RowFit *m_rowFit = nullptr;  // while autoSizeRows measures
  int rowHeaderHint(int viewRow) const;
  // What a row's fitted height depends on beyond the row itself; a change
  // starts a new measuring round, so every row is measured again.
  struct FitEnv {
    int firstShownCol = 0;
    int lastShownCol = 0;
    int cols = 0;
    int fixedCols = 0;
    quint64 shape = 0;
    quint64 display = 0;
    QFont font;
    QFont headerFont;
    bool headerHidden = false;
    int headerMin = 0;
    int headerMax = 0;
    int headerWidth = 0;
    bool wrap = false;
    bool grid = false;
    int elide = 0;
    QSize icon;
    int precision = 0;
    const QStyle *style = nullptr;
    const QAbstractItemDelegate *delegate = nullptr;
    qreal dpr = 1;
    int dpi = 0;
    std::vector<int> colPx;
    bool operator==(const FitEnv &) const = default;
  };
  quint64 fitRound();
  FitEnv m_fitEnv;
  quint64 m_fitRound = 0;
  quint64 m_displayVersion = 0;
  bool m_fitEnvSet = false;

  // --- Check-box and picture cells (ogridcells.cpp) ---
  struct CellKindInfo {
    CellKind kind = CellKind::Text;
    bool toggles = false;
    QIcon picture;
  };
  std::map<int, CellKindInfo> m_cellKinds;
  const CellKindInfo *cellKindInfo(int col) const;
  // Draws a check-box or picture cell (the delegate's style option).
  void initCellKindOption(QStyleOptionViewItem *option, int row, int col) const;
  // Toggles a check-box cell of a toggling column; false for other cells.
  bool toggleCheckCell(int row, int col);
  // ---

  friend class OGridDelegate;
  friend class OGridHeader;
};

}  // namespace orvelt::ui
