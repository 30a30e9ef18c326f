#pragma once
// The editor grid: the shown record as four columns (name, tag, indicators,
// data) with the leader in row 1 and one row per field from row 2, the
// accessors and row operations every editor command works through, and the
// conversion between the grid and the record in GBK widths or UTF-16 bytes.
//
// One EditorGrid serves one grid. It runs on an OGrid (the record window's
// vsfBM, with vsfHeight beside it for measuring row heights) or, for the
// windows that only re-encode records and for benchmarks, on an OGridModel
// that no view shows. What it reads of its window comes through EditorHost.
//
// Hosting it in the record window:
//   - frmMarcBrowse derives from EditorHost and answers from its own members
//     (m_iEditMode, m_typCurMarc, m_iMarcFormat, m_arrMarc(m_iCurMarc) and
//     m_arrMarcDeleted for the browse colour, the caption, blnMARCPaste) and
//     forwards setEditToolState to its subSetEditToolState.
//   - It creates vsfBM and vsfHeight, then one EditorGrid over them, and
//     calls subInitEditGrid once from InitForm. Its members of the same
//     names (subRecordToGrid, intGridToRecord, intGridToRecordUnicode,
//     subSetGridColors, subCommitEditText, the accessors) call the
//     EditorGrid's.
//   - subArrangeLayout calls subFitDataColumn after it has sized vsfBM, so
//     the data column takes the width left and vsfHeight follows it.
//   - When another record is shown (subShowRecordAt, MARC_BROWSE_Edit) the
//     window calls subRecordToGrid with the record, then subSetGridColors
//     after it has changed m_iEditMode.
// Windows that only re-encode records hold a GridConversion (below) with the
// profile of their window instead.
//
// The conversion itself is the record codec (marc/marccodec.h): the grid
// hands it its rows and takes its rows from it, so the editor and the files
// count a record the same way.
//
// Row and column numbers are the grid's own (row 0 the fixed top row,
// column 0 the fixed name column). A row outside 0 .. Rows-1 changes
// nothing: readers give "" and the operations that return a number -1.
//
// Data text in the grid is in display form: the subfield delimiter 0x1F is
// held as the display delimiter (g_intSubIdRep, default 31, so by default
// the delimiter itself); only the conversion swaps the two. The view draws
// a 0x1F as a visible mark while the cell text keeps the character.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <utility>

#include "marc/marccodec.h"
#include "marc/marcrecord.h"
#include "platform/ui/ogrid.h"

namespace orvelt::editor {

// Columns of the grid.
enum : int { ColName = 0, ColTag = 1, ColInd = 2, ColData = 3, GridCols = 4 };
inline constexpr int LeaderRow = 1;
inline constexpr int FirstFieldRow = 2;

// Widths in twips of the name, tag and indicator columns; the data column
// takes the rest less kGridWidthMargin.
inline constexpr int kNameColTwips = 2000;
inline constexpr int kTagColTwips = 480;
inline constexpr int kIndColTwips = 360;
inline constexpr int kGridWidthMargin = 80;

// Back colour of marked rows, and the four state colours.
inline const QColor kMarkColour{255, 225, 225};
inline const QColor kEditCatalogueColour{240, 251, 255};  // editing a catalogue or authority record
inline const QColor kEditOtherColour{255, 255, 255};      // editing a pool or file record
inline const QColor kBrowseDeletedColour{192, 192, 192};  // browsing a record deleted here
inline const QColor kBrowseColour{255, 251, 240};

// How the visible mark for the delimiter is drawn.
inline constexpr char16_t kDelimiterMark = u'\u25BC';  // ▼

// What the grid reads of its window. The record window answers from its
// members; EditorValues answers from plain fields.
class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // m_iEditMode: 0 browsing, 1 editing, 2 simple cataloguing.
  virtual int editMode() const = 0;
  virtual void setEditMode(int mode) = 0;
  // m_typCurMarc: names of inserted rows, the edit colour, the use flag.
  virtual const typMarcRecord &currentRecord() const = 0;
  // m_iMarcFormat, for the field rules of a new row.
  virtual int marcFormat() const = 0;
  // The browse colour: kind of the shown list entry (m_arrMarc(m_iCurMarc);
  // -1 when there is none) and whether it was deleted in this window.
  virtual int shownEntryKind() const = 0;
  virtual bool shownEntryDeleted() const = 0;
  // The window caption and blnMARCPaste, for the new-record stamps.
  virtual QString caption() const = 0;
  virtual bool marcPasted() const = 0;
  // subSetEditToolState (key, on): the Save or Audit button after a deletion.
  virtual void setEditToolState(const QString &key, bool on) = 0;
  // The grid's text changed: a cell, a row inserted or removed, by any
  // command (not the fill from a record, nor the record length that a
  // rebuild writes into the leader).
  virtual void gridEdited() {}
};

