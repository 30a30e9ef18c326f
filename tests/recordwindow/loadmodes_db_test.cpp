// The record window filled from the database, on SQLite and on PostgreSQL:
// a result list of record numbers (load mode 0) and the statements of a
// local search over the catalogue and the copy-cataloguing store with or
// without Z39.50 targets (load mode 1).

#include "recordwindowtest.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;

namespace {

// Adds to the database fixture a fast way to fill the catalogue, an opener for load mode 1 and a
// helper for SQL lists. Each test runs once for each backend, so the SQL written here has to be
// valid on both.
class LoadModesDb : public WindowDbTest {
 protected:
  // Head rows with summary columns only, numbered H000000001 on.
  void storeHeads(int from, int to) {
    // One transaction spans all batches, which spares a commit for each insert. The ASSERTs leave
    // only this helper, not the test that called it.
    ASSERT_EQ(LIB_DB_BeginTrans(), 0);
    // Each insert carries up to 500 rows: 1 to 500, 501 to 1000 and so on. The min cuts the last
    // batch short, so a range of 30001 to 30001 inserts a single row.
    for (int start = from; start <= to; start += 500) {
      QStringList rows;
      // The number is padded to nine digits, so ordering by its text is ordering by i: 30000
      // becomes H000030000. Both places marked %2 take the plain i, which gives the title 题名30000.
      for (int i = start; i <= std::min(to, start + 499); ++i)
        rows << QStringLiteral(
                    "('H%1','C','01','chi','CN','3','I247/%2','题名%2','著者','出版社',"
                    "'2001','7532712346')")
                    .arg(i, 9, 10, QChar(u'0'))
                    .arg(i);
      ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO marc(marc_rec_no,marc_type,"
                                              "doc_type_code,lang_code,country_code,marc_use_flag,"
                                              "m_call_no,m_title,m_author,m_publisher,m_pub_year,"
                                              "m_isbn) VALUES ") +
                               rows.join(u',')),
                0)
          << g_strErrText.toStdString();
    }
    ASSERT_EQ(LIB_DB_CommitTrans(), 0);
  }

  // An empty statement or an empty target list leaves that source out of the search. The result is
  // null when the window closed itself during opening, so callers check it before use.
  frmMarcBrowse *search(const QString &mainSql, const QString &asordSql,
                        const QString &targets = QString()) {
    orvelt::ui::RecordWindowRequest r;
    r.title = u8("【MARC】书目数据");
    r.loadMode = 1;
    r.mainSql = mainSql;
    r.asordSql = asordSql;
    r.searchAddr = targets;
    return qobject_cast<frmMarcBrowse *>(rw::openRecordWindow(r));
  }

  // The text goes between the brackets of an IN. It needs at least one number, since PostgreSQL
  // rejects an empty IN list.
  static QString inList(const QStringList &numbers) {
    QStringList quoted;
    for (const QString &n : numbers) quoted << strSqlQuote(n);
    return quoted.join(u',');
  }
};

