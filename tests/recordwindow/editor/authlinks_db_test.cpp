// The information line and the authority links of the record window on a
// suite database, on SQLite and on PostgreSQL: the links read when the
// editor opens, added by the authority windows, written back at a save and
// bound to the record they belong to; the heading offer of an authority
// record; and the authority view through its hooks.

#include "checkfixture.h"
#include "common/rights.h"
#include "platform/dbconnection.h"
#include "recordwindow/recordwindowtest.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;
using orvelt::editor::FirstFieldRow;

namespace {

QString sf(const char *s) {
  return marctest::sf(QString::fromUtf8(s));
}

class AuthLinksDb : public WindowDbTest {
 protected:
  void TearDown() override {
    g_arrRights = {};
    WindowDbTest::TearDown();
  }

  // A catalogue record stored with the fields; its number.
  QString storeBiblio(const marctest::Fields &fields) {
    typMarcRecord r = marctest::record(fields, 0, "C");
    r.intKind = MarcKindBiblio;
    r.strDocType = "01";
    r.strUseFlag = "3";
    EXPECT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
    return r.strMarcNo;
  }
  QString storeBiblio() {
    return storeBiblio({{"200", u8("1 $a题名$f张三")}, {"701", u8(" 0$a张三")}});
  }
  static void link(const QString &au, const QString &marc, const QString &field) {
    ASSERT_EQ(LIB_DB_CallProc("insert_marc_au " + strSqlQuote(au) + "," + strSqlQuote(marc) + "," +
                              strSqlQuote(field)),
              0)
        << g_strErrText.toStdString();
  }
  // The stored links of a bibliographic record in their order: number|field.
  static QStringList stored(const QString &marcNo) {
    orvelt::db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(
        "SELECT au_marc_rec_no, field FROM marc_au WHERE marc_rec_no = '" + marcNo +
            "' ORDER BY link_serial",
        r));
    QStringList out;
    for (const auto &row : r.rows) out << row[0].toString() + u'|' + row[1].toString();
    return out;
  }
  static QStringList inList(const frmMarcBrowse &w) {
    QStringList out;
    for (int i = 0; i < orvelt::editor::intAuthLinkCount(w.m_arrAuLinks); ++i)
      out << w.m_arrAuLinks[i].strLinkNo + u'|' + w.m_arrAuLinks[i].strField;
    return out;
  }
  // The editor opened on the shown entry.
  static void startEditing(frmMarcBrowse &w) {
    w.MARC_BROWSE_Edit();
    ASSERT_EQ(w.m_iEditMode, 1);
  }
  frmMarcBrowse *openCatalogue(const QStringList &numbers) {
    QVector<typMarcRecord> entries;
    for (const QString &n : numbers) entries << numberOnly(MarcKindBiblio, n);
    loadHitList(numbers);
    return open(entries);
  }
  static void renameLinks(const char *from, const char *to) {
    ASSERT_EQ(LIB_DB_Execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                                 .arg(QLatin1String(from), QLatin1String(to))),
              0)
        << g_strErrText.toStdString();
  }
};

