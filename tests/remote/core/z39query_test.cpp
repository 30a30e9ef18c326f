/*
 * Checks how the rows of a search form are joined into one postfix query by buildZ39Query, and the
 * readable condition text and row count that come with it. A row holds the term, the attribute
 * number, the match mode and the field's caption, in that order.
 */
#include <gtest/gtest.h>

#include "common/u8.h"
#include "remote/core/z39query.h"

using namespace orvelt::z39;

namespace {

TEST(Z39Query, OperandsAndTheirPostfixJoin) {
  struct Case {
    const char *what;
    QVector<Z39QueryRow> rows;
    QString query;
  };
  // Match modes 0, 1 and 2 become 1, 101 and 100 in the last attribute slot. An empty term drops
  // its row, so four rows with one empty give three operands and two operators. An ISBN is
  // searched in both its 10 and 13 digit forms, joined by or; the converted form goes without its
  // check digit, as the two forms compute it differently.
  const Case cases[] = {
      {"title and author",
       {{"ABC", "4", 0, u8("题名")}, {"XYZ", "1003", 1, u8("责任者")}},
       R"("ABC"/4////1/ "XYZ"/1003////101/ and)"},
      {"one row, no and", {{"ABC", "4", 2, "t"}}, R"("ABC"/4////100/)"},
      {"three rows end in two and",
       {{"a", "4", 0, "t"}, {"", "4", 0, "t"}, {"b", "4", 0, "t"}, {"c", "21", 2, "s"}},
       R"("a"/4////1/ "b"/4////1/ "c"/21////100/ and and)"},
      {"a trailing full stop goes unless exact", {{"abc.", "4", 0, "t"}, {"d.", "4", 2, "t"}},
       R"("abc"/4////1/ "d."/4////100/ and)"},
      {"the ISSN barcode", {{"9771234567003", "8", 2, "i"}}, R"("1234-567"/8////100/)"},
      {"quotes and backslashes escaped", {{R"(a"b\c)", "4", 2, "t"}}, R"("a\"b\\c"/4////100/)"},
      {"ISBN-10 with hyphens, prefix: no check digit, or the 978 form",
       {{"7-5600-1234-5", "7", 0, "i"}},
       R"("7-5600-1234-"/7////1/ "978-7-5600-1234-"/7////1/ or)"},
      {"ISBN-10 with hyphens, exact: the check digit stays",
       {{"7-5600-1234-5", "7", 2, "i"}},
       R"("7-5600-1234-5"/7////100/ "978-7-5600-1234-"/7////100/ or)"},
      {"ISBN-13 plain under 任意匹配", {{"9787560012345", "7", 1, "i"}},
       R"("978756001234"/7////101/ "756001234"/7////101/ or)"},
      // The final full stop goes before the other form is worked out.
      {"ISBN-10 with hyphens and a full stop, prefix", {{"7-5000-1234-X.", "7", 0, "i"}},
       R"("7-5000-1234-"/7////1/ "978-7-5000-1234-"/7////1/ or)"},
      {"ISBN-13 plain and a full stop, prefix", {{"9787500012340.", "7", 0, "i"}},
       R"("978750001234"/7////1/ "750001234"/7////1/ or)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Z39Query q = buildZ39Query(c.rows, false);
    EXPECT_EQ(q.strQuery.toStdString(), c.query.toStdString());
    // With false as the second argument the Unicode query must stay empty, whatever the rows hold.
    EXPECT_EQ(q.strQueryUnicode, "");
  }
}

TEST(Z39Query, ConditionTextNamesEachRow) {
  const Z39Query q =
      buildZ39Query({{"ABC", "4", 0, u8("题名")}, {"XYZ", "1003", 1, u8("责任者")}}, false);
  EXPECT_EQ(q.strCondText, u8("题名 <前方匹配> ABC 并且 责任者 <任意匹配> XYZ"));
  // The count is of the rows used, here both.
  EXPECT_EQ(q.rows, 2);
}

}  // namespace
