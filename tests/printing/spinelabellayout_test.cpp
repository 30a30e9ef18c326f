// The spine-label sheet layout by its rules, with the fixed-width measurer
// and sources that need no database (the label table, copy rows whose
// record is not read): the geometry of the sheet, the page walk and its
// start position, the call-number breaks and cut, AutoSize, copies and
// attachment labels, the hand-off text, class breaks, and the templates
// and papers that lay out nothing.

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPageSize>

#include "common/u8.h"
#include "printing/cardrecords.h"
#include "printing/core/spinelabellayout.h"
#include "printing/spinelabelstock.h"
#include "support/scriptedprompter.h"

using namespace orvelt::printing;
using orvelt::test::a4LabelStock;
using orvelt::test::kA4Twips;
using orvelt::test::ScriptedPrompter;
using orvelt::test::textTable;

namespace {

// The A4 stock with only the call number printed, centred.
typBookMarkParam a4Template() {
  typBookMarkParam t = a4LabelStock();
  t.arrPrintItem[1].intPrint = 1;
  return t;
}

// A label-table row: document mark, call number, year-volume, location,
// accession number, barcode, period, accompanying material.
QStringList tableRow(const QString &callNo, const QString &material = {},
                     const QString &prop = u8("P1")) {
  return {u8("图书"), callNo, "2020-5", u8("书库"), prop, "B" + prop, "2020", material, ""};
}

SpineLabelRequest tableRequest(QVector<QStringList> rows,
                               const typBookMarkParam &t = a4Template()) {
  SpineLabelRequest r;
  r.m_iMode = SpineLabelTable;
  rows << QStringList(9);  // the spare row
  r.arrLabelText = std::move(rows);
  r.param = t;
  r.sizPaperTwips = kA4Twips;
  r.blnBook = false;
  return r;
}

// Copy rows of mode 2 whose labels need no record: items 1 and 7 not
// printed, no attachment labels.
SpineLabelRequest copyRequest(const QStringList &callNos,
                              const typBookMarkParam &t = a4Template()) {
  std::vector<QStringList> rows;
  int n = 0;
  for (const QString &c : callNos) {
    const QString prop = QStringLiteral("P%1").arg(++n);
    rows.push_back({c, "2020", "5", "01", prop, "B" + prop, "0000000001", "S1"});
  }
  SpineLabelRequest r;
  r.m_iMode = SpineLabelCopies;
  r.varLabelCopies = textTable({"call_no", "year", "vol_peri", "dis_location", "prop_no",
                                "bar_code", "marc_rec_no", "shelf_no"},
                               rows);
  r.param = t;
  r.sizPaperTwips = kA4Twips;
  r.blnBook = false;
  return r;
}

SpineLabelLayout layOut(const SpineLabelRequest &r) {
  static const FixedWidthMeasurer m;
  return layOutSpineLabels(r, m);
}

QVector<QStringList> calls(int n) {
  QVector<QStringList> rows;
  for (int i = 0; i < n; ++i) rows << tableRow(QStringLiteral("I%1").arg(i));
  return rows;
}

// Where each label went: "page:row,col", all from 1.
QStringList places(const SpineLabelLayout &l) {
  QStringList out;
  for (qsizetype p = 0; p < l.arrPages.size(); ++p)
    for (const SpineLabel &label : l.arrPages[p].arrLabels)
      out << QStringLiteral("%1:%2,%3").arg(p + 1).arg(label.intRow + 1).arg(label.intCol + 1);
  return out;
}

const SpineLabelText &item(const SpineLabelLayout &l, int page, int label, int index = 0) {
  return l.arrPages.at(page).arrLabels.at(label).arrTexts.at(index);
}

TEST(SpineLabelGeometry, A4WithMarginsGivesThirteenRowsOfSixCentredBetweenTheMargins) {
  EXPECT_EQ(sizPaperTwips(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {})),
            QSize(11906, 16838));
  EXPECT_EQ(sizPaperTwips(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, {})),
            QSize(16838, 11906));

  SpineLabelGeometry g;
  ASSERT_EQ(spineLabelGeometry(a4Template(), kA4Twips, &g), SpineLabelStatus::LaidOut);
  EXPECT_EQ(g.intRows, 13);
  EXPECT_EQ(g.intCols, 6);
  EXPECT_NEAR(g.dblOffsetX, 850.6, 0.05);
  EXPECT_NEAR(g.dblOffsetY, 1048.9, 0.05);

  // One page full and one label over: the steps are the rounded sizes.
  const SpineLabelLayout l = layOut(tableRequest(calls(13 * 6 + 1)));
  ASSERT_TRUE(l.blnDone());
  ASSERT_EQ(l.arrPages.size(), 2);
  ASSERT_EQ(l.arrPages[0].arrLabels.size(), 78);
  const auto &labels = l.arrPages[0].arrLabels;
  EXPECT_NEAR(labels[0].ptCorner.x(), 850.6, 0.05);
  EXPECT_NEAR(labels[0].ptCorner.y(), 1048.9, 0.05);
  EXPECT_NEAR(labels[1].ptCorner.x() - labels[0].ptCorner.x(), 1701, 1e-9);
  EXPECT_NEAR(labels[6].ptCorner.y() - labels[0].ptCorner.y(), 1134, 1e-9);
  EXPECT_EQ(places(l).last(), "2:1,1");
  EXPECT_EQ(l.arrPages[1].arrLabels[0].ptCorner, labels[0].ptCorner);

  // A full last page leaves no empty page after it.
  EXPECT_EQ(layOut(tableRequest(calls(78))).arrPages.size(), 1);
}

