// The attachment query window on SQLite and PostgreSQL: the batch and
// location lists, the query's conditions, the print's totals and the
// records put into a work space, driven by its keys.

#include "attachmenttest.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTreeWidget>

#include "attachments/frmattachmentlist.h"
#include "attachments/open.h"
#include "common/dbunicode.h"
#include "support/ui/areamainwindow.h"
#include "workspace/frmworkspacesel.h"

using namespace attest;

namespace {

class List : public AttachmentTest {
 protected:
  void SetUp() override {
    AttachmentTest::SetUp();
    if (HasFatalFailure()) return;
    const QString now = varGetSysValue(9).toString();
    a = record({{"200", "1 $a" + u8("甲书") + "$f" + u8("张三")}});
    b = record({{"200", "1 $a" + u8("乙书") + "$f" + u8("李四")}});
    const QByteArray n = now.toUtf8();
    attachment(a, "A/1", "Disc one", "7-301-1", "2", "01001", "5", "B2", "A01", n.constData());
    attachment(a, "A/1", "Map", "7301", "3", "01002", "1", "B1", "A01", n.constData());
    attachment(b, "B/1", "Old disc", "9", "1", "01001", "5", "A0", "B02", "2020-01-01 09:00:00");
  }
  std::unique_ptr<frmAttachmentList> open() {
    auto w = std::make_unique<frmAttachmentList>();
    w->show();
    w->Form_Load();
    return w;
  }
  static QStringList batchItems(frmAttachmentList *w) {
    QStringList out;
    for (int i = 0; i < w->lvMoveBatch->topLevelItemCount(); ++i)
      out << w->lvMoveBatch->topLevelItem(i)->text(0);
    return out;
  }
  // The names listed (column 4), sorted: the query has no order.
  static QStringList names(frmAttachmentList *w) {
    QStringList out;
    for (int r = 1; r < w->spdAttachmentList->rows(); ++r)
      out << w->spdAttachmentList->textMatrix(r, 4);
    out.sort();
    return out;
  }
  static void query(frmAttachmentList *w, int type, const QString &text) {
    w->cmbType->setCurrentIndex(type);
    retype(w->txtContent, text);
    QTest::keyClick(w->txtContent, Qt::Key_Return);
  }

  QString a, b;
};

TEST_P(List, TheQueryNarrowsByBatchLocationAndNameOrIsbn) {
  orvelt::settings().set(QStringLiteral("LimitDay"), 0);
  auto w = open();
  EXPECT_EQ(w->windowTitle(), u8("附件查询"));
  expectInsideSmallScreen(w.get());
  // Recent batches: today's only, in order; all of them after the switch.
  EXPECT_EQ(batchItems(w.get()), (QStringList{"B1", "B2"}));
  EXPECT_TRUE(w->optTimeLimit[1]->isChecked());
  w->optTimeLimit[0]->setFocus();
  QTest::keyClick(w->optTimeLimit[0], Qt::Key_Space);
  EXPECT_EQ(batchItems(w.get()), (QStringList{"A0", "B1", "B2"}));
  EXPECT_EQ(items(w->cmbLocation).size(), 3);
  EXPECT_EQ(items(w->cmbLocation)[0], u8("<不定>"));
  EXPECT_EQ(items(w->cmbType), (QStringList{u8("附件名称"), u8("附件ISBN")}));

  // Nothing chosen: every row, with the title and author, names translated.
  alt(w.get(), Qt::Key_S);
  ASSERT_EQ(names(w.get()), (QStringList{"Disc one", "Map", "Old disc"}));
  for (int r = 1; r <= 3; ++r) {
    if (w->spdAttachmentList->textMatrix(r, 4) != "Map") continue;
    EXPECT_EQ(w->spdAttachmentList->textMatrix(r, 1),
              cells("SELECT m_title FROM marc WHERE marc_rec_no = '" + a + "'").value(0));
    EXPECT_TRUE(w->spdAttachmentList->textMatrix(r, 1).startsWith(u8("甲书")));
    EXPECT_EQ(w->spdAttachmentList->textMatrix(r, 7), u8("中文图书阅览室"));
    EXPECT_EQ(w->spdAttachmentList->textMatrix(r, 8), u8("印刷本"));
    EXPECT_EQ(w->spdAttachmentList->textMatrix(r, 11), a);
  }
  // A name by prefix only ("disc" inside "Old disc" is no match); blanks
  // add nothing; an ISBN exactly, hyphens and all.
  query(w.get(), 0, "Disc");
  EXPECT_EQ(names(w.get()), QStringList{"Disc one"});
  query(w.get(), 0, "   ");
  EXPECT_EQ(names(w.get()).size(), 3);
  query(w.get(), 1, "7-301-1");
  EXPECT_EQ(names(w.get()), QStringList{"Disc one"});
  EXPECT_TRUE(shownTexts().isEmpty());
  query(w.get(), 1, "73011");
  EXPECT_EQ(shownTexts(), QStringList{u8("查询结果为空。")});
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.title, u8("附件查询"));
  EXPECT_EQ(w->spdAttachmentList->rows(), 1);