// A host made of plain values, for windows without a record window's state
// and for tests.
struct EditorValues : EditorHost {
  int iEditMode = 0;
  const typMarcRecord *record = nullptr;  // the current record; an empty one when null
  int iMarcFormat = 0;
  int iShownKind = -1;
  bool bShownDeleted = false;
  QString strCaption;
  bool bMarcPasted = false;
  std::function<void(const QString &, bool)> onToolState;

  int editMode() const override { return iEditMode; }
  void setEditMode(int mode) override { iEditMode = mode; }
  const typMarcRecord &currentRecord() const override;
  int marcFormat() const override { return iMarcFormat; }
  int shownEntryKind() const override { return iShownKind; }
  bool shownEntryDeleted() const override { return bShownDeleted; }
  QString caption() const override { return strCaption; }
  bool marcPasted() const override { return bMarcPasted; }
  void setEditToolState(const QString &key, bool on) override {
    if (onToolState) onToolState(key, on);
  }
};

// Which line breaks of a data cell the conversion drops (the record window:
// every CR and every LF).
using LineBreakRule = orvelt::marc::LineBreakRule;

// The windows that pass records through a grid of their own.
enum class GridWindow {
  RecordWindow,     // frmMarcBrowse
  WorkSpace,        // frmWorkSpace: export of a work space, UTF-16 units
  WorkSpaceCreate,  // frmWorkSpaceCreate: a work space from a UTF-16 file, GBK units
  NetSearch,        // frmNetSearch: records found by ISBN, UTF-16 units
  CheckAuto,        // frmCheckAuto: vendor-record acceptance, GBK units
  MarcUnicode,      // frmMarcUnicode: the MARC export's UTF-16 units
  ExtMarcTrans,     // frmExtMarcTrans: external file into the pool, GBK units
  Utf8MarcTrans,    // frmUTF8MarcTrans: UTF-8 file to UTF-16, UTF-16 units
};

// What one window's conversion does beyond the common algorithm.
struct GridProfile {
  GridWindow window = GridWindow::RecordWindow;
  // Filling applies the state colour and sizes the rows to the data.
  bool fillColours = true;
  // The build-only flag 0 stamps; without it the flag is ignored.
  bool stamps = true;
  // The new-record stamp test looks at blnMARCPaste.
  bool pasteTest = true;
  // The rebuild derives the header's language and country from the grid.
  bool langCountry = true;
  // The rebuild first writes back an open cell editor.
  bool commit = true;
  LineBreakRule lineBreaks = LineBreakRule::AllBreaks;
  // The EditMode setting, for LineBreakRule::PairsBySetting.
  int editMode = 0;
  // The grid holds the delimiter in the user's display form. Off, it holds
  // 0x1F itself, so that a character of a record's own text equal to the
  // display delimiter stays text on its way through.
  bool displayDelimiter = true;

  // The window's profile; editMode -1 takes the EditMode setting read at
  // start-up.
  static GridProfile forWindow(GridWindow window, int editMode = -1);
};

// Where the stamps take the server's date and time ("yyyy-mm-ddhh:mm:ss",
// "" when it cannot be read), the worker number and the institution code.
// Each is varGetSysValue 0, varGetSysValue 4 and system parameter 14 unless
// replaced (tests give a fixed clock).
struct StampSource {
  std::function<QString()> serverDateTime;
  std::function<QString()> workerNo;
  std::function<QString()> institutionCode;
};
StampSource defaultStampSource();

