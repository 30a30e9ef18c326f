// A cataloguer's day through the real program, on SQLite and on
// PostgreSQL: log in, search the catalogue, move through and sort the hits,
// edit a record and save it, and the same saves with the database refusing
// them. Each step checks what the database holds and what the windows show.

#include "dayfixture.h"

#include "search/frmfindsamebox.h"

#include <QBuffer>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "attachments/coverstore.h"
#include "attachments/frmcover.h"
#include "common/dbtransaction.h"
#include "common/ui/currentwindow.h"
#include "extensions/frmcommonview.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/editor/editorgrid.h"
#include "search/core/bookseek.h"
#include "search/core/matchoper.h"
#include "search/core/seekstatement.h"
#include "statistics/frmlogsearch.h"
#include "statistics/frmstatjob.h"
#include "statistics/open.h"

using namespace daytest;
using orvelt::editor::ColData;
using orvelt::editor::FirstFieldRow;

namespace {

// What the database holds of one record: its head, its stored text and its
// index rows.
QString stored(const QString &no) {
  const QString q = strSqlQuote(no);
  QStringList parts;
  parts << column(
      "SELECT marc_use_flag || '|' || COALESCE(m_title, '') FROM marc WHERE "
      "marc_rec_no = " +
      q);
  parts << column(
      "SELECT COALESCE(marc01, '') || COALESCE(marc02, '') || COALESCE(marc03, '') "
      "FROM marc_data WHERE marc_rec_no = " +
      q + " ORDER BY data_serial");
  parts << column("SELECT marc_idx_grp || ':' || marc_idx_cont FROM marc_idx WHERE marc_rec_no = " +
                  q + " ORDER BY marc_idx_grp, marc_idx_cont");
  return parts.join(u'\n');
}

// A trigger that refuses every insert into a table: the fault a full disk,
// a lost lock or a server's constraint gives a save half-way through.
void refuseInserts(Backend b, const char *table) {
  const QString t = QString::fromLatin1(table);
  if (b == Backend::SQLite) {
    run("CREATE TRIGGER day_refuse_" + t + " BEFORE INSERT ON " + t +
        " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  } else {
    run(
        QStringLiteral("CREATE OR REPLACE FUNCTION day_refuse() RETURNS trigger LANGUAGE plpgsql "
                       "AS 'BEGIN RAISE EXCEPTION ''refused by the test''; END'"));
    run("CREATE TRIGGER day_refuse_" + t + " BEFORE INSERT ON " + t +
        " FOR EACH ROW EXECUTE FUNCTION day_refuse()");
  }
}
void allowInserts(const char *table) {
  const QString t = QString::fromLatin1(table);
  run("DROP TRIGGER day_refuse_" + t +
      (LIB_DB_Connection()->backend() == orvelt::db::Backend::SQLite ? QString() : " ON " + t));
}

class CataloguersDay : public DayTest {
 protected:
  // Step 1: the quick search's hits in a record window, first record shown.
  frmMarcBrowse *searchTitles(const QString &prefix) {
    frmMarcBrowse *w = quickSearch(prefix);
    if (w) {
      EXPECT_EQ(g_frmCurMarc.data(), w);
    }
    return w;
  }
  // The titles of the list rows, top to bottom.
  static QStringList listTitles(frmMarcBrowse *w, int titleCol) {
    QStringList out;
    for (int r = 1; r < w->spdMarcLine->rows(); ++r) out << w->spdMarcLine->textMatrix(r, titleCol);
    return out;
  }
  static int titleColumn(frmMarcBrowse *w) {
    for (int c = 0; c < w->spdMarcLine->cols(); ++c)
      if (w->spdMarcLine->textMatrix(0, c).contains(u8("题名"))) return c;
    return -1;
  }

  // Step 2 up to the save: the record in the editor, its title changed and
  // a field added, checked with a mandatory field missing, then fixed.
  void editShownRecord(frmMarcBrowse *w, const QString &newTitle) {
    ASSERT_TRUE(press(w->tbBrowseWindow, "Modify"));
    ASSERT_EQ(w->m_iEditMode, 1);
    ASSERT_TRUE(w->tbEditWindow->isVisible());
    const int title = rowOf(w, "200");
    ASSERT_GT(title, 0);
    typeIntoCell(w, title, "$a" + newTitle + u8("$f王五著"));
    if (HasFatalFailure()) return;
    EXPECT_EQ(w->vsfBM->textMatrix(title, ColData), sf("$a" + newTitle + u8("$f王五著")));
    EXPECT_TRUE(w->m_bModified);
    // A field added with the edit toolbar's Insert key and typed in.
    const int rowsBefore = w->vsfBM->rows();
    ASSERT_TRUE(press(w->tbEditWindow, "Insert"));
    ASSERT_EQ(w->vsfBM->rows(), rowsBefore + 1);
    int added = 0;
    for (int r = FirstFieldRow; r < w->vsfBM->rows() && !added; ++r)
      if (w->varGetGridTag(r).trimmed().isEmpty()) added = r;
    ASSERT_GT(added, 0);
    typeIntoCell(w, added, QStringLiteral("702"), orvelt::editor::ColTag);
    typeIntoCell(w, added, QStringLiteral(" 0"), orvelt::editor::ColInd);
    typeIntoCell(w, added, u8("$a赵六"));
    if (HasFatalFailure()) return;
    ASSERT_EQ(rowOf(w, "702"), added);
    EXPECT_EQ(w->vsfBM->textMatrix(added, ColData), sf(u8("$a赵六")));
    // A mandatory field deleted with the Delete key: the check says which.
    const int cls = rowOf(w, "690");
    ASSERT_GT(cls, 0);
    QHeaderView *rowsHeader = w->vsfBM->verticalHeader();
    QTest::mouseClick(rowsHeader->viewport(), Qt::LeftButton, {},
                      QPoint(rowsHeader->width() / 2, rowsHeader->sectionViewportPosition(cls - 1) +
                                                          rowsHeader->sectionSize(cls - 1) / 2));
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->editGrid().blnIsGridRowMarked(cls));
    ASSERT_TRUE(press(w->tbEditWindow, "Delete"));
    ASSERT_EQ(rowOf(w, "690"), 0) << asked().join(u'|').toStdString();
    ASSERT_TRUE(press(w->tbEditWindow, "Check"));
    ASSERT_TRUE(w->lsvCheckInfo->isVisible());
    shot("2-check");
    bool named = false;
    for (int i = 0; i < w->lsvCheckInfo->topLevelItemCount(); ++i)
      for (int c = 0; c < w->lsvCheckInfo->columnCount(); ++c)
        named = named || w->lsvCheckInfo->topLevelItem(i)->text(c).contains(QStringLiteral("690"));
    EXPECT_TRUE(named);
    // Fixed: the deletion taken back from the main window's Edit menu, and
    // the check finds nothing.
    g_frmMainRef->cmdBar_ItemClick(QStringLiteral("mnuEditUndo"));
    ASSERT_GT(rowOf(w, "690"), 0);
    EXPECT_EQ(w->MARC_EDIT_bCheck(1), 0);
  }
};

TEST_P(CataloguersDay, SearchEditAndSave) {
  ModalWatch modals;
  frmMain *main = startAndLogIn();
  ASSERT_TRUE(main);
  const int seeded = seedCatalogue();
  ASSERT_GT(seeded, kPrefixHits + kGeneratedCn + kGeneratedUs);
  ASSERT_GT(count("SELECT count(*) FROM marc WHERE marc_type = 'U' AND m_title NOT LIKE "
                  "'Library studies%'"),
            0)
      << "the test server's records are in the catalogue";

  // 1. The search, its hits, moving through them and sorting the list.
  frmMarcBrowse *w = searchTitles(kPrefix);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->m_iMarcTotalNum, kPrefixHits);
  // The new window is the current one: the main window's commands reach it.
  EXPECT_EQ(g_frmCurMarc.data(), w);
  EXPECT_TRUE(main->menuItemEnabled(QStringLiteral("mnuMarcBrowse")));
  EXPECT_EQ(count("SELECT count(DISTINCT marc_rec_no) FROM marc_idx WHERE marc_idx_grp = '02' AND "
                  "marc_idx_cont LIKE " +
                  strSqlQuote(orvelt::search::strBookSeekKey(kPrefix, "001") + "%")),
            kPrefixHits);
  const int tcol = titleColumn(w);
  ASSERT_GE(tcol, 0);
  const QStringList loaded = listTitles(w, tcol);
  ASSERT_EQ(loaded.size(), kPrefixHits);
  for (const QString &t : loaded) EXPECT_TRUE(t.startsWith(kPrefix)) << t.toStdString();
  EXPECT_EQ(w->m_iCurMarc, 0);
  const QString first = w->m_typCurMarc.strMarcNo;
  shot("1-search-results");
  ASSERT_TRUE(press(w->tbBrowseWindow, "Next"));
  EXPECT_EQ(w->m_iCurMarc, 1);
  EXPECT_NE(w->m_typCurMarc.strMarcNo, first);
  EXPECT_EQ(w->txtPointer->text(), QStringLiteral("2"));
  ASSERT_TRUE(press(w->tbBrowseWindow, "End"));
  EXPECT_EQ(w->m_iCurMarc, kPrefixHits - 1);
  ASSERT_TRUE(press(w->tbBrowseWindow, "Home"));
  EXPECT_EQ(w->m_typCurMarc.strMarcNo, first);
  // The title header sorts up, then down.
  w->spdMarcLine_Click(tcol, 0);
  QStringList up = listTitles(w, tcol);
  QStringList want = loaded;
  std::sort(want.begin(), want.end(), [](const QString &a, const QString &b) {
    return orvelt::ui::compareCellTexts(a, b) < 0;
  });
  EXPECT_EQ(up, want);
  w->spdMarcLine_Click(tcol, 0);
  std::reverse(want.begin(), want.end());
  EXPECT_EQ(listTitles(w, tcol), want);
  press(w->tbBrowseWindow, "SheetMode");
  shot("1-sorted-list");
  press(w->tbBrowseWindow, "SheetMode");

