// The duplicate check's query: its statements as rendered, and the records
// it finds among near-duplicates on SQLite and PostgreSQL.

#include "search/core/findsamequery.h"

#include "searchfixture.h"

#include "common/errorreport.h"
#include "marc/cataparam.h"
#include "marc/findsame.h"
#include "marc/hitlist.h"
#include "marc/marcidxparam.h"
#include "marc/searchpath.h"

#include <QRegularExpression>

using namespace orvelt::search;
using namespace searchtest;

namespace {

// The expected statements are written out in this default style, so the rendering tests need no
// database.
const SqlLiteralStyle kPlain{};

// Rows of (group, ticked, text) at their strategy positions; the others
// unticked.
FindSameConditions rows(int kind, std::initializer_list<std::pair<int, FindSameRow>> list,
                        int count = 6) {
  FindSameConditions c;
  c.kind = kind;
  c.rows = QVector<FindSameRow>(count);
  for (const auto &[i, r] : list) c.rows[i] = r;
  return c;
}

// A tick alone is not enough to take part: the text must also yield a key, so a blank one leaves
// the row out.
FindSameRow ticked(const QString &group, const QString &text) {
  return {group, true, text};
}

// Statements are compared whole, blanks included. Aliases carry the strategy's position, so rows
// 0, 2 and 5 give idx0, idx2 and idx5. Neighbouring used rows are chained, idx0 to idx2 and idx2
// to idx5, and the last one supplies the selected column.
TEST(FindSameStatement, RendersThePiecesOfEachRowJoinedOnTheRecordNumber) {
  struct Case {
    const char *name;
    FindSameConditions c;
    const char *sql;
  };
  // Rows 1 and 3 are used, so idx1 is tied to the marc row that holds the type, while idx3
  // supplies the record numbers.
  FindSameConditions sameDoc = rows(0, {{1, ticked("02", "abc")}, {3, ticked("03", "x")}});
  sameDoc.sameDoc = true;
  sameDoc.docType = "01";
  FindSameConditions own = rows(0, {{2, ticked("02", "ABC")}, {4, ticked("11", "1998")}});
  own.marcNo = "0000000101";
  // Kind 1 takes the asord_ names for table and record number. The document type set here must
  // leave no trace in the statement, while the own number is still excluded.
  FindSameConditions store = rows(1, {{0, ticked("02", "ABC")}, {1, ticked("03", "X")}});
  store.sameDoc = true;
  store.docType = "01";
  store.marcNo = "0000000007";
  // Numbers in group 05 get a second form: 7500012345 also as 978 plus its first nine digits,
  // 978750001234, without the check digit, which differs between the two forms; the barcode
  // 9771234567003 also as the seven digits after 977, 1234567. Text is trimmed and put in
  // capitals, so " abc " gives 'ABC%'.
  const Case cases[] = {
      {"one strategy: no join", rows(0, {{0, ticked("02", " abc ")}}),
       " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0 WHERE (idx0.marc_idx_grp = '02' "
       "AND  idx0.marc_idx_cont LIKE 'ABC%') "},
      {"strategies 0, 2 and 5",
       rows(0, {{0, ticked("02", "ABC")}, {2, ticked("03", "X")}, {5, ticked("11", "1998")}}),
       " SELECT DISTINCT idx5.marc_rec_no FROM  marc_idx idx0, marc_idx idx2, marc_idx idx5 "
       "WHERE (idx0.marc_idx_grp = '02' AND  idx0.marc_idx_cont LIKE 'ABC%') AND "
       "(idx2.marc_idx_grp = '03' AND  idx2.marc_idx_cont LIKE 'X%') AND (idx5.marc_idx_grp = "
       "'11' AND  idx5.marc_idx_cont LIKE '1998%') AND idx0.marc_rec_no = idx2.marc_rec_no AND "
       "idx2.marc_rec_no = idx5.marc_rec_no "},
      {"an ISBN-10 with its ISBN-13 prefix", rows(0, {{1, ticked("05", "7500012345")}}),
       " SELECT DISTINCT idx1.marc_rec_no FROM  marc_idx idx1 WHERE (idx1.marc_idx_grp = '05' "
       "AND  (idx1.marc_idx_cont LIKE '7500012345%' OR idx1.marc_idx_cont LIKE "
       "'978750001234%')) "},
      {"an ISSN barcode with the ISSN's digits", rows(0, {{0, ticked("05", "9771234567003")}}),
       " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0 WHERE (idx0.marc_idx_grp = '05' "
       "AND  (idx0.marc_idx_cont LIKE '9771234567003%' OR idx0.marc_idx_cont LIKE "
       "'1234567%')) "},
      {"a number of another length has no other form", rows(0, {{0, ticked("05", "12345")}}),
       " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0 WHERE (idx0.marc_idx_grp = '05' "
       "AND  idx0.marc_idx_cont LIKE '12345%') "},
      {"the same document type, on the first used row", sameDoc,
       " SELECT DISTINCT idx3.marc_rec_no FROM  marc_idx idx1, marc_idx idx3,marc Doc WHERE "
       "(idx1.marc_idx_grp = '02' AND  idx1.marc_idx_cont LIKE 'ABC%') AND (idx3.marc_idx_grp = "
       "'03' AND  idx3.marc_idx_cont LIKE 'X%') AND idx1.marc_rec_no = idx3.marc_rec_no AND  "
       "idx1.marc_rec_no=Doc.marc_rec_no AND Doc.doc_type_code='01' "},
      {"the own record left out on the first used row", own,
       " SELECT DISTINCT idx4.marc_rec_no FROM  marc_idx idx2, marc_idx idx4 WHERE "
       "(idx2.marc_idx_grp = '02' AND  idx2.marc_idx_cont LIKE 'ABC%') AND (idx4.marc_idx_grp = "
       "'11' AND  idx4.marc_idx_cont LIKE '1998%') AND idx2.marc_rec_no = idx4.marc_rec_no  AND "
       "idx2.marc_rec_no<>'0000000101'"},
      {"the store's names, never a document type", store,
       " SELECT DISTINCT idx1.asord_marc_rec_no FROM  asord_marc_idx idx0, asord_marc_idx idx1 "
       "WHERE (idx0.marc_idx_grp = '02' AND  idx0.marc_idx_cont LIKE 'ABC%') AND "
       "(idx1.marc_idx_grp = '03' AND  idx1.marc_idx_cont LIKE 'X%') AND idx0.asord_marc_rec_no "
       "= idx1.asord_marc_rec_no  AND idx0.asord_marc_rec_no<>'0000000007'"},
      {"unticked rows and emptied boxes take no part",
       rows(0, {{0, {"02", false, "ABC"}}, {1, ticked("03", "  ")}, {2, ticked("11", "1998")}}),
       " SELECT DISTINCT idx2.marc_rec_no FROM  marc_idx idx2 WHERE (idx2.marc_idx_grp = '11' "
       "AND  idx2.marc_idx_cont LIKE '1998%') "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(strFindSameStatement(c.c, kPlain), u8(c.sql));
    // Has to agree with the statement: there is a key exactly when there is something to run.
    EXPECT_TRUE(blnFindSameHasKey(c.c));
  }
}

TEST(FindSameStatement, NothingToCheckGivesNoStatement) {
  // The last case looks filled, but " ./ " is nothing but blanks and closing punctuation, which
  // are stripped. A pattern made from the empty rest would be a bare '%' and match the whole
  // group.
  const FindSameConditions none[] = {
      rows(0, {}),
      rows(0, {{0, {"02", false, "ABC"}}}),
      rows(0, {{0, ticked("02", "")}, {1, ticked("03", " ")}}),
      rows(0, {}, 0),
      rows(0, {{0, ticked("14", " ./ ")}}),
  };
  for (const FindSameConditions &c : none) {
    EXPECT_TRUE(strFindSameStatement(c, kPlain).isEmpty());
    EXPECT_FALSE(blnFindSameHasKey(c));
  }
  // The same document type alone is no condition.
  FindSameConditions doc = rows(0, {});
  // Run on its own, this condition would select the records of a whole document type.
  doc.sameDoc = true;
  doc.docType = "01";
  EXPECT_TRUE(strFindSameStatement(doc, kPlain).isEmpty());
}

TEST(FindSameStatement, KeysAreCutQuotedAndKeepTheirWildcards) {
  const QString zhong = u8("中");
  struct Case {
    const char *name;
    QString text;
    QString literal;
    SqlLiteralStyle style;
  };
  // A double-byte character counts as two: forty of them are cut to thirty, and 59 letters plus
  // one such character make 61 bytes, so that character goes as a whole and the 59 letters stay.
  const Case cases[] = {
      {"60 bytes of double-byte characters", zhong.repeated(40), "'" + zhong.repeated(30) + "%'",
       kPlain},
      {"never half a double-byte character", QString(59, u'a') + zhong,
       "'" + QString(59, u'A') + "%'", kPlain},
      {"an apostrophe doubled", "o'brien", "'O''BRIEN%'", kPlain},
      {"wildcards stay", "a_c%d", "'A_C%D%'", kPlain},
      {"a backslash that both backends read as itself", "a\\b", "'A\\\\B%' ESCAPE '\\'",
       kPlain},
      {"a closing full stop dropped", "2003. ", "'2003%'", kPlain},
      {"closing punctuation and blanks dropped", "Oxford Press , ;", "'OXFORD PRESS%'", kPlain},
      {"punctuation inside kept", "A.B. c", "'A.B. C%'", kPlain},
  };
  // A backslash in the text is doubled and ESCAPE names it as the escape character, because
  // SQLite's LIKE has none by default while PostgreSQL's takes the backslash. Underscore and
  // percent sign are left unescaped and so work as wildcards.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString sql = strFindSameStatement(rows(0, {{0, ticked("14", c.text)}}), c.style);
    EXPECT_TRUE(sql.endsWith("idx0.marc_idx_cont LIKE " + c.literal + ") ")) << sql.toStdString();
  }
  // A document type and a record number are quoted too.
  FindSameConditions c = rows(0, {{0, ticked("02", "A")}});
  // The document type comes before the record number, which closes the statement; hence contains
  // for the one and endsWith for the other.
  c.sameDoc = true;
  c.docType = "0'1";
  c.marcNo = "1'2";
  const QString sql = strFindSameStatement(c, kPlain);
  EXPECT_TRUE(sql.contains("Doc.doc_type_code='0''1' ")) << sql.toStdString();
  EXPECT_TRUE(sql.endsWith("idx0.marc_rec_no<>'1''2'")) << sql.toStdString();
}

// The position belongs to the caller and is carried by reference from step to step. After the last
// value it returns to the start, so the fourth step through A, B, C shows A again. An empty result
// does not mean the end, since an empty value may stand between two others.
TEST(NextDupValue, StepsThroughTheValuesAndStartsAgainAfterTheLast) {
  const QString sep(QChar(0x1F));
  struct Case {
    const char *name;
    QString values;
    QStringList shown;  // four steps from the start
  };
  const Case cases[] = {
      {"three values", "A" + sep + "B" + sep + "C", {"A", "B", "C", "A"}},
      {"one value shows again", "X", {"X", "X", "X", "X"}},
      {"none", "", {"", "", "", ""}},
      {"an empty value between", "A" + sep + sep + "B", {"A", "", "B", "A"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int pos = 0;
    QStringList shown;
    for (int i = 0; i < 4; ++i) shown << strNextDupValue(c.values, pos);
    EXPECT_EQ(shown, c.shown);
  }
  // A position beyond the text (the values changed) reads as the end.
  int pos = 99;
  // AB has two characters, so 99 lies past its end: this step yields nothing and resets the
  // position, and the next one would start at the first value.
  EXPECT_EQ(strNextDupValue("AB", pos), "");
  EXPECT_EQ(pos, 0);
}

// Near-duplicates in the catalogue and the store.
//   101 中国文学史 / 张三, 人民文学出版社 1998, ISBN-10 7500012345, 第2版
//   102 中国文学史 / 李四, 中华书局 2001
//   103 中国文学史 / 张三, document type 02
//   104 中国文学史新编 / 王五, the ISBN-13 of 101's ISBN
//   105 图书馆学报, ISSN 12345679
//   106 图书馆学报 (新刊), the ISSN's 977 barcode 9771234567003
//   107, 108 titles of 40 double-byte characters sharing the first 30
//   109 O'BRIEN'S HISTORY, O'BRIEN PRESS
//   110 A\B DATA, A\B出版社; 111 AB DATA, AB出版社; 112 AXB DATA, A_B出版社
//   store: 中国文学史 / 张三 and 中国文学史 / 李四
class FindSameQuery : public testing::TestWithParam<Backend> {
 protected:
  // Catalogue records are numbered in the order of saving, and the tests name them by number: a
  // save put in between would shift those after it. The store's numbers are taken from what save
  // returns.
  void SetUp() override {
    ASSERT_TRUE(d.ready());
    using marctest::Fields;
    const QString isbn10 = "7500012345";
    d.save(0,
           {{"010", "  $a" + isbn10},
            {"200", u8("1 $a中国文学史$f张三")},
            {"205", u8("  $a第2版")},
            {"210", u8("  $c人民文学出版社$d1998")}},
           "C", 100);
    d.save(0, {{"200", u8("1 $a中国文学史$f李四")}, {"210", u8("  $c中华书局$d2001")}}, "C");
    d.save(0, {{"200", u8("1 $a中国文学史$f张三")}}, "C");
    // Has to follow the third save, which creates 103. The other type is what separates it from
    // 101, whose title and author it shares.
    d.exec("UPDATE marc SET doc_type_code='02' WHERE marc_rec_no='0000000103'");
    d.save(0, {{"010", "  $a" + isbn13Of(isbn10)}, {"200", u8("1 $a中国文学史新编$f王五")}}, "C");
    d.save(0, {{"011", "  $a12345679"}, {"200", u8("1 $a图书馆学报")}}, "C");
    // Stored as the barcode, while 105 holds 12345679: a check needs both forms of the number to
    // find the two.
    d.save(0, {{"011", "  $a9771234567003"}, {"200", u8("1 $a图书馆学报(新刊)")}}, "C");
    d.save(0, {{"200", "1 $a" + longTitle(u8("甲乙丙丁戊己庚辛壬癸"))}}, "C");
    d.save(0, {{"200", "1 $a" + longTitle(u8("子丑寅卯辰巳午未申酉"))}}, "C");
    d.save(0, {{"200", "1 $aO'BRIEN'S HISTORY"}, {"210", "  $cO'BRIEN PRESS"}}, "C");
    d.save(0, {{"200", "1 $aA\\B DATA"}, {"210", u8("  $cA\\B出版社")}}, "C");
    d.save(0, {{"200", "1 $aAB DATA"}, {"210", u8("  $cAB出版社")}}, "C");
    d.save(0, {{"200", "1 $aAXB DATA"}, {"210", u8("  $cA_B出版社")}}, "C");
    store1 = d.save(1, {{"200", u8("1 $a中国文学史$f张三")}}, "C");
    store2 = d.save(1, {{"200", u8("1 $a中国文学史$f李四")}}, "C");
    // A failure recorded during the saves stops the test here, before it can pass for missing
    // hits.
    ASSERT_FALSE(HasFailure());
    ScriptedPrompter::instance().clear();
    g_varResultList = typSelectResult();
  }
  void TearDown() override { ScriptedPrompter::instance().clear(); }

  // The head must stay at thirty characters. It fills the 60 bytes of a key, so the two titles of
  // forty characters differ just past the cut and give the same key.
  static QString longTitle(const QString &tail) {
    // Thirty double-byte characters: 60 bytes.
    return u8("中华人民共和国地方志丛书历代名人文集汇编校注本第一辑上卷续编") + tail;
  }

  SearchDatabase d{GetParam()};
  QString store1, store2;
};

TEST_P(FindSameQuery, FindsExactlyTheNearDuplicatesOfEachCheck) {
  // Takes the conditions by value, so title and titleAuthor below stay unchanged and can be varied
  // from case to case.
  auto withDoc = [](FindSameConditions c, const QString &doc) {
    c.sameDoc = true;
    c.docType = doc;
    return c;
  };
  auto without = [](FindSameConditions c, const QString &no) {
    c.marcNo = no;
    return c;
  };
  const FindSameConditions title = rows(0, {{0, ticked("02", u8("中国文学史"))}});
  const FindSameConditions titleAuthor =
      rows(0, {{0, ticked("02", u8("中国文学史"))}, {1, ticked("03", u8("张三"))}});
  struct Case {
    const char *name;
    FindSameConditions c;
    QSet<QString> want;
  };
  // A key is a prefix, so the title alone also finds 104, whose longer title starts with it. The
  // author narrows this to 101 and 103, and type 01 to 101. Among the publishers A_B matches A\B
  // and A_B but not AB, which has no character between the letters; the percent sign also accepts
  // none and takes all three.
  const Case cases[] = {
      {"a title: every record starting with it", title, numbers({101, 102, 103, 104})},
      {"a title with another author is left out", titleAuthor, numbers({101, 103})},
      {"the own record left out", without(titleAuthor, "0000000101"), numbers({103})},
      {"a record never saved leaves nothing out", without(titleAuthor, ""), numbers({101, 103})},
      {"a title with another document type left out", withDoc(titleAuthor, "01"), numbers({101})},
      {"a record without a document type adds no condition", withDoc(titleAuthor, " "),
       numbers({101, 103})},
      {"an ISBN-10 finds its ISBN-13", rows(0, {{2, ticked("05", "7500012345")}}),
       numbers({101, 104})},
      {"an ISBN-13 finds its ISBN-10", rows(0, {{2, ticked("05", isbn13Of("7500012345"))}}),
       numbers({101, 104})},
      {"an ISSN's barcode finds the ISSN", rows(0, {{2, ticked("05", "9771234567003")}}),
       numbers({105, 106})},
      {"a title over 60 bytes is cut to its first 30 characters",
       rows(0, {{0, ticked("02", longTitle(u8("甲乙丙丁戊己庚辛壬癸")))}}), numbers({107, 108})},
      {"a title with an apostrophe", rows(0, {{0, ticked("02", "O'BRIEN'S HISTORY")}}),
       numbers({109})},
      {"a publisher with an apostrophe", rows(0, {{3, ticked("14", "o'brien press")}}),
       numbers({109})},
      {"a backslash matches a backslash", rows(0, {{3, ticked("14", "A\\B")}}), numbers({110})},
      {"an underscore matches any character", rows(0, {{3, ticked("14", "A_B")}}),
       numbers({110, 112})},
      {"a percent sign matches any run", rows(0, {{3, ticked("14", u8("A%出版"))}}),
       numbers({110, 111, 112})},
      {"nothing shared", rows(0, {{0, ticked("02", u8("西游记"))}}), {}},
      {"the store: its own records, never a document type",
       without(withDoc(rows(1, {{0, ticked("02", u8("中国文学史"))}}), "02"), ""),
       QSet<QString>{store1, store2}},
      {"the store with an author",
       rows(1, {{0, ticked("02", u8("中国文学史"))}, {1, ticked("03", u8("李四"))}}),
       QSet<QString>{store2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Gives the number of hits, or a negative number on failure, when comparing the hits would
    // mean nothing.
    const int n = intFindSameQuery(c.c);
    ASSERT_GE(n, 0) << g_strSQL.toStdString() << "\n" << g_strErrText.toStdString();
    EXPECT_EQ(hits(), c.want) << g_strSQL.toStdString();
    // Comparing sets hides repeats; a record returned twice would make this count larger than the
    // set.
    EXPECT_EQ(n, c.want.size());
    EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  }
}

TEST_P(FindSameQuery, CatalogueHitsComeWithTheirSummaryRows) {
  // The hit list is global and is emptied first, so a row for 104 must come from this query.
  g_arrHitList.clear();
  ASSERT_EQ(intFindSameQuery(rows(0, {{0, ticked("02", u8("中国文学史新"))}})), 1);
  const int r = intFindInHitList("0000000104");
  ASSERT_NE(r, HitListNotFound);
  EXPECT_TRUE(g_arrHitList[r].strTitle.startsWith(u8("中国文学史新编")));
  EXPECT_TRUE(g_strSQL.startsWith(" SELECT DISTINCT idx0.marc_rec_no")) << g_strSQL.toStdString();
  // The store's hits have none: the record window reads its own.
  g_arrHitList.clear();
  ASSERT_EQ(intFindSameQuery(rows(1, {{0, ticked("02", u8("中国文学史"))}})), 2);
  EXPECT_TRUE(g_arrHitList.isEmpty());
}

TEST_P(FindSameQuery, AFailedQueryIsReportedAndReturnsMinusOne) {
  // With the table away the select fails on both backends. That must give -1 and one message,
  // distinct from the 0 of a check that has nothing to look for.
  d.exec("ALTER TABLE marc_idx RENAME TO marc_idx_away");
  EXPECT_EQ(intFindSameQuery(rows(0, {{0, ticked("02", u8("中国"))}})), -1);
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.type, u'E');
  d.exec("ALTER TABLE marc_idx_away RENAME TO marc_idx");
  // Nothing to check runs nothing.
  g_strSQL = "untouched";
  EXPECT_EQ(intFindSameQuery(rows(0, {{0, ticked("02", "  ")}})), 0);
  EXPECT_EQ(g_strSQL, "untouched");
}

// Every alias of a check reads an index on group and key: the first by its
// key range, the others by record number and group, none by a scan.
TEST_P(FindSameQuery, EachAliasUsesTheGroupAndKeyIndex) {
  const FindSameConditions c = rows(0, {{0, ticked("02", u8("中国文学史"))},
                                        {1, ticked("03", u8("张三"))},
                                        {2, ticked("05", "7500012345")}});
  // The statement goes to the open backend here, so it takes that backend's literal style. Its
  // leading blank separates it from the EXPLAIN put in front.
  const QString sql = strFindSameStatement(c, SqlLiteralStyle::current());
  orvelt::db::Rows rows;
  QStringList plan;
  if (GetParam() == Backend::SQLite) {
    ASSERT_TRUE(LIB_DB_Connection()->query("EXPLAIN QUERY PLAN" + sql, rows));
    for (const auto &r : rows.rows) plan << r.last().toString();
    const QString p = plan.join("\n");
    for (const char *a : {"idx0", "idx1", "idx2"}) {
      // Accepts two ways into a covering index, one that holds the needed columns itself: by group
      // and key range, or by record number and group. Which alias takes which is the planner's
      // choice.
      const QRegularExpression served(
          QStringLiteral(R"(SEARCH %1 USING COVERING INDEX \w+ \((marc_idx_grp=\? AND )"
                         R"(marc_idx_cont>\? AND marc_idx_cont<\?|marc_rec_no=\? AND )"
                         R"(marc_idx_grp=\?)\))")
              .arg(QLatin1String(a)));
      EXPECT_TRUE(p.contains(served)) << a << "\n" << p.toStdString();
    }
    // At least one alias has to start from the key range, since a lookup by record number needs a
    // record found before it.
    EXPECT_TRUE(
        p.contains("marc_idx_cont_idx (marc_idx_grp=? AND marc_idx_cont>? AND "
                   "marc_idx_cont<?)"))
        << p.toStdString();
    EXPECT_FALSE(p.contains("SCAN")) << p.toStdString();
  } else {
    // PostgreSQL tends to read tables this small from end to end. With that made costly, a
    // sequential scan still in the plan means that no index fits. The setting lasts for the
    // session, hence the reset.
    d.exec("SET enable_seqscan = off");
    ASSERT_TRUE(LIB_DB_Connection()->query("EXPLAIN" + sql, rows));
    for (const auto &r : rows.rows) plan << r[0].toString();
    d.exec("RESET enable_seqscan");
    const QString p = plan.join("\n");
    EXPECT_FALSE(p.contains("Seq Scan")) << p.toStdString();
    for (const char *a : {"idx0", "idx1", "idx2"})
      EXPECT_TRUE(p.contains(
          QRegularExpression(QStringLiteral(R"(Index (Only )?Scan using \w+ on marc_idx %1\b)")
                                 .arg(QLatin1String(a)))))
          << a << "\n"
          << p.toStdString();
    // A LIKE with a fixed start becomes a range on the key, written >= or, for an index with
    // pattern operators, ~>=~. Under Index Cond it limits what is read from the index instead of
    // filtering rows afterwards.
    EXPECT_TRUE(p.contains(QRegularExpression(
        R"(Index Cond: .*marc_idx_grp.* AND \(+marc_idx_cont\)?(::text)? (>=|~>=~))")))
        << p.toStdString();
  }
}

// Each shipped strategy, ticked alone with the exclusion off, finds a saved
// record by the values the record itself proposes, in both bibliographic
// formats.
TEST_P(FindSameQuery, EachShippedStrategyFindsASavedRecordByItsOwnValues) {
  ASSERT_EQ(intInitCataParam(0), 0);
  ASSERT_EQ(g_intDupStrategyCount, 6);
  struct Case {
    const char *name;
    marctest::Fields fields;
    const char *type;
  };
  // The ISBNs carry hyphens or (pbk.), and USMARC fields end in marks such as a slash, colon or
  // comma. The proposed value and the stored index must still meet in the same key.
  const Case cases[] = {
      {"CNMARC",
       {{"010", "  $a7-5000-1234-5(pbk.)$d CNY20.00"},
        {"200", u8("1 $a红楼梦研究$f周汝昌")},
        {"205", u8("  $a修订本")},
        {"210", u8("  $a北京$c作家出版社$d2005")}},
       "C"},
      {"USMARC",
       {{"020", "  $a0195153448 (pbk.)"},
        {"100", "1 $aSmith, John."},
        {"245", "10$aThe history of libraries /$cJohn Smith."},
        {"250", "  $a2nd ed."},
        {"260", "  $aNew York :$bOxford University Press,$c2003."}},
       "U"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    typMarcRecord r = marctest::record(c.fields, 0, c.type);
    r.intKind = 0;
    r.strDocType = "01";
    r.strUseFlag = "1";
    ASSERT_EQ(intSaveMarc(r, 0), 0) << g_strSQL.left(300).toStdString();
    // One text for each strategy, in the strategies' order; a text may hold several values divided
    // by character 31, so the first is picked out below.
    const QStringList values = strGetFindSameValue(r);
    ASSERT_GE(values.size(), g_intDupStrategyCount);
    for (int i = 0; i < g_intDupStrategyCount; ++i) {
      SCOPED_TRACE(
          (g_arrDupStrategy[i].strName + u':' + g_arrDupStrategy[i].strCode).toStdString());
      int pos = 0;
      const QString first = strNextDupValue(values[i], pos);
      ASSERT_FALSE(first.trimmed().isEmpty()) << "no value proposed";
      FindSameConditions check;
      check.rows = QVector<FindSameRow>(g_intDupStrategyCount);
      // The other rows are filled but unticked, so a hit comes from strategy i alone and no
      // further join narrows it.
      for (int k = 0; k < g_intDupStrategyCount; ++k)
        check.rows[k] = {g_arrDupStrategy[k].strCode, k == i, values[k]};
      check.rows[i].text = first;
      ASSERT_GE(intFindSameQuery(check), 0) << g_strErrText.toStdString();
      // Checks for membership, not equality: the CNMARC record shares its ISBN with 101 and 104 of
      // the fixture, so further hits are right.
      EXPECT_TRUE(hits().contains(r.strMarcNo)) << first.toStdString() << "\n"
                                                << g_strSQL.toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, FindSameQuery,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

// Each shipped strategy takes its values from the display item of its code
// and searches the index group of the same code: both hold the same fields
// in each bibliographic format.
TEST(ShippedStrategies, DisplayItemAndIndexGroupOfEachCodeAgree) {
  // No search is run here, just the loaded parameters compared, so one backend is enough.
  SearchDatabase d(Backend::SQLite);
  ASSERT_TRUE(d.ready());
  ASSERT_EQ(intInitCataParam(0), 0);
  // Without strategies the loop would pass without checking anything.
  ASSERT_GT(g_intDupStrategyCount, 0);
  for (int i = 0; i < g_intDupStrategyCount; ++i) {
    const typSearchPath &s = g_arrDupStrategy[i];
    for (int format = 0; format < 2; ++format) {
      SCOPED_TRACE((s.strName + ":" + s.strCode).toStdString() + " format " +
                   std::to_string(format));
      QString shown, indexed;
      for (const typIdxGroup &g : g_arrDisplayItem[format])
        if (g.strGrp == s.strCode && shown.isEmpty()) shown = g.strFields;
      for (const typIdxGroup &g : g_arrIdxGroup[format])
        if (g.strGrp == s.strCode) indexed = g.strFields;
      // Both are checked before the split, because splitting an empty text gives one empty field,
      // which would be found in an equally empty list.
      ASSERT_FALSE(shown.isEmpty());
      ASSERT_FALSE(indexed.isEmpty());
      const QStringList indexedFields = indexed.split(',');
      // For a displayed field missing from the index group, the record would propose a value that
      // the query has no key for.
      for (const QString &f : shown.split(','))
        EXPECT_TRUE(indexedFields.contains(f))
            << f.toStdString() << " not in " << indexed.toStdString();
    }
  }
}

}  // namespace
