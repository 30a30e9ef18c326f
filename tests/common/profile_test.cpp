/*
 * Checks reading and writing of INI files kept in GBK, through IniFile, the free profile functions
 * and the cProfile class. Each test writes a small file into a temporary folder, runs the code on
 * it and compares values or, after a write, the exact bytes. Byte comparison matters because a
 * write may change only the line it is meant for and must leave spacing, comments, duplicates and
 * line ends elsewhere alone.
 */
#include <gtest/gtest.h>

#include "common/profile.h"
#include "platform/gbk.h"

#include <QFile>
#include <QTemporaryDir>

using orvelt::IniFile;

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  // Returns the path of a file holding the text in GBK. It is opened without the Text flag, so
  // line ends reach the disk as given, and the QFile closes on return, so the content is complete
  // before a reader opens it. Calling it again with the same name replaces the file.
  QString write(const QString &text, const char *name = "t.ini") {
    const QString path = m_dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gbk::encode(text));
    return path;
  }
  static QByteArray bytes(const QString &path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  QTemporaryDir m_dir;
};

// Packs the awkward cases into one file: a comment naming a section, blanks around names and
// values, an empty value, a quoted value, an unpaired quote, a key repeated in other letter case,
// a line without "=" and a section that appears twice.
const char *kSample =
    "; 新闻中心\r\n"
    "[LIB-DATA]\r\n"
    "LIB_SERVER = 中心馆 \r\n"
    "[新闻中心]\r\n"
    "  CheckCycle  =  30  \r\n"
    "Timeout=\r\n"
    "Quoted=\"  a, b  \"\r\n"
    "Half='x\r\n"
    "checkcycle=99\r\n"
    "NoEquals\r\n"
    "\r\n"
    "[新闻中心]\r\n"
    "Other=1\r\n"
    "[表]\r\n"
    // 乚 is 81 5D: its trail byte alone would read as "]"
    "名=乚]值\r\n";

TEST_F(ProfileTest, ReadsAsTheProfileFunctionsDo) {
  const IniFile ini(write(QString::fromUtf8(kSample)));
  // An empty optional means the key was not found, while QString() means it was found with no
  // value. "Timeout=" and "NoEquals" are both of the second kind.
  struct Case {
    const char *section, *key;
    std::optional<QString> value;
  } cases[] = {
      {"lib-data", "lib_server", QString::fromUtf8("中心馆")},
      {"新闻中心", "CHECKCYCLE", QStringLiteral("30")},  // first key of a name wins
      {"新闻中心", "Timeout", QString()},
      {"新闻中心", "Quoted", QStringLiteral("  a, b  ")},
      {"新闻中心", "Half", QStringLiteral("'x")},
      {"新闻中心", "NoEquals", QString()},
      {"新闻中心", "Other", std::nullopt},  // only the first section of a name is read
      {"新闻中心", "Missing", std::nullopt},
      {"Missing", "Timeout", std::nullopt},
      {"表", "名", QString::fromUtf8("乚]值")},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ini.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), c.value)
        << c.section << "/" << c.key;
  EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("LIB-DATA"), QString::fromUtf8("新闻中心"),
                                         QString::fromUtf8("表")}));
  // keys() keeps both spellings of the repeated key, although value() reads only the first.
  // "Other" is absent because it stands in the second section of that name.
  EXPECT_EQ(ini.keys(QString::fromUtf8("新闻中心")),
            QStringList({"CheckCycle", "Timeout", "Quoted", "Half", "checkcycle", "NoEquals"}));
}

TEST_F(ProfileTest, WriteChangesOneLineAndKeepsTheRest) {
  const QString path = write(QString::fromUtf8(kSample));
  const QByteArray before = bytes(path);
  ASSERT_EQ(orvelt::writeProfileString(path, QString::fromUtf8("新闻中心"),
                                       QStringLiteral("checkcycle"), QStringLiteral("45")),
            1);
  QByteArray expected = before;
  // The line found by "checkcycle" keeps the spelling it had in the file but loses the blanks
  // around it. The later "checkcycle=99" stays untouched.
  expected.replace(gbk::encode(QStringLiteral("  CheckCycle  =  30  ")), "CheckCycle=45");
  EXPECT_EQ(bytes(path), expected);

  // A new key goes to the end of its section, before the blank line; a new section at the end.
  ASSERT_EQ(orvelt::writeProfileString(path, QString::fromUtf8("新闻中心"), "LastNewsTime",
                                       "2026-12-15 03:30"),
            1);
  ASSERT_EQ(orvelt::writeProfileString(path, QString::fromUtf8("新段"), QString::fromUtf8("键"),
                                       QString::fromUtf8("值")),
            1);
  expected.replace("NoEquals\r\n\r\n", "NoEquals\r\nLastNewsTime=2026-12-15 03:30\r\n\r\n");
  expected += gbk::encode(QString::fromUtf8("[新段]\r\n键=值\r\n"));
  EXPECT_EQ(bytes(path), expected);
}