  // 2. The shown record edited, checked, fixed and saved.
  const QString no = w->m_typCurMarc.strMarcNo;
  const QString newTitle = u8("馆藏编目实务新编");
  editShownRecord(w, newTitle);
  if (HasFatalFailure()) return;
  shot("2-editor");
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(press(w->tbEditWindow, "Save"));
  EXPECT_FALSE(w->m_bModified) << asked().join(u'|').toStdString();
  shot("2-saved");
  EXPECT_TRUE(value("SELECT m_title FROM marc WHERE marc_rec_no = " + strSqlQuote(no))
                  .startsWith(newTitle));
  const QString text = stored(no);
  EXPECT_TRUE(text.contains(u8("赵六"))) << text.toStdString();
  EXPECT_TRUE(text.contains(newTitle));
  // The list row shows the new title.
  EXPECT_TRUE(listTitles(w, tcol).join(u'|').contains(newTitle));
  // 3. A new record copied from the saved one (复制新编) opens in the
  // editor; saved, it gets the next number.
  const int records = count("SELECT count(*) FROM marc");
  main->cmdBar_ItemClick(QStringLiteral("mnuFileDuplicate"));
  frmMarcBrowse *copy = activeRecordWindow();
  ASSERT_TRUE(copy && copy != w) << asked().join(u'|').toStdString();
  EXPECT_EQ(copy->m_iEditMode, 1);
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(press(copy->tbEditWindow, "Save"));
  EXPECT_FALSE(copy->m_bModified) << asked().join(u'|').toStdString();
  const QString copyNo = copy->m_typCurMarc.strMarcNo;
  EXPECT_EQ(copyNo, QStringLiteral("%1").arg(seeded + 1, 10, 10, QChar(u'0')));
  EXPECT_EQ(count("SELECT count(*) FROM marc"), records + 1);
  EXPECT_TRUE(value("SELECT m_title FROM marc WHERE marc_rec_no = " + strSqlQuote(copyNo))
                  .startsWith(newTitle));
  shot("3-new-record");
  // The duplicate check of the new record finds the record it was copied
  // from, in a window of its own.
  bool checked = false;
  modals.on("frmFindSameBox", [&](QWidget *d) {
    checked = true;
    shot("3-duplicate-check", d);
    // The title's strategy ticked, its value the record's title.
    auto *box = static_cast<frmFindSameBox *>(d);
    box->chkOption[0]->setChecked(true);
    box->cmdOK->click();
  });
  ASSERT_TRUE(press(copy->tbEditWindow, "FindSame"));
  QCoreApplication::processEvents();
  modals.clear("frmFindSameBox");
  EXPECT_TRUE(checked) << asked().join(u'|').toStdString() << " seen "
                       << modals.seen.join(u'|').toStdString();
  frmMarcBrowse *same = activeRecordWindow();
  ASSERT_TRUE(same && same != copy) << asked().join(u'|').toStdString();
  QStringList sameNos;
  for (int i = 0; i < same->m_iMarcTotalNum; ++i) sameNos << same->m_arrMarc[i].strMarcNo;
  EXPECT_TRUE(sameNos.contains(no)) << sameNos.join(u'|').toStdString();
  EXPECT_FALSE(sameNos.contains(copyNo));

