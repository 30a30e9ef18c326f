/*
 * Turns a report document into pages of placed items: fills, lines and texts. A document is a list
 * of blocks, and the flow takes them in order, moving one vertical position down the page and
 * opening a new page when a line or row no longer fits. The eager entry point lays out every page
 * at once; the lazy one first records where each page begins, then lays out a page when it is
 * asked for and keeps the recent ones. That works as long as counting and drawing arrive at the
 * same heights, so both go through the same measuring code. The last function builds the document
 * of a grid report.
 */
#include "reports/core/reportpage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <list>
#include <mutex>

namespace orvelt::reports {

// ---- running texts ---------------------------------------------------------

bool RunningText::isBlank() const {
  // A text of blanks counts as blank too, and finishPage then places nothing for it.
  return left.trimmed().isEmpty() && centre.trimmed().isEmpty() && right.trimmed().isEmpty();
}

// The first two bars separate and later ones belong to the right part: "a|b|c|d" gives left "a",
// centre "b" and right "c|d". Without a bar the whole text is the left part.
RunningText RunningText::fromParts(const QString &parts) {
  RunningText t;
  t.pageNumbers = true;
  const QStringList p = parts.split(u'|');
  if (p.size() == 1) {
    t.left = p[0];
  } else {
    t.left = p[0];
    t.centre = p[1];
    if (p.size() > 2) t.right = p.mid(2).join(u'|');
  }
  return t;
}

RunningText RunningText::centred(const QString &text) {
  RunningText t;
  t.centre = text;
  return t;
}

// Takes the page number as printed, counted from 1, and replaces every "%d" in the part: "Page %d"
// on page 3 becomes "Page 3".
QString RunningText::part(int which, int page) const {
  QString s = which == 0 ? left : which == 1 ? centre : right;
  if (pageNumbers) s.replace(QStringLiteral("%d"), QString::number(page));
  return s;
}

// ---- blocks ----------------------------------------------------------------

ReportBlock ReportBlock::paragraph(std::vector<ReportRun> runs, int spaceBefore, int spaceAfter,
                                   int alignment) {
  ReportBlock b;
  b.kind = Paragraph;
  b.runs = std::move(runs);
  b.spaceBefore = spaceBefore;
  b.spaceAfter = spaceAfter;
  b.alignment = alignment;
  return b;
}

ReportBlock ReportBlock::rule(int width, int spaceBefore, int spaceAfter) {
  ReportBlock b;
  b.kind = Rule;
  b.ruleWidth = width;
  b.spaceBefore = spaceBefore;
  b.spaceAfter = spaceAfter;
  return b;
}

ReportBlock ReportBlock::pageBreak() {
  ReportBlock b;
  b.kind = PageBreak;
  return b;
}

// The grid is shared, not copied, and has to stay unchanged while pages are laid out from it. A
// null grid is allowed; the flow passes over it.
ReportBlock ReportBlock::table(std::shared_ptr<const ReportGrid> grid) {
  ReportBlock b;
  b.kind = Grid;
  b.grid = std::move(grid);
  return b;
}

// ---- grid ------------------------------------------------------------------

QString ReportGrid::cell(int row, int col) const {
  return cellRef(row, col);
}

// Rows may hold fewer texts than there are columns; a missing cell reads as empty. The reference
// points into the grid or to the static empty text, so it holds as long as the grid's rows are
// left alone.
const QString &ReportGrid::cellRef(int row, int col) const {
  static const QString kNone;
  if (row < 0 || col < 0 || row >= int(rows.size())) return kNone;
  const QStringList &r = rows[size_t(row)];
  return col < r.size() ? r[col] : kNone;
}

// The flags may be fewer than the rows; a row without one is shown.
bool ReportGrid::isRowHidden(int row) const {
  return row >= 0 && row < int(rowHidden.size()) && rowHidden[size_t(row)];
}

// Null means the cell has no style of its own and the caller takes the grid's defaults. The
// pointer goes into the style map and is not owned.
const ReportCellStyle *ReportGrid::style(int row, int col) const {
  if (styles.empty()) return nullptr;
  auto it = styles.find({row, col});
  return it == styles.end() ? nullptr : &it->second;
}

QString strPageNumber(int page, int count) {
  return QString::fromUtf8("第 %1 页，共 %2 页").arg(page).arg(count);
}

QStringList ReportPages::texts(int page) const {
  QStringList out;
  for (const PageItem &i : *items(page))
    if (i.kind == PageItem::Text) out << i.text;
  return out;
}

// ---- wrapping --------------------------------------------------------------

namespace {

// Character boundaries: a surrogate pair stays whole.
int nextBoundary(const QString &s, int i) {
  // The length is tested first, so a lone half at the end of the text counts as one character.
  if (i + 1 < s.size() && s[i].isHighSurrogate() && s[i + 1].isLowSurrogate()) return i + 2;
  return i + 1;
}

// A line breaks after a blank or after a character that ends a break token
// (a CJK character); a Latin word wider than the width stays whole.
void wrapLine(const QString &line, const ReportFont &font, double width, const TextMeasurer &m,
              QStringList &out) {
  if (line.isEmpty() || m.blnFitsSurely(line, font, width) || m.dblTextWidth(line, font) <= width) {
    out << line;
    return;
  }
  // With characters 10 wide and a width of 40, "ab cd" reaches 40 at "c"; "d" would pass the
  // width, so the line is cut after the blank at 3, giving "ab " and "cd". The blank stays at the
  // end of its line.
  int start = 0;
  while (start < line.size()) {
    double w = 0;
    int i = start, lastBreak = -1;
    while (i < line.size()) {
      const int n = nextBoundary(line, i);
      const QString ch = line.mid(i, n - i);
      const double cw = m.dblTextWidth(ch, font);
      // A cut needs a break point beyond the start of the line, so every pass moves on by at least
      // one character. Without one the line runs past the width up to the next break point.
      if (w + cw > width && lastBreak > start) break;
      const char32_t c = ch.toUcs4().value(0);
      if (c == U' ' || orvelt::printing::blnIsCardBreakChar(c)) lastBreak = n;
      w += cw;
      i = n;
    }
    const int end = i < line.size() ? lastBreak : i;
    out << line.mid(start, end - start);
    start = end;
  }
}

}  // namespace

// Returns at least one line, and empty lines count: "a\n\nb" gives three. Carriage returns are
// dropped, so "\r\n" is one line end. Rows rely on a cell having at least one line for their
// height.
QStringList wrapText(const QString &text, const ReportFont &font, double width,
                     const TextMeasurer &measurer) {
  QStringList out;
  if (!text.contains(u'\n') && !text.contains(u'\r')) {
    wrapLine(text, font, width, measurer, out);
    return out;
  }
  QString t = text;
  t.remove(u'\r');
  for (const QString &line : t.split(u'\n')) wrapLine(line, font, width, measurer, out);
  if (out.isEmpty()) out << QString();
  return out;
}

// ---- layout ----------------------------------------------------------------

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kNumberGap = 300;
// Pages laid out on demand and kept: the preview's pages in sight and a
// print job's current one.
constexpr size_t kPagesKept = 8;

// Where the flow stands at the top of a page. `inside` says the block was
// begun on an earlier page: a paragraph goes on at line `part`, a rule is
// drawn, a grid goes on in band `part` at shown body row `row` from its
// line `from`. A page always begins with no merged run open.
struct PageStart {
  // May be one past the last block, when the document ends in a page break; the flow then places
  // nothing and the page holds the running texts alone.
  int block = 0;
  bool inside = false;
  int part = 0, row = 0, from = 0;
};

// What a grid's paging is worked out from, once per grid: the visible
// columns in bands as wide as the printable width, the shown header and
// body rows.
struct GridPlan {
  std::vector<std::vector<int>> bands;
  std::vector<int> header, body;
};

}  // namespace

