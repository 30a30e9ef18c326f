// The work-space window on SQLite and PostgreSQL, driven by clicks: the
// tree, the record list and its sorts, the command bar's enabling, the
// deletions checked against the database rows, opening records, printing
// the list and exporting the records.

#include "workspacetest.h"

#include <QAbstractButton>
#include <QFile>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include "common/ui/filedialog.h"
#include "common/ui/gridreport.h"
#include "marc/iso2709reader.h"
#include "marc/marctextfile.h"
#include "platform/ui/ogrid.h"
#include "reports/frmflexprint.h"
#include "reports/open.h"
#include "recordwindow/recordwindowglobals.h"
#include "workspace/core/workspacejobs.h"
#include "workspace/frmworkspace.h"

using namespace wstest;

namespace {

// Fixture for driving the work-space window as a user would. A test seeds rows through the base
// class, opens the window with openWindow, then acts by clicks on nodes, headers, rows and
// buttons, and checks both the widgets and the database. The hooks for the file dialog, the report
// and the text writer are process-wide, so what a test installs there has to be taken out again in
// TearDown.
class Window : public WorkSpaceTest {
 protected:
  void SetUp() override {
    WorkSpaceTest::SetUp();
    // A failed ASSERT in the base SetUp leaves that function alone and not this one, so the
    // failure has to be asked for before going on.
    if (HasFatalFailure()) return;
    // A known output file from before the test, so that the cancelled export can show that it left
    // the name as it was.
    g_strSaveMarcFileName = QStringLiteral("/kept/before.txt");
    g_blnSaveMarcFileUnicode = false;
  }
  void TearDown() override {
    // The hooks come out first: the lambdas in them capture the fixture or locals of the test
    // body, and the locals are already gone by now.
    orvelt::ui::setFileDialogRunner({});
    orvelt::ui::setGridReportOpener({});
    orvelt::marc::setMarcTextWriter({});
    clearFault();
    // The window sits inside an MDI sub-window, and it is that frame which is closed. A test may
    // have closed the window itself, in which case the QPointer is null and nothing is done here.
    // The base TearDown comes last, when the window is no longer there to use what it takes down.
    if (w) w->parentWidget()->close();
    QApplication::processEvents();
    g_strSaveMarcFileName.clear();
    WorkSpaceTest::TearDown();
  }

  frmWorkSpace *openWindow() {
    // The result is kept in w, which the other helpers use, so openWindow has to come before them.
    // EXPECT stands here because ASSERT cannot be used in a function that returns a value. The
    // events are processed so that the layout is settled before positions are read from it.
    w = orvelt::workspace::openWorkSpace();
    EXPECT_TRUE(w);
    QApplication::processEvents();
    return w;
  }
  // A click on the node, as the mouse gives it.
  void clickNode(const QString &key) {
    // Keys are "W" plus the worker or "C" plus the work-space name. A failed ASSERT here ends this
    // helper alone; the calling test goes on.
    QTreeWidgetItem *n = w->node(key);
    ASSERT_TRUE(n) << key.toStdString();
    // An item under a collapsed parent has no visible rectangle, so without expanding, scrolling
    // and letting the events run, the click would not land on the node.
    if (n->parent()) n->parent()->setExpanded(true);
    w->trvCata->scrollToItem(n);
    QApplication::processEvents();
    const QRect r = w->trvCata->visualItemRect(n);
    QTest::mouseClick(w->trvCata->viewport(), Qt::LeftButton, {}, r.center());
  }
  // The worker's node, then the work space's.
  void choose(const QString &worker, const QString &name) {
    // The worker goes first, so that his node is the current one before the work space below him
    // is clicked.
    clickNode("W" + worker);
    clickNode("C" + name);
  }
  void clickButton(const char *key) {
    orvelt::ui::KeyedToolButton *b = w->tbToolBar->button(QString::fromLatin1(key));
    ASSERT_TRUE(b) << key;
    // The click goes to the widget the tool bar made for the action, so it takes the same path as
    // a user's click, including whether the button is enabled.
    QWidget *tool = w->tbToolBar->widgetForAction(b->action());
    ASSERT_TRUE(tool) << key;
    QTest::mouseClick(tool, Qt::LeftButton);
  }
  bool enabled(const char *key) const {
    return w->tbToolBar->button(QString::fromLatin1(key))->isEnabled();
  }
  void clickHeader(int col) {
    orvelt::ui::OGrid *g = w->spdMarcLine;
    QHeaderView *h = g->horizontalHeader();
    // col counts the grid's fixed columns, while the header's sections and the model's columns
    // start after them. With one fixed column, grid column 3 is section 2.
    const int section = col - g->fixedCols();
    // The section is brought into view first, because its position is relative to the viewport and
    // a click outside it would miss.
    g->scrollTo(g->model()->index(0, section));
    QApplication::processEvents();
    const int x = h->sectionViewportPosition(section) + h->sectionSize(section) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
  }
  void clickRow(int row, Qt::KeyboardModifiers mods = {}) {
    orvelt::ui::OGrid *g = w->spdMarcLine;
    // Grid row 1, the first below the header, is model row 0, and the title column is shifted by
    // one in the same way. Pass Qt::ControlModifier to add a row to the selection instead of
    // replacing it.
    const QModelIndex i = g->model()->index(row - 1, frmWorkSpace::ColTitle - 1);
    g->scrollTo(i);
    QApplication::processEvents();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, g->visualRect(i).center());
  }
  QStringList column(int col) const {
    QStringList out;
    // Row 0 holds the captions, so reading starts at 1; a list with no records has one row and
    // gives an empty result.
    for (int r = 1; r < w->spdMarcLine->rows(); ++r) out << w->spdMarcLine->textMatrix(r, col);
    return out;
  }
  // The top-left cell shows how many records are listed, not how many member rows are stored:
  // seedFive's ten rows give "5".
  QString corner() const { return w->spdMarcLine->textMatrix(0, 0); }
  // The titles without the author the summary adds.
  QStringList titles() const {
    QStringList out;
    // Cuts at the first full stop, so test titles must not contain one of their own.
    for (const QString &t : column(frmWorkSpace::ColTitle)) out << t.section(u'.', 0, 0);
    return out;
  }

