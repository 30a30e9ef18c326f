// Spine-label pages printed to PDF through a print job: the A4 paper, the
// embedded Noto CJK faces of the template's fonts, and each label's text
// where the layout put it, read back with poppler's tools; and the painter
// drawing centred lines centred in their rectangle.

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include "printing/cardwindow.h"
#include "printing/core/spinelabellayout.h"
#include "printing/spinelabelface.h"
#include "printing/spinelabelstock.h"

using namespace orvelt::test;
using namespace orvelt::printing;

namespace {

struct Word {
  double xMin = -1, yMin = -1, xMax = -1, yMax = -1;
};

// The words of page `page` (from 1) by pdftotext, in their glyph form.
QVector<std::pair<QString, Word>> pdfWords(const QString &pdf, int page) {
  const QString html = popplerOutput(
      "pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
  static const QRegularExpression re(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">"
      "([^<]*)</word>"));
  QVector<std::pair<QString, Word>> out;
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    out.push_back({glyphText(m.captured(5)),
                   {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                    m.captured(4).toDouble()}});
  }
  return out;
}

// 30 x 20 mm labels on A4 (margins 10/10/5/5 mm): the call number
// left-aligned in 宋体 at its own place, the custom text centred in 黑体.
typBookMarkParam a4Template() {
  typBookMarkParam t = a4LabelStock(10);
  t.intCenter = 1;
  t.intCenterV = 1;
  t.intCallNoAlign = 1;
  t.intCallNoReturn = 1;
  t.strCustomText = u8("书库");
  t.arrPrintItem[1] = {1, 120, 100, 0, 0, u8("宋体"), 10};
  t.arrPrintItem[7] = {1, 120, 760, -1, 0, u8("黑体"), 9};
  return t;
}

class SpineLabelPdf : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(QFontDatabase::hasFamily(kCardSerifFamily)); }
  // Prints the layout's pages as the label window's job does; the PDF.
  QString print(const SpineLabelLayout &l) {
    orvelt::ui::PrintJob job(orvelt::ui::strJobPrinter(u8("书标机")),
                             QSizeF(l.sizPaperTwips).toSize(), u8("书标"));
    EXPECT_TRUE(job.print(int(l.arrPages.size()), spineLabelPagePainter(l)))
        << job.error().toStdString();
    return printers.job(printers.jobs());
  }
  PdfPrinters printers{{u8("办公室"), u8("书标机")}};
};

