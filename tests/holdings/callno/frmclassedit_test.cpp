// The row editor of the class-serial table, on SQLite and PostgreSQL.

#include "holdings/callno/frmclassedit.h"
#include "callnotest.h"
#include "support/faultvfs.h"

using namespace orvelt::test;

namespace {

// The columns come in the order of the inserts, and sorting by the four key columns makes the
// expected lists independent of storage order. A prefix or postfix left empty reads as "~" in
// these rows.
const char *const kSerials =
    "SELECT grp_code, doc_type_code, cls_id, cls_no, class_prefix, max_serial, postfix "
    "FROM max_class_serial ORDER BY grp_code, doc_type_code, cls_id, cls_no";

class ClassEdit : public CallNoDb {
 protected:
  // The base fixture goes first because exec needs its database. The seeded row is the one the
  // tests below collide with, change or expect to find untouched.
  void SetUp() override {
    CallNoDb::SetUp();
    exec("INSERT INTO max_class_serial VALUES ('01', '11', '1', 'TP3', 'X', '0099', 'A')");
  }
  // An editor loaded in the mode, shown without a loop of its own.
  std::unique_ptr<frmClassEdit> editor(short mode) {
    // The mode is a global that has to be set before the form loads: 0 adds a row, 1 changes one.
    g_intClassEditMode = mode;
    auto e = std::make_unique<frmClassEdit>();
    e->Form_Load();
    e->show();
    return e;
  }
  // Picks list entries by code. A null code clears the choice to -1, which is how the cases get a
  // list with nothing selected.
  static void choose(frmClassEdit &e, const char *docType, const char *cls, const char *grp) {
    e.cboDocType->setCurrentIndex(docType ? row(g_arrDocType, docType) : -1);
    e.cboCls->setCurrentIndex(cls ? row(g_arrClsScheme, cls) : -1);
    e.cboGrp->setCurrentIndex(grp ? row(g_arrClsGroup, grp) : -1);
  }
};

TEST_P(ClassEdit, OkWaitsForEveryInput) {
  struct Case {
    const char *cls, *max;
    const char *docType, *scheme, *grp;
    bool ok;
  } cases[] = {
      {"TP3", "12", "11", "1", "01", true},      {"   ", "12", "11", "1", "01", false},
      {"TP3", "  ", "11", "1", "01", false},     {"TP3", "12", "11", "1", nullptr, false},
      {"TP3", "12", nullptr, "1", "01", false},   // no valid document type to store
      {"TP3", "12", "11", nullptr, "01", false},  // nor scheme
  };
  auto e = editor(0);
  // One editor serves all the cases, so each sets all five inputs anew and nothing is left over
  // from the case before. Blanks alone count as no input, as in "   " for the class.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.cls) + "/" + c.max);
    choose(*e, c.docType, c.scheme, c.grp);
    e->txtClass->setText(QString::fromUtf8(c.cls));
    e->txtMax->setText(QString::fromUtf8(c.max));
    EXPECT_EQ(e->blnIsInputComplete(), c.ok);
    EXPECT_EQ(e->cmdOK->isEnabled(), c.ok);
  }
}

TEST_P(ClassEdit, AddStoresUpperCaseAndStaysOpenForTheNextRow) {
  auto e = editor(0);
  // Nothing remembered yet: no choice.
  EXPECT_EQ(e->cboCls->currentIndex(), -1);
  EXPECT_EQ(e->cboGrp->currentIndex(), -1);
  choose(*e, "12", "2", "03");
  e->txtClass->setText("tp3");
  // editingFinished comes from Return or loss of focus, not from setText, so it is raised by hand
  // to get the upper-casing that a user leaving the box would see.
  emit e->txtClass->editingFinished();
  EXPECT_EQ(e->txtClass->text(), "TP3");
  e->txtMax->setText(" a12 ");
  e->txtPostfix->setText("b ");
  e->cmdOK->click();

  EXPECT_TRUE(shown().isEmpty()) << shown().join(';').toStdString();
  // Saving trims and upper-cases the other boxes as well: " a12 " is stored as A12 and "b " as B.
  // The prefix was not filled in and reads "~".
  EXPECT_EQ(rows(kSerials), (QStringList{"01|11|1|TP3|X|0099|A", "03|12|2|TP3|~|A12|B"}));
  EXPECT_TRUE(e->isVisible());
  // Only the class and the maximum are emptied, since they differ from row to row; the postfix and
  // the lists stay for the next one. With two required inputs blank, OK goes off again.
  EXPECT_TRUE(e->txtClass->text().isEmpty());
  EXPECT_TRUE(e->txtMax->text().isEmpty());
  EXPECT_EQ(e->txtPostfix->text(), "B");
  EXPECT_EQ(e->cboGrp->currentIndex(), row(g_arrClsGroup, "03"));
  EXPECT_EQ(e->cboDocType->currentIndex(), row(g_arrDocType, "12"));
  EXPECT_FALSE(e->cmdOK->isEnabled());

  // The next add starts with the lists of this one.
  e->close();
  // This is a second editor object, so the choices must be remembered outside the form that made
  // them.
  auto next = editor(0);
  EXPECT_EQ(next->cboDocType->currentIndex(), row(g_arrDocType, "12"));
  EXPECT_EQ(next->cboCls->currentIndex(), row(g_arrClsScheme, "2"));
  EXPECT_EQ(next->cboGrp->currentIndex(), row(g_arrClsGroup, "03"));
}