  // A location; then checked batches (by the header, then one unchecked).
  query(w.get(), 0, "");
  w->cmbLocation->setCurrentIndex(w->cmbLocation->findText(u8("中文图书借阅室")));
  alt(w.get(), Qt::Key_S);
  EXPECT_EQ(names(w.get()), (QStringList{"Disc one", "Old disc"}));
  w->cmbLocation->setCurrentIndex(0);
  alt(w.get(), Qt::Key_S);
  EXPECT_EQ(w->cmdMoveBatch->text(), u8("▼"));
  w->cmdMoveBatch->click();
  EXPECT_TRUE(w->lvMoveBatch->isVisible());
  EXPECT_EQ(w->cmdMoveBatch->text(), u8("▲"));
  w->lvMoveBatch_ColumnClick();
  EXPECT_EQ(w->headerImage(), "All");
  EXPECT_EQ(w->txtMoveBatch->text(), "A0|B1|B2|");
  w->lvMoveBatch->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(w->txtMoveBatch->text(), "B1|B2|");
  shoot(w.get(), "frmAttachmentList.png");
  alt(w.get(), Qt::Key_S);
  EXPECT_EQ(names(w.get()), (QStringList{"Disc one", "Map"}));
  w->lvMoveBatch_ColumnClick();
  EXPECT_EQ(w->headerImage(), "UnAll");
  EXPECT_EQ(w->txtMoveBatch->text(), "");
  // Back to the recent ones: the checks are gone.
  w->lvMoveBatch_ColumnClick();
  w->optTimeLimit[1]->click();
  EXPECT_EQ(batchItems(w.get()), (QStringList{"B1", "B2"}));
  EXPECT_EQ(w->headerImage(), "UnAll");
  EXPECT_EQ(w->txtMoveBatch->text(), "");
}

// On a Unicode-storage database titles and authors are read as the query's
// summary columns are: exactly as stored, blanks and characters outside
// the basic plane included; the name a user typed reaches the query as it
// stands, whatever key word it spells.
TEST_P(List, TitlesAndAuthorsComeAsTheUnicodeStorageHoldsThem) {
  ASSERT_TRUE(g_blnUnicodeDb);
  const QString title = u8("甲书 \U00020000续 ");
  const QString author = u8(" 张三 ");
  sql("UPDATE marc SET m_title = " + strUnistrLiteral(title) +
      ", m_author = " + strUnistrLiteral(author) + " WHERE marc_rec_no = '" + a + "'");
  const QByteArray n = varGetSysValue(9).toString().toUtf8();
  attachment(a, "A/1", "from the sea", "from-select-1", "1", "01001", "5", "B2", "A01",
             n.constData());
  auto w = open();
  w->optTimeLimit[0]->click();
  struct Case {
    int type;  // 0 name, 1 ISBN
    const char *typed;
    QStringList names;
  };
  for (const Case &c : {Case{0, "from", {"from the sea"}}, Case{1, "from-select-1", {"from the sea"}},
                        Case{1, "FROM-SELECT-1", {}}}) {
    SCOPED_TRACE(c.typed);
    ScriptedPrompter::instance().clear();
    query(w.get(), c.type, c.typed);
    EXPECT_EQ(names(w.get()), c.names);
  }
  ScriptedPrompter::instance().clear();
  query(w.get(), 0, "");
  int seen = 0;
  for (int r = 1; r < w->spdAttachmentList->rows(); ++r) {
    if (w->spdAttachmentList->textMatrix(r, 11) != a) continue;
    ++seen;
    EXPECT_EQ(w->spdAttachmentList->textMatrix(r, 1), title);
    EXPECT_EQ(w->spdAttachmentList->textMatrix(r, 2), author);
  }
  EXPECT_EQ(seen, 3);
}

TEST_P(List, PrintCountsTheRowsAndAddsUpTheCopies) {
  auto w = open();
  w->lvMoveBatch_ColumnClick();  // B1 and B2: counts 3 and 2
  alt(w.get(), Qt::Key_S);
  alt(w.get(), Qt::Key_P);
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(reports[0].m_strApp, u8("附件明细"));
  EXPECT_EQ(reports[0].lblInfo[0], u8("附件明细"));
  EXPECT_EQ(reports[0].lblInfo[1], u8("种数：2      册数：5"));
  EXPECT_EQ(reports[0].lblInfo[6], u8("制表日期：") + today.toString("yyyy-MM-dd") + "   " +
                                       u8("制表人：A01"));
  ASSERT_EQ(reportRows.size(), 3u);
  EXPECT_EQ(reportRows[0][0], u8("MARC记录号"));
  EXPECT_EQ(reportRows[1][0], a);
  EXPECT_EQ(reportRows[1].size(), 15);
  // A fraction is kept; the empty grid prints its title row with zeros.
  sql("UPDATE attachment_lst SET attach_count = 2.5 WHERE attach_name = 'Map'");
  alt(w.get(), Qt::Key_S);
  alt(w.get(), Qt::Key_P);
  EXPECT_EQ(reports[1].lblInfo[1], u8("种数：2      册数：4.5"));
  query(w.get(), 0, "Nothing");
  alt(w.get(), Qt::Key_P);
  EXPECT_EQ(reports[2].lblInfo[1], u8("种数：0      册数：0"));
  EXPECT_EQ(reportRows.size(), 1u);
}

