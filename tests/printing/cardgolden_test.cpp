// Real records on real fonts: four fixture records composed and laid out
// with the shipped default card files and the Qt measurer on Debian's Noto
// CJK fonts, every card kind and page compared with the golden files of
// tests/fixtures/cards/golden/ (one line per label shown: its rectangle in
// twips and its text lines). A changed layout is reviewed as a text diff;
// ORVELT_UPDATE_CARD_GOLDEN=1 writes the files anew.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>
#include <QRawFont>

#include "common/u8.h"
#include "common/ui/formhelpers.h"
#include "printing/cardrecords.h"
#include "printing/core/cardlayout.h"
#include "printing/open.h"

using namespace orvelt::test;
using orvelt::printing::cardQFont;

namespace {

struct PinnedFont {
  const char *file;
  const char *family;
  quint32 revision;  // the head table's fontRevision, 16.16
  const char *version;
};

// fonts-noto-cjk 1:20220127 of Debian.
const PinnedFont kPinnedFonts[] = {
    {"/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", "Noto Serif CJK SC", 0x00020041,
     "2.001"},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", 0x00020106,
     "2.004"},
};

quint32 fontRevision(const QFont &font) {
  const QByteArray head = QRawFont::fromFont(font).fontTable("head");
  if (head.size() < 8) return 0;
  const auto *b = reinterpret_cast<const uchar *>(head.constData());
  return quint32(b[4]) << 24 | quint32(b[5]) << 16 | quint32(b[6]) << 8 | quint32(b[7]);
}

// Loads the pinned fonts from their files and checks that the card font map
// reaches them; a missing or different font fails, saying which.
::testing::AssertionResult pinnedFontsInPlace() {
  const char *names[] = {"宋体", "黑体"};
  for (int i = 0; i < 2; ++i) {
    const PinnedFont &p = kPinnedFonts[i];
    if (!QFile::exists(QString::fromLatin1(p.file)))
      return ::testing::AssertionFailure()
             << "font file " << p.file << " is missing (Debian package fonts-noto-cjk)";
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(p.file));
    if (id < 0 ||
        !QFontDatabase::applicationFontFamilies(id).contains(QString::fromLatin1(p.family)))
      return ::testing::AssertionFailure() << p.file << " does not hold " << p.family;
    const QFont f = cardQFont(CardFont{u8(names[i]), 9});
    const QString got = QFontInfo(f).family();
    if (got != QString::fromLatin1(p.family))
      return ::testing::AssertionFailure()
             << names[i] << " maps to the font " << got.toStdString() << ", not " << p.family;
    const quint32 rev = fontRevision(f);
    if (rev != p.revision)
      return ::testing::AssertionFailure()
             << p.family << " is revision " << (rev >> 16) << "." << (rev & 0xFFFF)
             << "/65536, not version " << p.version
             << " (fonts-noto-cjk 20220127) that the golden layouts were measured with";
  }
  return ::testing::AssertionSuccess();
}

const char *const kKindNames[5] = {"main", "title", "author", "subject", "series"};

QString labelLine(const CardLabel &l) {
  QString s = l.strName;
  if (l.intIndex >= 0) s += QStringLiteral("(%1)").arg(l.intIndex);
  s += QStringLiteral(" %1,%2 %3x%4")
           .arg(l.rect.x())
           .arg(l.rect.y())
           .arg(l.rect.width())
           .arg(l.rect.height());
  for (const QString &line : l.arrLines) s += QStringLiteral(" | ") + line;
  return s;
}

QString pageText(const CardPage &p) {
  QString s = QStringLiteral("border %1\n").arg(p.blnBorderVisible ? "shown" : "hidden");
  for (const CardLabel *l : p.labels())
    if (l->blnVisible) s += labelLine(*l) + u'\n';
  return s;
}

// Every page of every card kind of the record, as the card window and the
// printer would lay them out.
QString cardsOf(const CardRecordFixture &r, const CardParamStore &params,
                const TextMeasurer &measurer) {
  const CardText text = subBuildCardText(r.rec, params);
  EXPECT_EQ(text.intStatus, CardTextOk) << text.strError.toStdString();
  CardLayout l(text, measurer, params);
  l.m_strMarcNo = r.rec.strMarcNo;
  l.m_strDocTypeName = r.strDocTypeName;
  l.m_strHolding = strBuildHoldingText(r.copies, params.g_intCardYearVol != 0);
  l.subBuildCardRows();
  QString out;
  auto lay = [&](int kind, const QString &heading) {
    l.m_iCardKind = kind;
    l.m_strAddedHeading = heading;
    l.m_iPage = 0;
    l.subRefreshCard();
    for (int p = 0; p < l.intPageCount(); ++p) {
      l.intLayoutCardPage(p);
      l.subSetPageMarks(p);
      out += QStringLiteral("== %1 card").arg(kKindNames[kind]);
      if (kind > 0) out += QStringLiteral(" \"%1\"").arg(heading);
      out += QStringLiteral(", page %1 of %2\n").arg(p + 1).arg(l.intPageCount());
      out += pageText(l.page());
    }
  };
  lay(0, QString());
  for (int k = 1; k <= 4; ++k)
    for (const QString &h : text.g_arrCardAddedHeadings[k - 1].split(QChar(13), Qt::SkipEmptyParts))
      lay(k, h);
  return out;
}

