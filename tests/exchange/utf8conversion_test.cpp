// The UTF-8 MARC conversion over bytes: what each input gives in the output
// file, byte for byte, and what the run lists.

#include <gtest/gtest.h>

#include "exchangefixture.h"
#include "marc/cataparam.h"

using namespace exchangetest;
namespace ex = orvelt::exchange;
using Kind = ex::Utf8Problem::Kind;
using Outcome = ex::Utf8MarcConversion::Outcome;

namespace {

const Fields kA = {{"001", "0000000001"}, {"200", "1 $a中文题名$f张三"}};
const Fields kB = {{"001", "0000000002"}, {"010", "  $a7-5000-1234-5"}, {"200", "1 $aB"}};
const Fields kC = {{"001", "0000000003"}, {"245", "00$aTitle é"}};

struct Problem {
  Kind kind;
  int record, line;
  QStringList tags;
};

// The problems of a summary as (kind, record, line, tags).
std::vector<std::tuple<int, int, int, QStringList>> problemsOf(const ex::Utf8Summary &s) {
  std::vector<std::tuple<int, int, int, QStringList>> out;
  for (const ex::Utf8Problem &p : s.problems)
    out.emplace_back(int(p.kind), p.record, p.line, p.tags);
  return out;
}

std::vector<std::tuple<int, int, int, QStringList>> want(std::initializer_list<Problem> ps) {
  std::vector<std::tuple<int, int, int, QStringList>> out;
  for (const Problem &p : ps) out.emplace_back(int(p.kind), p.record, p.line, p.tags);
  return out;
}

class Utf8Conversion : public testing::Test {
 protected:
  QString file(const char *name = "out.txt") const { return dir.filePath(name); }
  QTemporaryDir dir;
};

}  // namespace

// How the input is cut into lines and records, each case checked against
// the output bytes.
TEST_F(Utf8Conversion, LinesAndPieces) {
  const QByteArray a = utf8Record(kA), b = utf8Record(kB), c = utf8Record(kC);
  const QByteArray la = utf16Line(kA), lb = utf16Line(kB), lc = utf16Line(kC);
  struct Case {
    const char *what;
    QByteArray input;
    QByteArray output;  // after the mark
    int records, shortPieces;
    std::vector<std::tuple<int, int, int, QStringList>> problems;
  };
  const Case cases[] = {
      {"empty input", "", "", 0, 0, {}},
      {"records one after another on one line", a + b + c, la + lb + lc, 3, 0, {}},
      {"LF lines", a + "\n" + b + "\n" + c + "\n", la + lb + lc, 3, 0, {}},
      {"CR LF lines", a + "\r\n" + b + "\r\n" + c, la + lb + lc, 3, 0, {}},
      {"a byte-order mark", "\xEF\xBB\xBF" + a + "\r\n" + b, la + lb, 2, 0, {}},
      {"the last record of a line without its terminator",
       a + b.chopped(1) + "\r\n" + c,
       la + lb + lc,
       3,
       0,
       {}},
      {"a line of CR only", a + "\r\n\r\n" + b, la + lb, 2, 0, {}},
      {"an empty line in the middle", a + "\n\n" + b + "\n", la + lb, 2, 0, {}},
      {"an empty line first", "\n" + a, la, 1, 0, {}},
      {"a short piece before a record on its line", "ab\x1d" + a + "\n" + b, la + lb, 2, 1,
       want({{Kind::ShortPiece, 0, 1, {}}})},
      {"a short piece between records", a + "123456789\x1d" + b, la + lb, 2, 1,
       want({{Kind::ShortPiece, 0, 1, {}}})},
      {"blanks after the last terminator", a + "   \r\n" + b + "\x1a", la + lb, 2, 0, {}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.what);
    QFile::remove(file());
    const Converted r = convertInto(file(), cs.input);
    EXPECT_EQ(r.outcome, Outcome::Done);
    EXPECT_EQ(r.output, kBom + cs.output);
    EXPECT_EQ(r.summary.records, cs.records);
    EXPECT_EQ(r.summary.converted, cs.records);
    EXPECT_EQ(r.summary.shortPieces, cs.shortPieces);
    EXPECT_EQ(problemsOf(r.summary), cs.problems);
    EXPECT_EQ(r.summary.clean(), cs.problems.empty());
  }
}