  void member(const QString &name, const QString &no) {
    // Inserts the row without looking at what is there, so a test can add a record twice or name a
    // number that has no record.
    sql(QStringLiteral("INSERT INTO workspace_detl (cata_no, marc_rec_no) VALUES (%1, %2)")
            .arg(strSqlQuote(name), strSqlQuote(no)));
  }
  // Answers the file dialog with this file and filter (1 GBK, 2 Unicode);
  // an empty name cancels.
  void answerFile(const QString &file, int filter) {
    // The answer stays installed for all later dialogs until it is replaced or TearDown removes
    // it. The file name and filter are copied into the lambda; the fixture is captured to log what
    // was asked.
    orvelt::ui::setFileDialogRunner(
        [this, file, filter](QWidget *, const orvelt::ui::FileDialogRequest &r) {
          dialogs << r.title + u'|' + r.filter;
          return orvelt::ui::FileDialogAnswer{file, filter};
        });
  }
  static QByteArray bytes(const QString &file) {
    QFile f(file);
    // A file that cannot be opened gives the same empty result as an empty file, so a test
    // comparing two results has to check that they are not empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The titles (200$a) of the records a file holds, read by the stream
  // reader, and the count of pieces it refused.
  static QStringList readBack(const QString &file, bool unicode, int *refused = nullptr) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Steps over the two-byte UTF-16 mark at the start, which belongs to the file and not to the
    // first record.
    if (unicode) f.read(2);
    Iso2709Reader reader(&f, unicode ? Iso2709Reader::Encoding::Utf16
                                                   : Iso2709Reader::Encoding::Gbk);
    reader.setLineEnds(true);
    QStringList titles;
    int bad = 0;
    typMarcRecord r;
    Iso2709Reader::Piece p;
    while (reader.next(r, p)) {
      // A refused piece does not end the reading; it is counted and the next one is tried, so one
      // bad record in the middle cannot hide those after it.
      if (!p.parsed) {
        ++bad;
        continue;
      }
      // The subfield search keeps its place between calls, so it is put back for each record; 200a
      // is then looked for from the record's start.
      subResetFieldCursor();
      titles << strGetNextSubField(r, QStringLiteral("200a"));
    }
    if (refused) *refused = bad;
    return titles;
  }

  // A QPointer, because the window can be destroyed during a test: it then turns null, which
  // TearDown relies on and the failing-tree test checks.
  QPointer<frmWorkSpace> w;
  // One "title|filter" entry for each file dialog asked for, in order. It is not emptied between
  // exports.
  QStringList dialogs;
};

// --- the list ----------------------------------------------------------------

TEST_P(Window, TheListShowsEachStoredMemberOnceAndSortsByItsHeaders) {
  // Saved before the window opens, since the width is read on opening. The stored 150 is above the
  // limit and comes back as 120 below.
  orvelt::saveSetting(orvelt::settingsSection(), QStringLiteral("TitleWidth"),
                      QStringLiteral("150"));
  workSpace(u8("书"), kA, 1, "0", "说明");
  workSpace(u8("空"), kA, 1, "0");
  const QString a = store(0, u8("乙书"), QStringLiteral("I247/100"));
  const QString b = store(0, u8("甲书"), QStringLiteral("I247/12"));
  const QString c = store(0, u8("丙书"), QStringLiteral("H31/5"));
  // Added out of number order and with b twice, so the expected a, b, c shows both the sorting and
  // the merging of duplicates. With the number added next, which has no record, five member rows
  // make a list of three.
  for (const QString &n : {c, a, b, b}) member(u8("书"), n);
  member(u8("书"), QStringLiteral("9999999998"));
  member(u8("空"), QStringLiteral("9999999997"));
  openWindow();
  EXPECT_EQ(w->windowTitle(), u8("工作区"));
  EXPECT_DOUBLE_EQ(w->colWidthChars(frmWorkSpace::ColTitle), 120);
  EXPECT_TRUE(w->spdMarcLine->isColHidden(frmWorkSpace::ColClass));
  EXPECT_TRUE(w->spdMarcLine->isColHidden(frmWorkSpace::ColSerial));

  clickNode("W" + kA);
  EXPECT_EQ(w->node("C" + u8("书"))->text(0), u8("书【创建日期:") + daysAgo(1) + u8("  说明:说明】"));
  EXPECT_EQ(w->node("C" + u8("空"))->text(0), u8("空【创建日期:") + daysAgo(1) + u8("】"));
  clickNode("C" + u8("空"));
  EXPECT_EQ(corner(), "0");
  // One row is the caption row alone: the single member of this work space has no record behind
  // it.
  EXPECT_EQ(w->spdMarcLine->rows(), 1);

  // The key up reaches the work space above, as a click does.
  QTest::keyClick(w->trvCata, Qt::Key_Up);
  EXPECT_EQ(w->m_strCurCataNo, u8("书"));
  EXPECT_EQ(corner(), "3");
  clickNode("C" + u8("书"));
  EXPECT_EQ(corner(), "3");
  EXPECT_EQ(column(frmWorkSpace::ColMarcNo), (QStringList{a, b, c}));
  EXPECT_EQ(column(frmWorkSpace::ColCallNo), (QStringList{"I247/100", "I247/12", "H31/5"}));
  EXPECT_EQ(w->spdMarcLine->textMatrix(1, frmWorkSpace::ColType),
            strMarcTypeName("C") + ":" + strDocTypeName("01"));

  // Call numbers by class, then by the serial as a number.
  clickHeader(frmWorkSpace::ColCallNo);
  // Compared as text, "100" would come before "12"; as numbers 12 comes first. H31 leads because
  // the class is compared before the serial.
  EXPECT_EQ(column(frmWorkSpace::ColCallNo), (QStringList{"H31/5", "I247/12", "I247/100"}));
  EXPECT_EQ(w->spdMarcLine->textMatrix(0, frmWorkSpace::ColCallNo), u8("↑索书号"));

  const QStringList marks{u8("↑题名"), u8("↓题名"), u8("↑题名")};
  // Ascending here is by character code: 丙 is U+4E19, 乙 U+4E59 and 甲 U+7532. An order by
  // pronunciation would differ.
  const QStringList up{u8("丙书"), u8("乙书"), u8("甲书")};
  QStringList down = up;
  std::reverse(down.begin(), down.end());
  // Three clicks go up, down and up again; the mark moves to the title and leaves the call number
  // column that was sorted before.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    clickHeader(frmWorkSpace::ColTitle);
    EXPECT_EQ(w->spdMarcLine->textMatrix(0, frmWorkSpace::ColTitle), marks[i]);
    EXPECT_EQ(w->spdMarcLine->textMatrix(0, frmWorkSpace::ColCallNo), u8("索书号"));
    EXPECT_EQ(titles(), i == 1 ? down : up);
  }
  // The corner: no marks, record-number order.
  QTest::mouseClick(w->spdMarcLine->findChild<QAbstractButton *>(), Qt::LeftButton, {},
                    QPoint(2, 2));
  EXPECT_EQ(w->spdMarcLine->textMatrix(0, frmWorkSpace::ColTitle), u8("题名"));
  EXPECT_EQ(column(frmWorkSpace::ColMarcNo), (QStringList{a, b, c}));
  // Column 0 numbers the rows by their place, so it reads 1, 2, 3 again after any sort.
  EXPECT_EQ(column(0), (QStringList{"1", "2", "3"}));

  // Closing keeps the widths, the title's no wider than 120.
  w->parentWidget()->close();
  QApplication::processEvents();
  // The setting started at 150, so 120 shows that closing wrote it anew with the limit applied.
  EXPECT_EQ(orvelt::getSetting(orvelt::settingsSection(), QStringLiteral("TitleWidth")), "120");
  EXPECT_FALSE(
      orvelt::getSetting(orvelt::settingsSection(), QStringLiteral("ISBNWidth")).isEmpty());
}