  // The search finds both by the new text, and no longer by the old.
  frmMarcBrowse *again = searchTitles(u8("馆藏编目实务"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->m_iMarcTotalNum, 2);
  QStringList found;
  for (int i = 0; i < again->m_iMarcTotalNum; ++i) found << again->m_arrMarc[i].strMarcNo;
  found.sort();
  EXPECT_EQ(found, (QStringList{no, copyNo}));
  EXPECT_EQ(count("SELECT count(DISTINCT marc_rec_no) FROM marc_idx WHERE marc_idx_grp = '02' AND "
                  "marc_idx_cont LIKE " +
                  strSqlQuote(orvelt::search::strBookSeekKey(kPrefix, "001") + "%")),
            kPrefixHits - 1);
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();

  // The day's saves under their jobs in the workload window, and in the
  // worker's own log, both opened from the statistics menu.
  main->cmdBar_ItemClick(QStringLiteral("mnuStatJob"));
  auto *job = orvelt::statistics::statJobWindow();
  ASSERT_TRUE(job) << asked().join(u'|').toStdString();
  job->cmdStat->click();
  typSelectResult sums;
  ASSERT_EQ(LIB_DB_Select(QStringLiteral("SELECT job_type, SUM(kind) FROM wkr_job_qty WHERE "
                                         "wkr_no_f = 'ROOT' GROUP BY job_type"),
                          sums),
            0);
  ASSERT_GT(sums.lngRecordCount, 0);
  for (int i = 0; i < sums.lngRecordCount; ++i)
    for (int r = 0; r < job->jobTypes().lngRecordCount; ++r)
      if (job->jobTypes().text(0, r) == sums.text(0, i)) {
        EXPECT_EQ(job->spdJob->textMatrix(r + 1, 1), sums.text(1, i))
            << sums.text(0, i).toStdString();
      }
  job->cmdExit->click();
  main->cmdBar_ItemClick(QStringLiteral("mnuLogSearch"));
  auto *log = orvelt::statistics::logSearchWindow();
  ASSERT_TRUE(log);
  log->cboType->setCurrentIndex(0);
  log->cboType_Click();
  log->Toolbar1_ButtonClick(QStringLiteral("go"));
  QStringList saved;
  for (int r = 1; r < log->spdLog->rows(); ++r) {
    EXPECT_EQ(log->spdLog->textMatrix(r, 4), "ROOT");
    if (log->spdLog->textMatrix(r, 7) == copyNo) saved << log->spdLog->textMatrix(r, 3);
  }
  EXPECT_TRUE(saved.contains(u8("编目"))) << saved.join(u'|').toStdString();
  log->Toolbar1_ButtonClick(QStringLiteral("exit"));

  // 6. The day ends with a change left unsaved in the editor: the exit is
  // asked once, the editor asks once whether to drop the change, every
  // window closes and nothing of the change is stored.
  again->activateWindow();
  const int title = rowOf(w, "200");
  ASSERT_GT(title, 0);
  typeIntoCell(w, title, u8("$a不该存下的题名"));
  ASSERT_TRUE(w->m_bModified);
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // leave the program
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // drop the change
  QPointer<frmMain> mainWindow = main;
  main->cmdBar_ItemClick(QStringLiteral("mnuFileExit"));
  QCoreApplication::processEvents();
  EXPECT_EQ(asked(), (QStringList{strGetMsgText(QStringLiteral("QCM500")),
                                  strGetMsgText(QStringLiteral("WCM000"))}));
  EXPECT_TRUE(!mainWindow || !mainWindow->isVisible());
  EXPECT_TRUE(childWindows().isEmpty());
  // The program closed its connection; the database is read again here.
  ASSERT_EQ(LIB_DB_Connect(), 0);
  EXPECT_TRUE(value("SELECT m_title FROM marc WHERE marc_rec_no = " + strSqlQuote(no))
                  .startsWith(newTitle));
  EXPECT_EQ(count("SELECT count(*) FROM log_detl WHERE log_type = '60043' AND wkr_no = 'ROOT'"), 1);
}

TEST_P(CataloguersDay, ARefusedRecordSaveKeepsWhatWasTypedAndWhatWasStored) {
  ModalWatch modals;
  ASSERT_TRUE(startAndLogIn());
  ASSERT_GT(seedCatalogue(), 0);
  frmMarcBrowse *w = searchTitles(kPrefix);
  ASSERT_TRUE(w);
  const QString no = w->m_typCurMarc.strMarcNo;
  const QString before = stored(no);
  const QString newTitle = u8("馆藏编目实务新编");
  editShownRecord(w, newTitle);
  if (HasFatalFailure()) return;

  refuseInserts(GetParam(), "marc_data");
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(press(w->tbEditWindow, "Save"));
  // Reported, the typing kept, the database as it was.
  EXPECT_FALSE(asked().isEmpty());
  EXPECT_EQ(w->m_iEditMode, 1);
  EXPECT_TRUE(w->m_bModified);
  const int title = rowOf(w, "200");
  ASSERT_GT(title, 0);
  EXPECT_TRUE(w->vsfBM->textMatrix(title, ColData).contains(newTitle));
  EXPECT_GT(rowOf(w, "702"), 0);
  EXPECT_EQ(stored(no), before);

  // Once the database takes it again, the same save stores what was typed.
  allowInserts("marc_data");
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(press(w->tbEditWindow, "Save"));
  EXPECT_FALSE(w->m_bModified) << asked().join(u'|').toStdString();
  EXPECT_TRUE(stored(no).contains(newTitle));
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
}

TEST_P(CataloguersDay, TheAboutWindowShowsTheLicenceModallyAndStays) {
  ModalWatch modals;
  frmMain *main = startAndLogIn();
  ASSERT_TRUE(main);
  main->cmdBar_ItemClick(QStringLiteral("mnuHelpAbout"));
  auto *about = main->findChild<frmBMLogo *>();
  ASSERT_TRUE(about);
  QPointer<frmBMLogo> kept(about);
  about->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(about));
  QString shown = u8("<not shown>");
  modals.on("frmCommonView", [&](QWidget *w) {
    auto *v = static_cast<frmCommonView *>(w);
    shown = v->windowTitle() + u'|' + v->rtxtLicense->toPlainText();
    v->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(v));
    QTest::keyClick(v->cmdPrint, Qt::Key_Return);
  });
  QTest::mouseClick(about->lblViewLicense, Qt::LeftButton);
  EXPECT_EQ(shown, u8("Orvelt 最终用户许可协议|"));
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->isVisible());
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
}

