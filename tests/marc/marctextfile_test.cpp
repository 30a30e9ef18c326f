// MARC text files: appended to in place and created when missing, or
// replaced whole; CR LF line ends, GBK bytes with "?" for what the code page
// lacks or UTF-16 little-endian text with FF FE only at its creation, no
// line of one encoding appended to a file of the other, records checked
// against their leaders, and a failed or abandoned run cut back.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/u8.h"
#include "platform/gbk.h"
#include "marc/marccodec.h"
#include "marc/marctextfile.h"
#include "support/readonlypath.h"

using orvelt::marc::MarcTextFile;

namespace {

QByteArray utf16(const QString &s) {
  QByteArray out;
  for (QChar c : s) {
    out += char(c.unicode() & 0xFF);
    out += char(c.unicode() >> 8);
  }
  return out;
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A record of one field counted for the file's encoding.
QString isoRecord(const QString &text, bool unicode) {
  namespace mc = orvelt::marc;
  mc::MarcCodecOptions o;
  o.units = unicode ? mc::MarcUnits::Utf16 : mc::MarcUnits::Gbk;
  mc::MarcBuilt b;
  EXPECT_TRUE(mc::blnBuildMarcRows("     nam0 22        450 ", {{"200", "1 ", text}}, o, b));
  return b.isoText();
}

bool append(const QString &path, bool unicode, const QStringList &lines, QString *error = nullptr) {
  MarcTextFile f(path, unicode);
  bool ok = f.open();
  for (const QString &l : lines)
    if (ok) ok = f.writeLine(l);
  if (ok) ok = f.close();
  if (error) *error = f.errorString();
  return ok;
}

class MarcTextFiles : public testing::Test {
 protected:
  QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
  QTemporaryDir dir;
};

TEST_F(MarcTextFiles, LinesAreAppendedInTheFilesEncoding) {
  // "·" and "—" are in the code page; "𠀀" (outside the BMP) and "ཀ" are not.
  const QString a = u8("甲·—A"), b = u8("乙𠀀ཀ");
  struct Case {
    const char *what;
    bool unicode;
    QByteArray expected;
  };
  const Case cases[] = {
      {"GBK", false, gbk::encode(a) + "\r\n" + gbk::encode(b) + "\r\n" + gbk::encode(a) + "\r\n"},
      {"UTF-16", true, QByteArray("\xFF\xFE", 2) + utf16(a + "\r\n" + b + "\r\n" + a + "\r\n")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = path(c.unicode ? "u.txt" : "g.txt");
    ASSERT_TRUE(append(file, c.unicode, {a, b}));
    // A second run appends; the mark stays the file's first two bytes only.
    ASSERT_TRUE(append(file, c.unicode, {a}));
    EXPECT_EQ(readAll(file), c.expected);
  }
  // What the code page lacks is one "?" each in the GBK file only.
  EXPECT_EQ(gbk::encode(b), gbk::encode(u8("乙")) + "??");
  // No lines: the file is made all the same (a UTF-16 file with its mark).
  ASSERT_TRUE(append(path("empty-g.txt"), false, {}));
  ASSERT_TRUE(append(path("empty-u.txt"), true, {}));
  EXPECT_EQ(readAll(path("empty-g.txt")), QByteArray());
  EXPECT_EQ(readAll(path("empty-u.txt")), QByteArray("\xFF\xFE", 2));
}

TEST_F(MarcTextFiles, AFileOfTheOtherEncodingIsRefusedAndKept) {
  ASSERT_TRUE(append(path("g.txt"), false, {"gbk"}));
  ASSERT_TRUE(append(path("u.txt"), true, {"utf"}));
  const QByteArray g = readAll(path("g.txt")), u = readAll(path("u.txt"));
  QString error;
  EXPECT_FALSE(append(path("g.txt"), true, {"more"}, &error));
  EXPECT_TRUE(error.contains(path("g.txt"))) << error.toStdString();
  EXPECT_TRUE(error.contains(u8("不是Unicode编码"))) << error.toStdString();
  EXPECT_FALSE(append(path("u.txt"), false, {"more"}, &error));
  EXPECT_TRUE(error.contains(path("u.txt"))) << error.toStdString();
  EXPECT_EQ(readAll(path("g.txt")), g);
  EXPECT_EQ(readAll(path("u.txt")), u);
  // An empty file is as good as a new one: it gets the mark.
  QFile(path("blank.txt")).open(QIODevice::WriteOnly);
  ASSERT_TRUE(append(path("blank.txt"), true, {"x"}));
  EXPECT_EQ(readAll(path("blank.txt")), QByteArray("\xFF\xFE", 2) + utf16("x\r\n"));
}

TEST_F(MarcTextFiles, WhatCannotBeWrittenSaysWhichFile) {
  struct Case {
    const char *what;
    QString file;
  };
  const Case cases[] = {
      {"a folder", dir.path()},
      {"a folder that does not exist", dir.filePath("missing/records.txt")},
      {"a full disk", QStringLiteral("/dev/full")},
      {"no name", QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (bool unicode : {false, true}) {
      QString error;
      EXPECT_FALSE(append(c.file, unicode, {"line"}, &error));
      EXPECT_FALSE(error.isEmpty());
      if (!c.file.isEmpty()) {
        EXPECT_TRUE(error.contains(c.file)) << error.toStdString();
      }
    }
  }
  EXPECT_FALSE(QDir(dir.filePath("missing")).exists());
}

// A record goes in only when its encoded bytes are what its leader says; a
// refused one leaves the run going.
TEST_F(MarcTextFiles, RecordsAreCheckedAgainstTheirLeaders) {
  for (bool unicode : {false, true}) {
    SCOPED_TRACE(unicode ? "UTF-16" : "GBK");
    const QString file = path(unicode ? "u.txt" : "g.txt");
    const QString good = isoRecord(u8("中文题名"), unicode);
    // The same record counted for the other encoding, a leader without a
    // length, and one whose length is one off.
    const QString other = isoRecord(u8("中文题名"), !unicode);
    QString off = good;
    off.replace(4, 1, QChar(off[4].unicode() == u'9' ? u'8' : off[4].unicode() + 1));
    MarcTextFile f(file, unicode);
    ASSERT_TRUE(f.open());
    EXPECT_EQ(f.writeRecord(good), MarcTextFile::Line::Written);
    for (const QString &bad : {other, off, QString("abc"), QString("x0100nam")}) {
      EXPECT_EQ(f.writeRecord(bad), MarcTextFile::Line::Refused) << bad.left(5).toStdString();
      EXPECT_TRUE(f.errorString().contains(file)) << f.errorString().toStdString();
    }
    EXPECT_EQ(f.writeRecord(good), MarcTextFile::Line::Written);
    ASSERT_TRUE(f.close());
    EXPECT_EQ(readAll(file), (unicode ? QByteArray("\xFF\xFE", 2) : QByteArray()) +
                                 orvelt::marc::marcTextLine(good, unicode) +
                                 orvelt::marc::marcTextLine(good, unicode));
  }
}

// A write that fails part of the way through an append, at a flush inside
// the run or at its close, leaves the file byte for byte as it was (cut
// back, not copied); a file the run made is gone again.
TEST_F(MarcTextFiles, AFailedAppendIsCutBack) {
  struct Case {
    const char *what;
    bool exists;
    int lines;  // enough lines to pass the 1 MB flush inside the run, or a few
  };
  const Case cases[] = {{"existing file, flush at close", true, 3},
                        {"existing file, flush inside the run", true, 20000},
                        {"new file", false, 3}};
  const QString line = isoRecord(QString(40, u'甲'), true);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = path("fail.txt");
    QFile::remove(file);
    if (c.exists) {
      ASSERT_TRUE(append(file, true, {"first run"}));
    }
    const QByteArray before = c.exists ? readAll(file) : QByteArray();
    // The writer puts down half of what it is given, then fails.
    int calls = 0;
    orvelt::marc::setMarcTextWriter([&](QFileDevice &f, const char *data, qint64 size) -> qint64 {
      ++calls;
      f.write(data, size / 2);
      f.flush();
      return -1;
    });
    MarcTextFile out(file, true);
    ASSERT_TRUE(out.open());
    bool failed = false;
    for (int i = 0; i < c.lines && !failed; ++i)
      failed = out.writeRecord(line) == MarcTextFile::Line::Failed;
    if (!failed) failed = !out.close();
    orvelt::marc::setMarcTextWriter({});
    EXPECT_TRUE(failed);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(out.errorString().contains(file)) << out.errorString().toStdString();
    EXPECT_TRUE(out.errorString().contains(u8("已撤销"))) << out.errorString().toStdString();
    EXPECT_EQ(QFile::exists(file), c.exists);
    if (c.exists) {
      EXPECT_EQ(readAll(file), before);
    }
    // Nothing more goes in after the failure.
    EXPECT_EQ(out.writeRecord(line), MarcTextFile::Line::Failed);
  }
}

// A run given up, or left without closing, writes nothing; replacing keeps
// the old file until the new one is whole.
TEST_F(MarcTextFiles, ADiscardedRunLeavesTheFileAsItWas) {
  const QString file = path("keep.txt");
  ASSERT_TRUE(append(file, false, {"one", "two"}));
  const QByteArray before = readAll(file);
  for (auto mode : {MarcTextFile::Mode::Append, MarcTextFile::Mode::Replace}) {
    {
      MarcTextFile f(file, false, mode);
      ASSERT_TRUE(f.open());
      ASSERT_TRUE(f.writeLine(u"three"));
      EXPECT_TRUE(f.discard());
      EXPECT_FALSE(f.isOpen());
    }
    EXPECT_EQ(readAll(file), before);
    {
      MarcTextFile f(file, false, mode);
      ASSERT_TRUE(f.open());
      ASSERT_TRUE(f.writeLine(u"three"));
    }
    EXPECT_EQ(readAll(file), before);
  }
  // A new file given up is not left behind.
  {
    MarcTextFile f(path("new.txt"), true);
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.writeLine(u"x"));
  }
  EXPECT_FALSE(QFile::exists(path("new.txt")));
}

TEST_F(MarcTextFiles, ReplacingWritesTheWholeFileInItsOwnEncoding) {
  const QString file = path("r.txt");
  ASSERT_TRUE(append(file, false, {"gbk lines"}));
  MarcTextFile f(file, true, MarcTextFile::Mode::Replace);
  ASSERT_TRUE(f.open());
  ASSERT_TRUE(f.writeLine(u8("甲")));
  // Until it is closed the old file stands.
  EXPECT_EQ(readAll(file), QByteArray("gbk lines\r\n"));
  ASSERT_TRUE(f.close());
  EXPECT_EQ(readAll(file), QByteArray("\xFF\xFE", 2) + utf16(u8("甲") + "\r\n"));
}

// A folder that takes no writes: no new file appended to, none replaced;
// the message names the file and what was there stays.
TEST_F(MarcTextFiles, AReadOnlyFolderIsReportedAndTheOldFileKept) {
  QDir(dir.path()).mkdir("ro");
  const QString old = dir.filePath("ro/old.txt"), fresh = dir.filePath("ro/new.txt");
  ASSERT_TRUE(append(old, true, {"kept"}));
  const QByteArray before = readAll(old);
  orvelt::test::ReadOnlyPath readOnly(dir.filePath("ro"));
  for (const QString &file : {fresh, old}) {
    MarcTextFile f(file, true, MarcTextFile::Mode::Replace);
    EXPECT_FALSE(f.open());
    EXPECT_TRUE(f.errorString().contains(file)) << f.errorString().toStdString();
  }
  MarcTextFile f(fresh, true);
  EXPECT_FALSE(f.open());
  EXPECT_TRUE(f.errorString().contains(fresh)) << f.errorString().toStdString();
  EXPECT_EQ(readAll(old), before);
  EXPECT_FALSE(QFile::exists(fresh));
}

}  // namespace
