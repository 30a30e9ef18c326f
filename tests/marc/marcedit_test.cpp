/*
 * Runs the record editors on small in-memory records and checks the text, directory and leader
 * together after the edits. One part works at the exact length limit, one compares a table of
 * edits with the expected tag order and values, and one requires refused edits to return -1 and
 * leave the record text alone. The last applies a long random mix of edits and regularly sends the
 * record through ISO 2709 text and back. Reads through strGetNextField use a shared cursor, which
 * has to be reset first.
 */
#include "marc/marcedit.h"

#include <gtest/gtest.h>

#include <random>

#include "marc/iso2709.h"
#include "marcfixture.h"

using namespace marctest;

namespace {

// Fields until the record is exactly `length` units long.
typMarcRecord recordOfLength(int length) {
  typMarcRecord r = record({{"001", "1"}});
  // The length is read again from the leader on each pass, so the loop relies on each append
  // updating it.
  while (leaderNum(r, 0) < length) {
    // A new field also costs a directory entry of 12 units, which must come out of the remaining
    // room.
    const int room = length - leaderNum(r, 0) - 12;
    // The cap of 9000 stays below the 9999 units a single field may take. For 99980 the record
    // starts at 40, takes eleven fields of 9000 (9012 each with their entries) to reach 99172, and
    // ends with one of 796.
    const int w = std::min(room, 9000);
    EXPECT_GE(w, 2);
    // One unit of the width goes to the field terminator, hence w - 1 letters.
    EXPECT_EQ(intAppendField(r, NewFieldEntry("900", "", QString(w - 1, u'x'))), 0);
  }
  return r;
}

}  // namespace

TEST(RecordEdit, AppendAtTheLengthLimit) {
  // Two indicators, w - 3 letters and the terminator make w units, plus 12 for the entry. From
  // 99980, a width of 7 gives 99999 and fits; 8 gives 100000 and is refused.
  for (int w : {7, 8}) {
    typMarcRecord r = recordOfLength(MarcRecordLimit - 20);
    ASSERT_EQ(leaderNum(r, 0), 99980);
    const typMarcRecord before = r;
    const int ret = intAppendField(r, NewFieldEntry("999", "  ", QString(w - 3, u'y')));
    EXPECT_EQ(ret, w == 7 ? 0 : -1) << w;
    EXPECT_TRUE(consistent(r));
    if (ret < 0) {
      EXPECT_EQ(r.strData, before.strData);
    }
  }
}

TEST(RecordEdit, AppendKeepsLeaderAndDirectory) {
  typMarcRecord r;
  r.strLeader = kLeader;
  // A record without fields takes its first one at offset 0.
  ASSERT_EQ(intAppendField(r, NewFieldEntry("001", "", "0000000001")), 0);
  EXPECT_TRUE(consistent(r));
  EXPECT_EQ(r.strLeader.mid(5, 7), kLeader.mid(5, 7));

  r = record({});
  for (int i = 0; i < 10; ++i)
    intAppendField(r, NewFieldEntry(QString::number(100 + i), "", QString(i == 9 ? 9 : 20, u'a')));
  // 10 fields: base 145, 9 * 21 + 10 units of fields, and the 0x1D.
  ASSERT_EQ(leaderNum(r, 0), 145 + 189 + 10 + 1);
  r.strLeader.replace(0, 5, "00500");  // a leader length as the loaders may give it
  // The field is 20 units wide: two indicators, two for $a, fourteen for seven double-width
  // characters, one for x and one terminator.
  ASSERT_EQ(intAppendField(r, NewFieldEntry("200", "1 ", sf("$a") + QString(7, u'书') + "x")), 0);
  // The append adds to the length the leader states and does not recount: 500 + 12 + 20 = 532,
  // although the record really holds 377 units. The base address grows by the new entry alone,
  // from 145 to 157.
  EXPECT_EQ(leaderNum(r, 0), 532);
  EXPECT_EQ(leaderNum(r, 12), 157);
  EXPECT_EQ(r.arrDir[10].lngStart, r.arrDir[9].lngStart + r.arrDir[9].lngLength);
  EXPECT_EQ(r.arrDir[10].lngLength, 20);
  EXPECT_EQ(r.strData.back(), QChar(MarcRecordEnd));
}

