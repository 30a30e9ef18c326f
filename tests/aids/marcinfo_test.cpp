// The record's type dialog driven by its keys, over the four-character
// answer both its openers read, and the batch change of the batch windows
// on both databases: what a blank keeps, which records a batch holds, the
// log row, and a failing statement that changes nothing.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QtTest/QTest>

#include "aids/core/marcinfo.h"
#include "aids/frmchangemarcinfo.h"
#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/u8.h"
#include "common/windowglobals.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/whenmodal.h"

using namespace orvelt::aids;
using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;
using orvelt::test::whenModalShown;

namespace {

// The document types the dialog lists: code, name.
void setDocTypes(const QVector<QPair<QString, QString>> &rows) {
  typSelectResult t;
  t.intFieldCount = 2;
  t.lngRecordCount = int(rows.size());
  t.arrCell = {{"doc_type_code", 10}, {"doc_type_name", 10}};
  for (const auto &[code, name] : rows) {
    t.arrCell[0] << code;
    t.arrCell[1] << name;
  }
  g_arrDocType = t;
}

class ChangeMarcInfo : public testing::Test {
 protected:
  void SetUp() override {
    keep = g_arrDocType;
    setDocTypes({{"11", u8("中文图书")}, {"12", u8("外文图书")}, {"21", u8("中文期刊")}});
  }
  void TearDown() override { g_arrDocType = keep; }
  typSelectResult keep;
};

TEST(MarcInfoText, PresetsAndAnswers) {
  struct Case {
    const char *input;
    int item;
    const char *code;
    bool opac;
  };
  for (const Case &c : {Case{"", -1, "", true}, Case{"C111", 0, "11", true},
                        Case{"U120", 1, "12", false}, Case{"c  1", 2, "  ", true},
                        Case{"u990", 3, "99", false}, Case{"X11", -1, "11", true},
                        Case{"C0", 0, "0", false}, Case{"C01 ", 0, "01", true}}) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(intMarcTypeItemOf(c.input), c.item);
    EXPECT_EQ(strDocTypeCodeOf(c.input), c.code);
    EXPECT_EQ(blnOpacOf(c.input), c.opac);
  }
  EXPECT_EQ(strMarcInfoText(-1, QString(), true), "   1");
  EXPECT_EQ(strMarcInfoText(3, "21", false), "u210");
  // A code of another length still leaves the flag at the fourth place.
  EXPECT_EQ(strMarcInfoText(0, "1", true), "C1 1");
  EXPECT_EQ(strMarcInfoText(1, "123", true), "U121");
}

TEST_F(ChangeMarcInfo, AnEmptyPresetChoosesNothingAndOkGivesBlanks) {
  QString seen;
  whenModalShown<frmChangeMarcInfo>([&](frmChangeMarcInfo *d) {
    seen = d->windowTitle() + u'|' + QString::number(d->cboMarcType->currentIndex()) + u'|' +
           QString::number(d->cboDocType->currentIndex()) + u'|' +
           (d->chkOpac->isChecked() ? "1" : "0") + u'|' + d->cboMarcType->itemText(3) + u'|' +
           d->cboDocType->itemText(2);
    QTest::keyClick(d, Qt::Key_Return);
  });
  g_strDlgResult.clear();
  EXPECT_EQ(strChangeMarcInfo(nullptr), "   1");
  EXPECT_EQ(seen, u8("更改MARC基本信息|-1|-1|1|US规范|中文期刊"));
}