// What becomes of the fields: the split, the cut at 4000 characters, line
// breaks, the delimiter, directories that do not match the data, and the
// leader.
TEST_F(Utf8Conversion, FieldsAndLeaders) {
  // The worked example: one 001 of ten characters.
  {
    const Converted r = convertInto(file("example.txt"), utf8Record({{"001", "0123456789"}}));
    const QString line = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(r.output.constData() + 2), (r.output.size() - 2) / 2);
    EXPECT_EQ(line.left(5), "00098");
    EXPECT_EQ(line.mid(12, 5), "00074");
    EXPECT_EQ(line.mid(24, 12), "001002200000");
  }
  const QString long5000 = QString(4996, u'x');  // with the indicators and "$a": 5000
  const QString pair = u8("𠀀");                 // two UTF-16 units
  struct Case {
    const char *what;
    QByteArray input;
    Fields written;
    QString leader;
    std::vector<std::tuple<int, int, int, QStringList>> problems;
  };
  const Case cases[] = {
      {"009 and control fields as read",
       utf8Record({{"001", "a"}, {"008", "ab"}, {"009", "12x"}}),
       {{"001", "a"}, {"008", "ab"}, {"009", "12x"}},
       kLeader,
       {}},
      {"a data field of one character gives that indicator and a blank",
       utf8Record({{"200", "5"}, {"300", ""}}),
       {{"200", "5 "}, {"300", "  "}},
       kLeader,
       {}},
      {"a field of 5000 characters keeps 4000",
       utf8Record({{"001", "1"}, {"300", "  $a" + long5000}}),
       {{"001", "1"}, {"300", "  $a" + long5000.left(3996)}},
       kLeader,
       want({{Kind::Cut, 1, 1, {"300"}}})},
      {"a cut never halves a pair",
       utf8Record({{"300", "  $a" + QString(3995, u'y') + pair + "z"}}),
       {{"300", "  $a" + QString(3995, u'y')}},
       kLeader,
       want({{Kind::Cut, 1, 1, {"300"}}})},
      {"a CR inside a field", utf8Record({{"300", "  $aA\rB"}}), {{"300", "  $aAB"}}, kLeader, {}},
      {"leader 4500 kept",
       utf8Record(kC, "00000cam  2200000   4500"),
       kC,
       "00000cam  2200000   4500",
       {}},
      {"leader abcd kept",
       utf8Record(kC, "00000cam  2200000   abcd"),
       kC,
       "00000cam  2200000   abcd",
       {}},
      {"a short leader padded", QByteArray("00000nam0 22\x1d"), {}, "00000nam0 22            ", {}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.what);
    QFile::remove(file());
    const Converted r = convertInto(file(), cs.input);
    EXPECT_EQ(r.outcome, Outcome::Done);
    EXPECT_EQ(r.output, kBom + utf16Line(cs.written, cs.leader));
    EXPECT_EQ(problemsOf(r.summary), cs.problems);
  }
  // The 5000-character field's entry: 4000 characters and its 0x1E.
  const Converted r = convertInto(file("long.txt"), utf8Record({{"300", "  $a" + long5000}}));
  EXPECT_EQ(
      QString::fromUtf16(reinterpret_cast<const char16_t *>(r.output.constData() + 2 + 48), 12),
      "300800200000");
}

// The input's directory is read for its tags only: lengths and starts that
// are wrong change nothing, missing pieces give empty fields, extra pieces
// are dropped.
TEST_F(Utf8Conversion, DirectoriesThatDoNotMatchTheData) {
  auto record = [](const QByteArray &dir, const QByteArray &data) {
    return QByteArray("99999nam0 2299999   450 ") + dir + "\x1e" + data + "\x1d";
  };
  struct Case {
    const char *what;
    QByteArray input;
    Fields written;
  };
  const Case cases[] = {
      {"wrong numbers",
       record("001999999999200000000000",
              "1\x1e"
              "1 \x1f"
              "aT\x1e"),
       {{"001", "1"}, {"200", "1 $aT"}}},
      {"more entries than pieces",
       record("001000000000200000000000300000000000", "1\x1e"),
       {{"001", "1"}, {"200", "  "}, {"300", "  "}}},
      {"more pieces than entries",
       record("001000000000",
              "1\x1e"
              "2\x1e"
              "3\x1e"),
       {{"001", "1"}}},
      {"a short last slice",
       record("00100000000020",
              "1\x1e"
              "xy\x1e"),
       {{"001", "1"}, {"20 ", "xy"}}},
      {"the last field without its terminator",
       record("001000000000200000000000",
              "1\x1e"
              "1 T"),
       {{"001", "1"}, {"200", "1 T"}}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.what);
    QFile::remove(file());
    const Converted r = convertInto(file(), cs.input);
    EXPECT_EQ(r.output, kBom + utf16Line(cs.written));
    EXPECT_TRUE(r.summary.clean());
  }
}

