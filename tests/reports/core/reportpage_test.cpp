// The report page model laid out with the fixed-width rule measurer: page
// numbers against the true count, the heading and footing lines from the
// sheet's boxes, titles as typed, tall rows, column bands, merged runs and
// the previews' paragraphs, rules, breaks and running texts.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <string>

#include "common/u8.h"
#include "reports/core/reportpage.h"

using namespace orvelt::reports;

namespace {

const FixedWidthMeasurer kMeasure;
constexpr QSize kA4(11906, 16838);
const QMargins kMargins(680, 1440, 680, 1440);

// A grid of n data rows under one header row, columns of the widths.
ReportGrid grid(int n, std::vector<int> widths) {
  ReportGrid g;
  for (int w : widths) g.cols.push_back({w, Qt::AlignLeft | Qt::AlignVCenter, false, false});
  QStringList head;
  for (size_t c = 0; c < widths.size(); ++c) head << QStringLiteral("H%1").arg(c);
  g.rows.push_back(head);
  for (int r = 1; r <= n; ++r) {
    QStringList row;
    for (size_t c = 0; c < widths.size(); ++c) row << QStringLiteral("r%1c%2").arg(r).arg(c);
    g.rows.push_back(row);
  }
  return g;
}

ReportSheet sheet(ReportGrid g) {
  ReportSheet s;
  s.paper = kA4;
  s.margins = kMargins;
  s.boxes.resize(7);
  s.boxes[0].text = u8("标题");
  s.boxes[0].font = {u8("黑体"), 14.25, true};
  const int tops[7] = {300, 1350, 1350, 9000, 9000, 9740, 10600};
  for (int i = 0; i < 7; ++i) s.boxes[size_t(i)].place = QRect(680, tops[i], 4000, 500);
  s.gridPlace = QRect(680, 2045, 10546, 6700);
  s.grid = std::move(g);
  return s;
}

int pageHolding(const ReportPages &p, const QString &text) {
  for (int i = 0; i < p.count(); ++i)
    if (p.texts(i).contains(text)) return i;
  return -1;
}

const PageItem *item(const ReportPages &p, int page, const QString &text) {
  for (const PageItem &i : *p.items(page))
    if (i.kind == PageItem::Text && i.text == text) return &i;
  return nullptr;
}

}  // namespace

TEST(ReportPages, EveryPageNumberedAgainstTheTrueCount) {
  const ReportPages p = layOutReport(reportDocument(sheet(grid(120, {3000, 3000}))), kMeasure);
  ASSERT_EQ(p.count(), 3);
  for (int i = 0; i < 3; ++i) {
    const PageItem *n = item(p, i, strPageNumber(i + 1, 3));
    ASSERT_NE(n, nullptr) << i;
    EXPECT_EQ(n->rect.top(), kA4.height() - 1440 + 300);
    EXPECT_EQ(p.texts(i).count(u8("标题")), 1);  // the title heads every page
    EXPECT_EQ(p.texts(i).count("H0"), 1);        // and the header row
  }
  EXPECT_EQ(strPageNumber(2, 5), u8("第 2 页，共 5 页"));
  // Every data row once, in order.
  QStringList all;
  for (int i = 0; i < 3; ++i) all += p.texts(i).filter(QRegularExpression("^r\\d+c0$"));
  ASSERT_EQ(all.size(), 120);
  EXPECT_EQ(all.first(), "r1c0");
  EXPECT_EQ(all.last(), "r120c0");
}

