#include "aids/core/findtext.h"

#include <algorithm>
#include <vector>

namespace orvelt::aids {

FindMatcher::FindMatcher(const QString &text, bool whole, bool matchCase)
    : m_text(matchCase ? text : text.toUpper()), m_whole(whole), m_matchCase(matchCase) {}

bool FindMatcher::matches(const QString &cell) const {
  if (m_matchCase) return m_whole ? cell == m_text : cell.contains(m_text);
  // Upper case, not case folding: the cell is compared as it reads in
  // capitals. toUpper() copies nothing when the cell has no small letter.
  const QString upper = cell.toUpper();
  return m_whole ? upper == m_text : upper.contains(m_text);
}

bool blnCellMatches(const QString &cell, const QString &text, bool whole, bool matchCase) {
  return FindMatcher(text, whole, matchCase).matches(cell);
}

FindCell findStart(const FindGridSource &grid, bool towardLast) {
  if (towardLast) return {0, 0};
  return {grid.rows() - 1, grid.cols() - 1};
}

namespace {

struct Walk {
  const FindGridSource &grid;
  const FindMatcher &matcher;
  std::vector<char> hiddenCols;
  qint64 visited = 0;

  Walk(const FindGridSource &g, const FindMatcher &m) : grid(g), matcher(m) {
    hiddenCols.resize(size_t(std::max(0, g.cols())));
    for (int c = 0; c < int(hiddenCols.size()); ++c) hiddenCols[size_t(c)] = g.colHidden(c);
  }
  int cols() const { return int(hiddenCols.size()); }

  // Columns from up to the last (forward) or from down to firstCol of the
  // row; a start outside firstCol .. the last column visits nothing of it
  // beyond the edge.
  bool row(int r, int from, bool forward, int firstCol, FindCell *hit) {
    const int last = cols() - 1;
    if (forward) {
      for (int c = std::max(from, firstCol); c <= last; ++c)
        if (cell(r, c, hit)) return true;
    } else {
      for (int c = std::min(from, last); c >= firstCol; --c)
        if (cell(r, c, hit)) return true;
    }
    return false;
  }
  bool cell(int r, int c, FindCell *hit) {
    if (hiddenCols[size_t(c)]) return false;
    ++visited;
    if (!matcher.matches(grid.cellText(r, c))) return false;
    *hit = {r, c};
    return true;
  }
};

}  // namespace

bool blnFindInGrid(const FindGridSource &grid, FindCell start, bool towardLast,
                   const FindMatcher &matcher, FindCell *hit, qint64 *visited) {
  FindCell found;
  bool ok = false;
  Walk w(grid, matcher);
  const int rows = grid.rows();
  const int last = w.cols() - 1;
  const int r = start.row;
  const int c = start.col;
  switch (grid.family()) {
    case FindGridFamily::None:
      break;
    case FindGridFamily::Flex:
      // A start row past the end (a position from a larger grid) ends the
      // search of this grid.
      if (r > rows - 1 || w.cols() == 0) break;
      if (towardLast) {
        ok = r >= 0 && w.row(r, c, true, 0, &found);
        for (int i = std::max(r + 1, 0); !ok && i < rows; ++i)
          if (!grid.rowHidden(i)) ok = w.row(i, 0, true, 0, &found);
      } else {
        ok = r >= 0 && w.row(r, c, false, 0, &found);
        for (int i = r - 1; !ok && i >= 0; --i)
          if (!grid.rowHidden(i)) ok = w.row(i, last, false, 0, &found);
      }
      break;
    case FindGridFamily::Spread:
      // The start row may hold the headers (row 0, from its corner cell);
      // the other rows are data: columns 1 on, hidden rows too.
      if (w.cols() == 0) break;
      if (towardLast) {
        ok = r >= 0 && r < rows && w.row(r, c, true, 0, &found);
        for (int i = std::max(r + 1, 1); !ok && i < rows; ++i) ok = w.row(i, 1, true, 1, &found);
      } else {
        ok = r >= 0 && r < rows && w.row(r, c, false, 1, &found);
        for (int i = std::min(r - 1, rows - 1); !ok && i >= 1; --i)
          ok = w.row(i, last, false, 1, &found);
      }
      break;
  }
  if (visited) *visited = w.visited;
  if (ok && hit) *hit = found;
  return ok;
}

void GridFinder::setGridCount(int count, int keep) {
  m_count = std::max(0, count);
  if (m_inProgress && keep >= 0 && keep < m_count) {
    m_gridIndex = keep + 1;
    return;
  }
  m_gridIndex = m_count > 0 ? 1 : 0;
  // The place of the last hit means nothing in another grid.
  if (m_inProgress) {
    m_inProgress = false;
    m_position = {0, 0};
  }
}

FindOutcome GridFinder::findNext(const QVector<const FindGridSource *> &grids,
                                 const QString &rawText, bool towardLast, bool whole,
                                 bool matchCase) {
  FindOutcome out;
  const QString text = rawText.trimmed();
  // An empty text would match the first cell visited.
  if (text.isEmpty()) return out;
  const bool continued = m_inProgress;
  if (m_inProgress && text != m_lastText) {
    // Another text goes on from the place of the last hit, as a new pass.
    out.newText = true;
    m_inProgress = false;
  }
  if (m_gridIndex > grids.size()) m_gridIndex = grids.isEmpty() ? 0 : 1;
  if (m_gridIndex == 0) return out;

  const FindMatcher matcher(text, whole, matchCase);
  for (int i = m_gridIndex - 1; i < grids.size(); ++i) {
    const FindGridSource *grid = grids[i];
    if (!grid) continue;
    const FindCell start =
        i == m_gridIndex - 1 && continued ? m_position : findStart(*grid, towardLast);
    FindCell hit;
    if (blnFindInGrid(*grid, start, towardLast, matcher, &hit)) {
      m_gridIndex = i + 1;
      m_lastText = text;
      m_inProgress = true;
      m_position = {hit.row, hit.col + (towardLast ? 1 : -1)};
      out.kind = FindOutcome::Hit;
      out.grid = i;
      out.cell = hit;
      return out;
    }
  }
  out.kind = m_inProgress ? FindOutcome::EndSearched : FindOutcome::EndNotFound;
  out.grid = int(grids.size()) - 1;
  m_lastText.clear();
  m_position = {0, 0};
  m_inProgress = false;
  // A new pass starts with the first grid, not the one of the last hit.
  m_gridIndex = 1;
  return out;
}

bool GridFinder::cancel(const QString &text) {
  const bool add = m_inProgress && !text.trimmed().isEmpty();
  m_inProgress = false;
  return add;
}

}  // namespace orvelt::aids