TEST_F(SpineLabelPdf, TwoA4PagesWithTheCallNumberWhereTheLayoutPutIt) {
  SpineLabelRequest r;
  r.param = a4Template();
  r.sizPaperTwips = kA4Twips;
  r.separators = {"/", "-"};
  r.blnBook = false;
  for (int i = 0; i < 79; ++i)
    r.arrLabelText << QStringList{
        "", QStringLiteral("TP%1%2/A").arg(QChar(u'A' + i / 26)).arg(QChar(u'A' + i % 26)),
        "", "",
        "", "",
        "", "",
        ""};
  r.arrLabelText << QStringList(9);
  const QtTextMeasurer m;
  const SpineLabelLayout l = layOutSpineLabels(r, m);
  ASSERT_TRUE(l.blnDone());
  ASSERT_EQ(l.arrPages.size(), 2);
  EXPECT_EQ(printers.devices, QStringList{});
  const QString pdf = print(l);
  EXPECT_EQ(printers.devices, QStringList{u8("书标机")});

  const QString info = popplerOutput("pdfinfo", {"-f", "1", "-l", "2", pdf});
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
  // A4 is 595.28 x 841.89 points; Qt's PDF writer gives its pages whole
  // points (595 x 842), within the half point asked of the text.
  static const QRegularExpression size(
      QStringLiteral("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"));
  int sized = 0;
  for (auto it = size.globalMatch(info); it.hasNext(); ++sized) {
    const auto m = it.next();
    EXPECT_NEAR(m.captured(1).toDouble(), 595.28, 0.5) << info.toStdString();
    EXPECT_NEAR(m.captured(2).toDouble(), 841.89, 0.5) << info.toStdString();
  }
  EXPECT_EQ(sized, 2) << info.toStdString();
  const QString fonts = popplerOutput("pdffonts", {pdf});
  for (const char *face : {"NotoSerifCJKsc-Regular", "NotoSansCJKsc-Bold"})
    EXPECT_TRUE(fonts.contains(
        QRegularExpression(QString::fromLatin1(face) + "\\s+CID TrueType\\s+Identity-H\\s+yes")))
        << face << "\n"
        << fonts.toStdString();

  // The first label's call number: its first line at the rectangle's
  // corner, within half a point; the second line one line further down.
  const SpineLabelText &call = l.arrPages[0].arrLabels[0].arrTexts[0];
  ASSERT_EQ(call.arrLines, (QStringList{"TPAA", "A"}));
  const QVector<std::pair<QString, Word>> words = pdfWords(pdf, 1);
  int found = 0;
  for (const auto &[text, w] : words) {
    if (text != glyphText("TPAA")) continue;
    if (++found > 1) continue;
    EXPECT_NEAR(w.xMin, call.rect.left() / 20, 0.5);
    EXPECT_NEAR(w.yMin, call.rect.top() / 20, 0.5);
  }
  EXPECT_EQ(found, 1);
  // Every label's custom text, centred on its label.
  int custom = 0;
  for (const auto &[text, w] : words)
    if (text == glyphText(u8("书库"))) ++custom;
  EXPECT_EQ(custom, 78);
  const SpineLabelText &mark = l.arrPages[0].arrLabels[0].arrTexts[1];
  for (const auto &[text, w] : words)
    if (text == glyphText(u8("书库"))) {
      EXPECT_NEAR(w.xMin, mark.rect.left() / 20, 0.5);
      EXPECT_NEAR(w.yMin, mark.rect.top() / 20, 0.5);
      break;
    }
  // Page 2 holds the last label, at the grid's corner.
  const auto second = pdfWords(pdf, 2);
  ASSERT_FALSE(second.isEmpty());
  EXPECT_NEAR(second[0].second.xMin, l.arrPages[1].arrLabels[0].arrTexts[0].rect.left() / 20, 0.5);
}

TEST_F(SpineLabelPdf, CentredLinesAreCentredInTheirRectangle) {
  // A rectangle 1.1 times a block of two lines of different widths: each
  // line's ink centred on the rectangle's centre.
  SpineLabelPage page;
  SpineLabel label;
  SpineLabelText t;
  t.font = CardFont{u8("宋体"), 20};
  t.arrLines = {"WWWWWW", "W"};
  const QtTextMeasurer m;
  t.arrLineWidths = {m.dblTextWidth("WWWWWW", t.font), m.dblTextWidth("W", t.font)};
  t.dblLineHeight = m.dblLineHeight(t.font);
  t.rect = QRectF(1000, 1000, 1.1 * t.arrLineWidths[0], 2.2 * t.dblLineHeight);
  label.arrTexts << t;
  page.arrLabels << label;
  QImage image(300, 300, QImage::Format_RGB32);  // 20 twips a pixel
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.scale(0.05, 0.05);
    paintSpineLabelPage(p, page);
  }
  // The ink of each line's band, in pixels.
  auto inkOf = [&](double topTwips, double bottomTwips) {
    int lo = 300, hi = -1;
    for (int y = int(topTwips / 20); y < int(bottomTwips / 20); ++y)
      for (int x = 0; x < 300; ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
    return std::pair<int, int>(lo, hi);
  };
  const double centre = t.rect.center().x() / 20;
  const auto [l1, r1] = inkOf(1000, 1000 + t.dblLineHeight);
  const auto [l2, r2] = inkOf(1000 + t.dblLineHeight, 1000 + 2 * t.dblLineHeight);
  ASSERT_LT(l1, r1);
  ASSERT_LT(l2, r2);
  EXPECT_NEAR((l1 + r1) / 2.0, centre, 2);
  EXPECT_NEAR((l2 + r2) / 2.0, centre, 2);
  // Left-aligned: both lines start at the rectangle's left edge.
  page.arrLabels[0].arrTexts[0].blnLeftAligned = true;
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.scale(0.05, 0.05);
    paintSpineLabelPage(p, page);
  }
  EXPECT_NEAR(inkOf(1000, 1000 + t.dblLineHeight).first, 50, 2);
  EXPECT_NEAR(inkOf(1000 + t.dblLineHeight, 1000 + 2 * t.dblLineHeight).first, 50, 2);
}

}  // namespace
