// The quick search's statements: the key and statement of each path under
// the main window's rules and under the export's.

#include <gtest/gtest.h>

#include "common/db.h"
#include "marc/marcidxparam.h"
#include "search/core/quicksearch.h"

using orvelt::search::kExportQuickSearch;
using orvelt::search::quickSearchStatement;
using orvelt::search::SqlLiteralStyle;

namespace {

QString repeated(const QString &s, int n) {
  QString out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const QString kHead = QStringLiteral("SELECT distinct marc_rec_no FROM ");

// No index group loaded (none normalised) and the default key length,
// whatever tests before left.
class QuickSearchStatement : public testing::Test {
 protected:
  void SetUp() override {
    std::swap(saved, g_arrIdxGroup);
    savedLen = g_intIdxKeyLen;
    g_intIdxKeyLen = 60;
  }
  void TearDown() override {
    std::swap(saved, g_arrIdxGroup);
    g_intIdxKeyLen = savedLen;
  }
  std::array<QVector<typIdxGroup>, 4> saved;
  int savedLen = 0;
};

}  // namespace

TEST_F(QuickSearchStatement, EachPathAsTheTableGivesIt) {
  const QString chinese60 = repeated(QString::fromUtf8("中"), 60);
  const QString ascii60 = repeated("A", 60);
  struct Case {
    const char *code;
    QString typed;
    QString key;
    QString sql;
  };
  const Case cases[] = {
      {"92", " ab12 ", "AB12", kHead + "indi_acct WHERE prop_no LIKE 'AB12%'"},
      {"93", "b0001", "B0001", kHead + "indi_acct WHERE bar_code LIKE 'B0001%'"},
      // Call numbers keep their blanks.
      {"91", "i247.5 / 12", "I247.5 / 12", kHead + "call_no_lst WHERE call_no LIKE 'I247.5 / 12%'"},
      {"02", chinese60, chinese60.left(30),
       kHead + "marc_idx WHERE marc_idx_grp = '02' AND  marc_idx_cont LIKE '" + chinese60.left(30) +
           "%'"},
      {"02", ascii60, ascii60,
       kHead + "marc_idx WHERE marc_idx_grp = '02' AND  marc_idx_cont LIKE '" + ascii60 + "%'"},
      {"05", "7500400013", "7500400013",
       kHead + "marc_idx WHERE marc_idx_grp = '05' AND  ( marc_idx_cont LIKE '7500400013%' OR "
               "marc_idx_cont LIKE '978750040001%')"},
      {"05", "9787500400016", "9787500400016",
       kHead + "marc_idx WHERE marc_idx_grp = '05' AND  ( marc_idx_cont LIKE '9787500400016%' OR "
               "marc_idx_cont LIKE '750040001%')"},
      // A key of no ISBN length has no other form: one condition.
      {"05", "12345678", "12345678",
       kHead + "marc_idx WHERE marc_idx_grp = '05' AND  marc_idx_cont LIKE '12345678%'"},
      {"03", "o'brien", "O'BRIEN",
       kHead + "marc_idx WHERE marc_idx_grp = '03' AND  marc_idx_cont LIKE 'O''BRIEN%'"},
      // A wildcard typed keeps its meaning.
      {"02", "50%_", "50%_",
       kHead + "marc_idx WHERE marc_idx_grp = '02' AND  marc_idx_cont LIKE '50%_%'"},
      {"02", "   ", "", ""},
      {"92", "", "", ""},
  };
  const SqlLiteralStyle gbk{false};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code + (" " + c.typed).toStdString());
    const auto s = quickSearchStatement(c.code, c.typed, gbk);
    EXPECT_EQ(s.key, c.key);
    EXPECT_EQ(s.sql, c.sql);
  }
  // PostgreSQL reads a backslash in a pattern as an escape unless told
  // otherwise: doubled under ESCAPE '\', it matches itself on both backends.
  const SqlLiteralStyle unicode{true};
  EXPECT_EQ(quickSearchStatement("92", "a\\b", unicode).sql,
            kHead + "indi_acct WHERE prop_no LIKE 'A\\\\B%' ESCAPE '\\'");
}

// The export searches no other ISBN form, and drops blanks next to
// double-byte characters on the number paths too.
TEST_F(QuickSearchStatement, TheExportsRules) {
  const SqlLiteralStyle gbk{false};
  const QString zhong = QString::fromUtf8("中");
  struct Case {
    const char *code;
    QString typed;
    QString sql;
  };
  const Case cases[] = {
      {"05", "7500400013",
       kHead + "marc_idx WHERE marc_idx_grp = '05' AND  marc_idx_cont LIKE '7500400013%'"},
      {"91", "i247.5 / 12", kHead + "call_no_lst WHERE call_no LIKE 'I247.5 / 12%'"},
      {"91", zhong + " 12", kHead + "call_no_lst WHERE call_no LIKE '" + zhong + "12%'"},
      {"93", " ", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code + (" " + c.typed).toStdString());
    EXPECT_EQ(quickSearchStatement(c.code, c.typed, gbk, kExportQuickSearch).sql, c.sql);
  }
  // The main window's rules keep the blank of a call number.
  EXPECT_EQ(quickSearchStatement("91", zhong + " 12", gbk).sql,
            kHead + "call_no_lst WHERE call_no LIKE '" + zhong + " 12%'");
}