// The undo record of the window's last field deletion, cut or paste:
// kind 0 none, 3 fields deleted, 4 cut, 5 pasted. Kinds 3 and 4: the fields
// removed (display form) and the row each had, from the highest row to the
// lowest. Kind 5: each pasted field as it was inserted and its new row, in
// paste order; undoing it removes a row only while it still holds that
// field. The record window empties it whenever the grid is filled from a
// record (another record shown, the editor left).
struct typUndoRecord {
  int intKind = 0;
  QVector<typMarcFieldEntry> arrFields;
  QVector<int> arrRows;
  void clear() {
    intKind = 0;
    arrFields.clear();
    arrRows.clear();
  }
};

class EditorGrid {
 public:
  // On the window's grids (vsfHeight may be null).
  EditorGrid(EditorHost &host, ui::OGrid *vsfBM, ui::OGrid *vsfHeight,
             GridProfile profile = GridProfile::forWindow(GridWindow::RecordWindow));
  // On a model of its own that no view shows.
  explicit EditorGrid(EditorHost &host,
                      GridProfile profile = GridProfile::forWindow(GridWindow::RecordWindow));
  ~EditorGrid();
  EditorGrid(const EditorGrid &) = delete;
  EditorGrid &operator=(const EditorGrid &) = delete;

  ui::OGridModel *model() const { return m_model; }
  ui::OGrid *view() const { return m_view; }
  const GridProfile &profile() const { return m_profile; }
  void setStampSource(StampSource source) { m_stamps = std::move(source); }
  const StampSource &stampSource() const { return m_stamps; }
  // The character the grid holds for 0x1F.
  QChar displayDelimiter() const;

  int rows() const;

  // --- set-up ---
  // Both grids: widths, alignments, edit rules, wrap, font, visibility;
  // leaves the window in browse mode.
  void subInitEditGrid();
  // The data column takes the grid's width less the other columns; the
  // measuring grid's column 1 follows.
  void subFitDataColumn();

  // --- cells ---
  void subSetGridName(int row, const QString &text);
  void subSetGridTag(int row, const QString &text);
  QString varGetGridTag(int row) const;
  void subSetGridInd(int row, const QString &text);
  QString varGetGridInd(int row) const;
  void subSetGridData(int row, const QString &text);
  // The data cell as the profile's line-break rule leaves it (the record
  // window: every CR and LF removed).
  QString strGetGridData(int row) const;
  int intFindGridRow(const QString &tag) const;
  bool blnGridRowTagIs(int row, const QString &tag) const;

  // --- rows ---
  // Inserts the field (display form) after row, or by tag order when row is
  // 0; row is left holding the row after which it went. The new row, or -1.
  int intInsertGridField(const typMarcFieldEntry &entry, int &row);
  int MARC_EDIT_InsertFieldBlank();
  int subDeleteGridRow(int row);
  // Without a tag the marked rows go, into the undo record; with one, every
  // row of that tag. The leader row stays.
  int MARC_EDIT_DeleteFields(const QString &strField = QString());
  static typMarcFieldEntry typParseFieldText(const QString &text);

  // --- the cell editor ---
  // An open editor's text goes into the current cell, even when emptied;
  // with no editor open nothing changes.
  int subCommitEditText();
  int subSaveEditText();
  int subSelectLeaderCell();
  // Selects the value of the subfield around the caret in the open editor.
  void subSelectSubFieldText();
  // The selection subSelectSubFieldText makes in a text with the caret at
  // 0-based offset caret: 0-based start and length.
  static std::pair<int, int> selectSubFieldRange(const QString &text, int caret, QChar delimiter);

  // --- marks and colours ---
  int subMarkGridRow(int row);
  int subUnmarkGridRow(int row);
  bool blnIsGridRowMarked(int row) const;
  void subSetGridColors();
  QColor stateColour() const;
  void subAutoSizeDataCol();
  // The height in twips a data text takes at the data column's width,
  // measured in vsfHeight (0 without it).
  int intMeasureDataHeight(const QString &text);

