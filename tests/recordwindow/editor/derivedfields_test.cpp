// Derived fields in a record window, offscreen, with the windows of other
// topics scripted: F3 by tag, the rule window, F11 MeSH headings, F12
// subjects and class numbers, the web-page paste into the grid and the
// values the search box and the copy dialogs read.

#include "editwindowfixture.h"

#include <QDir>
#include <QFile>

#include "common/codetables.h"
#include "common/windowglobals.h"
#include "marc/searchpath.h"
#include "recordwindow/editor/fieldvalues.h"
#include "support/testenv.h"

using namespace edittest;
namespace rw = orvelt::recordwindow;

namespace {

QString sf(const char *s) {
  return d(u8(s));
}

// The scripted windows write what the editor asked into calls and hand back the answer a test has
// set, so a test checks both the question and what the answer did to the grid. The answers may be
// changed between two uses of the same window.
class DerivedFields : public EditWindowTest {
 public:
  void SetUp() override {
    // The base goes first, so that the hooks set below replace whatever it has put there.
    EditWindowTest::SetUp();
    // The editor's own commands behind F3, F11 and F12.
    const rw::EditorAids def = rw::defaultEditorAids();
    auto &a = rw::recordWindowHooks().editorAids;
    a.autoFieldByTag = def.autoFieldByTag;
    a.linkSubjectClass = def.linkSubjectClass;
    a.meshHeading = def.meshHeading;
    // Both tables are globals that tests overwrite; the copies go back in TearDown, so no test
    // leaves its rules or class schemes to the next.
    m_rules = g_arrAutoField;
    m_cls = g_arrClsScheme;
    auto &dw = rw::recordWindowHooks().derivedWindows;
    // The hooks capture this, so they can be called only while the fixture lives.
    dw.meshHeading = [this](frmMarcBrowse &, int mode, const QString &caption,
                            const QString &subject) {
      calls << QStringLiteral("mesh %1 %2 [%3]").arg(mode).arg(caption, subject);
      return meshAnswer;
    };
    dw.subjectClass = [this](frmMarcBrowse &, const QString &src, int mode) {
      calls << QStringLiteral("subject %1 [%2]").arg(mode).arg(src);
      return subjectAnswer;
    };
    dw.chooseAutoFields = [this](frmMarcBrowse &, int format, const QStringList &items,
                                 const QVector<bool> &chosen) -> std::optional<QVector<bool>> {
      // The flags the window is opened with are logged as digits: true, true, false becomes "110".
      // That shows which choice the editor remembered.
      QStringList c;
      for (bool b : chosen) c << (b ? "1" : "0");
      calls << QStringLiteral("rules %1 %2 [%3]").arg(format).arg(items.join(" / "), c.join(""));
      return ruleAnswer;
    };
  }
  void TearDown() override {
    g_arrAutoField = m_rules;
    g_arrClsScheme = m_cls;
    EditWindowTest::TearDown();
  }

  // The fields as tag|indicators|data, with the leader left out because the loop starts at
  // FirstFieldRow. A control field has nothing between the bars, as in "001||0000777".
  QStringList rows() const {
    QStringList out;
    orvelt::editor::EditorGrid &g = w->editGrid();
    for (int r = FirstFieldRow; r < g.rows(); ++r)
      out << g.varGetGridTag(r) + "|" + g.varGetGridInd(r) + "|" + dollars(g.strGetGridData(r));
    return out;
  }
  int rowOf(const QString &tag) const { return w->editGrid().intFindGridRow(tag); }
  // A function key in the data cell of the first row of the tag, the caret
  // at a position of its data.
  void keyIn(const QString &tag, Qt::Key k, int caret = 2) {
    // A failed ASSERT in a helper leaves only the helper. The test itself goes on, without the key
    // having been pressed.
    OGridCellEdit *e = enter(rowOf(tag), ColData);
    ASSERT_TRUE(e);
    e->setCursorPosition(caret);
    key(k);
  }
  // Replaces the whole rule table of one format: 0 serves the CNMARC records here, 2 the authority
  // record. The resize fills up to eleven entries with empty rules, and as an empty rule ends the
  // list, a short list needs no end mark. A list longer than eleven would be cut.
  static void setRules(int format, const std::vector<typAutoFieldRule> &rules) {
    QVector<typAutoFieldRule> v(rules.begin(), rules.end());
    v.resize(10 + 1);
    g_arrAutoField[size_t(format)] = v;
  }
  // A fixed clock for the stamps a configured rule writes first.
  void fixedStamps() {
    // Date and time come run together, without a blank. From them the 005 gets 20240506123000.0
    // and the 801 $c 20240506, while the institution code becomes 801 $b. The source belongs to
    // the grid of the open window, so call this after editOn.
    orvelt::editor::StampSource s;
    s.serverDateTime = [] { return QStringLiteral("2024-05-0612:30:00"); };
    s.workerNo = [] { return QStringLiteral("0007"); };
    s.institutionCode = [] { return QStringLiteral("123456"); };
    w->editGrid().setStampSource(s);
  }

