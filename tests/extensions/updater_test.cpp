// The hand-off to the upgrade programs and the cloud portal: ver.ini, the
// automatic updater's start, the interactive updater's command line and
// environment, and the portal's address with its daily check value.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTest>

#include "common/environment.h"
#include "common/settingsregistry.h"
#include "extensions/core/updater.h"
#include "extensions/infocentre.h"
#include "extensionstest.h"
#include "platform/gbk.h"
#include "common/ui/filedialog.h"
#include "support/scriptedprompter.h"
#include "support/testenv.h"

using namespace orvelt::test;
using namespace orvelt::extensions;

namespace {

// Runs the updater and portal functions against a temporary program home and a helper program that
// writes its arguments and two environment values to a file. The tests first set the inputs, as
// lines in CFG/Site.ini, as the stored setting UpdateExcute or as rows in g_arrSysPara, then
// compare ver.ini, the helper's output or the returned address. Questions and file dialogs are
// answered by a script, so no window opens. The inputs are global to the process, which is why the
// fixture resets them around each test.
typSelectResult sysParas(const QList<QPair<int, QString>> &rows) {
  typSelectResult t;
  t.lngRecordCount = int(rows.size());
  t.intFieldCount = 2;
  t.arrCell = QVector<QVector<QVariant>>(2);
  // Each column starts with two heading entries, so the first parameter lands at index 2, while
  // lngRecordCount counts the parameters alone: two of them make columns of four entries.
  t.arrCell[0] << QString("sys_para_code") << QString("N");
  t.arrCell[1] << QString("sys_para_value") << QString("C");
  for (const auto &r : rows) {
    t.arrCell[0] << r.first;
    t.arrCell[1] << r.second;
  }
  return t;
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Updater : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    ScriptedPrompter::instance().clear();
    orvelt::saveSettingValue("UpdateExcute", QString());
    m_out = m_home.file("args.out");
    qputenv("ORVELT_TEST_ARGS_OUT", m_out.toUtf8());
    // The runner reads m_pick when the dialog is asked for, so a test can change the pick between
    // calls. It holds this, so TearDown() must remove it before the fixture is gone.
    orvelt::ui::setFileDialogRunner([this](QWidget *, const orvelt::ui::FileDialogRequest &r) {
      dialogs << r.title + "|" + r.filter;
      return orvelt::ui::FileDialogAnswer{m_pick, 1};
    });
  }
  void TearDown() override {
    qunsetenv("ORVELT_TEST_ARGS_OUT");
    orvelt::ui::setFileDialogRunner(nullptr);
    orvelt::saveSettingValue("UpdateExcute", QString());
    setCloudServerDate(nullptr);
    ScriptedPrompter::instance().clear();
    g_arrSysPara = {};
    g_arrPath.clear();
  }
  void site(const QByteArray &lines) { writeFile(m_home.file("CFG/Site.ini"), "[Site]\r\n" + lines); }
  QString verIni() const { return varGetSysValue(14).toString() + "Update/ver.ini"; }

  TempHome m_home{false};
  QString m_out, m_pick;
  QStringList dialogs;
};

