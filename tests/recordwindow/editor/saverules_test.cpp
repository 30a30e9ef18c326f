// The rules of the save that need no window: rights, levels, status,
// leader and 100, count as work, workload and log, the publication year.

#include <gtest/gtest.h>

#include "common/u8.h"
#include "recordwindow/editor/saverules.h"

using namespace orvelt::editor;

namespace {

// The case of the type letter picks the right, not the letter itself: C and U share one code in a
// mode, c and u another. In mode 0 that is 2001 against 2004, in mode 1 it is 2003 against 2006.
TEST(SaveRules, TheRightOfEachSaveByType) {
  struct Case {
    const char *type;
    int mode;
    const char *right;
  };
  const Case cases[] = {{"C", 0, "2001"}, {"U", 0, "2001"}, {"c", 0, "2004"}, {"u", 0, "2004"},
                        {"C", 1, "2003"}, {"U", 1, "2003"}, {"c", 1, "2006"}, {"u", 1, "2006"}};
  for (const Case &c : cases) EXPECT_EQ(strSaveRight(c.type, c.mode), c.right) << c.type << c.mode;
}

// Levels are strings compared character by character, so "10" is refused for "2" because '1' sorts
// before '2', while "9" passes for "10". An empty worker level is refused even against an empty
// record level, which a plain text comparison would let through.
TEST(SaveRules, LevelsCompareAsText) {
  struct Case {
    const char *worker, *record;
    bool allowed;
  };
  const Case cases[] = {{"", "", false},    {"", "1", false}, {"2", "3", false},
                        {"10", "2", false}, {"3", "3", true}, {"3", "2", true},
                        {"2", "", true},    {"3", " ", true}, {"9", "10", true}};
  for (const Case &c : cases)
    EXPECT_EQ(blnLevelAllows(c.worker, c.record), c.allowed) << c.worker << "/" << c.record;
  // With an empty level nothing stands between 为 and 级; the rest of the sentence stays as it is.
  EXPECT_EQ(strLevelRefusal(""), u8("E您的编目级别为级，低于MARC的编目级别，不能修改该MARC"));
}

TEST(SaveRules, TakenOverKinds) {
  // The loop runs on to 9 to pin the open end: 0 and 2 are the two kinds not taken over, and any
  // kind from 3 up to there counts as taken over.
  for (int kind = 0; kind <= 9; ++kind)
    EXPECT_EQ(blnIsTakenOver(kind), kind == 1 || kind >= 3) << kind;
}

TEST(SaveRules, LeaderOfEachType) {
  // The leader has 24 positions, counted from 0. C blanks position 23, U puts an a at position 9
  // and a 0 at position 23, and the lower-case types return the text unchanged.
  const QString l = "01234nam0 2200277   4500";
  EXPECT_EQ(strCompleteLeader(l, "C"), "01234nam0 2200277   450 ");
  EXPECT_EQ(strCompleteLeader(l, "U"), "01234nam0a2200277   4500");
  EXPECT_EQ(strCompleteLeader("00000cz  a22000003  450 ", "U"), "00000cz  a22000003  4500");
  EXPECT_EQ(strCompleteLeader(l, "c"), l);
  EXPECT_EQ(strCompleteLeader(l, "u"), l);
  // A short leader is completed, not cut.
  EXPECT_EQ(strCompleteLeader("00000nam", "C"), "00000nam            450 ");
}

// In the data that qualifies, positions 26-29 change from "0110" to "50" and two blanks, and the
// length stays 36. The data starts at the delimiter, without indicators. A length of 35 or 37
// leaves it untouched, since fixed positions could then hit the wrong characters.
TEST(SaveRules, Field100OnlyWhenItsADataHasThirtySixPositions) {
  const QChar d(31);
  const QString a36 = "20240101d2024    em y0chiy0110    ea";  // positions 26-29 "0110"
  ASSERT_EQ(a36.size(), 36);
  const QString done = "20240101d2024    em y0chiy50      ea";
  struct Case {
    const char *name;
    QString data, expected;
  };
  const Case cases[] = {
      {"the data the rule is for", d + QString("a") + a36, d + QString("a") + done},
      {"a further subfield is kept", d + QString("a") + a36 + d + "bX",
       d + QString("a") + done + d + "bX"},
      {"$a one short", d + QString("a") + a36.left(35), d + QString("a") + a36.left(35)},
      {"$a one long", d + QString("a") + a36 + "x", d + QString("a") + a36 + "x"},
      {"not $a first", d + QString("b") + a36, d + QString("b") + a36},
      {"no delimiter", "  " + a36, "  " + a36},
      {"empty", "", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(strComplete100(c.data, d), c.expected) << c.name;
}

// Status 1 survives just while the record has no copies; with two copies it turns into 3. The
// other statuses listed, blank and empty included, become 3 even without copies.
TEST(SaveRules, StatusOfAnOrdinarySave) {
  struct Case {
    const char *before;
    int copies;
    const char *after;
  };
  const Case cases[] = {{"1", 0, "1"}, {"1", 2, "3"}, {" ", 0, "3"}, {"", 0, "3"},
                        {"0", 0, "3"}, {"2", 0, "3"}, {"3", 0, "3"}};
  for (const Case &c : cases)
    EXPECT_EQ(strOrdinaryStatus(c.before, c.copies), c.after) << c.before << c.copies;
}

// A half-filled code such as " 1" is replaced like a blank one. The default follows the type, 01
// for C but 02 for U and c, while a filled code is kept, 00 included.
TEST(SaveRules, DocumentTypeWhenBlank) {
  EXPECT_EQ(strCompleteDocType("  ", "C"), "01");
  EXPECT_EQ(strCompleteDocType("", "U"), "02");
  EXPECT_EQ(strCompleteDocType(" 1", "c"), "02");
  EXPECT_EQ(strCompleteDocType("11", "C"), "11");
  EXPECT_EQ(strCompleteDocType("00", "u"), "00");
}

// A save goes uncounted when three things hold together: the status stays the same, the last
// worker is the current one and the last date is today. Changing any one of them makes it count.
// Trailing blanks in the stored worker and date are ignored, so "0007 " still matches "0007".
TEST(SaveRules, CountsAsWorkUnlessTheSameWorkerSavedTheSameStatusToday) {
  struct Case {
    const char *before, *after, *oper, *date;
    bool counts;
  };
  const Case cases[] = {
      {"3", "3", "0007", "2024-05-06", false},
      {"3", "3", "0007 ", "2024-05-06 ", false},
      {"1", "3", "0007", "2024-05-06", true},
      {"3", "3", "0008", "2024-05-06", true},
      {"3", "3", "0007", "2024-05-05", true},
      {"3", "4", "0007", "2024-05-06", true},
      {" ", "3", "", "", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(blnCountsAsWork(c.before, c.after, c.oper, c.date, "0007", "2024-05-06"), c.counts)
        << c.before << c.after << c.oper << c.date;
}

// Being taken over matters in mode 0 alone: there it gives 203 or 204 by the case of the type, and
// a log written just for counted saves. Otherwise mode 0 gives 205 for both cases of the letter.
// Mode 1 gives 201 or 202 whatever the flag says.
TEST(SaveRules, JobAndLogOfEachSave) {
  struct Case {
    int mode;
    bool takenOver;
    const char *type, *job, *log;
    bool onlyCounted;
  };
  const Case cases[] = {
      {0, true, "C", "203", "20003", true},   {0, true, "U", "203", "20003", true},
      {0, true, "c", "204", "20004", true},   {0, true, "u", "204", "20004", true},
      {0, false, "C", "205", "20005", false}, {0, false, "c", "205", "20005", false},
      {1, false, "C", "201", "20001", false}, {1, true, "U", "201", "20001", false},
      {1, false, "c", "202", "20002", false}, {1, false, "u", "202", "20002", false},
  };
  for (const Case &c : cases) {
    const SaveJobLog j = saveJobLog(c.mode, c.takenOver, c.type);
    EXPECT_EQ(j.strJob, c.job) << c.mode << c.takenOver << c.type;
    EXPECT_EQ(j.strLog, c.log);
    EXPECT_EQ(j.blnLogOnlyWhenCounted, c.onlyCounted);
  }
}

// For C and U a status of blank, 1 or 2 is enough for the stamp; 3 needs the last argument to be
// true. For c even a blank status together with that argument gives no stamp.
TEST(SaveRules, CreationStampForNewAndTakenOverBibliographicRecords) {
  EXPECT_TRUE(blnStampsCreation("C", " ", false));
  EXPECT_TRUE(blnStampsCreation("U", "2", false));
  EXPECT_TRUE(blnStampsCreation("C", "1", false));
  EXPECT_FALSE(blnStampsCreation("C", "3", false));
  EXPECT_FALSE(blnStampsCreation("U", "4", false));
  EXPECT_TRUE(blnStampsCreation("C", "3", true));
  EXPECT_FALSE(blnStampsCreation("c", " ", true));
}

// A year read from the text is the database's to judge (its date bounds
// it): those cases run with the save on a database.
TEST(SaveRules, PublicationYearKnownToBeMissingOrUnreadable) {
  struct Case {
    const char *text;
    bool ask;
  };
  // The match is by exact spelling: "n.d." is accepted as a statement that there is no year and
  // raises no question, but "N.D." does. The year comes back empty either way, so blnAsk alone
  // tells the two outcomes apart.
  const Case cases[] = {{"n.d.", false}, {"出版年不详", false}, {"no date", false}, {"N.D.", true},
                        {"", true},      {"民国", true}};
  for (const Case &c : cases) {
    const PubYearAnswer a = pubYearOf(u8(c.text));
    EXPECT_EQ(a.strYear, "") << c.text;
    EXPECT_EQ(a.blnAsk, c.ask) << c.text;
  }
}

}  // namespace