  // --- the grid subfield cursor ---
  void subResetGridCursor();
  QString strGetGridSubField(const QString &spec);
  QString MARC_EDIT_FindSubFieldInField(int row, const QString &code);
  int gridCursorRow() const { return m_iGridCursorRow; }
  // Where the next read starts (m_iGridCursorRow), the position left.
  void setGridCursorRow(int row) { m_iGridCursorRow = row; }
  int gridCursorPos() const { return m_iGridCursorPos; }

  // Indicators and mandatory subfield codes of the row's tag from the field
  // rules of the host's format.
  void subFillFieldSkeleton(int row);

  // --- conversion ---
  void subRecordToGrid(const typMarcRecord &record);
  // Rebuilds record from the grid in GBK widths (intUnicode 0). Flag 0
  // stamps first (where the profile stamps). 0, or -1 with a message and
  // the record unchanged: the server date cannot be read for the stamps, or
  // a field, a start or the record does not fit ISO 2709's widths.
  int intGridToRecord(typMarcRecord &record, int intBuildOnly);
  // The same in UTF-16 bytes (intUnicode -1).
  int intGridToRecordUnicode(typMarcRecord &record, int intBuildOnly);
  // The builders, each on its own: data, then directory, then leader (which
  // reads the directory entries the directory step stored).
  QString strBuildData(typMarcRecord &record);
  QString strBuildDirectory(typMarcRecord &record);
  QString strBuildLeader(typMarcRecord &record);
  QString strBuildDataUnicode(typMarcRecord &record);
  QString strBuildDirectoryUnicode(typMarcRecord &record);
  QString strBuildLeaderUnicode(typMarcRecord &record);
  void subSetHeaderLangCountry(typMarcRecord &record);

  // --- undo ---
  typUndoRecord &undo() { return m_typUndo; }
  void subRecordUndo(int kind) { m_typUndo.intKind = kind; }

 private:
  void setShape(int rows);
  QString cell(int row, int col) const;
  void setCell(int row, int col, const QString &text);
  bool validRow(int row) const;
  int currentRow() const;
  int currentCol() const;
  void setCurrentCell(int row, int col);
  QString fieldName(const QString &tag, const typMarcRecord &record) const;
  bool build(bool utf16, const QString &marcType, orvelt::marc::MarcBuilt &out) const;
  int gridToRecord(typMarcRecord &record, int intBuildOnly, bool utf16);
  int applyStamps(typMarcRecord &record, bool utf16);
  void paintRows(int firstRow, int lastRow, const QColor &colour);
  void setBackground(const QColor &colour);

  EditorHost &m_host;
  GridProfile m_profile;
  StampSource m_stamps;
  QPointer<ui::OGrid> m_view;
  QPointer<ui::OGrid> m_height;
  ui::OGridModel *m_model = nullptr;
  std::unique_ptr<ui::OGridModel> m_ownModel;
  int m_iGridCursorRow = 1;
  int m_iGridCursorPos = 1;
  int m_curRow = -1;  // the current cell when no view shows the grid
  int m_curCol = -1;
  // Set while the grid is filled from a record: no edit notices.
  bool m_filling = false;
  QColor m_background;
  typUndoRecord m_typUndo;
  // The header's stamps, written once the record has been built.
  QString m_pendingCataDate;
  QString m_pendingCataOper;
};

// One window's conversion on a grid model of its own, for windows that only
// re-encode records (no view, no stamps where the profile has none).
class GridConversion {
 public:
  explicit GridConversion(GridWindow window, int editMode = -1);
  explicit GridConversion(GridProfile profile);

  void subRecordToGrid(const typMarcRecord &record);
  int intGridToRecord(typMarcRecord &record, int intBuildOnly = 1);
  int intGridToRecordUnicode(typMarcRecord &record, int intBuildOnly = 1);

  EditorGrid &grid() { return m_grid; }
  EditorValues &values() { return m_values; }

 private:
  EditorValues m_values;
  EditorGrid m_grid;
};

}  // namespace orvelt::editor