// The catalogue statement sorts downward and the store statement upward, so the list can match
// only if it keeps each statement's own order and puts the catalogue first.
TEST_P(LoadModesDb, ALocalSearchListsTheCatalogueThenTheStoreInResultOrder) {
  QStringList main, pool;
  for (int i = 1; i <= 5; ++i) main << store(0, u8("书%1").arg(i));
  for (int i = 1; i <= 3; ++i) pool << store(1, u8("套%1").arg(i));
  frmMarcBrowse *w =
      search("SELECT marc_rec_no FROM marc WHERE marc_rec_no IN (" + inList(main) +
                 ") ORDER BY marc_rec_no DESC",
             "SELECT asord_marc_rec_no FROM asord_marc WHERE asord_marc_rec_no IN (" +
                 inList(pool) + ") ORDER BY asord_marc_rec_no");
  ASSERT_TRUE(w);
  // The collected prompts are printed on failure, since an unexpected message usually tells why
  // the load went wrong.
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'|').toStdString();
  EXPECT_EQ(w->m_iMarcTotalNum, 8);
  EXPECT_EQ(w->m_lngLocalCount, 5);
  EXPECT_EQ(w->m_lngStoreCount, 3);
  EXPECT_EQ(w->m_strBrowseCaption, u8("【MARC】书目数据(8 = 5 + 3)"));
  EXPECT_EQ(w->windowTitle(), u8("【MARC】书目数据(8 = 5 + 3)-本地"));
  // Turned round to match the DESC of the catalogue statement; the store's numbers follow in the
  // order they were created.
  QStringList expected = main;
  std::reverse(expected.begin(), expected.end());
  expected += pool;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w->m_arrMarc[i].strMarcNo, expected[i]);
    EXPECT_EQ(w->m_arrMarc[i].intKind, i < 5 ? MarcKindBiblio : MarcKindAcqPool);
  }
  // The catalogue rows from their summary rows, the store rows read for the list.
  EXPECT_TRUE(w->spdMarcLine->textMatrix(1, 5).startsWith(u8("书5")));
  // Row 6 is the first store row, after the five catalogue rows.
  EXPECT_EQ(w->spdMarcLine->textMatrix(6, 1), u8("套录"));
  EXPECT_TRUE(w->spdMarcLine->textMatrix(6, 5).startsWith(u8("套1")));
  for (int c : {10, 11, 12}) EXPECT_TRUE(w->spdMarcLine->isColHidden(c));
  EXPECT_EQ(w->m_typCurMarc.strMarcNo, expected[0]);
  EXPECT_FALSE(w->m_bSearching);
  EXPECT_TRUE(w->tbBrowseWindow->isVisibleTo(w));

  // The caption follows the row shown: a store row names itself.
  w->txtPointer->setText("7");
  // Row 7 is the second store record. For a store row the caption ends with 套录 and the number in
  // column 2, where a catalogue row has 本地.
  w->subShowRecordAt(7);
  EXPECT_EQ(w->windowTitle(),
            u8("【MARC】书目数据(8 = 5 + 3)-套录") + w->spdMarcLine->textMatrix(7, 2));
}

// The limit is tested from both sides: 30000 hits are listed in full, 30001 give the refusal and
// an empty list, not a cut one.
TEST_P(LoadModesDb, ThirtyThousandCatalogueHitsAreListedAndOneMoreIsRefused) {
  storeHeads(1, 30000);
  const QString sql = QStringLiteral(
      "SELECT marc_rec_no FROM marc WHERE marc_rec_no LIKE 'H%' "
      "ORDER BY marc_rec_no");
  struct Case {
    int heads;
    bool listed;
  };
  // The second case builds on the first: the 30000 rows are already there and only one more is
  // added, so the two cannot change places.
  for (const Case &c : {Case{30000, true}, Case{30001, false}}) {
    SCOPED_TRACE(c.heads);
    if (c.heads > 30000) storeHeads(30001, c.heads);
    // The prompts are cleared for each case, or a message from an earlier one would count for this
    // one.
    ScriptedPrompter::instance().clear();
    frmMarcBrowse *w = search(sql, QString());
    // The window also stays open when the result is refused; m_bLoadFailed and a total of 0 tell
    // the two outcomes apart. A search that finds nothing closes it instead.
    ASSERT_TRUE(w);
    const QString refusal = u8("查询的结果集数目过多,请增加条件后再查询。");
    EXPECT_EQ(asked().contains(refusal), !c.listed);
    EXPECT_EQ(w->m_bLoadFailed, !c.listed);
    EXPECT_EQ(w->m_iMarcTotalNum, c.listed ? 30000 : 0);
    // rows() counts the header row, hence the 1 taken off.
    EXPECT_EQ(w->spdMarcLine->rows() - 1, c.listed ? 30000 : 0);
    if (c.listed) {
      EXPECT_EQ(w->m_arrMarc[29999].strMarcNo, "H000030000");
      EXPECT_EQ(w->spdMarcLine->textMatrix(30000, 5), u8("题名30000"));
      EXPECT_EQ(w->m_strBrowseCaption, u8("【MARC】书目数据(30000 = 30000 + 0)"));
    }
    w->CloseWindow();
  }
}