TEST_P(Window, AFailingListOrTreeIsReportedAndShowsNothingHalfFilled) {
  workSpace(u8("书"), kA, 1, "0");
  member(u8("书"), store(0, u8("甲")));
  openWindow();
  choose(kA, u8("书"));
  ASSERT_EQ(corner(), "1");
  // The summary query fails: reported, the list empty, the window open.
  sql("ALTER TABLE workspace_detl RENAME TO workspace_detl_away");
  // Clicking the work space that is already chosen reads its list again, which now fails because
  // the table has been renamed. The corner falls from 1 to 0, so the old list is not left
  // standing.
  clickNode("C" + u8("书"));
  EXPECT_EQ(shownTexts().size(), 1);
  EXPECT_EQ(corner(), "0");
  EXPECT_EQ(w->spdMarcLine->rows(), 1);
  EXPECT_TRUE(w);
  sql("ALTER TABLE workspace_detl_away RENAME TO workspace_detl");
  // The tree cannot be read: reported, and the window closes.
  ScriptedPrompter::instance().clear();
  sql("ALTER TABLE workspace RENAME TO workspace_away");
  clickButton("fresh");
  // The window goes through a deferred delete, which processEvents does not carry out at this
  // point. Sending those events by hand destroys it now, so that w is null for the check below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  sql("ALTER TABLE workspace_away RENAME TO workspace");
  EXPECT_EQ(shownTexts().size(), 1);
  EXPECT_FALSE(w);
}