// Works in one of two ways, told apart by whether `doc` is set: with it pages are made from
// `starts` when asked for, without it they are all in `all`.
struct ReportPages::Store {
  // Held while a page is looked up or laid out on demand, since that changes the kept pages, the
  // counter and what the layouts share. `all` is filled before the store is handed out and is read
  // without it.
  std::mutex lock;
  std::vector<ReportFont> fonts;
  std::vector<std::shared_ptr<const Items>> all;  // laid out at once
  // Laid out on demand:
  std::optional<ReportDocument> doc;
  std::shared_ptr<const TextMeasurer> measurer;
  // One entry per page, so its size is the page count.
  std::vector<PageStart> starts;
  std::map<size_t, GridPlan> plans;
  std::list<std::pair<int, std::shared_ptr<const Items>>> kept;  // the last asked first
  int laidOut = 0;
};

namespace {

// One layout of a document in one of three ways: every page (All), only
// where each page begins (Count: the row heights measured, nothing placed),
// or one page from where it begins (One). The three run the same flow, so
// the pages of One are those of All.
class Layouter {
 public:
  enum Mode { All, Count, One };
  using Items = ReportPages::Items;

  Layouter(const ReportDocument &d, const TextMeasurer &m, Mode mode,
           std::vector<ReportFont> &fonts, std::map<size_t, GridPlan> &plans)
      : m_doc(d), m_m(m), m_mode(mode), m_fonts(fonts), m_plans(plans) {
    m_left = d.margins.left();
    // However large the margins are, the printable area stays at least one unit wide and high, so
    // the widths and room worked out from it are positive.
    m_right = std::max(m_left + 1, d.paper.width() - d.margins.right());
    m_top = d.margins.top();
    m_bottom = std::max(m_top + 1, d.paper.height() - d.margins.bottom());
    // Every font the items may name, in one order whatever is laid out
    // (once: a page laid out later finds them there).
    if (!m_fonts.empty()) return;
    fontIndex(d.header.font);
    fontIndex(d.footer.font);
    fontIndex(d.numberFont);
    for (const ReportBlock &b : d.blocks) {
      for (const ReportRun &r : b.runs) fontIndex(r.font);
      if (b.kind != ReportBlock::Grid || !b.grid) continue;
      fontIndex(b.grid->font);
      for (const auto &s : b.grid->styles)
        if (s.second.font) fontIndex(*s.second.font);
    }
  }

  std::vector<Items> all() {
    // newPage opens the first page here, before the flow has anything to place. The running texts
    // wait until the flow is over, because the page number line needs the final count.
    newPage({});
    flow({});
    const int n = int(m_all.size());
    for (int p = 0; p < n; ++p) finishPage(m_all[size_t(p)], p, n);
    return std::move(m_all);
  }