TEST(ReportPages, HeadingAndFootingLinesFromTheBoxes) {
  ReportSheet s = sheet(grid(2, {3000}));
  s.boxes[1].text = "A";
  s.boxes[3].text = "B";
  s.boxes[4].text = "C";
  s.boxes[5].text = "E";
  s.boxes[6].text = "F";
  ReportBox above{"UP", {}, Qt::black, QRect(7000, 1000, 1000, 300), {}};
  ReportBox beside{"SIDE", {}, Qt::black, QRect(7000, 4000, 1000, 300), {}};
  ReportBox below{"DOWN", {}, Qt::black, QRect(7000, 8745, 1000, 300), {}};
  ReportBox hidden{"GONE", {}, Qt::black, QRect(7000, 1000, 1000, 300), "Hide"};
  s.boxes.insert(s.boxes.end(), {above, beside, below, hidden});
  const ReportDocument d = reportDocument(s);
  ASSERT_GE(d.blocks.size(), 4u);
  QString heading, footing;
  for (const ReportRun &r : d.blocks[0].runs) heading += r.text;
  for (const ReportRun &r : d.blocks.back().runs) footing += r.text;
  const QString five(5, u' ');
  EXPECT_EQ(heading, "A" + five + five + "B" + five + "C" + five + "UP" + five);
  EXPECT_EQ(footing, "E" + five + "F" + five + "DOWN" + five);
  EXPECT_EQ(d.blocks[2].kind, ReportBlock::Grid);

  s.boxes[3].tag = "Hide";
  QString hiddenBox;
  const ReportDocument withHidden = reportDocument(s);
  for (const ReportRun &r : withHidden.blocks[0].runs) hiddenBox += r.text;
  EXPECT_EQ(hiddenBox, "A" + five + five + "C" + five + "UP" + five);

  const ReportPages p = layOutReport(d, kMeasure);
  ASSERT_EQ(p.count(), 1);
  const QString line = p.texts(0).filter(QRegularExpression("^A ")).value(0);
  EXPECT_TRUE(line.startsWith("A" + five + five + "B")) << line.toStdString();
}

TEST(ReportPages, TitlesPrintAsTyped) {
  for (const char *title : {"甲|乙|丙", "第%d号", "|"}) {
    ReportSheet s = sheet(grid(1, {3000}));
    s.boxes[0].text = u8(title);
    const ReportPages p = layOutReport(reportDocument(s), kMeasure);
    EXPECT_NE(item(p, 0, u8(title)), nullptr) << title;
  }
  // The previews' running texts are three parts with the page number.
  const RunningText t = RunningText::fromParts(u8("||第 %d 页"));
  EXPECT_EQ(t.part(0, 4), "");
  EXPECT_EQ(t.part(2, 4), u8("第 4 页"));
  EXPECT_EQ(RunningText::fromParts(u8("|清单|")).part(1, 1), u8("清单"));
}

TEST(ReportPages, ARowTallerThanAPageGoesOnAndThePagingEnds) {
  ReportGrid g = grid(2, {3000, 3000});
  QStringList lines;
  for (int i = 1; i <= 200; ++i) lines << QStringLiteral("L%1").arg(i);
  g.rows[1][1] = lines.join('\n');
  const ReportPages p = layOutReport(reportDocument(sheet(g)), kMeasure);
  ASSERT_GE(p.count(), 3);
  ASSERT_LE(p.count(), 5);
  QStringList printed;
  for (int i = 0; i < p.count(); ++i)
    for (const QString &t : p.texts(i))
      for (const QString &l : t.split('\n'))
        if (l.startsWith('L')) printed << l;
  EXPECT_EQ(printed, lines);  // every line once, in order
  EXPECT_EQ(pageHolding(p, "r2c0"), p.count() - 1);
  // Nothing lies below the bottom margin but the page number.
  for (int i = 0; i < p.count(); ++i) {
    for (const PageItem &it : *p.items(i)) {
      if (it.kind == PageItem::Text && !it.text.startsWith(u8("第 "))) {
        EXPECT_LE(it.rect.top() + it.rect.height(), kA4.height() - 1440 + 300)
            << it.text.left(20).toStdString();
      }
    }
  }

  // A single line too tall for any page still ends.
  ReportGrid huge = grid(1, {3000});
  huge.font.dblSize = 1000;
  EXPECT_LT(layOutReport(reportDocument(sheet(huge)), kMeasure).count(), 10);
}