TEST_P(Window, OwnAndSharedWorkSpacesEnableTheSameButtonsAndASelectionTheRest) {
  seedThreeWorkers();
  const QString a = store(0, u8("甲"));
  const QString b = store(0, u8("乙"));
  member(u8("A近"), a);
  member(u8("A近"), b);
  member(u8("B共享90"), a);
  openWindow();
  // Opened: only the buttons of no work space.
  for (const QString &k : orvelt::workspace::workSpaceCommandKeys())
    EXPECT_FALSE(enabled(k.toLatin1().constData())) << k.toStdString();
  // Recent ones only: B's day -91 work space is not in the tree; C's private
  // one never is, his node stays.
  clickNode("W" + kB);
  // The limit of 90 days includes the ninetieth: day 90 is in the tree, day 91 is not.
  EXPECT_TRUE(w->node("C" + u8("B共享90")));
  EXPECT_FALSE(w->node("C" + u8("B共享91")));
  EXPECT_FALSE(w->node("C" + u8("B私")));
  clickNode("W" + kC);
  EXPECT_EQ(w->node("W" + kC)->childCount(), 0);
  EXPECT_EQ(w->node("W" + kC)->data(0, frmWorkSpace::RoleExpandedImage).toString(), "publclose");

  auto enabledSet = [this] {
    QStringList on;
    // Collects the keys of the enabled buttons in the order of the button table, leaving out
    // entries of style 1, so two states can be compared as plain lists.
    for (const auto &d : orvelt::workspace::workSpaceButtons())
      if (d.style != 1 && enabled(d.key)) on << QString::fromLatin1(d.key);
    return on;
  };
  choose(kA, u8("A近"));
  // Taken before any row is selected. Comparing the whole set with the one for another worker's
  // shared work space catches a button that is treated differently in either direction.
  const QStringList own = enabledSet();
  EXPECT_FALSE(enabled("EditSelect"));
  EXPECT_FALSE(enabled("Delete"));
  choose(kB, u8("B共享90"));
  EXPECT_EQ(enabledSet(), own);

  choose(kA, u8("A近"));
  clickRow(2);
  EXPECT_TRUE(enabled("EditSelect"));
  EXPECT_TRUE(enabled("Delete"));
  // A sort clears the selection and leaves the two buttons.
  clickHeader(frmWorkSpace::ColTitle);
  EXPECT_TRUE(w->spdMarcLine->selectedRows().isEmpty());
  // SelAll works as a toggle on the selection. The sort has just cleared it, so this click selects
  // both rows; the next one finds them all selected and clears them, which also turns the two
  // buttons off.
  clickButton("SelAll");
  EXPECT_EQ(w->spdMarcLine->selectedRows(), (QList<int>{1, 2}));
  EXPECT_TRUE(enabled("Delete"));
  clickButton("SelAll");
  EXPECT_TRUE(w->spdMarcLine->selectedRows().isEmpty());
  EXPECT_FALSE(enabled("EditSelect"));
  EXPECT_FALSE(enabled("Delete"));

  // Multiple selection: each click toggles one row.
  clickButton("MultiSelect");
  // No Ctrl is held in these three clicks. Rows 1 and 2 go in, then row 1 goes out again, leaving
  // row 2.
  clickRow(1);
  clickRow(2);
  EXPECT_EQ(w->spdMarcLine->selectedRows(), (QList<int>{1, 2}));
  clickRow(1);
  EXPECT_EQ(w->spdMarcLine->selectedRows(), (QList<int>{2}));

  // An empty list: SelAll selects nothing and enables nothing.
  clickButton("TimeLimit");
  // TimeLimit also puts the MultiSelect button back to 0.
  EXPECT_EQ(w->tbToolBar->button("MultiSelect")->value(), 0);
  choose(kA, u8("A旧"));
  EXPECT_EQ(corner(), "0");
  clickButton("SelAll");
  EXPECT_FALSE(enabled("EditSelect"));
  EXPECT_FALSE(enabled("Delete"));
}

// --- the deletions -------------------------------------------------------------

class Deletions : public Window {
 protected:
  // Five records with call numbers, authority links and failed uploads in
  // the work space "五", each record twice.
  void seedFive() {
    workSpace(u8("五"), kA, 1, "1");
    for (int i = 0; i < 5; ++i) {
      const QString n = store(0, u8("书") + QString::number(i));
      nos << n;
      member(u8("五"), n);
      // The second row for the same record: a deletion that took one row for each listed record
      // would leave five behind.
      member(u8("五"), n);
      sql(QStringLiteral("INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES ('I%1/1', '%2')")
              .arg(i)
              .arg(n));
      sql(QStringLiteral("INSERT INTO marc_au (marc_rec_no, au_marc_rec_no, link_serial) VALUES "
                         "('%1', 'A%1', 1)")
              .arg(n));
      sql(QStringLiteral("INSERT INTO upload_err_lst (marc_rec_no, err_msg) VALUES ('%1', 'x')")
              .arg(n));
    }
    // A record of no work space stays whatever happens.
    other = store(0, u8("别的"));
    // The counterpart to the five: its call number must be the one row left in call_no_lst after
    // they are gone.
    sql(QStringLiteral("INSERT INTO call_no_lst (call_no, marc_rec_no) VALUES ('Z9/9', '%1')")
            .arg(other));
  }
  QStringList everything() {
    // The state to compare before and after an action. Each query is ordered, so equal tables give
    // equal lists, and the work-space names stand as cells of their own, which lets a test take
    // one out of the expected list.
    QStringList s = snapshot();
    for (const char *q : {"SELECT * FROM marc_au ORDER BY marc_rec_no",
                          "SELECT marc_rec_no FROM upload_err_lst ORDER BY marc_rec_no",
                          "SELECT cata_no FROM workspace ORDER BY cata_no"})
      s << cells(QString::fromLatin1(q));
    return s;
  }
  qint64 left(const char *table) {
    QStringList quoted;
    // Counts rows of the seeded records and not of the other one. The table needs a marc_rec_no
    // column, and seedFive has to run first, since an empty list would give IN ().
    for (const QString &n : nos) quoted << strSqlQuote(n);
    return count(QStringLiteral("SELECT count(*) FROM %1 WHERE marc_rec_no IN (%2)")
                     .arg(QLatin1String(table), quoted.join(u',')));
  }
  QStringList nos;
  QString other;
};