  std::vector<PageStart> starts() {
    // newPage records a start for each page after the first, so the first one is entered by hand.
    // `m_page` stays null and nothing is placed.
    m_starts.push_back({});
    m_y = m_top;
    flow({});
    return std::move(m_starts);
  }

  Items page(const PageStart &start, int index, int count) {
    m_page = &m_one;
    m_y = m_top;
    flow(start);
    finishPage(m_one, index, count);
    return std::move(m_one);
  }

 private:
  // Fonts are appended and not reordered, so an index stored in an item keeps its meaning for
  // every page that shares the list.
  int fontIndex(const ReportFont &f) {
    for (size_t i = 0; i < m_fonts.size(); ++i)
      if (m_fonts[i] == f) return int(i);
    m_fonts.push_back(f);
    return int(m_fonts.size()) - 1;
  }
  int lineHeight(const ReportFont &f) const { return int(std::ceil(m_m.dblLineHeight(f))); }

  // The flow goes on at the top of a new page, at `next`.
  void newPage(const PageStart &next) {
    // When one page is laid out this opens nothing but ends the work. Code that places anything
    // after calling it must look at `m_done` first, or it would draw the next page's content onto
    // this one.
    switch (m_mode) {
      case All:
        m_all.emplace_back();
        // Taken anew for each page, since growing the vector may move the pages already in it.
        m_page = &m_all.back();
        break;
      case Count:
        m_starts.push_back(next);
        break;
      case One:
        m_done = true;  // this page is full
        return;
    }
    m_y = m_top;
  }

  void flow(const PageStart &start) {
    for (size_t i = size_t(start.block); i < m_doc.blocks.size() && !m_done; ++i) {
      const ReportBlock &b = m_doc.blocks[i];
      // Only the block the page begins with can be one carried over; those after it start from
      // their beginning.
      const PageStart at = i == size_t(start.block) ? start : PageStart{int(i)};
      switch (b.kind) {
        case ReportBlock::Paragraph:
          paragraph(b, at);
          break;
        case ReportBlock::Rule:
          rule(b, at);
          break;
        case ReportBlock::PageBreak:
          // The new page begins at the following block, not inside this one, so that block still
          // gets its space before.
          newPage({int(i) + 1});
          break;
        case ReportBlock::Grid:
          if (b.grid) grid(*b.grid, at);
          break;
      }
    }
  }

  void text(const QRect &r, const QString &s, const ReportFont &f, const QColor &c, int align) {
    if (!m_page) return;
    PageItem i;
    i.kind = PageItem::Text;
    i.rect = r;
    i.text = s;
    i.font = fontIndex(f);
    i.color = c;
    i.alignment = align;
    m_page->push_back(std::move(i));
  }
  void line(int x1, int y1, int x2, int y2, const QColor &c, int pen) {
    if (!m_page) return;
    PageItem i;
    i.kind = PageItem::Line;
    // Kept as origin and extent: a horizontal line has height 0. Read the end as left plus width,
    // as QRect's right() is one less than that.
    i.rect = QRect(x1, y1, x2 - x1, y2 - y1);
    i.color = c;
    i.pen = pen;
    m_page->push_back(std::move(i));
  }
  void fill(const QRect &r, const QColor &c) {
    if (!m_page) return;
    PageItem i;
    i.kind = PageItem::Fill;
    i.rect = r;
    i.color = c;
    m_page->push_back(std::move(i));
  }

  // Runs flow along lines as wide as the printable width.
  struct Frag {
    QString text;
    const ReportRun *run;
    double width;
  };
  struct FlowLine {
    std::vector<Frag> frags;
    int height = 0;
    double width = 0;
  };

  // Flows all runs into lines first and then places them. A paragraph carried over is flowed again
  // in full, so that line `part` is the same line it was when the page start was recorded.
  void paragraph(const ReportBlock &b, const PageStart &at) {
    const double avail = m_right - m_left;
    std::vector<FlowLine> lines(1);
    auto add = [&](const QString &s, const ReportRun &r, double w) {
      FlowLine &l = lines.back();
      // Runs of one font and colour print as one text.
      if (!l.frags.empty() && l.frags.back().run->font == r.font &&
          l.frags.back().run->fore == r.fore)
        l.frags.back().text += s, l.frags.back().width += w;
      else
        l.frags.push_back({s, &r, w});
      l.width += w;
      l.height = std::max(l.height, lineHeight(r.font));
    };
    for (const ReportRun &r : b.runs) {
      QString t = r.text;
      t.remove(u'\r');
      const QStringList parts = t.split(u'\n');
      for (int p = 0; p < parts.size(); ++p) {
        if (p > 0) {
          if (lines.back().height == 0) lines.back().height = lineHeight(r.font);
          lines.emplace_back();
        }
        const QString &s = parts[p];
        const double whole = m_m.dblTextWidth(s, r.font);
        // A piece that fits the rest of the line is added whole. Otherwise it is filled in
        // character by character and may be cut between any two, not just at blanks as in grid
        // cells.
        if (lines.back().width + whole <= avail) {
          add(s, r, whole);
          continue;
        }
        for (int i = 0; i < s.size();) {
          const int n = nextBoundary(s, i);
          const QString ch = s.mid(i, n - i);
          const double w = m_m.dblTextWidth(ch, r.font);
          // A character wider than the page still goes on an empty line; without the second test
          // empty lines would pile up before it.
          if (lines.back().width + w > avail && lines.back().width > 0) lines.emplace_back();
          add(ch, r, w);
          i = n;
        }
      }
      if (lines.back().height == 0) lines.back().height = lineHeight(r.font);
    }
    // A paragraph with no text takes no line height, just its space before and after, which makes
    // it usable as a gap.
    bool any = false;
    for (const FlowLine &l : lines)
      for (const Frag &f : l.frags)
        if (!f.text.isEmpty()) any = true;
    // Left out on a page the paragraph is carried over to, even if none of its lines was printed
    // before.
    if (!at.inside) m_y += b.spaceBefore;
    if (any) {
      for (size_t k = at.inside ? size_t(at.part) : 0; k < lines.size(); ++k) {
        const FlowLine &l = lines[k];
        // A line taller than the page is placed at the top of one all the same; breaking there
        // again would give empty pages without end.
        if (m_y + l.height > m_bottom && m_y > m_top) {
          newPage({at.block, true, int(k)});
          if (m_done) return;
        }
        double x = m_left;
        if (b.alignment & Qt::AlignHCenter) x = m_left + (avail - l.width) / 2;
        if (b.alignment & Qt::AlignRight) x = m_right - l.width;
        for (const Frag &f : l.frags) {
          const int w = int(std::ceil(f.width));
          if (!f.text.isEmpty())
            text(QRect(int(std::lround(x)), m_y, std::max(w, 1), l.height), f.text, f.run->font,
                 f.run->fore, Qt::AlignLeft | Qt::AlignBottom);
          x += f.width;
        }
        m_y += l.height;
      }
    }
    m_y += b.spaceAfter;
  }

