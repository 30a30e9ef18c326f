#pragma once
// Finding a text in the cells of grids, without widgets: what the find
// dialog walks (a grid seen as its counts, hidden rows and columns and cell
// texts), the two grid families, the directions, the match rules and the
// state a find keeps from one press of its button to the next.
//
// The cells are read, never visited through the grid's current cell, so a
// search moves nothing and fires nothing; the caller makes a hit current.

#include <QString>
#include <QVector>

namespace orvelt::aids {

// Flex: every row and column from 0, fixed ones included. Spread: the data
// rows 1 .. rows - 1 and columns 1 .. cols - 1, the column headers in row 0
// and the row headers in column 0. None: not a grid; it never matches.
enum class FindGridFamily { None, Flex, Spread };

class FindGridSource {
 public:
  virtual ~FindGridSource() = default;
  virtual FindGridFamily family() const = 0;
  // Every row and column, the fixed ones included (a spread's MaxRows is
  // rows() - 1).
  virtual int rows() const = 0;
  virtual int cols() const = 0;
  virtual bool rowHidden(int row) const = 0;
  virtual bool colHidden(int col) const = 0;
  // The text as stored; it holds until the cell is next written.
  virtual const QString &cellText(int row, int col) const = 0;
};

// The search text, trimmed, ready for comparing with cells.
class FindMatcher {
 public:
  FindMatcher(const QString &text, bool whole, bool matchCase);
  // Without matchCase both texts are compared in upper case; whole asks for
  // the whole cell, otherwise the text anywhere in it. The cell is taken as
  // it is, blanks around it included.
  bool matches(const QString &cell) const;
  const QString &text() const { return m_text; }

 private:
  QString m_text;
  bool m_whole;
  bool m_matchCase;
};

bool blnCellMatches(const QString &cell, const QString &text, bool whole, bool matchCase);

struct FindCell {
  int row = -1;
  int col = -1;
  bool operator==(const FindCell &) const = default;
};

// Where a fresh search of the grid starts: (0, 0) toward the last cell,
// its last cell toward the first.
FindCell findStart(const FindGridSource &grid, bool towardLast);

// The first matching cell from start on in the direction. Flex: the start
// row whatever it is, then the rows not hidden; spread: every row, the
// column headers only in a start row 0; in both, hidden columns are passed
// over and a start column beyond either edge (the place after a hit at an
// edge) starts the row at that edge. A flex start row beyond the grid (left
// over from a larger one) ends the search of the grid; a spread one is
// passed over. *visited, when given, gets the cells compared.
bool blnFindInGrid(const FindGridSource &grid, FindCell start, bool towardLast,
                   const FindMatcher &matcher, FindCell *hit, qint64 *visited = nullptr);

// What one press of the find button did.
struct FindOutcome {
  enum Kind {
    Nothing,       // no grid to search: nothing happens, nothing is shown
    Hit,           // grid and cell say where
    EndSearched,   // the scope ended after hits: "已搜索指定区域！"
    EndNotFound,   // the scope ended without one: "未找到搜索文本！"
  };
  Kind kind = Nothing;
  int grid = -1;  // 0-based index into the list searched
  FindCell cell;
  // The text differed from the last hit's: it goes into the history.
  bool newText = false;
};

// The state of the find dialog between presses.
class GridFinder {
 public:
  // A new grid list: the next find starts at its first grid, with the
  // position and the pass kept. keep is the index in the new list of the
  // grid of the last hit (-1 when it is not there): a pass in progress goes
  // on in that grid; one whose grid is not in the list starts afresh.
  void setGridCount(int count, int keep = -1);
  int gridCount() const { return m_count; }

  // Finds the next match of text (trimmed here) over the grids, taken in
  // list order whatever the direction. A find during a pass continues from
  // the cell after the last hit (on its side of the direction), every later
  // grid from its own start. When the scope ends the next find starts a new
  // pass at the first grid and its start.
  FindOutcome findNext(const QVector<const FindGridSource *> &grids, const QString &text,
                       bool towardLast, bool whole, bool matchCase);
  // "取消": ends the pass; true when the text then goes into the history
  // (a pass was in progress and the trimmed text is not empty).
  bool cancel(const QString &text);

  // 1-based index of the grid the next find starts at; 0 with no grid.
  int gridIndex() const { return m_gridIndex; }
  FindCell position() const { return m_position; }
  bool inProgress() const { return m_inProgress; }
  QString lastText() const { return m_lastText; }

 private:
  int m_count = 0;
  int m_gridIndex = 0;
  FindCell m_position{0, 0};
  bool m_inProgress = false;
  QString m_lastText;
};

}  // namespace orvelt::aids