// A header of 40 rows is taller than an A5 page: the leading rows that
// fill half a page repeat, the others print once, and nothing is drawn
// outside the printable area; laid out on demand, the pages are the same.
TEST(ReportPages, AHeaderTallerThanThePageRepeatsWhatFits) {
  const QSize a5(8391, 11906);
  const QMargins margins(700, 1000, 700, 1000);
  auto g = std::make_shared<ReportGrid>(grid(60, {3000, 3000}));
  g->headerRows = 40;
  g->rows[0] = {"Hr0", ""};
  for (int r = 1; r < 40; ++r)
    g->rows.insert(g->rows.begin() + r, QStringList{QStringLiteral("Hr%1").arg(r), ""});
  ReportDocument d;
  d.paper = a5;
  d.margins = margins;
  d.header = RunningText::centred(u8("标题"));
  d.pageNumbers = true;
  d.blocks.push_back(ReportBlock::paragraph({{u8("上方文字"), {}, Qt::black}}, 0, 200));
  d.blocks.push_back(ReportBlock::table(g));
  const ReportPages p = layOutReport(d, kMeasure);
  ASSERT_GE(p.count(), 3);
  ASSERT_LE(p.count(), 8);
  const int top = margins.top(), bottom = a5.height() - margins.bottom();
  const QRegularExpression flowing("^(Hr(1[6-9]|[23][0-9])|r[0-9]+c0)$");
  QStringList once;
  for (int i = 0; i < p.count(); ++i) {
    for (const PageItem &it : *p.items(i)) {
      if (it.kind == PageItem::Text && (it.text == u8("标题") || it.text.startsWith(u8("第 "))))
        continue;
      EXPECT_GE(it.rect.top(), top) << i << " " << it.text.toStdString();
      EXPECT_LE(it.rect.top() + it.rect.height(), bottom) << i << " " << it.text.toStdString();
    }
    // The 16 rows of 300 twips that fill half the page head every page.
    const QStringList texts = p.texts(i);
    for (int r = 0; r < 16; ++r)
      EXPECT_EQ(texts.count(QStringLiteral("Hr%1").arg(r)), 1) << "page " << i << " row " << r;
    once += texts.filter(flowing);
  }
  // Every other row once, in order.
  QStringList want;
  for (int r = 16; r < 40; ++r) want << QStringLiteral("Hr%1").arg(r);
  for (int r = 1; r <= 60; ++r) want << QStringLiteral("r%1c0").arg(r);
  EXPECT_EQ(once, want);
  const ReportPages lazy = layOutReportLazily(d, std::make_shared<FixedWidthMeasurer>());
  ASSERT_EQ(lazy.count(), p.count());
  for (int i = 0; i < p.count(); ++i) EXPECT_EQ(lazy.texts(i), p.texts(i)) << i;

  // A row too tall for a page that starts where less than a line is left
  // begins on the next page rather than past the margin.
  auto tall = std::make_shared<ReportGrid>(grid(2, {3000}));
  QStringList lines;
  for (int i = 0; i < 80; ++i) lines << QStringLiteral("L%1").arg(i);
  tall->rows[2][0] = lines.join('\n');
  ReportDocument t;
  t.paper = a5;
  t.margins = margins;
  // Room for the header row, the first row and 250 twips: less than a row.
  t.blocks.push_back(ReportBlock::paragraph({}, bottom - top - 250 - 2 * 300, 0));
  t.blocks.push_back(ReportBlock::table(tall));
  const ReportPages q = layOutReport(t, kMeasure);
  for (int i = 0; i < q.count(); ++i)
    for (const PageItem &it : *q.items(i))
      EXPECT_LE(it.rect.top() + it.rect.height(), bottom) << i << " " << it.text.toStdString();
  EXPECT_EQ(pageHolding(q, "r1c0"), 0);
  EXPECT_FALSE(q.texts(0).join('\n').contains("L0"));
  ASSERT_GT(q.count(), 1);
  EXPECT_TRUE(q.texts(1).join('\n').contains("L0"));
}