TEST(RecordEdit, SetDeleteSortMove) {
  // Tags repeat and 001 is not first, so sorting, moving and addressing by position each show a
  // visible effect. Field indexes count from 0, so 3 is the second 200 and 5 the 606 with $aY,
  // while subfield occurrences count from 1.
  const Fields base = {
      {"200", "1 $aOne$bB$aTwo"}, {"010", "  $a7-1"},  {"606", "  $aX$zQ"}, {"200", "1 $aThree"},
      {"001", "0000000009"},      {"606", "  $aY$zZ"}, {"606", "  $aW"}};
  struct Case {
    const char *name;
    std::function<int(typMarcRecord &)> edit;
    std::vector<QString> tags;
    QString check;  // designation whose all-values text must result
    QString value;
  } cases[] = {
      {"set first $a only",
       [](auto &r) { return intSetSubField(r, "200a", "新"); },
       {"200", "010", "606", "200", "001", "606", "606"},
       "200a",
       "新, Two, Three"},
      {"set adds a missing code last",
       [](auto &r) { return intSetSubField(r, "200e", "E"); },
       {"200", "010", "606", "200", "001", "606", "606"},
       "200e",
       "E"},
      {"set appends a new field unsorted",
       [](auto &r) { return intSetSubField(r, "700a", "A"); },
       {"200", "010", "606", "200", "001", "606", "606", "700"},
       "700a",
       "A"},
      {"set at an index",
       [](auto &r) { return intSetSubFieldAt(r, "x$a", "3rd", 3); },
       {"200", "010", "606", "200", "001", "606", "606"},
       "200a",
       "One, Two, 3rd"},
      {"set the second occurrence",
       [](auto &r) { return intSetSubFieldOccurrence(r, "200a", "第二", 0, 2); },
       {"200", "010", "606", "200", "001", "606", "606"},
       "200a",
       "One, 第二, Three"},
      {"set the last subfield of a field",
       [](auto &r) { return intSetSubFieldOccurrence(r, "606z", "zz", 5, 1); },
       {"200", "010", "606", "200", "001", "606", "606"},
       "606z",
       "Q, zz"},
      {"delete all 606",
       [](auto &r) { return intDeleteField(r, "606"); },
       {"200", "010", "200", "001"},
       "606a",
       ""},
      {"delete absent tag",
       [](auto &r) { return intDeleteField(r, "999"); },
       {"200", "010", "606", "200", "001", "606", "606"},
       "606a",
       "X, Y, W"},
      {"delete first subfield of each",
       [](auto &r) { return intDeleteSubField(r, "606a"); },
       {"200", "010", "606", "200", "001", "606", "606"},
       "606z",
       "Q, Z"},
      {"sort is stable",
       [](auto &r) { return intSortFields(r); },
       {"001", "010", "200", "200", "606", "606", "606"},
       "200a",
       "One, Two, Three"},
      {"001 first",
       [](auto &r) { return intMove001First(r); },
       {"001", "200", "010", "606", "200", "606", "606"},
       "606a",
       "X, Y, W"},
      {"replace keeps the place",
       [](auto &r) { return intReplaceField(r, 1, NewFieldEntry("011", "  ", sf("$a1234"))); },
       {"200", "011", "606", "200", "001", "606", "606"},
       "011a",
       "1234"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    typMarcRecord r = record(base);
    const QString leader = r.strLeader;
    EXPECT_EQ(c.edit(r), 0);
    EXPECT_TRUE(consistent(r));
    EXPECT_EQ(tags(r), c.tags);
    EXPECT_EQ(strGetAllValues(r, c.check), c.value);
    // These two only reorder fields, so neither the total length nor the base address may change
    // and the whole leader must stay equal.
    if (std::string(c.name) == "sort is stable" || std::string(c.name) == "001 first") {
      EXPECT_EQ(r.strLeader, leader);
    }
  }

  typMarcRecord r = record(base);
  const int length = leaderNum(r, 0);
  // The lengths must be summed before the delete, which rewrites the directory. The three 606
  // fields take 9 + 9 + 6 units, and their entries another 3 * 12 = 36, so the record shrinks by
  // 60.
  const int removed = r.arrDir[2].lngLength + r.arrDir[5].lngLength + r.arrDir[6].lngLength;
  intDeleteField(r, "606");
  EXPECT_EQ(leaderNum(r, 0), length - removed - 36);

  r = record({{"001", "1"}, {"200", "1 $aT"}});
  const QString data = r.strData;
  // With 001 already in front, the move must leave the text exactly as it is.
  intMove001First(r);
  EXPECT_EQ(r.strData, data);
  intDeleteSubField(r, "200a");
  subResetFieldCursor();
  EXPECT_EQ(strGetNextField(r, "200"), "1 ");  // a field left with indicators stays
}

TEST(RecordEdit, RefusesWhatItCannotDoSafely) {
  const typMarcRecord good = record({{"001", "1"}, {"200", "1 $aT"}});
  struct Case {
    const char *name;
    std::function<int(typMarcRecord &)> edit;
  } cases[] = {
      {"replace beyond the directory",
       [](auto &r) { return intReplaceField(r, 2, NewFieldEntry("300", "", "")); }},
      {"set at a negative index", [](auto &r) { return intSetSubFieldAt(r, "a", "v", -1); }},
      {"set an occurrence past the last",
       [](auto &r) { return intSetSubFieldOccurrence(r, "200a", "v", 1, 2); }},
      {"set occurrence 0", [](auto &r) { return intSetSubFieldOccurrence(r, "200a", "v", 1, 0); }},
      {"replace past the length limit",
       [](auto &r) {
         // With its terminator this field needs 99991 units, far over the limit for one field.
         return intReplaceField(r, 1, NewFieldEntry("300", "", QString(99990, u'x')));
       }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    typMarcRecord r = good;
    EXPECT_EQ(c.edit(r), -1);
    EXPECT_EQ(r.strData, good.strData);
    EXPECT_EQ(r.strLeader, good.strLeader);
  }
  typMarcRecord broken = good;
  // The field really takes 6 units, so the directory no longer matches the text, and each edit
  // below must decline before it moves anything.
  broken.arrDir[1].lngLength = 400;
  // The unary plus turns each lambda into a plain function pointer; lambdas have distinct types
  // and could not share one braced list.
  for (auto edit : {+[](typMarcRecord &r) { return intSortFields(r); },
                    +[](typMarcRecord &r) { return intDeleteField(r, "001"); },
                    +[](typMarcRecord &r) { return intAppendField(r, NewFieldEntry("9", "", "")); },
                    +[](typMarcRecord &r) { return intSetSubField(r, "200a", "x"); }}) {
    typMarcRecord r = broken;
    EXPECT_EQ(edit(r), -1);
    EXPECT_EQ(r.strData, broken.strData);
  }
}

TEST(RecordEdit, RandomEditsKeepTheRecordWhole) {
  // The character outside the basic plane fills two QChars, so a random pick can take just one
  // half of it. The $ becomes a subfield delimiter through sf.
  const QString alphabet = QStringLiteral("ab 1中文书名𠀀é$");
  for (int unicode : {0, -1}) {
    // Fixed seeds, one for each unit mode, make a failing step repeatable.
    std::mt19937 rng(20261215 + unicode);
    // Gives 0 to n - 1 and needs n above zero, which is why edits that pick a field are skipped on
    // an empty record.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    auto text = [&](int maxLen) {
      QString s;
      for (int i = pick(maxLen + 1); i > 0; --i) s += alphabet[pick(alphabet.size())];
      return sf(s);
    };
    const char *tagPool[] = {"001", "005", "100", "200", "210", "461", "606", "690", "905"};
    auto tag = [&] { return QString::fromLatin1(tagPool[pick(9)]); };
    typMarcRecord r = record({}, unicode);
    for (int step = 0; step < 1500; ++step) {
      const int op = pick(9);
      const int n = r.intFieldCount;
      switch (op) {
        // Two of the nine operations append, which keeps the record growing against the deletes.
        case 0:
        case 1:
          // Results are ignored on purpose here: an edit may be refused, but the record must be
          // consistent either way.
          intAppendField(r, NewFieldEntry(tag(), "  ", text(40)));
          break;
        case 2:
          if (n) intReplaceField(r, pick(n), NewFieldEntry(tag(), "1 ", text(30)));
          break;
        case 3:
          intSetSubField(r, tag() + "a", text(10));
          break;
        case 4:
          if (n) intSetSubFieldAt(r, "b", text(10), pick(n));
          break;
        case 5:
          // This removes all fields with the tag at once, so only one draw in four carries it out.
          if (pick(4) == 0) intDeleteField(r, tag());
          break;
        case 6:
          intDeleteSubField(r, tag() + "a");
          break;
        case 7:
          intSortFields(r);
          break;
        case 8:
          intMove001First(r);
          break;
      }
      ASSERT_TRUE(consistent(r)) << "step " << step << " op " << op;
      if (step % 25 == 0) {
        const QString iso = strBuildIso2709(r);
        ASSERT_FALSE(iso.isEmpty()) << strMarcLastError().toStdString();
        typMarcRecord back;
        // The leading U tells the parser that the numbers count UTF-16 bytes; without it they
        // would be taken as GBK widths.
        ASSERT_EQ(intParseIso2709((unicode ? "U" : "") + iso, back), 0)
            << strMarcLastError().toStdString();
        ASSERT_EQ(back.strData, r.strData);
        ASSERT_EQ(tags(back), tags(r));
        // Building again from the parsed record must give identical text, which also covers the
        // leader and directory.
        ASSERT_EQ(strBuildIso2709(back), iso);
      }
    }
  }
}
