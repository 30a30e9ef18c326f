/*
 * Checks how Z39.50 sites, favourites and search attributes are read from GBK text files into
 * global tables, changed by the edit operations and written back, and how passwords are protected
 * on the way. SetUp removes the site and favourite files and resets their tables, so a test writes
 * the files it needs, loads them and compares tables, file contents and prompts. Sites are loaded
 * before favourites, because a favourite resolves its targets by site and database name.
 * ScriptedPrompter takes the user's place: it records each message and gives the answers queued
 * before the call.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "common/environment.h"
#include "common/u8.h"
#include "common/windowglobals.h"
#include "platform/gbk.h"
#include "platform/secretstore.h"
#include "remote/core/z39config.h"
#include "support/readonlypath.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt::z39;
using orvelt::test::ScriptedPrompter;

namespace {

class Z39Config : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    folder = strZ3950Folder();
    ASSERT_TRUE(QDir(folder).exists()) << folder.toStdString();
    QFile::remove(strHostsFile());
    QFile::remove(strFavorFile());
    g_typZ39Host.clear();
    // Slot 0 belongs to the immediate search set, so the table has one element even without
    // favourites, and the favourites file fills it from slot 1.
    g_typSearchSet = QVector<typSearchSet>(1);
    // The prompter is a single shared instance, so messages and queued answers of an earlier test
    // would otherwise carry over.
    ScriptedPrompter::instance().clear();
  }
  // Opens without text mode, so line ends reach the file exactly as the test spells them. Encoding
  // as GBK matches how the tests decode what the code under test writes.
  void write(const QString &path, const QString &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(gbk::encode(text));
  }
  // A file that cannot be opened reads as empty, the same as an empty one.
  QByteArray read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QStringList asked() {
    QStringList out;
    for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
    return out;
  }

  // A member is built before SetUp runs, so the temporary home is in place when the environment is
  // read.
  orvelt::test::TempHome home;
  QString folder;
};

TEST_F(Z39Config, SiteLinesReadByTheirRules) {
  // The fields in the order of a database line: name=address/user/password/type/control field.
  struct Db {
    QString name, address, user, password, type, ctl;
  };
  struct Case {
    const char *what;
    QStringList lines;
    QStringList sites;
    QVector<QVector<Db>> dbs;
  };
  // A port after a colon is stored after a slash, and 210 is filled in when none is given:
  // "h:2100" becomes "h/2100" and "h" becomes "h/210". Blanks after a separator go, but those
  // before a slash stay, hence "host1 /210" and "u1 ". A database line ahead of the first site
  // yields no sites at all, not even the [A] that follows it.
  const Case cases[] = {
      {"blanks around the separators",
       {"[S1]", " db1 = host1 / u1 / p1 / C / 001 "},
       {"S1"},
       {{{"db1", "host1 /210", "u1 ", "p1 ", "C ", "001"}}}},
      {"no port", {"[S]", "d=h/u/p/A/001"}, {"S"}, {{{"d", "h/210", "u", "p", "A", "001"}}}},
      {"a line ending after the host", {"[S]", "d=h:2100"}, {"S"}, {{{"d", "h/2100", "", "", "", ""}}}},
      {"host and port", {"[S]", "d=10.0.0.1:7090/u//N/"}, {"S"}, {{{"d", "10.0.0.1/7090", "u", "", "N", ""}}}},
      {"two site lines in a row", {"[A]", "[B]", "d=h"}, {"A", "B"}, {{}, {{"d", "h/210", "", "", "", ""}}}},
      {"a database line before any site", {"d=h", "[A]", "e=h"}, {}, {}},
      {"blank lines name nothing", {"", "[A]", "  ", "d=h", ""}, {"A"}, {{{"d", "h/210", "", "", "", ""}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QVector<typZ39Host> hosts = parseHostLines(c.lines);
    // Asserted, not expected, because the loop indexes the wanted lists by the parsed sizes.
    ASSERT_EQ(hosts.size(), c.sites.size());
    for (int h = 0; h < hosts.size(); ++h) {
      EXPECT_EQ(hosts[h].strHostName, c.sites[h]);
      // Index of the last database, so it is -1 for a site without any, such as [A] directly
      // followed by [B].
      EXPECT_EQ(hosts[h].intDbLast, c.dbs[h].size() - 1);
      ASSERT_EQ(hosts[h].arrDb.size(), c.dbs[h].size());
      for (int d = 0; d < hosts[h].arrDb.size(); ++d) {
        const typZ39Db &got = hosts[h].arrDb[d];
        const Db &want = c.dbs[h][d];
        EXPECT_EQ(got.strDbName, want.name);
        EXPECT_EQ(got.strAddress, want.address);
        EXPECT_EQ(got.strUser, want.user);
        EXPECT_EQ(got.strPassword, want.password);
        EXPECT_EQ(got.strUploadType, want.type);
        EXPECT_EQ(got.strCtlField, want.ctl);
        EXPECT_FALSE(got.blnSelected);
      }
    }
  }
}

TEST_F(Z39Config, SitesWrittenWholeReadBackWithProtectedPasswords) {
  // A clear password, as a hand-edited file has it, loads as it stands.
  write(strHostsFile(), u8("[国图]\r\nUCS01=192.168.1.5/user1/pa=ss@1/C/001\r\nd2=h:2100\r\n"));
  ASSERT_EQ(intLoadZ3950Hosts(), 0);
  ASSERT_EQ(g_typZ39Host.size(), 1);
  // Only the first "=" ends the name, so a password may hold another one when read.
  EXPECT_EQ(g_typZ39Host[0].arrDb[0].strPassword, "pa=ss@1");
  EXPECT_EQ(g_typZ39Host[0].arrDb[1].strAddress, "h/2100");

  ASSERT_EQ(intWriteZ3950Hosts(g_typZ39Host), 0);
  const QString text = gbk::decode(read(strHostsFile()));
  EXPECT_FALSE(text.contains("pa=ss@1"));
  const QStringList lines = text.split("\r\n");
  // Three lines that each end in a line break split into four parts, the last one empty.
  ASSERT_EQ(lines.size(), 4) << text.toStdString();
  EXPECT_EQ(lines[0], u8("[国图]"));
  // The default port is written out, and the slash of the table's address turns back into a colon.
  EXPECT_TRUE(lines[1].startsWith("UCS01=192.168.1.5:210/user1/ORVSEC1H:"));
  const QString protectedField = lines[1].split('/')[2];
  // These characters separate fields in the site and favourite files and in search addresses, so a
  // protected password holding one would break the line apart.
  for (const QChar c : {u'/', u',', u'=', u'@'}) EXPECT_FALSE(protectedField.contains(c));
  // Empty fields keep their slashes, and an empty password stays empty instead of being protected.
  EXPECT_EQ(lines[2], "d2=h:2100////");
  EXPECT_EQ(lines[3], "");

  const QVector<typZ39Host> before = g_typZ39Host;
  // Emptied first, so that what is compared below can only come from the file.
  g_typZ39Host.clear();
  ASSERT_EQ(intLoadZ3950Hosts(), 0);
  ASSERT_EQ(g_typZ39Host.size(), 1);
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(g_typZ39Host[0].arrDb[d].strAddress, before[0].arrDb[d].strAddress);
    EXPECT_EQ(g_typZ39Host[0].arrDb[d].strPassword, before[0].arrDb[d].strPassword);
    EXPECT_EQ(g_typZ39Host[0].arrDb[d].strCtlField, before[0].arrDb[d].strCtlField);
  }
}

TEST_F(Z39Config, FavouritesResolveByNameAndSkipWhatIsGone) {
  write(strHostsFile(), "[S1]\r\ndb1=h1:2100/u/p/A/001\r\n[S2]\r\nx=h2/v/q/N/\r\n");
  // In a favourite, $$$ stands for the main library flag and ### for blnAsordLib; the other items
  // are site/database names.
  write(strFavorFile(), "F1=$$$,###,S1/db1\r\nF2=S1/gone,S2/x\r\nNoEquals\r\n\r\nF5=Nope/db1\r\n");
  ASSERT_EQ(intLoadZ3950Hosts(), 0);
  g_typSearchSet[0].strSetName = "kept";
  ASSERT_EQ(intLoadZ3950Favor(), 0);
  // Slot 0 and five lines. The blank line counts too and becomes a set with an empty name, so F5
  // lands in slot 5.
  ASSERT_EQ(g_typSearchSet.size(), 6);
  EXPECT_EQ(g_typSearchSet[0].strSetName, "kept");

  const typSearchSet &f1 = g_typSearchSet[1];
  EXPECT_EQ(f1.strSetName, "F1");
  EXPECT_EQ(f1.strSetItems, "$$$,###,S1/db1");
  EXPECT_TRUE(f1.blnMainLib);
  EXPECT_TRUE(f1.blnAsordLib);
  ASSERT_EQ(f1.intZ39Count, 1);
  EXPECT_EQ(f1.arrZ39Target[0].strTargetName, "S1/db1");
  // A target address is host/port/database/user/password/ closed by "@". Upload type and control
  // field have no place in it.
  EXPECT_EQ(f1.arrZ39Target[0].strTargetAddr, "h1/2100/db1/u/p/@");

  // The vanished database is left out, so the next address keeps its name.
  const typSearchSet &f2 = g_typSearchSet[2];
  ASSERT_EQ(f2.intZ39Count, 1);
  EXPECT_EQ(f2.arrZ39Target[0].strTargetName, "S2/x");
  EXPECT_EQ(strSetSearchAddr(f2), "h2/210/x/v/q/@");
  EXPECT_EQ(f2.arrSkippedItems, QStringList{"S1/gone"});

  EXPECT_EQ(g_typSearchSet[3].strSetName, "NoEquals");
  EXPECT_FALSE(g_typSearchSet[3].blnMainLib);
  EXPECT_EQ(g_typSearchSet[3].intZ39Count, 0);
  EXPECT_EQ(g_typSearchSet[4].strSetName, "");
  EXPECT_EQ(g_typSearchSet[5].intZ39Count, 0);
  EXPECT_EQ(g_typSearchSet[5].arrSkippedItems, QStringList{"Nope/db1"});

  // Re-read after a line went: each set has its own line's flags.
  write(strFavorFile(), "F2=S1/gone,S2/x\r\n");
  ASSERT_EQ(intLoadZ3950Favor(), 0);
  ASSERT_EQ(g_typSearchSet.size(), 2);
  EXPECT_FALSE(g_typSearchSet[1].blnMainLib);
  // 0 means not found, which is unambiguous because slot 0 never holds a favourite from the file.
  EXPECT_EQ(intFavorByName("F1"), 0);
  EXPECT_EQ(intFavorByName("F2"), 1);

  write(strFavorFile(), "");
  ASSERT_EQ(intLoadZ3950Favor(), 0);
  ASSERT_EQ(g_typSearchSet.size(), 1);
  // The first load left the name in slot 0 alone; after loading an empty file it is blank.
  EXPECT_EQ(g_typSearchSet[0].strSetName, "");
}

TEST_F(Z39Config, AttributeFile) {
  const QString longName = QString(150, QChar(0x4E2D));  // 300 GBK bytes
  struct Case {
    const char *what;
    QString text;
    int result;
    int count;
  };
  // Num alone sets the table size: 5 with three keys gives five entries, and 999 with one key
  // gives 999. A missing Num, 0 and a four-digit value are refused with -1 and leave the table
  // empty.
  const Case cases[] = {
      {"Num 5 with three keys", "[Z3950 AttrList]\r\nNum=5\r\nAttr01=a,4,02\r\nAttr02=b,1003\r\nAttr03=c,7,05,x\r\n", 0, 5},
      {"no Num", "[Z3950 AttrList]\r\nAttr01=a,4,02\r\n", -1, 0},
      {"Num 0", "[Z3950 AttrList]\r\nNum=0\r\n", -1, 0},
      {"Num 999", "[Z3950 AttrList]\r\nNum=999\r\nAttr01=a,4,02\r\n", 0, 999},
      {"Num of four digits", "[Z3950 AttrList]\r\nNum=1000\r\nAttr01=a,4,02\r\n", -1, 0},
      {"a long value", "[Z3950 AttrList]\r\nNum=1\r\nAttr01=" + longName + ",4,02\r\n", 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write(strAttrFile(), c.text);
    // Cleared for each case, so a refused file cannot pass or fail on the entries of the case
    // before it.
    g_typZ39Attr.clear();
    g_intZ39AttrCount = 0;
    EXPECT_EQ(intInitZ3950(), c.result);
    EXPECT_EQ(g_intZ39AttrCount, c.count);
    EXPECT_EQ(g_typZ39Attr.size(), c.count);
    if (c.result == 0) {
      // The condition values have one element more than there are attributes.
      EXPECT_EQ(g_arrSearchCondValue.size(), c.count + 1);
    }
  }
  write(strAttrFile(), cases[0].text);
  ASSERT_EQ(intInitZ3950(), 0);
  EXPECT_EQ(g_typZ39Attr[1].strAttrName, "b");
  EXPECT_EQ(g_typZ39Attr[1].strUseAttr, "1003");
  // "b,1003" has no third part, so the group stays empty. In "c,7,05,x" below, the fourth part is
  // not taken into the group.
  EXPECT_EQ(g_typZ39Attr[1].strIdxGrp, "");
  EXPECT_EQ(g_typZ39Attr[2].strIdxGrp, "05");
  // Num promises five entries but there is no Attr05, so the last one exists and is blank.
  EXPECT_EQ(g_typZ39Attr[4].strAttrName, "");

  write(strAttrFile(), cases[5].text);
  ASSERT_EQ(intInitZ3950(), 0);
  // The value is cut to 127 characters, 254 bytes in GBK. The name alone is longer than that, so
  // the ",4,02" behind it is lost and the use attribute comes out empty.
  EXPECT_EQ(g_typZ39Attr[0].strAttrName, QString(127, QChar(0x4E2D)));
  EXPECT_EQ(g_typZ39Attr[0].strUseAttr, "");
}

TEST_F(Z39Config, TheShippedAttributeFileLoads) {
  ASSERT_EQ(intInitZ3950(), 0);
  EXPECT_GE(g_intZ39AttrCount, 5);
  EXPECT_EQ(g_typZ39Attr[0].strAttrName, u8("题名"));
}

TEST_F(Z39Config, ReservedCharactersAreRefusedInEveryField) {
  for (const QString c : {"/", ",", "=", "@"}) {
    SCOPED_TRACE(c.toStdString());
    // The refusal is returned with a leading "E"; the prompt that intAddSite shows for a refused
    // name comes without it.
    EXPECT_EQ(strSiteRefusal("a" + c), u8("E站点名中不能含有字符“") + c + u8("”。"));
    const typZ39Db ok{"db", "h/210", "u", "p", false, "A", "001"};
    struct Field {
      const char *caption;
      QString typZ39Db::*member;
    };
    for (const Field &f : {Field{"数据库名", &typZ39Db::strDbName}, Field{"用户名", &typZ39Db::strUser},
                           Field{"口令", &typZ39Db::strPassword},
                           Field{"控制号字段", &typZ39Db::strCtlField}}) {
      typZ39Db db = ok;
      // One field at a time is spoiled while the rest stay valid, so the message has to name
      // exactly that field.
      db.*f.member += c;
      EXPECT_EQ(strDatabaseRefusal(db), u8("E") + u8(f.caption) + u8("中不能含有字符“") + c + u8("”。"));
    }
    // The slash is left out here because it separates host from port within strAddress.
    if (c != "/") {
      typZ39Db db = ok;
      db.strAddress = "h" + c + "/210";
      EXPECT_EQ(strDatabaseRefusal(db), u8("E域名或IP地址中不能含有字符“") + c + u8("”。"));
    }
    EXPECT_EQ(strDatabaseRefusal(ok), "");
  }
  // A bracket is refused only as the first character, so "x[" passes.
  EXPECT_EQ(strSiteRefusal("[x"), u8("E站点名不能以字符“[”开头。"));
  EXPECT_EQ(strSiteRefusal("x["), "");
}

TEST_F(Z39Config, OperationsRefuseWarnAndWriteBeforeTheTablesChange) {
  write(strHostsFile(), "[S1]\r\ndb1=h1/u/p/A/001\r\ndb2=h2\r\n[S2]\r\nx=h3\r\n");
  write(strFavorFile(), "F1=$$$,S1/db1");  // no final line end
  ASSERT_EQ(intLoadZ3950Hosts(), 0);
  ASSERT_EQ(intLoadZ3950Favor(), 0);
  auto &p = ScriptedPrompter::instance();

  // The delete operations return -1 when refused, 1 when the user cancels and 0 when done. F1 uses
  // S1/db1, so this is refused before any question about deleting.
  EXPECT_EQ(intDeleteDatabase(0, 0), -1);
  EXPECT_EQ(asked(), QStringList{u8("在最爱中有外键引用,请先删除最爱")});
  EXPECT_EQ(intDeleteSite(0), -1);
  // The rename warning belongs before the edit dialog, not to the write.
  p.clear();
  EXPECT_TRUE(blnWarnFavorBeforeEdit(0));
  EXPECT_TRUE(blnWarnFavorBeforeEdit(0, 0));
  // No favourite names db2, so editing it needs no warning. The index 7 tried below is beyond the
  // table and gives false without a prompt.
  EXPECT_FALSE(blnWarnFavorBeforeEdit(0, 1));
  EXPECT_FALSE(blnWarnFavorBeforeEdit(1));
  EXPECT_FALSE(blnWarnFavorBeforeEdit(7));
  EXPECT_EQ(asked(), (QStringList{u8("在最爱中有外键引用,如更改站点名请先删除最爱"),
                                  u8("在最爱中有外键引用,如更改站点名请先删除最爱")}));
  p.clear();
  EXPECT_EQ(intModifySite(0, "S1new"), 0);
  EXPECT_EQ(asked(), QStringList{});
  EXPECT_EQ(g_typZ39Host[0].strHostName, "S1new");
  EXPECT_TRUE(gbk::decode(read(strHostsFile())).startsWith("[S1new]\r\n"));

  // The only database of S2 takes its site along.
  p.clear();
  // Queued ahead, because the question is asked and answered inside the call.
  p.answer(orvelt::AnswerOk);
  EXPECT_EQ(intDeleteDatabase(1, 0), 0);
  EXPECT_EQ(asked(), QStringList{u8("你是否确认删除这个项目？")});
  EXPECT_EQ(g_typZ39Host.size(), 1);
  p.clear();
  p.answer(orvelt::AnswerCancel);
  EXPECT_EQ(intDeleteDatabase(0, 1), 1);
  EXPECT_EQ(g_typZ39Host[0].arrDb.size(), 2);

  typZ39Host site;
  site.strHostName = "S3";
  site.arrDb << typZ39Db{"d", "h/210", "", "", false, "N", ""};
  EXPECT_EQ(intAddSite(site), 0);
  EXPECT_EQ(g_typZ39Host.size(), 2);
  // The site passed in never had intDbLast set; the row in the table has 0, the index of its one
  // database.
  EXPECT_EQ(g_typZ39Host[1].intDbLast, 0);
  site.strHostName = "[bad";
  p.clear();
  EXPECT_EQ(intAddSite(site), -1);
  EXPECT_EQ(asked(), QStringList{u8("站点名不能以字符“[”开头。")});

  // A favourite appended to a file whose last line has no end.
  EXPECT_EQ(intAddFavor("a=b", "###,S3/d"), 0);
  // "=" is dropped from the name, since it would end the name when the line is read back: "a=b"
  // becomes "ab". The line end missing after F1 is supplied before the new line.
  EXPECT_EQ(read(strFavorFile()), "F1=$$$,S1/db1\r\nab=###,S3/d\r\n");
  ASSERT_EQ(g_typSearchSet.size(), 3);
  EXPECT_EQ(g_typSearchSet[2].strSetName, "ab");
  // Nothing is left of this name once its "=" are dropped, so 1 comes back and no set is added.
  EXPECT_EQ(intAddFavor("===", "###"), 1);
  p.clear();
  p.answer(orvelt::AnswerOk);
  EXPECT_EQ(intDeleteFavor(1), 0);
  EXPECT_EQ(read(strFavorFile()), "ab=###,S3/d\r\n");
  ASSERT_EQ(g_typSearchSet.size(), 2);
  // Slots follow the lines of the file, so removing F1 moves "ab" from slot 2 to slot 1.
  EXPECT_EQ(g_typSearchSet[1].strSetName, "ab");
}

TEST_F(Z39Config, AWriteIntoAReadOnlyFolderChangesNothing) {
  write(strHostsFile(), "[S1]\r\ndb1=h1\r\n");
  write(strFavorFile(), "F1=S1/db1\r\n");
  ASSERT_EQ(intLoadZ3950Hosts(), 0);
  ASSERT_EQ(intLoadZ3950Favor(), 0);
  const QByteArray hostsBefore = read(strHostsFile());
  const QByteArray favorBefore = read(strFavorFile());
  {
    // A read-only file can still be replaced through a writable folder, so the folder is locked
    // along with both files.
    orvelt::test::ReadOnlyPath lockDir(folder);
    orvelt::test::ReadOnlyPath lockHosts(strHostsFile());
    orvelt::test::ReadOnlyPath lockFavor(strFavorFile());
    typZ39Host site;
    site.strHostName = "S2";
    EXPECT_EQ(intAddSite(site), -1);
    EXPECT_EQ(intModifyDatabase(0, 0, typZ39Db{"db1", "h9/1", "", "", false, "N", ""}), -1);
    EXPECT_EQ(intAddFavor("F2", "$$$"), -1);
    // The deletion asks first; only a confirmed one gets as far as the write that must fail.
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    EXPECT_EQ(intDeleteFavor(1), -1);
  }
  const QStringList msgs = asked();
  // Two failed writes for each file: adding a site and modifying a database here, adding and
  // deleting a favourite below. Counting skips the confirmation question, which is in the list as
  // well.
  EXPECT_EQ(msgs.count(u8("无法写入文件：") + strHostsFile()), 2);
  EXPECT_EQ(msgs.count(u8("无法写入文件：") + strFavorFile()), 2);
  EXPECT_EQ(g_typZ39Host.size(), 1);
  EXPECT_EQ(g_typZ39Host[0].arrDb[0].strAddress, "h1/210");
  EXPECT_EQ(g_typSearchSet.size(), 2);
  EXPECT_EQ(read(strHostsFile()), hostsBefore);
  EXPECT_EQ(read(strFavorFile()), favorBefore);
}

TEST_F(Z39Config, TheImmediateSetFollowsTheGivenDatabases) {
  // S0 comes first so that the chosen site has an index other than 0, and twelve databases give
  // the second choice an index of two digits.
  QStringList lines{"[S0]", "a=h0"};
  lines << "[S1]";
  for (int d = 0; d < 12; ++d) lines << QStringLiteral("d%1=h%1").arg(d);
  g_typZ39Host = parseHostLines(lines);
  subFillImmediateSet(true, false, {{1, 0}, {1, 10}});
  const typSearchSet &s = g_typSearchSet[0];
  EXPECT_EQ(s.strSetName, u8("通用立即检索"));
  // $$$ comes from the first flag. Site 1 is written as 01 and the database index follows: {1, 0}
  // gives 010 and {1, 10} gives 0110.
  EXPECT_EQ(s.strSetItems, "$$$,010,0110");
  EXPECT_TRUE(s.blnMainLib);
  ASSERT_EQ(s.intZ39Count, 2);
  EXPECT_EQ(s.arrZ39Target[1].strTargetName, "S1/d10");
  EXPECT_EQ(strSetSearchAddr(s), "h0/210/d0///@h10/210/d10///@");
  // An empty selection replaces the targets of the call before instead of adding to them.
  subFillImmediateSet(true, false, {});
  EXPECT_EQ(strSetSearchAddr(g_typSearchSet[0]), "");
}

// A password this user's key cannot open (another user's key, a damaged
// file) shows empty but is written back as it was, until a new one is given.
TEST_F(Z39Config, AnUnreadablePasswordSurvivesARewrite) {
  write(strHostsFile(), u8("[S]\r\nd1=h:210/u/ORVSEC1H:zz/C/001\r\nd2=h:210/u/old/C/001\r\n"));
  ASSERT_EQ(intLoadZ3950Hosts(), 0);
  ASSERT_EQ(g_typZ39Host.size(), 1);
  // "zz" is not hexadecimal, so this protected value cannot be opened.
  EXPECT_EQ(g_typZ39Host[0].arrDb[0].strPassword, "");
  g_typZ39Host[0].arrDb[1].strPassword = "new";
  ASSERT_EQ(intWriteZ3950Hosts(g_typZ39Host), 0);
  const QStringList lines = gbk::decode(read(strHostsFile())).split("\r\n");
  ASSERT_GE(lines.size(), 3);
  // Written back character for character, although the table shows this password as empty.
  EXPECT_EQ(lines[1], "d1=h:210/u/ORVSEC1H:zz/C/001");
  EXPECT_TRUE(lines[2].startsWith("d2=h:210/u/ORVSEC1H:"));
  g_typZ39Host.clear();
  ASSERT_EQ(intLoadZ3950Hosts(), 0);
  EXPECT_EQ(g_typZ39Host[0].arrDb[1].strPassword, "new");
}

// A key file that is there but damaged: a change that would protect a
// password is not written, and neither the file nor the table changes.
TEST_F(Z39Config, ASiteSaveThatCannotProtectItsPasswordLeavesTheFileAsItWas) {
  // The key about to be damaged lives in a settings folder of this test's own, apart from the one
  // other tests use.
  QTemporaryDir own;
  auto point = [](const QString &dir) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
  };
  point(own.path());
  write(strHostsFile(), u8("[S]\r\nd1=h:210/u/old/C/001\r\n"));
  ASSERT_EQ(intLoadZ3950Hosts(), 0);
  // This save turns the clear "old" into a protected value, so the file already holds one before
  // the key is damaged.
  ASSERT_EQ(intWriteZ3950Hosts(g_typZ39Host), 0);
  const QByteArray before = read(strHostsFile());
  ASSERT_TRUE(before.contains("ORVSEC1H:"));
  {
    QFile key(orvelt::secretKeyPath());
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write("damaged");
  }
  const QVector<typZ39Host> table = g_typZ39Host;
  typZ39Db added;
  added.strDbName = "d2";
  added.strAddress = "h2/210";
  added.strUser = "u2";
  added.strPassword = "secret-2";
  ScriptedPrompter::instance().clear();
  EXPECT_EQ(intAddDatabase(0, added), -1);
  EXPECT_EQ(read(strHostsFile()), before);
  EXPECT_EQ(g_typZ39Host.size(), table.size());
  EXPECT_EQ(g_typZ39Host[0].arrDb.size(), 1);
  // The secret store names its key file; the save names what it could not keep.
  const QStringList said = asked();
  // Asserted because last() needs a non-empty list.
  ASSERT_FALSE(said.isEmpty());
  EXPECT_TRUE(said.last().contains("S/d2")) << said.last().toStdString();
  EXPECT_TRUE(said.last().contains(QDir::toNativeSeparators(orvelt::secretKeyPath())));
  EXPECT_TRUE(said.join("|").contains(u8("已损坏")));
  // The settings path applies to the whole process, so it is pointed back for the tests that run
  // later.
  point(orvelt::test::settingsFolder());
}

TEST(SecretStore, BothProtectedFormsAndClearTextRead) {
  const QString hex = orvelt::protectSecretHex(u8("口令/=,@"));
  ASSERT_TRUE(hex.startsWith("ORVSEC1H:"));
  // Skips the nine characters of "ORVSEC1H:". Lower-case hexadecimal digits are all that may
  // follow, which keeps the separators of a site line out.
  for (const QChar c : hex.mid(9)) EXPECT_TRUE(QString("0123456789abcdef").contains(c));
  bool ok = false;
  EXPECT_EQ(orvelt::unprotectSecret(hex, &ok), u8("口令/=,@"));
  EXPECT_TRUE(ok);
  // protectSecret gives the other protected form; the same function opens both.
  EXPECT_EQ(orvelt::unprotectSecret(orvelt::protectSecret("b64"), &ok), "b64");
  // Text without the prefix counts as clear: it comes back unchanged and ok is true.
  EXPECT_EQ(orvelt::unprotectSecret("clear", &ok), "clear");
  EXPECT_TRUE(ok);
  // An empty result with ok false tells a value that cannot be opened from a password that is
  // really empty.
  EXPECT_EQ(orvelt::unprotectSecret("ORVSEC1H:zz", &ok), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(orvelt::protectSecretHex(""), "");
}

}  // namespace