TEST_P(Deletions, WithRecordsEitherAllGoOrNothingDoes) {
  seedFive();
  grant({"2002"});
  const QStringList before = everything();
  openWindow();

  struct Case {
    const char *name;
    std::function<void()> arrange;
    std::initializer_list<orvelt::PromptAnswer> answers;
    const char *shown;  // a text the boxes show, "" none besides the question
  };
  // Four ways in which the deletion must change nothing. The copy and the database fault sit on
  // the third and fourth records, not the first, so records ahead of them may already have been
  // deleted when the stop comes and must then be restored.
  const Case kept[] = {
      {"the third record has a copy", [this] { copy(nos[2], "P3"); }, {orvelt::AnswerOk}, ""},
      {"the fourth record cannot be deleted",
       [this] { fault("DELETE", "marc_data", "OLD.marc_rec_no = '" + nos[3] + "'"); },
       {orvelt::AnswerOk},
       ""},
      {"Cancel at the question", [] {}, {orvelt::AnswerCancel}, ""},
      {"no right 2002", [this] { grant({"2001"}); }, {orvelt::AnswerOk}, ""},
  };
  for (const Case &c : kept) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // Taken after arrange, because the arrangement itself may add rows, as the copy does.
    const QStringList arranged = everything();
    ScriptedPrompter::instance().clear();
    answer(c.answers);
    choose(kA, u8("五"));
    clickButton("DelCataAndMarc");
    EXPECT_EQ(everything(), arranged);
    // The question comes first in all four cases, even without the right; what refuses the
    // deletion is shown after it.
    EXPECT_EQ(shownTexts().value(0), msg("QCM003"));
    // The extra checks are chosen by a word in the case's name, so "third", "right" and "fourth"
    // have to stay in those names.
    if (QString::fromLatin1(c.name).contains("third")) {
      EXPECT_EQ(shownTexts().value(1), "MARC " + nos[2] + u8(" 存在引用,未删除该MARC"));
    }
    if (QString::fromLatin1(c.name).contains("right")) {
      EXPECT_TRUE(shownTexts().value(1).contains("2002")) << shownTexts().join('|').toStdString();
    }
    if (QString::fromLatin1(c.name).contains("fourth")) {
      EXPECT_EQ(shownTexts().size(), 2);
      EXPECT_FALSE(shownTexts().value(1).contains(u8("存在引用")));
    }
    EXPECT_TRUE(w->node("C" + u8("五"))) << "the window is unchanged";
    EXPECT_EQ(corner(), "5");
    // Put back.
    sql("DELETE FROM item");
    // Undoes what copy added for the first case; the fault and the rights are reset below, so the
    // cases do not depend on their order. The comparison after the loop confirms that nothing was
    // left over.
    sql("DELETE FROM indi_acct");
    clearFault();
    grant({"2002"});
  }
  EXPECT_EQ(everything(), before);

  ScriptedPrompter::instance().clear();
  answer({orvelt::AnswerOk});
  choose(kA, u8("五"));
  clickButton("DelCataAndMarc");
  // The question is the only text: a deletion that succeeds shows no further message.
  EXPECT_EQ(shownTexts(), (QStringList{msg("QCM003")}));
  for (const char *t : {"marc", "marc_data", "marc_idx", "call_no_lst", "marc_au",
                        "upload_err_lst", "workspace_detl"})
    EXPECT_EQ(left(t), 0) << t;
  EXPECT_EQ(count("SELECT count(*) FROM workspace"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM marc WHERE marc_rec_no = '" + other + "'"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM call_no_lst"), 1);
  // The window: no work space chosen, the node gone, nothing enabled that
  // would act on it.
  EXPECT_FALSE(w->node("C" + u8("五")));
  EXPECT_EQ(corner(), "0");
  EXPECT_TRUE(w->m_strCurCataNo.isEmpty());
  for (const QString &k : orvelt::workspace::workSpaceCommandKeys())
    EXPECT_FALSE(enabled(k.toLatin1().constData())) << k.toStdString();
  // NewCata goes off too, as there is no chosen node any more, while fresh needs none and stays
  // on.
  EXPECT_FALSE(enabled("NewCata"));
  EXPECT_TRUE(enabled("fresh"));
}