TEST(SpineLabelGeometry, TemplateCountsAreTakenEvenBeyondThePaper) {
  typBookMarkParam t = a4Template();
  t.intRows = 20;
  const SpineLabelLayout l = layOut(tableRequest(calls(20 * 6), t));
  ASSERT_EQ(l.arrPages.size(), 1);
  EXPECT_EQ(l.geometry.intRows, 20);
  EXPECT_EQ(places(l).last(), "1:20,6");
  EXPECT_GT(l.arrPages[0].arrLabels.last().ptCorner.y() + l.geometry.dblLabelHeight,
            kA4Twips.height());
}

TEST(SpineLabelGeometry, PaperOrTemplatesThatHoldNoLabelLayOutNothingButTheirMessage) {
  ScriptedPrompter::instance().clear();
  struct Case {
    const char *name;
    typBookMarkParam t;
    QSizeF paper;
    SpineLabelStatus status;
    const char *message;
  };
  typBookMarkParam noCopies = a4Template();
  noCopies.intNumPerItem = 0;
  typBookMarkParam negativeCopies = a4Template();
  negativeCopies.intNumPerItem = -2;
  typBookMarkParam negativeRows = a4Template();
  negativeRows.intRows = -1;
  const QSizeF custom10mm = QSizeF(sizPaperTwips(
      QPageLayout(QPageSize(QSizeF(10, 10), QPageSize::Millimeter), QPageLayout::Portrait, {})));
  const Case cases[] = {
      {"custom 10 x 10 mm paper", a4Template(), custom10mm, SpineLabelStatus::PaperTooSmall,
       "E打印机自定义纸张过小，请重新设置。"},
      {"rows below 1", negativeRows, kA4Twips, SpineLabelStatus::PaperTooSmall,
       "E打印机自定义纸张过小，请重新设置。"},
      {"no labels per copy", noCopies, kA4Twips, SpineLabelStatus::NoLabelsPerCopy,
       "E书标个数不能为零。"},
      {"labels per copy below 0", negativeCopies, kA4Twips, SpineLabelStatus::NoLabelsPerCopy,
       "E书标个数不能为零。"},
      // A template of zeros (an empty third line of BM_ComposeParam loads one).
      {"a template of zeros", typBookMarkParam{}, kA4Twips, SpineLabelStatus::LabelSizeZero,
       "E书标的宽度和高度不能为零。"},
  };
  EXPECT_EQ(custom10mm, QSizeF(567, 567));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool table : {true, false}) {
      SpineLabelRequest r = table ? tableRequest(calls(3), c.t) : copyRequest({"I1", "I2"}, c.t);
      r.sizPaperTwips = c.paper;
      r.blnBook = true;  // nothing is booked, and no database is asked
      const SpineLabelLayout l = layOut(r);
      EXPECT_EQ(l.status, c.status);
      EXPECT_EQ(l.strMessage, u8(c.message));
      EXPECT_TRUE(l.arrPages.isEmpty());
      EXPECT_EQ(l.intLabels, 0);
      EXPECT_TRUE(l.m_MetaBookMark.isEmpty());
      EXPECT_FALSE(l.blnBooked);
      EXPECT_EQ(l.intCopyReads + l.intRecordLoads, 0);
      ScriptedPrompter::instance().clear();
      subReportSpineLabelLayout(l);
      ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
      EXPECT_EQ(u'E' + ScriptedPrompter::instance().asked[0].request.text, u8(c.message));
    }
  }
  // A layout that went to its end has nothing to say.
  ScriptedPrompter::instance().clear();
  subReportSpineLabelLayout(layOut(tableRequest(calls(1))));
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