// A record that cannot be converted is skipped and listed; the next one is
// converted all the same.
TEST_F(Utf8Conversion, BadRecordsAreSkippedAndListed) {
  Fields huge = {{"001", "big"}};
  for (int i = 0; i < 13; ++i) huge.push_back({"500", "  $a" + QString(3990, u'z')});
  QByteArray invalid = utf8Record({{"001", "bad"}, {"200", "1 $aXY"}});
  invalid[invalid.indexOf("XY")] = '\xC3';  // a lead byte without its trail
  const QByteArray input = utf8Record(kA) + "\r\n" + utf8Record(huge) + "\r\n" + invalid + "\r\n" +
                           utf8Record(kB) + "\r\n";
  const Converted r = convertInto(file(), input);
  EXPECT_EQ(r.outcome, Outcome::Done);
  EXPECT_EQ(r.output, kBom + utf16Line(kA) + utf16Line(kB));
  EXPECT_EQ(r.summary.records, 4);
  EXPECT_EQ(r.summary.converted, 2);
  EXPECT_EQ(r.summary.skipped, 2);
  EXPECT_EQ(problemsOf(r.summary), want({{Kind::Skipped, 2, 2, {}}, {Kind::Skipped, 3, 3, {}}}));
  EXPECT_TRUE(r.summary.problems[0].reason.contains("99999"));
  EXPECT_TRUE(r.summary.problems[1].reason.contains("UTF-8"));
  const QString text = ex::strUtf8SummaryText(r.summary, 20);
  EXPECT_TRUE(text.contains(u8("2条记录已转换"))) << text.toStdString();
  EXPECT_TRUE(text.contains(u8("第2条（第2行）"))) << text.toStdString();
  EXPECT_TRUE(text.contains(u8("第3条（第3行）：不是有效的UTF-8编码"))) << text.toStdString();
}

// The subfield display character is not read: a "$" of the data stays "$"
// whatever BM_SUBID_REP says.
TEST_F(Utf8Conversion, TheDisplayDelimiterTurnsNothing) {
  const short old = g_intSubIdRep;
  g_intSubIdRep = '$';
  QByteArray input = utf8Record({{"200", "1 $aA"}});
  input.replace("A", "A$bB");
  const Converted r = convertInto(file(), input);
  g_intSubIdRep = old;
  // One field of eight characters and its 0x1E: 18 bytes, base 74, 94 in all.
  const QString line = QStringLiteral(
      "00094nam0 2200074   450 200001800000\x1e"
      "1 \x1f"
      "aA$bB\x1e\x1d");
  EXPECT_EQ(r.output, kBom + orvelt::marc::marcTextLine(line, true));
}

// The output file: the mark only when the conversion makes the file, a
// second run appended after the first.
TEST_F(Utf8Conversion, ASecondRunAppends) {
  ASSERT_EQ(convertInto(file(), utf8Record(kA)).outcome, Outcome::Done);
  const Converted r = convertInto(file(), utf8Record(kB) + utf8Record(kC));
  EXPECT_EQ(r.output, kBom + utf16Line(kA) + utf16Line(kB) + utf16Line(kC));
}

// A write that fails halfway through an append reports the record and cuts
// the file back to what it was.
TEST_F(Utf8Conversion, AFailedWriteIsReportedAndCutBack) {
  ASSERT_EQ(convertInto(file(), utf8Record(kA)).outcome, Outcome::Done);
  const QByteArray before = readAll(file());
  // Enough records to pass the writer's first flush inside the run.
  QByteArray input;
  for (int i = 0; i < 8000; ++i) input += utf8Record(kB) + "\n";
  int calls = 0;
  orvelt::marc::setMarcTextWriter([&](QFileDevice &f, const char *data, qint64 size) -> qint64 {
    ++calls;
    f.write(data, size / 2);
    return -1;
  });
  orvelt::marc::MarcTextFile out(file(), true);
  ASSERT_TRUE(out.open());
  ex::Utf8MarcConversion c(input, out);
  const Outcome o = c.run();
  orvelt::marc::setMarcTextWriter({});
  EXPECT_EQ(o, Outcome::Failed);
  EXPECT_EQ(calls, 1);
  EXPECT_GT(c.failedRecord(), 1);
  EXPECT_LT(c.failedRecord(), 8000);
  EXPECT_TRUE(c.errorString().contains(file())) << c.errorString().toStdString();
  EXPECT_EQ(readAll(file()), before);
}

// The callback sees every record's number before it is converted and may
// stop the run; what was written is then the caller's to discard.
TEST_F(Utf8Conversion, TheCallbackCountsAndStops) {
  orvelt::marc::MarcTextFile out(file(), true);
  ASSERT_TRUE(out.open());
  const QByteArray input = utf8Record(kA) + "x\x1d" + utf8Record(kB) + utf8Record(kC);
  ex::Utf8MarcConversion c(input, out);
  QList<int> seen;
  EXPECT_EQ(c.run([&](int n) {
    seen << n;
    return n < 3;
  }),
            Outcome::Stopped);
  EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
  EXPECT_EQ(c.summary().converted, 2);
  EXPECT_TRUE(out.discard());
  EXPECT_FALSE(QFile::exists(file()));
}