TEST_P(ClassEdit, AFailedAddKeepsWhatWasTyped) {
  auto e = editor(0);
  choose(*e, "11", "1", "01");
  e->txtClass->setText("TP3");
  // Group, document type, scheme and class equal those of the seeded row and only the maximum
  // differs, 5 against 0099. The clash is therefore on the key, not on the whole row.
  e->txtMax->setText("5");
  e->cmdOK->click();
  EXPECT_EQ(shown(), QStringList{QString::fromUtf8("该分类种次最大已存在!")});
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->txtClass->text(), "TP3");
  EXPECT_EQ(e->txtMax->text(), "5");
  EXPECT_TRUE(e->cmdOK->isEnabled());
  EXPECT_EQ(rows(kSerials), QStringList{"01|11|1|TP3|X|0099|A"});
}

// What is typed goes to the table as bound values: an apostrophe or a
// backslash is stored as it is; a NUL or a lone half of a surrogate pair is
// refused with its message, the editor keeping what was typed.
TEST_P(ClassEdit, TypedTextsAreStoredExactlyOrRefused) {
  // The class is a QString because a NUL would end a plain C string; the last two cases append the
  // odd character as a QChar.
  const struct {
    const char *name;
    QString cls;
    bool stored;
  } cases[] = {
      {"an apostrophe", "TP'3", true},
      {"a backslash", "TP\\3", true},
      {"quotes and a semicolon", "A'');--", true},
      {"NUL", QString("TP") + QChar(0) + "9", false},
      {"a lone high half", QString("TP") + QChar(0xD840), false},
  };
  auto e = editor(0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Messages pile up in the prompter, so they are cleared for each case; otherwise the count of
    // one below would include earlier refusals.
    ScriptedPrompter::instance().clear();
    choose(*e, "11", "1", "01");
    e->txtClass->setText(c.cls);
    // The serial 7 marks this case's row, as the seeded one has 0099. A stored row is deleted
    // again below, so the next case starts without a 7 in the table.
    e->txtMax->setText("7");
    e->cmdOK->click();
    const QStringList stored =
        rows(QStringLiteral("SELECT cls_no FROM max_class_serial WHERE max_serial = '7'"));
    if (c.stored) {
      EXPECT_TRUE(shown().isEmpty()) << shown().join(';').toStdString();
      EXPECT_EQ(stored, QStringList{c.cls.toUpper()});
      exec("DELETE FROM max_class_serial WHERE max_serial = '7'");
    } else {
      EXPECT_EQ(shown().size(), 1);
      EXPECT_TRUE(stored.isEmpty());
      // The refused text is still there, though already trimmed and upper-cased by the attempt to
      // save.
      EXPECT_EQ(e->txtClass->text(), c.cls.toUpper().trimmed());
    }
  }
}

TEST_P(ClassEdit, ChangePassesTheListedMaximumAndAnEmptyPrefix) {
  bool opened = false;
  // Has to be set up before showChange, which does not return until the editor closes; the checks
  // run while it is open. The opened flag catches an editor that did not appear, when none of
  // these checks would have run.
  whenModalShown<frmClassEdit>([&](frmClassEdit *e) {
    opened = true;
    for (QWidget *key :
         std::initializer_list<QWidget *>{e->cboCls, e->cboDocType, e->cboGrp, e->txtClass})
      EXPECT_FALSE(key->isEnabled()) << key->objectName().toStdString();
    EXPECT_EQ(e->m_strOldMaxNo, "0099");
    EXPECT_EQ(e->cboGrp->currentIndex(), row(g_arrClsGroup, "01"));
    e->txtMax->setText("0100");
    e->txtPostfix->setText("");
    e->cmdOK->click();
    // A successful change closes the editor, unlike a successful add.
    EXPECT_FALSE(e->isVisible());
  });
  frmClassEdit::showChange(nullptr, "11", "1", "01", "TP3", "0099", "A");
  EXPECT_TRUE(opened);
  // showChange takes no prefix, so saving replaces the row's X with an empty one. The postfix A
  // goes because its box was emptied.
  EXPECT_EQ(rows(kSerials), QStringList{"01|11|1|TP3|~|0100|~"});
}

