// What the record window hands to other windows, each recorded through its
// hook: the cards of listed records printed one after another, the values
// and the record number of the duplicate check, the print sequence, the
// cover's ISBNs, the record clipboard and the copy as a new record, and the
// commands other windows call by name.

#include "recordwindowtest.h"

#include <QTimer>

#include "common/tables.h"
#include "marc/iso2709.h"
#include "marc/marcidxparam.h"
#include "marc/searchpath.h"
#include "platform/gbk.h"
#include "printing/core/printqueue.h"
#include "search/frmfindsamebox.h"
#include "support/whenmodal.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;

namespace {

// Builds a catalogue record with two ISBNs, one followed by a binding note and one bare, so a case
// can see how several numbers are joined and what becomes of the note.
typMarcRecord book(const QString &no, const QString &title, const QString &type = "C") {
  typMarcRecord r = wholeRecord(MarcKindBiblio,
                                {{"001", no},
                                 {"010", "  $a7-111-00001-1 (精装)"},
                                 {"010", "  $a7-111-00002-X"},
                                 {"200", "1 $a" + title}},
                                type);
  // The number goes into strMarcNo as well as field 001, because the recorded hooks and the checks
  // of the current record read the member.
  r.strMarcNo = no;
  return r;
}

// Replaces the selection of the list with the given rows, counted from 1 as the grid counts them;
// gridModel() counts from 0, hence r - 1. Rows are added in the order given, so a case can select
// them out of list order.
void selectRows(frmMarcBrowse *w, const QList<int> &rows) {
  auto *sel = w->spdMarcLine->selectionModel();
  sel->clearSelection();
  for (int r : rows)
    sel->select(w->spdMarcLine->gridModel()->index(r - 1, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Replaces the windows the record window would open with recorders. Shows, prints and covers go
// into the one log, so their order across hooks can be compared; the full requests are kept in
// cards and checks for cases that look at single members.
class HandOver : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // As ROOT the commands run although g_arrRights is left empty; the case on refused rights
    // switches to another worker.
    g_strWorkerNo = QStringLiteral("ROOT");
    auto &h = rw::recordWindowHooks();
    h.showCard = [this](frmMarcBrowse &, const rw::CardWindowRequest &r) {
      log << "show " + r.m_strMarcNo;
      cards << r;
    };
    h.printShownCard = [this](frmMarcBrowse &w) {
      log << "print " + w.m_typCurMarc.strMarcNo;
      // Any result but 0 would stand for a fault here, and -1 is the one used. failingPrint is
      // empty by default, which matches no record made by book(), so printing succeeds unless a
      // case names a number.
      return w.m_typCurMarc.strMarcNo == failingPrint ? -1 : 0;
    };
    h.findSame = [this](frmMarcBrowse &, const rw::FindSameRequest &r) { checks << r; };
    h.showCover = [this](frmMarcBrowse &, const QString &isbn) { log << "cover " + isbn; };
  }
  void TearDown() override {
    // These are globals that outlive the fixture: a worker, rights or message table left behind
    // would change what the next test is allowed to do and what it is told.
    g_strWorkerNo.clear();
    g_arrRights = {};
    g_arrMsg = {};
    WindowTest::TearDown();
  }
  QStringList log;
  QString failingPrint;  // the record whose card the printer fails on
  QVector<rw::CardWindowRequest> cards;
  QVector<rw::FindSameRequest> checks;
};

TEST_F(HandOver, CardsOfTheListArePrintedOneAfterAnotherAndTheLastStaysShown) {
  frmMarcBrowse *w = open(
      {book("0000000001", u8("甲")), book("0000000002", u8("乙")), book("0000000003", u8("丙"))});
  ASSERT_TRUE(w);
  w->MARC_BROWSE_PrintCards(0);
  EXPECT_EQ(log, QStringList({"show 0000000001", "print 0000000001", "show 0000000002",
                              "print 0000000002", "show 0000000003", "print 0000000003"}));
  // m_iCurMarc counts from 0, so 2 is the third record; subShowRecordAt counts from 1.
  EXPECT_EQ(w->m_iCurMarc, 2);
  EXPECT_EQ(w->m_typCurMarc.strMarcNo, "0000000003");
  ASSERT_EQ(cards.size(), 3);
  EXPECT_EQ(cards[1].m_iMarcType, 0);
  EXPECT_EQ(cards[1].m_strDocTypeName, strDocTypeName("01"));
  EXPECT_EQ(cards[1].text.intStatus, CardTextOk);
  EXPECT_EQ(cards[1].record.strMarcNo, "0000000002");

  // The selected rows in list order; other modes print nothing.
  log.clear();
  // Row 3 is selected before row 1, so a batch that followed the order of selection would fail the
  // comparison below.
  selectRows(w, {3, 1});
  w->MARC_BROWSE_PrintCards(1);
  EXPECT_EQ(log, QStringList({"show 0000000001", "print 0000000001", "show 0000000003",
                              "print 0000000003"}));
  log.clear();
  w->MARC_BROWSE_PrintCards(2);
  EXPECT_TRUE(log.isEmpty());
  EXPECT_TRUE(asked().isEmpty());

  // A printer fault (said by the card window) ends the batch at that card.
  failingPrint = QStringLiteral("0000000002");
  // The hook logs before it returns -1, so the failing card still has its print line. What shows
  // the stop is that 0000000003 is not even shown and the window stays on 0000000002.
  w->MARC_BROWSE_PrintCards(0);
  EXPECT_EQ(log, QStringList({"show 0000000001", "print 0000000001", "show 0000000002",
                              "print 0000000002"}));
  EXPECT_EQ(w->m_typCurMarc.strMarcNo, "0000000002");
}

TEST_F(HandOver, OnlyCardsShownAreEverPrinted) {
  // The authority record sits between two books so that skipping it can be told from stopping at
  // it: the card of 0000000003 must still come.
  typMarcRecord au = wholeRecord(MarcKindAuthority, {{"200", u8(" 0$a规范")}}, "c");
  au.strMarcNo = QStringLiteral("A000000001");
  frmMarcBrowse *w = open({book("0000000001", u8("甲")), au, book("0000000003", u8("丙"))});
  ASSERT_TRUE(w);
  // The authority record shows no card, so none is printed for it.
  w->MARC_BROWSE_PrintCards(0);
  EXPECT_EQ(log, QStringList({"show 0000000001", "print 0000000001", "show 0000000003",
                              "print 0000000003"}));
  // The preview of an authority record does nothing.
  log.clear();
  // The position of the window decides here. Started from the first book, the batch passed over
  // this record; started from this record, the same call ends before any card, although the books
  // around it have cards.
  w->subShowRecordAt(2);
  w->MARC_BROWSE_ShowCard();
  EXPECT_TRUE(log.isEmpty());
  // Nor does the batch from it.
  w->MARC_BROWSE_PrintCards(0);
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(HandOver, ARefusedRightPrintsNothingAndSaysSoOnce) {
  // The message text is supplied here with %S where the code of the missing right goes, so the
  // case can read from the message which right was refused.
  g_arrMsg = orvelt::test::table({"msg_id", "msg_content"}, {{"ECM504", "无权限%S"}});
  // The window is opened while the worker is still ROOT, so the rights of the cases bear on
  // printing and not on opening. Two records are listed to show that the refusal is not repeated
  // per card.
  frmMarcBrowse *w = open({book("0000000001", u8("甲")), book("0000000002", u8("乙"))});
  ASSERT_TRUE(w);
  g_strWorkerNo = QStringLiteral("0007");
  struct Case {
    const char *what;
    std::initializer_list<const char *> rights;
    const char *said;
  };
  // Printing cards takes both 2013 and 2011. Each case grants one of them and expects the other to
  // be named, so dropping either check would show.
  const Case cases[] = {
      {"no right to print cards", {"2011"}, "无权限2013"},
      {"no right to show a card", {"2013"}, "无权限2011"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    typSelectResult rights = orvelt::test::table({"modu_code"}, {});
    for (const char *r : c.rights) {
      // The table is filled by column: arrCell[0] holds the modu_code values, and lngRecordCount
      // must grow with it or the rows would not be counted.
      rights.arrCell[0].append(QString::fromLatin1(r));
      ++rights.lngRecordCount;
    }
    g_arrRights = rights;
    ScriptedPrompter::instance().clear();
    log.clear();
    w->MARC_BROWSE_PrintCards(0);
    EXPECT_TRUE(log.isEmpty());
    ASSERT_EQ(asked().size(), 1);
    EXPECT_TRUE(asked()[0].contains(u8(c.said))) << asked()[0].toStdString();
  }
}

TEST_F(HandOver, TheDuplicateCheckTakesTheGridsValuesAndLeavesOutOnlyItsOwnRecord) {
  // Sets up one check strategy: "05" ties the strategy to the index group whose values come from
  // 010 $a. Both tables and their counts have to agree.
  g_arrDisplayItem[0] = {typIdxGroup(), typIdxGroup()};
  g_arrDisplayItem[0][0].strGrp = QStringLiteral("05");
  g_arrDisplayItem[0][0].strFields = QStringLiteral("010a");
  g_intIdxGroupMax = 1;
  g_arrDupStrategy = {{"05", "ISBN", 0}};
  g_intDupStrategyCount = 1;
  typMarcRecord file = wholeRecord(MarcKindFile, {{"010", "  $a7-5600-0001-1"}});
  frmMarcBrowse *w = open({book("0000000001", u8("甲")), file});
  ASSERT_TRUE(w);
  // An unsaved edit of the first ISBN counts.
  const int row = w->editGrid().intFindGridRow("010");
  // The value is written from the subfield delimiter on, without indicators. It has no blank
  // before the bracket, unlike the note in book(), so both forms of the note are met.
  w->editGrid().subSetGridData(row, QString(QChar(MarcSubfieldDelim)) + "a7-111-00009-9(平装)");
  const QString sep = QString(QChar(MarcSubfieldDelim));
  // Three checks in a row: the stored book in library type 0, the same book in type 1, then the
  // record of a file in type 0. Just the first may carry a number to leave out, so that the book
  // is not reported as its own duplicate.
  w->MARC_BROWSE_FindSame(0);
  w->MARC_BROWSE_FindSame(1);
  w->subShowRecordAt(2);
  w->MARC_BROWSE_FindSame(0);
  ASSERT_EQ(checks.size(), 3);
  EXPECT_EQ(checks[0].m_MarcNo, "0000000001");
  EXPECT_EQ(checks[0].m_MarcLibType, 0);
  EXPECT_EQ(checks[0].m_strDocType, "01");
  // Against the store, and for a record of a file, no record is left out:
  // the number an earlier check left is cleared.
  EXPECT_EQ(checks[1].m_MarcNo, "");
  EXPECT_EQ(checks[1].m_MarcLibType, 1);
  EXPECT_EQ(checks[2].m_MarcNo, "");
  // g_arrDupStrategyUse is shared and refilled by a check. After the third it holds the single
  // ISBN of the file record and nothing of the book's two; the second slot stays empty.
  EXPECT_EQ(g_arrDupStrategyUse, QStringList({"7-5600-0001-1", QString()}));
  w->subShowRecordAt(1);
  // The edit is entered again because the window has been on another record since, so the values
  // below do not depend on whether the first edit was kept.
  w->editGrid().subSetGridData(row, QString(QChar(MarcSubfieldDelim)) + "a7-111-00009-9(平装)");
  w->strGetFindSameValue();
  // Both 010 rows go into one value, parted by the subfield delimiter: "7-111-00009-9(平装)" loses
  // its note, then comes "7-111-00002-X".
  EXPECT_EQ(g_arrDupStrategyUse, QStringList({"7-111-00009-9" + sep + "7-111-00002-X", QString()}));
  // The copy dialogs of the holdings panel take the same values.
  g_arrDupStrategyUse.clear();
  rw::recordWindowHooks().findSameValues(*w);
  EXPECT_EQ(g_arrDupStrategyUse, QStringList({"7-111-00009-9" + sep + "7-111-00002-X", QString()}));
  // TearDown does not reset the index groups and strategies, so the case puts them back itself;
  // otherwise later tests would check by ISBN too.
  g_arrDisplayItem[0].clear();
  g_intIdxGroupMax = 0;
  g_arrDupStrategy.clear();
  g_intDupStrategyCount = 0;
}

TEST_F(HandOver, TheDuplicateCheckOpensTheCheckDialogWithTheRecordLeftOut) {
  // The dialog itself, not a recorder: it is looked at and closed as soon
  // as it shows.
  rw::resetRecordWindowHooks();
  g_arrDisplayItem[0] = {typIdxGroup(), typIdxGroup()};
  g_arrDisplayItem[0][0].strGrp = QStringLiteral("05");
  g_arrDisplayItem[0][0].strFields = QStringLiteral("010a");
  g_intIdxGroupMax = 1;
  g_arrDupStrategy = {{"05", "ISBN", 0}};
  g_intDupStrategyCount = 1;
  frmMarcBrowse *w = open({book("0000000001", u8("甲"))});
  ASSERT_TRUE(w);
  // The defaults describe a miss: if some other dialog comes up, shown stays false and libType
  // stays -1, and the expectations below fail.
  struct Seen {
    bool shown = false;
    QString marcNo, docType;
    int libType = -1;
  };
  QVector<Seen> seen;
  // Has to be armed before MARC_BROWSE_FindSame, which does not return while the modal dialog is
  // open. The members are copied before reject(), and the call is repeated for the second dialog.
  auto closeWhenShown = [&] {
    orvelt::test::whenModalShown<QDialog>([&](QDialog *modal) {
      Seen s;
      if (auto *d = dynamic_cast<frmFindSameBox *>(modal)) {
        s = {true, d->m_MarcNo, d->m_strDocType, d->m_MarcLibType};
        d->reject();
      }
      seen << s;
    });
  };
  closeWhenShown();
  w->MARC_BROWSE_FindSame(0);
  closeWhenShown();
  w->MARC_BROWSE_FindSame(1);
  ASSERT_EQ(seen.size(), 2);
  EXPECT_TRUE(seen[0].shown);
  EXPECT_EQ(seen[0].marcNo, "0000000001");
  EXPECT_EQ(seen[0].libType, 0);
  EXPECT_EQ(seen[0].docType, "01");
  EXPECT_TRUE(seen[1].shown);
  EXPECT_EQ(seen[1].marcNo, "");
  EXPECT_EQ(seen[1].libType, 1);
  // The dialog was reached with the real values: both ISBNs of the book, the binding note of the
  // first cut off.
  EXPECT_EQ(g_arrDupStrategyUse.value(0),
            "7-111-00001-1" + QString(QChar(MarcSubfieldDelim)) + "7-111-00002-X");
  EXPECT_TRUE(asked().isEmpty()) << asked().join('\n').toStdString();
  g_arrDisplayItem[0].clear();
  g_intIdxGroupMax = 0;
  g_arrDupStrategy.clear();
  g_intDupStrategyCount = 0;
}

TEST_F(HandOver, ThePrintSequenceTakesCatalogueRecordsAndTheChosenCopy) {
  // Stands in for the loading of the holdings: row 0 is the heading, and rows 1 and 2 carry a copy
  // number in column 2.
  rw::recordWindowHooks().showItemInfo = [](frmMarcBrowse &w, const QString &) {
    w.spdProject->setRows(3);
    w.spdProject->setTextMatrix(1, 2, "P001");
    w.spdProject->setTextMatrix(2, 2, "P002");
  };
  frmMarcBrowse *w =
      open({book("0000000001", u8("甲")), wholeRecord(MarcKindFile, {{"200", u8("1 $a文件")}})});
  ASSERT_TRUE(w);
  // The print queues are global, so they are emptied before the case and again at its end.
  orvelt::printing::printQueues().clear();
  // The holdings panel closed: no copy to add.
  w->MARC_BROWSE_AddBookMark();
  w->MARC_BROWSE_AddMarc();
  w->tbBrowseWindow->button("Project")->setValue(1);
  w->MARC_BROWSE_ShowProject(true);
  ASSERT_TRUE(w->spdProject->isVisible());
  // The cell chosen is in column 1 while the copy number is in column 2: the copy is taken by the
  // row, whichever cell of it is current.
  w->spdProject->setCurrentCell(2, 1);
  w->MARC_BROWSE_AddBookMark();
  // A record of a file is not in the catalogue.
  w->subShowRecordAt(2);
  w->MARC_BROWSE_AddMarc();
  // One entry in each queue shows that the two calls without a target, the copy with the panel
  // closed and the record of a file, added nothing.
  EXPECT_EQ(orvelt::printing::printQueues().lstMarc, QStringList({"0000000001"}));
  EXPECT_EQ(orvelt::printing::printQueues().lstItem, QStringList({"P002"}));
  orvelt::printing::printQueues().clear();
}

TEST_F(HandOver, TheCoverIsLookedUpByTheGridsIsbns) {
  // A type U record has its ISBNs in 020, where book() has them in 010, so the field looked up
  // must follow the type of the record.
  typMarcRecord us =
      wholeRecord(MarcKindFile, {{"020", "  $a0-306-40615-2"}, {"020", "  $a0-306-40616-0"}}, "U");
  typMarcRecord none = wholeRecord(MarcKindFile, {{"200", u8("1 $a无ISBN")}});
  frmMarcBrowse *w = open({book("0000000001", u8("甲")), us, none});
  ASSERT_TRUE(w);
  w->subShowCover();
  w->subShowRecordAt(2);
  w->subShowCover();
  w->subShowRecordAt(3);
  w->subShowCover();
  // Each ISBN is followed by a bar, the last one too. Unlike the values of the duplicate check,
  // the text keeps its note, "(精装)" included. The third record has no ISBN: the hook is not
  // reached and the message below is given instead.
  EXPECT_EQ(log, QStringList({"cover 7-111-00001-1 (精装)|7-111-00002-X|",
                              "cover 0-306-40615-2|0-306-40616-0|"}));
  EXPECT_EQ(asked(), QStringList(u8("请先著录ISBN")));
}

TEST_F(HandOver, TheRecordClipboardAndTheCopyAsNewTakeTheGrid) {
  frmMarcBrowse *w = open({book("0000000001", u8("甲")), book("0000000002", u8("乙"))});
  ASSERT_TRUE(w);
  const int row = w->editGrid().intFindGridRow("200");
  // The title is changed in the grid and not saved, which separates the two sources: what is
  // handed over must show the new title, the list entry the old one.
  w->editGrid().subSetGridData(row, QString(QChar(MarcSubfieldDelim)) + u8("a改过的题名"));
  ASSERT_EQ(w->MARC_BROWSE_CopyMarcToClipboard(), 0);
  EXPECT_NE(g_typMarcClipboard.strData.indexOf(u8("改过的题名")), -1);
  EXPECT_EQ(g_typMarcClipboard.strMarcNo, "0000000001");
  // The list entry keeps the stored record.
  EXPECT_EQ(w->m_arrMarc[0].strData.indexOf(u8("改过的题名")), -1);

  ASSERT_EQ(w->MARC_BROWSE_CreateMarcString(), 0);
  typMarcRecord parsed;
  ASSERT_EQ(intParseIso2709(g_strMarcIsoBuf, parsed), 0) << strMarcLastError().toStdString();
  EXPECT_EQ(parsed.strData, g_typMarcClipboard.strData);
  // The first five digits give the record length in GBK bytes, not in characters: a Chinese
  // character counts as two, so size() would come out too small for this title.
  EXPECT_EQ(g_strMarcIsoBuf.left(5).toInt(), gbk::width(g_strMarcIsoBuf));

  ASSERT_EQ(w->MARC_BROWSE_CreateMarcStringUnicode(), 0);
  EXPECT_EQ(g_typMarcClipboard.intUnicode, -1);
  // In the Unicode form the length counts two bytes for each UTF-16 unit, so a text of 150 units
  // would start with 00300.
  EXPECT_EQ(g_strMarcIsoBuf.left(5).toInt(), 2 * g_strMarcIsoBuf.size());
  // The buffer itself begins with its length digits; the U that has the parser read it as the
  // Unicode form is put in front by the caller.
  ASSERT_EQ(intParseIso2709(QStringLiteral("U") + g_strMarcIsoBuf, parsed), 0)
      << strMarcLastError().toStdString();
  EXPECT_NE(parsed.strData.indexOf(u8("改过的题名")), -1);

  // A window without records hands nothing over.
  rw::recordWindowHooks().loaders[1] = [](frmMarcBrowse &w) {
    // The list and its count are emptied together, as the count is kept separately. Load mode 1 of
    // the request below is what selects this loader.
    w.m_arrMarc.clear();
    w.m_iMarcTotalNum = 0;
    return 1;
  };
  orvelt::ui::RecordWindowRequest r;
  r.loadMode = 1;
  auto *empty = qobject_cast<frmMarcBrowse *>(orvelt::recordwindow::openRecordWindow(r));
  ASSERT_TRUE(empty);
  // Copies of both globals as the first window left them: a command that fails with -1 must not
  // wipe what was handed over before.
  const typMarcRecord kept = g_typMarcClipboard;
  const QString keptIso = g_strMarcIsoBuf;
  EXPECT_EQ(empty->MARC_BROWSE_CopyMarcToClipboard(), -1);
  EXPECT_EQ(empty->MARC_BROWSE_CreateMarcString(), -1);
  EXPECT_EQ(empty->MARC_BROWSE_CreateMarcStringUnicode(), -1);
  EXPECT_EQ(g_strMarcIsoBuf, keptIso);
  EXPECT_EQ(g_typMarcClipboard.strData, kept.strData);
}

TEST_F(HandOver, OtherWindowsReachTheCommandsByName) {
  // The main window's menu items and the toolbars call these by name: a
  // misspelt or missing one would do nothing without a word.
  const char *const signatures[] = {
      "MARC_BROWSE_SaveMarcFile()",
      "MARC_BROWSE_SaveMarcFile(int)",
      "MARC_BROWSE_SaveISBN()",
      "MARC_BROWSE_SaveISBN(int)",
      "MARC_BROWSE_strAddMarcFile()",
      "MarcSaveToFile()",
      "MARC_BROWSE_CopyMarcToClipboard()",
      "MARC_BROWSE_CreateMarcString()",
      "MARC_BROWSE_CreateMarcStringUnicode()",
      "MARC_BROWSE_ShowCard()",
      "MARC_BROWSE_PrintCards()",
      "MARC_BROWSE_PrintCards(int)",
      "MARC_EDIT_PrintWorkList()",
      "MARC_BROWSE_FindSame(int)",
      "strGetFindSameValue()",
      "MARC_BROWSE_SearchAgain()",
      "MARC_BROWSE_AddMarc()",
      "MARC_BROWSE_AddBookMark()",
      "MARC_BROWSE_PrintBookMark()",
      "MARC_BROWSE_PrintBookMarksAll()",
      "MARC_BROWSE_PrintBookMarksSelect()",
      "strTc2Sc(QString)",
      "strSc2Tc(QString)",
      "subShowCover()",
  };
  // indexOfMethod compares the whole signature and gives -1 when there is none. A default argument
  // makes Qt's moc list the shorter form as a method of its own, so "MARC_BROWSE_PrintCards()" and
  // "MARC_BROWSE_PrintCards(int)" are looked up separately.
  const QMetaObject &mo = frmMarcBrowse::staticMetaObject;
  for (const char *s : signatures) EXPECT_GE(mo.indexOfMethod(s), 0) << s;

  frmMarcBrowse *w = open({book("0000000001", u8("国书"))});
  ASSERT_TRUE(w);
  QString out;
  // invokeMethod returns false when the name, the argument types or the return type do not fit,
  // which a lookup of the signature alone would not show for the QString result.
  ASSERT_TRUE(QMetaObject::invokeMethod(w, "strSc2Tc", Q_RETURN_ARG(QString, out),
                                        Q_ARG(QString, u8("国书"))));
  EXPECT_EQ(out, u8("國書"));
  ASSERT_TRUE(QMetaObject::invokeMethod(w, "strTc2Sc", Q_RETURN_ARG(QString, out),
                                        Q_ARG(QString, u8("國書"))));
  EXPECT_EQ(out, u8("国书"));
}

}  // namespace
