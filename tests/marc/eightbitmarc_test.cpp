// 8-bit USMARC records (MARC-8, Latin-1, UTF-8 by leader/09) read as
// Unicode records, through the stream reader and the file a record window
// lists; and the sign that such a record was read as GBK.

#include "marc/eightbitmarc.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include "common/u8.h"
#include "marc/iso2709.h"
#include "marc/iso2709reader.h"
#include "marc/marcstreamfile.h"
#include "platform/gbk.h"
#include "support/eightbitrecords.h"

namespace {

using orvelt::marc::EightBitCharset;
using Encoding = Iso2709Reader::Encoding;

QString fieldOf(const typMarcRecord &r, const char *tag) {
  subResetFieldCursor();
  return strGetNextField(r, QString::fromLatin1(tag));
}

QString title(const typMarcRecord &r) {
  return strGetSubFieldOfField(fieldOf(r, "245"), QStringLiteral("a"));
}

TEST(EightBitMarc, EachSetGivesTheSameLetters) {
  const struct Case {
    const char *name;
    QByteArray title;
    char leader09;
    EightBitCharset charset;
    const char *expected;
  } cases[] = {
      {"MARC-8", eightbit::kTitleMarc8, ' ', EightBitCharset::Marc8, "Strækøvelser"},
      {"Latin-1", eightbit::kTitleLatin1, ' ', EightBitCharset::Latin1, "Strækøvelser"},
      {"UTF-8 by leader/09, read as MARC-8", eightbit::kTitleUtf8, 'a', EightBitCharset::Marc8,
       "Strækøvelser"},
      {"UTF-8 by leader/09, read as Latin-1", eightbit::kTitleUtf8, 'a', EightBitCharset::Latin1,
       "Strækøvelser"},
      // MARC-8 writes the accent before its letter; the record holds the
      // one character Unicode has for both.
      {"a MARC-8 accent",
       QByteArray("caf\xE2"
                  "e"),
       ' ', EightBitCharset::Marc8, "café"},
      {"MARC-8 pass-through of ASCII", QByteArray("plain"), ' ', EightBitCharset::Marc8, "plain"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bytes = eightbit::book(1, c.title, c.leader09);
    bytes.chop(1);  // the terminator
    QString why;
    const QString text =
        orvelt::marc::strEightBitRecordText(bytes.constData(), bytes.size(), c.charset, &why);
    ASSERT_TRUE(text.startsWith(u'U')) << why.toStdString();
    typMarcRecord r;
    ASSERT_EQ(intParseIso2709(text, r), 0) << strMarcLastError().toStdString();
    EXPECT_EQ(r.intUnicode, -1);
    EXPECT_EQ(title(r), u8(c.expected));
    // The ASCII after an accented letter stays, as does the next subfield.
    EXPECT_EQ(strGetSubFieldOfField(fieldOf(r, "245"), QStringLiteral("c")), "Bo 1");
    EXPECT_EQ(fieldOf(r, "001"), "E1");
    // The leader as it was but for its numbers.
    EXPECT_EQ(r.strLeader.mid(5, 4), QStringLiteral("nam "));
    EXPECT_EQ(r.strLeader[9], QChar::fromLatin1(c.leader09));
  }
}

TEST(EightBitMarc, BytesThatAreNoRecordAreRefusedWithAReason) {
  const QByteArray good = eightbit::book(1, eightbit::kTitleLatin1).chopped(1);
  QByteArray badBase = good;
  badBase.replace(12, 5, "00099");
  QByteArray badEntry = good;
  badEntry.replace(24 + 3, 4, "9999");
  const struct {
    const char *name;
    QByteArray bytes;
  } cases[] = {{"too short", good.left(20)},
               {"a base address off", badBase},
               {"an entry past the data", badEntry}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QString why;
    EXPECT_TRUE(orvelt::marc::strEightBitRecordText(c.bytes.constData(), c.bytes.size(),
                                                    EightBitCharset::Latin1, &why)
                    .isEmpty());
    EXPECT_FALSE(why.isEmpty());
  }
}

// A Latin-1 stream with a damaged record between two good ones: each good
// one is read, the damaged one refused with its bytes for the log.
TEST(EightBitMarc, TheReaderHandsOutUnicodeRecordsAndRefusesADamagedOne) {
  QByteArray broken = eightbit::book(2, eightbit::kTitleLatin1);
  broken.replace(12, 5, "ab#de");
  QByteArray bytes = eightbit::book(1, eightbit::kTitleLatin1) + broken + "\r\n" +
                     eightbit::book(3, eightbit::kTitleLatin1) + "\r\n";
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  Iso2709Reader reader(&buffer, Encoding::Latin1);
  reader.setLineEnds(true);
  QStringList read;
  typMarcRecord r;
  Iso2709Reader::Piece piece;
  while (reader.next(r, piece)) {
    if (!piece.parsed) {
      read << "refused";
      EXPECT_FALSE(piece.reason.isEmpty());
      EXPECT_TRUE(piece.text().contains(u8("Strækøvelser")));  // its bytes as Latin-1
      continue;
    }
    EXPECT_EQ(r.intUnicode, -1);
    EXPECT_TRUE(piece.text().startsWith(u'U'));
    read << fieldOf(r, "001") + "|" + title(r);
  }
  EXPECT_EQ(read, (QStringList{u8("E1|Strækøvelser"), "refused", u8("E3|Strækøvelser")}));
}

TEST(EightBitMarc, TheSignOfAnEightBitRecordReadAsGbk) {
  const struct Case {
    const char *name;
    QByteArray bytes;
    bool eightBit;
  } cases[] = {
      {"Latin-1", eightbit::book(1, eightbit::kTitleLatin1), true},
      {"MARC-8", eightbit::book(1, eightbit::kTitleMarc8), true},
      {"UTF-8 by leader/09", eightbit::book(1, eightbit::kTitleUtf8, 'a'), true},
      {"ASCII", eightbit::book(1, "Plain title"), false},
      {"GB 2312 Chinese", eightbit::book(1, gbk::encode(u8("中国文学史"))), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(orvelt::marc::blnLooksEightBit(c.bytes), c.eightBit);
  }
  // The word shown is the title as GBK reads it.
  EXPECT_EQ(orvelt::marc::strEightBitSample(eightbit::book(1, eightbit::kTitleLatin1)),
            u8("a") + gbk::decode(eightbit::kTitleLatin1));
  EXPECT_TRUE(orvelt::marc::strEightBitQuestion(u8("Str鎘鴙elser")).contains(u8("Str鎘鴙elser")));
}

// The file of a record window: MARC-8 read as such lists the letters; read
// as GBK it says the USMARC records look like an 8-bit set, and a CNMARC
// kind or a Chinese USMARC file says nothing.
TEST(EightBitMarc, AStreamFileReadsTheSetItIsGivenAndTellsOfOneReadAsGbk) {
  QTemporaryDir dir;
  auto write = [&](const QString &name, const QByteArray &bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  };
  const QString marc8 = write("m8.mrc", eightbit::book(1, eightbit::kTitleMarc8) +
                                            eightbit::book(2, eightbit::kTitleMarc8));
  const QString chinese = write("cn.mrc", eightbit::book(1, gbk::encode(u8("中国文学史"))));
  const struct Case {
    const char *name;
    QString file;
    Encoding encoding;
    const char *kind;
    QStringList titles;
    bool told;
  } cases[] = {
      {"MARC-8 as MARC-8",
       marc8,
       Encoding::Marc8,
       "U02",
       {u8("Strækøvelser"), u8("Strækøvelser")},
       false},
      {"MARC-8 as GBK",
       marc8,
       Encoding::Gbk,
       "U02",
       {gbk::decode(eightbit::kTitleMarc8), gbk::decode(eightbit::kTitleMarc8)},
       true},
      {"Chinese USMARC as GBK", chinese, Encoding::Gbk, "U02", {u8("中国文学史")}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    orvelt::marc::MarcStreamFile file(c.file, int(c.encoding), QString::fromLatin1(c.kind),
                                      QString());
    ASSERT_TRUE(file.open());
    QStringList titles;
    typMarcRecord r;
    while (file.next(r) == orvelt::marc::MarcStreamFile::Step::Record) titles << title(r);
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(file.lookedEightBit(), c.told);
  }
}

}  // namespace
