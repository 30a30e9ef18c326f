// The sheets of the field-parameter dialog without widgets: filling,
// inserting and deleting rows, the save checks and the written file.

#include <gtest/gtest.h>

#include "common/u8.h"
#include "printing/cardfixture.h"
#include "printing/core/cardfieldsheet.h"

using namespace orvelt::test;
using orvelt::printing::CardFieldSheet;

namespace {

// A sheet as its first four columns, "-" for an empty cell: "S1 200 1 a".
QStringList rowsOf(const CardFieldSheet &s) {
  QStringList out;
  for (int r = 0; r < s.rows(); ++r) {
    QStringList cells;
    // The first-start, second-start, lead-in and closing columns stay out of the text, so
    // comparing rows says nothing about them.
    for (int c = CardFieldSheet::Section; c <= CardFieldSheet::Code; ++c) {
      const QString t = s.cell(r, c);
      cells << (t.isEmpty() ? u8("-") : t);
    }
    out << cells.join(u' ');
  }
  return out;
}

// One subfield entry is added for each character of `codes`: "ae" gives the subfields a and e, and
// an empty string gives a field with no subfields at all. The repeat count is 1 throughout.
typCardField field(const char *tag, const QString &codes) {
  typCardField f;
  f.strTag = u8(tag);
  f.intRepeat = 1;
  for (QChar c : codes) f.arrSubfield.push_back(typCardSubfield{QString(c), {}, {}, {}, {}});
  return f;
}

// S1: 200 (a, e), 210 (a); S2: 215 (a, c); S3: 330 (a), 333 (a, b).
typCardParagraph sample() {
  typCardParagraph p;
  p.strFontName = u8("宋体");
  p.intFontSize = 9;
  p.arrSection = {{u8("S1"), {field("200", u8("ae")), field("210", u8("a"))}},
                  {u8("S2"), {field("215", u8("ac"))}},
                  {u8("S3"), {field("330", u8("a")), field("333", u8("ab"))}}};
  return p;
}

// What filling from sample() must give. A section name stands only on the section's first row, a
// tag and its repeat count only on the field's first row. The positions here, 0 to 7, are the row
// numbers the edit cases use: 200 takes rows 0 and 1, 210 row 2, 215 rows 3 and 4, 330 row 5, 333
// rows 6 and 7.
const QStringList kSample = {u8("S1 200 1 a"), u8("- - - e"),    u8("- 210 1 a"), u8("S2 215 1 a"),
                             u8("- - - c"),    u8("S3 330 1 a"), u8("- 333 1 a"), u8("- - - b")};

TEST(CardFieldSheet, FillsOneRowPerSubfieldWithBlockBorders) {
  CardFieldSheet s;
  s.fill(sample());
  EXPECT_EQ(rowsOf(s), kSample);
  // Continuation rows draw no top border in the cells they continue.
  EXPECT_FALSE(s.blankTopBorder(0, CardFieldSheet::Section));
  // Row 1 is subfield e of 200, so it continues section, tag and repeat count alike. Row 2 starts
  // 210 within S1 and continues the section alone.
  EXPECT_TRUE(s.blankTopBorder(1, CardFieldSheet::Section));
  EXPECT_TRUE(s.blankTopBorder(1, CardFieldSheet::Tag));
  EXPECT_TRUE(s.blankTopBorder(1, CardFieldSheet::Repeat));
  EXPECT_TRUE(s.blankTopBorder(2, CardFieldSheet::Section));
  EXPECT_FALSE(s.blankTopBorder(2, CardFieldSheet::Tag));
  EXPECT_FALSE(s.blankTopBorder(1, CardFieldSheet::Code));
  EXPECT_EQ(s.fontName, u8("宋体"));
  // The paragraph holds the size as a number, the sheet as text.
  EXPECT_EQ(s.fontSize, u8("9"));

  // A field entry without subfield entries still has its row.
  typCardParagraph bare;
  bare.arrSection = {{u8("S1"), {field("200", {})}}};
  s.fill(bare);
  EXPECT_EQ(rowsOf(s), QStringList{u8("S1 200 1 -")});
}

// One edit tried on a freshly filled sample. `insert` chooses between insertAt and deleteAt, `row`
// and `col` address the sheet before the edit, and `changes` is the expected return value.
struct EditCase {
  const char *name;
  bool insert;
  int row;
  int col;
  bool changes;
  QStringList after;  // empty: as before
};

// The column decides what an edit works on: Tag means the whole field with its subfield rows, Code
// a single subfield, and the other columns refuse. A deletion is also refused when it would leave
// a section without a field or a field without a subfield. When a first row goes, the names it
// carried pass to the row that follows: deleting 200 at row 0 removes rows 0 and 1, and 210 then
// shows S1.
TEST(CardFieldSheet, InsertAndDeleteRules) {
  using C = CardFieldSheet;
  const std::vector<EditCase> cases = {
      {"insert a field above the section's first",
       true,
       0,
       C::Tag,
       true,
       {u8("S1 - - -"), u8("- 200 1 a"), u8("- - - e"), u8("- 210 1 a"), u8("S2 215 1 a"),
        u8("- - - c"), u8("S3 330 1 a"), u8("- 333 1 a"), u8("- - - b")}},
      {"insert a field above a later field",
       true,
       2,
       C::Tag,
       true,
       {u8("S1 200 1 a"), u8("- - - e"), u8("- - - -"), u8("- 210 1 a"), u8("S2 215 1 a"),
        u8("- - - c"), u8("S3 330 1 a"), u8("- 333 1 a"), u8("- - - b")}},
      {"insert a field where no tag stands", true, 1, C::Tag, false, {}},
      {"insert a subfield above a continuing row",
       true,
       1,
       C::Code,
       true,
       {u8("S1 200 1 a"), u8("- - - -"), u8("- - - e"), u8("- 210 1 a"), u8("S2 215 1 a"),
        u8("- - - c"), u8("S3 330 1 a"), u8("- 333 1 a"), u8("- - - b")}},
      {"insert a subfield above a field's first row", true, 0, C::Code, false, {}},
      {"insert in the section column", true, 0, C::Section, false, {}},
      {"insert in the repeat column", true, 0, C::Repeat, false, {}},
      {"insert in the first-start column", true, 0, C::FirstStart, false, {}},
      {"insert in the second-start column", true, 0, C::SecondStart, false, {}},
      {"insert in the lead-in column", true, 0, C::LeadIn, false, {}},
      {"insert in the closing column", true, 0, C::Closing, false, {}},
      {"delete the only field of a section", false, 3, C::Tag, false, {}},
      {"delete the only subfield of a field", false, 2, C::Code, false, {}},
      {"delete the only subfield of the section's first field", false, 5, C::Code, false, {}},
      {"delete the first of two fields",
       false,
       0,
       C::Tag,
       true,
       {u8("S1 210 1 a"), u8("S2 215 1 a"), u8("- - - c"), u8("S3 330 1 a"), u8("- 333 1 a"),
        u8("- - - b")}},
      {"delete the last field of the last section",
       false,
       6,
       C::Tag,
       true,
       {u8("S1 200 1 a"), u8("- - - e"), u8("- 210 1 a"), u8("S2 215 1 a"), u8("- - - c"),
        u8("S3 330 1 a")}},
      {"delete a field's first subfield",
       false,
       3,
       C::Code,
       true,
       {u8("S1 200 1 a"), u8("- - - e"), u8("- 210 1 a"), u8("S2 215 1 c"), u8("S3 330 1 a"),
        u8("- 333 1 a"), u8("- - - b")}},
      {"delete a continuing subfield",
       false,
       1,
       C::Code,
       true,
       {u8("S1 200 1 a"), u8("- 210 1 a"), u8("S2 215 1 a"), u8("- - - c"), u8("S3 330 1 a"),
        u8("- 333 1 a"), u8("- - - b")}},
      {"delete the sheet's last row",
       false,
       7,
       C::Code,
       true,
       {u8("S1 200 1 a"), u8("- - - e"), u8("- 210 1 a"), u8("S2 215 1 a"), u8("- - - c"),
        u8("S3 330 1 a"), u8("- 333 1 a")}},
      {"delete at an empty tag cell", false, 1, C::Tag, false, {}},
      {"delete in the section column", false, 0, C::Section, false, {}},
      {"delete in the closing column", false, 1, C::Closing, false, {}},
  };
  for (const EditCase &c : cases) {
    SCOPED_TRACE(c.name);
    CardFieldSheet s;
    s.fill(sample());
    const bool changed = c.insert ? s.insertAt(c.row, c.col) : s.deleteAt(c.row, c.col);
    EXPECT_EQ(changed, c.changes);
    // A refused edit must leave the rows as they were, not just return false, so an empty `after`
    // is compared with the untouched sample.
    EXPECT_EQ(rowsOf(s), c.after.isEmpty() ? kSample : c.after);
  }
}

TEST(CardFieldSheet, EditedBlocksKeepTheirBorders) {
  CardFieldSheet s;
  s.fill(sample());
  ASSERT_TRUE(s.insertAt(0, CardFieldSheet::Tag));
  // The new first row carries the section; the old one now continues it.
  EXPECT_FALSE(s.blankTopBorder(0, CardFieldSheet::Section));
  EXPECT_TRUE(s.blankTopBorder(1, CardFieldSheet::Section));
  EXPECT_FALSE(s.blankTopBorder(1, CardFieldSheet::Tag));

  // The blank subfield row lands between a and e of 200, so it must continue all three cells on
  // its left.
  s.fill(sample());
  ASSERT_TRUE(s.insertAt(1, CardFieldSheet::Code));
  for (int c : {CardFieldSheet::Section, CardFieldSheet::Tag, CardFieldSheet::Repeat})
    EXPECT_TRUE(s.blankTopBorder(1, c)) << c;

  // The section name moved to the next field's row draws its border again.
  s.fill(sample());
  ASSERT_TRUE(s.deleteAt(0, CardFieldSheet::Tag));
  EXPECT_FALSE(s.blankTopBorder(0, CardFieldSheet::Section));
  // Filled again because the deletion above took two rows away: 215 would now start at row 1
  // instead of row 3.
  s.fill(sample());
  ASSERT_TRUE(s.deleteAt(3, CardFieldSheet::Code));
  // Subfield c has moved up from row 4 to row 3 and taken over S2, 215 and the repeat count, so a
  // row that used to continue the block now opens it.
  EXPECT_FALSE(s.blankTopBorder(3, CardFieldSheet::Section));
  EXPECT_FALSE(s.blankTopBorder(3, CardFieldSheet::Tag));
}

// The ten sheets filled from a file.
struct Sheets {
  explicit Sheets(const CardFieldParams &p) {
    // Both arrays point into this object's own `sheet` array, so a Sheets is built in place and
    // not copied. Filling goes through `all`; the save check and the writer take `view`.
    for (size_t i = 0; i < 10; ++i) view[i] = all[i] = &sheet[i];
    orvelt::printing::subCardFieldParamToSheets(p, all);
  }
  std::array<CardFieldSheet, 10> sheet;
  std::array<CardFieldSheet *, 10> all;
  orvelt::printing::CardFieldSheets view;
};

CardFieldParams fullFixture() {
  // An ASSERT cannot be used in a function that returns a value. When reading fails, the
  // expectation records it and the test goes on with empty parameters instead of reading an empty
  // optional.
  auto p = orvelt::printing::readCardFieldParamFile(fixture(QStringLiteral("cards/full.inf")));
  EXPECT_TRUE(p);
  return p.value_or(CardFieldParams{});
}

TEST(CardFieldSheet, SheetsWriteTheFileBack) {
  Sheets s(fullFixture());
  // An empty string means that no check objected.
  EXPECT_EQ(orvelt::printing::strCheckCardFieldSheets(s.view), QString());
  // 2551{} included: a field entry without subfields stays one.
  EXPECT_EQ(orvelt::printing::cardFieldParamFileBytes(s.view), cardFixture("full.inf"));
}

TEST(CardFieldSheet, ADeletedFirstFieldRenumbersItsSection) {
  Sheets s(fullFixture());
  // CN paragraph 1, section 4: 207 then 230.
  CardFieldSheet &sheet = s.sheet[0];
  int row = -1;
  // A section's name stands on its first row, which is also the row of its first field, 207. If
  // the name is not found, `row` stays -1 and the test stops before the deletion.
  for (int r = 0; r < sheet.rows(); ++r)
    if (sheet.cell(r, CardFieldSheet::Section) == u8("CNsection04")) row = r;
  ASSERT_GE(row, 0);
  ASSERT_TRUE(sheet.deleteAt(row, CardFieldSheet::Tag));
  // Deleting 207 changes three lines: its own goes, 230 moves from field02 to field01, and the
  // count falls from 2 to 1. Each edit applies to the first line equal to its old text, so the
  // FieldNum=2 of this section has to be the first one in the file.
  const QByteArray expected = editedLines(cardFixture("full.inf"),
                                          {{u8("field01=2071{a|||||}"), std::nullopt},
                                           {u8("field02=2301{a|||||}"), u8("field01=2301{a|||||}")},
                                           {u8("FieldNum=2"), u8("FieldNum=1")}});
  EXPECT_EQ(orvelt::printing::cardFieldParamFileBytes(s.view), expected);
}

// Each case spoils one thing in sheets that otherwise pass, so the message can only be about that.
// Rows count from 0 in the code and from 1 in the message: row 5 is reported as 第6行.
TEST(CardFieldSheet, SaveChecksNameTheSheetAndRow) {
  using C = CardFieldSheet;
  struct Case {
    const char *name;
    int sheet, row, col;
    const char *text;  // null: empty the whole sheet
    const char *says;
  };
  // A repeat count must be a single digit, so "12", "" and "x" all fail. The bar is refused
  // because it separates the parts of a subfield in the written file, as in {a|||||}.
  const std::vector<Case> cases = {
      {"two-digit repeat count", 0, 0, C::Repeat, "12", "中文CN MARC“题名/出版”第1行的重复次数"},
      {"empty repeat count", 6, 5, C::Repeat, "", "西文US MARC“题名标目”第6行的重复次数"},
      {"letter as repeat count", 1, 0, C::Repeat, "x", "第1行的重复次数"},
      {"two-character tag", 3, 1, C::Tag, "01", "中文CN MARC“标准编号”第2行的字段"},
      {"bar in a lead-in", 2, 2, C::LeadIn, "a|b", "中文CN MARC“附注”第3行含有字符“|”"},
      {"bar in a section name", 9, 0, C::Section, "US|", "西文US MARC“标准编号”第1行含有字符“|”"},
      {"empty sheet", 4, 0, 0, nullptr, "中文CN MARC“提要”没有任何字段"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Sheets s(fullFixture());
    // An empty text is still a non-null pointer, so the empty repeat count blanks one cell and
    // does not clear the sheet.
    if (c.text)
      s.sheet[size_t(c.sheet)].setCell(c.row, c.col, u8(c.text));
    else
      s.sheet[size_t(c.sheet)].clear();
    const QString why = orvelt::printing::strCheckCardFieldSheets(s.view);
    EXPECT_TRUE(why.contains(u8(c.says))) << why.toStdString();
  }
}

}  // namespace