class CardGolden : public CardTablesTest, public ::testing::WithParamInterface<const char *> {
 protected:
  void SetUp() override {
    CardTablesTest::SetUp();
    ASSERT_TRUE(pinnedFontsInPlace());
  }
};

TEST_P(CardGolden, EveryCardKindAndPageAsTheGoldenFileHasIt) {
  const QString name = QString::fromLatin1(GetParam());
  const CardRecordFixture r = readCardRecord(name + ".txt");
  const QtTextMeasurer measurer;
  const QString got = cardsOf(r, shippedCardParams(), measurer);

  const QString goldenPath = fixture("cards/golden/" + name + ".txt");
  if (qEnvironmentVariableIntValue("ORVELT_UPDATE_CARD_GOLDEN") == 1) {
    QFile f(goldenPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(got.toUtf8());
  }
  QFile f(goldenPath);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no golden file " << goldenPath.toStdString();
  const QString want = QString::fromUtf8(f.readAll());
  if (got != want) {
    const QString actual = QDir::temp().filePath(name + ".actual.txt");
    QFile a(actual);
    if (a.open(QIODevice::WriteOnly | QIODevice::Truncate)) a.write(got.toUtf8());
    const QStringList g = got.split(u'\n'), w = want.split(u'\n');
    qsizetype i = 0;
    while (i < g.size() && i < w.size() && g[i] == w[i]) ++i;
    ADD_FAILURE() << "the cards differ from " << goldenPath.toStdString() << " at line " << i + 1
                  << ":\n  golden: " << w.value(i).toStdString()
                  << "\n  now:    " << g.value(i).toStdString() << "\nwhole layout in "
                  << actual.toStdString() << " (diff -u the two)";
  }
}

INSTANTIATE_TEST_SUITE_P(Records, CardGolden,
                         ::testing::Values("cn-monograph", "cn-multivolume", "us-chinese",
                                           "us-english"));

// Text measured in twips is the same at any screen DPI or scale factor: the
// golden layouts run again in a process of the test binary under both.
TEST(CardMeasure, TheSameUnderAnyScreenScaling) {
  ASSERT_TRUE(pinnedFontsInPlace());
  const QtTextMeasurer m;
  // The font's own metrics at one pixel a twip: an ideograph is one em.
  EXPECT_EQ(m.dblTextWidth(u8("中"), CardFont{}), 180);
  EXPECT_EQ(m.dblTextWidth(u8("中文"), CardFont{u8("黑体"), 12}), 480);
  EXPECT_GT(m.dblLineHeight(CardFont{}), 180);

  struct Screen {
    const char *what;
    std::vector<std::pair<const char *, const char *>> env;
  } screens[] = {
      {"scaled twice", {{"QT_SCALE_FACTOR", "2"}}},
      {"a 144-dpi screen, scaled", {{"QT_FONT_DPI", "144"}}},
      {"a 192-dpi screen, unscaled", {{"QT_ENABLE_HIGHDPI_SCALING", "0"}, {"QT_FONT_DPI", "192"}}},
  };
  for (const Screen &screen : screens) {
    const char *scale = screen.what;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto &[key, value] : screen.env) env.insert(key, value);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("ORVELT_UPDATE_CARD_GOLDEN");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=Records/CardGolden.*")});
    ASSERT_TRUE(child.waitForFinished(300000)) << scale;
    const QByteArray log = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << scale << ":\n" << log.toStdString();
    EXPECT_TRUE(log.contains("[  PASSED  ] 4 tests")) << log.toStdString();
  }
}

TEST(CardMeasure, TheFontMapAndItsFallback) {
  EXPECT_EQ(orvelt::printing::strCardFontFamily(u8("宋体")), "Noto Serif CJK SC");
  EXPECT_EQ(orvelt::printing::strCardFontFamily(u8("黑体")), "Noto Sans CJK SC");
  EXPECT_EQ(orvelt::printing::strCardFontFamily("system"), "Noto Sans CJK SC");
  EXPECT_EQ(orvelt::printing::strCardFontFamily(u8("仿宋")), "");

  QStringList asked;
  orvelt::printing::setCardFontFallback([&](const QString &name, bool bold) {
    asked << name;
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setBold(bold);
    return f;
  });
  const QFont f = cardQFont(CardFont{u8("仿宋"), 10.5, true, true});
  orvelt::printing::setCardFontFallback({});
  EXPECT_EQ(asked, QStringList{u8("仿宋")});
  EXPECT_EQ(f.family(), "Noto Sans CJK SC");
  EXPECT_EQ(f.pixelSize(), 210);
  EXPECT_TRUE(f.bold());
  EXPECT_TRUE(f.italic());
  EXPECT_EQ(f.hintingPreference(), QFont::PreferNoHinting);
  // The program's fallback is the window foundation's font chooser.
  orvelt::printing::installCardFontFallback();
  EXPECT_EQ(cardQFont(CardFont{u8("仿宋"), 9}).family(),
            fontForChoice(FontChoice{u8("仿宋"), 9, false}).family());
  orvelt::printing::setCardFontFallback({});
  // The mapped names never ask the fallback.
  EXPECT_EQ(cardQFont(CardFont{}).family(), "Noto Serif CJK SC");
  EXPECT_EQ(cardQFont(CardFont{}).pixelSize(), 180);
}

}  // namespace