TEST(ReportPages, AGridTwiceThePageWidthPrintsInBandsEachWithTheHeader) {
  const ReportPages p =
      layOutReport(reportDocument(sheet(grid(3, {3500, 3500, 3500, 3500, 3500, 3500}))), kMeasure);
  ASSERT_EQ(p.count(), 2);
  EXPECT_TRUE(p.texts(0).contains("H0") && p.texts(0).contains("H1") && p.texts(0).contains("H2"));
  EXPECT_FALSE(p.texts(0).contains("H3"));
  EXPECT_TRUE(p.texts(1).contains("H3") && p.texts(1).contains("H5"));
  EXPECT_TRUE(p.texts(1).contains("r3c5"));
  EXPECT_EQ(item(p, 1, "H3")->rect.left(), 680 + 30);
}

TEST(ReportPages, MergedRunsPrintOnceAndAgainAfterABreak) {
  ReportGrid g = grid(120, {3000, 3000});
  g.cols[0].merge = true;
  for (int r = 1; r <= 120; ++r) g.rows[size_t(r)][0] = r <= 4 ? "same" : "long";
  const ReportPages p = layOutReport(reportDocument(sheet(g)), kMeasure);
  ASSERT_EQ(p.count(), 3);
  EXPECT_EQ(p.texts(0).count("same"), 1);
  EXPECT_EQ(p.texts(0).count("long"), 1);
  EXPECT_EQ(p.texts(1).count("long"), 1);  // the run cut by the break shows again
  EXPECT_EQ(p.texts(2).count("long"), 1);
  const PageItem *same = item(p, 0, "same");
  EXPECT_GE(same->rect.height(), 4 * 300 - 120);  // one cell over four rows
}

TEST(ReportPages, FixedCellsPrintTheirOwnLines) {
  // Lines of each colour on the page: horizontal and vertical ones.
  auto lines = [](const ReportPages &p, const QColor &c, bool horizontal) {
    int n = 0;
    for (const PageItem &i : *p.items(0))
      if (i.kind == PageItem::Line && i.color == c && (i.rect.height() == 0) == horizontal) ++n;
    return n;
  };
  const QColor red(0xFF, 0, 0), blue(0, 0, 0xFF);
  struct {
    int fixedStyle;
    bool fixedH, fixedV;
  } cases[] = {{kLinesFlat, true, true},
               {kLinesHorizontal, true, false},
               {kLinesVertical, false, true},
               {kLinesNone, false, false}};
  for (const auto &c : cases) {
    ReportGrid g = grid(2, {2000, 2000, 2000});
    g.fixedCols = 1;
    g.lineStyle = kLinesHorizontal;
    g.lineColor = blue;
    g.fixedLineStyle = c.fixedStyle;
    g.fixedLineColor = red;
    const ReportPages p = layOutReport(reportDocument(sheet(g)), kMeasure);
    // The header row (3 cells) and column 0 below it (2 cells) are fixed.
    EXPECT_EQ(lines(p, red, true) > 0, c.fixedH) << c.fixedStyle;
    EXPECT_EQ(lines(p, red, false) > 0, c.fixedV) << c.fixedStyle;
    EXPECT_EQ(lines(p, blue, true), 2 * 2 * 2) << c.fixedStyle;  // 4 normal cells, top and bottom
    EXPECT_EQ(lines(p, blue, false), 0) << c.fixedStyle;
  }
  // Unset: the fixed cells draw as the others.
  ReportGrid g = grid(2, {2000, 2000});
  g.lineColor = blue;
  const ReportPages p = layOutReport(reportDocument(sheet(g)), kMeasure);
  EXPECT_EQ(lines(p, red, true) + lines(p, red, false), 0);
  EXPECT_GT(lines(p, blue, false), 0);
}