TEST_F(ChangeMarcInfo, ThePresetIsShownAndTheChoiceAnswered) {
  struct Case {
    const char *input;
    int item, doc;
    bool opac;
  };
  // A code the table lacks chooses no type; only a last "0" unticks.
  for (const Case &c : {Case{"U120", 1, 1, false}, Case{"C991", 0, -1, true},
                        Case{"c21", 2, 2, true}, Case{"u11 ", 3, 0, true}}) {
    SCOPED_TRACE(c.input);
    int item = -9, doc = -9;
    bool opac = false;
    whenModalShown<frmChangeMarcInfo>([&](frmChangeMarcInfo *d) {
      item = d->cboMarcType->currentIndex();
      doc = d->cboDocType->currentIndex();
      opac = d->chkOpac->isChecked();
      d->cmdOK->click();
    });
    g_strDlgResult = c.input;
    const QString answer = strChangeMarcInfo(nullptr);
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(doc, c.doc);
    EXPECT_EQ(opac, c.opac);
    if (c.doc < 0) {
      EXPECT_EQ(answer.mid(1, 2), "  ");
    }
  }
  // Chosen by keys: the type list, the document type, the box unticked.
  whenModalShown<frmChangeMarcInfo>([&](frmChangeMarcInfo *d) {
    // Focus moves only in the active window, which a loaded machine may
    // not have made it yet.
    for (int i = 0; i < 400 && !d->isActiveWindow(); ++i) QTest::qWait(5);
    d->cboMarcType->setFocus();
    QTest::keyClick(d->cboMarcType, Qt::Key_Down);
    QTest::keyClick(d->cboMarcType, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), d->cboDocType);
    QTest::keyClick(d->cboDocType, Qt::Key_Down);
    QTest::keyClick(d->cboDocType, Qt::Key_Down);
    d->chkOpac->setFocus();
    QTest::keyClick(d->chkOpac, Qt::Key_Space);
    QTest::keyClick(d->chkOpac, Qt::Key_Return);
  });
  g_strDlgResult = "C111";
  EXPECT_EQ(strChangeMarcInfo(nullptr), "U210");
}

TEST_F(ChangeMarcInfo, EnterOnCancelAndTheCloseBox) {
  whenModalShown<frmChangeMarcInfo>([&](frmChangeMarcInfo *d) {
    d->cmdCancel->setFocus();
    QTest::keyClick(d->cmdCancel, Qt::Key_Return);
  });
  g_strDlgResult = "C111";
  EXPECT_EQ(strChangeMarcInfo(nullptr), "");
  // The close box and Esc leave what the opener put there: the record
  // window's own values, a batch's "".
  for (const char *input : {"U120", ""}) {
    for (bool esc : {false, true}) {
      SCOPED_TRACE(std::string(input) + (esc ? " Esc" : " close box"));
      whenModalShown<frmChangeMarcInfo>([&](frmChangeMarcInfo *d) {
        d->cboMarcType->setCurrentIndex(2);
        esc ? QTest::keyClick(d->cboDocType, Qt::Key_Escape) : (void)d->close();
      });
      g_strDlgResult = input;
      EXPECT_EQ(strChangeMarcInfo(nullptr), input);
    }
  }
}

// ---------------------------------------------------------------------------
// The batch change

class BatchMarcInfo : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    g_strWorkerNo = QStringLiteral("ROOT");
    ScriptedPrompter::instance().clear();
    // Records 1-4: 1 and 2 in hand-over batch H1, 3 in H2; copies of 2 and
    // 3 in retrospective batch R1, the one of 4 there accepted already.
    for (int i = 1; i <= 4; ++i)
      exec(QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type, doc_type_code, opac_flag) "
                          "VALUES ('%1', 'C', '11', '1')")
               .arg(no(i)));
    for (auto [rec, batch] : {std::pair{1, "H1"}, {2, "H1"}, {3, "H2"}})
      exec(QStringLiteral("INSERT INTO transfer_doc (chk_batch_no, marc_rec_no, move_batch) "
                          "VALUES ('C1', '%1', '%2')")
               .arg(no(rec), batch));
    exec(QStringLiteral("INSERT INTO indi_acct (prop_no, marc_rec_no, move_batch) VALUES "
                        "('P2', '%1', 'R1')")
             .arg(no(2)));
    exec(QStringLiteral("INSERT INTO indi_acct (prop_no, marc_rec_no, move_batch, chk_batch_no) "
                        "VALUES ('P3', '%1', 'R1', '')")
             .arg(no(3)));
    exec(QStringLiteral("INSERT INTO indi_acct (prop_no, marc_rec_no, move_batch, chk_batch_no) "
                        "VALUES ('P4', '%1', 'R1', 'C9')")
             .arg(no(4)));
  }
  void TearDown() override { db.reset(); }
  static QString no(int i) { return QStringLiteral("%1").arg(i, 10, 10, QChar(u'0')); }
  void exec(const QString &sql) {
    g_strSQL = sql;
    ASSERT_EQ(LIB_DB_Execute(g_strSQL, 0), 0) << g_strErrText.toStdString();
  }
  // Each record's type, document type and flag.
  QStringList heads() {
    typSelectResult r;
    EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT marc_type, doc_type_code, opac_flag FROM "
                                           "marc ORDER BY marc_rec_no"),
                            r),
              0);
    QStringList out;
    for (int i = 0; i < r.lngRecordCount; ++i) out << r.text(0, i) + r.text(1, i) + r.text(2, i);
    return out;
  }
  QStringList logs() {
    typSelectResult r;
    EXPECT_EQ(LIB_DB_Select(QStringLiteral("SELECT log_type, wkr_no, data1, data2 FROM log_detl "
                                           "ORDER BY data2"),
                            r),
              0);
    QStringList out;
    for (int i = 0; i < r.lngRecordCount; ++i)
      out << QStringList{r.text(0, i), r.text(1, i), r.text(2, i), r.text(3, i)}.join(u'|');
    return out;
  }
  void fault() {
    if (GetParam() == Backend::SQLite) {
      exec("CREATE TRIGGER fault BEFORE UPDATE ON marc BEGIN SELECT RAISE(ABORT, 'injected'); "
           "END");
    } else {
      exec(
          "CREATE OR REPLACE FUNCTION fault_fn() RETURNS trigger LANGUAGE plpgsql AS "
          "$$BEGIN RAISE EXCEPTION 'injected'; END$$");
      exec("CREATE TRIGGER fault BEFORE UPDATE ON marc FOR EACH ROW EXECUTE FUNCTION fault_fn()");
    }
  }
  std::unique_ptr<orvelt::test::TestDatabase> db;
};