TEST_P(LoadModesDb, NothingFoundWithoutTargetsClosesTheWindow) {
  const QString book = store(0, u8("甲"));
  const QString pool = store(1, u8("乙"));
  const QString none = QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no = 'none'");
  const QString bad = QStringLiteral("SELECT marc_rec_no FROM no_such_table");
  struct Case {
    const char *name;
    QString mainSql, asordSql;
    int total;                 // -1: the window closed
    QList<const char *> says;  // messages in order; "error" for a reported failure
  };
  // A failing statement is reported and then counts as one without hits. So the bad catalogue
  // statement alone gives the error and then the not-found message, while beside a store statement
  // with one hit it gives the error only and the window stays.
  const Case cases[] = {
      {"both statements empty", QString(), QString(), -1, {"没有找到符合条件的记录。"}},
      {"both find nothing",
       none,
       "SELECT asord_marc_rec_no FROM asord_marc WHERE 1 = 0",
       -1,
       {"没有找到符合条件的记录。"}},
      {"a failing statement counts as none",
       bad,
       QString(),
       -1,
       {"error", "没有找到符合条件的记录。"}},
      {"a failing statement beside a good one",
       bad,
       "SELECT asord_marc_rec_no FROM asord_marc WHERE asord_marc_rec_no = " + strSqlQuote(pool),
       1,
       {"error"}},
      {"the catalogue alone",
       "SELECT marc_rec_no FROM marc WHERE marc_rec_no = " + strSqlQuote(book),
       QString(),
       1,
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    // Taken before the search, so that a closed window can be shown to leave nothing behind in the
    // main window's area.
    const int before = int(main->area->subWindowList().size());
    frmMarcBrowse *w = search(c.mainSql, c.asordSql);
    const QStringList said = asked();
    // The sizes have to agree before the loop uses i to index the expected messages.
    ASSERT_EQ(said.size(), c.says.size()) << said.join(u'|').toStdString();
    for (int i = 0; i < said.size(); ++i) {
      // A reported failure is recognised by its icon, because the wording of a database error
      // differs between the backends.
      if (QLatin1String(c.says[i]) == QLatin1String("error"))
        EXPECT_EQ(ScriptedPrompter::instance().asked[i].request.icon, orvelt::PromptIcon::Error);
      else
        EXPECT_EQ(said[i], u8(c.says[i]));
    }
    if (c.total < 0) {
      EXPECT_EQ(w, nullptr);
      // Deferred deletions wait for the event loop, which does not run here. Sending them by hand
      // removes the closed window before the count.
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_EQ(int(main->area->subWindowList().size()), before);
    } else {
      ASSERT_TRUE(w);
      EXPECT_EQ(w->m_iMarcTotalNum, c.total);
    }
  }
}

TEST_P(LoadModesDb, TargetsWithoutALocalHit) {
  const QString book = store(0, u8("甲"));
  const QString none = QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no = 'none'");
  const QString targets = QStringLiteral("z3950.example.org/210/books/@");

  // A remote side that starts its search: the window waits for its records.
  int started = 0;
  // The hook stands in for the remote side. Returning true means that the search has started, and
  // m_bSearching is already up when it is called. The status text it leaves is what the caption
  // ends with below.
  rw::recordWindowHooks().startZ3950Search = [&](frmMarcBrowse &w) {
    ++started;
    EXPECT_TRUE(w.m_bSearching);
    w.m_arrZ39Target = {typZ39Target{u8("书目中心"), targets, 0}};
    w.m_strStatusText = u8("书目中心正在连接");
    return true;
  };
  frmMarcBrowse *w = search(none, QString(), targets);
  // The same search without targets would have closed the window; here it stays, empty, because
  // records may still arrive.
  ASSERT_TRUE(w);
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(asked().isEmpty()) << asked().join(u'|').toStdString();
  EXPECT_FALSE(w->m_bLoadFailed);
  EXPECT_TRUE(w->m_bSearching);
  EXPECT_EQ(w->m_iMarcTotalNum, 0);
  // Both toolbars stay hidden while the search runs and no record is shown.
  EXPECT_FALSE(w->tbBrowseWindow->isVisibleTo(w));
  EXPECT_FALSE(w->tbEditWindow->isVisibleTo(w));
  EXPECT_TRUE(w->txtMarcInfo->text().isEmpty());
  // With targets the caption's sum has a third part for the remote records, beside the catalogue
  // and the store.
  EXPECT_TRUE(w->windowTitle().startsWith(u8("【MARC】书目数据(0 = 0 + 0 + 0)")))
      << w->windowTitle().toStdString();
  EXPECT_TRUE(w->windowTitle().endsWith(u8("  书目中心正在连接")));

  // The remote side not built: it says so, and the window is one without targets.
  rw::resetRecordWindowHooks();
  struct Case {
    const char *name;
    QString mainSql;
    bool stays;
  };
  // With the hooks reset, the remote search cannot start, and the local result alone decides: no
  // hit closes the window, one hit keeps it and shows its toolbar.
  for (const Case &c :
       {Case{"no local hit", none, false},
        Case{"a local hit", "SELECT marc_rec_no FROM marc WHERE marc_rec_no = " + strSqlQuote(book),
             true}}) {
    SCOPED_TRACE(c.name);
    ScriptedPrompter::instance().clear();
    frmMarcBrowse *x = search(c.mainSql, QString(), targets);
    // The remote message comes first in both cases and the not-found message may follow it, so at
    // least one is required before the first is read.
    ASSERT_GE(asked().size(), 1);
    EXPECT_TRUE(asked()[0].startsWith(u8("Z39.50检索"))) << asked()[0].toStdString();
    EXPECT_EQ(asked().contains(u8("没有找到符合条件的记录。")), !c.stays);
    EXPECT_EQ(x != nullptr, c.stays);
    if (x) {
      EXPECT_FALSE(x->m_bSearching);
      EXPECT_EQ(x->m_iMarcTotalNum, 1);
      EXPECT_TRUE(x->tbBrowseWindow->isVisibleTo(x));
    }
  }
}

TEST_P(LoadModesDb, AResultListIsListedByKindAndASingleRecordMayOpenTheEditor) {
  QStringList numbers;
  for (int i = 1; i <= 3; ++i) numbers << store(0, u8("题%1").arg(i));
  const QString au = store(2, u8("规范"));
  // Runs the statement and hands back its result, the form in which load mode 0 takes its records.
  // The EXPECT records a failure with the database's error text but still returns.
  auto result = [&](const QString &sql) {
    typSelectResult r;
    EXPECT_EQ(LIB_DB_Select(sql, r), 0) << g_strErrText.toStdString();
    return r;
  };
  // Load mode 0 takes a finished result and the kind of its records: 0 is used here for the
  // catalogue and 2 for authority records.
  auto open0 = [&](const QString &title, int kind, const typSelectResult &r) {
    orvelt::ui::RecordWindowRequest req;
    req.title = title;
    req.loadMode = 0;
    req.kind = kind;
    req.resultList = r;
    return qobject_cast<frmMarcBrowse *>(rw::openRecordWindow(req));
  };
  const QString all = "SELECT marc_rec_no FROM marc WHERE marc_rec_no IN (" + inList(numbers) +
                      ") ORDER BY marc_rec_no";
  loadHitList(numbers);
  frmMarcBrowse *w = open0(u8("【MARC】书目数据"), 0, result(all));
  ASSERT_TRUE(w);
  EXPECT_EQ(w->m_iMarcTotalNum, 3);
  // The array is one longer than the count, so code that walks it has to stop at m_iMarcTotalNum
  // and not at its size.
  EXPECT_EQ(w->m_arrMarc.size(), 4);  // and a spare
  EXPECT_EQ(w->windowTitle(), u8("【MARC】书目数据(记录数 - 3)"));
  EXPECT_EQ(w->m_iEditMode, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w->m_arrMarc[i].strMarcNo, numbers[i]);
  EXPECT_TRUE(w->spdMarcLine->textMatrix(2, 5).startsWith(u8("题2")));
  // Entries not read yet, and the spare, read as a new record does; a text
  // changed in place is that entry's alone.
  {
    const typMarcRecord fresh;
    for (int i : {1, 2, 3}) {
      SCOPED_TRACE(i);
      const typMarcRecord &e = w->m_arrMarc[i];
      // Pointers to members let one loop compare each text field with that of a fresh record and
      // name the entry by its trace.
      for (QString typMarcRecord::*text :
           {&typMarcRecord::strMarcType, &typMarcRecord::strDocType, &typMarcRecord::strLangCode,
            &typMarcRecord::strCountryCode, &typMarcRecord::strUseFlag, &typMarcRecord::strCataOper,
            &typMarcRecord::strCataDate, &typMarcRecord::strLeader, &typMarcRecord::strData,
            &typMarcRecord::strCreateOper, &typMarcRecord::strCreateDate,
            &typMarcRecord::strOpacFlag, &typMarcRecord::strCatalogLevel}) {
        EXPECT_EQ(e.*text, fresh.*text);
        // QString compares a null and an empty text as equal, so the null state needs its own
        // check.
        EXPECT_EQ((e.*text).isNull(), (fresh.*text).isNull());
      }
      EXPECT_EQ(e.intFieldCount, 0);
      EXPECT_TRUE(e.arrDir.isEmpty());
    }
    EXPECT_TRUE(w->m_arrMarc[3].strMarcNo.isEmpty());
    // The texts may share their storage until one is written to, so these writes must not reach
    // the neighbours. A fresh leader is 24 blanks: with n at index 5 it becomes 5 blanks, n and 18
    // blanks. The date is 10 blanks, of which 2024 replaces the first four.
    w->m_arrMarc[1].strLeader[5] = u'n';
    w->m_arrMarc[2].strCataDate.replace(0, 4, QStringLiteral("2024"));
    EXPECT_EQ(w->m_arrMarc[1].strLeader, QString(5, u' ') + u'n' + QString(18, u' '));
    EXPECT_EQ(w->m_arrMarc[2].strCataDate, QStringLiteral("2024      "));
    for (int i : {2, 3}) EXPECT_EQ(w->m_arrMarc[i].strLeader, fresh.strLeader);
    for (int i : {1, 3}) EXPECT_EQ(w->m_arrMarc[i].strCataDate, fresh.strCataDate);
  }

  frmMarcBrowse *a =
      open0(u8("【MARC】规范记录"), 2,
            result("SELECT au_marc_rec_no FROM au_marc WHERE au_marc_rec_no = " + strSqlQuote(au)));
  ASSERT_TRUE(a);
  // The kind picks the column layout, so the first header names the authority record number.
  EXPECT_EQ(a->spdMarcLine->textMatrix(0, 1), u8("规范记录号"));
  EXPECT_EQ(a->m_arrMarc[0].intKind, MarcKindAuthority);

  // One record: the editor at once, except for a duplicate check's or a
  // copy-cataloguing result.
  const QString one = "SELECT marc_rec_no FROM marc WHERE marc_rec_no = " + strSqlQuote(numbers[0]);
  struct Case {
    const char *title;
    bool edits;
  };
  // Kind and result are the same in all three cases, so the title alone decides whether the single
  // record opens in the editor.
  for (const Case &c : {Case{"【MARC】书目数据", true}, Case{"【MARC】查重结果数据", false},
                        Case{"【MARC】套录数据", false}}) {
    SCOPED_TRACE(c.title);
    frmMarcBrowse *x = open0(u8(c.title), 0, result(one));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->m_iEditMode, c.edits ? 1 : 0);
    EXPECT_EQ(x->tbEditWindow->isVisibleTo(x), c.edits);
    // The caption was written before the editor opened.
    EXPECT_EQ(x->windowTitle(), u8(c.title) + u8("(记录数 - 1)"));
    // Opening the editor by itself must not mark the record as changed.
    EXPECT_FALSE(x->m_bModified);
  }
}

// Runs every test of the fixture on both backends, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, LoadModesDb,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