TEST(ReportPages, ThePreviewsParagraphsRulesBreaksHiddenRowsAndRunningTexts) {
  ReportDocument d;
  d.paper = kA4;
  d.margins = kMargins;
  d.header = RunningText::fromParts(u8("|清单|"));
  d.footer = RunningText::fromParts(u8("||第 %d 页"));
  d.blocks.push_back(ReportBlock::paragraph({{u8("上段"), {u8("宋体"), 12}, Qt::black}}, 0, 200));
  d.blocks.push_back(ReportBlock::rule(30, 100, 100));
  d.blocks.push_back(ReportBlock::pageBreak());
  auto g = std::make_shared<ReportGrid>(grid(3, {2000, 2000, 2000}));
  g->cols[1].hidden = true;
  g->rowHidden = {0, 0, 1};
  d.blocks.push_back(ReportBlock::table(g));
  const ReportPages p = layOutReport(d, kMeasure);
  ASSERT_EQ(p.count(), 2);
  EXPECT_TRUE(p.texts(0).contains(u8("上段")));
  EXPECT_TRUE(p.texts(0).contains(u8("清单")));
  EXPECT_TRUE(p.texts(0).contains(u8("第 1 页")));
  EXPECT_TRUE(p.texts(1).contains(u8("第 2 页")));
  EXPECT_FALSE(p.texts(0).contains("H0"));
  bool rule = false;
  for (const PageItem &i : *p.items(0))
    if (i.kind == PageItem::Line && i.pen == 30) rule = true;
  EXPECT_TRUE(rule);
  EXPECT_TRUE(p.texts(1).contains("r1c0"));
  EXPECT_FALSE(p.texts(1).contains("r2c0"));  // hidden row
  EXPECT_TRUE(p.texts(1).contains("r3c2"));
  EXPECT_FALSE(p.texts(1).contains("H1"));  // hidden column
  EXPECT_EQ(item(p, 1, "r1c2")->rect.left(), 680 + 2000 + 30);
  EXPECT_EQ(item(p, 1, u8("第 2 页"))->alignment & Qt::AlignRight, Qt::AlignRight);
  // The grey title row.
  bool grey = false;
  for (const PageItem &i : *p.items(1))
    if (i.kind == PageItem::Fill && i.color == QColor(0xE0, 0xE0, 0xE0)) grey = true;
  EXPECT_TRUE(grey);
  EXPECT_EQ(d.pageNumbers, false);
  EXPECT_EQ(pageHolding(p, strPageNumber(1, 2)), -1);
}

TEST(ReportPages, A2PaperNumbersEveryPageInTheRightPlace) {
  ReportSheet s = sheet(grid(400, {3000}));
  s.paper = QSize(23811, 33676);
  const ReportPages p = layOutReport(reportDocument(s), kMeasure);
  ASSERT_GE(p.count(), 2);
  for (int i = 0; i < p.count(); ++i) {
    const PageItem *n = item(p, i, strPageNumber(i + 1, p.count()));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->rect.top(), 33676 - 1440 + 300);
  }
}

TEST(ReportPages, WrappingKeepsEveryCharacter) {
  const ReportFont f;  // 9 points: 90 twips a Latin letter, 180 a Chinese one
  EXPECT_EQ(wrapText("abc def ghi", f, 90 * 8, kMeasure), (QStringList{"abc def ", "ghi"}));
  EXPECT_EQ(wrapText(u8("甲乙丙丁"), f, 180 * 3, kMeasure), (QStringList{u8("甲乙丙"), u8("丁")}));
  EXPECT_EQ(wrapText("a\r\nb", f, 1000, kMeasure), (QStringList{"a", "b"}));
  EXPECT_EQ(wrapText("", f, 1000, kMeasure), QStringList{""});
  // A Latin word wider than the width stays whole; Chinese breaks anywhere.
  EXPECT_EQ(wrapText("abc", f, 10, kMeasure), QStringList{"abc"});
  EXPECT_EQ(wrapText("ab cd", f, 10, kMeasure), (QStringList{"ab ", "cd"}));
  EXPECT_EQ(wrapText(u8("甲乙"), f, 10, kMeasure), (QStringList{u8("甲"), u8("乙")}));
}

