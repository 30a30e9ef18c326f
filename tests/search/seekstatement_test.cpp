// The search statements as texts: the pieces, the base alias and the join
// chain for each kind and path, the literals of each backend, and the
// refusals. Hits against a database are in bookseek_test.cpp.

#include "common/u8.h"
#include "search/core/seekstatement.h"
#include "common/locationlist.h"
#include "search/core/matchoper.h"

#include <gtest/gtest.h>

using namespace orvelt::search;
using namespace orvelt;

namespace {

// The default style, under which expected literals hold Chinese text as it stands and only double
// the apostrophes. The tests of the other backend's literals build their own style with true.
const SqlLiteralStyle kPlain{};

// Builds the conditions of the index-row tab from pairs of slot number and row. The slot matters
// because an ordinary row's alias is made from it: slot 3 becomes idx3. Slots not named keep their
// defaults, which is how the cases leave gaps between rows.
BookSeekConditions indexRows(int kind, std::initializer_list<std::pair<int, SeekIndexRow>> rows) {
  BookSeekConditions c;
  c.kind = kind;
  // The number indexes the rows as it stands, so a case must name an existing slot. If a slot is
  // named twice, the later row replaces the earlier one.
  for (const auto &[n, row] : rows) c.rows[size_t(n)] = row;
  return c;
}

// Builds a statement that is expected to succeed. The refusal is checked with EXPECT because
// GoogleTest's ASSERT macros cannot be used in a function that returns a value. After a refusal
// the text is still returned, so the caller's comparison reports as well.
QString sqlOf(const BookSeekConditions &c, const SqlLiteralStyle &style = kPlain) {
  const BookSeekStatement st = buildBookSeekStatement(c, style);
  EXPECT_TRUE(st.refusal.isEmpty()) << st.refusal.toStdString();
  return st.sql;
}

TEST(MatchOperators, OneTableOfFiveInListOrder) {
  // The position in these lists is the operator number that the rows below carry as their second
  // value, so reordering the table would change the meaning of every such number. For example, 3
  // is " >= " and turns "A001" into prop_no >= 'A001'.
  const char *captions[] = {"前方匹配", "任意匹配", "完全匹配", "大于等于", "小于等于"};
  const char *ops[] = {" Like ", " Like ", " = ", " >= ", " <= "};
  // ASSERT rather than EXPECT, so that the loop does not go on to look up five operators in a
  // table of another size.
  ASSERT_EQ(g_arrMatchOper.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(operCaption(i), u8(captions[i]));
    EXPECT_EQ(operSql(i), QString::fromLatin1(ops[i]));
  }
  // Only the two Like operators add wildcards. The three comparisons take the key unchanged, since
  // a % in them would be compared as an ordinary character.
  EXPECT_EQ(strMatchPattern("AB", kOperPrefix), "AB%");
  EXPECT_EQ(strMatchPattern("AB", kOperAnywhere), "%AB%");
  for (int op : {kOperExact, kOperAtLeast, kOperAtMost}) EXPECT_EQ(strMatchPattern("AB", op), "AB");
}

// These cases fix which alias is selected and joined to. A call-number row makes idx91 the base;
// without one it is the index row with the highest slot, so rows 0 and 3 select from idx3 and add
// idx0.marc_rec_no = idx3.marc_rec_no. Call numbers, accession numbers and barcodes in the
// catalogue have their own tables and the fixed aliases idx91, idx92 and idx93, whatever their
// slot: the barcode in slot 4 is still idx93.
TEST(BookSeekStatement, CatalogueIndexRowsPseudoTablesAndChain) {
  struct Case {
    const char *name;
    BookSeekConditions c;
    const char *sql;
  };
  // A row holds path, operator, typed text and chosen code. With a code, the code is compared and
  // no wildcard is added: "CN" with "C" gives Like 'C'. For an ISBN prefix, the other form drops
  // the check digit, which differs between the two lengths: 7500012345 loses its 5 and gains 978,
  // giving 978750001234%. In the authority file a path such as "0203" is cut into two-digit groups
  // joined by OR.
  const Case cases[] = {
      {"call number alone: its table is the base", indexRows(0, {{0, {"91", 0, "i247", {}}}}),
       " SELECT DISTINCT idx91.marc_rec_no FROM call_no_lst idx91 WHERE  idx91.call_no Like "
       "'I247%' "},
      {"call number and accession number: the call numbers are the base",
       indexRows(0, {{1, {"91", 2, "I247.5/1", {}}}, {2, {"92", 3, "A001", {}}}}),
       " SELECT DISTINCT idx91.marc_rec_no FROM call_no_lst idx91, indi_acct idx92 WHERE  "
       "idx91.call_no = 'I247.5/1' And idx92.prop_no >= 'A001' AND  idx92.marc_rec_no = "
       "idx91.marc_rec_no "},
      {"barcode with an index row: joined to the index row",
       indexRows(0, {{0, {"02", 0, "AB", {}}}, {4, {"93", 4, "B9", {}}}}),
       " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0, indi_acct idx93 WHERE "
       "(idx0.marc_idx_grp = '02' AND  idx0.marc_idx_cont Like 'AB%') AND idx93.bar_code <= "
       "'B9' AND  idx93.marc_rec_no = idx0.marc_rec_no "},
      {"rows 0 and 3: the base is idx3, idx0 joined to it",
       indexRows(0, {{0, {"02", 0, "A", {}}}, {3, {"03", 1, "B", {}}}}),
       " SELECT DISTINCT idx3.marc_rec_no FROM  marc_idx idx0, marc_idx idx3 WHERE "
       "(idx0.marc_idx_grp = '02' AND  idx0.marc_idx_cont Like 'A%') AND (idx3.marc_idx_grp = "
       "'03' AND  idx3.marc_idx_cont Like '%B%') AND idx0.marc_rec_no = idx3.marc_rec_no "},
      {"ISBN-10 prefix: the ISBN-13 form as well", indexRows(0, {{0, {"05", 0, "7500012345", {}}}}),
       " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0 WHERE (idx0.marc_idx_grp = '05' "
       "AND  (idx0.marc_idx_cont Like '7500012345%' OR idx0.marc_idx_cont Like "
       "'978750001234%')) "},
      {"ISBN exact: the typed form only", indexRows(0, {{0, {"05", 2, "7500012345", {}}}}),
       " SELECT DISTINCT idx0.marc_rec_no FROM  marc_idx idx0 WHERE (idx0.marc_idx_grp = '05' "
       "AND  idx0.marc_idx_cont = '7500012345') "},
      {"MARC type and document type compare the chosen codes",
       indexRows(0, {{0, {"94", 0, "CN", "C"}}, {1, {"95", 2, u8("普通图书"), "01"}}}),
       " SELECT DISTINCT idx1.marc_rec_no FROM  marc_idx idx0, marc_idx idx1 WHERE "
       "(idx0.marc_idx_grp = '94' AND  idx0.marc_idx_cont Like 'C') AND (idx1.marc_idx_grp = "
       "'95' AND  idx1.marc_idx_cont = '01') AND idx0.marc_rec_no = idx1.marc_rec_no "},
      {"store: call numbers are index group 08, accession numbers take no part",
       indexRows(
           1,
           {{0, {"91", 0, "K9", {}}}, {1, {"92", 0, "A1", {}}}, {2, {"05", 0, "7500012345", {}}}}),
       " SELECT DISTINCT idx2.asord_marc_rec_no FROM  asord_marc_idx idx0, asord_marc_idx idx2 "
       "WHERE (idx0.marc_idx_grp = '08' AND  idx0.marc_idx_cont Like 'K9%') AND "
       "(idx2.marc_idx_grp = '05' AND  (idx2.marc_idx_cont Like '7500012345%' OR "
       "idx2.marc_idx_cont Like '978750001234%')) AND idx0.asord_marc_rec_no = "
       "idx2.asord_marc_rec_no "},
      {"authority: joined groups match any of them, no ISBN form",
       indexRows(2, {{0, {"0203", 0, "ZHANG", {}}}, {2, {"05", 0, "7500012345", {}}}}),
       " SELECT DISTINCT idx2.au_marc_rec_no FROM  au_marc_idx idx0, au_marc_idx idx2 WHERE "
       "((idx0.marc_idx_grp = '02' OR idx0.marc_idx_grp = '03') AND idx0.marc_idx_cont Like "
       "'ZHANG%') AND (idx2.marc_idx_grp = '05' AND idx2.marc_idx_cont Like '7500012345%') AND "
       "idx0.au_marc_rec_no = idx2.au_marc_rec_no "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The whole text is compared, doubled and trailing blanks included, so a change in spacing
    // alone fails here even though the database would read the statement alike.
    EXPECT_EQ(sqlOf(c.c), u8(c.sql));
  }
}

TEST(BookSeekStatement, RowsThatCannotBeSearchedAreRefused) {
  struct Case {
    const char *name;
    BookSeekConditions c;
  };
  BookSeekConditions emptyTab1;
  emptyTab1.tab = 1;
  // Two different reasons lead to the same refusal. Some rows are incomplete or blank after
  // trimming; others are complete but take no part in the chosen kind, such as accession numbers
  // in the store, and leave nothing to search by.
  const Case cases[] = {
      {"all rows blank", indexRows(0, {{0, {"02", 0, "   ", {}}}, {1, {"03", 0, "", {}}}})},
      {"a row without a path", indexRows(0, {{0, {"", 0, "AB", {}}}})},
      {"a row without an operator", indexRows(0, {{0, {"02", -1, "AB", {}}}})},
      {"store with accession and barcode rows only",
       indexRows(1, {{0, {"92", 0, "A1", {}}}, {1, {"93", 0, "B1", {}}}})},
      {"authority with a barcode row only", indexRows(2, {{0, {"93", 0, "B1", {}}}})},
      {"nothing on tab 批次和区间", emptyTab1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const BookSeekStatement st = buildBookSeekStatement(c.c, kPlain);
    // Refusal and statement exclude each other: a refused search has an empty text, so there is
    // nothing that could be run by mistake.
    EXPECT_EQ(st.refusal, "EBM003");
    EXPECT_TRUE(st.sql.isEmpty());
  }
  // Choosing several locations without naming one is refused with a message of its own, not with
  // the code for an empty search.
  BookSeekConditions several;
  several.tab = 1;
  several.batch.location = LocationChoice::Several;
  EXPECT_EQ(buildBookSeekStatement(several, kPlain).refusal, u8("I请选择馆藏地"));
}

// Each block has a fixed alias: idx0 for the batch or work space, idx1 for the location, idx2 for
// the file and idx3 for the range. The first block in use is the base and later ones are joined to
// it, so a file with a range selects from idx2 and adds idx2.marc_rec_no=idx3.marc_rec_no.
TEST(BookSeekStatement, BatchBlocksJoinTheFirstOneUsed) {
  struct Case {
    const char *name;
    SeekBatchRange b;
    const char *sql;
    bool valueFile;
  };
  auto range = [](int kind, const char *begin, const char *end) {
    SeekBatchRange b;
    b.rangeKind = kind;
    b.begin = begin;
    b.end = end;
    return b;
  };
  SeekBatchRange workspace;
  workspace.batch = u8("我的工作区");
  workspace.batchKind = 1;
  workspace.location = LocationChoice::Several;
  workspace.locationCodes = {"01001", "O'K"};
  SeekBatchRange isbnFile;
  isbnFile.file = "/tmp/isbn.txt";
  isbnFile.fileKind = kFileIsbn;
  // Equal ends still give both a lower and an upper bound, which together match the one record
  // number.
  isbnFile.begin = isbnFile.end = "0000000001";
  SeekBatchRange propFile;
  propFile.file = "/tmp/prop.txt";
  propFile.fileKind = 1;
  // Accession numbers and barcodes are compared as text, so A0099 would fall between A001 and
  // A099. The condition length(...)=4 keeps it out. Record-number ranges carry no such condition.
  // The statements flagged with valueFile read cont_tmp, so that table must hold the file's values
  // before they run.
  const Case cases[] = {
      {"work space in several locations", workspace,
       " SELECT DISTINCT idx0.marc_rec_no FROM workspace_detl idx0,indi_acct idx1 WHERE  "
       "idx0.cata_no='我的工作区' AND  idx1.dis_location IN ('01001','O''K') AND  "
       "idx0.marc_rec_no=idx1.marc_rec_no ",
       false},
      {"ISBN file and a record-number range: the file is the base", isbnFile,
       " SELECT DISTINCT idx2.marc_rec_no FROM marc_idx idx2,marc idx3 WHERE  "
       "idx2.marc_idx_cont in (select text from  cont_tmp) AND idx2.marc_idx_grp='05' AND  "
       "idx3.marc_rec_no>='0000000001' AND  idx3.marc_rec_no<='0000000001' AND  "
       "idx2.marc_rec_no=idx3.marc_rec_no ",
       true},
      {"accession-number file", propFile,
       " SELECT DISTINCT idx2.marc_rec_no FROM indi_acct idx2 WHERE  idx2.prop_no in (select "
       "text from cont_tmp)  ",
       true},
      {"accession range: equal lengths too", range(1, "A001", "A099"),
       " SELECT DISTINCT idx3.marc_rec_no FROM indi_acct idx3 WHERE  idx3.prop_no>='A001' AND  "
       "idx3.prop_no<='A099' AND  length(idx3.prop_no)=4 ",
       false},
      {"barcode range", range(2, "B10", "B20"),
       " SELECT DISTINCT idx3.marc_rec_no FROM indi_acct idx3 WHERE  idx3.bar_code>='B10' AND  "
       "idx3.bar_code<='B20' AND  length(idx3.bar_code)=3 ",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BookSeekConditions bc;
    bc.tab = 1;
    bc.batch = c.b;
    const BookSeekStatement st = buildBookSeekStatement(bc, kPlain);
    EXPECT_EQ(st.sql, u8(c.sql));
    EXPECT_EQ(st.valueFile, c.valueFile);
  }
}

TEST(BookSeekStatement, AdditionalConditionsJoinTheBaseOnlyWhileShown) {
  BookSeekConditions c = indexRows(0, {{0, {"91", 0, "K", {}}}});
  // A reference into c, so setting shown further down changes the conditions that are rendered.
  SeekAdditions &m = c.more;
  m.useFlagCond = 1;
  m.useFlag = 2;
  m.worker = "0008";
  m.moveBatch = "B1";
  m.inDate = true;
  m.inFrom = QDate(2024, 1, 2);
  m.inTo = QDate(2024, 12, 31);
  m.cataDate = true;
  m.cataFrom = QDate(2020, 1, 1);
  m.cataTo = QDate(2020, 2, 3);
  m.marcType = 2;
  m.docType = "02";
  m.langCode = "eng";
  m.clsId = "1";
  m.yearFrom = "2010";
  m.yearTo = "2011";
  // Everything is filled in but the panel is not shown, so the statement must be that of the
  // call-number row alone.
  const QString hidden = sqlOf(c);
  EXPECT_EQ(hidden,
            " SELECT DISTINCT idx91.marc_rec_no FROM call_no_lst idx91 WHERE  "
            "idx91.call_no Like 'K%' ");
  m.shown = true;
  // Each addition brings its own table alias and its own join to the base idx91. Choices are
  // turned into stored codes: use flag 2 becomes '3' and MARC type 2 becomes 'U'. The language is
  // upper-cased on both sides, so "eng" matches in either case. The publication year comes from
  // index group 11, with both bounds on the one alias PubYear.
  EXPECT_EQ(sqlOf(c),
            " SELECT DISTINCT idx91.marc_rec_no FROM call_no_lst idx91,marc use_flag,marc "
            "Wkr,indi_acct MoveBatch,indi_acct InBgn,indi_acct InEnd,marc CataBgn,marc "
            "CataEnd,marc MarcType,marc DocType,marc LangCode,call_no_lst ClsID,marc_idx "
            "PubYear WHERE  idx91.call_no Like 'K%' And  use_flag.marc_use_flag='3' AND "
            "idx91.marc_rec_no=use_flag.marc_rec_no AND Wkr.cata_oper='0008' AND "
            "idx91.marc_rec_no=Wkr.marc_rec_no AND MoveBatch.move_batch='B1' AND "
            "idx91.marc_rec_no=MoveBatch.marc_rec_no AND InBgn.in_date>='2024-01-02' AND "
            "idx91.marc_rec_no=InBgn.marc_rec_no AND InEnd.in_date<='2024-12-31' AND "
            "idx91.marc_rec_no=InEnd.marc_rec_no AND CataBgn.cata_date>='2020-01-01' AND "
            "idx91.marc_rec_no=CataBgn.marc_rec_no AND CataEnd.cata_date<='2020-02-03' AND "
            "idx91.marc_rec_no=CataEnd.marc_rec_no AND MarcType.marc_type='U' AND "
            "idx91.marc_rec_no=MarcType.marc_rec_no AND DocType.doc_type_code='02' AND "
            "idx91.marc_rec_no=DocType.marc_rec_no AND UPPER(LangCode.lang_code)='ENG' AND "
            "idx91.marc_rec_no=LangCode.marc_rec_no AND ClsID.cls_id='1' AND "
            "idx91.marc_rec_no=ClsID.marc_rec_no AND PubYear.marc_idx_cont>='2010' AND  "
            "PubYear.marc_idx_cont<='2011' AND  PubYear.marc_idx_grp='11' AND "
            "idx91.marc_rec_no=PubYear.marc_rec_no");
  // The default status pair adds nothing.
  SeekAdditions none;
  none.shown = true;
  c.more = none;
  EXPECT_EQ(sqlOf(c), hidden);
  // Another kind has no panel.
  BookSeekConditions store = indexRows(1, {{0, {"02", 0, "K", {}}}});
  store.more = m;
  EXPECT_FALSE(sqlOf(store).contains("use_flag"));
}

TEST(BookSeekStatement, LiteralsOfEachBackend) {
  // PostgreSQL's LIKE reads a backslash as an escape unless told otherwise:
  // the pattern escapes it under ESCAPE '\', which both backends read alike.
  const BookSeekConditions c =
      indexRows(0, {{0, {"08", 0, "A\\B", {}}}, {1, {"92", 2, "X\\Y", {}}}});
  EXPECT_TRUE(sqlOf(c).contains("idx0.marc_idx_cont Like 'A\\\\B%' ESCAPE '\\'"));
  // Only Like patterns have the backslash doubled. In an equality it is an ordinary character and
  // stays single, without an ESCAPE clause.
  EXPECT_TRUE(sqlOf(c).contains("idx92.prop_no = 'X\\Y'"));
  // Apostrophes are doubled; wildcards typed stay wildcards.
  const BookSeekConditions q = indexRows(0, {{0, {"08", 1, "O'B_%", {}}}});
  EXPECT_TRUE(sqlOf(q).contains("Like '%O''B_%%'"));
  // A Unicode database writes texts as they stand, unistr only for what
  // cannot travel in a literal.
  const SqlLiteralStyle unicode{true};
  EXPECT_EQ(unicode.unicodeAware(u8("中国%"), true), u8("'中国%'"));
  // A lone surrogate has no valid UTF-8 form. Once a text holds one, the whole text is written as
  // code units, so even the plain A becomes \0041.
  EXPECT_EQ(unicode.unicodeAware(QString("A") + QChar(0xD800), false), "unistr('\\0041\\D800')");
  EXPECT_EQ(kPlain.unicodeAware(u8("中'国")), u8("'中''国'"));
}

TEST(IndexTermsStatement, TheCommonSearchRowsRenderAsTheBookSearchDoes) {
  // The first number is the alias slot, as in the book search, and the highest one is again the
  // base. The optional last value is a second form joined by OR. It applies under the exact
  // operator too, where a book search row with an ISBN would use the typed form only.
  QVector<IndexTerm> terms{indexTerm(0, "02", kOperPrefix, "ABC"),
                           indexTerm(2, "05", kOperExact, "V", "V2")};
  EXPECT_EQ(strIndexTermsStatement(0, terms, kPlain),
            " SELECT DISTINCT idx2.marc_rec_no FROM  marc_idx idx0, marc_idx idx2 WHERE "
            "(idx0.marc_idx_grp = '02' AND  idx0.marc_idx_cont Like 'ABC%') AND "
            "(idx2.marc_idx_grp = '05' AND  (idx2.marc_idx_cont = 'V' OR idx2.marc_idx_cont = "
            "'V2')) AND idx0.marc_rec_no = idx2.marc_rec_no ");
  EXPECT_EQ(strIndexTermsStatement(1, {indexTerm(1, "03", kOperAnywhere, "X")}, kPlain),
            " SELECT DISTINCT idx1.asord_marc_rec_no FROM  asord_marc_idx idx1 WHERE "
            "(idx1.marc_idx_grp = '03' AND  idx1.marc_idx_cont Like '%X%') ");
  // Without terms the result is an empty text, not a statement without conditions that would
  // select every record.
  EXPECT_TRUE(strIndexTermsStatement(0, {}, kPlain).isEmpty());
}

TEST(SeekTexts, TrimmedUpperCasedAndTenDigitRecordNumbers) {
  struct Case {
    int kind;
    const char *begin, *end;
    const char *wantBegin, *wantEnd;
  };
  // Only kind 0, the record numbers, is padded to ten digits. A fraction is rounded first, so 12.5
  // gives 0000000013; eleven digits stay as they are, "a12" is merely upper-cased, and an empty
  // end stays empty. Kinds 1 and 2 keep their length, because "001" and "1" are different numbers
  // there.
  const Case cases[] = {
      {0, " 123 ", "456", "0000000123", "0000000456"},
      {0, "12", "", "0000000012", ""},
      {0, "a12", "0000000999", "A12", "0000000999"},
      {0, "12345678901", "12.5", "12345678901", "0000000013"},
      {1, " a001 ", "a099", "A001", "A099"},
      {2, "001", "1000", "001", "1000"},
  };
  for (const Case &c : cases) {
    BookSeekConditions bc;
    bc.tab = 1;
    bc.batch.rangeKind = c.kind;
    bc.batch.begin = c.begin;
    bc.batch.end = c.end;
    bc.batch.batch = " B1 ";
    bc.more.shown = true;
    bc.more.moveBatch = " M ";
    // Works in place on the conditions passed in, and in the same call also trims the batch name
    // and the panel's move batch.
    subTrimSeekTexts(bc);
    EXPECT_EQ(bc.batch.begin, c.wantBegin) << c.begin;
    EXPECT_EQ(bc.batch.end, c.wantEnd) << c.end;
    EXPECT_EQ(bc.batch.batch, "B1");
    EXPECT_EQ(bc.more.moveBatch, "M");
  }
}

TEST(LocationList, QuotedCodesParsedAndWrittenBack) {
  struct Case {
    const char *stored;
    QStringList codes;
  };
  // Quotes are optional around a code and empty entries are dropped. Inside quotes a comma does
  // not separate and a doubled apostrophe stands for one, so 'O''K','A,B' gives O'K and A,B. A
  // text that does not read as a list comes back whole as a single code.
  const Case cases[] = {
      {"'01001','01002'", {"01001", "01002"}},
      {" '01001' , 01003 ,, ", {"01001", "01003"}},
      {"'O''K','A,B'", {"O'K", "A,B"}},
      {"", {}},
      {"'01001') OR 1=1 --", {"'01001') OR 1=1 --"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(arrParseLocaList(c.stored), c.codes) << c.stored;
    // Writing back gives the normal form, not the stored spelling: the second case becomes
    // '01001','01003'. What must survive is the list of codes, so the round trip is checked on the
    // parsed result.
    EXPECT_EQ(arrParseLocaList(strFormatLocaList(c.codes)), c.codes) << c.stored;
  }
  EXPECT_EQ(strFormatLocaList({"01001", "O'K"}), "'01001','O''K'");
}

}  // namespace
