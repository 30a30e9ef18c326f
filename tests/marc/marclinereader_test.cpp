#include "marc/marclinereader.h"

#include <gtest/gtest.h>

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <utility>

using orvelt::marc::MarcLineReader;
using Next = MarcLineReader::Next;

namespace {

// Hands its bytes out a few at a time, so that units, line ends and
// terminators fall across reads, and can fail once they are given.
class Trickle : public QIODevice {
 public:
  Trickle(QByteArray bytes, qint64 step, bool failAtEnd)
      : m_bytes(std::move(bytes)), m_step(step), m_fail(failAtEnd) {
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char *data, qint64 max) override {
    const qint64 n = std::min({max, m_step, qint64(m_bytes.size()) - m_at});
    if (n <= 0) {
      if (!m_fail) return 0;
      setErrorString(QStringLiteral("disk gone"));
      return -1;
    }
    std::memcpy(data, m_bytes.constData() + m_at, size_t(n));
    m_at += n;
    return n;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

 private:
  QByteArray m_bytes;
  qint64 m_step;
  bool m_fail;
  qint64 m_at = 0;
};

// The texts below write the record terminator 0x1D as "#".
QByteArray gbkBytes(const char *s) {
  return QByteArray(s).replace('#', '\x1D');
}

QByteArray utf16(const char16_t *s) {
  QByteArray out(reinterpret_cast<const char *>(s),
                 qsizetype(std::char_traits<char16_t>::length(s)) * 2);
  for (qsizetype i = 0; i + 1 < out.size(); i += 2)
    if (out[i] == '#' && out[i + 1] == 0) out[i] = 0x1D;
  return out;
}

// Every piece, "+" behind one that was cut, then "!" when reading failed.
QList<QByteArray> pieces(const QByteArray &bytes, bool unicode, qsizetype kept = 0,
                         bool failAtEnd = false) {
  QList<QByteArray> out;
  // The mark is looked for in the first read, which holds two bytes at least.
  for (qint64 step : {qint64(2), qint64(3), qint64(1 << 20)}) {
    Trickle device(bytes, step, failAtEnd);
    MarcLineReader reader(device, unicode, kept);
    QList<QByteArray> got;
    QByteArray piece;
    bool cut = false;
    Next next;
    while ((next = reader.nextPiece(piece, &cut)) == Next::Data) got << piece + (cut ? "+" : "");
    if (next == Next::Failed) got << "!" + reader.errorString().toUtf8();
    if (step != 2) {
      EXPECT_EQ(got, out) << "read " << step << " bytes at a time";
    }
    out = got;
  }
  return out;
}

QList<QByteArray> lines(const QByteArray &bytes, bool unicode, bool failAtEnd = false) {
  Trickle device(bytes, 3, failAtEnd);
  MarcLineReader reader(device, unicode);
  QList<QByteArray> out;
  QByteArray line;
  Next next;
  while ((next = reader.nextLine(line)) == Next::Data) out << line;
  if (next == Next::Failed) out << "!" + reader.errorString().toUtf8();
  return out;
}

using L = QList<QByteArray>;

TEST(MarcLineReader, PiecesEndAtTerminatorsAndAnEmptyPieceEndsItsLine) {
  struct Case {
    const char *name, *bytes;
    L want;
  };
  const Case cases[] = {
      {"tail after the last terminator dropped", "a#b#tail\nc#", {"a", "b", "c"}},
      {"empty piece counted, rest of line skipped", "a##b#\nc#", {"a", "", "c"}},
      {"lone CR stays in the piece", "a\rb#\r\n\r#", {"a\rb", "\r"}},
      {"a last line without terminator gives nothing", "a#no end", {"a"}},
      {"a leading FF FE is data in GBK", "\xFF\xFEz#", {"\xFF\xFEz"}},
  };
  for (const Case &c : cases) EXPECT_EQ(pieces(gbkBytes(c.bytes), false), c.want) << c.name;
}

TEST(MarcLineReader, Utf16UnitsAreReadWholeAndOnlyTheFirstMarkIsSkipped) {
  // 0x1D41 and 0x0A41 hold a terminator's and a line end's byte but are
  // neither; the second mark is text.
  const QByteArray bytes = "\xFF\xFE" + utf16(u"a\x1D41\x0A41#\xFEFFz#c\nd#");
  EXPECT_EQ(pieces(bytes, true), (L{utf16(u"a\x1D41\x0A41"), utf16(u"\xFEFFz"), utf16(u"d")}));
}

TEST(MarcLineReader, ALongPieceIsKeptInPartAndMarkedCut) {
  EXPECT_EQ(pieces(gbkBytes("abcdefg#xy#abcd#"), false, 4), (L{"abcd+", "xy", "abcd"}));
  // Whole units only.
  EXPECT_EQ(pieces(utf16(u"abc#"), true, 5), (L{utf16(u"ab") + "+"}));
}

TEST(MarcLineReader, LinesKeepTheirCrAndTheLastOneNeedsNoLf) {
  EXPECT_EQ(lines("x\r\n\ny\x1D\nlast", false), (L{"x\r", "", "y\x1D", "last"}));
  EXPECT_EQ(lines("x\n", false), (L{"x"}));
  EXPECT_EQ(lines("\xFF\xFE" + utf16(u"x\x0A41\ny"), true), (L{utf16(u"x\x0A41"), utf16(u"y")}));
}

// A failed read: the pieces ended before it still come out, while the line
// it cut short is not handed out at all.
TEST(MarcLineReader, AFailedReadIsReportedAfterWhatWasWhole) {
  EXPECT_EQ(pieces(gbkBytes("a#b#part"), false, 0, true), (L{"a", "b", "!disk gone"}));
  EXPECT_EQ(lines(gbkBytes("one\ntwo#part"), false, true), (L{"one", "!disk gone"}));
}

}  // namespace
