// MARC stream files read for a record window, without windows: records cut
// at terminators and line ends, both encodings, the kind code's letter and
// document type, the USMARC repairs, the field filter, the blanked head,
// and files that cannot be read or were read in the wrong encoding.

#include "marc/marcstreamfile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "marc/marcfixture.h"

using namespace marctest;
namespace rw = orvelt::marc;

namespace {

// The "s" at position 7 marks the serial, where kUpperSerialLeader has "S". The two differ only in
// the case of positions 6 and 7, so the pair shows that the serial test ignores case.
const QString kSerialLeader = QStringLiteral("00000nas0 2200000   450 ");
const QString kUpperSerialLeader = QStringLiteral("00000nAS0 2200000   450 ");

// The tag 092 stands both before and after the other fields, so a filter that drops only its first
// occurrence is noticed. The two Chinese characters of the title take four bytes in GBK, so a
// length counted in characters would not fit the directory there.
QString book(int no, bool utf16, const QString &leader = kLeader) {
  return isoText({{"001", QStringLiteral("B%1").arg(no)},
                  {"092", "  $aX"},
                  {"200", "1 $a书名" + QString::number(no)},
                  {"905", "  $dI247/" + QString::number(no)},
                  {"092", "  $aY"}},
                 utf16, leader);
}

QByteArray gbkBytes(const QString &text) {
  return gbk::encode(text);
}

// Takes the string's own memory as bytes, two for each UTF-16 unit, in the byte order of the
// machine and without a mark. QByteArray copies them, so the result outlives the text.
QByteArray utf16Bytes(const QString &text) {
  return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// What one pass over a file gave. ids keeps records and bad records in file order, while records
// and badTexts hold each sort by itself.
struct Read {
  QStringList ids;  // 001 of each record, "bad" for each bad record
  QVector<typMarcRecord> records;
  QStringList badTexts;
  rw::MarcStreamFile::Step last = rw::MarcStreamFile::Step::End;
};

class MarcStreamFileTest : public testing::Test {
 protected:
  // The file is closed when f goes out of scope, so the returned path can be read at once.
  // WriteOnly truncates, so a loop of cases can use the same name again.
  QString write(const QByteArray &bytes, const char *name = "records.iso") {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  // Reads until a step that is neither Record nor BadRecord and leaves that step in last, so a
  // caller can tell a proper end from another way of stopping.
  Read read(const QString &path, bool unicode, const QString &kind,
            const QString &filter = QString()) {
    rw::MarcStreamFile file(path, unicode, kind, filter);
    Read out;
    EXPECT_TRUE(file.open()) << file.errorString().toStdString();
    // The bound keeps a reader that never reports its end from hanging the test; last is then not
    // End.
    for (int guard = 0; guard < 10000; ++guard) {
      typMarcRecord r;
      out.last = file.next(r);
      if (out.last == rw::MarcStreamFile::Step::Record) {
        // strGetNextField searches on from a cursor kept outside the record, so without the reset
        // the search for 001 could start behind it.
        subResetFieldCursor();
        out.ids << strGetNextField(r, "001");
        out.records << r;
      } else if (out.last == rw::MarcStreamFile::Step::BadRecord) {
        out.ids << "bad";
        out.badTexts << file.badText();
      } else {
        break;
      }
    }
    return out;
  }

  // GoogleTest builds a new fixture for each test, so the files of one test are never met by
  // another; the folder is deleted with the fixture.
  QTemporaryDir dir;
};

QStringList tagsOf(const typMarcRecord &r) {
  QStringList tags;
  for (int i = 0; i < r.intFieldCount; ++i) tags << r.arrDir[i].strTag;
  return tags;
}

TEST_F(MarcStreamFileTest, RecordsEndAtTerminatorsAndLineEndsInBothEncodings) {
  for (bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "UTF-16" : "GBK");
    auto bytes = [&](const QString &t) { return utf16 ? utf16Bytes(t) : gbkBytes(t); };
    QString hundred;
    for (int i = 1; i <= 100; ++i) hundred += book(i, utf16);
    // The mark at the start of a UTF-16 file must not become part of the first record. The "CR LF"
    // case, which begins with it, still expects B1 first.
    const QString bom = utf16 ? QString(QChar(0xFEFF)) : QString();
    const struct Case {
      const char *name;
      QString text;
      int count;
      const char *first;
    } cases[] = {
        {"three records and trailing text on one line",
         book(1, utf16) + book(2, utf16) + book(3, utf16) + QString::fromUtf8("多余的文字\r\n"), 3,
         "B1"},
        {"one record a line with CR LF", bom + book(1, utf16) + "\r\n" + book(2, utf16) + "\r\n", 2,
         "B1"},
        {"lines without a terminator", QString::fromUtf8("00042nam  2200025   450 无\r\nabc\r\n"),
         0, ""},
        {"100 records on one line", hundred + "\r\n", 100, "B1"},
        {"an empty file", QString(), 0, ""},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      const Read r = read(write(bytes(c.text)), utf16, "C01");
      EXPECT_EQ(r.last, rw::MarcStreamFile::Step::End);
      // ids counts bad records too. Text left over without a terminator must therefore give
      // nothing at all: the three records with trailing text give 3, not a fourth "bad".
      ASSERT_EQ(r.ids.size(), c.count) << r.ids.join(u' ').toStdString();
      if (c.count) {
        EXPECT_EQ(r.ids.first(), QString::fromLatin1(c.first));
      }
      for (const typMarcRecord &rec : r.records) {
        // The flag is -1 for UTF-16, not 1.
        EXPECT_EQ(rec.intUnicode, utf16 ? -1 : 0);
        EXPECT_TRUE(consistent(rec));
      }
    }
  }
}

TEST_F(MarcStreamFileTest, TheKindCodeGivesTypeLetterDocumentTypeAndListHeader) {
  struct Case {
    const char *kind;
    const char *leader;  // "b" book, "s" serial, "S" serial in upper case
    const char *loadKind;
    const char *type;
    const char *docType;
    int layout;
  };
  // A single capital letter leaves the document type to the leader: C gives 01 for a book and 11
  // for a serial, U gives 02 and 12. Digits in the code win over the leader, and 00 turns the
  // letter into lower case. A lower-case letter alone gives 00 whatever the leader says.
  const Case cases[] = {
      {"C01", "s", "C01", "C", "01", 0},  // the code's digits win over the serial test
      {"C", "s", "C", "C", "11", 0},     {"C", "S", "C", "C", "11", 0},
      {"C", "b", "C", "C", "01", 0},     {"U", "s", "U", "U", "12", 0},
      {"U02", "s", "U02", "U", "02", 0}, {"U", "b", "U", "U", "02", 0},
      {"C00", "b", "c00", "c", "00", 1}, {"U00", "s", "u00", "u", "00", 1},
      {"c", "b", "c", "c", "00", 1},     {"u", "s", "u", "u", "00", 1},
      {"C0A", "b", "C0A", "C", "0A", 0},  // "0A" lies between "00" and "99" as text
  };
  for (bool utf16 : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.kind) + " " + c.leader + (utf16 ? " UTF-16" : " GBK"));
      const QString leader = *c.leader == 's'   ? kSerialLeader
                             : *c.leader == 'S' ? kUpperSerialLeader
                                                : kLeader;
      const QString text = book(1, utf16, leader);
      const Read r = read(write(utf16 ? utf16Bytes(text) : gbkBytes(text)), utf16, c.kind);
      ASSERT_EQ(r.records.size(), 1);
      const typMarcRecord &rec = r.records[0];
      EXPECT_EQ(rec.strMarcType, QString::fromLatin1(c.type));
      EXPECT_EQ(rec.strDocType, QString::fromLatin1(c.docType));
      EXPECT_EQ(rw::strFileKindForLoad(c.kind), QString::fromLatin1(c.loadKind));
      // The layout is asked for the converted kind, as the case of the letter decides it: C00
      // becomes c00 and so gives 1, while C01 stays as it is and gives 0.
      EXPECT_EQ(rw::intListLayoutForKind(rw::strFileKindForLoad(c.kind)), c.layout);
      // A record of a file: no use flag, no cataloguing stamps, no number.
      EXPECT_EQ(rec.intKind, MarcKindFile);
      EXPECT_EQ(rec.strUseFlag, " ");
      // strCataOper is four blanks and strCataDate ten, so neither is an empty string, while
      // strMarcNo is.
      EXPECT_EQ(rec.strCataOper, "    ");
      EXPECT_EQ(rec.strCataDate, QString(10, u' '));
      EXPECT_TRUE(rec.strMarcNo.isEmpty());
    }
  }
  EXPECT_EQ(rw::intListLayoutForKind(""), -1);
  EXPECT_EQ(rw::intListLayoutForKind("X01"), -1);
}

