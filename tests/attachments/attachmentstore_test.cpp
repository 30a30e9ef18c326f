// The plain rules beside the attachment windows: the count, the print's
// leading numbers and total, the recent batches' cut-off, and the
// statements' literal text (what a failure logs).

#include "attachments/attachmentstore.h"
#include "common/dbstatement.h"

#include <gtest/gtest.h>

namespace at = orvelt::attachments;

namespace {

// Calls the store's functions directly, with no window or database behind them. The first test
// runs one table of texts through both the strict and the lenient number reader, then checks the
// total and cut-off helpers. The second builds statements and compares their literal text without
// running them.
TEST(AttachmentRules, CountsLeadingNumbersTotalsAndTheCutOff) {
  const struct {
    const char *text;
    bool strict;
    double lead;
  } cases[] = {{"2.5", true, 2.5},  {"-1", true, -1},       {"+3", true, 3},
               {".5", true, 0.5},   {"", false, 0},         {" 1", false, 1},
               {"1,000", false, 1}, {"2e3", false, 2},      {"3册", false, 3},
               {"册", false, 0},    {"--1", false, 0},      {"1.2.3", false, 1.2}};
  for (const auto &c : cases) {
    // No case expects -99, so a strict count that accepts the text but leaves v unwritten fails
    // below.
    double v = -99;
    const QString t = QString::fromUtf8(c.text);
    EXPECT_EQ(at::blnStrictCount(t, &v), c.strict) << c.text;
    if (c.strict) {
      EXPECT_DOUBLE_EQ(v, c.lead) << c.text;
    }
    // The lenient reader keeps what it read before the first character that doesn't fit: "1,000"
    // gives 1, "1.2.3" gives 1.2.
    EXPECT_DOUBLE_EQ(at::dblLeadingNumber(t), c.lead) << c.text;
  }
  EXPECT_EQ(at::strTotalText(5), "5");
  EXPECT_EQ(at::strTotalText(4.5), "4.5");
  // The sum as a double is slightly above 0.3, so the text must be rounded.
  EXPECT_EQ(at::strTotalText(0.1 + 0.2), "0.3");
  EXPECT_EQ(at::strRecentCutOff("2026-03-01", 1), "2026-02-28");
  EXPECT_EQ(at::strRecentCutOff("2026-03-01", 0), "2026-03-01");
}

// Empty key columns are tested as empty; given ones are bound.
TEST(AttachmentRules, TheKeyConditionAndTheQueryAsLogged) {
  DbStatement st = DbStatement::sql(u"DELETE FROM attachment_lst WHERE 1 = 1");
  at::appendKeyCondition(st, {"G/1", "O'Disc", "", "01001", "", "B1"});
  EXPECT_EQ(st.literalText(),
            "DELETE FROM attachment_lst WHERE 1 = 1 AND call_no = 'G/1' AND attach_name = "
            "'O''Disc' AND (attach_isbn IS NULL OR attach_isbn = '') AND location = '01001' AND "
            "(carrier_code IS NULL OR carrier_code = '') AND move_batch = 'B1'");
  at::AttachmentQuery q;
  q.batches = {"B1", "B'2"};
  q.location = "01001";
  // The blanks go, the typed % stays and another is appended for the prefix match, giving 'Dis%%'.
  q.text = "  Dis%  ";
  const QString text = at::attachmentQueryStatement(q).literalText();
  EXPECT_TRUE(text.endsWith("AND attachment_lst.move_batch IN ('B1','B''2') AND "
                            "attachment_lst.location = '01001' AND attachment_lst.attach_name "
                            "LIKE 'Dis%%'"))
      << text.toStdString();
  q = {};
  q.type = 1;
  q.text = "   ";
  // Blank text and no batches or location must leave only the join.
  EXPECT_TRUE(at::attachmentQueryStatement(q).literalText().endsWith(
      "WHERE attachment_lst.marc_rec_no = marc.marc_rec_no"));
}

}  // namespace