TEST_P(AuthLinksDb, TheTenItemLineInEditMode) {
  const QString no = storeBiblio();
  ASSERT_EQ(LIB_DB_Execute("UPDATE marc SET create_oper = '0001', create_date = '2020-01-02', "
                           "cata_date = '2024-03-05', opac_flag = '0', catalog_level = '2' "
                           "WHERE marc_rec_no = '" +
                           no + "'"),
            0);
  link("A000000009", no, "701");
  link("A000000002", no, "606");
  link("A000000005", no, "702");
  // Two hits: the window opens browsing (a single one opens the editor).
  frmMarcBrowse *w = openCatalogue({no, storeBiblio()});
  ASSERT_TRUE(w);
  ASSERT_EQ(w->m_iEditMode, 0);
  const QString items =
      u8("[ MARC 类型:CN ] [ 文献类型:") + strDocTypeName("01") +
      u8(" ] [ 状态:已编 ] [ 版本:2024-03-05 ] [ 工号:0007 ] [ 源编日期:2020-01-02 ] "
         "[ 源编:0001 ] [ 编目级别:2 ] [ opac:不可见 ]");
  // Browsing reads no links.
  EXPECT_EQ(w->txtMarcInfo->text(), items);
  EXPECT_TRUE(inList(*w).isEmpty());

  startEditing(*w);
  EXPECT_EQ(w->txtMarcInfo->text(), items + u8(" [ 规范: Y ]"));
  EXPECT_EQ(w->txtMarcInfo->toolTip(), w->txtMarcInfo->text());
  // In the order they were written, not by number.
  EXPECT_EQ(inList(*w), (QStringList{"A000000009|701", "A000000002|606", "A000000005|702"}));
  EXPECT_TRUE(w->m_bAuLinksLoaded);
}

TEST_P(AuthLinksDb, ShortLinesAndAWorkerNumberOfThreeCharacters) {
  // A pool record with a blank document type: the type alone, editing or not.
  typMarcRecord pool = wholeRecord(MarcKindAcqPool, {{"200", u8("1 $a题名")}});
  pool.strDocType = "  ";
  frmMarcBrowse *w = open({pool});
  ASSERT_TRUE(w);
  startEditing(*w);
  EXPECT_EQ(w->txtMarcInfo->text(), u8("[ MARC 类型:CN ]"));

  // An authority record of the authority store: the short line, no links read.
  const QString au = store(MarcKindAuthority, u8("张三"));
  link(au, storeBiblio(), "701");
  QVector<typMarcRecord> entries{numberOnly(MarcKindAuthority, au)};
  frmMarcBrowse *a = open(entries, 1, u8("【规范】检索结果"), 0, MarcKindAuthority);
  ASSERT_TRUE(a);
  startEditing(*a);
  EXPECT_EQ(a->txtMarcInfo->text(),
            u8("[ MARC 类型:CN规范 ] [ 文献类型:") + strDocTypeName("00") + u8(" ]"));
  EXPECT_TRUE(inList(*a).isEmpty());
  EXPECT_TRUE(a->m_strAuHeading.isEmpty());

  g_strWorkerNo = "007";
  frmMarcBrowse *b = openCatalogue({storeBiblio()});
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->txtMarcInfo->text().contains(u8(" [ 工号:007  ] ")))
      << b->txtMarcInfo->text().toStdString();
}

// A new record has no stored links: in edit mode its list is emptied and
// the line names none (an authority record's says " N").
TEST_P(AuthLinksDb, ANewRecordHasNoLinks) {
  for (const char *type : {"C", "c"}) {
    SCOPED_TRACE(type);
    typMarcRecord fresh = wholeRecord(MarcKindBiblio, {{"200", u8(" 0$a张三")}}, type);
    fresh.strMarcNo.clear();
    frmMarcBrowse *w = open({fresh});
    ASSERT_TRUE(w);
    startEditing(*w);
    w->MARC_EDIT_AddAuth("A000000001", "701", u8("张三"));
    w->subRefreshInfoLine();
    EXPECT_TRUE(inList(*w).isEmpty());
    EXPECT_EQ(w->txtMarcInfo->text().contains(u8("规范: N")), QString(type) == "c");
    EXPECT_FALSE(w->txtMarcInfo->text().contains(u8("规范: Y")));
    w->CloseWindow();
  }
}

