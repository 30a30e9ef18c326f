// Derived fields and values that read the suite database, on SQLite and on
// PostgreSQL: the publisher from the ISBN (press), responsibility names
// checked against the authority index, and the attachment window's move
// batches and location check. The windows of other topics are scripted.

#include "recordwindow/recordwindowtest.h"

#include "common/locations.h"
#include "common/settingsregistry.h"
#include "common/strutil.h"
#include "marc/marckeys.h"
#include "marc/searchpath.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;
using orvelt::editor::FirstFieldRow;

namespace {

// Lets the cases write field data as plain literals: the bytes are read as UTF-8, then
// marctest::sf puts the delimiters in. dollars() goes the other way, for comparing and for the
// call texts.
QString sf(const char *s) {
  return marctest::sf(QString::fromUtf8(s));
}
QString dollars(QString s) {
  return s.replace(QChar(MarcSubfieldDelim), u'$');
}

// Every test works on a database of the backend given as its parameter. The windows that a
// derivation would open are replaced by hooks that add a line of text to calls, so a test can
// compare what was asked for and in which order. editOn() opens a record for editing, and rows()
// reads the grid back as text.
class DerivedFieldsDb : public WindowDbTest {
 protected:
  // The base class is set up first, then the hooks are put on top. They capture this, so they may
  // be called only while the fixture object exists.
  void SetUp() override {
    WindowDbTest::SetUp();
    m_rules = g_arrAutoField;
    auto &dw = rw::recordWindowHooks().derivedWindows;
    // Records the offered rows and returns the prepared answer. Rows count from 1: 2 picks the
    // second publisher, and 0 stands for Cancel.
    dw.choosePublisher = [this](frmMarcBrowse &, const QVector<QStringList> &rows) {
      QStringList r;
      for (const QStringList &row : rows) r << row.join(",");
      calls << "publisher " + r.join(" / ");
      return publisherAnswer;
    };
    dw.authorHeading = [this](frmMarcBrowse &w, int format, const QString &tag,
                              const QString &search, const QString &field, const QString &role,
                              const QString &ind) {
      // The last part notes whether g_frmCurMarc points to this window at the moment of the call;
      // looking after the test step could give another answer. Delimiters are shown as $ to keep
      // the expected texts readable.
      calls << QStringLiteral("author %1 %2 [%3] [%4] [%5] [%6] %7")
                   .arg(format)
                   .arg(tag, search, dollars(field), dollars(role), ind)
                   .arg(g_frmCurMarc == &w ? "current" : "not current");
    };
    dw.attachmentWindow = [this](frmMarcBrowse &, const QString &batches, const QString &no) {
      calls << "attachments [" + batches + "] " + no;
    };
  }
  // The tests change the rule table and the worker's locations, both globals. The rules go back to
  // the saved copy, the locations to an empty result, and then the base class cleans up.
  void TearDown() override {
    g_arrAutoField = m_rules;
    g_arrUserLocation = typSelectResult();
    WindowDbTest::TearDown();
  }

  // ASSERT in a helper returns only from the helper: a failing statement marks the test as failed
  // and shows the database's error text, but the caller goes on.
  static void run(const QString &sql) {
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << g_strErrText.toStdString();
  }
  // One code may be inserted several times with different names and places; that is what makes a
  // lookup find more than one publisher.
  static void press(const char *code, const char *name, const char *place, const char *country,
                    const char *area) {
    run(QStringLiteral("INSERT INTO press (press_code, press_name, press_address, country_code, "
                       "area_code) VALUES (%1, %2, %3, %4, %5)")
            .arg(strSqlQuote(code), strSqlQuote(QString::fromUtf8(name)),
                 strSqlQuote(QString::fromUtf8(place)), strSqlQuote(country), strSqlQuote(area)));
  }

