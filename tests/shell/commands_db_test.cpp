// The main window's commands against a real database, on SQLite and on
// PostgreSQL: the failed uploads listed and deleted per worker, and the
// re-login as another worker.

#include <QTimer>

#include "commandsupport.h"
#include "common/db.h"
#include "marc/hitlist.h"
#include "shell/frmbmlogo.h"
#include "shell/logincheck.h"
#include "shell/passwordpolicy.h"
#include "shell/resetservices.h"
#include "support/testdb.h"

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

namespace {

// Runs every test once per backend. Each test builds its own database with three records and five
// failed-upload rows: three of W1, one of W2 and one of O'K. The members are declared so that the
// window goes first, then the recorders, then the database.
class CommandsDb : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    orvelt::userSettings()->clear();
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
    g_strWorkerNo = QStringLiteral("W1");
    for (const char *no : {"0000000001", "0000000002", "0000000003"})
      exec(QString("INSERT INTO marc (marc_rec_no, marc_type, doc_type_code, m_title) VALUES "
                   "('%1', 'C', '01', 'T%1')")
               .arg(no));
    // W1's first two rows are the same on purpose: three rows over two records, so a list by
    // record (2) and a delete by row (3 of 5) can be told apart.
    for (const auto &[no, worker] : {std::pair{"0000000001", "W1"},
                                     {"0000000001", "W1"},
                                     {"0000000002", "W1"},
                                     {"0000000003", "W2"},
                                     {"0000000003", "O'K"}})
      exec(QString("INSERT INTO upload_err_lst (marc_rec_no, db_name, err_msg, upload_date, "
                   "wkr_no) VALUES ('%1', 'CALIS', 'refused', '2026-05-06', %2)")
               .arg(no, strSqlQuote(QString::fromLatin1(worker))));
    // The recorders go in after the services are reset and before the window exists, so that the
    // window meets them from its first step on.
    rec.install();
    w = std::make_unique<frmMain>();
    w->pInitialize();
  }
  void TearDown() override {
    ScriptedPrompter::instance().clear();
    // Closing the window asks a question; the answer waiting here lets the close go through. The
    // window must be gone before the services are reset.
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w->close();
    w.reset();
    orvelt::test::resetShellServices();
    ScriptedPrompter::instance().clear();
  }
  // A failed ASSERT leaves only this helper: the test is marked as failed, but the caller runs on.
  void exec(const QString &sql) { ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString(); }
  // One entry per row, not per worker, so the untouched seed gives five. text() takes the column
  // first, then the row.
  QStringList workersLeft() {
    typSelectResult r;
    EXPECT_EQ(LIB_DB_Select("SELECT wkr_no FROM upload_err_lst ORDER BY wkr_no", r), 0);
    QStringList out;
    for (int i = 0; i < r.lngRecordCount; ++i) out << r.text(0, i);
    return out;
  }
  // The prompter is shared by the whole program, so this gives the texts shown since its last
  // clear().
  QStringList boxes() const {
    QStringList t;
    for (const auto &a : ScriptedPrompter::instance().asked) t << a.request.text;
    return t;
  }

  std::unique_ptr<orvelt::test::TestDatabase> db;
  cmdtest::Recorders rec;
  std::unique_ptr<frmMain> w;
};

TEST_P(CommandsDb, TheFailedUploadsOfTheWorkerOpenInARecordWindow) {
  w->cmdBar_ItemClick("mnuInternetReUpload");
  ASSERT_EQ(rec.opened.size(), 1);
  const auto &r = rec.opened[0];
  EXPECT_EQ(r.title, QStringLiteral("【MARC】CALIS上载不成功记录"));
  EXPECT_EQ(r.loadMode, 0);
  EXPECT_EQ(r.kind, 0);
  // Two, not three: record 0000000001 failed twice for W1 but is listed once.
  ASSERT_EQ(r.resultList.lngRecordCount, 2);
  QStringList numbers{r.resultList.text(0, 0), r.resultList.text(0, 1)};
  // The order of the rows is no part of the test, so they are sorted before the comparison.
  numbers.sort();
  EXPECT_EQ(numbers, (QStringList{"0000000001", "0000000002"}));
  EXPECT_EQ(g_arrHitList.size(), 3);  // the two rows and the spare one
  EXPECT_TRUE(boxes().isEmpty());

  // A worker whose number holds an apostrophe reads only their own rows.
  g_strWorkerNo = "O'K";
  // Emptied so that the count below is of this command's windows alone.
  rec.opened.clear();
  w->cmdBar_ItemClick("mnuInternetReUpload");
  ASSERT_EQ(rec.opened.size(), 1);
  EXPECT_EQ(rec.opened[0].resultList.lngRecordCount, 1);

  // W9 has no rows, so no window opens. The boxes were not cleared since the start, so the one
  // text below also shows that the O'K run said nothing.
  g_strWorkerNo = "W9";
  rec.opened.clear();
  w->cmdBar_ItemClick("mnuInternetReUpload");
  EXPECT_TRUE(rec.opened.isEmpty());
  EXPECT_EQ(boxes(), QStringList{QString::fromUtf8("没有找到符合条件的记录。")});
}

TEST_P(CommandsDb, DeletingFailedUploadsTakesOnlyTheWorkersRowsAndNoneOnCancel) {
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  w->cmdBar_ItemClick("mnuInternetDelUpload");
  EXPECT_EQ(boxes(), QStringList{QString::fromUtf8("确定删除不成功记录？")});
  EXPECT_EQ(workersLeft().size(), 5);

  // Drops the cancelled question, so that the single box expected below belongs to the second run.
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->cmdBar_ItemClick("mnuInternetDelUpload");
  // Three of the five rows were W1's; the two left come in the order of the query, O'K before W2.
  EXPECT_EQ(workersLeft(), (QStringList{"O'K", "W2"}));
  EXPECT_EQ(boxes().size(), 1);  // success says nothing
  EXPECT_EQ(g_intDbRet, 0);
}