TEST_P(List, TheListedRecordsGoIntoAWorkSpaceAllOrNone) {
  auto w = open();
  int chooserShown = 0;
  auto choose = [&](const QString &name) {
    orvelt::test::whenModalShown<frmWorkSpaceSel>([&, name](frmWorkSpaceSel *d) {
      ++chooserShown;
      if (name.isEmpty()) {
        QTest::keyClick(d, Qt::Key_Escape);
        return;
      }
      retype(d->cboCataNo->lineEdit(), name);
      QTest::keyClick(d->cboCataNo, Qt::Key_Return);
    });
    alt(w.get(), Qt::Key_A);
  };
  // An empty grid asks nothing.
  alt(w.get(), Qt::Key_A);
  EXPECT_EQ(chooserShown, 0);
  w->optTimeLimit[0]->click();
  alt(w.get(), Qt::Key_S);
  ASSERT_EQ(w->spdAttachmentList->rows(), 4);
  choose("");
  EXPECT_EQ(chooserShown, 1);
  EXPECT_EQ(count("SELECT count(*) FROM workspace_detl"), 0);
  // A refused insert leaves no row of the command.
  fault("INSERT", "workspace_detl", pg() ? "NEW.marc_rec_no = '" + b + "'"
                                          : "NEW.marc_rec_no = '" + b + "'");
  choose("WS1");
  EXPECT_EQ(shownTexts().size(), 1);
  EXPECT_EQ(count("SELECT count(*) FROM workspace_detl"), 0);
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
  clearFault();
  // A row without a record number is skipped; a record listed twice is
  // added twice.
  for (int r = 1; r <= 3; ++r)
    if (w->spdAttachmentList->textMatrix(r, 11) == b) w->spdAttachmentList->setTextMatrix(r, 11, "");
  choose("WS2");
  EXPECT_EQ(cells("SELECT cata_no, marc_rec_no FROM workspace_detl ORDER BY marc_rec_no"),
            (QStringList{"WS2|" + a, "WS2|" + a}));
}

using AreaMain = orvelt::test::AreaMainWindow;

// The one window in the main window's area: opened at its designed size
// (the hand-placed controls give the frame no size of their own), within
// a small area, and laid out by its resize rules.
TEST_P(List, OneWindowInTheAreaLaidOutOnResize) {
  {
    AreaMain small(QSize(640, 400));
    frmAttachmentList *w = orvelt::attachments::openAttachmentList();
    ASSERT_TRUE(w && w->parentWidget());
    QApplication::processEvents();
    const QSize room = small.area->viewport()->size();
    EXPECT_EQ(w->parentWidget()->size(), room);
    EXPECT_TRUE(w->cmdExit->geometry().bottom() < w->height()) << w->height();
    w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  AreaMain main(QSize(1024, 768));
  frmAttachmentList *w = orvelt::attachments::openAttachmentList();
  ASSERT_TRUE(w && w->parentWidget());
  EXPECT_EQ(orvelt::attachments::openAttachmentList(), w);
  QApplication::processEvents();
  EXPECT_EQ(w->size(), QSize(750, 505));
  EXPECT_TRUE(w->spdAttachmentList->height() > 200) << w->spdAttachmentList->height();
  QWidget *frame = w->parentWidget();
  frame->resize(frame->size() - w->size() + QSize(760, 520));
  QApplication::processEvents();
  ASSERT_EQ(w->size(), QSize(760, 520));
  const int px15 = 1;  // one pixel is 15 twips
  EXPECT_NEAR(w->cmdExit->geometry().right() + 1, 760 - 15 * px15, 1);
  EXPECT_EQ(w->cmdPrint->geometry().right() + 1, w->cmdExit->x());
  EXPECT_EQ(w->cmdAddWorkSpace->geometry().right() + 1, w->cmdPrint->x());
  EXPECT_EQ(w->cmdSearch->geometry().right() + 1, w->cmdAddWorkSpace->x());
  EXPECT_EQ(w->spdAttachmentList->width(), 760 - 20);
  EXPECT_EQ(w->cmdExit->y(), 520 - w->cmdExit->height() - 40);
  const QRect before = w->spdAttachmentList->geometry();
  frame->showMinimized();
  QApplication::processEvents();
  frame->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(w->spdAttachmentList->geometry(), before);
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(Backends, List, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