  // Carried over means the rule did not fit and was put off whole, so the space before and the fit
  // test are skipped the second time.
  void rule(const ReportBlock &b, const PageStart &at) {
    if (!at.inside) {
      m_y += b.spaceBefore;
      if (m_y + b.ruleWidth > m_bottom && m_y > m_top) {
        newPage({at.block, true});
        if (m_done) return;
      }
    }
    // The pen straddles the line it draws, so the line runs through the middle of the rule's
    // height.
    line(m_left, m_y + b.ruleWidth / 2, m_right, m_y + b.ruleWidth / 2, Qt::black, b.ruleWidth);
    m_y += b.ruleWidth + b.spaceAfter;
  }

  // ---- the grid ----
  struct RowCut {
    int row = 0;
    std::vector<QStringList> lines;  // per band column; none when counting
    int lineHeight = 0;
    int lines_ = 0;  // the most lines of a column
  };
  struct MergeRun {
    bool open = false;
    QString text;
    // The run's first row, which gives the merged cell its font, colours and alignment.
    int row = 0;
    int y0 = 0, y1 = 0;
  };

  // Returns the grid's own font object when the cell has none; measureRow compares addresses to
  // notice that.
  const ReportFont &cellFont(const ReportGrid &g, int row, int col) const {
    const ReportCellStyle *s = g.style(row, col);
    return s && s->font ? *s->font : g.font;
  }

  // How many lines a text wraps to; one for a line that fits, without
  // cutting it.
  int lineCount(const QString &text, const ReportFont &f, double width) const {
    // Has to give the number of lines wrapText would return. If the two differed, the recorded
    // page starts would not match the pages drawn from them.
    if (text.isEmpty()) return 1;
    if (!text.contains(u'\n') && !text.contains(u'\r') &&
        (m_m.blnFitsSurely(text, f, width) || m_m.dblTextWidth(text, f) <= width))
      return 1;
    return int(wrapText(text, f, width, m_m).size());
  }

  // The row's line height is that of its tallest font among the band's columns, so one row can
  // differ in height from band to band. Needs `m_gridLineHeight`, which grid() sets beforehand.
  RowCut measureRow(const ReportGrid &g, int row, const std::vector<int> &band) const {
    RowCut rc;
    rc.row = row;
    const bool counting = m_mode == Count;
    if (!counting) rc.lines.reserve(band.size());
    for (int c : band) {
      const ReportFont &f = cellFont(g, row, c);
      const double w = std::max(1, g.cols[size_t(c)].width - 2 * g.cellPadding);
      int n = 0;
      if (counting) {
        n = lineCount(g.cellRef(row, c), f, w);
      } else {
        rc.lines.push_back(wrapText(g.cellRef(row, c), f, w, m_m));
        n = int(rc.lines.back().size());
      }
      rc.lineHeight = std::max(rc.lineHeight, &f == &g.font ? m_gridLineHeight : lineHeight(f));
      rc.lines_ = std::max(rc.lines_, n);
    }
    return rc;
  }
  // With a least height of 300, lines of 200 and padding 30, one line gives 300 (260 is below the
  // least) and two give 460.
  int rowHeight(const ReportGrid &g, const RowCut &rc, int count) const {
    return std::max(g.rowMinHeight, count * rc.lineHeight + 2 * g.cellPadding);
  }

  int cellAlign(const ReportGrid &g, int row, int col) const {
    const ReportCellStyle *s = g.style(row, col);
    if (s && s->alignment) return s->alignment;
    if (row < g.headerRows) return g.headerAlignment;
    return g.cols[size_t(col)].alignment;
  }
  QColor cellBack(const ReportGrid &g, int row, int col) const {
    const ReportCellStyle *s = g.style(row, col);
    if (s && s->back.isValid()) return s->back;
    if (row < g.headerRows) return g.headerBack;
    return g.back;
  }
  QColor cellFore(const ReportGrid &g, int row, int col) const {
    const ReportCellStyle *s = g.style(row, col);
    return s && s->fore.isValid() ? s->fore : g.fore;
  }