// The DELETE itself goes through and only the commit is refused, so the command has to notice the
// failure there, and the rows have to be back afterwards.
TEST_P(CommandsDb, ADeleteWhoseCommitFailsIsReportedAndDeletesNothing) {
  // A row elsewhere that still needs one of the worker's rows, checked only
  // at the commit.
  exec("DELETE FROM upload_err_lst WHERE marc_rec_no = '0000000001'");
  // The two equal rows of 0000000001 would break the unique index below, so both are removed and
  // one is put back. Four rows are left, two of them W1's.
  exec("INSERT INTO upload_err_lst VALUES ('0000000001', 'CALIS', 'refused', '2026-05-06', 'W1')");
  // A foreign key can refer only to columns that are unique together, so the index must exist
  // before a row uses the key.
  exec(
      "CREATE UNIQUE INDEX upload_err_test_uk ON upload_err_lst (marc_rec_no, wkr_no, db_name, "
      "upload_date, err_msg)");
  // Without DEFERRABLE INITIALLY DEFERRED the DELETE would be refused at once and the commit never
  // tried.
  exec(
      "CREATE TABLE upload_err_test (marc_rec_no VARCHAR(20), wkr_no VARCHAR(20), "
      "db_name VARCHAR(40), upload_date VARCHAR(20), err_msg VARCHAR(64), "
      "CONSTRAINT FK_UPLOAD_TEST FOREIGN KEY (marc_rec_no, wkr_no, db_name, upload_date, err_msg) "
      "REFERENCES upload_err_lst (marc_rec_no, wkr_no, db_name, upload_date, err_msg) "
      "DEFERRABLE INITIALLY DEFERRED)");
  exec("INSERT INTO upload_err_test VALUES ('0000000001', 'W1', 'CALIS', '2026-05-06', 'refused')");
  const QStringList before = workersLeft();
  // One answer is for the question, the other for the message about the failure.
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->cmdBar_ItemClick("mnuInternetDelUpload");
  EXPECT_EQ(g_intDbRet, -1);
  EXPECT_EQ(workersLeft(), before);
  EXPECT_GE(boxes().size(), 2);  // the question, then the failure
}

TEST_P(CommandsDb, AReloginAsAnotherWorkerShowsThatWorker) {
  const QString host = strGetComputerName().toUpper();
  // The password is stored in the form that strStoredPasswordForm() gives, while the login window
  // below is given the plain one.
  exec(QString("INSERT INTO lib_worker (wkr_no, password, wkr_flag) VALUES ('W2', %1, '1')")
           .arg(strSqlQuote(strStoredPasswordForm("second-pw"))));
  exec("INSERT INTO user_auth_lst VALUES ('W2', '2000')");
  exec(QString("INSERT INTO user_comp_lst VALUES ('W2', %1)").arg(strSqlQuote(host)));
  exec(QString("INSERT INTO loca_comp_lst VALUES (%1, 'L1')").arg(strSqlQuote(host)));
  // Replaces the recorder, whose menuRelogin() would only log the call and return false; here the
  // real login window has to open.
  orvelt::shell::setDesktop(std::make_unique<orvelt::shell::SystemDesktop>());
  const QString library = varGetSysPara(1).toString();
  bool faceShown = false;
  // Queued before the command is sent, because the command holds the test until the login window
  // is done. The window's own event loop runs this.
  QTimer::singleShot(0, [&] {
    for (QWidget *top : QApplication::topLevelWidgets()) {
      auto *login = qobject_cast<frmBMLogo *>(top);
      if (!login || !login->isVisible()) continue;
      faceShown = login->mode() == QString::fromUtf8("登录") &&
                  login->lblStatus->text() == QString::fromUtf8("用户重新登录") &&
                  login->cboUser->isEnabled();
      login->cboUser->setEditText("W2");
      login->txtPwd->setText("second-pw");
      // The login may destroy the window; the QPointer is then null and close() is not called on a
      // dead object.
      QPointer<frmBMLogo> open(login);
      login->cmdLogin_Click();
      if (open) open->close();  // a refused login ends the test, not the run
    }
  });
  w->cmdBar_ItemClick("mnuLogin");
  // Noted while the window was open, since it is gone by now. It stays false if no visible login
  // window was found.
  EXPECT_TRUE(faceShown);
  EXPECT_EQ(g_strWorkerNo, "W2");
  EXPECT_EQ(w->statusPanelText(), library + " - W2");

  // A wrong password: the window stays until it is closed, and nothing changes.
  QTimer::singleShot(0, [&] {
    for (QWidget *top : QApplication::topLevelWidgets()) {
      auto *login = qobject_cast<frmBMLogo *>(top);
      if (!login || !login->isVisible()) continue;
      login->cboUser->setEditText("W1");
      login->txtPwd->setText("wrong");
      QPointer<frmBMLogo> open(login);
      login->cmdLogin_Click();
      if (open) open->close();
    }
  });
  w->cmdBar_ItemClick("mnuLogin");
  EXPECT_EQ(g_strWorkerNo, "W2");
  EXPECT_EQ(w->statusPanelText(), library + " - W2");
}

INSTANTIATE_TEST_SUITE_P(Backends, CommandsDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
