// The authority linking dialog, the link views, the heading-change offer
// and the link confirmation, in a record window on SQLite and PostgreSQL.

#include <QClipboard>

#include "authority/core/authviews.h"
#include "authority/frmbmauthconfirm.h"
#include "authority/frmbmauthlink.h"
#include "authority/frmbmauthshow.h"
#include "authority/frmbmauthusemarc.h"
#include "authoritytest.h"
#include "marc/marcload.h"
#include "platform/ui/ogridcelledit.h"

using namespace authtest;
using orvelt::test::whenModalShown;
namespace rw = orvelt::recordwindow;

namespace {

// Drives the authority dialogs through the record window's hooks and checks the outcome in the
// editor's rows and in the database. A test calls editOn first, since the hooks work on the open
// window, and sets its whenModalShown handler before the call that opens the dialog, because that
// call comes back only once the modal dialog has closed.
class LinkingDb : public AuthorityWindowDb {
 protected:
  // Opens the linking dialog as the editor's authority command does, for
  // the selected text of a 701 field.
  void link(const QString &text) {
    rw::recordWindowHooks().showAuthLink(*w, 0, "701", text);
    // Runs events still queued after the dialog has closed, so that the caller reads the editor in
    // its final state.
    QApplication::processEvents();
  }
  // Ticks the targets of the list by the keyboard.
  static void tick(frmBMAuthLink *d, const QStringList &targets) {
    d->lstObjField->setFocus();
    for (int i = 0; i < d->lstObjField->count(); ++i)
      if (targets.contains(d->lstObjField->item(i)->text())) {
        // Space toggles the current item, so the row has to be made current first. A target
        // already ticked would be unticked, and a text that is not in the list is passed over
        // without a failure.
        d->lstObjField->setCurrentRow(i);
        QTest::keyClick(d->lstObjField, Qt::Key_Space);
      }
  }
  // Rows count as the grid does, with the heading as row 0 and the data from row 1. visualRect
  // answers in viewport coordinates, so the click must go to the viewport and not to the grid
  // itself.
  static void clickCell(orvelt::ui::OGrid *g, int row, int col) {
    const QRect r = g->visualRect(g->model()->index(row, col));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
  }
  // Stores a catalogue record with the fields; its number.
  QString biblio(const marctest::Fields &fields) {
    return storeFixture({"C", "", {{"200", u8("1 $a呐喊$f鲁迅著")}}}, fields);
  }
  // Loads the record from the database rather than from the window, so it shows what was really
  // saved. Only the first 701 is returned, with $ for the delimiter; a record without one gives an
  // empty string.
  static QString field701(const QString &marcNo) {
    typMarcRecord r = GetMarcFromDB(marcNo);
    typMarcCursor cursor;
    MarcCursorScope scope(cursor);
    subResetFieldCursor();
    return strGetNextField(r, "701").replace(QChar(MarcSubfieldDelim), u'$');
  }
};

TEST_P(LinkingDb, TwoTargetsTakeTheMarkedRowWithOneLink) {
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a呐喊"))}}));
  QStringList candidates, targets;
  QVector<int> marked;
  QString copied, cellAfter;
  // The handler runs while link() is still waiting on the dialog. What it reads is copied to
  // locals, because the dialog's widgets are not to be used once link() has returned.
  whenModalShown<frmBMAuthLink>([&](frmBMAuthLink *d) {
    for (int i = 0; i < d->cboAuth->count(); ++i) candidates << d->cboAuth->itemText(i);
    targets = items(d->lstObjField);
    marked = d->marks().markedRows();
    EXPECT_FALSE(d->cmdOK->isEnabled());
    // The marked row carries the mark colour in its painted cells.
    EXPECT_EQ(d->vsfBM->cellBackColor(marked.value(0), 3), QColor(255, 225, 225));
    // The data cell opens read only: a key copies its text, typing changes nothing.
    clickCell(d->vsfBM, marked.value(0), 3);
    // If no editor opens, the block is skipped and copied stays empty, so the comparison further
    // down fails instead of a null pointer being used. Escape closes the editor again before the
    // targets are ticked.
    if (orvelt::ui::OGridCellEdit *e = d->vsfBM->cellEdit()) {
      QTest::keyClick(e->widget(), Qt::Key_X);
      copied = QApplication::clipboard()->text();
      cellAfter = e->text();
      QTest::keyClick(e->widget(), Qt::Key_Escape);
    }
    tick(d, {"701a", "702a"});
    screenshot(d);
    EXPECT_TRUE(d->cmdOK->isEnabled());
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  });
  link(u8("鲁"));
  // One character is enough to find the heading that begins with it.
  EXPECT_EQ(candidates, QStringList{u8("* 鲁迅")});
  EXPECT_EQ(dollars(copied), u8("$a鲁迅$f1881-1936"));
  EXPECT_EQ(dollars(cellAfter), u8("$a鲁迅$f1881-1936"));
  EXPECT_EQ(targets.first(), "700a");
  EXPECT_EQ(targets.size(), 9);
  EXPECT_EQ(marked.size(), 1);
  // A row reads tag, indicators and text, parted by "|"; here the indicators are a blank and 0.
  EXPECT_EQ(rows().count(u8("701| 0|$a鲁迅$f1881-1936")), 1) << rows().join("\n").toStdString();
  EXPECT_EQ(rows().count(u8("702| 0|$a鲁迅$f1881-1936")), 1);
  // Two fields were filled, but the link is kept once for the authority record, under 701, which
  // is both the tag the dialog was opened for and the first ticked target.
  EXPECT_EQ(links(), QStringList{no["luxun"] + "|701"});
}

// A click on the name cell of row 0 marks every row, the control field
// too, which passes its whole text.
TEST_P(LinkingDb, RowZeroMarksEveryRow) {
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a呐喊"))}}));
  int shownRows = 0;
  whenModalShown<frmBMAuthLink>([&](frmBMAuthLink *d) {
    // Less one for the heading row, which is not a field.
    shownRows = d->vsfBM->rows() - 1;
    clickCell(d->vsfBM, 0, 0);
    EXPECT_EQ(d->marks().markedRows().size(), shownRows);
    // A second click leaves them marked.
    clickCell(d->vsfBM, 0, 0);
    EXPECT_EQ(d->marks().markedRows().size(), shownRows);
    tick(d, {"701a"});
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  });
  // This is the name in the record's 400 field, not its heading, yet the search leads to the same
  // authority record.
  link(u8("周树人"));
  ASSERT_EQ(shownRows, 4);  // 001, 200, 400, 686
  // A number 0123456789 would give the row 701, indicators 01, text 23456789.
  const QString number = no["luxun"];
  // The control field's text: its first two characters become indicators.
  EXPECT_TRUE(rows().contains("701|" + number.left(2) + "|" + number.mid(2)))
      << rows().join("\n").toStdString();
  EXPECT_EQ(rows().count(u8("701| 0|$a周树人$f1881-1936")), 1);
  // Four marked rows went into the target, still with one link between them.
  EXPECT_EQ(links(), QStringList{number + "|701"});
}

TEST_P(LinkingDb, NoHitAtTheFirstShowingSaysSoAndCloses) {
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a呐喊"))}}));
  const QStringList before = rows();
  // No handler is set here: the dialog has to end by itself after its message, or this call would
  // not return.
  link(u8("无此词"));
  EXPECT_EQ(rwtest::asked(), QStringList{u8("该词在规范文档中未收录，确定返回。")});
  EXPECT_EQ(rows(), before);
  EXPECT_FALSE(QApplication::activeModalWidget());
}

TEST_P(LinkingDb, AShortPrefixListsTheFirst500AndSaysSoOnce) {
  // The 1400 inserts share one transaction instead of being committed one by one.
  ASSERT_EQ(LIB_DB_BeginTrans(), 0);
  for (int i = 0; i < 700; ++i) {
    // Padded to nine digits, so 7 becomes S000000007. With equal lengths the text order is the
    // number order, which makes S000000000 the first candidate expected below.
    const QString n = QStringLiteral("S%1").arg(i, 9, 10, QChar(u'0'));
    run("INSERT INTO au_marc (au_marc_rec_no, marc_type, marc_use_flag, m_heading) VALUES (" +
        strSqlQuote(n) + ", 'c', 'X', " + strSqlQuote(n) + ")");
    run("INSERT INTO au_marc_idx (au_marc_rec_no, marc_idx_grp, marc_data_code, marc_idx_cont) "
        "VALUES (" +
        strSqlQuote(n) + ", '02', '200a', " + strSqlQuote(n) + ")");
  }
  ASSERT_EQ(LIB_DB_CommitTrans(), 0);
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a呐喊"))}}));
  int count = 0;
  QString first;
  whenModalShown<frmBMAuthLink>([&](frmBMAuthLink *d) {
    count = d->cboAuth->count();
    first = d->cboAuth->itemText(0);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  // The small letter also finds headings written with a capital S; at least 700 match, well over
  // the limit of 500.
  link("s");
  EXPECT_EQ(count, 500);
  EXPECT_EQ(first, "* S000000000");
  EXPECT_EQ(rwtest::asked(),
            QStringList{u8("命中超过500条，只列出前500条，请输入更完整的检索词。")});
}

TEST_P(LinkingDb, TheViewsListTheLinkedRecords) {
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a呐喊"))}}));
  QStringList shown;
  QString caption;
  whenModalShown<frmBMAuthShow>([&](frmBMAuthShow *d) {
    shown = items(d->lstAuthList);
    caption = d->windowTitle();
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  });
  rw::recordWindowHooks().showLinkedAuthorities(*w, {no["luxun"], no["smith"], "9999999999"});
  const QString sep(51, u'-');
  EXPECT_EQ(caption, u8("与此MARC记录联系的规范记录"));
  // Each number closes with a separator. The last one has no record and so no lines of its own,
  // which leaves two separators together at the end.
  EXPECT_EQ(shown, (QStringList{u8("  鲁迅1881-1936"), u8("  <  周树人1881-1936"), "  I210.96", sep,
                                "  Smith, John,1900-", "  <  Smith, J.", "  << Smith, Johnny", sep,
                                sep}));

  const QString nahan = storeFixture(fixture["nahan"]), hamlet = storeFixture(fixture["hamlet"]);
  whenModalShown<frmBMAuthShowMarc>([&](frmBMAuthShowMarc *d) {
    shown = items(d->lstAuthList);
    caption = d->windowTitle();
    QTest::keyClick(d, Qt::Key_Return);
  });
  rw::recordWindowHooks().showLinkedRecords(*w, {nahan, hamlet, "9999999999"});
  // Twelve blanks are the width of a ten-digit number and the two blanks behind it, so the further
  // lines stand under the first one's text.
  const QString in(12, u' '), sep2(52, u'-');
  EXPECT_EQ(caption, u8("与此规范记录相联系的MARC记录"));
  // Every record takes four lines and a separator. A value it lacks leaves a line of blanks, and a
  // number without a record still shows the number and three such lines.
  EXPECT_EQ(shown, (QStringList{nahan + u8("  呐喊.鲁迅著"), in + u8("鲁迅著"), in, in, sep2,
                                hamlet + "  Hamlet", in + "Smith, John,", in + "0140714545",
                                in + "Penguin", sep2, "9999999999  ", in, in, in, sep2}));
}

// Each item ends in one state with its own text, each record checked in
// the database afterwards; Cancel changes nothing.
TEST_P(LinkingDb, TheHeadingChangeShowsEachStateAndSavesOnlyWhatChanged) {
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a呐喊"))}}));
  const QString oldH = marctest::sf(u8(" 0$a鲁迅$f1881-1936"));
  const QString newH = marctest::sf(u8(" 0$a鲁迅$f1881-1936$c文学家"));
  // The $4 is not part of the old heading; it has to survive behind the new one.
  const QString replaced = biblio({{"701", u8(" 0$a鲁迅$f1881-1936$4著")}});
  // Same subfields as the old heading, but the first indicator is 1 instead of blank, which is
  // enough for no match.
  const QString other = biblio({{"701", u8(" 1$a鲁迅$f1881-1936")}});
  const QString refused = biblio({{"701", u8(" 0$a鲁迅$f1881-1936")}});
  // A number of another length than ten.
  const QString gone = "12345";
  // Set only after the record is stored, since its own data rows would be refused as well.
  refuseInserts("marc_data", "marc_rec_no", refused);
  QVector<orvelt::authority::typAuthLinkRef> refs{
      {replaced, "701"}, {other, "701"}, {gone, "701"}, {refused, "701"}};
  QStringList lines;
  // The lines go with refs by position, so both lists must keep the same order.
  for (const auto &r : refs) lines << r.strLinkNo + "  701  " + u8("鲁迅1881-1936");

  // Cancel first: nothing changes.
  whenModalShown<frmBMAuthUseMarc>(
      [](frmBMAuthUseMarc *d) { QTest::mouseClick(d->cmdCancel, Qt::LeftButton); });
  rw::recordWindowHooks().offerHeadingChange(*w, no["luxun"], oldH, newH, refs, lines);
  // Of the four records this is the one a confirmed change would alter, so it alone can show that
  // Cancel wrote nothing.
  EXPECT_EQ(field701(replaced), u8(" 0$a鲁迅$f1881-1936$4著"));

  QStringList after, checks;
  QString cancelText, newLabel;
  bool okEnabled = true;
  whenModalShown<frmBMAuthUseMarc>([&](frmBMAuthUseMarc *d) {
    newLabel = d->lblNewHeading->text();
    // Ticks are no choice.
    d->lstAuthList->setFocus();
    d->lstAuthList->setCurrentRow(1);
    QTest::keyClick(d->lstAuthList, Qt::Key_Space);
    // OK works through all four items and leaves the dialog open to show the results. Row 1,
    // ticked by hand, ends unticked because its record did not change.
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    after = items(d->lstAuthList);
    for (int i = 0; i < d->lstAuthList->count(); ++i)
      checks << (d->lstAuthList->item(i)->checkState() == Qt::Checked ? "ticked" : "-");
    cancelText = d->cmdCancel->text();
    okEnabled = d->cmdOK->isEnabled();
    screenshot(d);
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  });
  // Drops earlier messages, so that the count below covers this run alone.
  rwtest::ScriptedPrompter::instance().clear();
  rw::recordWindowHooks().offerHeadingChange(*w, no["luxun"], oldH, newH, refs, lines);
  EXPECT_EQ(newLabel, u8("鲁迅1881-1936文学家"));
  EXPECT_EQ(after, (QStringList{replaced + "  701  " + newLabel,
                                other + u8("  701  未找到旧规范词，记录未修改"),
                                gone + u8("  701  记录无法读取，未修改"),
                                refused + u8("  701  保存失败，记录未修改")}));
  EXPECT_EQ(checks, (QStringList{"ticked", "-", "-", "-"}));
  EXPECT_EQ(cancelText, u8("返回(&X)"));
  EXPECT_FALSE(okEnabled);
  // The refused save was said once.
  EXPECT_EQ(rwtest::asked().size(), 1) << rwtest::asked().join("\n").toStdString();
  // The new $c stands within the heading, ahead of the $4 that was kept.
  EXPECT_EQ(field701(replaced), u8(" 0$a鲁迅$f1881-1936$c文学家$4著"));
  EXPECT_EQ(field701(other), u8(" 1$a鲁迅$f1881-1936"));
  EXPECT_EQ(field701(refused), u8(" 0$a鲁迅$f1881-1936"));
  // Nothing was written for the record that is not there.
  typSelectResult none;
  ASSERT_EQ(LIB_DB_Select("SELECT marc_rec_no FROM marc WHERE marc_rec_no = '12345'", none), 0);
  EXPECT_EQ(none.lngRecordCount, 0);
}

TEST_P(LinkingDb, TheConfirmationRewritesTheLinksOrStaysOpen) {
  const QString b = storeFixture(fixture["nahan"]);
  // The authority numbers linked to the record, in link order, read afresh at each call.
  const auto stored = [&] {
    typSelectResult r;
    EXPECT_EQ(LIB_DB_Select("SELECT au_marc_rec_no FROM marc_au WHERE marc_rec_no = " +
                                strSqlQuote(b) + " ORDER BY link_serial",
                            r),
              0);
    QStringList out;
    for (int i = 0; i < r.lngRecordCount; ++i) out << r.text(0, i);
    return out;
  };
  ASSERT_EQ(orvelt::authority::intWriteAuthLinks(b, {{"A1", "701"}}), 0);
  {
    // None ticked: every link of the record goes.
    frmBMAuthConfirm d;
    d.m_strMarcNo = b;
    d.addLink({"A2", "701"}, "A2  701");
    EXPECT_EQ(d.windowTitle(), u8("确认进行规范联结"));
    whenModalShown<frmBMAuthConfirm>(
        [](frmBMAuthConfirm *d) { QTest::mouseClick(d->cmdOK, Qt::LeftButton); });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_TRUE(stored().isEmpty());
  }
  // The first part removed every link, so A1 is put back as the state that the failed write must
  // leave behind.
  ASSERT_EQ(orvelt::authority::intWriteAuthLinks(b, {{"A1", "701"}}), 0);
  // Only BAD is refused, so A2 by itself could be written; the write fails as a whole because of
  // the second link.
  refuseInserts("marc_au", "au_marc_rec_no", "BAD");
  frmBMAuthConfirm d;
  d.m_strMarcNo = b;
  d.addLink({"A2", "701"}, "A2  701");
  d.addLink({"BAD", "702"}, "BAD  702");
  bool stillOpen = false;
  whenModalShown<frmBMAuthConfirm>([&](frmBMAuthConfirm *d) {
    d->lstAuthList->setFocus();
    for (int i = 0; i < 2; ++i) {
      d->lstAuthList->setCurrentRow(i);
      QTest::keyClick(d->lstAuthList, Qt::Key_Space);
    }
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    stillOpen = d->isVisible();
    // The failed OK does not end the dialog, so exec() returns only through this click, with
    // Rejected.
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  });
  rwtest::ScriptedPrompter::instance().clear();
  EXPECT_EQ(d.exec(), QDialog::Rejected);
  EXPECT_TRUE(stillOpen);
  // A1 is still there and A2 is not: neither the removal of the old links nor the first new one
  // outlasts the failure.
  EXPECT_EQ(stored(), QStringList{"A1"});
  EXPECT_EQ(rwtest::asked().size(), 1);
}

// Each test runs once per backend, so the SQL written in the tests must be valid on both.
INSTANTIATE_TEST_SUITE_P(Backends, LinkingDb,
                         testing::Values(rwtest::Backend::SQLite, rwtest::Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