TEST_P(AuthLinksDb, TheAuthorityWindowsAddLinksAndFieldsByName) {
  const QString no =
      storeBiblio({{"200", u8("1 $a题名")}, {"701", u8(" 0$a张三")}, {"801", " 0$aCN"}});
  frmMarcBrowse *w = openCatalogue({no});
  ASSERT_TRUE(w);
  startEditing(*w);
  QObject *target = g_frmCurMarc;
  ASSERT_EQ(target, w);
  for (const char *field : {"701", "702"})
    ASSERT_TRUE(QMetaObject::invokeMethod(target, "MARC_EDIT_AddAuth", Q_ARG(QString, "A1"),
                                          Q_ARG(QString, field), Q_ARG(QString, u8("张三"))));
  EXPECT_EQ(inList(*w), QStringList{"A1|701"});

  ASSERT_TRUE(QMetaObject::invokeMethod(target, "MARC_EDIT_AddField", Q_ARG(QString, "701"),
                                        Q_ARG(QString, "10" + sf("$a李四"))));
  QStringList rows;
  for (int r = FirstFieldRow; r < w->editGrid().rows(); ++r)
    rows << w->editGrid().varGetGridTag(r) + u'|' + w->editGrid().varGetGridInd(r);
  EXPECT_EQ(rows, (QStringList{"001|", "200|1 ", "701| 0", "701|10", "801| 0"}));
  EXPECT_EQ(w->editGrid().strGetGridData(FirstFieldRow + 3), sf("$a李四"));
  // The links are written only at the save.
  EXPECT_TRUE(stored(no).isEmpty());
}

TEST_P(AuthLinksDb, ASaveReplacesTheStoredLinksInOneTransaction) {
  const QString no = storeBiblio(), other = storeBiblio();
  link("X1", no, "701");
  link("X9", other, "701");
  frmMarcBrowse *w = openCatalogue({no});
  ASSERT_TRUE(w);
  startEditing(*w);
  ASSERT_EQ(inList(*w), QStringList{"X1|701"});

  // An empty list leaves the stored links.
  w->m_arrAuLinks = QVector<typAuLink>(1);
  w->subSaveAuthLinks();
  EXPECT_EQ(stored(no), QStringList{"X1|701"});

  // Three links: the stored ones go, the list's come in its order.
  w->m_arrAuLinks = {{"A3", "701", ""}, {"A1", "702", ""}, {"A2", "606", ""}, {}};
  w->subSaveAuthLinks();
  EXPECT_EQ(stored(no), (QStringList{"A3|701", "A1|702", "A2|606"}));
  EXPECT_EQ(stored(other), QStringList{"X9|701"});
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());

  // A failing insert (a link without its authority number) undoes the
  // delete and the inserts before it, and says why.
  w->m_arrAuLinks = {{"B1", "701", ""}, {"", "702", ""}, {"B2", "606", ""}, {}};
  w->subSaveAuthLinks();
  EXPECT_EQ(stored(no), (QStringList{"A3|701", "A1|702", "A2|606"}));
  EXPECT_FALSE(ScriptedPrompter::instance().asked.isEmpty());
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
}