TEST_P(BatchMarcInfo, BlanksKeepAndTheFlagIsAlwaysSet) {
  qint64 changed = -1;
  // A hand-over batch: its transfer_doc records, the type letter kept.
  ASSERT_EQ(intChangeBatchMarcInfo(MarcInfoBatch::HandOver, "H1", " 120", &changed), 0);
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(heads(), (QStringList{"C120", "C120", "C111", "C111"}));
  // A retrospective batch: its unaccepted copies' records (NULL or ''),
  // the document type kept.
  ASSERT_EQ(intChangeBatchMarcInfo(MarcInfoBatch::Retrospective, "R1", "U  1", &changed), 0);
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(heads(), (QStringList{"C120", "U121", "U111", "C111"}));
  EXPECT_EQ(logs(), (QStringList{u8("20020|ROOT|交接批次|H1"), u8("20020|ROOT|回溯批次|R1")}));
  // Cancelled: nothing at all.
  ASSERT_EQ(intChangeBatchMarcInfo(MarcInfoBatch::HandOver, "H2", "", &changed), 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(heads(), (QStringList{"C120", "U121", "U111", "C111"}));
  EXPECT_EQ(logs().size(), 2);
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

TEST_P(BatchMarcInfo, AFailureIsReportedAndChangesNothing) {
  fault();
  qint64 changed = -1;
  EXPECT_EQ(intChangeBatchMarcInfo(MarcInfoBatch::HandOver, "H1", "U210", &changed), -1);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(heads(), (QStringList{"C111", "C111", "C111", "C111"}));
  EXPECT_TRUE(logs().isEmpty());
  const auto &asked = ScriptedPrompter::instance().asked;
  ASSERT_EQ(asked.size(), 1);
  // The central reporter's message: the failure went to the log file.
  EXPECT_TRUE(asked[0].request.text.contains(u8("数据库操作失败")))
      << asked[0].request.text.toStdString();
}

TEST_P(BatchMarcInfo, TheDialogThenTheChange) {
  // Cancel changes nothing; OK with only the flag changed sets only it.
  whenModalShown<frmChangeMarcInfo>([&](frmChangeMarcInfo *d) { d->cmdCancel->click(); });
  EXPECT_EQ(intChangeBatchMarcInfoDialog(nullptr, MarcInfoBatch::HandOver, "H2"), 0);
  QString preset = "x";
  whenModalShown<frmChangeMarcInfo>([&](frmChangeMarcInfo *d) {
    preset = QString::number(d->cboMarcType->currentIndex()) +
             QString::number(d->cboDocType->currentIndex());
    d->chkOpac->setChecked(false);
    d->cmdOK->click();
  });
  qint64 changed = 0;
  g_strDlgResult = "C111";
  EXPECT_EQ(intChangeBatchMarcInfoDialog(nullptr, MarcInfoBatch::HandOver, "H2", &changed), 1);
  EXPECT_EQ(preset, "-1-1");
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(heads(), (QStringList{"C111", "C111", "C110", "C111"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, BatchMarcInfo,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