  void cellBox(const ReportGrid &g, int row, int col, const QRect &r, const QString &s,
               bool firstCol) {
    // Background, text and borders go in this order, so that the fill covers neither the text nor
    // this cell's lines.
    const QColor back = cellBack(g, row, col);
    if (back.isValid()) fill(r, back);
    if (!s.isEmpty()) {
      const QRect in =
          r.adjusted(g.cellPadding, g.cellPadding / 2, -g.cellPadding, -g.cellPadding / 2);
      int align = cellAlign(g, row, col);
      if (!(align & Qt::AlignVertical_Mask)) align |= Qt::AlignVCenter;
      text(in, s, cellFont(g, row, col), cellFore(g, row, col), align);
    }
    const int pen = std::max(1, g.lineWidth) * kTwipsPerPixel;
    const bool fixed = row < g.headerRows || col < g.fixedCols;
    // Header rows and fixed columns use the fixed line style when one is set; a negative value
    // falls back to the body's. The colour does the same when it is not valid.
    const int style = fixed && g.fixedLineStyle >= 0 ? g.fixedLineStyle : g.lineStyle;
    const QColor color = fixed && g.fixedLineColor.isValid() ? g.fixedLineColor : g.lineColor;
    const bool h = style == kLinesFlat || style == kLinesHorizontal;
    const bool v = style == kLinesFlat || style == kLinesVertical;
    // The true edges, shared with the next cell; right() and bottom() would be one unit short.
    const int x2 = r.left() + r.width(), y2 = r.top() + r.height();
    if (h) {
      line(r.left(), r.top(), x2, r.top(), color, pen);
      line(r.left(), y2, x2, y2, color, pen);
    }
    if (v) {
      // Other columns get their left line from the right line of the column before them.
      if (firstCol) line(r.left(), r.top(), r.left(), y2, color, pen);
      line(x2, r.top(), x2, y2, color, pen);
    }
  }

  // Splits the visible columns into bands, repeating the key columns at the start of each later
  // band. With 1000 available, four columns of 300 and column 0 as key, the first band is 0, 1, 2
  // (900) and the second 0, 3. With no visible column there are no bands and the grid prints
  // nothing.
  const GridPlan &plan(size_t block, const ReportGrid &g) {
    auto it = m_plans.find(block);
    if (it != m_plans.end()) return it->second;
    GridPlan p;
    std::vector<int> visible;
    for (int c = 0; c < int(g.cols.size()); ++c)
      if (!g.cols[size_t(c)].hidden) visible.push_back(c);
    if (!visible.empty()) {
      const int avail = m_right - m_left;
      std::vector<int> keys;
      int keyWidth = 0;
      for (int c : visible)
        if (std::find(g.keyCols.begin(), g.keyCols.end(), c) != g.keyCols.end())
          keys.push_back(c), keyWidth += g.cols[size_t(c)].width;
      // Key columns taking more than half the width would leave too little for the others, so then
      // none repeats.
      if (keyWidth > avail / 2) keys.clear();
      p.bands.emplace_back();
      int used = 0;
      for (int c : visible) {
        const int w = g.cols[size_t(c)].width;
        if (!p.bands.back().empty() && used + w > avail) {
          // Only keys to the left of this column are repeated; a later key still comes in its own
          // place and would otherwise appear twice. The column itself is added even if it is wider
          // than the page.
          p.bands.emplace_back(), used = 0;
          for (int k : keys)
            if (k < c) p.bands.back().push_back(k), used += g.cols[size_t(k)].width;
        }
        p.bands.back().push_back(c);
        used += w;
      }
      for (int r = 0; r < int(g.rows.size()); ++r) {
        if (g.isRowHidden(r)) continue;
        (r < g.headerRows ? p.header : p.body).push_back(r);
      }
    }
    // References into a std::map survive later insertions, so the caller may hold this one while
    // other grids are planned.
    return m_plans.emplace(block, std::move(p)).first->second;
  }

  void grid(const ReportGrid &g, const PageStart &at) {
    const GridPlan &p = plan(size_t(at.block), g);
    m_gridLineHeight = lineHeight(g.font);
    for (size_t b = at.inside ? size_t(at.part) : 0; b < p.bands.size(); ++b) {
      const bool resumed = at.inside && b == size_t(at.part);
      // Each further band starts on a page of its own, except the one this page was already
      // recorded as being in.
      if (b > 0 && !resumed) {
        newPage({at.block, true, int(b)});
        if (m_done) return;
      }
      band(g, at.block, int(b), p, resumed ? at.row : 0, resumed ? at.from : 0);
      if (m_done) return;
    }
  }

  // The most lines of a row, up to `left`, that fit `space` with the
  // row's padding and its least height; 0 when not one does.
  int linesThatFit(const ReportGrid &g, const RowCut &rc, int left, int space) const {
    if (rowHeight(g, rc, 1) > space) return 0;
    // With 1000 of space, padding 30 and lines of 200, (1000 - 60) / 200 gives 4 lines, or fewer
    // if fewer are left. `left` must be at least 1, or the clamp's bounds would be crossed.
    return std::clamp((space - 2 * g.cellPadding) / std::max(1, rc.lineHeight), 1, left);
  }