TEST_F(ProfileTest, WriteRefusesWhatWouldNotReadBack) {
  const QString path = write(QStringLiteral("[a]\nk=1\n"));
  // Each set would break the file's structure: a line break in the value would start a new
  // section, "=" in the key would move the split between key and value, and "]" would end the
  // section name early. An empty section and a blank key are refused too. Refusal returns 0 and
  // leaves the file byte for byte as it was.
  for (const auto &[s, k, v] : {std::tuple{"a", "k", "1\r\n[b]"},
                                {"a", "k=x", "1"},
                                {"a]", "k", "1"},
                                {"", "k", "1"},
                                {"a", " ", "1"}})
    EXPECT_EQ(orvelt::writeProfileString(path, s, k, v), 0) << s << "/" << k << "/" << v;
  EXPECT_EQ(bytes(path), QByteArray("[a]\nk=1\n"));
}

TEST_F(ProfileTest, WriteKeepsUnixLineEndsAndAMissingLastLineEnd) {
  const QString path = write(QStringLiteral("[a]\nk=1"));
  // "A" finds [a] without regard to case. The last line first gets its missing end, or the new key
  // would run on as "k=1j=2", and the added line ends follow the file's own "\n".
  ASSERT_EQ(orvelt::writeProfileString(path, "A", "j", "2"), 1);
  EXPECT_EQ(bytes(path), QByteArray("[a]\nk=1\nj=2\n"));
}

TEST_F(ProfileTest, ProfileStringCutsToTheBuffer) {
  // 253 letters and a Chinese character: the character would straddle the 254th byte.
  const QString longValue = QString(253, u'x') + QString::fromUtf8("中") + QStringLiteral("yz");
  const QString path = write(QStringLiteral("[s]\r\nk=") + longValue + QStringLiteral("\r\n"));
  // The 253 letters plus the two bytes of the character make 255, one over the 254 allowed, so the
  // character is dropped whole and not cut in half. A size of 5 leaves 4 letters, as one place is
  // not available for text. The default loses its trailing blanks.
  EXPECT_EQ(orvelt::getProfileString(path, "s", "k", "d"), QString(253, u'x'));
  EXPECT_EQ(orvelt::getProfileString(path, "s", "k", "d", 5), QStringLiteral("xxxx"));
  EXPECT_EQ(orvelt::getProfileString(path, "s", "none", "dflt  "), QStringLiteral("dflt"));
}

TEST_F(ProfileTest, cProfileMembers) {
  const QString path =
      write(QString::fromUtf8("[新闻中心]\r\nCheckCycle=30\r\nTimeout=\r\nWord=abc\r\nHalf=2.5\r\n"
                              "Big=40000\r\nLong=") +
            QString(300, u'v') + QStringLiteral("\r\n"));
  cProfile p;
  ASSERT_TRUE(p.ReadFile(path));
  EXPECT_TRUE(p.Read());
  const QString sec = QString::fromUtf8("新闻中心");
  EXPECT_EQ(p.GetValues(sec, "checkcycle", "d"), QStringLiteral("30"));
  EXPECT_EQ(p.GetValues(sec, "Timeout", "d"), QStringLiteral("d"));  // empty reads as missing
  EXPECT_EQ(p.GetValues(sec, "Missing", "d"), QStringLiteral("d"));
  EXPECT_EQ(p.GetValues(sec, "Long", "d"), QString(254, u'v'));
  struct Case {
    const char *key;
    // The default 7 is used only where the value is empty or missing. Text that is no number gives
    // 0, and so does 40000, which is above the 32767 a short can hold.
    short expected;
  } ints[] = {{"CheckCycle", 30}, {"Word", 0},    {"Half", 2},
              {"Big", 0},         {"Timeout", 7}, {"Missing", 7}};
  for (const auto &c : ints) EXPECT_EQ(p.GetValueI(sec, c.key, 7), c.expected) << c.key;
}

TEST_F(ProfileTest, ReadFileOfAMissingPathStillSetsIt) {
  const QString path = m_dir.filePath("news.ini");
  cProfile p;
  EXPECT_FALSE(p.ReadFile(path));
  EXPECT_EQ(p.File(), path);
  // ReadFile failed but kept the path, so this write creates the file. A missing folder is not
  // created, which is why the write to "nowhere" below returns 0.
  EXPECT_NE(p.SetValue(QString::fromUtf8("新闻中心"), "LastNewsTime", "2026-12-15 03:30"), 0);
  EXPECT_TRUE(p.Read());
  EXPECT_EQ(bytes(path),
            gbk::encode(QString::fromUtf8("[新闻中心]\r\nLastNewsTime=2026-12-15 03:30\r\n")));
  cProfile nowhere;
  nowhere.setFile(m_dir.filePath("no/such/folder/x.ini"));
  EXPECT_EQ(nowhere.SetValue("a", "b", "c"), 0);
}

}  // namespace
