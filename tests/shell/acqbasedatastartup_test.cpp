// The acquisition base data through the real start-up, with the loader
// installed as the program installs it: the wanted-document vendor, the
// configuration file's rules, the lists, the settings, and a failing step
// ending the start-up with its message.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QSettings>

#include "acquisition/core/acqbasedata.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/u8.h"
#include "platform/gbk.h"
#include "platform/settings.h"
#include "shell/frmbmlogo.h"
#include "shell/startup.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

namespace {

// Returns the texts of the prompts recorded since the last clear, in the order they were shown, so
// a test can compare the whole list and notice an unexpected message.
QStringList askedTexts() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
  return out;
}

const QString kStartFailed = u8("系统初始化出错，启动失败！");

class AcqBaseDataStartUp : public testing::TestWithParam<Backend> {
 protected:
  // The services are reset before the desktop and the loader are installed, since a later reset
  // would remove them again. The loaded lists are emptied too, so what a test finds there comes
  // from its own start-up.
  void SetUp() override {
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ScriptedPrompter::instance().clear();
    orvelt::test::resetShellServices();
    orvelt::shell::setDesktop(
        std::make_unique<orvelt::test::EndRecordingDesktop>([this] { ++ended; }));
    // Overrides just the loader; the other business windows keep the do-nothing base.
    struct AcqBaseData : orvelt::ui::NoBusinessWindows {
      int loadAcqBaseData() override { return int(intLoadAcqBaseData()); }
    };
    orvelt::ui::setBusinessWindows(std::make_unique<AcqBaseData>());
    resetAcqBaseData();
  }
  void TearDown() override {
    orvelt::test::resetShellServices();
    resetAcqBaseData();
    ScriptedPrompter::instance().clear();
  }
  // The text is UTF-8 in the source but is written in GBK, the encoding the configuration file is
  // read in. An earlier file is replaced whole.
  void config(const char *text) {
    QFile f(home.file(u8("CFG/cf/cfCfg.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(gbk::encode(u8(text)));
  }
  // ASSERT_EQ needs a function returning void. A failed statement is reported with the database's
  // error text and ends this helper, not the calling test.
  void exec(const QString &sql) {
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << g_strErrText.toStdString();
  }
  // Main on the test database; true when it came to the login face.
  bool start() {
    QFile f(home.file(u8("orvelt.ini")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[LIB-DATA]\r\nLIB_SERVER=LOCAL\r\n\r\n[LOCAL]\r\nDSN=" + db->dsn().toUtf8() +
            "\r\nUID=\r\nPWD=\r\n");
    // Closing flushes the file before Main reads it. The test's own connection is closed next, so
    // Main has to connect through the DSN just written.
    f.close();
    LIB_DB_Close();
    frmBMLogo *logo = Main({u8("--admin-password=Adm1nPass")});
    // Whether there was a window is noted before it is deleted; a null result means the start-up
    // ended early, and deleting null does nothing.
    const bool up = logo != nullptr;
    delete logo;
    return up;
  }
  QStringList rows(const char *sql) {
    typSelectResult r;
    EXPECT_EQ(LIB_DB_Select(QString::fromUtf8(sql), r), 0) << sql;
    QStringList out;
    for (int i = 0; i < r.lngRecordCount; ++i) {
      QStringList cells;
      // text() takes the column first and the row second.
      for (int c = 0; c < r.intFieldCount; ++c)
        cells << r.text(c, i);
      out << cells.join(u'|');
    }
    return out;
  }
  static QStringList column(const typSelectResult &r, int c) {
    QStringList out;
    for (int i = 0; i < r.lngRecordCount; ++i) out << r.text(c, i);
    return out;
  }

  int ended = 0;
  // Declared before the database, so the home is destroyed after it.
  orvelt::test::TempHome home;
  std::unique_ptr<orvelt::test::TestDatabase> db;
};

TEST_P(AcqBaseDataStartUp, TheWantedDocumentVendorIsMadeOnceAndTheListsLoad) {
  config("[FUND_TYPE]\r\n001=00001:购书\r\n002=00002:赠送\r\n004=00004:交换\r\n"
         "[QIUGOU]\r\n001=QG01\r\n");
  // "00009" has its use flag at 0 and must appear in neither fund source list.
  exec(u8("INSERT INTO fund_src_code (fund_src_code, fund_src_name, code_use_flag) VALUES "
          "('00002', '赠送', '1'), ('00004', '交换', '1'), ('00009', '停用', '0')"));
  // The prefix has a leading blank, which the loaded list must not keep: "P" is expected below.
  exec(u8("INSERT INTO max_number (class_type_code, class_type_name, prop_prefix) VALUES "
          "('01', '中文图书', ' P')"));
  exec(u8("INSERT INTO publish_busi (publ_code, publ_name) VALUES ('V2', '乙'), ('V1', '甲')"));
  // The sequences separate the possible orders. By number, 99 comes before 100 and V2 leads;
  // compared as text, "100" would come first, as would V1 if its row of operation type 1, sequence
  // 1, were used.
  exec(u8("INSERT INTO publish_sort (publ_code, oper_type, sequence) VALUES ('V1', '0', 100), "
          "('V2', '0', 99), ('V1', '1', 1)"));
  ASSERT_TRUE(start()) << askedTexts().join(u'|').toStdString();
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(askedTexts().isEmpty()) << askedTexts().join(u'|').toStdString();
  // The unused columns must be NULL, not empty strings.
  EXPECT_EQ(rows("SELECT publ_code, publ_name FROM publish_busi WHERE publ_code='QG01' AND "
                 "publ_short_name IS NULL AND publ_email IS NULL AND remark IS NULL"),
            QStringList{u8("QG01|求购文档")});
  // "003" is missing: "004" is not read, and only "002" is left out.
  ASSERT_EQ(g_arrFundType.size(), 2);
  EXPECT_EQ(g_arrFundType[1].strPart1, u8("00002"));
  EXPECT_EQ(column(g_arrFundSrcSel, 0), (QStringList{"00001", "00004"}));
  EXPECT_EQ(column(g_arrFundSrc, 0), (QStringList{"00001", "00002", "00004"}));
  EXPECT_EQ(column(g_arrVendor, 0), (QStringList{"V2", "V1"}));
  // V1, V2 and the QG01 row made by this start-up: the publishers are read after the insert.
  EXPECT_EQ(g_arrPublisher.lngRecordCount, 3);
  EXPECT_EQ(g_arrClassType.text(2, 0), QStringLiteral("P"));
  EXPECT_EQ(column(g_arrMoneyType, 0).value(0), QStringLiteral("CNY"));

  // A second start-up finds the row already there and must not add another.
  ASSERT_TRUE(start());
  EXPECT_EQ(rows("SELECT count(*) FROM publish_busi WHERE publ_code='QG01'"), QStringList{"1"});
}

TEST_P(AcqBaseDataStartUp, TheConfigurationFileIsReadAsTheProfileReaderReadsIt) {
  // A value of 300 bytes keeps 255, never half a character; an entry
  // without its colon ends the file there.
  const QString longValue = u8("长").repeated(149);
  config(("[INDEX FIELD]\r\n001=a:" + longValue.toStdString() +
          "\r\n[MARCINFO_NUM]\r\n001=12.5abc\r\n[FUND_TYPE]\r\n001=00001:购书\r\n"
          "[COLLECT_LEVEL]\r\n001=no colon\r\n[FIND_SAME]\r\n001=a:b:c\r\n[QIUGOU]\r\n001=QG02\r\n")
             .c_str());
  exec(u8("DELETE FROM money_type"));
  ASSERT_TRUE(start()) << askedTexts().join(u'|').toStdString();
  ASSERT_EQ(g_arrIndexField.size(), 1);
  EXPECT_EQ(g_arrIndexField[0].strPart2, u8("长").repeated(126));
  EXPECT_EQ(gbk::width(u8("a:") + g_arrIndexField[0].strPart2), 254);
  // "12.5abc" is read as its leading number, cut to a whole 12.
  EXPECT_EQ(g_intMarcInfoNum, 12);
  EXPECT_EQ(g_arrFundType.size(), 1);
  EXPECT_TRUE(g_arrCollectLevel.isEmpty());
  // This section and the vendor code have entries in the file, but they come after the one without
  // a colon and stay unread. With no code there is no vendor to insert, yet the start-up succeeds.
  EXPECT_TRUE(g_arrFindSame.isEmpty());
  EXPECT_TRUE(g_strWantedPublCode.isEmpty());
  EXPECT_EQ(rows("SELECT count(*) FROM publish_busi"), QStringList{"0"});
  // An empty currency table is no failure.
  EXPECT_EQ(g_arrMoneyType.lngRecordCount, 0);
  EXPECT_EQ(ended, 0);
}

TEST_P(AcqBaseDataStartUp, AnEmptyCodeInsertsNothingAndSettingsFallBack) {
  config("[QIUGOU]\r\n001=\r\n");
  {
    // The block ends the store's life before the start-up reads the settings.
    auto store = orvelt::userSettings();
    store->setValue(u8("Settings/AutoPropNo"), u8("abc"));
    store->setValue(u8("Settings/AutoBarcode"), u8("3"));
    store->setValue(u8("Settings/ProxyIp"), u8("10.0.0.1"));
    store->setValue(u8("Settings/UseProxy"), u8("1"));
  }
  ASSERT_TRUE(start()) << askedTexts().join(u'|').toStdString();
  EXPECT_EQ(rows("SELECT count(*) FROM publish_busi"), QStringList{"0"});
  // "abc" is no number, so the setting falls back to 0 and the rejected value is written to the
  // day's log, checked below. g_str092b was not stored and takes its default.
  EXPECT_EQ(g_intAutoPropNo, 0);
  EXPECT_EQ(g_intAutoBarcode, 3);
  EXPECT_EQ(g_strProxyIp, u8("10.0.0.1"));
  EXPECT_TRUE(g_blnUseProxy);
  EXPECT_EQ(g_str092b, u8("1"));
  QFile log(varGetSysValue(15).toString() + QDate::currentDate().toString("yyyy-MM-dd") +
            "_Log.log");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(gbk::decode(log.readAll()).contains(u8("AutoPropNo=\"abc\"")));
  {
    auto store = orvelt::userSettings();
    // Removes the group so later tests do not inherit these values.
    store->remove(u8("Settings"));
  }
}

TEST_P(AcqBaseDataStartUp, AFailingStepEndsTheStartUp) {
  config("[QIUGOU]\r\n001=QG03\r\n");
  // The vendor's insert refused: the failure is shown, then the start-up's
  // message.
  exec(u8("ALTER TABLE publish_busi RENAME COLUMN publ_email TO publ_mail"));
  EXPECT_FALSE(start());
  EXPECT_EQ(ended, 1);
  // Two messages: the insert's own failure first, then the general one.
  ASSERT_EQ(askedTexts().size(), 2) << askedTexts().join(u'|').toStdString();
  EXPECT_EQ(askedTexts().last(), kStartFailed);

  // A list query that fails: only the start-up's message.
  ScriptedPrompter::instance().clear();
  ended = 0;
  // The failed start-up leaves the test to reconnect before it can run SQL.
  LIB_DB_Connect();
  // With the column's name restored the vendor step works again, so the missing currency table is
  // the one cause of failure left. An empty table, by contrast, is accepted.
  exec(u8("ALTER TABLE publish_busi RENAME COLUMN publ_mail TO publ_email"));
  exec(u8("DROP TABLE money_type"));
  EXPECT_FALSE(start());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(askedTexts(), QStringList{kStartFailed});
}

INSTANTIATE_TEST_SUITE_P(Backends, AcqBaseDataStartUp,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