// Links that could not be read are not taken for the stored ones: the save
// only adds to them.
TEST_P(AuthLinksDb, AFailedReadNeverWipesTheStoredLinks) {
  const QString no = storeBiblio();
  link("X1", no, "701");
  frmMarcBrowse *w = openCatalogue({no});
  ASSERT_TRUE(w);

  renameLinks("marc_au", "marc_au_away");
  startEditing(*w);
  renameLinks("marc_au_away", "marc_au");
  EXPECT_FALSE(w->m_bAuLinksLoaded);
  EXPECT_FALSE(w->txtMarcInfo->text().contains(u8("规范")));
  w->MARC_EDIT_AddAuth("A7", "702", u8("李四"));
  w->subSaveAuthLinks();
  EXPECT_EQ(stored(no), (QStringList{"X1|701", "A7|702"}));

  // Read once, then a refresh that cannot read: the list stays, and the
  // save adds the new link beside the stored ones without repeating them.
  startEditing(*w);
  ASSERT_EQ(inList(*w), (QStringList{"X1|701", "A7|702"}));
  renameLinks("marc_au", "marc_au_away");
  w->subRefreshInfoLine();
  renameLinks("marc_au_away", "marc_au");
  EXPECT_EQ(inList(*w), (QStringList{"X1|701", "A7|702"}));
  w->MARC_EDIT_AddAuth("A8", "606", u8("算法"));
  w->subSaveAuthLinks();
  EXPECT_EQ(stored(no), (QStringList{"X1|701", "A7|702", "A8|606"}));
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

// Edit A with its links, go on to a pool record B and save it as a new
// catalogue record: B gets no links, and A's stay.
TEST_P(AuthLinksDb, NoRecordSavesAnothersLinks) {
  const QString a = storeBiblio();
  link("X1", a, "701");
  link("X2", a, "702");
  typMarcRecord pool = wholeRecord(MarcKindAcqPool, {{"200", u8("1 $a另一题名")}});
  pool.strMarcNo = "P000000001";
  QVector<typMarcRecord> entries{numberOnly(MarcKindBiblio, a), pool};
  loadHitList({a});
  frmMarcBrowse *w = open(entries);
  ASSERT_TRUE(w);
  startEditing(*w);
  ASSERT_EQ(inList(*w).size(), 2);

  w->GoNextEdit();
  ASSERT_EQ(w->m_iEditMode, 1);
  ASSERT_EQ(w->m_typCurMarc.intKind, MarcKindAcqPool);
  EXPECT_TRUE(inList(*w).isEmpty());

  // The save takes the record over into the catalogue, then writes links.
  w->m_typCurMarc.intKind = MarcKindBiblio;
  w->m_typCurMarc.strMarcNo.clear();
  ASSERT_EQ(intSaveMarc(w->m_typCurMarc, 0), 0) << g_strErrText.toStdString();
  const QString b = w->m_typCurMarc.strMarcNo;
  w->subSaveAuthLinks();
  w->intRecordInfoLine(w->m_typCurMarc);
  EXPECT_TRUE(stored(b).isEmpty());
  EXPECT_EQ(stored(a), (QStringList{"X1|701", "X2|702"}));
  EXPECT_FALSE(w->txtMarcInfo->text().contains(u8("规范")));
}

TEST_P(AuthLinksDb, AChangedHeadingIsOfferedToTheLinkedRecords) {
  struct Offer {
    QString au, oldHeading, newHeading;
    QStringList lines;
  };
  QList<Offer> offers;
  rw::recordWindowHooks().offerHeadingChange = [&](frmMarcBrowse &, const QString &au,
                                                   const QString &o, const QString &n,
                                                   const QVector<orvelt::authority::typAuthLinkRef> &,
                                                   const QStringList &lines) {
    offers << Offer{au, o, n, lines};
  };
  const QString b1 = storeBiblio(), b2 = storeBiblio();
  auto authority = [](const marctest::Fields &f) {
    typMarcRecord r = wholeRecord(MarcKindBiblio, f, "c");
    r.strMarcNo = "A000000001";
    return r;
  };
  link("A000000001", b1, "701");
  link("A000000001", b2, "702");

  frmMarcBrowse *w = open({authority({{"001", "A000000001"}, {"200", u8(" 0$a张三")}})});
  ASSERT_TRUE(w);
  startEditing(*w);
  EXPECT_TRUE(w->txtMarcInfo->text().endsWith(u8(" [ 规范: Y ]")));
  EXPECT_EQ(w->m_strAuHeading, sf(" 0$a张三"));
  EXPECT_EQ(inList(*w), (QStringList{b1 + "|701", b2 + "|702"}));

  w->subOfferHeadingChange();  // unchanged
  EXPECT_TRUE(offers.isEmpty());
  // Only an indicator changed: that is a change.
  w->m_typCurMarc = authority({{"001", "A000000001"}, {"200", u8("10$a张三")}});
  w->subOfferHeadingChange();
  ASSERT_EQ(offers.size(), 1);
  EXPECT_EQ(offers[0].au, "A000000001");
  EXPECT_EQ(offers[0].oldHeading, sf(" 0$a张三"));
  EXPECT_EQ(offers[0].newHeading, sf("10$a张三"));
  EXPECT_EQ(offers[0].lines, (QStringList{b1 + u8("  701  张三"), b2 + u8("  702  张三")}));
  EXPECT_EQ(w->m_strAuHeading, sf("10$a张三"));
  w->subOfferHeadingChange();
  EXPECT_EQ(offers.size(), 1);
  w->CloseWindow();

  // From no heading to one.
  frmMarcBrowse *none = open({authority({{"001", "A000000001"}, {"686", "  $aG250"}})});
  ASSERT_TRUE(none);
  startEditing(*none);
  EXPECT_TRUE(none->m_strAuHeading.isEmpty());
  EXPECT_FALSE(none->tbEditWindow->button("SimpleBM")->isVisible());
  none->m_typCurMarc = authority({{"001", "A000000001"}, {"210", u8("02$a某大学")}});
  none->subOfferHeadingChange();
  ASSERT_EQ(offers.size(), 2);
  EXPECT_EQ(offers[1].oldHeading, "");
  EXPECT_EQ(offers[1].newHeading, sf("02$a某大学"));

  // Without links nothing is offered.
  none->m_arrAuLinks = QVector<typAuLink>(1);
  none->m_typCurMarc = authority({{"001", "A000000001"}, {"210", u8("02$a另一大学")}});
  none->subOfferHeadingChange();
  EXPECT_EQ(offers.size(), 2);
}

TEST_P(AuthLinksDb, TheAuthorityViewThroughItsHooks) {
  QStringList calls;
  rw::recordWindowHooks().showAuthLink = [&](frmMarcBrowse &, int format, const QString &field,
                                             const QString &content) {
    calls << QStringLiteral("link %1 %2 %3").arg(format).arg(field, content);
  };
  rw::recordWindowHooks().showLinkedAuthorities = [&](frmMarcBrowse &, const QStringList &n) {
    calls << "authorities " + n.join(u',');
  };
  rw::recordWindowHooks().showLinkedRecords = [&](frmMarcBrowse &, const QStringList &n) {
    calls << "records " + n.join(u',');
  };
  const QString no = storeBiblio({{"200", u8("1 $a题名")}, {"701", u8(" 0$a张三")}});
  frmMarcBrowse *w = openCatalogue({no});
  ASSERT_TRUE(w);
  startEditing(*w);

  // Refused: the right's message, nothing opened.
  w->m_strSelSubFieldContent = u8("张三");
  w->MARC_EDIT_ShowAuth();
  EXPECT_EQ(asked(), QStringList{strGetMsgText("ECM5042009")});
  EXPECT_TRUE(calls.isEmpty());

  g_arrRights = checktest::codeTable({"2009"});
  g_frmCurMarc = nullptr;
  // A selected text in a field outside authority control: nothing. (The
  // selection is the last edit's: moving the cell ends the edit there.)
  w->vsfBM->setCurrentCell(FirstFieldRow + 1, orvelt::editor::ColData);
  w->m_strSelSubField = "200";
  w->MARC_EDIT_ShowAuth();
  EXPECT_TRUE(calls.isEmpty());
  // In a controlled one the link window opens on it, calling back here.
  w->vsfBM->setCurrentCell(FirstFieldRow + 2, orvelt::editor::ColData);
  w->m_strSelSubField = "701";
  w->m_strSelSubFieldContent = u8("张三");
  w->MARC_EDIT_ShowAuth();
  EXPECT_EQ(calls, QStringList{u8("link 0 701 张三")});
  EXPECT_TRUE(g_frmCurMarc.data() == w);
  // An edit still open with text selected when the key comes (a toolbar
  // key takes no focus): ended first, its selection looked up and not the
  // last edit's.
  calls.clear();
  w->m_strSelSubField = "200";
  w->m_strSelSubFieldContent = u8("题名");
  ASSERT_TRUE(w->vsfBM->startEdit(FirstFieldRow + 2, orvelt::editor::ColData));
  ASSERT_TRUE(w->vsfBM->cellEdit());
  w->vsfBM->cellEdit()->setSelection(2, 2);
  ASSERT_EQ(w->vsfBM->cellEdit()->selectedText(), u8("张三"));
  w->tbEditWindow_ButtonClick("Authority");
  EXPECT_EQ(calls, QStringList{u8("link 0 701 张三")});
  EXPECT_EQ(w->m_strSelSubField, "701");
  w->vsfBM->cellEdit()->deselect();

  // Nothing selected: the linked authority records, none when there are none.
  calls.clear();
  w->m_strSelSubFieldContent.clear();
  w->MARC_EDIT_ShowAuth();
  EXPECT_TRUE(calls.isEmpty());
  w->MARC_EDIT_AddAuth("A2", "701", "");
  w->MARC_EDIT_AddAuth("A1", "701", "");
  w->MARC_EDIT_ShowAuth();
  EXPECT_EQ(calls, QStringList{"authorities A2,A1"});

  // An authority record: the records linked to it.
  calls.clear();
  typMarcRecord au = wholeRecord(MarcKindBiblio, {{"200", u8(" 0$a张三")}}, "c");
  au.strMarcNo = "A000000001";
  frmMarcBrowse *a = open({au});
  ASSERT_TRUE(a);
  startEditing(*a);
  a->MARC_EDIT_ShowAuth();
  EXPECT_TRUE(calls.isEmpty());
  link("A000000001", no, "701");
  startEditing(*a);
  a->MARC_EDIT_ShowAuth();
  EXPECT_EQ(calls, QStringList{"records " + no});

  // A pool record has no authority view at all.
  calls.clear();
  ScriptedPrompter::instance().clear();
  g_arrRights = {};
  frmMarcBrowse *p = open({wholeRecord(MarcKindAcqPool, {{"701", u8(" 0$a张三")}})});
  ASSERT_TRUE(p);
  p->MARC_EDIT_ShowAuth();
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_TRUE(asked().isEmpty());
}

// Until authority control exists its windows say so, and the heading offer
// only lists the records that carry the old heading.
TEST_P(AuthLinksDb, TheDefaultsSayWhatIsNotThere) {
  const QString no = storeBiblio({{"200", u8("1 $a题名")}, {"701", u8(" 0$a张三")}});
  frmMarcBrowse *w = openCatalogue({no});
  ASSERT_TRUE(w);
  g_arrRights = checktest::codeTable({"2009"});
  startEditing(*w);
  w->m_strSelSubField = "701";
  w->m_strSelSubFieldContent = u8("张三");
  w->vsfBM->setCurrentCell(FirstFieldRow + 2, orvelt::editor::ColData);
  w->MARC_EDIT_ShowAuth();
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(u8("规范控制"))) << asked()[0].toStdString();

  ScriptedPrompter::instance().clear();
  typMarcRecord au = wholeRecord(MarcKindBiblio, {{"200", u8(" 0$a张三")}}, "c");
  au.strMarcNo = "A000000001";
  link("A000000001", no, "701");
  frmMarcBrowse *a = open({au});
  ASSERT_TRUE(a);
  startEditing(*a);
  a->m_typCurMarc = wholeRecord(MarcKindBiblio, {{"200", u8(" 0$a张四")}}, "c");
  a->m_typCurMarc.strMarcNo = "A000000001";
  a->subOfferHeadingChange();
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(no + u8("  701  张三"))) << asked()[0].toStdString();
  EXPECT_EQ(stored(no), QStringList{"A000000001|701"});
}

INSTANTIATE_TEST_SUITE_P(Backends, AuthLinksDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