  // A bar parts the heading from its subdivision: "心脏|外科学" becomes $a心脏$x外科学. Empty means nothing
  // was chosen.
  QString meshAnswer;
  // Here a bar parts whole values, each giving a field of its own. An empty part gives none.
  QString subjectAnswer;
  // No value is Cancel, which differs from a vector of false flags, an accepted window with
  // nothing ticked.
  std::optional<QVector<bool>> ruleAnswer;

 private:
  std::array<QVector<typAutoFieldRule>, 4> m_rules;
  typSelectResult m_cls;
};

TEST_F(DerivedFields, F3ByTheRowsTag) {
  setRules(0, {{"225a", ">", "410", 0}, {"690a", "+", "692a", 0}});
  // The old 410 is there to be replaced: one 410 remains afterwards, built from the 225 $a alone,
  // without its $A.
  ASSERT_TRUE(editOn({{"200", sf("1 $a题名")},
                      {"225", sf("2 $a丛书$Acong shu")},
                      {"410", sf(" 0$12001 $a旧丛书")},
                      {"606", sf("0 $a经济-管理-研究")},
                      {"690", sf("  $aF270$v5")}}));
  fixedStamps();
  // Each later part of the heading is moved to the front once while the others keep their order,
  // so three parts give two new fields. These have blank indicators, not the "0 " of their source.
  keyIn("606", Qt::Key_F3);
  keyIn("225", Qt::Key_F3);
  keyIn("690", Qt::Key_F3);
  // The configured rule (690) rebuilt the record with its stamps first.
  EXPECT_EQ(rows(), (QStringList{"001||0000000001", "005||20240506123000.0", "200|1 |$a题名",
                                 "225|2 |$a丛书$Acong shu", "410|  |$12001 $a丛书",
                                 "606|0 |$a经济-管理-研究", "606|  |$a管理-经济-研究",
                                 "606|  |$a研究-经济-管理", "690|  |$aF270$v5", "692|  |$aF270",
                                 "801| 0|$aCN$b123456$c20240506"}));
  EXPECT_TRUE(w->m_bModified);
  // The rotation adds its fields again on every use.
  keyIn("606", Qt::Key_F3);
  EXPECT_EQ(rows().count(u8("606|  |$a管理-经济-研究")), 2);
}

TEST_F(DerivedFields, TheRuleWindow) {
  // The list ends at the first rule without a target.
  setRules(0, {{"200a", "=", "517a", 0}, {"200f", "+", "701a", 0}, {"606a", "=", "606a", 0}, {},
               {"200a", "+", "700a", 0}});
  // The 517 has a $e so that "=" can be told from a new field: only $a is overwritten, and $a旧$e副
  // becomes $a题名$e副.
  ASSERT_TRUE(editOn({{"200", sf("1 $a题名$f张三")}, {"517", sf("1 $a旧$e副")}}));
  fixedStamps();

  // Cancel chooses nothing and changes nothing.
  const QStringList before = rows();
  w->m_bModified = false;
  ruleAnswer.reset();
  w->MARC_EDIT_ShowAutoField();
  EXPECT_EQ(rows(), before);
  EXPECT_FALSE(w->m_bModified);
  ruleAnswer = QVector<bool>{true, true, false};
  w->MARC_EDIT_ShowAutoField();
  // The second call still shows 000, so the cancelled window left no choice behind.
  EXPECT_EQ(calls, (QStringList{"rules 0 200a = 517a / 200f + 701a / 606a = 606a [000]",
                                "rules 0 200a = 517a / 200f + 701a / 606a = 606a [000]"}));
  // The chosen rules in their order, on the record rebuilt with its stamps.
  EXPECT_TRUE(rows().contains(u8("517|1 |$a题名$e副"))) << rows().join("\n").toStdString();
  EXPECT_EQ(rows().count(u8("701| 0|$a张三")), 1);
  EXPECT_NE(rows(), before);
  // The window keeps the choice for the next use; "+" adds again.
  calls.clear();
  // ruleAnswer is still set, so the rules run once more. "=" has the same result again, but "+"
  // puts a second 701 beside the first.
  w->MARC_EDIT_ShowAutoField();
  EXPECT_EQ(calls, QStringList{"rules 0 200a = 517a / 200f + 701a / 606a = 606a [110]"});
  EXPECT_EQ(rows().count(u8("701| 0|$a张三")), 2);
}

TEST_F(DerivedFields, AnAuthorityRecordsRulesChangeNothing) {
  setRules(2, {{"200a", "=", "400a", 0}});
  ASSERT_TRUE(editOn({{"200", sf(" 0$a张三")}}, "c", MarcKindAuthority));
  const QStringList before = rows();
  // The rule is ticked and accepted, so it is not a cancel that keeps the record as it was. Equal
  // rows also mean that no stamps were written.
  ruleAnswer = QVector<bool>{true};
  w->MARC_EDIT_ShowAutoField();
  EXPECT_EQ(calls, QStringList{"rules 2 200a = 400a [0]"});
  EXPECT_EQ(rows(), before);
}

TEST_F(DerivedFields, F11MeshHeadings) {
  struct Case {
    const char *what;
    const char *type;
    const char *tag;  // where F11 is pressed
    const char *answer;
    const char *call;
    QStringList want;
  };
  // The row decides between adding and changing: 606 is changed in CNMARC, 650 in USMARC, and from
  // another row a field is added. So F11 on the 606 of a USMARC record adds a 650. The window gets
  // the old $a only when changing.
  const Case cases[] = {
      {"add in CNMARC",
       "C",
       "200",
       "心脏|外科学",
       "mesh 0 新增MeSH主题词 []",
       {"200|1 |$a题名", "606|  |$a旧$x旧分$2mesh", "606|  |$a心脏$x外科学"}},
      {"change a CNMARC 606: $2 kept after the new $a and $x",
       "C",
       "606",
       "新|分",
       "mesh 0 修改MeSH主题词 [旧]",
       {"200|1 |$a题名", "606|  |$a新$x分$2mesh"}},
      {"nothing chosen",
       "C",
       "606",
       "",
       "mesh 0 修改MeSH主题词 [旧]",
       {"200|1 |$a题名", "606|  |$a旧$x旧分$2mesh"}},
      {"add in USMARC",
       "U",
       "606",
       "Heart",
       "mesh 1 新增MeSH主题词 []",
       {"200|1 |$a题名", "606|  |$a旧$x旧分$2mesh", "650|  |$aHeart"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    meshAnswer = u8(c.answer);
    ASSERT_TRUE(editOn({{"200", sf("1 $a题名")}, {"606", sf("  $a旧$x旧分$2mesh")}}, c.type));
    keyIn(c.tag, Qt::Key_F11);
    EXPECT_EQ(calls, QStringList{u8(c.call)});
    QStringList want;
    for (const QString &s : c.want) want << s;
    EXPECT_EQ(rows(), want);
    w->m_bModified = false;
    w->CloseWindow();
    // Objects given to deleteLater go only when their event is delivered. No event loop runs
    // between the cases, so it is delivered by hand, before the next case opens its window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A USMARC 650 row is changed.
  calls.clear();
  meshAnswer = "Lung|surgery";
  ASSERT_TRUE(editOn({{"245", "10$aT"}, {"650", d(" 2$aHeart$zUS")}}, "U"));
  keyIn("650", Qt::Key_F11);
  EXPECT_EQ(calls, QStringList{u8("mesh 1 修改MeSH主题词 [Heart]")});
  // Only $a and $x are new; the indicators and the $z stay, with $z after the inserted $x.
  EXPECT_EQ(rows(), (QStringList{"245|10|$aT", "650| 2|$aLung$xsurgery$zUS"}));
}

TEST_F(DerivedFields, F12SubjectsAndClassNumbers) {
  // 中图法's marc_field: its first item's fourth character is 690 $v.
  g_arrClsScheme = typSelectResult();
  g_arrClsScheme.lngRecordCount = 2;
  g_arrClsScheme.intFieldCount = 3;
  // The table is stored by column: a name, a number, then one value for each of the two records.
  // The blank before 6905 must not be counted, or the fourth character would be 0 and not the 5
  // expected in $v.
  g_arrClsScheme.arrCell = {{"cls_id", 10, "1", "2", ""},
                            {"cls_name", 10, u8("科图法"), u8("中图法"), ""},
                            {"marc_field", 10, "6929", " 6905,905d", ""}};
  struct Case {
    const char *what;
    const char *type;
    const char *tag;
    int caret;
    const char *answer;
    QStringList calls;
    QStringList added;
  };
  // From 690 the class number is sent and subjects come back (mode 0); from 606 it is the reverse
  // (mode 1). In the last two cases the answer "X" is ready, yet calls stays empty: the window is
  // not opened at all.
  const Case cases[] = {
      {"690 asks for subjects",
       "C",
       "690",
       3,
       "经济|管理",
       {"subject 0 [F270]"},
       {"606|  |$a经济", "606|  |$a管理"}},
      {"606 asks for class numbers",
       "C",
       "606",
       3,
       "F270||F272",
       {"subject 1 [企业]"},
       {"690|  |$aF270$v5", "690|  |$aF272$v5"}},
      {"a cancelled window adds nothing", "C", "606", 3, "", {"subject 1 [企业]"}, {}},
      {"630 is no subject for it", "C", "630", 3, "X", {}, {}},
      {"a USMARC record has none", "U", "606", 3, "X", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    calls.clear();
    subjectAnswer = u8(c.answer);
    const marctest::Fields f = {{"200", sf("1 $a题名")},
                                {"606", sf("0 $a企业")},
                                {"630", sf("  $a法")},
                                {"690", sf("  $aF270$v5")}};
    ASSERT_TRUE(editOn(f, c.type));
    const QStringList before = rows();
    keyIn(c.tag, Qt::Key_F12, c.caret);
    EXPECT_EQ(calls, c.calls);
    QStringList want = before;
    for (const QString &a : c.added) want << a;
    // Sorting leaves the place of the new fields out of the comparison, but a lost or doubled
    // field still shows.
    want.sort();
    QStringList got = rows();
    got.sort();
    EXPECT_EQ(got, want);
    w->m_bModified = false;
    w->CloseWindow();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Twenty-four characters, the fixed length of a MARC leader.
const QString kLeader = QStringLiteral("01234nam  2200265   4500");

TEST_F(DerivedFields, AWebPagePastedKeepsTheLocalFields) {
  ASSERT_TRUE(editOn({{"001", "0000000001"},
                      {"200", sf("1 $a旧题名")},
                      {"905", sf("  $aLIB$d123")},
                      {"920", sf("  $a456")}}));
  w->m_bModified = false;
  // Blank lines at the top are skipped, the blanks around a value are dropped, and |9 becomes $A.
  // The page has a 905 of its own, to show that it stands beside the local one and doesn't replace
  // it.
  const QString page = "\r\n\r\n\r\n000 " + kLeader +
                       "\r\n001 0000777\r\n200 1  |a 新题名 |9 xin ti ming\r\n606 0  |a 经济\r\n"
                       "905    |a OTHER";
  w->MARC_EDIT_ShowHtmlMarc(page);
  EXPECT_EQ(w->m_iHtmlLayout, 0);
  EXPECT_EQ(w->editGrid().strGetGridData(LeaderRow), kLeader);
  EXPECT_EQ(rows(),
            (QStringList{"001||0000777", u8("200|1 |$a新题名$Axin ti ming"), u8("606|0 |$a经济"),
                         "905|  |$aOTHER", "905|  |$aLIB$d123", "920|  |$a456"}));
  // The kept fields are marked, the page's are not.
  orvelt::editor::EditorGrid &g = w->editGrid();
  QStringList marked;
  for (int r = LeaderRow; r < g.rows(); ++r)
    if (g.blnIsGridRowMarked(r)) marked << g.varGetGridTag(r);
  // The grid has two 905 rows but the tag is listed once, so the mark is set by where a row came
  // from and not by its tag.
  EXPECT_EQ(marked, (QStringList{"905", "920"}));
  EXPECT_EQ(w->editGrid().varGetGridTag(rowOf("606")), "606");
  EXPECT_EQ(w->vsfBM->textMatrix(rowOf("606"), ColName).isEmpty(), false);
  EXPECT_TRUE(w->blnMARCPaste);
  EXPECT_TRUE(w->m_bModified);
  EXPECT_TRUE(asked().isEmpty()) << asked().join("\n").toStdString();
}

TEST_F(DerivedFields, ARecordNumberLayoutKeepsTheLeaderAndRowTwo) {
  ASSERT_TRUE(editOn({{"001", "0000000001"}, {"200", sf("1 $a旧")}}));
  const QString leader = w->editGrid().strGetGridData(LeaderRow);
  const QString name = w->vsfBM->textMatrix(FirstFieldRow, ColName);
  // The last line has no tag, so it continues the 245 and is joined to it with a blank.
  w->MARC_EDIT_ShowHtmlMarc("001 0000999\r\n245 10 $aTitle\r\nmore title");
  EXPECT_EQ(w->m_iHtmlLayout, 1);
  EXPECT_EQ(w->editGrid().strGetGridData(LeaderRow), leader);
  EXPECT_EQ(w->vsfBM->textMatrix(FirstFieldRow, ColName), name);
  EXPECT_EQ(rows(), (QStringList{"001||0000999", "245|10|$aTitle more title"}));
}

TEST_F(DerivedFields, APageOfNoLayoutChangesNothing) {
  ASSERT_TRUE(editOn({{"200", sf("1 $a旧")}, {"905", sf("  $aLIB")}, {"920", sf("  $a456")}}));
  w->m_bModified = false;
  const QStringList before = rows();
  // The clipboard is global and may hold fields from an earlier test, which would spoil the check
  // for emptiness below.
  g_arrFieldClip.clear();
  w->MARC_EDIT_ShowHtmlMarc("Nothing here\r\nthat looks like a record");
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(w->m_iHtmlLayout, 9999);
  EXPECT_FALSE(w->m_bModified);
  EXPECT_FALSE(w->blnMARCPaste);
  for (int r = LeaderRow; r < w->editGrid().rows(); ++r)
    EXPECT_FALSE(w->editGrid().blnIsGridRowMarked(r)) << r;
  EXPECT_TRUE(g_arrFieldClip.isEmpty());
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(u8("网页MARC"))) << asked()[0].toStdString();

  // Browsing takes no paste.
  w->MARC_EDIT_ReturnBrowse();
  ASSERT_EQ(w->m_iEditMode, 0);
  // This page starts like the one read as layout 0 above, so the 9999 left from the previous call
  // shows that it wasn't even examined.
  w->MARC_EDIT_ShowHtmlMarc("000 " + kLeader + "\r\n245 10 |a T");
  EXPECT_EQ(w->m_iHtmlLayout, 9999);
}

// The markers of two catalogues' pages are installation settings.
TEST_F(DerivedFields, TheNationalLibrarysPageByTheSiteMarker) {
  orvelt::test::TempHome home(false);
  ASSERT_TRUE(QDir().mkpath(home.file("CFG")));
  QFile ini(home.file("CFG/Site.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Site]\r\nNlcOpacAddress=opac.nlc.example/F\r\n");
  // Closing writes out the buffered text; the paste reads the file by itself.
  ini.close();
  ASSERT_TRUE(editOn({{"001", "0000000001"}, {"200", sf("1 $a旧")}}));
  // Tags and indicators run into the data here: 0010000999 is tag 001 with 0000999 left of it, and
  // 24510 is 245 with "10". The last line only carries the marker and gives no field.
  const QString page =
      "LDR " + kLeader + "\r\n0010000999\r\n24510 |a Title\r\nhttp://opac.nlc.example/F/1";
  w->MARC_EDIT_ShowHtmlMarc(page);
  EXPECT_EQ(w->m_iHtmlLayout, 11);
  EXPECT_EQ(rows(), (QStringList{"001||0000999", "245|10|$aTitle"}));
  // Without the marker the same page is read as layout 2.
  ini.remove();
  // The setting is looked up at each paste, so removing the file takes effect in the same window.
  w->MARC_EDIT_ShowHtmlMarc(page);
  EXPECT_EQ(w->m_iHtmlLayout, 2);
}

TEST_F(DerivedFields, ValuesForTheSearchBox) {
  auto &items = g_arrDisplayItem[0];
  items.clear();
  auto item = [](const char *grp, const char *fields) {
    typIdxGroup g;
    g.strGrp = grp;
    g.strFields = fields;
    return g;
  };
  // 4611200a reaches into an embedded field: 461 $1, then 200 $a in it, so $12001 $a总集 gives 总集.
  // The comma that ends the first list adds no value.
  items << item("01", "200a,517a,") << item("02", "010a") << item("03", "4611200a")
        << typIdxGroup();
  const short oldMax = g_intIdxGroupMax;
  g_intIdxGroupMax = 3;
  rw::recordWindowHooks().derivedWindows.z39Attributes = [] {
    return QVector<QStringList>{{"4", u8("题名"), "01"},
                                {"7", "ISBN", "02"},
                                {"9", u8("丛编"), "03"},
                                {"1", u8("其他"), "99"}};
  };
  ASSERT_TRUE(editOn({{"010", sf("  $a7-5600-1234-5")},
                      {"200", sf("1 $a题名一$a题名二")},
                      {"461", sf(" 0$12001 $a总集")},
                      {"517", sf("1 $a其他题名")}}));
  // An unsaved edit counts.
  w->editGrid().subSetGridData(rowOf("517"), sf("$a改过的题名"));
  w->MARC_BROWSE_GetSearchCond();
  g_intIdxGroupMax = oldMax;
  const QChar s31(31);
  // One value for each attribute, in the order of the attributes and not of the groups. Group 99
  // doesn't exist, so its value is empty, and the list has one more empty entry than the count.
  // Several values for one attribute are joined with character 31.
  EXPECT_EQ(g_intSearchCondCount, 4);
  EXPECT_EQ(g_arrSearchCondValue,
            (QStringList{u8("题名一") + s31 + u8("题名二") + s31 + u8("改过的题名"),
                         "7-5600-1234-5", u8("总集"), "", ""}));
}

TEST(AuthorNumberInputs, FromTheRecord) {
  struct Case {
    const char *what;
    marctest::Fields fields;
    const char *type;
    orvelt::editor::typAuthorNumberInputs want;
  };
  // Results are in upper case: strAuthor from the heading, strAuthorPY from $A or else $9,
  // strCNCart from $g. A hyphen becomes a comma in the first and last, so "Smith, J-R" gives
  // "SMITH, J,R", while the pinyin keeps its own.
  const Case cases[] = {
      {"711 before 701",
       {{"200", "1 $aT"}, {"711", "02$a会议$Ahui yi"}, {"701", " 0$a张三$Azhang san"}},
       "C",
       {u8("会议"), "HUI YI", "", "C"}},
      {"a bracketed single-byte prefix",
       {{"701", " 0$a(US)史密斯$A(US)shi mi si$gSmith, J-R"}},
       "C",
       {u8("史密斯"), "SHI MI SI", "SMITH, J,R", "C"}},
      {"$9 when there is no $A",
       {{"701", " 0$a张三$9zhang san"}},
       "C",
       {u8("张三"), "ZHANG SAN", "", "C"}},
      {"a Latin heading ends empty",
       {{"701", " 1$aSmith$Asmith john"}},
       "C",
       {"", "JOHN", "", "C"}},
      {"apostrophes go, hyphens become commas; the pinyin keeps them",
       {{"701", " 0$a张'三-李$Azhang'san-li"}},
       "C",
       {u8("张三,李"), "ZHANG'SAN-LI", "", "C"}},
      {"no author field", {{"200", "1 $aT"}}, "C", {"", "", "", "C"}},
      {"USMARC: the first 1XX",
       {{"100", "1 $aO'Brien-Smith"}, {"245", "10$aTitle"}},
       "U",
       {"OBRIEN,SMITH", "", "", "U"}},
      {"USMARC without 1XX: the 245 $a", {{"245", "10$aA title"}}, "U", {"A TITLE", "", "", "U"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const typMarcRecord r = marctest::record(c.fields, 0, c.type);
    const orvelt::editor::typAuthorNumberInputs got = orvelt::editor::authorNumberInputs(r);
    EXPECT_EQ(got.strAuthor, c.want.strAuthor);
    EXPECT_EQ(got.strAuthorPY, c.want.strAuthorPY);
    EXPECT_EQ(got.strCNCart, c.want.strCNCart);
    EXPECT_EQ(got.strMarcType, c.want.strMarcType);
  }
}

}  // namespace