TEST_F(Updater, RequestFileIsWrittenOnlyIntoAnExistingUpdateFolder) {
  site("AutoUpdateProgram=" + QByteArray(ORVELT_TEST_ARGS_PROGRAM) + "\r\n");
  // No folder: nothing written, nothing made, nothing started.
  EXPECT_EQ(intStartAutoUpdate("orvelt"), 0);
  EXPECT_FALSE(QFileInfo::exists(varGetSysValue(14).toString() + "Update"));
  // A start that must not happen cannot be waited for, so the helper gets 300 ms in which it would
  // have written its file.
  QTest::qWait(300);
  EXPECT_FALSE(QFileInfo::exists(m_out));

  ASSERT_TRUE(QDir().mkpath(varGetSysValue(14).toString() + "Update"));
  EXPECT_EQ(intStartAutoUpdate("orvelt"), 0);
  EXPECT_EQ(readAll(verIni()), "[sys]\r\nurl=/cloud\r\nlocVer=\r\nerror=0\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(m_out); }, 10000));
  EXPECT_EQ(readAll(m_out), "B004:-\nC002:-\n");  // started without arguments

  // Parameter 2 is the front of url, with /cloud added behind it, and parameter 99 is locVer;
  // without them the file above had url=/cloud and an empty locVer.
  g_arrSysPara = sysParas({{2, "http://srv/lib"}, {99, "5.6.1076"}});
  EXPECT_EQ(intStartAutoUpdate(systemModuleProgram()), 0);
  EXPECT_EQ(readAll(verIni()),
            "[sys]\r\nurl=http://srv/lib/cloud\r\nlocVer=5.6.1076\r\nerror=1\r\n");
}

// Only the revision is padded: 76 becomes 0076, 1076 stays, and the 5 and 6 before it are left
// alone.
TEST_F(Updater, EditionsCarryTheRevisionInFourDigits) {
  EXPECT_EQ(strUpdaterEditions("bm", 5, 6, 5), "editions=bm:5.6.0005");
  EXPECT_EQ(strUpdaterEditions("bm", 5, 6, 76), "editions=bm:5.6.0076");
  EXPECT_EQ(strUpdaterEditions("bm", 5, 6, 1076), "editions=bm:5.6.1076");
}

TEST_F(Updater, InteractiveUpdaterGetsThePasswordOnlyInItsEnvironment) {
  orvelt::saveSettingValue("UpdateExcute", QString(ORVELT_TEST_ARGS_PROGRAM));
  subRunUpdater("bm", nullptr, "W01", "s3cret");
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  // There is no wait before reading, so subRunUpdater() has to return only after the helper has
  // written its file.
  const QString out = QString::fromUtf8(readAll(m_out));
  EXPECT_EQ(out, "arg:W01\narg:" + updaterArguments("W01", "bm").value(1) + "\nB004:-\nC002:s3cret\n");
  EXPECT_FALSE(out.section("B004", 0, 0).contains("s3cret"));
}

TEST_F(Updater, MissingUpdaterAsksAndKeepsOnlyAnExecutablePick) {
  orvelt::saveSettingValue("UpdateExcute", m_home.file("gone"));
  writeFile(m_home.file("notes.txt"), "not a program");
  struct Case {
    orvelt::PromptAnswer answer;
    QString pick;
    bool runs;
    QString stored;
  };
  // The order matters: the first three cases leave the missing path stored, and the last stores a
  // program that exists, after which no question would be asked.
  const Case cases[] = {
      {orvelt::AnswerYes, "", false, m_home.file("gone")},
      {orvelt::AnswerYes, m_home.file("notes.txt"), false, m_home.file("gone")},
      {orvelt::AnswerNo, "", false, m_home.file("gone")},
      {orvelt::AnswerYes, ORVELT_TEST_ARGS_PROGRAM, true, ORVELT_TEST_ARGS_PROGRAM},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pick.toStdString());
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(c.answer);
    QFile::remove(m_out);
    m_pick = c.pick;
    subRunUpdater("bm", nullptr, "W01", "pw");
    ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
    EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.text,
              u8("没有找到默认的智能升级程序，是否选择新的升级程序文件？"));
    EXPECT_EQ(QFileInfo::exists(m_out), c.runs);
    EXPECT_EQ(orvelt::storedSettingValue("UpdateExcute").toString(), c.stored);
  }
  EXPECT_EQ(dialogs.value(0), u8("选择升级执行程序|执行程序|*"));
}

TEST_F(Updater, PortalAddressCarriesTheNameAndTheDailyCheckValue) {
  const QByteArray word = "QZ_CLOUD_CLIENT_ABC";
  site("CloudClientWord=" + word + "\r\n");
  setCloudServerDate([] { return QString("2026-12-16 10:11:12"); });
  EXPECT_EQ(strCloudPortalAddress(), "");  // no portal set: nothing to open

  struct Case {
    const char *name, *kept, *encoded;
  };
  // 图书馆 is taken out wherever it stands in the name, and what is left is percent-encoded byte by
  // byte in UTF-8, plain letters too, so A becomes %41.
  const Case cases[] = {
      {"AB", "AB", "%41%42"},
      {"AB图书馆", "AB", "%41%42"},
      {"市图书馆分馆", "市分馆", "%E5%B8%82%E5%88%86%E9%A6%86"},
      {"", "", ""},
  };
  site("CloudClientWord=" + word + "\r\nCloudPortal=https://cloud.example\r\n");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_arrSysPara = sysParas({{1, u8(c.name)}});
    EXPECT_EQ(strCloudLibName(), c.encoded);
    // The digest is taken over the GBK bytes of client word, shortened name and date without
    // dashes or time; UTF-8 would give another value for a Chinese name.
    const QByteArray digest =
        QCryptographicHash::hash(gbk::encode(QString(word) + u8(c.kept) + "20261216"),
                                 QCryptographicHash::Md5)
            .toHex();
    // Only seven of the 32 hex digits are used, those at index 3 to 9.
    EXPECT_EQ(strCloudCheckValue(), QString::fromLatin1(digest.mid(3, 7)));
    EXPECT_EQ(strCloudPortalAddress(), QString("https://cloud.example/qzcloud/visit.action?name=") +
                                           c.encoded + "&crc=" + strCloudCheckValue());
  }
}

}  // namespace
