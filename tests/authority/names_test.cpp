// F3 on field 200 in a record window: each responsibility name looked up
// by its key, and the responsibility-name dialog for the names found, on
// SQLite and PostgreSQL.

#include "authority/frmauthor.h"
#include "platform/ui/ogridcelledit.h"
#include "authoritytest.h"

using namespace authtest;
using orvelt::test::whenModalShown;
namespace rw = orvelt::recordwindow;

namespace {

class NamesDb : public AuthorityWindowDb {};

// The dialog opens exactly for the names the index holds; the others go in
// as the editor built them.
TEST_P(NamesDb, TheDialogOpensExactlyForTheNamesFound) {
  QStringList opened;
  rw::recordWindowHooks().derivedWindows.authorHeading =
      [&](frmMarcBrowse &, int, const QString &tag, const QString &search, const QString &,
          const QString &, const QString &ind) { opened << tag + u' ' + search + u'|' + ind; };
  const QString longName = u8("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五");
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a题名$f鲁迅著$f(英)威廉·莎士比亚著$fJohn Smith编"
                                           "$f张三著$g") +
                                       longName + u8("译$gHans Müller译"))}}));
  w->subAutoFieldByTag("200", w->editGrid().intFindGridRow("200") - 1);
  EXPECT_EQ(opened, (QStringList{u8("701 鲁迅| 0"), u8("701 莎士比亚| 0"), u8("701 Smith, John| 1"),
                                 u8("702 ") + longName + u8("| 0"), u8("702 Müller, Hans| 1")}));
  EXPECT_TRUE(rows().contains(u8("701| 0|$a张三$4著"))) << rows().join("\n").toStdString();
}

TEST_P(NamesDb, OkTakesTheHeadingWithTheRoleAndOneLink) {
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a呐喊$f鲁迅著"))}}));
  QString caption;
  QStringList candidates;
  whenModalShown<frmAuthor>([&](frmAuthor *d) {
    caption = d->windowTitle();
    for (int i = 0; i < d->cboAuth->count(); ++i) candidates << d->cboAuth->itemText(i);
    screenshot(d);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  });
  // F3 on the 200 row, as the cataloguer presses it.
  const int row = w->editGrid().intFindGridRow("200");
  w->vsfBM->setCurrentCell(row, orvelt::editor::ColData);
  w->vsfBM->setFocus();
  ASSERT_TRUE(w->vsfBM->startEdit(row, orvelt::editor::ColData));
  ASSERT_TRUE(w->vsfBM->cellEdit());
  QTest::keyClick(w->vsfBM->cellEdit()->widget(), Qt::Key_End);
  QTest::keyClick(w->vsfBM->cellEdit()->widget(), Qt::Key_F3);
  EXPECT_EQ(caption, u8("规范控制   命中 1 条记录"));
  EXPECT_EQ(candidates, QStringList{u8("* 鲁迅")});
  EXPECT_TRUE(rows().contains(u8("701| 0|$a鲁迅$f1881-1936$4著"))) << rows().join("\n").toStdString();
  EXPECT_EQ(links(), QStringList{no["luxun"] + "|701"});
}

// Cancel, Esc and the close box add the name as built, with its own
// indicators.
TEST_P(NamesDb, CancelAddsTheNameAsBuilt) {
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $aHamlet$fJohn Smith编"))}}));
    whenModalShown<frmAuthor>([how](frmAuthor *d) {
      if (how == 0)
        QTest::mouseClick(d->cmdExit, Qt::LeftButton);
      else
        d->close();
    });
    w->subAutoFieldByTag("200", w->editGrid().intFindGridRow("200") - 1);
    EXPECT_EQ(rows().count(u8("701| 1|$g(Smith, John)$4编")), 1) << rows().join("\n").toStdString();
    EXPECT_TRUE(links().isEmpty());
    w->m_bModified = false;
    w->CloseWindow();
  }
}

// A changed name not in the index ends as Cancel: the field as built.
TEST_P(NamesDb, ASearchWithoutHitAddsTheFieldAsBuilt) {
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a呐喊$f鲁迅著"))}}));
  whenModalShown<frmAuthor>([](frmAuthor *d) {
    d->txtFieldContent->selectAll();
    QTest::keyClicks(d->txtFieldContent, "Nobody");
    QTest::keyClick(d->txtFieldContent, Qt::Key_Return);
  });
  w->subAutoFieldByTag("200", w->editGrid().intFindGridRow("200") - 1);
  EXPECT_TRUE(rows().contains(u8("701| 0|$a鲁迅$4著"))) << rows().join("\n").toStdString();
  EXPECT_TRUE(links().isEmpty());
}

// The record window closed while the dialog was open: nothing is added.
TEST_P(NamesDb, ADialogWhoseWindowClosedAddsNothing) {
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a呐喊$f鲁迅著"))}}));
  QPointer<frmMarcBrowse> window = w;
  frmAuthor d(w, nullptr);
  d.txtField->setText("701");
  d.txtFieldContent->setText(u8("鲁迅"));
  d.m_strField = marctest::sf(u8("$a鲁迅"));
  d.show();
  QTest::qWait(50);
  ASSERT_EQ(d.cboAuth->count(), 1);
  w->m_bModified = false;
  w->CloseWindow();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  QTest::mouseClick(d.cmdOK, Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Backends, NamesDb,
                         testing::Values(rwtest::Backend::SQLite, rwtest::Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
