// The serial numbers still free in a class, computed without a database.

#include <gtest/gtest.h>

#include <limits>

#include "holdings/callno/classserial.h"

using namespace orvelt::callno;

namespace {

QStringList numbers(const MissingNumbers &m) {
  QStringList out;
  for (const MissingNumber &r : m.rows) out << QString::number(r.number) + "=" + r.callNo;
  return out;
}

TEST(ClassSerialMaximum, LeadInAndLimit) {
  struct Case {
    const char *max, *leadIn;
    qint32 limit;
  } cases[] = {
      {"12", "", 12},
      {"0099", "", 99},
      {"A12", "A", 12},
      {"3-11", "", 3},  // the number as far as it goes
      {"12A", "", 12},
      {"12.5", "", 12},  // halves to the even neighbour
      {"13.5", "", 14},
      {"ABC", "", 0},  // no digit: no lead-in either
      {"", "", 0},
      {"0", "", 0},
      {"99999999999999999999", "", std::numeric_limits<qint32>::max()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.max);
    const SerialMaximum m = splitMaximum(QString::fromLatin1(c.max));
    EXPECT_EQ(m.leadIn, QString::fromLatin1(c.leadIn));
    EXPECT_EQ(m.limit, c.limit);
  }
}

TEST(ClassSerialMaximum, CallNumbersCutAfterTheirSerialDigits) {
  struct Case {
    const char *callNo, *cut;
  } cases[] = {
      {"TP3/2:5", "TP3/2"},  {"TP3/10", "TP3/10"},   {"TP3/12-1", "TP3/12"},
      {"TP3/X7Y", "TP3/X7"}, {"TP3/ABC", "TP3/ABC"}, {"TP3/", "TP3/"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(strCutCallNumber(QString::fromLatin1(c.callNo), 4), QString::fromLatin1(c.cut))
        << c.callNo;
}

TEST(MissingNumbers, FreeNumbersUpToTheMaximum) {
  const QStringList used{"TP3/1", "TP3/2:5", "TP3/10", "TP3/012"};
  const MissingNumbers all = findMissingNumbers("TP3/", 12, "", used, false);
  // "TP3/012" is not 12: the candidates carry no leading zeros.
  EXPECT_EQ(numbers(all), (QStringList{"3=TP3/3", "4=TP3/4", "5=TP3/5", "6=TP3/6", "7=TP3/7",
                                       "8=TP3/8", "9=TP3/9", "11=TP3/11", "12=TP3/12"}));
  EXPECT_TRUE(all.ranToEnd);
  EXPECT_FALSE(all.cut);

  // The suffix is only written after the number.
  const MissingNumbers suffixed = findMissingNumbers("TP3/", 4, "A", {"TP3/1A", "TP3/2"}, false);
  EXPECT_EQ(numbers(suffixed), (QStringList{"3=TP3/3A", "4=TP3/4A"}));

  // Case counts.
  EXPECT_EQ(numbers(findMissingNumbers("tp3/", 1, "", {"TP3/1"}, false)), QStringList{"1=tp3/1"});
  EXPECT_TRUE(findMissingNumbers("TP3/", 0, "", {}, false).rows.isEmpty());
}

TEST(MissingNumbers, TopTenStopsAtTheTenth) {
  const MissingNumbers m = findMissingNumbers("K/", 100, "", {"K/1"}, true);
  ASSERT_EQ(m.rows.size(), 10);
  EXPECT_EQ(m.rows.front().number, 2);
  EXPECT_EQ(m.rows.back().number, 11);
  EXPECT_FALSE(m.ranToEnd);
  EXPECT_FALSE(m.cut);
  // Fewer than ten: the loop ends by itself.
  EXPECT_TRUE(findMissingNumbers("K/", 5, "", {}, true).ranToEnd);
}

TEST(MissingNumbers, AHugeMaximumIsCutAtTheLongestList) {
  const MissingNumbers m =
      findMissingNumbers("K/", std::numeric_limits<qint32>::max(), "", {"K/1", "K/2"}, false);
  ASSERT_EQ(m.rows.size(), kMaxMissingRows);
  EXPECT_EQ(m.rows.front().number, 3);
  EXPECT_EQ(m.rows.back().number, kMaxMissingRows + 2);
  EXPECT_TRUE(m.cut);
  EXPECT_FALSE(m.ranToEnd);

  // Exactly as many as the list holds is no cut.
  const MissingNumbers full = findMissingNumbers("K/", 5, "", {"K/3"}, false, 4);
  EXPECT_EQ(full.rows.size(), 4);
  EXPECT_FALSE(full.cut);
  EXPECT_TRUE(full.ranToEnd);
  EXPECT_TRUE(findMissingNumbers("K/", 6, "", {"K/3"}, false, 4).cut);
}

}  // namespace