// The filter lists the tags to drop, and every occurrence of a tag goes. In "092,,905" the empty
// item ends the list, so 905 stays; ",092" drops nothing. A comma at the end does no harm, nor
// does a tag the record lacks.
TEST_F(MarcStreamFileTest, TheFieldFilterStopsAtItsFirstEmptyItem) {
  const struct Case {
    const char *filter;
    QStringList tags;
  } cases[] = {
      {"", {"001", "092", "200", "905", "092"}}, {"092,905", {"001", "200"}},
      {"092,,905", {"001", "200", "905"}},       {",092", {"001", "092", "200", "905", "092"}},
      {"905,", {"001", "092", "200", "092"}},    {"999,001", {"092", "200", "905", "092"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.filter);
    const Read r = read(write(gbkBytes(book(1, false))), false, "C01", c.filter);
    ASSERT_EQ(r.records.size(), 1);
    EXPECT_EQ(tagsOf(r.records[0]), c.tags);
    EXPECT_TRUE(consistent(r.records[0]));
  }
}

TEST_F(MarcStreamFileTest, UsmarcQuestionMarksGetTheirLostBytesBack) {
  // A two-byte character that became "?" leaves its field one byte short of
  // what the directory says: "+0" in 010 and two blanks in 020 make it whole.
  const QString good = isoText({{"001", "U1"}, {"010", "  $a中"}, {"020", "  $a价$b国"}}, false);
  // The characters are replaced after the record was built, so leader and directory still count
  // two bytes for each. The "?" takes one, which leaves 010 and 020 a byte short each and the
  // whole record two.
  QString lost = good;
  lost.replace(QString::fromUtf8("中"), "?").replace(QString::fromUtf8("价"), "?");
  QString onlyIn010 = good;
  onlyIn010.replace(QString::fromUtf8("中"), "?");
  // A "?" that was there all along: the record parses as it is and stays so.
  const QString genuine = isoText({{"001", "U2"}, {"010", "  $a?"}}, false);
  const struct Case {
    const char *name;
    QString text;
    const char *kind;
    const char *ids;
    const char *f010;
    const char *f020;
  } cases[] = {
      {"010 and 020 repaired", lost, "U02", "U1", "  $a+0", "  $a  $b国"},
      {"010 repaired", onlyIn010, "U", "U1", "  $a+0", "  $a价$b国"},
      {"a CNMARC kind is not repaired", lost, "C01", "bad", "", ""},
      {"a USMARC authority kind is not repaired", lost, "u00", "bad", "", ""},
      {"a genuine question mark", genuine, "U02", "U2", "  $a?", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = read(write(gbkBytes(c.text)), false, c.kind);
    EXPECT_EQ(r.ids.join(u' '), QString::fromLatin1(c.ids));
    // The cases that expect "bad" end here, as there is no record to look into.
    if (r.records.isEmpty()) continue;
    typMarcRecord rec = r.records[0];
    EXPECT_TRUE(consistent(rec));
    subResetFieldCursor();
    EXPECT_EQ(strGetNextField(rec, "010"), sf(QString::fromUtf8(c.f010)));
    // Each lookup starts from the top again, so the result for 020 does not depend on where the
    // search for 010 stopped.
    subResetFieldCursor();
    EXPECT_EQ(strGetNextField(rec, "020"), sf(QString::fromUtf8(c.f020)));
  }
}

TEST_F(MarcStreamFileTest, ABadRecordIsHandedOutWithItsTextAndReadingGoesOn) {
  // The middle text ends with a terminator and is cut out like a record, but it claims 99 bytes
  // and has only 20 in GBK, less than a leader of 24.
  const QString text = book(1, false) + QString::fromUtf8("00099nam  损坏的记录") +
                       QChar(MarcRecordEnd) + book(2, false) + "\r\n";
  const Read r = read(write(gbkBytes(text)), false, "C01");
  EXPECT_EQ(r.ids.join(u' '), "B1 bad B2");
  ASSERT_EQ(r.badTexts.size(), 1);
  // The text is handed out without its terminator.
  EXPECT_EQ(r.badTexts[0], QString::fromUtf8("00099nam  损坏的记录"));
}

TEST_F(MarcStreamFileTest, AFileInTheWrongEncodingGivesBadRecordsOrNone) {
  QString three;
  for (int i = 1; i <= 3; ++i) three += book(i, true) + "\r\n";
  // UTF-16 read as GBK: every record is cut at its terminator and refused.
  const Read asGbk = read(write(utf16Bytes(three), "u.iso"), false, "C01");
  // In UTF-16 little-endian the terminator is the bytes 1D 00, so a reader of single bytes still
  // finds 1D and cuts there. What follows the third one holds no further terminator and is not
  // reported.
  EXPECT_EQ(asGbk.ids.join(u' '), "bad bad bad");
  EXPECT_EQ(asGbk.last, rw::MarcStreamFile::Step::End);
  // GBK read as UTF-16 holds no UTF-16 terminator at all.
  QString gbkThree;
  for (int i = 1; i <= 3; ++i) gbkThree += book(i, false) + "\r\n";
  const Read asUtf16 = read(write(gbkBytes(gbkThree), "g.iso"), true, "C01");
  // A UTF-16 terminator needs a zero byte beside the 1D, and these GBK bytes hold none.
  EXPECT_TRUE(asUtf16.ids.isEmpty());
  EXPECT_EQ(asUtf16.last, rw::MarcStreamFile::Step::End);
}

TEST_F(MarcStreamFileTest, AFileThatCannotBeOpenedSaysWhichAndWhy) {
  const struct Case {
    const char *name;
    QString path;
  } cases[] = {
      {"missing", dir.filePath("no-such-file.iso")},
      {"a folder", dir.path()},
      {"no name", QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    rw::MarcStreamFile file(c.path, false, "C01", QString());
    EXPECT_FALSE(file.open());
    EXPECT_TRUE(file.errorString().startsWith(QDir::toNativeSeparators(c.path)))
        << file.errorString().toStdString();
    // More than one character must follow the path, so a message that only names the file and adds
    // a separator fails.
    EXPECT_GT(file.errorString().size(), c.path.size() + 1);
    typMarcRecord r;
    // Asking for a record after a failed open must end the reading, so that a caller's loop stops.
    EXPECT_EQ(file.next(r), rw::MarcStreamFile::Step::End);
  }
}

}  // namespace