  // A band from shown row `startRow` (header rows that do not repeat
  // counted first, then the body rows), line `startFrom`: the repeated
  // header rows on every page, then the rows.
  void band(const ReportGrid &g, int block, int bandIndex, const GridPlan &p, int startRow,
            int startFrom) {
    const std::vector<int> &cols = p.bands[size_t(bandIndex)];
    std::vector<RowCut> headCuts;
    std::vector<int> headHeights;
    int headAll = 0;
    for (int r : p.header) {
      headCuts.push_back(measureRow(g, r, cols));
      headHeights.push_back(rowHeight(g, headCuts.back(), headCuts.back().lines_));
      headAll += headHeights.back();
    }
    // Every header row repeats while a page holds them and a line of the
    // body below; else the leading ones that take at most half a page
    // repeat, and the others print once, going on over the pages as rows
    // do. So nothing is drawn past the bottom margin.
    const int room = m_bottom - m_top;
    const int bodyLine = std::max(g.rowMinHeight, m_gridLineHeight + 2 * g.cellPadding);
    size_t repeat = headCuts.size();
    int headHeight = headAll;
    // With room for 10000 and header rows of 3000, 2500 and 6000, not all can repeat. The first
    // takes 3000 of the 5000 allowed, the second would make 5500, so one row repeats and the other
    // two print once.
    if (headAll + bodyLine > room) {
      repeat = 0;
      headHeight = 0;
      while (repeat < headCuts.size() && headHeight + headHeights[repeat] <= room / 2)
        headHeight += headHeights[repeat++];
    }
    const size_t once = p.header.size() - repeat;
    const size_t count = once + p.body.size();
    // Positions count the header rows printed once, then the body rows, and page starts store such
    // positions, not grid row numbers. In the example above position 0 is the second header row
    // and position 2 the first body row.
    const auto rowAt = [&](size_t pos) {
      return pos < once ? p.header[repeat + pos] : p.body[pos - once];
    };
    std::vector<MergeRun> runs(cols.size());
    std::vector<int> xs(cols.size() + 1, m_left);
    for (size_t i = 0; i < cols.size(); ++i) xs[i + 1] = xs[i] + g.cols[size_t(cols[i])].width;

    auto flush = [&] {
      for (size_t i = 0; i < cols.size(); ++i) {
        MergeRun &mr = runs[i];
        if (!mr.open) continue;
        mergedCell(g, cols[i], xs, i, mr);
        mr.open = false;
      }
    };
    auto drawHeader = [&] {
      for (size_t i = 0; i < repeat; ++i)
        drawRow(g, cols, xs, headCuts[i], 0, headCuts[i].lines_, nullptr);
    };

    // If the repeated header does not fit below what is already on the page, the band starts on
    // the next one. At the top of a page it is drawn in any case.
    if (m_y + headHeight > m_bottom && m_y > m_top) {
      newPage({block, true, bandIndex});
      if (m_done) return;
    }
    drawHeader();
    for (size_t pos = size_t(startRow); pos < count; ++pos) {
      const RowCut rc = measureRow(g, rowAt(pos), cols);
      // Header rows keep their cells apart; merging is for body rows.
      std::vector<MergeRun> *merging = pos < once ? nullptr : &runs;
      int from = pos == size_t(startRow) ? startFrom : 0;
      // A new page goes on with this row from line `from`.
      auto pageBreak = [&] {
        // Open merged cells belong to the page being left and have to be drawn before newPage
        // switches pages. Their runs start again on the next page.
        flush();
        newPage({block, true, bandIndex, int(pos), from});
        if (!m_done) drawHeader();
      };
      while (from < rc.lines_ || (from == 0 && rc.lines_ == 0)) {
        const int left = rc.lines_ - from;
        const int h = rowHeight(g, rc, left);
        if (m_y + h <= m_bottom) {
          drawRow(g, cols, xs, rc, from, left, merging);
          break;
        }
        // True when the page holds nothing but the repeated header, so that moving on would gain
        // no room.
        const bool freshPage = m_y <= m_top + headHeight;
        // A row that fits whole on a page of its own is moved there rather than split.
        if (!freshPage && h <= room - headHeight) {
          pageBreak();
          if (m_done) return;
          continue;
        }
        // Taller than what is left: the lines that fit here, the rest on
        // the next page; a page with no room for one goes first.
        int n = linesThatFit(g, rc, std::max(1, left), m_bottom - m_y);
        if (n == 0 && !freshPage) {
          pageBreak();
          if (m_done) return;
          continue;
        }
        // Not one line fits under the header: the line, cut to the page.
        const int most = n == 0 ? m_bottom - m_y : rowHeight(g, rc, n);
        n = std::max(n, 1);
        drawRow(g, cols, xs, rc, from, n, merging, most);
        // With room for 10000, a header of 1000, padding 30 and lines of 200, a row of 60 lines
        // needs 12060 and fits no page. With 5000 left, 24 lines go here; the other 36 need 7260
        // and end on the next page.
        from += n;
        if (from >= rc.lines_) break;
        pageBreak();
        if (m_done) return;
      }
    }
    // The last runs have no following row to close them.
    flush();
  }