TEST(SpineLabelPageWalk, ModesOneAndTwoStartAtTheGivenRowAndColumnOfPageOne) {
  SpineLabelRequest r = copyRequest(QStringList(66, "I1"));
  r.m_intBeginRow = 3;
  r.m_intBeginCol = 2;
  SpineLabelLayout l = layOut(r);
  ASSERT_TRUE(l.blnDone());
  QStringList p = places(l);
  ASSERT_EQ(p.size(), 66);
  EXPECT_EQ(p[0], "1:3,2");
  EXPECT_EQ(p[4], "1:3,6");
  EXPECT_EQ(p[5], "1:4,1");
  EXPECT_EQ(p[64], "1:13,6");
  EXPECT_EQ(p[65], "2:1,1");

  struct Case {
    int row, col;
    const char *first;
  } cases[] = {{0, 0, "1:1,1"},  {1, 1, "1:1,1"},  {1, 6, "1:1,6"},    {2, 7, "1:3,1"},
               {13, 7, "2:1,1"}, {14, 1, "2:1,1"}, {40000, 1, "2:1,1"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(c.row).arg(c.col).toStdString());
    r = copyRequest({"I1", "I2"});
    r.m_intBeginRow = c.row;
    r.m_intBeginCol = c.col;
    l = layOut(r);
    ASSERT_EQ(places(l).size(), 2);
    EXPECT_EQ(places(l)[0], c.first);
    // A start beyond page 1 leaves it empty, there.
    EXPECT_EQ(l.arrPages.size(), QString(c.first).startsWith(u'2') ? 2 : 1);
  }

  // The label table always starts at the first position.
  SpineLabelRequest t = tableRequest(calls(2));
  t.m_intBeginRow = 3;
  t.m_intBeginCol = 2;
  EXPECT_EQ(places(layOut(t)), (QStringList{"1:1,1", "1:1,2"}));
}

TEST(SpineLabelCallNumbers, LineBreaksByCallNoReturnAndTheCut) {
  const CallNoSeparators slash{"/", "-"};
  const CallNoSeparators dash{"-", "-"};
  struct Case {
    const char *callNo;
    const CallNoSeparators &sep;
    short value;
    const char *lines;  // "|" between lines
  } cases[] = {
      {"I247.5/123-2", slash, 0, "I247.5/123-2"},
      {"I247.5/123-2", slash, 1, "I247.5|123-2"},
      {"I247.5/123-2", slash, 2, "I247.5/123|2"},
      {"I247.5/123-2", slash, 3, "I247.5|123|2"},
      {"I247.5-123-2", dash, 0, "I247.5-123-2"},
      {"I247.5-123-2", dash, 1, "I247.5|123-2"},
      {"I247.5-123-2", dash, 2, "I247.5-123|2"},
      {"I247.5-123-2", dash, 3, "I247.5|123|2"},
      // Without the separator: one line for every value.
      {"I247.5-123", slash, 1, "I247.5-123"},
      {"I247.5-123", slash, 2, "I247.5-123"},
      {"I247.5-123", slash, 3, "I247.5-123"},
      {"I2475", dash, 3, "I2475"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.callNo) + " " + std::to_string(c.value));
    const QString broken = strBreakCallNo(QString::fromLatin1(c.callNo), c.value, c.sep);
    QString lines = broken;
    lines.replace("\r\n", "|").replace(u'\r', u'|');
    EXPECT_EQ(lines, QString::fromLatin1(c.lines));
    // The one break of value 1 with equal separators is CR LF, the others CR.
    EXPECT_EQ(broken.contains(u'\n'), c.value == 1 && &c.sep == &dash);
  }

  // Laid out, the lines are the item's lines, left-aligned with CallNoAlign 1.
  typBookMarkParam t = a4Template();
  t.intCallNoReturn = 3;
  t.intCallNoAlign = 1;
  SpineLabelRequest r = tableRequest({tableRow("I247.5/123-2")}, t);
  r.separators = slash;
  SpineLabelLayout l = layOut(r);
  EXPECT_EQ(item(l, 0, 0).arrLines, (QStringList{"I247.5", "123", "2"}));
  EXPECT_TRUE(item(l, 0, 0).blnLeftAligned);
  // The hand-off carries the call number as stored, without breaks.
  EXPECT_EQ(l.m_MetaBookMark, u8("图书,2020,I247.5/123-2,BP1;"));

  struct Cut {
    const char *callNo, *cut;
  } cuts[] = {{"TP31/2*3-1", "TP31/2"}, {"TP31/2-3", "TP31/2"}, {"TP31/23", "TP31/23"},
              {"TP31-2", "TP31"},       {"TP31", "TP31"},       {"", ""}};
  for (const Cut &c : cuts)
    EXPECT_EQ(strCutCallNo(QString::fromLatin1(c.callNo), "/"), QString::fromLatin1(c.cut))
        << c.callNo;
}