TEST_P(ClassEdit, AChangeFromAStaleListingIsRefusedAndStaysOpen) {
  // Another workstation drew a serial since the row was listed as 0099.
  exec("UPDATE max_class_serial SET max_serial = '0100'");
  // The editor is filled by hand here, as showChange would block until it closed. The listed
  // maximum has to be set too, since the save compares it with the table.
  auto e = editor(1);
  e->cboDocType->setCurrentIndex(row(g_arrDocType, "11"));
  e->cboCls->setCurrentIndex(row(g_arrClsScheme, "1"));
  e->cboGrp->setCurrentIndex(row(g_arrClsGroup, "01"));
  e->txtClass->setText("TP3");
  // The listing said 0099 but the table now holds 0100, so the change to 0120 is refused. Writing
  // it would have overwritten the serial drawn in between.
  e->m_strOldMaxNo = "0099";
  e->txtMax->setText("0120");
  e->cmdOK->click();
  EXPECT_EQ(
      shown(),
      QStringList{QString::fromUtf8("该分类的种次号已被他人取用，最大号已改变，请重新取号！")});
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->txtMax->text(), "0120");
  EXPECT_EQ(rows(kSerials), QStringList{"01|11|1|TP3|X|0100|A"});
}

// A change the disk refuses at commit is reported and the editor stays
// open with what was typed; the row keeps its serial.
TEST_P(ClassEdit, AChangeWhoseCommitFailsIsReportedAndStaysOpen) {
  if (GetParam() != Backend::SQLite) GTEST_SKIP() << "a file-layer fault";
  FaultVfs faults;
  // SQLite picks its file layer when it opens the database, so the connection is made again once
  // the fault layer exists.
  LIB_DB_Disconnect();
  ASSERT_EQ(LIB_DB_Connect(), 0);  // through the fault layer now
  auto e = editor(1);
  e->cboDocType->setCurrentIndex(row(g_arrDocType, "11"));
  e->cboCls->setCurrentIndex(row(g_arrClsScheme, "1"));
  e->cboGrp->setCurrentIndex(row(g_arrClsGroup, "01"));
  e->txtClass->setText("TP3");
  e->m_strOldMaxNo = "0099";
  e->txtMax->setText("0120");
  // Armed only now, so that loading the editor cannot use up the fault and the save is what meets
  // it.
  faults.arm(IoKind::Write, 1, true);
  e->cmdOK->click();
  EXPECT_TRUE(faults.fired());
  faults.disarm();
  EXPECT_EQ(shown().size(), 1);
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(e->txtMax->text(), "0120");
  // A fresh connection reads what the file really holds, not what the failed one may still have in
  // memory.
  LIB_DB_Disconnect();
  ASSERT_EQ(LIB_DB_Connect(), 0);
  EXPECT_EQ(rows(kSerials), QStringList{"01|11|1|TP3|X|0099|A"});
}

TEST_P(ClassEdit, ARowOfAGroupOutsideTheTableCannotBeSaved) {
  exec("INSERT INTO max_class_serial VALUES ('99', '11', '1', 'TP3', NULL, '5', NULL)");
  bool opened = false;
  whenModalShown<frmClassEdit>([&](frmClassEdit *e) {
    opened = true;
    // Group 99 has no entry in the list, so nothing is selected. That alone keeps OK off, even
    // with a valid maximum typed.
    EXPECT_EQ(e->cboGrp->currentIndex(), -1);
    e->txtMax->setText("6");
    EXPECT_FALSE(e->cmdOK->isEnabled());
    // The editor cannot be saved, so Cancel is what ends the modal loop and lets showChange
    // return.
    e->cmdCancel->click();
  });
  frmClassEdit::showChange(nullptr, "11", "1", "99", "TP3", "5", "");
  EXPECT_TRUE(opened);
  EXPECT_EQ(rows("SELECT max_serial FROM max_class_serial WHERE grp_code = '99'"),
            QStringList{"5"});
}

INSTANTIATE_TEST_SUITE_P(Backends, ClassEdit, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);

}  // namespace
