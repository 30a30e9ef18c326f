#include "marc/iso2709reader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <random>

#include "marc/iso2709.h"
#include "marcfixture.h"
#include "recoveryreference.h"
#include "support/testenv.h"

using namespace marctest;

namespace {

using Encoding = Iso2709Reader::Encoding;

// A small record whose 001 tells it apart.
QString bookText(int no, bool utf16) {
  return isoText({{"001", QStringLiteral("%1").arg(no, 10, 10, QChar(u'0'))},
                  {"200", "1 $a书名" + QString::number(no) + "$f作者"},
                  {"606", "0 $a主题$x研究"}},
                 utf16);
}

QByteArray bytesOf(const QString &text, Encoding e) {
  if (e == Encoding::Gbk) return gbk::encode(text);
  return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

struct Read {
  QString id;  // the 001 of a parsed record, "refused" otherwise
  Iso2709Reader::Piece piece;
};

std::vector<Read> readAll(const QByteArray &bytes, Encoding e, bool lineEnds = false) {
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  Iso2709Reader reader(&buf, e);
  reader.setLineEnds(lineEnds);
  std::vector<Read> out;
  typMarcRecord r;
  Iso2709Reader::Piece p;
  while (reader.next(r, p)) {
    subResetFieldCursor();
    out.push_back({p.parsed ? strGetNextField(r, "001") : QStringLiteral("refused"), p});
    if (out.size() > 100) break;
  }
  EXPECT_EQ(reader.position(), bytes.size());
  return out;
}

std::string ids(const std::vector<Read> &reads) {
  QStringList l;
  for (const Read &r : reads) l << (r.id == "refused" ? r.id : QString::number(r.id.toInt()));
  return l.join(u' ').toStdString();
}

}  // namespace

TEST(Iso2709Reader, NoGoodRecordIsLostBesideABadOne) {
  for (Encoding e : {Encoding::Gbk, Encoding::Utf16}) {
    const bool wide = e == Encoding::Utf16;
    SCOPED_TRACE(wide ? "UTF-16" : "GBK");
    const QByteArray r1 = bytesOf(bookText(1, wide), e), r2 = bytesOf(bookText(2, wide), e),
                     r3 = bytesOf(bookText(3, wide), e);
    const int unit = wide ? 2 : 1;
    auto chars = [&](const char *s, int n) {
      QString t = QString::fromLatin1(s, n);
      return bytesOf(t, e);
    };
    const QByteArray noEnd2 = r2.chopped(unit);
    const struct Case {
      const char *name;
      QByteArray bytes;
      const char *ids;
      const char *reason;  // in the refused piece
      const char *note;    // in the notes of some piece
    } cases[] = {
        {"three good records", r1 + r2 + r3, "1 2 3", "", ""},
        {"second cut inside its data", r1 + r2.left(r2.size() - 8 * unit) + r3, "1 refused 3",
         "cut short", "found at byte"},
        {"second cut inside its directory", r1 + r2.left(40 * unit) + r3, "1 refused 3",
         "cut short", ""},
        {"second cut inside its leader", r1 + r2.left(10 * unit) + r3, "1 refused 3", "", ""},
        {"a line break after each record", r1 + chars("\r\n", 2) + r2 + chars("\r\n", 2) + r3,
         "1 2 3", "", "0x0D 0x0A"},
        {"0x1A before the first leader", chars("\x1a", 1) + r1 + r2, "1 2", "", "0x1A"},
        {"NUL between records", r1 + chars("\0", 1) + r2, "1 2", "", "0x00"},
        {"terminator lost between two whole records", r1 + noEnd2 + r3, "1 2 3", "",
         "no terminator"},
        {"last record without its terminator", r1 + noEnd2, "1 2", "", "ends after this record"},
        {"stream ending inside a record", r1 + r2.left(60 * unit), "1 refused", "ends inside", ""},
        {"text before a record", chars("hello", 5) + r1, "refused 1", "", ""},
        {"only line breaks", chars("\r\n\r\n", 4), "", "", ""},
        {"empty", {}, "", "", ""},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      const std::vector<Read> reads = readAll(c.bytes, e);
      EXPECT_EQ(ids(reads), c.ids);
      QString reasons, notes;
      for (const Read &r : reads) {
        EXPECT_EQ(r.piece.parsed, r.piece.reason.isEmpty()) << r.piece.reason.toStdString();
        reasons += r.piece.reason + u'|';
        notes += r.piece.notes.join(u'|') + u'|';
        // Each piece's offset is where its text begins in the stream.
        const QByteArray at = c.bytes.mid(r.piece.offset, 5 * unit);
        const QString text = wide ? r.piece.text().mid(1) : r.piece.text();
        EXPECT_EQ(at, bytesOf(text.left(5), e)) << r.piece.offset;
      }
      EXPECT_TRUE(reasons.contains(QString::fromUtf8(c.reason))) << reasons.toStdString();
      EXPECT_TRUE(notes.contains(QString::fromUtf8(c.note))) << notes.toStdString();
    }
  }
}

namespace {

// A stretch of a stream that holds no record, as a damaged vendor file or
// download has them, of about size bytes and without any 0x1D: texts that
// look like leaders (digits where the record length and base address stand,
// a 0x1E where the base address says the directory ends, a directory of
// digits) with fields whose lengths do not fit, between them text, control
// characters, digits and stray 0x1E.
QByteArray leaderLikeStretch(qsizetype size, Encoding e, unsigned seed) {
  const bool wide = e == Encoding::Utf16;
  const int per = wide ? 2 : 1;
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  const QString han = QString::fromUtf8("书名作者出版社数据结构研究丛书");
  QByteArray out;
  while (out.size() < size) {
    QString t;
    const int n = pick(6);
    QString dir;
    for (int i = 0; i < n; ++i)
      dir += QStringLiteral("2%1%2%3")
                 .arg(pick(100), 2, 10, QChar(u'0'))
                 .arg(1 + pick(9999), 4, 10, QChar(u'0'))
                 .arg(pick(99999), 5, 10, QChar(u'0'));
    t += QStringLiteral("%1nam0 22%2   450 ")
             .arg(pick(99999), 5, 10, QChar(u'0'))
             .arg(per * (25 + 12 * n), 5, 10, QChar(u'0')) +
         dir + QChar(MarcFieldEnd);
    for (int k = pick(40); k > 0; --k) {
      switch (pick(5)) {
        case 0:
          t += han[pick(int(han.size()))];
          break;
        case 1:
          t += QChar(u'0' + pick(10));
          break;
        case 2:
          t += QChar(MarcFieldEnd);
          break;
        case 3:
          t += QChar(MarcSubfieldDelim);
          break;
        default:
          t += QChar(u' ' + pick(95));
          break;
      }
    }
    out += bytesOf(t, e);
  }
  return out;
}

// Text of about n characters with nothing in it that looks like a leader.
QByteArray plainText(qsizetype n, Encoding e) {
  const QString line = QString::fromUtf8("书名与作者 title and author, ");
  QString t;
  while (t.size() < n) t += line;
  return bytesOf(t, e);
}

// Records that lost their terminators, one after another, then junk.
QByteArray recordsWithoutTerminators(int first, int count, Encoding e) {
  const bool wide = e == Encoding::Utf16;
  QByteArray out;
  for (int i = first; i < first + count; ++i)
    out += bytesOf(bookText(i, wide), e).chopped(wide ? 2 : 1);
  return out + bytesOf(QStringLiteral("#### 尾部的残片 0000 ####"), e);
}

}  // namespace

// A long stretch that holds no record costs the reader one refused piece and
// the records beside it nothing, whether a 0x1D ends the stretch or the next
// record follows it directly.
TEST(Iso2709Reader, ALongRefusedStretchCostsOnlyItself) {
  for (Encoding e : {Encoding::Gbk, Encoding::Utf16}) {
    const bool wide = e == Encoding::Utf16;
    SCOPED_TRACE(wide ? "UTF-16" : "GBK");
    const QByteArray end = bytesOf(QString(QChar(MarcRecordEnd)), e);
    const QByteArray r1 = bytesOf(bookText(1, wide), e), r2 = bytesOf(bookText(2, wide), e);
    QByteArray wrongLength = r2;  // a record whose leader gives a wrong length
    wrongLength.replace(0, 5 * (wide ? 2 : 1), bytesOf("00999", e));
    const QByteArray lost = recordsWithoutTerminators(100, 2000, e);
    const struct Case {
      const char *name;
      QByteArray bytes;
      const char *ids;
      bool found;  // the record after the stretch found inside its piece
    } cases[] = {
        {"100 KB of leader-like text", r1 + leaderLikeStretch(100000, e, 1) + end + r2,
         "1 refused 2", false},
        {"400 KB of leader-like text", r1 + leaderLikeStretch(400000, e, 2) + end + r2,
         "1 refused 2", false},
        {"800 KB of leader-like text", r1 + leaderLikeStretch(800000, e, 3) + end + r2,
         "1 refused 2", false},
        {"800 KB of leader-like text, then a record", r1 + leaderLikeStretch(800000, e, 4) + r2,
         "1 refused 2", true},
        {"a record of a wrong length after it", r1 + leaderLikeStretch(100000, e, 5) + wrongLength,
         "1 refused 2", true},
        {"2,000 records without terminators, then junk", r1 + lost + end + r2, "1 refused 2",
         false},
        {"the same, then a record", r1 + lost + r2, "1 refused 2", true},
        {"the same at the end of the stream", r1 + lost, "1 refused", false},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      const std::vector<Read> reads = readAll(c.bytes, e);
      EXPECT_EQ(ids(reads), c.ids);
      if (reads.size() < 2) continue;
      EXPECT_EQ(reads[1].piece.offset, r1.size());
      EXPECT_EQ(reads.back().piece.notes.join(u'|').contains("found at byte"), c.found)
          << reads.back().piece.notes.join(u'|').toStdString();
    }
  }
}

// The reader's search inside a refused piece against parsing every start
// that looks like a leader with the rest of the piece, on pieces longer than
// the search's window and records whose directories reach far: records of
// thousands of fields without terminators, a leader whose directory adds up
// to the rest but whose field does not end with 0x1E, leader-like text.
TEST(Iso2709Reader, TheSearchInsideAPieceFindsWhatParsingEveryStartFinds) {
  for (Encoding e : {Encoding::Gbk, Encoding::Utf16}) {
    const bool wide = e == Encoding::Utf16;
    SCOPED_TRACE(wide ? "UTF-16" : "GBK");
    auto text = [&](const QByteArray &bytes) {
      if (!wide) return gbk::decode(bytes);
      QString s(bytes.size() / 2, Qt::Uninitialized);
      std::memcpy(static_cast<void *>(s.data()), bytes.constData(), size_t(s.size()) * 2);
      return s;
    };
    const int per = wide ? 2 : 1;  // a UTF-16 directory holds half as many fields
    auto big = [&](int no, int fields) {
      Fields f = {{"001", QString::number(no)}};
      for (int i = 0; i < fields; ++i) f.push_back({"300", "  $a页" + QString::number(i)});
      return bytesOf(isoText(f, wide), e).chopped(wide ? 2 : 1);
    };
    auto lengthOf = [&](QByteArray rec, const char *length) {
      return rec.replace(0, 5 * (wide ? 2 : 1), bytesOf(QString::fromLatin1(length), e));
    };
    // A leader whose record length is that of the rest of the piece and
    // whose two directory entries add up to it, but the first field ends
    // in no 0x1E; the whole record after it has the right length too.
    const QByteArray tail = bytesOf(bookText(9, wide), e).chopped(per);
    const qint64 base = per * (25 + 24), length = base + 3 * per + tail.size() + per;
    const QByteArray almost = bytesOf(QStringLiteral("%1nam0 22%2   450 300%3%4300%5%6")
                                              .arg(length, 5, 10, QChar(u'0'))
                                              .arg(base, 5, 10, QChar(u'0'))
                                              .arg(3 * per, 4, 10, QChar(u'0'))
                                              .arg(0, 5, 10, QChar(u'0'))
                                              .arg(tail.size(), 4, 10, QChar(u'0'))
                                              .arg(3 * per, 5, 10, QChar(u'0')) +
                                          QChar(MarcFieldEnd) + "abc",
                                      e) +
                              tail;
    const struct Case {
      const char *name;
      QByteArray piece;
      bool found;
    } cases[] = {
        {"text, then a record of many fields of a wrong length",
         plainText(70000, e) + lengthOf(big(1, 2600 / per), "00001"), true},
        {"leader-like text, text past the window, the same record",
         leaderLikeStretch(10000, e, 7) + plainText(70000, e) +
             lengthOf(big(1, 2600 / per), "00001"),
         true},
        {"records of many fields without terminators",
         big(1, 2000 / per) + big(2, 2700 / per) + big(3, 2300 / per), true},
        {"the same, then junk", big(1, 2000 / per) + big(2, 2700 / per) + bytesOf("0123456789", e),
         false},
        {"a directory that adds up, a field without 0x1E", leaderLikeStretch(20000, e, 8) + almost,
         true},
        {"leader-like text, then text past the window",
         leaderLikeStretch(10000, e, 9) + plainText(70000, e), false},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      const QString s = text(c.piece);
      const qsizetype found = Iso2709Reader::recordStartInside(s, e);
      EXPECT_EQ(found, marcreference::recordStartInside(s, wide));
      EXPECT_EQ(found >= 0, c.found);
    }
  }
}

TEST(Iso2709Reader, LineEndsEndPiecesAndWhatNoTerminatorEndsIsDropped) {
  for (Encoding e : {Encoding::Gbk, Encoding::Utf16}) {
    const bool wide = e == Encoding::Utf16;
    SCOPED_TRACE(wide ? "UTF-16" : "GBK");
    auto rec = [&](int no) { return bytesOf(bookText(no, wide), e); };
    auto text = [&](const char *t) { return bytesOf(QString::fromUtf8(t), e); };
    const int unit = wide ? 2 : 1;
    QByteArray broken = rec(5);
    broken.insert(40 * unit, text("\n"));
    const struct Case {
      const char *name;
      QByteArray bytes;
      const char *ids;
      const char *note;  // on the first record after the drop, "" none
    } cases[] = {
        {"three records and trailing text on a line",
         rec(1) + rec(2) + rec(3) + text("尾部文字\r\n"), "1 2 3", ""},
        {"one record a line, CR LF, LF and CR",
         rec(1) + text("\r\n") + rec(2) + text("\n") + rec(3) + text("\r"), "1 2 3", ""},
        {"a line without a terminator", rec(1).chopped(unit) + text("\r\n") + rec(2), "2",
         "dropped"},
        {"trailing text before the next line's record", rec(1) + text("xyz\r\n") + rec(2), "1 2",
         "dropped"},
        {"blank lines and control characters only", text("\r\n  \r\n\t\n") + rec(4), "4", ""},
        {"a line end inside a record", broken, "refused", "dropped"},
        {"no terminator anywhere", text("00042nam  2200025   450 abc\r\n"), "", ""},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      const std::vector<Read> reads = readAll(c.bytes, e, true);
      EXPECT_EQ(ids(reads), c.ids);
      QString notes;
      for (const Read &r : reads) notes += r.piece.notes.join(u'|');
      if (*c.note)
        EXPECT_TRUE(notes.contains(QString::fromUtf8(c.note))) << notes.toStdString();
      else
        EXPECT_TRUE(notes.isEmpty()) << notes.toStdString();
    }
    // Without line ends the trailing text is a piece of its own.
    EXPECT_EQ(ids(readAll(rec(1) + text("xyz\r\n") + rec(2), e)), "1 refused 2");
  }
}

TEST(Iso2709Reader, ALongLineOfRecordsAcrossReadBlocks) {
  for (Encoding e : {Encoding::Gbk, Encoding::Utf16}) {
    const bool wide = e == Encoding::Utf16;
    SCOPED_TRACE(wide ? "UTF-16" : "GBK");
    QByteArray bytes;
    int n = 0;
    while (bytes.size() < 3 * 1024 * 1024) bytes += bytesOf(bookText(++n, wide), e);
    bytes += wide ? QByteArray("\r\0\n\0", 4) : QByteArray("\r\n");
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    Iso2709Reader reader(&buf, e);
    reader.setLineEnds(true);
    typMarcRecord r;
    Iso2709Reader::Piece p;
    int read = 0;
    while (reader.next(r, p)) {
      ASSERT_TRUE(p.parsed) << read << " " << p.reason.toStdString();
      subResetFieldCursor();
      ASSERT_EQ(strGetNextField(r, "001").toInt(), ++read);
    }
    EXPECT_EQ(read, n);
  }
}

TEST(Iso2709Reader, FixtureFiles) {
  const struct Case {
    const char *file;
    const char *ids;
    const char *reason;
  } cases[] = {
      {"reverse-directory.mrc", "100000017", ""},
      {"three-records-one-cut.mrc", "100000101 refused 100000103", "cut short"},
      {"junk-before-leader.mrc", "100000101 100000102", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    QFile f(orvelt::test::fixture(QStringLiteral("marc/") + c.file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::vector<Read> reads = readAll(f.readAll(), Encoding::Gbk);
    EXPECT_EQ(ids(reads), c.ids);
    for (const Read &r : reads) {
      if (!r.piece.parsed) {
        EXPECT_TRUE(r.piece.reason.contains(QString::fromUtf8(c.reason)))
            << r.piece.reason.toStdString();
      }
    }
  }
}

TEST(Iso2709Reader, FillsOnlyWhatTheParserFills) {
  QBuffer buf;
  buf.setData(bytesOf(bookText(7, false), Encoding::Gbk) + "garbage");
  buf.open(QIODevice::ReadOnly);
  Iso2709Reader reader(&buf, Encoding::Gbk);
  typMarcRecord r;
  r.intKind = MarcKindFile;
  r.strMarcType = "C";
  Iso2709Reader::Piece p;
  ASSERT_TRUE(reader.next(r, p));
  EXPECT_TRUE(p.parsed);
  EXPECT_EQ(r.intKind, MarcKindFile);
  EXPECT_EQ(r.strMarcType, "C");
  EXPECT_TRUE(consistent(r));
  const typMarcRecord before = r;
  ASSERT_TRUE(reader.next(r, p));  // the trailing text refused, the record left alone
  EXPECT_FALSE(p.parsed);
  EXPECT_EQ(p.text(), "garbage");
  expectSameFields(r, before);
  EXPECT_FALSE(reader.next(r, p));
}

TEST(Iso2709Reader, RecordsAcrossReadBlocks) {
  // More than one read block, so that records, and in UTF-16 the two bytes
  // of a terminator, straddle block ends; a cut record sits near one.
  for (Encoding e : {Encoding::Gbk, Encoding::Utf16}) {
    const bool wide = e == Encoding::Utf16;
    SCOPED_TRACE(wide ? "UTF-16" : "GBK");
    QByteArray bytes;
    int n = 0;
    while (bytes.size() < 3 * 1024 * 1024) {
      QByteArray one = bytesOf(bookText(++n, wide), e);
      if (n == 9000) one.chop(4 * (wide ? 2 : 1));
      bytes += one;
      if (n % 3 == 0) bytes += wide ? QByteArray("\n\0", 2) : QByteArray("\n");
    }
    const std::vector<Read> reads = [&] {
      QBuffer buf;
      buf.setData(bytes);
      buf.open(QIODevice::ReadOnly);
      Iso2709Reader reader(&buf, e);
      std::vector<Read> out;
      typMarcRecord r;
      Iso2709Reader::Piece p;
      while (reader.next(r, p)) {
        subResetFieldCursor();
        out.push_back({p.parsed ? strGetNextField(r, "001") : QStringLiteral("refused"), p});
      }
      return out;
    }();
    ASSERT_EQ(int(reads.size()), n);
    for (int i = 0; i < n; ++i) {
      if (i + 1 == 9000)
        EXPECT_EQ(reads[i].id, "refused");
      else
        ASSERT_EQ(reads[i].id.toInt(), i + 1) << reads[i].piece.reason.toStdString();
    }
  }
}

TEST(Iso2709Reader, Utf16ByteOrderMarkIsNotJunk) {
  const QString text = QChar(0xFEFF) + bookText(5, true);
  const std::vector<Read> reads = readAll(bytesOf(text, Encoding::Utf16), Encoding::Utf16);
  ASSERT_EQ(ids(reads), "5");
  EXPECT_TRUE(reads[0].piece.notes.isEmpty());
  EXPECT_EQ(reads[0].piece.offset, 2);
  EXPECT_TRUE(reads[0].piece.text().startsWith("U"));
}

// Records as another system writes them: those of YAZ's Z39.50 test server
// (started here on a local socket and read with its own client) store their
// fields out of directory order. Every one is read, and the record built
// back in the usual order reads the same in that toolkit.
TEST(Iso2709Reader, RecordsOfAZ3950TestServerAreAllRead) {
  const QString server = QStandardPaths::findExecutable("yaz-ztest"),
                client = QStandardPaths::findExecutable("yaz-client"),
                dump = QStandardPaths::findExecutable("yaz-marcdump");
  ASSERT_FALSE(server.isEmpty() || client.isEmpty() || dump.isEmpty())
      << "yaz-ztest, yaz-client and yaz-marcdump (package yaz) are needed";
  QTemporaryDir dir;
  const QString socket = dir.filePath("z.sock"), file = dir.filePath("records.mrc");
  QProcess ztest;
  ztest.start(server, {"-l", dir.filePath("ztest.log"), "unix:" + socket});
  ASSERT_TRUE(ztest.waitForStarted());
  for (int i = 0; i < 100 && !QFile::exists(socket); ++i) QThread::msleep(20);
  QProcess z;
  z.start(client, {});
  z.write(("open unix:" + socket + "\nformat usmarc\nset_marcdump " + file +
           "\nfind computer\nshow 1+10\nquit\n")
              .toUtf8());
  z.closeWriteChannel();
  EXPECT_TRUE(z.waitForFinished(30000));
  ztest.kill();
  ztest.waitForFinished();

  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the test server sent no records";
  const QByteArray bytes = f.readAll();
  const std::vector<Read> reads = readAll(bytes, Encoding::Gbk);
  ASSERT_GE(reads.size(), 5u);
  int reordered = 0;
  auto line = [&](const QByteArray &record) {
    QFile out(dir.filePath("one.mrc"));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(record);
    out.close();
    QProcess p;
    p.start(dump, {"-o", "line", out.fileName()});
    EXPECT_TRUE(p.waitForFinished(30000));
    return p.readAllStandardOutput();
  };
  for (const Read &r : reads) {
    ASSERT_TRUE(r.piece.parsed) << r.piece.reason.toStdString();
    typMarcRecord rec;
    ASSERT_EQ(intParseIso2709(r.piece.text(), rec), 0);
    const QByteArray original = gbk::encode(r.piece.text()) + char(MarcRecordEnd),
                     rebuilt = gbk::encode(strBuildIso2709(rec));
    if (rebuilt != original) ++reordered;
    EXPECT_EQ(line(rebuilt), line(original));
  }
  EXPECT_GT(reordered, 0);
}
