/*
 * Feeds prepared ini files, parameter tables and channel lists to the start-up readers and looks
 * at the globals they fill. The environment tests write orvelt.ini into a temporary home, call
 * intReadEnvironment, then check the connection values, the folder codes and the log. The
 * scrambler tests work on text alone, and the same functions prepare passwords for the environment
 * tests. Parameter and session tests set the globals directly. These globals, like ORVELT_HOME,
 * outlive a single test, so a test that changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstring>

#include "common/db.h"
#include "common/environment.h"
#include "common/profile.h"
#include "common/session.h"
#include "platform/gbk.h"
#include "platform/secretstore.h"
#include "support/testenv.h"
#include "tables.h"

using namespace orvelt;

namespace {

// Creates missing folders and replaces an existing file. The file closes when f goes out of scope,
// so the bytes are on disk before the caller reads them. A failed ASSERT here leaves only this
// helper, and the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// The 94 characters from "!" to "~". The blank is not among them.
QString allPrintable() {
  QString s;
  for (int c = 33; c <= 126; ++c) s += QChar(c);
  return s;
}

// The tests below pick keys by position: entry 0 for the look of scrambled text, entry 2 because
// it puts a check on every character. Keep the order when adding keys.
const ScramblerKey kKeys[] = {
    {23, 51, "13579", 7}, {1, 93, "0", 1}, {93, 1, "0123456789", 3}, {47, 47, "2468", 94}};

// Goes from single characters to the whole set in both directions, then to random texts, so that a
// fault tied to one character shows up apart from one tied to its position.
TEST(Scrambler, RoundTripsEveryPrintableText) {
  for (const ScramblerKey &key : kKeys) {
    SCOPED_TRACE(key.groupLength);
    const QString all = allPrintable();
    for (QChar c : all) EXPECT_EQ(unscrambleText(scrambleText(c, key), key), QString(c));
    EXPECT_EQ(unscrambleText(scrambleText(all, key), key), all);
    QString reversed = all;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(unscrambleText(scrambleText(reversed, key), key), reversed);
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < 300; ++i) {
      QString s;
      // The upper bounds are exclusive: lengths run from 1 to 39 and characters from 33 to 126.
      // The global generator has no fixed seed, so the failing text is printed to make a failure
      // repeatable.
      for (int n = rng->bounded(1, 40); n > 0; --n) s += QChar(rng->bounded(33, 127));
      ASSERT_EQ(unscrambleText(scrambleText(s, key), key), s) << s.toStdString();
    }
    EXPECT_EQ(scrambleText({}, key), QString());
  }
}

TEST(Scrambler, ScrambledTextHidesAndStaysPrintable) {
  const ScramblerKey &key = kKeys[0];
  const QString s = scrambleText(QStringLiteral("secret-Pass_1"), key);
  EXPECT_FALSE(s.contains(QStringLiteral("secret")));
  EXPECT_GT(s.size(), 13);  // some check characters were added
  for (QChar c : s) EXPECT_TRUE(c.unicode() >= 33 && c.unicode() <= 126);
}

TEST(Scrambler, ABrokenCheckGivesEmptyText) {
  const ScramblerKey &key = kKeys[2];  // every character carries a check
  const QString s = scrambleText(QStringLiteral("abc"), key);
  // Moves one character at a time to its printable neighbour, with 126 wrapping to 33. Damage at
  // any position must give empty text, not a partly right password, and so must a lost last
  // character.
  for (int i = 0; i < s.size(); ++i) {
    QString bad = s;
    bad[i] = QChar(bad[i].unicode() == 126 ? 33 : bad[i].unicode() + 1);
    EXPECT_EQ(unscrambleText(bad, key), QString()) << i;
  }
  EXPECT_EQ(unscrambleText(s.left(s.size() - 1), key), QString());
}

class EnvironmentTest : public testing::Test {
 protected:
  // A value that no test input contains: finding an empty global afterwards proves that the read
  // cleared it, not that it was empty all along.
  void SetUp() override { g_strDbName = g_strDbUser = g_strDbPassword = QStringLiteral("stale"); }
  void TearDown() override {
    g_strDbName.clear();
    g_strDbUser.clear();
    g_strDbPassword.clear();
    g_arrPath.clear();
  }
  void writeIni(const QByteArray &body) { writeFile(home.file("orvelt.ini"), body); }
  // Joins the lines of every dated log in the home, so a test that runs over midnight still sees
  // them all.
  QStringList logLines() {
    QStringList lines;
    for (const QString &f : QDir(home.file("LOG")).entryList({"*_Log.log"}, QDir::Files)) {
      QFile file(home.file("LOG/" + f));
      if (file.open(QIODevice::ReadOnly))
        lines += gbk::decode(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
    return lines;
  }
  test::TempHome home;
};

// LIB_SERVER says "Main" and the section is "[main]", so the section is found regardless of case,
// and the DSN under "[Other]" must not leak in. The relative SQLite path is completed with the
// home folder. The "=" and ";" inside the password check that it is not cut at either.
TEST_F(EnvironmentTest, ReadsTheServerSectionWithAScrambledPassword) {
  const ScramblerKey key = *scramblerKey();  // the shipped key
  writeIni(
      "[LIB-DATA]\r\nLIB_SERVER=Main\r\n[Other]\r\nDSN=wrong\r\n[main]\r\nDSN=sqlite:DAT/x.db\r\n"
      "UID=cataloguer\r\nPWD=" +
      scrambleText(QStringLiteral("s3cr=t;"), key).toLatin1() + "\r\n");
  ASSERT_EQ(intReadEnvironment(), 0);
  EXPECT_EQ(g_strDbName, "sqlite:" + home.path() + "/DAT/x.db");
  EXPECT_EQ(g_strDbUser, "cataloguer");
  EXPECT_EQ(g_strDbPassword, "s3cr=t;");
  for (const QString &line : logLines()) EXPECT_FALSE(line.contains("s3cr=t;"));
}

// The scrambled form's key lies in the home beside it: once read, the
// password is kept protected with the user's own key, and nothing in the
// home turns back into it.
TEST_F(EnvironmentTest, AnOldScrambledPasswordIsKeptProtectedOnceRead) {
  const ScramblerKey key = *scramblerKey();
  const QString password = QStringLiteral("s3cr=t;/x");
  const QByteArray scrambled = scrambleText(password, key).toLatin1();
  // The comment line in front and the REMARK line behind the password are there to show that
  // rewriting PWD leaves its neighbours alone.
  writeIni("; the library's server\r\n[LIB-DATA]\r\nLIB_SERVER=S\r\n[S]\r\nDSN=d\r\nUID=u\r\n"
           "PWD=" + scrambled + "\r\nREMARK=kept\r\n");
  ASSERT_EQ(intReadEnvironment(), 0);
  EXPECT_EQ(g_strDbPassword, password);
  QFile f(home.file("orvelt.ini"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray now = f.readAll();
  f.close();
  EXPECT_FALSE(now.contains(scrambled));
  const QString pwd = getProfileString(home.file("orvelt.ini"), "S", "PWD", {}, 256);
  EXPECT_TRUE(pwd.startsWith(kSecretPrefix)) << pwd.toStdString();
  // The key file still lies in the home, so the new value must not open with it.
  EXPECT_NE(unscrambleText(pwd, key), password);
  // Every other line as it was.
  EXPECT_TRUE(now.startsWith("; the library's server\r\n[LIB-DATA]\r\nLIB_SERVER=S\r\n[S]\r\n"
                             "DSN=d\r\nUID=u\r\nPWD=ORVSEC1:"));
  EXPECT_TRUE(now.endsWith("\r\nREMARK=kept\r\n"));
  // Read again, from the protected form; the log never held the password.
  g_strDbPassword.clear();
  ASSERT_EQ(intReadEnvironment(), 0);
  EXPECT_EQ(g_strDbPassword, password);
  for (const QString &line : logLines()) {
    EXPECT_FALSE(line.contains(password)) << line.toStdString();
    EXPECT_FALSE(line.contains(pwd)) << line.toStdString();
  }
}

// A protected value this user cannot open (another user's key, a damaged
// value) is no empty password: the start stops and says why.
TEST_F(EnvironmentTest, AProtectedPasswordThatDoesNotOpenStopsTheStart) {
  const QString value = protectSecret(QStringLiteral("abc"));
  ASSERT_TRUE(value.startsWith(kSecretPrefix));
  QString damaged = value;
  // Swapping "A" and "B" guarantees a change while keeping a letter that the encoding allows, so
  // it is the content that fails to open and not the spelling.
  const qsizetype at = qsizetype(strlen(kSecretPrefix)) + 4;  // in the nonce
  damaged[at] = damaged[at] == u'A' ? u'B' : u'A';
  // One value for each prefix: a real protected value with one character changed, and a hex form
  // of only two bytes. Both must return -1, empty the password and name PWD in the trouble text.
  for (const QString &pwd : {damaged, QString(kSecretHexPrefix) + "00ff"}) {
    SCOPED_TRACE(pwd.toStdString());
    writeIni("[LIB-DATA]\r\nLIB_SERVER=S\r\n[S]\r\nDSN=d\r\nPWD=" + pwd.toLatin1() + "\r\n");
    EXPECT_EQ(intReadEnvironment(), -1);
    EXPECT_EQ(g_strDbPassword, "");
    EXPECT_TRUE(strEnvironmentTrouble().contains("PWD")) << strEnvironmentTrouble().toStdString();
    // Left as it was, for the user whose key opens it.
    EXPECT_EQ(getProfileString(home.file("orvelt.ini"), "S", "PWD", {}, 256), pwd);
  }
}

TEST_F(EnvironmentTest, ShippedHomeNamesItsEmbeddedDatabase) {
  ASSERT_EQ(intReadEnvironment(), 0);
  EXPECT_EQ(g_strDbName, "sqlite:" + home.path() + "/DAT/orvelt.db");
  EXPECT_EQ(g_strDbPassword, "");
}

// A missing orvelt.ini is no failure: the read returns 0, empties the connection values and still
// fills the folders. Each path ends in a slash, which callers count on when they append a file
// name, as the channel list test does.
TEST_F(EnvironmentTest, FoldersByCode) {
  QFile::remove(home.file("orvelt.ini"));  // the folders do not depend on it
  ASSERT_EQ(intReadEnvironment(), 0);
  EXPECT_EQ(g_strDbName, "");
  EXPECT_EQ(g_strDbUser, "");
  EXPECT_EQ(g_strDbPassword, "");
  const QString r = home.path() + '/';
  const std::pair<short, QString> cases[] = {
      {10, r},
      {11, r + "BIN/"},
      {12, r + "DOC/"},
      {13, r + "TMP/"},
      {14, r + "CFG/"},
      {15, r + "LOG/"},
      {16, r + "DAT/"},
      {17, r + "CFG/BM/BaseParam/"},
      {18, r + "CFG/BM/CardParam/"},
      {19, r + "CFG/BM/Template/"},
      {20, r + "CFG/BM/Z3950/"},
  };
  for (const auto &[code, path] : cases) EXPECT_EQ(varGetSysValue(code).toString(), path) << code;
  // The shipped home has every one of them.
  for (const auto &[code, path] : cases) EXPECT_TRUE(QDir(path).exists()) << path.toStdString();
  EXPECT_EQ(logLines().size(), 1);  // the missing file is logged
  // With no LOG folder either, the note is lost but leaves no failure behind.
  ASSERT_TRUE(QDir(home.file("LOG")).removeRecursively());
  // Clears the record so that the check below speaks for the second read alone. A failed log write
  // sets ErrLogWrite, and the read has to remove that again.
  LIB_DB_ClearError();
  EXPECT_EQ(intReadEnvironment(), 0);
  EXPECT_EQ(g_intErrKind, ErrNone);
}

TEST_F(EnvironmentTest, PasswordTroubles) {
  const ScramblerKey key = *scramblerKey();
  // A one-character text that carries a check character, with that character
  // changed: the check no longer matches.
  QString broken;
  // Looks for the first character whose scrambled form is two long, the character and its check.
  // The ASSERT after the loop guards the swap in case this key gives no such form.
  for (QChar c : allPrintable()) {
    broken = scrambleText(c, key);
    if (broken.size() == 2) break;
  }
  ASSERT_EQ(broken.size(), 2);
  std::swap(broken[0], broken[1]);
  struct Case {
    QByteArray pwdLine;
    short result;
  };
  // No line, an empty value and a failed check all read as an empty password and let the start go
  // on. This differs from a protected value that does not open, which returns -1.
  const Case cases[] = {{"", 0}, {"PWD=\r\n", 0}, {"PWD=" + broken.toLatin1() + "\r\n", 0}};
  for (const Case &c : cases) {
    writeIni("[LIB-DATA]\r\nLIB_SERVER=S\r\n[S]\r\nDSN=d\r\n" + c.pwdLine);
    EXPECT_EQ(intReadEnvironment(), c.result) << c.pwdLine.constData();
    EXPECT_EQ(g_strDbPassword, "");
  }
  // Without the scrambler's values a password cannot be read at all.
  QFile::remove(home.file("CFG/scrambler.ini"));
  // The key was loaded at the top of the test, so text can still be scrambled after the key file
  // is gone. Now the read fails with -1 and the log says so.
  writeIni("[LIB-DATA]\r\nLIB_SERVER=S\r\n[S]\r\nDSN=d\r\nPWD=" +
           scrambleText(QStringLiteral("abc"), key).toLatin1() + "\r\n");
  EXPECT_EQ(intReadEnvironment(), -1);
  EXPECT_EQ(g_strDbPassword, "");
  EXPECT_TRUE(logLines().join('\n').contains(QString::fromUtf8("初始化文件[orvelt.ini]出错")));
}

// The limit counts GBK bytes, not characters. The leading "x" takes 1 byte and 127 Chinese
// characters take 254, which makes exactly 255. The 300 single-byte letters of UID are cut to 255.
TEST_F(EnvironmentTest, LongValueIsCutTo255Bytes) {
  const QString chinese = QString(200, QChar(0x4E2D));  // 400 bytes in GBK
  writeIni("[LIB-DATA]\r\nLIB_SERVER=S\r\n[S]\r\nDSN=x" + gbk::encode(chinese) +
           "\r\nUID=" + QByteArray(300, 'u') + "\r\n");
  ASSERT_EQ(intReadEnvironment(), 0);
  EXPECT_EQ(gbk::width(g_strDbName), 255);
  EXPECT_EQ(g_strDbName, 'x' + chinese.left(127));
  EXPECT_EQ(g_strDbUser, QString(255, 'u'));
}

TEST_F(EnvironmentTest, ChannelList) {
  ASSERT_EQ(intReadEnvironment(), 0);
  const QString file = varGetSysValue(20).toString() + "orvelt_channel.txt";
  EXPECT_EQ(subLoadChannelList(), 0);
  // The list ends in an element with an empty name, so its size is one more than the number of
  // channels even when there are none.
  ASSERT_EQ(g_arrChannels.size(), 1);  // only the end element
  EXPECT_EQ(g_arrChannels[0].strName, "");

  // Only the first two commas separate fields, so the one inside the address stays in it. The
  // second row has no address and the third has a blank before its flag; both are still accepted.
  // Three rows and the end element make 4.
  writeFile(file,
            gbk::encode(QString::fromUtf8("1,新闻,http://a/b?x=1,y=2\r\n0,仅名称\r\n 1,n,\r\n")));
  ASSERT_EQ(subLoadChannelList(), 0);
  ASSERT_EQ(g_arrChannels.size(), 4);
  EXPECT_EQ(g_arrChannels[0].intFlag, 1);
  EXPECT_EQ(g_arrChannels[0].strName, QString::fromUtf8("新闻"));
  EXPECT_EQ(g_arrChannels[0].strUrl, "http://a/b?x=1,y=2");
  EXPECT_EQ(g_arrChannels[1].intFlag, 0);
  EXPECT_EQ(g_arrChannels[1].strName, QString::fromUtf8("仅名称"));
  EXPECT_EQ(g_arrChannels[1].strUrl, "");
  EXPECT_EQ(g_arrChannels[2].intFlag, 1);
  EXPECT_EQ(g_arrChannels[3].strName, "");

  // A blank line between two rows, or a flag of "x", refuses the whole file. Neither the good
  // first row nor the list loaded before survives, only the end element.
  for (const QByteArray &bad : {QByteArray("1,a,b\n\n0,c,d\n"), QByteArray("x,a,b\n")}) {
    writeFile(file, bad);
    EXPECT_EQ(subLoadChannelList(), -1) << bad.constData();
    EXPECT_EQ(g_arrChannels.size(), 1);
  }
}

class SysParaTest : public testing::Test {
 protected:
  void TearDown() override { g_arrSysPara = {}; }
  // Replaces the whole table, so a second call within a test leaves no rows of the first.
  void load(std::initializer_list<std::initializer_list<const char *>> rows) {
    g_arrSysPara = test::table({"sys_para_code", "sys_para_value"}, rows);
  }
};

// Rows are matched by number, so "03" serves 3 and "014" serves 14. Number 142 has no row of its
// own: it is the second comma item of 14. Number 3 needs exactly "1", so " 1" is false, while 29
// trims first and is true. In 20 each "_" stands for a blank, and 5 takes the leading number of
// "12.5kg".
TEST_F(SysParaTest, ConversionByNumber) {
  load({{"1", "中心图书馆"},
        {"03", " 1"},
        {"4", "1"},
        {"5", "12.5kg"},
        {"014", "CN001,UC12345678"},
        {"20", "_/_"},
        {"22", "  x  "},
        {"28", "   "},
        {"29", " 1 "},
        {"40", "0"},
        {"60", ""}});
  struct Case {
    short number;
    QVariant expected;
  };
  const Case cases[] = {
      {1, QString::fromUtf8("中心图书馆")},
      {3, false},  // a blank before the "1"
      {4, true},
      {40, false},
      {29, true},
      {5, 12.5},
      {14, QString("CN001")},
      {142, QString("UC12345678")},
      {20, QString(" / ")},
      {22, QString("x")},
      {28, QVariant::fromValue<short>(-1)},
      {60, QString("")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number);
    const QVariant v = varGetSysPara(c.number);
    // The type is compared on its own because QVariant treats equal numbers of different types as
    // equal: an int -1 would pass for the short -1 expected of 28.
    EXPECT_EQ(v.metaType(), c.expected.metaType());
    EXPECT_EQ(v, c.expected);
  }
}

TEST_F(SysParaTest, CommaItemsAndMissingRows) {
  load({{"14", "CN001"}, {"20", ""}, {"28", " 7 "}, {"9", "abc"}});
  EXPECT_EQ(varGetSysPara(14), QString("CN001"));
  EXPECT_EQ(varGetSysPara(142), QString(""));
  EXPECT_EQ(varGetSysPara(20), QString(" "));
  EXPECT_EQ(varGetSysPara(28), QString("7"));
  EXPECT_EQ(varGetSysPara(9), 0.0);  // not a number

  // With no rows at all, each number still answers in its own type: false, 0.0, a blank, a short
  // -1 or empty text.
  load({});
  struct Case {
    short number;
    QVariant expected;
  };
  const Case missing[] = {{3, false},
                          {29, false},
                          {6, 0.0},
                          {20, QString(" ")},
                          {28, QVariant::fromValue<short>(-1)},
                          {14, QString("")},
                          {142, QString("")},
                          {22, QString("")}};
  for (const Case &c : missing) {
    EXPECT_EQ(varGetSysPara(c.number).metaType(), c.expected.metaType()) << c.number;
    EXPECT_EQ(varGetSysPara(c.number), c.expected) << c.number;
  }
  // Number 1 has no default, so a missing row gives an invalid QVariant, unlike 22, which gives
  // empty text.
  EXPECT_FALSE(varGetSysPara(1).isValid());
}

TEST(SysValue, SessionCodes) {
  g_strWorkerNo = "W01";
  g_strLocation = "L01";
  // An earlier test may have left folders behind, and code 15 must be seen without them.
  g_arrPath.clear();
  EXPECT_EQ(varGetSysValue(3), QString("L01"));
  EXPECT_EQ(varGetSysValue(4), QString("W01"));
  EXPECT_EQ(varGetSysValue(8), true);
  EXPECT_EQ(varGetSysValue(6), QString(""));
  EXPECT_EQ(varGetSysValue(15), QString(""));  // before the environment is read
  g_strWorkerNo.clear();
  g_strLocation.clear();
}

}  // namespace

namespace {

// Started without ORVELT_HOME from a folder that holds no orvelt.ini (the
// build folder), the program finds the checkout's home it was built from,
// or names every folder it looked in.
TEST(ProgramHome, BuildFolderFindsTheFallbackOrNamesWhereItLooked) {
  const QByteArray saved = qgetenv("ORVELT_HOME");
  qunsetenv("ORVELT_HOME");
  QTemporaryDir checkout;
  const QString own = QCoreApplication::applicationDirPath();
  // The program's own folder would win if it held an orvelt.ini, and the fallback would never be
  // tried.
  ASSERT_FALSE(QFileInfo::exists(own + QStringLiteral("/orvelt.ini")));

  // Given with a trailing slash, yet reported and returned without one.
  setFallbackHomes({checkout.path() + QStringLiteral("/home/")});
  EXPECT_EQ(programHome(), own);  // the fallback has no orvelt.ini yet
  EXPECT_EQ(programHomesLookedIn(), (QStringList{own, checkout.path() + QStringLiteral("/home")}));
  // The start itself does not fail here. The missing file shows only in the trouble text, which
  // lists both folders in the order they were searched.
  EXPECT_EQ(intReadEnvironment(), 0);
  EXPECT_EQ(strEnvironmentTrouble(),
            QString::fromUtf8("找不到初始化文件 orvelt.ini，查找过：") + own +
                QString::fromUtf8("、") + checkout.path() +
                QString::fromUtf8("/home（可用环境变量 ORVELT_HOME 指定程序目录）"));

  writeFile(checkout.path() + QStringLiteral("/home/orvelt.ini"),
            "[LIB-DATA]\r\nLIB_SERVER=LOCAL\r\n\r\n[LOCAL]\r\nDSN=sqlite:DAT/orvelt.db\r\n");
  // Found on the very next call, so the earlier answer was not kept.
  EXPECT_EQ(programHome(), checkout.path() + QStringLiteral("/home"));

  // The fallback list and the variable belong to the whole process. An empty saved value means
  // there is nothing to restore, and the variable stays unset.
  setFallbackHomes({});
  if (!saved.isEmpty()) qputenv("ORVELT_HOME", saved);
}

}  // namespace
