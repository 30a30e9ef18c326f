// The text files of the record window: appended to and created when
// missing, CR LF line ends, GBK bytes with "?" for what the code page lacks
// or UTF-16 little-endian text with FF FE only at its creation, and no line
// of one encoding appended to a file of the other.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/gbk.h"
#include "recordwindow/marctextfile.h"

namespace rw = orvelt::recordwindow;

namespace {

QString u8(const char *s) {
  return QString::fromUtf8(s);
}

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

bool append(const QString &path, bool unicode, const QStringList &lines, QString *error = nullptr) {
  rw::MarcTextFile f(path, unicode);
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

}  // namespace