  // A merged run's one cell, its text cut to the lines that fit.
  void mergedCell(const ReportGrid &g, int col, const std::vector<int> &xs, size_t i,
                  const MergeRun &mr) {
    const double w = std::max(1, g.cols[size_t(col)].width - 2 * g.cellPadding);
    const ReportFont &f = cellFont(g, mr.row, col);
    QStringList ls = wrapText(mr.text, f, w, m_m);
    // The cell's box is inset by half the padding above and below, so one padding is taken off: a
    // height of 900, padding 60 and lines of 200 leave 840, which is 4 lines. At least one is
    // kept.
    const int fit = std::max(1, (mr.y1 - mr.y0 - g.cellPadding) / std::max(1, lineHeight(f)));
    if (ls.size() > fit) ls = ls.mid(0, fit);
    cellBox(g, mr.row, col, QRect(xs[i], mr.y0, xs[i + 1] - xs[i], mr.y1 - mr.y0), ls.join(u'\n'),
            i == 0);
  }

  // `most` caps the row's height (a line taller than the room left).
  void drawRow(const ReportGrid &g, const std::vector<int> &cols, const std::vector<int> &xs,
               const RowCut &rc, int from, int count, std::vector<MergeRun> *runs,
               int most = INT_MAX) {
    const int h = std::min(rowHeight(g, rc, count), most);
    // The height is worked out above exactly as for drawing; only the placing is left out.
    // `rc.lines` is empty in this mode and must not be read.
    if (m_mode == Count) {
      m_y += h;
      return;
    }
    for (size_t i = 0; i < cols.size(); ++i) {
      const int c = cols[i];
      const QRect r(xs[i], m_y, xs[i + 1] - xs[i], h);
      if (runs && g.cols[size_t(c)].merge) {
        MergeRun &mr = (*runs)[i];
        const QString &t = g.cellRef(rc.row, c);
        // The run goes on if the text is the same and this row begins where the run ends. Nothing
        // is drawn yet; the cell is placed once its full height is known.
        if (mr.open && mr.text == t && mr.y1 == m_y) {
          mr.y1 = m_y + h;
          continue;
        }
        // Only this column's run ends here.
        if (mr.open) mergedCell(g, c, xs, i, mr);
        mr = {true, t, rc.row, m_y, m_y + h};
        continue;
      }
      const QStringList &ls = rc.lines[i];
      // A column with fewer lines than the part shown gives an empty text, and its cell still gets
      // background and borders.
      const QString s = from == 0 && count >= ls.size()
                            ? (ls.size() == 1 ? ls.front() : ls.join(u'\n'))
                            : ls.mid(from, count).join(u'\n');
      cellBox(g, rc.row, c, r, s, i == 0);
    }
    m_y += h;
  }