  // A window editing a record of the fields (a catalogue record numbered 1
  // unless stored).
  frmMarcBrowse *editOn(const marctest::Fields &fields, const QString &type = "C",
                        const QString &no = "0000000001") {
    typMarcRecord r = wholeRecord(MarcKindBiblio, fields, type);
    r.strMarcNo = no;
    r.strUseFlag = " ";
    // Tests call this once per case. The window of the case before is closed, with its modified
    // flag cleared so that its changes do not count as unsaved.
    if (w) {
      w->m_bModified = false;
      w->CloseWindow();
      // processEvents() does not carry out a deleteLater() issued at this level, so the pending
      // deletions are sent by hand. Otherwise old windows could pile up until the end of the test.
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    w = open({r});
    if (!w) return nullptr;
    w->MARC_BROWSE_Edit();
    // Lets events posted while the edit mode starts run before the test reads or changes the grid.
    QApplication::processEvents();
    return w;
  }
  QStringList rows() const {
    QStringList out;
    orvelt::editor::EditorGrid &g = w->editGrid();
    // Starts at the first field, so the leader row above it does not appear in the expected texts.
    for (int r = FirstFieldRow; r < g.rows(); ++r)
      out << g.varGetGridTag(r) + "|" + g.varGetGridInd(r) + "|" + dollars(g.strGetGridData(r));
    return out;
  }
  // The grid's own row number. subAutoFieldByTag is given a number one lower, hence the - 1 in the
  // calls.
  int rowOf(const QString &tag) const { return w->editGrid().intFindGridRow(tag); }

  // Becomes null by itself when the window is deleted, which lets editOn() test it before closing.
  QPointer<frmMarcBrowse> w;
  QStringList calls;
  int publisherAnswer = 0;

 private:
  std::array<QVector<typAutoFieldRule>, 4> m_rules;
};

TEST_P(DerivedFieldsDb, ThePublisherFromTheIsbn) {
  // 7-302 is stored twice so that its lookup has to ask which one is meant. 1-2 has a single
  // hyphen, for the ISBN that is too short to be cut.
  press("7-5600", "外语教学与研究出版社", "北京", "CN", "110000");
  press("7-302", "清华大学出版社", "北京", "CN", "110000");
  press("7-302", "清华大学出版社（深圳）", "深圳", "CN", "440300");
  press("1-2", "短码出版社", "上海", "CN", "310000");
  struct Case {
    const char *what;
    marctest::Fields fields;
    int answer;  // of the chooser
    QStringList calls;
    QStringList want;
    QStringList asked;
  };
  const QStringList two = {
      u8("publisher 清华大学出版社,北京,CN,110000 / "
         "清华大学出版社（深圳）,深圳,CN,440300")};
  const Case cases[] = {
      {"13 digits hyphenated in the grid, looked up as 7-5600",
       {{"010", sf("  $a9787560012345$dCNY20.00")}, {"200", sf("1 $a题名")}},
       0,
       {},
       {u8("010|  |$a978-7-5600-1234-5$dCNY20.00"), u8("102|  |$aCN$b110000"), u8("200|1 |$a题名"),
        u8("210|  |$a北京$c外语教学与研究出版社")},
       {}},
      {"a hyphenated ISBN is left as it is",
       {{"010", sf("  $a978-7-5600-1234-5")}, {"210", sf("  $a旧地$d2001")}},
       0,
       {},
       {"010|  |$a978-7-5600-1234-5", u8("102|  |$aCN$b110000"),
        u8("210|  |$a北京$d2001$c外语教学与研究出版社")},
       {}},
      {"fewer than two hyphens: looked up whole",
       {{"010", sf("  $a1-2")}},
       0,
       {},
       {"010|  |$a1-2", u8("102|  |$aCN$b310000"), u8("210|  |$a上海$c短码出版社")},
       {}},
      {"two publishers: the chooser, its second row",
       {{"010", sf("  $a7-302-12345-6")}},
       2,
       two,
       {"010|  |$a7-302-12345-6", u8("102|  |$aCN$b440300"),
        u8("210|  |$a深圳$c清华大学出版社（深圳）")},
       {}},
      {"Cancel in the chooser writes nothing",
       {{"010", sf("  $a7-302-12345-6")}},
       0,
       two,
       {"010|  |$a7-302-12345-6"},
       {}},
      {"no publisher",
       {{"010", sf("  $a7-999-12345-6")}},
       0,
       {},
       {"010|  |$a7-999-12345-6"},
       {u8("没有找到该出版社。")}},
      {"010 without $a: nothing, no message",
       {{"010", sf("  $dCNY5")}},
       0,
       {},
       {"010|  |$dCNY5"},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Both collections live longer than one case, so without clearing them the calls and messages
    // of earlier cases would be compared again.
    calls.clear();
    ScriptedPrompter::instance().clear();
    publisherAnswer = c.answer;
    ASSERT_TRUE(editOn(c.fields));
    // 978-7-5600-1234-5 loses its 978 prefix and everything behind the publisher part, leaving
    // 7-5600. The row found fills 102 with the country in $a and the area in $b, and 210 with the
    // place in $a and the name in $c. An existing 210 keeps its $d and has its old $a replaced.
    w->subAutoFieldByTag("010", rowOf("010") - 1);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(rows(), c.want);
    EXPECT_EQ(asked(), c.asked);
  }
}

TEST_P(DerivedFieldsDb, PublisherRulesFromTheRuleWindow) {
  press("7-5600", "外语教学与研究出版社", "北京", "CN", "110000");
  press("0-306", "Plenum Press", "New York", "US", "NY");
  QVector<typAutoFieldRule> cn(11), us(11);
  // A rule from the ISBN to the publication field does not copy the number; it starts the
  // publisher lookup, as the message and the rows below show.
  cn[0] = {"010a", "=", "210a,210c", 0};
  // The rule names 260, yet the expected field is a 264 with second indicator 1: the lookup
  // decides for itself where the publisher goes.
  us[0] = {"020a", "=", "260a,260b", 0};
  g_arrAutoField[0] = cn;
  g_arrAutoField[1] = us;
  rw::recordWindowHooks().derivedWindows.chooseAutoFields =
      [](frmMarcBrowse &, int, const QStringList &, const QVector<bool> &) {
        // The answer of the rule window: a single entry, so just the first rule is chosen.
        return std::optional<QVector<bool>>(QVector<bool>{true});
      };
  // The "010a" rule on a record without 010.
  ASSERT_TRUE(editOn({{"200", sf("1 $a题名")}}));
  w->MARC_EDIT_ShowAutoField();
  EXPECT_EQ(asked(), QStringList{u8("没有找到该出版社。")});
  EXPECT_EQ(rows(), QStringList{u8("200|1 |$a题名")});
  // USMARC: 020 gives 264; the grid's ISBN stays as it was.
  ScriptedPrompter::instance().clear();
  // The ten digits have no hyphens, but they must still be found under 0-306, the code stored
  // above.
  ASSERT_TRUE(editOn({{"020", "  $a0306406152"}, {"245", "10$aTitle"}}, "U"));
  w->MARC_EDIT_ShowAutoField();
  EXPECT_TRUE(asked().isEmpty()) << asked().join("\n").toStdString();
  EXPECT_EQ(rows(), (QStringList{"020|  |$a0306406152", "245|10|$aTitle",
                                 "264| 1|$aNew York$bPlenum Press"}));
  // F3 on the 020 row does the same.
  w->subAutoFieldByTag("020", rowOf("020") - 1);
  EXPECT_EQ(rows().last(), "264| 1|$aNew York$bPlenum Press");
}

TEST_P(DerivedFieldsDb, ResponsibilityNamesCheckedAgainstTheAuthorityIndex) {
  // store() gives back the number of the new record, which the index rows below need to refer to
  // it.
  const QString li = store(2, u8("李四"));
  const QString smith = store(2, "Smith");
  // Keys of any index group.
  run("INSERT INTO au_marc_idx (au_marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont) "
      "VALUES (" +
      strSqlQuote(li) + ", '09', '0', " + strSqlQuote(u8("李四")) + ")");
  // Keys are stored normalised.
  const QString key = strTrimBlanksDbcs(strNormalizeKey("SMITH, JOHN"));
  run("INSERT INTO au_marc_idx (au_marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont) "
      "VALUES (" +
      strSqlQuote(smith) + ", '31', '0', " + strSqlQuote(key) + ")");
  // $f gives 701 fields and $g gives 702 fields. 李四 and John Smith have index entries and go to
  // the heading window; 张三 and 王五 have none and are written at once. The last $g is a role word
  // alone and yields no name.
  ASSERT_TRUE(editOn({{"200", sf("1 $a题名$f张三，李四主编$fJohn Smith著$g王五等译$g主编")}}));
  w->subAutoFieldByTag("200", rowOf("200") - 1);
  EXPECT_EQ(calls,
            (QStringList{u8("author 0 701 [李四] [$a李四] [$4主编] [ 0] current"),
                         u8("author 0 701 [Smith, John] [$g(Smith, John)] [$4著] [ 1] current")}));
  // The scripted heading window writes nothing, so the two names sent to it are not in the grid.
  EXPECT_EQ(rows(), (QStringList{u8("200|1 |$a题名$f张三，李四主编$fJohn Smith著$g王五等译$g主编"),
                                 u8("701| 0|$a张三$4主编"), u8("702| 0|$a王五$4译")}));
  // Each use adds the names without authority records again.
  w->subAutoFieldByTag("200", rowOf("200") - 1);
  EXPECT_EQ(rows().count(u8("701| 0|$a张三$4主编")), 2);

  // A failing lookup is said once per name, and the name goes in as built.
  calls.clear();
  ScriptedPrompter::instance().clear();
  // With the table renamed, the lookup gets a database error instead of an empty result. The name
  // is restored before the results are compared.
  run("ALTER TABLE au_marc_idx RENAME TO au_marc_idx_gone");
  ASSERT_TRUE(editOn({{"200", sf("1 $a题名$f张三著")}}));
  w->subAutoFieldByTag("200", rowOf("200") - 1);
  run("ALTER TABLE au_marc_idx_gone RENAME TO au_marc_idx");
  EXPECT_EQ(rows(), (QStringList{u8("200|1 |$a题名$f张三著"), u8("701| 0|$a张三$4著")}));
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(asked().size(), 1) << asked().join("\n").toStdString();
}

TEST_P(DerivedFieldsDb, TheAttachmentWindow) {
  const QString no = store(0, u8("附件书"));
  // The batches go in as B2, B1, B2, so neither the order nor the single B2 in the expected list
  // can come about by chance. P2 is the one copy at L2, which the location check further down
  // relies on.
  run("INSERT INTO indi_acct (marc_rec_no, prop_no, dis_location, move_batch) VALUES (" +
      strSqlQuote(no) + ", 'P1', 'L1', 'B2')");
  run("INSERT INTO indi_acct (marc_rec_no, prop_no, dis_location, move_batch) VALUES (" +
      strSqlQuote(no) + ", 'P2', 'L2', 'B1')");
  run("INSERT INTO indi_acct (marc_rec_no, prop_no, dis_location, move_batch) VALUES (" +
      strSqlQuote(no) + ", 'P3', 'L1', 'B2')");
  // $e of 215 is the accompanying material; the record used further down without it gets a message
  // instead of the window.
  const marctest::Fields withNote = {{"200", sf("1 $a附件书")}, {"215", sf("  $a200页$e光盘1张")}};
  // Changing the row is not enough, as the program works with the parameters it has loaded, so
  // they are read again after each update.
  auto param47 = [](const char *v) {
    run(QStringLiteral("UPDATE sys_comm_para SET sys_para_value = '%1' WHERE sys_para_code = '47'")
            .arg(v));
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  };

  // The batches in order, each once; the record's number.
  ASSERT_TRUE(editOn(withNote, "C", no));
  w->tbEditWindow_ButtonClick("Attachment");
  EXPECT_EQ(calls, QStringList{"attachments [B1|B2] " + no});

  // No accompanying material: a message, no window.
  calls.clear();
  ASSERT_TRUE(editOn({{"200", sf("1 $a附件书")}, {"215", sf("  $a200页")}}, "C", no));
  w->subShowAttachments();
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(asked(), QStringList{u8("请著录MARC中的附件信息")});

  // Parameter 47: a copy at a location outside the worker's stops it.
  calls.clear();
  ScriptedPrompter::instance().clear();
  param47("1");
  g_arrUserLocation = typSelectResult();
  g_arrUserLocation.lngRecordCount = 1;
  g_arrUserLocation.intFieldCount = 1;
  // Cells are held by column: the name and a number come first, the values start at index 2. L1 is
  // the worker's one location, so the copy at L2 keeps the window from opening.
  g_arrUserLocation.arrCell = {{"location", 10, "L1", ""}};
  ASSERT_TRUE(editOn(withNote, "C", no));
  w->subShowAttachments();
  EXPECT_TRUE(calls.isEmpty());
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(u8("馆藏地"))) << asked()[0].toStdString();
  // Switched off again, or the location check would stop the next part before it reads the
  // batches.
  param47("0");

  // A failed read of the batches is reported and nothing opens.
  calls.clear();
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(editOn(withNote, "C", no));
  // Renamed only once the window is open, so that the error arises in subShowAttachments and not
  // while the record is being opened.
  run("ALTER TABLE indi_acct RENAME TO indi_acct_gone");
  w->subShowAttachments();
  run("ALTER TABLE indi_acct_gone RENAME TO indi_acct");
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(asked().size(), 1);
}

// The class number by the scheme last chosen in the copy dialogs, with the
// call-number separator (parameter 20) behind it; the attachment note.
TEST_P(DerivedFieldsDb, TheClassNumberAndTheAttachmentNoteFromTheGrid) {
  struct Case {
    const char *what;
    const char *type;
    const char *scheme;  // BM_ClsName, "" for the default
    marctest::Fields fields;
    // The $a with outer blanks removed and the separator behind it: " TP31 " gives "TP31/".
    // Without a class number the result is empty and has no separator either.
    const char *classNo;
    // $e of 215 in CNMARC and of 300 in USMARC, empty when the record has none.
    const char *note;
  };
  const Case cases[] = {
      {"中图法 from 690 $a",
       "C",
       "",
       {{"215", "  $a1册$e光盘"}, {"690", "  $a TP31 $v5"}, {"692", "  $aK1"}},
       "TP31/",
       "光盘"},
      {"no 690: nothing", "C", "中图法", {{"692", "  $aK1"}}, "", ""},
      {"科图法 from 692 $a", "C", "科图法", {{"690", "  $aTP31"}, {"692", "  $aK1"}}, "K1/", ""},
      {"USMARC 中图法 from 093 $a",
       "U",
       "中图法",
       {{"093", "  $aTP32"}, {"300", "  $a1 v.$eCD"}},
       "TP32/",
       "CD"},
      {"USMARC 科图法 from 094 $a",
       "U",
       "科图法",
       {{"093", "  $aTP32"}, {"094", "  $aK2"}},
       "K2/",
       ""},
      {"another scheme gives nothing", "C", "LCC", {{"690", "  $aTP31"}}, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // An empty scheme reads as the default.
    orvelt::settings().set("BM_ClsName", QString::fromUtf8(c.scheme));
    marctest::Fields f;
    for (const auto &[tag, data] : c.fields) f.push_back({tag, marctest::sf(data)});
    ASSERT_TRUE(editOn(f, c.type));
    // The scheme and the record's format together pick the field: 690 or 692 in CNMARC, 093 or 094
    // in USMARC. If that field is missing, the one of the other scheme is not used instead.
    EXPECT_EQ(w->strGetClassNo(), QString::fromUtf8(c.classNo));
    EXPECT_EQ(w->strGetAttachmentText(), QString::fromUtf8(c.note));
  }
  // The setting outlives this test, so it is put back to its default for the tests that follow.
  orvelt::settings().set("BM_ClsName", orvelt::settingDefault("BM_ClsName"));
}

// The same lookup where the database stores record text as GBK bytes.
class DerivedFieldsGbkDb : public DerivedFieldsDb {
 protected:
  // The base class has already opened a database and loaded its parameters. That database is
  // released before the second one is created, since a plain assignment would build the new one
  // while the old one still existed. The parameters, base codes and index settings are then loaded
  // again, now from the new database.
  void SetUp() override {
    DerivedFieldsDb::SetUp();
    db.reset();
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam(), false);
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    ASSERT_EQ(intInitMarcIdxParam(), 0);
  }
};

TEST_P(DerivedFieldsGbkDb, TheNameLookupInGbkStorage) {
  // Makes sure the GBK storage is really in use; otherwise this would only repeat the lookup of
  // the test above.
  ASSERT_FALSE(g_blnUnicodeDb);
  const QString li = store(2, u8("李四"));
  run("INSERT INTO au_marc_idx (au_marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont) "
      "VALUES (" +
      strSqlQuote(li) + ", '09', '0', " + strSqlQuote(u8("李四")) + ")");
  // One name with an index entry and one without: 李四 must reach the heading window, which shows
  // that the Chinese key is matched in this storage too, and 张三 is written directly.
  ASSERT_TRUE(editOn({{"200", sf("1 $a题名$f张三，李四主编")}}));
  w->subAutoFieldByTag("200", rowOf("200") - 1);
  EXPECT_EQ(calls, QStringList{u8("author 0 701 [李四] [$a李四] [$4主编] [ 0] current")});
  EXPECT_EQ(rows(), (QStringList{u8("200|1 |$a题名$f张三，李四主编"), u8("701| 0|$a张三$4主编")}));
}

// Runs each test of the fixture once per backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, DerivedFieldsDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

// Tests of a derived fixture form a suite of their own, so they need their own instantiation to
// run.
INSTANTIATE_TEST_SUITE_P(Backends, DerivedFieldsGbkDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