// The record window's cover command opens the cover dialog modal over it,
// through the hook the program installs, on the ISBNs of the record shown
// and with the stored picture.
TEST_P(CataloguersDay, TheRecordWindowsCoverCommandOpensTheCoverDialogModally) {
  ModalWatch modals;
  ASSERT_TRUE(startAndLogIn());
  const QString title = u8("封面之书");
  {
    QVector<FieldText> fields = cnFields(title, u8("某人"), QStringLiteral("G254"));
    fields.prepend({"010", QStringLiteral("  $a7-5600")});
    fields.prepend({"010", QStringLiteral("  $a7301")});
    DbTransaction tx;
    ASSERT_TRUE(tx.begun());
    typMarcRecord r = buildRecord(QStringLiteral("C"), QStringLiteral("0000000001"), fields);
    ASSERT_EQ(intSaveMarc(r, 1), 0) << g_strErrText.toStdString();
    ASSERT_EQ(tx.commit(), 0);
  }
  QImage image(20, 40, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "BMP"));
  ASSERT_EQ(orvelt::attachments::uploadCoverBytes(orvelt::attachments::strCoverIsbnKey("7301"),
                                                  bmp, nullptr),
            orvelt::attachments::UploadResult::Stored);
  frmMarcBrowse *w = searchTitles(title);
  ASSERT_TRUE(w);
  QString shown = u8("<not shown>");
  modals.on("frmCover", [&](QWidget *d) {
    auto *cover = static_cast<frmCover *>(d);
    QStringList isbns;
    for (int i = 0; i < cover->cboISBN->count(); ++i) isbns << cover->cboISBN->itemText(i);
    shown = QString("%1|%2|%3|%4x%5")
                .arg(cover->isModal())
                .arg(cover->parentWidget() == w)
                .arg(isbns.join(','))
                .arg(cover->picture().width())
                .arg(cover->picture().height());
    cover->close();
  });
  w->subShowCover();
  EXPECT_EQ(shown, "1|1|7301,7-5600|20x40");
  EXPECT_TRUE(modals.unexpected.isEmpty()) << modals.unexpected.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, CataloguersDay,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