  // The running texts first, so that the body draws over them; the page
  // number last.
  void finishPage(Items &items, int p, int n) {
    // The body is set aside and put back after the running texts. `m_page` points at this page
    // meanwhile, since text() adds to wherever it points, and is restored at the end.
    Items body;
    body.swap(items);
    Items *const was = m_page;
    m_page = &items;
    auto put = [&](const RunningText &t, bool top) {
      if (t.isBlank()) return;
      const int lh = lineHeight(t.font);
      // Centred in the margin: a top margin of 1440 and a line of 240 give 600. A text higher than
      // its margin starts at the edge of the paper above, or at the bottom margin below.
      const int y = top ? std::max(0, (m_top - lh) / 2)
                        : m_bottom + std::max(0, (m_doc.paper.height() - m_bottom - lh) / 2);
      const QRect r(m_left, y, m_right - m_left, lh);
      const int aligns[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
      for (int part = 0; part < 3; ++part) {
        const QString s = t.part(part, p + 1);
        if (!s.isEmpty()) text(r, s, t.font, t.fore, aligns[part] | Qt::AlignVCenter);
      }
    };
    put(m_doc.header, true);
    put(m_doc.footer, false);
    items.insert(items.end(), std::make_move_iterator(body.begin()),
                 std::make_move_iterator(body.end()));
    if (m_doc.pageNumbers) {
      const int lh = lineHeight(m_doc.numberFont);
      const QRect r(m_left, m_doc.paper.height() - m_doc.margins.bottom() + kNumberGap,
                    m_right - m_left, lh);
      text(r, strPageNumber(p + 1, n), m_doc.numberFont, m_doc.numberFore,
           Qt::AlignHCenter | Qt::AlignTop);
    }
    m_page = was;
  }

  const ReportDocument &m_doc;
  const TextMeasurer &m_m;
  const Mode m_mode;
  std::vector<ReportFont> &m_fonts;
  std::map<size_t, GridPlan> &m_plans;
  std::vector<Items> m_all;
  std::vector<PageStart> m_starts;
  Items m_one;
  Items *m_page = nullptr;  // where items go; none while counting
  bool m_done = false;      // One: the page is full
  int m_gridLineHeight = 0;
  int m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
  int m_y = 0;
};

}  // namespace

// The document and the measurer are used during the call only and need not outlive it; the pages
// hold finished items.
ReportPages layOutReport(const ReportDocument &doc, const TextMeasurer &measurer) {
  ReportPages out;
  out.paper = doc.paper;
  out.m_store = std::make_shared<ReportPages::Store>();
  std::map<size_t, GridPlan> plans;
  Layouter l(doc, measurer, Layouter::All, out.m_store->fonts, plans);
  for (auto &p : l.all())
    out.m_store->all.push_back(std::make_shared<const ReportPages::Items>(std::move(p)));
  out.m_count = int(out.m_store->all.size());
  out.m_store->laidOut = out.m_count;
  return out;
}

ReportPages layOutReportLazily(ReportDocument doc, std::shared_ptr<const TextMeasurer> measurer) {
  ReportPages out;
  out.paper = doc.paper;
  auto s = std::make_shared<ReportPages::Store>();
  // Moved into the store before any layout begins, because the layouter keeps references to the
  // document. The measurer is kept as well, since pages are still measured after this returns.
  s->doc = std::move(doc);
  s->measurer = std::move(measurer);
  s->starts = Layouter(*s->doc, *s->measurer, Layouter::Count, s->fonts, s->plans).starts();
  out.m_count = int(s->starts.size());
  out.m_store = std::move(s);
  return out;
}

// Never returns null: a page out of range gives an empty list.
std::shared_ptr<const ReportPages::Items> ReportPages::items(int page) const {
  if (!m_store || page < 0 || page >= m_count) return std::make_shared<const Items>();
  Store &s = *m_store;
  if (!s.doc) return s.all[size_t(page)];
  const std::lock_guard<std::mutex> hold(s.lock);
  for (auto it = s.kept.begin(); it != s.kept.end(); ++it)
    if (it->first == page) {
      // Moves the entry to the front without copying, so the list stays ordered by last use.
      s.kept.splice(s.kept.begin(), s.kept, it);
      return s.kept.front().second;
    }
  // Done with the lock held, so pages are laid out one at a time; the plans and fonts are shared
  // by all these layouts.
  auto laid = std::make_shared<const Items>(
      Layouter(*s.doc, *s.measurer, Layouter::One, s.fonts, s.plans)
          .page(s.starts[size_t(page)], page, m_count));
  // Counts layouts, not pages: a page dropped and asked for again counts twice, one found among
  // the kept pages not at all.
  ++s.laidOut;
  s.kept.emplace_front(page, laid);
  // The ninth page pushes out the one unused the longest. Whoever still holds that page's pointer
  // keeps it alive.
  if (s.kept.size() > kPagesKept) s.kept.pop_back();
  return laid;
}

// A copy, complete before the first page is laid out, as counting the pages has already entered
// every font.
std::vector<ReportFont> ReportPages::fonts() const {
  if (!m_store) return {};
  const std::lock_guard<std::mutex> hold(m_store->lock);
  return m_store->fonts;
}

int ReportPages::laidOutPages() const {
  if (!m_store) return 0;
  const std::lock_guard<std::mutex> hold(m_store->lock);
  return m_store->laidOut;
}

// ---- the grid report's document --------------------------------------------

ReportDocument reportDocument(ReportSheet sheet) {
  ReportDocument d;
  d.paper = sheet.paper;
  d.margins = sheet.margins;
  const ReportBox title = sheet.boxes.empty() ? ReportBox{} : sheet.boxes[0];
  d.header = RunningText::centred(title.text);
  d.header.font = title.font;
  d.header.fore = title.fore;
  // A single blank counts as blank, so no footer text is printed; the page number is placed
  // separately.
  d.footer = RunningText::centred(QStringLiteral(" "));
  d.footer.font = sheet.windowFont;
  d.footer.fore = sheet.windowFore;
  d.pageNumbers = true;
  d.numberFont = sheet.windowFont;
  d.numberFore = sheet.windowFore;

  const QString blanks(5, u' ');
  // An index past the last box and a box with a tag add nothing. The blanks appended to each text
  // keep neighbouring boxes apart on the line.
  auto runOf = [&](size_t i, std::vector<ReportRun> &runs) {
    if (i >= sheet.boxes.size()) return;
    const ReportBox &b = sheet.boxes[i];
    if (!b.tag.isEmpty()) return;
    runs.push_back({b.text + blanks, b.font, b.fore});
  };
  std::vector<ReportRun> heading;
  for (size_t i = 1; i <= 4; ++i) runOf(i, heading);
  // Boxes from 7 on go by their place: with box 1 at 600 and 300 high, one whose top is at 900 or
  // above joins the heading.
  const QRect box1 = sheet.boxes.size() > 1 ? sheet.boxes[1].place : QRect();
  for (size_t i = 7; i < sheet.boxes.size(); ++i)
    if (sheet.boxes[i].place.top() <= box1.top() + box1.height()) runOf(i, heading);
  d.blocks.push_back(ReportBlock::paragraph(std::move(heading)));
  // No runs, so this is just a gap of 400 above the grid.
  d.blocks.push_back(ReportBlock::paragraph({}, 200, 200));
  // Only the grid is moved out of the sheet; its boxes and places are still read below.
  d.blocks.push_back(ReportBlock::table(std::make_shared<ReportGrid>(std::move(sheet.grid))));
  std::vector<ReportRun> footing;
  runOf(5, footing);
  runOf(6, footing);
  // Boxes from 7 on that start at or below the grid's lower edge join the footing: a grid at 2000,
  // 5000 high, takes those from 7000 on. One lying between the two limits is not printed.
  const int gridBottom = sheet.gridPlace.top() + sheet.gridPlace.height();
  for (size_t i = 7; i < sheet.boxes.size(); ++i)
    if (gridBottom <= sheet.boxes[i].place.top()) runOf(i, footing);
  d.blocks.push_back(ReportBlock::paragraph(std::move(footing), 200, 200));
  return d;
}

}  // namespace orvelt::reports
