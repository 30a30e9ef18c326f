#include "reports/core/reportpage.h"

#include <algorithm>
#include <cmath>

namespace orvelt::reports {

// ---- running texts ---------------------------------------------------------

bool RunningText::isBlank() const {
  return left.trimmed().isEmpty() && centre.trimmed().isEmpty() && right.trimmed().isEmpty();
}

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

ReportBlock ReportBlock::table(std::shared_ptr<const ReportGrid> grid) {
  ReportBlock b;
  b.kind = Grid;
  b.grid = std::move(grid);
  return b;
}

// ---- grid ------------------------------------------------------------------

QString ReportGrid::cell(int row, int col) const {
  if (row < 0 || col < 0 || row >= int(rows.size())) return {};
  const QStringList &r = rows[size_t(row)];
  return col < r.size() ? r[col] : QString();
}

bool ReportGrid::isRowHidden(int row) const {
  return row >= 0 && row < int(rowHidden.size()) && rowHidden[size_t(row)];
}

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
  if (page < 0 || page >= count()) return out;
  for (const PageItem &i : pages[size_t(page)])
    if (i.kind == PageItem::Text) out << i.text;
  return out;
}

// ---- wrapping --------------------------------------------------------------

namespace {

// Character boundaries: a surrogate pair stays whole.
int nextBoundary(const QString &s, int i) {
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
  int start = 0;
  while (start < line.size()) {
    double w = 0;
    int i = start, lastBreak = -1;
    while (i < line.size()) {
      const int n = nextBoundary(line, i);
      const QString ch = line.mid(i, n - i);
      const double cw = m.dblTextWidth(ch, font);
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

class Layouter {
 public:
  Layouter(const ReportDocument &d, const TextMeasurer &m) : m_doc(d), m_m(m) {
    m_out.paper = d.paper;
    m_left = d.margins.left();
    m_right = std::max(m_left + 1, d.paper.width() - d.margins.right());
    m_top = d.margins.top();
    m_bottom = std::max(m_top + 1, d.paper.height() - d.margins.bottom());
  }

  ReportPages run() {
    newPage();
    for (const ReportBlock &b : m_doc.blocks) {
      switch (b.kind) {
        case ReportBlock::Paragraph:
          paragraph(b);
          break;
        case ReportBlock::Rule:
          rule(b);
          break;
        case ReportBlock::PageBreak:
          newPage();
          break;
        case ReportBlock::Grid:
          if (b.grid) grid(*b.grid);
          break;
      }
    }
    runningTexts();
    return std::move(m_out);
  }

 private:
  int fontIndex(const ReportFont &f) {
    for (size_t i = 0; i < m_out.fonts.size(); ++i)
      if (m_out.fonts[i] == f) return int(i);
    m_out.fonts.push_back(f);
    return int(m_out.fonts.size()) - 1;
  }
  int lineHeight(const ReportFont &f) const { return int(std::ceil(m_m.dblLineHeight(f))); }
  std::vector<PageItem> &page() { return m_target ? *m_target : m_out.pages.back(); }

  void newPage() {
    m_out.pages.emplace_back();
    m_y = m_top;
  }

  void text(const QRect &r, const QString &s, const ReportFont &f, const QColor &c, int align) {
    PageItem i;
    i.kind = PageItem::Text;
    i.rect = r;
    i.text = s;
    i.font = fontIndex(f);
    i.color = c;
    i.alignment = align;
    page().push_back(std::move(i));
  }
  void line(int x1, int y1, int x2, int y2, const QColor &c, int pen) {
    PageItem i;
    i.kind = PageItem::Line;
    i.rect = QRect(x1, y1, x2 - x1, y2 - y1);
    i.color = c;
    i.pen = pen;
    page().push_back(std::move(i));
  }
  void fill(const QRect &r, const QColor &c) {
    PageItem i;
    i.kind = PageItem::Fill;
    i.rect = r;
    i.color = c;
    page().push_back(std::move(i));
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

  void paragraph(const ReportBlock &b) {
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
        if (lines.back().width + whole <= avail) {
          add(s, r, whole);
          continue;
        }
        for (int i = 0; i < s.size();) {
          const int n = nextBoundary(s, i);
          const QString ch = s.mid(i, n - i);
          const double w = m_m.dblTextWidth(ch, r.font);
          if (lines.back().width + w > avail && lines.back().width > 0) lines.emplace_back();
          add(ch, r, w);
          i = n;
        }
      }
      if (lines.back().height == 0) lines.back().height = lineHeight(r.font);
    }
    bool any = false;
    for (const FlowLine &l : lines)
      for (const Frag &f : l.frags)
        if (!f.text.isEmpty()) any = true;
    m_y += b.spaceBefore;
    if (any) {
      for (const FlowLine &l : lines) {
        if (m_y + l.height > m_bottom && m_y > m_top) newPage();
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

  void rule(const ReportBlock &b) {
    m_y += b.spaceBefore;
    if (m_y + b.ruleWidth > m_bottom && m_y > m_top) newPage();
    line(m_left, m_y + b.ruleWidth / 2, m_right, m_y + b.ruleWidth / 2, Qt::black, b.ruleWidth);
    m_y += b.ruleWidth + b.spaceAfter;
  }

  // ---- the grid ----
  struct RowCut {
    int row = 0;
    std::vector<QStringList> lines;  // per band column
    int lineHeight = 0;
    int lines_ = 0;  // the most lines of a column
  };
  struct MergeRun {
    bool open = false;
    QString text;
    int row = 0;
    int y0 = 0, y1 = 0;
  };

  ReportFont cellFont(const ReportGrid &g, int row, int col) const {
    const ReportCellStyle *s = g.style(row, col);
    return s && s->font ? *s->font : g.font;
  }

  RowCut measureRow(const ReportGrid &g, int row, const std::vector<int> &band) const {
    RowCut rc;
    rc.row = row;
    rc.lines.reserve(band.size());
    for (int c : band) {
      const ReportFont f = cellFont(g, row, c);
      const double w = std::max(1, g.cols[size_t(c)].width - 2 * g.cellPadding);
      rc.lines.push_back(wrapText(g.cell(row, c), f, w, m_m));
      rc.lineHeight = std::max(rc.lineHeight, lineHeight(f));
      rc.lines_ = std::max(rc.lines_, int(rc.lines.back().size()));
    }
    return rc;
  }
  int rowHeight(const ReportGrid &g, const RowCut &rc, int from, int count) const {
    (void)from;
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
    const int style = fixed && g.fixedLineStyle >= 0 ? g.fixedLineStyle : g.lineStyle;
    const QColor color = fixed && g.fixedLineColor.isValid() ? g.fixedLineColor : g.lineColor;
    const bool h = style == kLinesFlat || style == kLinesHorizontal;
    const bool v = style == kLinesFlat || style == kLinesVertical;
    const int x2 = r.left() + r.width(), y2 = r.top() + r.height();
    if (h) {
      line(r.left(), r.top(), x2, r.top(), color, pen);
      line(r.left(), y2, x2, y2, color, pen);
    }
    if (v) {
      if (firstCol) line(r.left(), r.top(), r.left(), y2, color, pen);
      line(x2, r.top(), x2, y2, color, pen);
    }
  }

  void grid(const ReportGrid &g) {
    std::vector<int> visible;
    for (int c = 0; c < int(g.cols.size()); ++c)
      if (!g.cols[size_t(c)].hidden) visible.push_back(c);
    if (visible.empty()) return;
    const int avail = m_right - m_left;
    std::vector<std::vector<int>> bands(1);
    int used = 0;
    for (int c : visible) {
      const int w = g.cols[size_t(c)].width;
      if (!bands.back().empty() && used + w > avail) bands.emplace_back(), used = 0;
      bands.back().push_back(c);
      used += w;
    }
    std::vector<int> header, body;
    for (int r = 0; r < int(g.rows.size()); ++r) {
      if (g.isRowHidden(r)) continue;
      (r < g.headerRows ? header : body).push_back(r);
    }
    for (size_t b = 0; b < bands.size(); ++b) {
      if (b > 0) newPage();
      band(g, bands[b], header, body);
    }
  }

  void band(const ReportGrid &g, const std::vector<int> &cols, const std::vector<int> &header,
            const std::vector<int> &body) {
    std::vector<RowCut> headCuts;
    int headHeight = 0;
    for (int r : header) {
      headCuts.push_back(measureRow(g, r, cols));
      headHeight += rowHeight(g, headCuts.back(), 0, headCuts.back().lines_);
    }
    std::vector<MergeRun> runs(cols.size());
    std::vector<int> xs(cols.size() + 1, m_left);
    for (size_t i = 0; i < cols.size(); ++i) xs[i + 1] = xs[i] + g.cols[size_t(cols[i])].width;

    auto flush = [&] {
      for (size_t i = 0; i < cols.size(); ++i) {
        MergeRun &mr = runs[i];
        if (!mr.open) continue;
        const QRect r(xs[i], mr.y0, xs[i + 1] - xs[i], mr.y1 - mr.y0);
        const double w = std::max(1, g.cols[size_t(cols[i])].width - 2 * g.cellPadding);
        const ReportFont f = cellFont(g, mr.row, cols[i]);
        QStringList ls = wrapText(mr.text, f, w, m_m);
        const int fit = std::max(1, (r.height() - g.cellPadding) / std::max(1, lineHeight(f)));
        if (ls.size() > fit) ls = ls.mid(0, fit);
        cellBox(g, mr.row, cols[i], r, ls.join(u'\n'), i == 0);
        mr.open = false;
      }
    };
    auto drawHeader = [&] {
      for (const RowCut &rc : headCuts) drawRow(g, cols, xs, rc, 0, rc.lines_, nullptr);
    };
    auto pageBreak = [&] {
      flush();
      newPage();
      drawHeader();
    };

    if (m_y + headHeight > m_bottom && m_y > m_top) newPage();
    drawHeader();
    for (int r : body) {
      const RowCut rc = measureRow(g, r, cols);
      int from = 0;
      while (from < rc.lines_ || (from == 0 && rc.lines_ == 0)) {
        const int left = rc.lines_ - from;
        const int h = rowHeight(g, rc, from, left);
        if (m_y + h <= m_bottom) {
          drawRow(g, cols, xs, rc, from, left, &runs);
          break;
        }
        const bool freshPage = m_y <= m_top + headHeight;
        if (!freshPage && h <= m_bottom - m_top - headHeight) {
          pageBreak();
          continue;
        }
        // Taller than what is left: what fits here (one line at least), the
        // rest on the next page.
        const int fits =
            std::max(1, (m_bottom - m_y - 2 * g.cellPadding) / std::max(1, rc.lineHeight));
        const int n = std::min(fits, left);
        drawRow(g, cols, xs, rc, from, n, &runs);
        from += n;
        if (from >= rc.lines_) break;
        pageBreak();
      }
    }
    flush();
  }

  void drawRow(const ReportGrid &g, const std::vector<int> &cols, const std::vector<int> &xs,
               const RowCut &rc, int from, int count, std::vector<MergeRun> *runs) {
    const int h = rowHeight(g, rc, from, count);
    for (size_t i = 0; i < cols.size(); ++i) {
      const int c = cols[i];
      const QRect r(xs[i], m_y, xs[i + 1] - xs[i], h);
      if (runs && g.cols[size_t(c)].merge) {
        MergeRun &mr = (*runs)[i];
        const QString t = g.cell(rc.row, c);
        if (mr.open && mr.text == t && mr.y1 == m_y) {
          mr.y1 = m_y + h;
          continue;
        }
        if (mr.open) {
          // Only this column's run ends here.
          MergeRun done = mr;
          mr.open = false;
          const double w = std::max(1, g.cols[size_t(c)].width - 2 * g.cellPadding);
          const ReportFont f = cellFont(g, done.row, c);
          QStringList ls = wrapText(done.text, f, w, m_m);
          const int fit =
              std::max(1, (done.y1 - done.y0 - g.cellPadding) / std::max(1, lineHeight(f)));
          if (ls.size() > fit) ls = ls.mid(0, fit);
          cellBox(g, done.row, c, QRect(xs[i], done.y0, xs[i + 1] - xs[i], done.y1 - done.y0),
                  ls.join(u'\n'), i == 0);
        }
        mr = {true, t, rc.row, m_y, m_y + h};
        continue;
      }
      const QStringList &ls = rc.lines[i];
      const QString s = from == 0 && count >= ls.size()
                            ? (ls.size() == 1 ? ls.front() : ls.join(u'\n'))
                            : ls.mid(from, count).join(u'\n');
      cellBox(g, rc.row, c, r, s, i == 0);
    }
    m_y += h;
  }

  void runningTexts() {
    const int n = m_out.count();
    for (int p = 0; p < n; ++p) {
      std::vector<PageItem> &items = m_out.pages[size_t(p)];
      std::vector<PageItem> saved;
      saved.swap(items);
      m_target = &items;
      // Running texts first, so that the body draws over them.
      auto put = [&](const RunningText &t, bool top) {
        if (t.isBlank()) return;
        const int lh = lineHeight(t.font);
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
      items.insert(items.end(), std::make_move_iterator(saved.begin()),
                   std::make_move_iterator(saved.end()));
      if (m_doc.pageNumbers) {
        const int lh = lineHeight(m_doc.numberFont);
        const QRect r(m_left, m_doc.paper.height() - m_doc.margins.bottom() + kNumberGap,
                      m_right - m_left, lh);
        PageItem i;
        i.kind = PageItem::Text;
        i.rect = r;
        i.text = strPageNumber(p + 1, n);
        i.font = fontIndex(m_doc.numberFont);
        i.color = m_doc.numberFore;
        i.alignment = Qt::AlignHCenter | Qt::AlignTop;
        items.push_back(std::move(i));
      }
    }
    m_target = nullptr;
  }

  const ReportDocument &m_doc;
  const TextMeasurer &m_m;
  ReportPages m_out;
  std::vector<PageItem> *m_target = nullptr;  // the page the running texts go to
  int m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
  int m_y = 0;
};

}  // namespace

ReportPages layOutReport(const ReportDocument &doc, const TextMeasurer &measurer) {
  return Layouter(doc, measurer).run();
}

// ---- the grid report's document --------------------------------------------

ReportDocument reportDocument(const ReportSheet &sheet) {
  ReportDocument d;
  d.paper = sheet.paper;
  d.margins = sheet.margins;
  const ReportBox title = sheet.boxes.empty() ? ReportBox{} : sheet.boxes[0];
  d.header = RunningText::centred(title.text);
  d.header.font = title.font;
  d.header.fore = title.fore;
  d.footer = RunningText::centred(QStringLiteral(" "));
  d.footer.font = sheet.windowFont;
  d.footer.fore = sheet.windowFore;
  d.pageNumbers = true;
  d.numberFont = sheet.windowFont;
  d.numberFore = sheet.windowFore;

  const QString blanks(5, u' ');
  auto runOf = [&](size_t i, std::vector<ReportRun> &runs) {
    if (i >= sheet.boxes.size()) return;
    const ReportBox &b = sheet.boxes[i];
    if (!b.tag.isEmpty()) return;
    runs.push_back({b.text + blanks, b.font, b.fore});
  };
  std::vector<ReportRun> heading;
  for (size_t i = 1; i <= 4; ++i) runOf(i, heading);
  const QRect box1 = sheet.boxes.size() > 1 ? sheet.boxes[1].place : QRect();
  for (size_t i = 7; i < sheet.boxes.size(); ++i)
    if (sheet.boxes[i].place.top() <= box1.top() + box1.height()) runOf(i, heading);
  d.blocks.push_back(ReportBlock::paragraph(std::move(heading)));
  d.blocks.push_back(ReportBlock::paragraph({}, 200, 200));
  d.blocks.push_back(ReportBlock::table(std::make_shared<ReportGrid>(sheet.grid)));
  std::vector<ReportRun> footing;
  runOf(5, footing);
  runOf(6, footing);
  const int gridBottom = sheet.gridPlace.top() + sheet.gridPlace.height();
  for (size_t i = 7; i < sheet.boxes.size(); ++i)
    if (gridBottom <= sheet.boxes[i].place.top()) runOf(i, footing);
  d.blocks.push_back(ReportBlock::paragraph(std::move(footing), 200, 200));
  return d;
}

}  // namespace orvelt::reports