namespace {

// A page's items as text, one a line, fonts by what they name: two layouts
// compare item for item.
std::string described(const ReportPages &p, int page) {
  QStringList out;
  const std::vector<ReportFont> fonts = p.fonts();
  for (const PageItem &i : *p.items(page)) {
    const ReportFont f = i.font >= 0 && i.font < int(fonts.size()) ? fonts[size_t(i.font)]
                                                                    : ReportFont{"?", 0};
    out << QStringLiteral("%1 %2,%3 %4x%5 [%6] %7 %8 %9 %10 %11")
               .arg(int(i.kind))
               .arg(i.rect.left())
               .arg(i.rect.top())
               .arg(i.rect.width())
               .arg(i.rect.height())
               .arg(i.text, f.strName)
               .arg(f.dblSize)
               .arg(i.color.name(QColor::HexArgb))
               .arg(i.alignment)
               .arg(i.pen);
  }
  return out.join(u'\n').toStdString();
}

}  // namespace

// Pages laid out when asked for, in any order and again after others, are
// the pages laid out at once: bands, a merged run cut by breaks, a row
// taller than a page, hidden rows and columns, cell styles, paragraphs and
// rules over page ends, forced breaks (one last), running texts and numbers.
TEST(ReportPages, PagesLaidOutOnDemandAreThoseLaidOutAtOnce) {
  ReportGrid wide = grid(150, {3500, 3500, 3500, 3500, 3500, 3500});
  wide.cols[0].merge = true;
  for (int r = 1; r <= 150; ++r) wide.rows[size_t(r)][0] = r <= 70 ? "same" : "other";
  QStringList tall;
  for (int i = 1; i <= 120; ++i) tall << QStringLiteral("T%1").arg(i);
  wide.rows[40][2] = tall.join('\n');
  wide.rows[41][5] = u8("很长的一段文字，") + QString(60, u'字');
  wide.cols[4].hidden = true;
  wide.rowHidden.assign(10, 0);
  wide.rowHidden[7] = 1;
  wide.styles[{3, 1}].font = ReportFont{u8("黑体"), 20, true};
  wide.styles[{5, 3}].back = Qt::yellow;
  ReportSheet s = sheet(wide);
  s.boxes[1].text = u8("表头") + QString(400, u'文');  // a heading over several lines
  ReportDocument d = reportDocument(s);

  d.footer = RunningText::fromParts(u8("左|中 %d|右"));
  d.blocks.push_back(ReportBlock::pageBreak());
  std::vector<ReportRun> lines;
  for (int i = 0; i < 90; ++i) lines.push_back({QStringLiteral("line %1\n").arg(i), {}, Qt::black});
  d.blocks.push_back(ReportBlock::paragraph(std::move(lines), 100, 100));
  for (int i = 0; i < 40; ++i) d.blocks.push_back(ReportBlock::rule(30, 300, 300));
  d.blocks.push_back(ReportBlock::table(std::make_shared<ReportGrid>(grid(30, {2000, 2000}))));
  d.blocks.push_back(ReportBlock::pageBreak());

  const ReportPages all = layOutReport(d, kMeasure);
  const ReportPages lazy = layOutReportLazily(d, std::make_shared<FixedWidthMeasurer>());
  ASSERT_GT(all.count(), 10);
  // Pages begin inside the paragraph and inside the grid's bands.
  ASSERT_LT(pageHolding(all, "line 0"), pageHolding(all, "line 89"));
  ASSERT_LT(pageHolding(all, "r1c1"), pageHolding(all, "r1c3"));
  ASSERT_EQ(lazy.count(), all.count());
  EXPECT_EQ(lazy.laidOutPages(), 0);  // counted, none laid out yet
  std::vector<int> order;
  for (int i = all.count() - 1; i >= 0; i -= 2) order.push_back(i);
  for (int i = 0; i < all.count(); i += 2) order.push_back(i);
  order.push_back(all.count() - 1);  // again, long after it was kept
  for (int page : order)
    ASSERT_EQ(described(lazy, page), described(all, page)) << "page " << page + 1;
  // The numbers against the true count, the last page (after the forced
  // break) as empty as at once.
  EXPECT_EQ(pageHolding(lazy, strPageNumber(all.count(), all.count())), all.count() - 1);
  EXPECT_TRUE(lazy.items(all.count())->empty());
  EXPECT_TRUE(lazy.items(-1)->empty());
}
