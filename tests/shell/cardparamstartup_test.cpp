// The card and spine-label defaults at start-up, with the real loader
// installed as the program installs it, and the main window's two card
// parameter commands.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPointer>

#include "common/db.h"
#include "common/session.h"
#include "common/u8.h"
#include "platform/settings.h"
#include "printing/core/cardparams.h"
#include "shell/frmbmlogo.h"
#include "shell/frmmain.h"
#include "shell/resetservices.h"
#include "shell/startup.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

namespace {

QStringList askedTexts() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked) out << a.request.text;
  return out;
}

// A temporary home with the shipped card files, a test database, and the
// loader installed as the program installs it; the end is recorded.
class StartUpWithCards {
 protected:
  // The card parameters are one store for the whole process. The current ones are saved, then
  // replaced by a fresh store, so values seen after start() were loaded by it.
  void setUpFor(Backend backend) {
    db = std::make_unique<orvelt::test::TestDatabase>(backend);
    ASSERT_TRUE(db->ok());
    ScriptedPrompter::instance().clear();
    saved = cardParams();
    cardParams() = CardParamStore{};
    orvelt::test::resetShellServices();
    orvelt::shell::setDesktop(
        std::make_unique<orvelt::test::EndRecordingDesktop>([this] { ++ended; }));
    struct ComposeParam : orvelt::ui::NoOptionsAndPrinting {
      int loadComposeParam() override { return int(intLoadComposeParam()); }
    };
    orvelt::ui::setOptionsAndPrinting(std::make_unique<ComposeParam>());
    // The module's initialised state also outlives a test. It is reset here because the tests use
    // it to tell whether start-up got that far.
    orvelt::shell::resetCataModuleForTests();
    g_frmMainRef.clear();
  }
  void tearDown() {
    orvelt::test::resetShellServices();
    // A successful login leaves the main window open with the test to delete it. After a failed
    // start-up the reference is null and the delete does nothing.
    delete g_frmMainRef.data();
    cardParams() = saved;
    ScriptedPrompter::instance().clear();
  }
  void start() {
    QFile f(home.file(u8("orvelt.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[LIB-DATA]\r\nLIB_SERVER=LOCAL\r\n\r\n[LOCAL]\r\nDSN=" + db->dsn().toUtf8() +
            "\r\nUID=\r\nPWD=\r\n");
    f.close();
    LIB_DB_Close();
    // The second argument logs the worker in, so this run goes past the login face to the main
    // window.
    Main({u8("--admin-password=Adm1nPass"), u8("root/Adm1nPass")});
    // No event loop runs here, so objects released with deleteLater() would stay alive. This
    // delivers their deletion now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Overwrites one shipped card file in the temporary home; the others stay as they are. It must
  // be called before start(), which reads them.
  void putCardFile(const char *name, const QByteArray &bytes) {
    QFile f(home.file(u8("CFG/BM/CardParam/") + u8(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }

  int ended = 0;
  orvelt::test::TempHome home;
  std::unique_ptr<orvelt::test::TestDatabase> db;
  CardParamStore saved;
};

// The shared set-up is a plain class and not a gtest fixture, so this fixture and the broken-file
// one can use it although their parameter types differ.
class CardParamStartUp : public testing::TestWithParam<Backend>, protected StartUpWithCards {
 protected:
  void SetUp() override { setUpFor(GetParam()); }
  void TearDown() override { tearDown(); }
};

TEST_P(CardParamStartUp, TheShippedDefaultsPassStartUpAndLogin) {
  start();
  EXPECT_EQ(ended, 0);
  EXPECT_TRUE(askedTexts().isEmpty()) << askedTexts().join(u'|').toStdString();
  EXPECT_TRUE(g_frmMainRef);
  EXPECT_TRUE(orvelt::shell::cataModuleInitialised());
  const CardParamStore &live = cardParams();
  EXPECT_EQ(live.cardBase.g_intCardLines, 24);
  EXPECT_EQ(live.cardBase.g_arrCardKindName[4], u8("丛书片"));
  ASSERT_EQ(live.cardFields.g_arrCardFieldParam[0].size(), 6u);
  // The first index picks the card format: the field list at 0 was counted above, and this is the
  // one at 1.
  EXPECT_EQ(live.cardFields.g_arrCardFieldParam[1][0].arrSection[0].strSectionName,
            u8("USsection01"));
  EXPECT_EQ(live.g_typBookMarkParam.arrPrintItem[1].intPrint, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, CardParamStartUp,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

struct BrokenDefault {
  const char *name;
  const char *file;
  const char *bytes;
};
// Each row damages one file of the chain: the file naming the other two, the base file, and the
// field file, whose paragraph is not a number. The tests pick a row by its index, so a new row
// also needs its index in the instantiation below.
const BrokenDefault kBroken[] = {
    {"TwoLines", "BM_ComposeParam", "card.inb\r\ncard.inf\r\n"},
    {"BaseFileFails", "card.inb", "[BaseParam]\r\nLine=24\r\n"},
    {"FieldFileFails", "card.inf", "[CNMARCParam]\r\nparagraph=x\r\n"},
};

class BrokenCardDefault : public testing::TestWithParam<std::tuple<Backend, int>>,
                          protected StartUpWithCards {
 protected:
  void SetUp() override { setUpFor(std::get<0>(GetParam())); }
  void TearDown() override { tearDown(); }
};

TEST_P(BrokenCardDefault, EndsStartUpWithTheMessage) {
  const BrokenDefault &c = kBroken[std::get<1>(GetParam())];
  putCardFile(c.file, c.bytes);
  start();
  EXPECT_EQ(ended, 1);
  // Looks for the message among those shown, since the failing load may show its own first.
  EXPECT_TRUE(askedTexts().contains(u8("系统初始化出错，启动失败！")))
      << askedTexts().join(u'|').toStdString();
  // Start-up must stop before the cataloguing module is initialised, even though login details
  // were supplied.
  EXPECT_FALSE(orvelt::shell::cataModuleInitialised());
}

// Two backends times three rows give six tests.
INSTANTIATE_TEST_SUITE_P(Backends, BrokenCardDefault,
                         testing::Combine(testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                          testing::Values(0, 1, 2)),
                         [](const testing::TestParamInfo<std::tuple<Backend, int>> &info) {
                           // Builds names such as "SQLite_TwoLines". gtest takes letters, digits
                           // and underscores here, so the names in kBroken must keep to those.
                           return std::string(std::get<0>(info.param) == Backend::SQLite
                                                  ? "SQLite"
                                                  : "PostgreSQL") +
                                  "_" + kBroken[std::get<1>(info.param)].name;
                         });

// The two commands of the main window: right 2016, then the dialog.
class CardParamCommands : public testing::Test {
 protected:
  void SetUp() override {
    auto s = orvelt::userSettings();
    s->clear();
    s->sync();
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
    // The worker number is a global that the test changes; TearDown puts it back and empties the
    // rights.
    savedWorker = g_strWorkerNo;
  }
  void TearDown() override {
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
    g_strWorkerNo = savedWorker;
    g_arrRights = {};
  }
  QString savedWorker;
};

TEST_F(CardParamCommands, OpenTheDialogsOnlyWithTheRight) {
  QStringList opened;
  QList<QWidget *> parents;
  // A local class cannot use the test's variables directly, so it gets references to the two
  // lists. They are declared before it is installed and must live as long as it can be called.
  struct CardDialogs : orvelt::ui::NoOptionsAndPrinting {
    QStringList &opened;
    QList<QWidget *> &parents;
    CardDialogs(QStringList &o, QList<QWidget *> &p) : opened(o), parents(p) {}
    void showCardBaseParam(QWidget *p) override {
      opened << u8("base");
      parents << p;
    }
    void showCardFieldParam(QWidget *p) override {
      opened << u8("field");
      parents << p;
    }
  };
  orvelt::ui::setOptionsAndPrinting(std::make_unique<CardDialogs>(opened, parents));
  frmMain w;
  g_strWorkerNo = u8("W001");
  // An ordinary worker without rights: both commands are refused, each with one message, and no
  // dialog opens.
  g_arrRights = {};
  w.mnuCardBaseParam_Click();
  w.mnuCardFieldParam_Click();
  EXPECT_TRUE(opened.isEmpty());
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 2);

  // The rights are still empty, so it is the worker number ROOT alone that lets both commands
  // through.
  g_strWorkerNo = u8("ROOT");
  ScriptedPrompter::instance().clear();
  w.mnuCardBaseParam_Click();
  w.mnuCardFieldParam_Click();
  EXPECT_EQ(opened, (QStringList{u8("base"), u8("field")}));
  // Both dialogs get the main window as their parent.
  EXPECT_EQ(parents, (QList<QWidget *>{&w, &w}));
  EXPECT_TRUE(askedTexts().isEmpty());

  // Without the printing windows installed nothing opens, and nothing is said.
  orvelt::test::resetShellServices();
  w.mnuCardBaseParam_Click();
  // Still the two openings from before: the reset removed the recording dialogs, and the command
  // falls through to the default that opens nothing.
  EXPECT_EQ(opened.size(), 2);
  EXPECT_TRUE(askedTexts().isEmpty());
  // Queues an answer in case closing the window asks for confirmation.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w.close();
}

}  // namespace