TEST(SpineLabelItems, YearAndVolumeAndTheTableTextsInTheirPlaces) {
  EXPECT_EQ(strYearVolume("2020", "5"), "2020-5");
  EXPECT_EQ(strYearVolume("2020", ""), "2020");
  EXPECT_EQ(strYearVolume("", "5"), "5");
  EXPECT_EQ(strYearVolume("", ""), "");

  // Every item printed: the table's texts, item 8 the custom text.
  typBookMarkParam t = a4Template();
  for (typBookMarkPrintItem &i : t.arrPrintItem) i.intPrint = 1;
  t.arrPrintItem[2].intPrint = 0;
  t.strCustomText = u8("中心馆");
  const SpineLabelLayout l = layOut(tableRequest({tableRow("K8/3")}, t));
  QStringList texts, items;
  for (const SpineLabelText &x : l.arrPages[0].arrLabels[0].arrTexts) {
    texts << x.arrLines.join(u'|');
    items << QString::number(x.intItem);
  }
  EXPECT_EQ(items, (QStringList{"1", "2", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(texts,
            (QStringList{u8("图书"), "K8/3", u8("书库"), "P1", "BP1", "2020", u8("中心馆")}));
}

TEST(SpineLabelDrawing, PlacementAlignmentAndTheRectangleATenthLarger) {
  const FixedWidthMeasurer m;
  const CardFont f9{u8("宋体"), 9};
  // "I247.5" at 9 points: 540 by 180 twips.
  ASSERT_EQ(m.dblTextWidth("I247.5", f9), 540);
  typBookMarkParam t = a4Template();
  struct Case {
    short center, centerV;
    double x, y;  // from the label's corner
  } cases[] = {
      {0, 0, (30 * kTwipsPerMillimetre - 540) / 2, (20 * kTwipsPerMillimetre - 180) / 2},
      {1, 0, 200, (20 * kTwipsPerMillimetre - 180) / 2},
      {0, 1, (30 * kTwipsPerMillimetre - 540) / 2, 100},
      {2, 5, 200, 100},
  };
  t.arrPrintItem[1].intLeft = 200;
  t.arrPrintItem[1].intTop = 100;
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("Center %1 CenterV %2").arg(c.center).arg(c.centerV).toStdString());
    t.intCenter = c.center;
    t.intCenterV = c.centerV;
    const SpineLabelLayout l = layOut(tableRequest({tableRow("x"), tableRow("I247.5")}, t));
    const SpineLabel &second = l.arrPages[0].arrLabels[1];
    const QRectF rect = second.arrTexts[0].rect;
    EXPECT_NEAR(rect.left() - second.ptCorner.x(), c.x, 1e-9);
    EXPECT_NEAR(rect.top() - second.ptCorner.y(), c.y, 1e-9);
    EXPECT_NEAR(rect.width(), 594, 1e-9);
    EXPECT_NEAR(rect.height(), 198, 1e-9);
    EXPECT_FALSE(second.arrTexts[0].blnLeftAligned);
    EXPECT_EQ(second.arrTexts[0].arrLineWidths, QVector<double>{540});
    EXPECT_EQ(second.arrTexts[0].dblLineHeight, 180);
  }
  // Bold and italic are any value but 0.
  t.arrPrintItem[1].intFontBold = 1;
  t.arrPrintItem[1].intFontItalic = -1;
  const CardFont drawn = item(layOut(tableRequest({tableRow("x")}, t)), 0, 0).font;
  EXPECT_TRUE(drawn.blnBold);
  EXPECT_TRUE(drawn.blnItalic);
  EXPECT_EQ(drawn.strName, u8("宋体"));
}

TEST(SpineLabelDrawing, AutoSizeShrinksInSteps0Point75DownToBelowSixPoints) {
  // The label is 1701 twips wide when rounded; 10 twips a point for each
  // single-byte character.
  struct Case {
    int chars;
    short autoSize;
    short center;
    short left;
    double size;
  } cases[] = {
      {30, 1, 0, 0, 5.25},     // 1800 twips even at 6 points
      {20, 1, 0, 0, 8.25},     // 2400 at 12 points, 1650 at 8.25
      {14, 1, 0, 0, 12},       // 1680 fits at once
      {14, 1, 1, 100, 11.25},  // with its own place its Left counts: 1780 too wide, 1675 fits
      {14, 1, 2, 0, 12},      {30, 0, 0, 0, 12},  // AutoSize off
      {30, 2, 0, 0, 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 characters, AutoSize %2, Center %3")
                     .arg(c.chars)
                     .arg(c.autoSize)
                     .arg(c.center)
                     .toStdString());
    typBookMarkParam t = a4Template();
    t.intAutoSize = c.autoSize;
    t.intCenter = c.center;
    t.arrPrintItem[1].intFontSize = 12;
    t.arrPrintItem[1].intLeft = c.left;
    const SpineLabelText x =
        item(layOut(tableRequest({tableRow(QString(c.chars, u'A'))}, t)), 0, 0);
    EXPECT_DOUBLE_EQ(x.font.dblSize, c.size);
    EXPECT_DOUBLE_EQ(x.arrLineWidths[0], c.chars * 10 * c.size);
  }
}

TEST(SpineLabelCopies, NumPerItemLabelsAndOneMoreForAccompanyingMaterial) {
  typBookMarkParam t = a4Template();
  t.intNumPerItem = 2;
  struct Case {
    short attachment;
    const char *material;
    int labels;
  } cases[] = {{1, "光盘1张", 3}, {1, "", 2}, {0, "光盘1张", 2}, {2, "光盘1张", 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(QStringLiteral("Attachment %1 material \"%2\"")
                     .arg(c.attachment)
                     .arg(u8(c.material))
                     .toStdString());
    t.intAttachment = c.attachment;
    const SpineLabelLayout l =
        layOut(tableRequest({tableRow("A1", u8(c.material), "P1"), tableRow("B2", {}, "P2")}, t));
    ASSERT_EQ(l.intLabels, c.labels + 2);
    QStringList entries;
    for (const SpineLabel &label : l.arrPages[0].arrLabels)
      entries << QString::number(label.intEntry) + u':' + label.arrTexts[0].arrLines.join(u'|');
    QStringList expected(c.labels, "0:A1");
    expected << "1:B2"
             << "1:B2";
    EXPECT_EQ(entries, expected);
    // Identical labels in consecutive positions.
    EXPECT_EQ(l.arrPages[0].arrLabels[1].arrTexts[0].rect.size(),
              l.arrPages[0].arrLabels[0].arrTexts[0].rect.size());
    EXPECT_EQ(l.m_MetaBookMark.count(u';'), c.labels + 2);
  }
}

TEST(SpineLabelHandOff, ThreeTableLabelsGiveThreeGroupsOfFourFields) {
  QVector<QStringList> rows;
  rows << QStringList{u8("图书"), "I1/1", "", "", "P1", "B1", "2001", "", ""}
       << QStringList{"", "I1/2", "", "", "P2", "B2", "", "", ""}
       << QStringList{u8("电子"), "I1/3", "", "", "P3", "", "2003", "", ""};
  // Printed items make no difference to the hand-off of the table.
  typBookMarkParam t = a4Template();
  t.arrPrintItem[1].intPrint = 0;
  const SpineLabelLayout l = layOut(tableRequest(rows, t));
  EXPECT_EQ(l.m_MetaBookMark, u8("图书,2001,I1/1,B1;,,I1/2,B2;电子,2003,I1/3,;"));
  EXPECT_EQ(l.intLabels, 3);
  EXPECT_EQ(l.intEntries, 3);
  EXPECT_TRUE(l.arrPages[0].arrLabels[0].arrTexts.isEmpty());
  // An empty table: one empty page, nothing to hand off.
  const SpineLabelLayout none = layOut(tableRequest({}));
  EXPECT_TRUE(none.blnDone());
  EXPECT_EQ(none.arrPages.size(), 1);
  EXPECT_EQ(none.intLabels, 0);
}

TEST(SpineLabelClassBreaks, ANewFirstCharacterOpensAPageInCallNumberOrder) {
  typBookMarkParam t = a4Template();
  t.intCallNoStop = 1;
  SpineLabelRequest r = copyRequest({"I2/1", "I2/5", "K8/3"}, t);
  r.m_iType = 1;
  SpineLabelLayout l = layOut(r);
  EXPECT_EQ(places(l), (QStringList{"1:1,1", "1:1,2", "2:1,1"}));
  EXPECT_EQ(l.m_arrGroupEnd, (QVector<int>{0, 1, 2}));
  EXPECT_TRUE(l.blnHasGroups());

  // Not in call-number order, or no class breaks in the template: one run.
  for (const auto &[type, stop] : {std::pair<short, short>{0, 1}, {1, 0}, {1, 2}}) {
    r.m_iType = type;
    r.param.intCallNoStop = stop;
    l = layOut(r);
    EXPECT_EQ(places(l), (QStringList{"1:1,1", "1:1,2", "1:1,3"}));
    EXPECT_EQ(l.m_arrGroupEnd, QVector<int>{0});
    EXPECT_FALSE(l.blnHasGroups());
  }
  // The label table makes no class breaks.
  SpineLabelRequest table = tableRequest({tableRow("I2/1"), tableRow("K8/3")}, t);
  table.m_iType = 1;
  EXPECT_EQ(layOut(table).m_arrGroupEnd, QVector<int>{0});

  // A group that ends with a full page opens no empty page; a group over two
  // pages ends on the second.
  QStringList many(78, "A1");
  many << "B1" << QStringList(80, "C1");
  r = copyRequest(many, t);
  r.m_iType = 1;
  l = layOut(r);
  EXPECT_EQ(l.m_arrGroupEnd, (QVector<int>{0, 1, 2, 4}));
  EXPECT_EQ(l.arrPages.size(), 4);
  EXPECT_EQ(l.arrPages[1].arrLabels.size(), 1);

  // More than 30 groups: every group gets its own batch.
  QStringList forty;
  for (int i = 0; i < 40; ++i) forty << QString(QChar(u'A' + i)) + "1/1";
  r = copyRequest(forty, t);
  r.m_iType = 1;
  l = layOut(r);
  ASSERT_EQ(l.m_arrGroupEnd.size(), 41);
  for (int k = 0; k <= 40; ++k) EXPECT_EQ(l.m_arrGroupEnd[k], k);
}

TEST(SpineLabelCopyRows, ModeTwoTextsStartRowAndTheSiteVariantsThatNeedNoRecord) {
  typBookMarkParam t = a4Template();
  for (int i : {2, 3, 4, 5}) t.arrPrintItem[size_t(i)].intPrint = 1;
  SpineLabelRequest r = copyRequest({"TP31/2*3-1", "TP31/23", "I1/1"}, t);
  r.m_iPrintStart = 1;
  r.separators = {"/", "-"};
  auto texts = [](const SpineLabelLayout &l) {
    QStringList out;
    for (const SpineLabel &label : l.arrPages[0].arrLabels) {
      QStringList items;
      for (const SpineLabelText &x : label.arrTexts) items << x.arrLines.join(u'|');
      out << items.join(u' ');
    }
    return out;
  };
  SpineLabelLayout l = layOut(r);
  // From row 1; the location name is the code when the table lacks it.
  EXPECT_EQ(texts(l), (QStringList{"TP31/23 2020-5 01 P2 BP2", "I1/1 2020-5 01 P3 BP3"}));
  EXPECT_EQ(l.intEntries, 3);
  EXPECT_EQ(l.m_MetaBookMark, ",,TP31/23,BP2;,,I1/1,BP3;");
  EXPECT_EQ(l.intRecordLoads, 0);

  r.m_iPrintStart = 0;
  r.variants.intCallNoCut = 1;
  r.variants.intMaskItems = 1;
  l = layOut(r);
  const QString mask = u8("■■■■■■■■■");
  EXPECT_EQ(texts(l).first(), "TP31/2 " + mask + " " + mask + " P1 BP1");
  // The hand-off carries the cut call number.
  EXPECT_TRUE(l.m_MetaBookMark.startsWith(",,TP31/2,BP1;")) << l.m_MetaBookMark.toStdString();
}

}  // namespace