TEST_P(Deletions, AnEmptyWorkSpaceLosesItsHeadAloneAndTheOtherDeletionKeepsRecords) {
  seedFive();
  grant({"2002"});
  workSpace(u8("零"), kA, 1, "0");
  openWindow();
  const QStringList before = everything();
  answer({orvelt::AnswerOk});
  choose(kA, u8("零"));
  clickButton("DelCataAndMarc");
  QStringList expected = before;
  // The whole difference allowed is the name of the empty work space; the rows of the five records
  // must match exactly.
  expected.removeAll(u8("零"));
  EXPECT_EQ(everything(), expected);

  // DelCata: the members go, the records stay.
  answer({orvelt::AnswerOk});
  // The same five records as before, but DelCata empties both work-space tables and leaves marc
  // and call_no_lst at five.
  choose(kA, u8("五"));
  clickButton("DelCata");
  EXPECT_EQ(count("SELECT count(*) FROM workspace"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM workspace_detl"), 0);
  EXPECT_EQ(left("marc"), 5);
  EXPECT_EQ(left("call_no_lst"), 5);
  EXPECT_FALSE(w->node("C" + u8("五")));
}

TEST_P(Deletions, RemovingSelectedMembersTakesEveryRowOfThemAndNothingElse) {
  seedFive();
  openWindow();
  choose(kA, u8("五"));
  const QStringList before = everything();
  // None selected: nothing changes, even when asked directly.
  EXPECT_FALSE(enabled("Delete"));
  // Calls the handler directly, because a click on the disabled button would not reach it. The
  // handler itself has to cope with an empty selection.
  w->tbToolBar_ButtonClick(QStringLiteral("Delete"));
  EXPECT_EQ(everything(), before);

  clickRow(2);
  // Rows 2 and 4 are nos[1] and nos[3]. Two rows of each go, which leaves nos[0], nos[2] and
  // nos[4] twice.
  clickRow(4, Qt::ControlModifier);
  clickButton("Delete");
  EXPECT_TRUE(shownTexts().isEmpty());
  EXPECT_EQ(cells("SELECT marc_rec_no FROM workspace_detl ORDER BY marc_rec_no"),
            (QStringList{nos[0], nos[0], nos[2], nos[2], nos[4], nos[4]}));
  EXPECT_EQ(column(frmWorkSpace::ColMarcNo), (QStringList{nos[0], nos[2], nos[4]}));
  EXPECT_EQ(corner(), "3");
  EXPECT_FALSE(enabled("Delete"));
  EXPECT_FALSE(enabled("EditSelect"));
  EXPECT_EQ(left("marc"), 5);

  // A failing removal changes neither the rows nor the list.
  fault("DELETE", "workspace_detl", "OLD.marc_rec_no = '" + nos[4] + "'");
  const QStringList kept = everything();
  // The list now holds nos[0], nos[2] and nos[4], so rows 1 and 3 pair a record that can be
  // removed with the one that fails. nos[0] must still be there afterwards, with both its rows.
  clickRow(1);
  clickRow(3, Qt::ControlModifier);
  clickButton("Delete");
  EXPECT_EQ(everything(), kept);
  EXPECT_EQ(column(frmWorkSpace::ColMarcNo), (QStringList{nos[0], nos[2], nos[4]}));
  EXPECT_EQ(shownTexts().size(), 1);
}

// --- opening records -----------------------------------------------------------

TEST_P(Window, EditSelectOpensTheSelectedRecordsInListOrderBelowAndFromAThousand) {
  workSpace(u8("千"), kA, 1, "0");
  workSpace(u8("无"), kA, 1, "0");
  QStringList values;
  QStringList all;
  // 1001 records, so that a selection of 1000 still leaves one out. Numbers and titles are padded
  // with zeros to a fixed width, which makes their text order the same as their numeric order.
  for (int i = 1; i <= 1001; ++i) {
    const QString n = QStringLiteral("%1").arg(i, 10, 10, QChar(u'0'));
    all << n;
    values << QStringLiteral("('%1', 'C', '01', '3', 'T%2')").arg(n).arg(i, 4, 10, QChar(u'0'));
  }
  sql("INSERT INTO marc (marc_rec_no, marc_type, doc_type_code, marc_use_flag, m_title) VALUES " +
      values.join(u','));
  QStringList detl;
  for (const QString &n : all) detl << QStringLiteral("('%1', '%2')").arg(u8("千"), n);
  sql("INSERT INTO workspace_detl (cata_no, marc_rec_no) VALUES " + detl.join(u','));
  openWindow();

  const auto opened = [this] {
    QList<frmMarcBrowse *> out;
    // The sub-windows come in the order of their creation, so back() on the result is the record
    // window opened last.
    for (QMdiSubWindow *s : main->area->subWindowList())
      if (auto *b = qobject_cast<frmMarcBrowse *>(s->widget())) out << b;
    return out;
  };
  choose(kA, u8("无"));
  clickButton("EditCata");
  EXPECT_TRUE(opened().isEmpty());
  EXPECT_TRUE(shownTexts().isEmpty());

  choose(kA, u8("千"));
  ASSERT_EQ(corner(), "1001");
  // Descending titles: the list order is not the numbers' order.
  clickHeader(frmWorkSpace::ColTitle);
  clickHeader(frmWorkSpace::ColTitle);
  // The two sizes on either side of the limit. The selection starts at row 2, so 999 ends at row
  // 1000 and 1000 ends at row 1001; row 1 stays out and the selection is not the whole list.
  for (int n : {999, 1000}) {
    SCOPED_TRACE(n);
    ScriptedPrompter::instance().clear();
    w->spdMarcLine->clearSelection();
    w->spdMarcLine->selectRange(2, 0, n + 1, frmWorkSpace::ListCols - 1);
    EXPECT_EQ(w->spdMarcLine->selectedRows().size(), n);
    EXPECT_TRUE(enabled("EditSelect"));
    const int before = int(opened().size());
    clickButton("EditSelect");
    ASSERT_EQ(opened().size(), before + 1);
    frmMarcBrowse *b = opened().back();
    EXPECT_TRUE(b->parentWidget()->windowTitle().startsWith(u8("【MARC】工作区千")))
        << b->parentWidget()->windowTitle().toStdString();
    QStringList listed;
    for (const auto &e : b->m_arrMarc) listed << e.strMarcNo;
    QStringList expected;
    for (int r = 2; r <= n + 1; ++r) expected << w->spdMarcLine->textMatrix(r, frmWorkSpace::ColMarcNo);
    // The array may be longer than the number of records in use, so it is cut to m_iMarcTotalNum
    // before comparing.
    EXPECT_EQ(listed.mid(0, b->m_iMarcTotalNum), expected);
    // Below a thousand the summaries of the selected records alone, from a
    // thousand those of every member.
    EXPECT_EQ(g_arrHitList.size() - 1, n < 1000 ? n : 1001);
  }
  const int before = int(opened().size());
  clickButton("EditCata");
  ASSERT_EQ(opened().size(), before + 1);
  QStringList listed;
  for (const auto &e : opened().back()->m_arrMarc) listed << e.strMarcNo;
  // The list is still sorted by descending title, yet EditCata opens the records by ascending
  // number, unlike EditSelect.
  EXPECT_EQ(listed.mid(0, opened().back()->m_iMarcTotalNum), all);
}

// --- printing ----------------------------------------------------------------

TEST_P(Window, PrintHandsTheListAsShownToTheReport) {
  workSpace(u8("印"), kA, 1, "0");
  workSpace(u8("空"), kA, 1, "0");
  const QString a = store(0, u8("乙"), QStringLiteral("I1/2"));
  const QString b = store(0, u8("甲"), QStringLiteral("I1/1"));
  member(u8("印"), a);
  member(u8("印"), b);
  std::vector<QStringList> input;
  orvelt::ui::GridReportRequest request;
  int shown = 0;
  // The global grid is copied while the opener runs, so each Print is checked on what it handed
  // over at that moment.
  orvelt::ui::setGridReportOpener([&](const orvelt::ui::GridReportRequest &r) {
    input = g_varGridRpt;
    request = r;
    ++shown;
  });
  openWindow();
  choose(kA, u8("印"));
  clickHeader(frmWorkSpace::ColTitle);
  clickButton("Print");
  ASSERT_EQ(shown, 1);
  EXPECT_EQ(request.m_strApp, u8("MARC列表"));
  EXPECT_EQ(request.lblInfo[0], u8("MARC列表"));
  EXPECT_EQ(request.lblInfo[3], u8("日期：") + varGetSysValue(1).toString());
  EXPECT_EQ(request.lblInfo[4], " ");
  EXPECT_TRUE(request.modal);
  // The caption row and two records. The sort mark is part of the caption and goes to the report
  // with it.
  ASSERT_EQ(input.size(), 3);
  ASSERT_EQ(input[0].size(), 11);
  EXPECT_EQ(input[0][2], u8("↑题名"));
  EXPECT_EQ(input[0][10], u8("分类"));
  EXPECT_EQ(input[1][0], a);
  EXPECT_EQ(input[1][2], w->spdMarcLine->textMatrix(1, frmWorkSpace::ColTitle));
  EXPECT_TRUE(input[1][2].startsWith(u8("乙")));
  EXPECT_EQ(input[2][0], b);
  EXPECT_EQ(input[2][1], "I1/1");
  // The last cell is the call number up to and including its slash: I1/1 gives I1/.
  EXPECT_EQ(input[2][10], "I1/");

  choose(kA, u8("空"));
  clickButton("Print");
  ASSERT_EQ(shown, 2);
  // An empty list is still handed to the report, with the caption row alone.
  ASSERT_EQ(input.size(), 1);
  EXPECT_EQ(input[0][1], u8("索书号"));
}

TEST_P(Window, PrintShowsTheListInTheReportsPreviewAndAWindowFitsASmallMain) {
  // Made small before the window opens, so the window has to fit the area when it is first placed.
  main->window.resize(800, 600);
  QApplication::processEvents();
  workSpace(u8("印"), kA, 1, "0");
  member(u8("印"), store(0, u8("甲"), QStringLiteral("I1/1")));
  orvelt::reports::installGridReport();
  openWindow();
  EXPECT_TRUE(main->area->viewport()->rect().contains(w->parentWidget()->geometry()));
  choose(kA, u8("印"));
  int shown = 0;
  // Set up before the click, because the report is modal: the click does not return until the
  // dialog is closed, which the reject at the end of the lambda does.
  orvelt::test::whenModalShown<orvelt::reports::frmFlexPrint>(
      [&](orvelt::reports::frmFlexPrint *d) {
        ++shown;
        EXPECT_TRUE(d->windowTitle().endsWith(u8("MARC列表"))) << d->windowTitle().toStdString();
        // The title row, the report's hidden row, the one record.
        ASSERT_EQ(d->grdOrder->rows(), 3);
        bool title = false;
        // Looks through all columns of the record's row, so the check does not depend on where the
        // report puts the title.
        for (int c = 0; c < d->grdOrder->cols(); ++c)
          title = title || d->grdOrder->textMatrix(2, c).startsWith(u8("甲"));
        EXPECT_TRUE(title);
        d->reject();
      });
  clickButton("Print");
  EXPECT_EQ(shown, 1);
}

// --- the export --------------------------------------------------------------

class Export : public Window {
 protected:
  void seedThree() {
    workSpace(u8("导"), kA, 1, "0");
    // Stored as 乙, 丙, 甲, while title order is 丙, 乙, 甲, so an export shows by its sequence which
    // order it followed.
    for (const char *t : {"乙", "丙", "甲"}) {
      const QString n = store(0, u8(t));
      nos << n;
      member(u8("导"), n);
    }
  }
  QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
  QTemporaryDir dir;
  QStringList nos;
};

TEST_P(Export, AppendsEveryListedRecordInListOrderAndIsReadBackRecordForRecord) {
  seedThree();
  openWindow();
  choose(kA, u8("导"));
  // Cancelled: nothing written, the output file kept.
  answerFile(QString(), 1);
  clickButton("ExportFile");
  // Still the name given in SetUp: a cancelled dialog must not replace it.
  EXPECT_EQ(g_strSaveMarcFileName, "/kept/before.txt");
  EXPECT_EQ(dialogs, (QStringList{u8("保存Marc(请注意选择格式和编码)|GBK编码文件(*.txt)|*.txt|"
                                      "Unicode编码文件(*.txt)|*.txt")}));

  for (int filter : {1, 2}) {
    SCOPED_TRACE(filter);
    const bool unicode = filter == 2;
    const QString f = file(unicode ? "u.txt" : "g.txt");
    answerFile(f, filter);
    QStringList captions;
    // The window's title serves as the progress display, so its changes are recorded: one for each
    // of the three records and then the plain title back. The lambda writes to a list that lives
    // for one round, hence the disconnect after the export.
    QMetaObject::Connection c = QObject::connect(w, &QWidget::windowTitleChanged, w,
                                        [&](const QString &t) { captions << t; });
    clickButton("ExportFile");
    QObject::disconnect(c);
    EXPECT_EQ(captions, (QStringList{u8("工作区MARC导出 1/3"), u8("工作区MARC导出 2/3"),
                                     u8("工作区MARC导出 3/3"), u8("工作区")}));
    EXPECT_EQ(g_strSaveMarcFileName, f);
    EXPECT_EQ(g_blnSaveMarcFileUnicode, unicode);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
    // Starts at -1, which no count can be, so the zero below has to come from readBack.
    int refused = -1;
    EXPECT_EQ(readBack(f, unicode, &refused), (QStringList{u8("乙"), u8("丙"), u8("甲")}));
    EXPECT_EQ(refused, 0);
    if (unicode) {
      EXPECT_TRUE(bytes(f).startsWith("\xFF\xFE"));
    }
    // Again into the same file, after a title sort: every record twice,
    // the second set in title order.
    clickHeader(frmWorkSpace::ColTitle);
    clickButton("ExportFile");
    // Six titles show that the second export was added after the first. The second three follow
    // the list as sorted at that moment, not the record numbers.
    EXPECT_EQ(readBack(f, unicode, &refused),
              (QStringList{u8("乙"), u8("丙"), u8("甲"), u8("丙"), u8("乙"), u8("甲")}));
    EXPECT_EQ(refused, 0);
    // Back to number order for the next round.
    clickNode("C" + u8("导"));
  }
  // A file of the other encoding is refused with a message, unchanged.
  const QByteArray gbk = bytes(file("g.txt"));
  // g.txt was written in the first round with filter 1, GBK; asking for filter 2 on it is the
  // mismatch.
  answerFile(file("g.txt"), 2);
  clickButton("ExportFile");
  EXPECT_EQ(bytes(file("g.txt")), gbk);
  EXPECT_EQ(shownTexts().size(), 1);
}

TEST_P(Export, AFailureHalfwayLeavesTheOldFileAndADeletedRecordIsNamed) {
  seedThree();
  openWindow();
  choose(kA, u8("导"));
  const QString f = file("old.txt");
  {
    QFile out(f);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("old line\r\n");
  }
  const QByteArray old = bytes(f);
  int writes = 0;
  // The first write passes at most 40 bytes through and the second fails, so the export breaks off
  // after part of the data has been written. The old content has to be found unchanged all the
  // same.
  orvelt::marc::setMarcTextWriter([&](QFileDevice &d, const char *data, qint64 size) -> qint64 {
    if (++writes >= 2) return -1;
    return d.write(data, std::min<qint64>(size, 40));
  });
  answerFile(f, 1);
  clickButton("ExportFile");
  // The real writer is needed again for the second half of the test.
  orvelt::marc::setMarcTextWriter({});
  EXPECT_EQ(bytes(f), old);
  EXPECT_EQ(shownTexts().size(), 1);
  EXPECT_EQ(w->windowTitle(), u8("工作区"));

  // A record deleted since the list was filled: skipped and named.
  ScriptedPrompter::instance().clear();
  DbStatement del = DbStatement::call(QStringLiteral("BM_DeleteWholeMarc"));
  // nos[1] is 丙. It is deleted behind the window's back, so the list still shows it when the
  // export starts.
  del.text(nos[1]);
  ASSERT_EQ(LIB_DB_Run(del), 0);
  const QString n = file("new.txt");
  answerFile(n, 1);
  clickButton("ExportFile");
  // The missing record does not stop the export; the records before and after it are both written.
  EXPECT_EQ(readBack(n, false), (QStringList{u8("乙"), u8("甲")}));
  ASSERT_EQ(shownTexts().size(), 1);
  EXPECT_TRUE(shownTexts()[0].contains(nos[1])) << shownTexts()[0].toStdString();
}

TEST_P(Export, AUtf16ExportFromGbkStorageEqualsTheOneFromUnicodeStorage) {
  QByteArray files[2];
  for (int storage = 0; storage < 2; ++storage) {
    SCOPED_TRACE(storage);
    if (storage == 1) {
      // The window from the first round is closed while its database still exists.
      if (w) w->parentWidget()->close();
      QApplication::processEvents();
      // The old database is dropped before the new one is made; assigning directly would build the
      // second while the first was still there.
      db.reset();
      db = std::make_unique<orvelt::test::TestDatabase>(GetParam(), false);
      ASSERT_TRUE(db->ok());
      // Confirms that this round really runs on the other storage; otherwise the test would
      // compare two equal set-ups.
      ASSERT_FALSE(g_blnUnicodeDb);
      nos.clear();
    }
    workSpace(u8("导"), kA, 1, "0");
    // The second title mixes Latin and Chinese. Its ü exists in GBK as well, so neither storage
    // has to lose a character.
    for (const char *t : {"书名甲", "Zürich 书"}) {
      const QString no = store(0, u8(t));
      nos << no;
      member(u8("导"), no);
    }
    openWindow();
    choose(kA, u8("导"));
    const QString f = file(storage == 0 ? "unicode.txt" : "gbk.txt");
    answerFile(f, 2);
    clickButton("ExportFile");
    files[storage] = bytes(f);
    EXPECT_EQ(readBack(f, true), (QStringList{u8("书名甲"), u8("Zürich 书")}));
  }
  // Two files that could not be read would both be empty and therefore equal, so this has to be
  // checked as well.
  EXPECT_FALSE(files[0].isEmpty());
  EXPECT_EQ(files[0], files[1]);
}

TEST_P(Window, Screenshot) {
  seedThreeWorkers();
  for (int i = 0; i < 30; ++i) {
    // The class cycles through I240, I241 and I242 while the serial falls from 30 to 1, so the
    // first record has I240/30 and the last I242/1. Sorting by call number therefore visibly
    // rearranges the list.
    const QString n = store(0, u8("工作区中的书") + QString::number(i),
                            QStringLiteral("I24%1/%2").arg(i % 3).arg(30 - i));
    member(u8("A近"), n);
  }
  openWindow();
  clickNode("W" + kB);
  w->node("W" + kB)->setExpanded(true);
  choose(kA, u8("A近"));
  clickHeader(frmWorkSpace::ColCallNo);
  EXPECT_TRUE(main->area->viewport()->rect().contains(w->parentWidget()->geometry()));
  shoot(w->parentWidget(), "workspace-window.png");
}

// Each fixture class needs its own instantiation: tests written on a derived fixture form a
// separate suite and are not run by the one for Window.
INSTANTIATE_TEST_SUITE_P(Backends, Window, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);
INSTANTIATE_TEST_SUITE_P(Backends, Deletions,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);
INSTANTIATE_TEST_SUITE_P(Backends, Export, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
