// The subject lookup, the subject table's window and the MeSH window with
// its rename, on SQLite and PostgreSQL: driven by the mouse and the keys,
// their message boxes answered by the scripted prompter.

#include <QDate>
#include <QHeaderView>

#include "authority/core/mesh.h"
#include "authority/frmmesh.h"
#include "authority/frmsubject.h"
#include "authority/frmsubjectman.h"
#include "authority/meshfixture.h"
#include "authoritytest.h"
#include "common/encoding.h"
#include "common/ui/progress.h"
#include "marc/marcload.h"
#include "platform/ui/ogridcelledit.h"

using namespace authtest;
using orvelt::test::whenModalShown;
namespace rw = orvelt::recordwindow;
using orvelt::ui::OGrid;

namespace {

// Ticked rows have the kMark background and unticked ones kIvory; kRed is the text colour of the
// shown heading's nodes in its trees. The tests compare them exactly.
const QColor kMark(255, 225, 225), kIvory(255, 251, 240), kRed(255, 0, 0), kBlack(0, 0, 0);

// Row and column are the grid's own numbers, as textMatrix takes them. The view counts
// differently, so both are mapped before the rectangle is asked for.
QRect cellRect(OGrid *g, int row, int col) {
  const auto *m = g->gridModel();
  return g->visualRect(g->model()->index(m->viewRow(row), m->viewCol(col)));
}
void clickCell(OGrid *g, int row, int col) {
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellRect(g, row, col).center());
}
void doubleClickCell(OGrid *g, int row, int col) {
  QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cellRect(g, row, col).center());
}
// The click lands 4 pixels inside the section, at half the header's height. The position is taken
// in the viewport, so a scrolled header is still hit on the right column.
void clickHeader(OGrid *g, int col) {
  QHeaderView *h = g->horizontalHeader();
  const int x = h->sectionViewportPosition(g->gridModel()->viewCol(col)) + 4;
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
}
// Gives one string per data row, with the cells from firstCol to lastCol inclusive joined by a
// bar. An empty cell keeps its place: a row without a class number reads "|TP3", not "TP3".
QStringList gridLines(const OGrid *g, int firstCol, int lastCol) {
  QStringList out;
  for (int r = g->fixedRows(); r < g->rows(); ++r) {
    // Reached with r at 0 only in a grid without fixed rows; a hidden row 0 is then left out of
    // the lines.
    if (r == 0 && g->isRowHidden(0)) continue;
    QStringList cells;
    for (int c = firstCol; c <= lastCol; ++c) cells << g->textMatrix(r, c);
    out << cells.join(u'|');
  }
  return out;
}
QColor foreColor(const OGrid *g, int row, int col) {
  return g->gridModel()->cellStyle(row, col).fore;
}
// The window as shown, under a name of its own (see screenshot()).
void screenshotAs(QWidget *w, const QString &name) {
  // Without the environment variable nothing is written. The folder must exist already, as saving
  // a pixmap does not create it.
  if (const char *dir = getenv("ORVELT_SCREENSHOTS"))
    w->grab().save(QString::fromLocal8Bit(dir) + u'/' + name + ".png");
}
// A window fits a small screen.
void fitsSmallScreen(const QWidget *w) {
  // The frame geometry is measured, so title bar and borders count towards the 800 by 600.
  EXPECT_LE(w->frameGeometry().width(), 800);
  EXPECT_LE(w->frameGeometry().height(), 600);
}

// Adds the thesaurus rows to the record window's fixture and opens the dialogs through the record
// window's hooks. A test hands over a body that drives the dialog, and gets back the string the
// editor would receive.
class SubjectsWindowDb : public AuthorityWindowDb {
 protected:
  void SetUp() override {
    AuthorityWindowDb::SetUp();
    loadMeshFixture();
    // The current heading is static and outlives its window, so it is reset before and after each
    // test; otherwise a heading shown in one test would still be current in the next.
    frmMesh::subResetCurrentHeading();
    // ROOT passes the right check of the rename; the rename test switches to another worker to be
    // refused.
    g_strWorkerNo = QStringLiteral("ROOT");
  }
  void TearDown() override {
    frmMesh::subResetCurrentHeading();
    AuthorityWindowDb::TearDown();
  }
  QStringList boxes() const { return rwtest::asked(); }
  // Returns today's log entries that contain an arrow, each cut behind its first semicolon:
  // "a;b->c" gives "b->c". A line without a semicolon stays whole, because indexOf gives -1 and
  // mid then starts at 0. A log that cannot be opened gives an empty list.
  QStringList logLines() const {
    QFile f(home.file("LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + "_Log.log"));
    QStringList out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QString &line : gbk::decode(f.readAll()).split(QStringLiteral("\r\n")))
      if (line.contains(QStringLiteral("->"))) out << line.mid(line.indexOf(u';') + 1);
    return out;
  }
  // Reads the stored record anew, so it shows what reached the database and not what a window
  // holds. The field search goes on from a cursor; a fresh one is put in scope and reset, so the
  // first field with the tag is returned. The result starts with the two indicators, as in "
  // 2$aLiver Tumors".
  static QString field(const QString &marcNo, const QString &tag) {
    typMarcRecord r = GetMarcFromDB(marcNo);
    typMarcCursor cursor;
    MarcCursorScope scope(cursor);
    subResetFieldCursor();
    return strGetNextField(r, tag).replace(QChar(MarcSubfieldDelim), u'$');
  }
  // Gives the first column of every row. A failed query marks the test as failed but does not stop
  // it; r.text takes the column before the row.
  static QStringList column(const QString &sql) {
    typSelectResult r;
    EXPECT_EQ(LIB_DB_Select(sql, r), 0) << g_strErrText.toStdString();
    QStringList out;
    for (int i = 0; i < r.lngRecordCount; ++i) out << r.text(0, i);
    return out;
  }
  // The subject lookup as the editor opens it; the body drives the dialog.
  QString lookUp(const QString &src, int mode, std::function<void(frmSubject *)> body) {
    // The body is registered first, because the hook returns only after the dialog has closed. The
    // result has a bar before each chosen entry, so two headings come back as "|a|b" and no choice
    // as an empty string.
    whenModalShown<frmSubject>(std::move(body));
    return rw::recordWindowHooks().derivedWindows.subjectClass(*w, src, mode);
  }
  // The MeSH window as F11 opens it.
  QString mesh(int mode, const QString &subject, std::function<void(frmMesh *)> body,
               const QString &caption = QString::fromUtf8("新增MeSH主题词")) {
    // The same order holds here. The result is the heading with the chosen subheadings behind it,
    // separated by bars.
    whenModalShown<frmMesh>(std::move(body));
    return rw::recordWindowHooks().derivedWindows.meshHeading(*w, mode, caption, subject);
  }

  // Being a member, it is in place before SetUp runs and outlives TearDown. The log that
  // logLines() reads lies below it.
  orvelt::test::TempHome home;
};

// ---------------------------------------------------------------------------
// frmSubject

TEST_P(SubjectsWindowDb, TheSubjectLookup) {
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a题名"))}}));
  // Mode 0 goes from class numbers to headings, mode 1 from a heading to class numbers. An empty
  // list of lines means that the rows are not compared in that case; the ticks are always
  // compared.
  struct Case {
    int mode;
    // The source may hold several class numbers separated by bars. Each is trimmed and
    // upper-cased, and shortened when it has no headings itself: "r735.71" is found as R735.7. One
    // without any match, like XX99, adds no row.
    const char *src, *caption;
    QStringList lines;
    // A single row found comes up ticked, several come up unticked. That is why OK alone returns
    // the heading of TP311.13, while Space on the one row of " tp3 " clears the tick and OK then
    // returns nothing.
    QVector<int> preTicked;
    // Rows clicked, or keys: "space", "down", "enter" (OK); then "ok" or "cancel".
    QStringList actions;
    // Entries come in grid order, not in click order: clicking row 3 and then row 1 gives the
    // heading of row 1 first. A second click on row 3 removes its tick, which leaves row 1 alone.
    const char *result;
  } cases[] = {
      {0, "r735.71", "分类号生成主题词", {"R735.7|肝癌", "|肝肿瘤"}, {}, {"ok"}, ""},
      {0, "TP311.13|XX99|", "分类号生成主题词", {"TP311.13|数据库系统"}, {1}, {"ok"}, "|数据库系统"},
      {0,
       "R735.7|TP311.13|",
       "分类号生成主题词",
       {"R735.7|肝癌", "|肝肿瘤", "TP311.13|数据库系统"},
       {},
       {"3", "1", "ok"},
       "|肝癌|数据库系统"},
      {0, "R735.7|TP311.13|", "分类号生成主题词", {}, {}, {"3", "1", "3", "ok"}, "|肝癌"},
      {0, " tp3 ", "分类号生成主题词", {"TP3|计算技术、计算机技术"}, {1}, {"space", "ok"}, ""},
      {0, "R735.7", "分类号生成主题词", {}, {}, {"2", "cancel"}, ""},
      {1, "", "主题词生成分类号", {}, {}, {"ok"}, ""},
      {1, "技术", "主题词生成分类号", {"技术|TN91", "|TP3"}, {}, {"down", "space", "enter"}, "|TP3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.src) + " " + c.actions.join(' ').toStdString());
    QString caption;
    QStringList lines;
    QVector<int> ticked;
    QColor tickedColour, plainColour;
    const QString result = lookUp(u8(c.src), c.mode, [&](frmSubject *d) {
      // Rows, ticks and colours are noted before the first action, since the actions change the
      // ticks.
      caption = d->windowTitle();
      lines = gridLines(d->vsfSubject, 1, 2);
      ticked = d->marks().markedRows();
      tickedColour = d->vsfSubject->cellBackColor(1, 2);
      // The header is row 0, so more than two rows means at least two data rows. With one data row
      // the colour stays invalid and its check below is skipped.
      if (d->vsfSubject->rows() > 2) plainColour = d->vsfSubject->cellBackColor(2, 1);
      fitsSmallScreen(d);
      // Anything that is not a named action is a grid row number, clicked in column 2. As row 0 is
      // the header, "1" is the first data row.
      for (const QString &a : c.actions) {
        if (a == "ok" && c.mode == 0 && c.actions.size() == 3) screenshot(d);  // two rows ticked
        if (a == "ok")
          QTest::mouseClick(d->cmdOK, Qt::LeftButton);
        else if (a == "cancel")
          QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
        else if (a == "space")
          QTest::keyClick(d->vsfSubject, Qt::Key_Space);
        else if (a == "down")
          QTest::keyClick(d->vsfSubject, Qt::Key_Down);
        else if (a == "enter")
          QTest::keyClick(d->vsfSubject, Qt::Key_Return);
        else
          clickCell(d->vsfSubject, a.toInt(), 2);
      }
    });
    EXPECT_EQ(result, u8(c.result));
    EXPECT_EQ(caption, u8(c.caption));
    if (!c.lines.isEmpty()) {
      QStringList want;
      for (const QString &l : c.lines) want << l;
      EXPECT_EQ(lines, want);
    }
    EXPECT_EQ(ticked, c.preTicked);
    if (!c.preTicked.isEmpty()) {
      EXPECT_EQ(tickedColour, kMark);
    }
    if (plainColour.isValid()) {
      EXPECT_EQ(plainColour, kIvory);
    }
  }
  EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();

  // A failed look-up is said, and nothing comes back.
  run("ALTER TABLE subject RENAME TO subject_gone");
  // Called without a body, as the failed query must come back before any dialog opens.
  EXPECT_EQ(rw::recordWindowHooks().derivedWindows.subjectClass(*w, "TP3", 0), "");
  EXPECT_EQ(boxes().size(), 1);
  run("ALTER TABLE subject_gone RENAME TO subject");
}

// F12 on a class number adds its headings, on a heading its class numbers;
// the call numbers written into a record without a subject field add the
// headings chosen for their class parts.
TEST_P(SubjectsWindowDb, FieldsFromTheLookupInTheEditor) {
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a题名"))},
                      {"606", marctest::sf(u8("0 $a肝肿瘤"))},
                      {"690", marctest::sf("  $aTP311.13$v5")}}));
  // The text cursor is put at 4 to stand inside $a: in "$aTP311.13$v5" that is behind "TP". The
  // key goes to the cell editor and opens the dialog at once, so whenModalShown has to be called
  // before f12.
  const auto f12 = [&](const QString &tag) {
    const int row = w->editGrid().intFindGridRow(tag);
    w->vsfBM->setCurrentCell(row, orvelt::editor::ColData);
    w->vsfBM->setFocus();
    ASSERT_TRUE(w->vsfBM->startEdit(row, orvelt::editor::ColData));
    ASSERT_TRUE(w->vsfBM->cellEdit());
    w->vsfBM->cellEdit()->setCursorPosition(4);
    QTest::keyClick(w->vsfBM->cellEdit()->widget(), Qt::Key_F12);
  };
  // The class number has one heading, which is ticked on opening, so Return alone takes it.
  whenModalShown<frmSubject>([](frmSubject *d) { QTest::keyClick(d->vsfSubject, Qt::Key_Return); });
  f12("690");
  EXPECT_TRUE(rows().contains(u8("606|  |$a数据库系统"))) << rows().join("\n").toStdString();
  whenModalShown<frmSubject>([](frmSubject *d) { QTest::mouseClick(d->cmdOK, Qt::LeftButton); });
  f12("606");
  // The class number of the first 606 heading arrives as a new 690 field. The pattern accepts any
  // single character in $v, and the 690 field already present does not match it.
  EXPECT_EQ(rows().filter(QRegularExpression("^690\\|  \\|\\$aR735\\.7\\$v.$")).size(), 1)
      << rows().join("\n").toStdString();

  // The call numbers: a record without 600-615 asks for its 690 class parts.
  run("UPDATE sys_comm_para SET sys_para_value = '905d' WHERE sys_para_code = '18'");
  // The parameter was changed in the table; it takes effect for the program only once the
  // parameters are loaded again.
  ASSERT_EQ(intLoadMsgAndSysPara(), 0);
  w->m_bModified = false;
  w->CloseWindow();
  // A deleteLater is carried out by an event loop, and the test body does not return to one here.
  // Sending the events by hand removes the closed window before the next one opens.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a肝癌"))}}));
  // The class part is what stands before the slash, R735.71. It has no headings of its own, so the
  // dialog lists those of R735.7, and the click on row 2 takes the second.
  run("INSERT INTO call_no_lst (call_no, cls_id, lend_grd, circ_type_code, marc_rec_no) VALUES "
      "('R735.71/1', '1', 'A', '11', '0000000001')");
  QStringList shown;
  whenModalShown<frmSubject>([&](frmSubject *d) {
    shown = gridLines(d->vsfSubject, 1, 2);
    clickCell(d->vsfSubject, 2, 2);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  });
  EXPECT_EQ(w->intWriteCallNoToMarc(), 0);
  EXPECT_EQ(shown, (QStringList{u8("R735.7|肝癌"), u8("|肝肿瘤")}));
  // The whole list of 606 rows is compared, so the unticked heading of row 1 must not have been
  // added.
  EXPECT_EQ(rows().filter(QRegularExpression("^606")), QStringList{u8("606|  |$a肝肿瘤")})
      << rows().join("\n").toStdString();
}

// ---------------------------------------------------------------------------
// frmSubjectMan

TEST_P(SubjectsWindowDb, TheSubjectTableWindow) {
  frmSubjectMan *m = orvelt::authority::openSubjectManager();
  ASSERT_TRUE(m);
  EXPECT_EQ(orvelt::authority::openSubjectManager(), m);  // one at a time
  EXPECT_EQ(m->windowTitle(), u8("主题词管理"));
  // If the window has a parent widget, that is what gets measured, otherwise the window itself.
  QWidget *frame = m->parentWidget() ? m->parentWidget() : m;
  fitsSmallScreen(frame);
  // The old text is selected first, so that typing replaces it; Return starts the search.
  const auto search = [&](const QString &clsNo) {
    m->txtClsNo->setFocus();
    m->txtClsNo->selectAll();
    QTest::keyClicks(m->txtClsNo, clsNo);
    QTest::keyClick(m->txtClsNo, Qt::Key_Return);
  };
  const auto listed = [&] { return gridLines(m->vsfSubject, 1, 1); };
  // Reads the table directly, so that what was stored can be told apart from what the grid lists.
  const auto stored = [](const char *clsNo) {
    return column(QStringLiteral("SELECT cont FROM subject WHERE cls_no = '%1' ORDER BY cont")
                      .arg(QLatin1String(clsNo)));
  };

  // Found under its first four characters: the box takes that form; one
  // heading goes into the heading box, no row is ticked.
  search("tn9134");
  EXPECT_EQ(m->txtClsNo->text(), "TN91");
  EXPECT_EQ(listed(), QStringList{u8("通信技术")});
  EXPECT_EQ(m->txtSubject->text(), u8("通信技术"));
  EXPECT_TRUE(m->marks().markedRows().isEmpty());
  // With no row ticked Modify changes nothing. It shows no box either: the list of boxes checked
  // after the two failed additions holds just their two messages.
  QTest::mouseClick(m->cmdModify, Qt::LeftButton);
  EXPECT_EQ(stored("TN91"), QStringList{u8("通信技术")});
  // Nothing at any length: the grid is emptied, the text stays.
  search("xx1");
  EXPECT_EQ(m->txtClsNo->text(), "XX1");
  EXPECT_TRUE(listed().isEmpty());

  // Add: both boxes needed; stored upper-cased; a duplicate pair refused.
  m->txtClsNo->clear();
  QTest::mouseClick(m->cmdAdd, Qt::LeftButton);
  m->txtClsNo->setText("tp311.13");
  // Blanks count as empty, because the heading is trimmed before it is checked.
  m->txtSubject->setText("  ");
  QTest::mouseClick(m->cmdAdd, Qt::LeftButton);
  EXPECT_EQ(boxes(), (QStringList{u8("请输入分类号"), u8("请输入主题词")}));
  m->txtSubject->setText(" sql server ");
  QTest::mouseClick(m->cmdAdd, Qt::LeftButton);
  EXPECT_EQ(stored("TP311.13"), (QStringList{"SQL SERVER", u8("数据库系统")}));
  EXPECT_EQ(listed(), (QStringList{"SQL SERVER", u8("数据库系统")}));
  // Empties the list of boxes, so the count below starts again at 0.
  rwtest::ScriptedPrompter::instance().clear();
  m->txtSubject->setText(u8("数据库系统"));
  QTest::mouseClick(m->cmdAdd, Qt::LeftButton);
  EXPECT_EQ(boxes().size(), 1);
  EXPECT_EQ(stored("TP311.13").size(), 2);
  screenshot(m);

  // Modify and Delete act on the listed class number, whatever the box
  // says by then.
  rwtest::ScriptedPrompter::instance().clear();
  // Row 1 is SQL SERVER, row 2 the heading to change. The click both ticks the row and copies its
  // heading into the box.
  clickCell(m->vsfSubject, 2, 1);
  EXPECT_EQ(m->txtSubject->text(), u8("数据库系统"));
  EXPECT_EQ(m->vsfSubject->cellBackColor(2, 1), kMark);
  m->txtSubject->setText(u8("数据库管理系统"));
  // Typed but not searched for, so the listed class number is still TP311.13. Modify goes by that
  // one, writes it back into the box and clears the heading.
  m->txtClsNo->setText("TP3");
  QTest::mouseClick(m->cmdModify, Qt::LeftButton);
  EXPECT_EQ(stored("TP311.13"), (QStringList{"SQL SERVER", u8("数据库管理系统")}));
  EXPECT_EQ(stored("TP3"), QStringList{u8("计算技术、计算机技术")});
  EXPECT_EQ(m->txtClsNo->text(), "TP311.13");
  EXPECT_TRUE(m->txtSubject->text().isEmpty());
  // A tick by the keys, then Delete.
  m->vsfSubject->setFocus();
  // Only SQL SERVER is deleted, which also shows that the tick on row 2 did not outlast the
  // Modify.
  m->vsfSubject->setCurrentCell(1, 1);
  QTest::keyClick(m->vsfSubject, Qt::Key_Space);
  m->txtClsNo->setText("R73");
  QTest::mouseClick(m->cmdDel, Qt::LeftButton);
  EXPECT_EQ(stored("TP311.13"), QStringList{u8("数据库管理系统")});
  EXPECT_EQ(stored("R73"), QStringList{u8("肿瘤学")});
  EXPECT_EQ(listed(), QStringList{u8("数据库管理系统")});
  EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();

  // A row gone since it was listed is said, for Modify and Delete.
  clickCell(m->vsfSubject, 1, 1);
  // The row is removed behind the window's back while it is ticked. The tick survives the refused
  // Modify, so Delete meets the same missing row and gives the same message.
  run("DELETE FROM subject WHERE cls_no = 'TP311.13'");
  m->txtSubject->setText(u8("新"));
  QTest::mouseClick(m->cmdModify, Qt::LeftButton);
  QTest::mouseClick(m->cmdDel, Qt::LeftButton);
  EXPECT_EQ(boxes(), QStringList(2, u8("该主题词已不存在，请重新检索。")));
  EXPECT_TRUE(stored("TP311.13").isEmpty());

  // A failed search is said; the grid keeps what it had.
  rwtest::ScriptedPrompter::instance().clear();
  run("ALTER TABLE subject RENAME TO subject_gone");
  search("R73");
  EXPECT_EQ(boxes().size(), 1);
  // Unlike a search that finds nothing, a failed one leaves the old rows, here even one whose
  // record has been deleted.
  EXPECT_EQ(listed(), QStringList{u8("数据库管理系统")});
  run("ALTER TABLE subject_gone RENAME TO subject");

  // A QPointer turns null when its object is destroyed, so it tells a deleted window from a merely
  // hidden one.
  QPointer<frmSubjectMan> self(m);
  QTest::mouseClick(m->cmdExit, Qt::LeftButton);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(self.isNull());
}

// ---------------------------------------------------------------------------
// frmMesh

// The search with its order, the trees of a heading with three tree
// numbers, the subheadings marked and the heading handed back.
TEST_P(SubjectsWindowDb, AHeadingInItsTreesWithItsSubheadings) {
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a题名"))}}));
  QStringList hits, tree;
  QVector<QColor> colours;
  QString items;
  QStringList vice;
  QVector<int> allMarked, oneMarked;
  const QString result = mesh(0, "liver neoplasms", [&](frmMesh *d) {
    fitsSmallScreen(d);
    hits = gridLines(d->vsfMesh, 1, 3);
    // Several hits are just listed; no heading counts as shown until one is chosen. The search
    // ignores case and puts the exact match first.
    EXPECT_FALSE(d->blnShownHere());
    // Enter on the first hit shows it.
    d->vsfMesh->setFocus();
    d->vsfMesh->setCurrentCell(1, 1);
    QTest::keyClick(d->vsfMesh, Qt::Key_Return);
    // The same grid now holds the trees, with column 0 for the tree label.
    tree = gridLines(d->vsfMesh, 0, 2);
    for (int r = 1; r < d->vsfMesh->rows(); ++r) colours << foreColor(d->vsfMesh, r, 1);
    items = d->txtItems->toPlainText();
    vice = gridLines(d->vsfVice, 0, 2);
    screenshotAs(d, "frmMesh-trees");
    // A click on the header marks all subheadings. A plain click on row 1 then leaves that row
    // alone marked instead of toggling it, so one subheading is handed back.
    clickHeader(d->vsfVice, 1);
    for (int r = 1; r < d->vsfVice->rows(); ++r)
      if (d->blnViceSelected(r)) allMarked << r;
    clickCell(d->vsfVice, 1, 1);
    for (int r = 1; r < d->vsfVice->rows(); ++r)
      if (d->blnViceSelected(r)) oneMarked << r;
    EXPECT_EQ(d->vsfVice->cellBackColor(1, 2), kMark);
    EXPECT_EQ(d->vsfVice->cellBackColor(2, 2), kIvory);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  });
  EXPECT_EQ(result, u8("肝肿瘤|诊断"));
  EXPECT_EQ(hits, (QStringList{u8("肝肿瘤|Liver Neoplasms|D008113"),
                               u8("实验性肝肿瘤|Liver Neoplasms, Experimental|D008114"),
                               u8("肝细胞癌|Carcinoma, Hepatocellular|D006528")}));
  ASSERT_EQ(tree.size(), 15);
  EXPECT_EQ(tree[0], u8("树 1/3|肿瘤|Neoplasms"));
  // Each level is indented by two spaces: this heading, three levels below the top, has six, and
  // its child at index 5 has eight.
  EXPECT_EQ(tree[3], u8("|      肝肿瘤|Liver Neoplasms"));
  EXPECT_EQ(tree[5], u8("  +1|        肝细胞癌|Carcinoma, Hepatocellular"));
  EXPECT_EQ(tree[6], u8("树 2/3|消化系统疾病|Digestive System Diseases"));
  EXPECT_EQ(tree[10], u8("树 3/3|消化系统疾病|Digestive System Diseases"));
  QVector<QColor> want(15, kBlack);
  // The heading occurs once in each of its three trees. These start at indexes 0, 6 and 10, and
  // the red nodes are at 3, 8 and 12; the grid row is one higher, because of the header.
  want[3] = want[8] = want[12] = kRed;
  EXPECT_EQ(colours, want);
  EXPECT_EQ(items, u8("Hepatic Neoplasms; Liver Cancer; 肝癌"));
  EXPECT_EQ(vice, (QStringList{u8("DI|诊断|diagnosis"), u8("TH|治疗|therapy"),
                               u8("DT|药物疗法|drug therapy"), u8("PA|病理学|pathology")}));
  EXPECT_EQ(allMarked, (QVector<int>{1, 2, 3, 4}));
  EXPECT_EQ(oneMarked, QVector<int>{1});

  // A double-click on the top of a tree moves there: its node is red on
  // the label row. Opened again for a new field, nothing shown here: "".
  QStringList top;
  QColor topColour;
  // Mode 1 puts the English name first: column 1 reads Neoplasms here, where mode 0 had the
  // Chinese name.
  const QString again = mesh(1, "Hepatoblastoma", [&](frmMesh *d) {
    EXPECT_TRUE(d->blnShownHere());  // one hit: shown at once
    doubleClickCell(d->vsfMesh, 1, 1);
    top = gridLines(d->vsfMesh, 0, 1);
    topColour = foreColor(d->vsfMesh, 1, 0);
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  });
  EXPECT_EQ(again, "");
  EXPECT_EQ(top.value(0), u8("树 1/1|Neoplasms"));
  EXPECT_EQ(topColour, kRed);
  // Cancel returned nothing, yet the heading moved to stays current after the window is gone. The
  // next opening shows that OK does not hand back such a leftover: without a search in that window
  // the result is empty.
  EXPECT_EQ(frmMesh::strMeshHeading(), "Neoplasms");
  const QString empty = mesh(0, "", [&](frmMesh *d) {
    EXPECT_EQ(d->vsfMesh->rows(), 1);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  });
  EXPECT_EQ(empty, "");
  EXPECT_TRUE(boxes().isEmpty()) << boxes().join("\n").toStdString();
}

// F11 on a 606 field changes its heading and subheadings.
TEST_P(SubjectsWindowDb, F11ChangesTheField) {
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a题名"))},
                      {"606", marctest::sf(u8("  $a肝细胞癌$x旧$2mesh"))}}));
  QString caption, subject;
  whenModalShown<frmMesh>([&](frmMesh *d) {
    caption = d->windowTitle();
    subject = d->txtSubject->text();
    d->vsfVice->setFocus();
    // The heading from $a has one hit and is shown at once, so the subheadings are already listed.
    // Ticking row 2 replaces the old $x, while $2 stays as it was.
    d->vsfVice->setCurrentCell(2, 1);
    QTest::keyClick(d->vsfVice, Qt::Key_Space);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  });
  const int row = w->editGrid().intFindGridRow("606");
  w->vsfBM->setCurrentCell(row, orvelt::editor::ColData);
  w->vsfBM->setFocus();
  ASSERT_TRUE(w->vsfBM->startEdit(row, orvelt::editor::ColData));
  QTest::keyClick(w->vsfBM->cellEdit()->widget(), Qt::Key_F11);
  EXPECT_EQ(caption, u8("修改MeSH主题词"));
  EXPECT_EQ(subject, u8("肝细胞癌"));
  EXPECT_TRUE(rows().contains(u8("606|  |$a肝细胞癌$x治疗$2mesh"))) << rows().join("\n").toStdString();
}

// Without right 2027 the refusal; with it, every ticked record renamed and
// the thesaurus after them, the window kept open and unclosable meanwhile.
TEST_P(SubjectsWindowDb, TheRenameOfAHeading) {
  // Catalogue record numbers by fixture name (the authority records'
  // numbers may be the same).
  QHash<QString, QString> rec;
  const auto fixture = readFixture();
  for (const char *name : {"mesh_cn", "mesh_us", "mesh_later", "mesh_case", "mesh_gone"})
    rec[name] = storeFixture(fixture[name]);
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a题名"))}}));
  g_strWorkerNo = QStringLiteral("0007");
  // Starts as true, so the check below also fails if the dialog body never ran.
  bool panel = true;
  mesh(1, "Liver Neoplasms", [&](frmMesh *d) {
    // The search has several hits, so the first must be opened before there is a heading to
    // rename.
    doubleClickCell(d->vsfMesh, 1, 1);
    QTest::mouseClick(d->cmdModify, Qt::LeftButton);
    panel = d->blnEditMode();
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(panel);
  EXPECT_EQ(boxes(), QStringList{u8("您没有使用该功能的权限（权限代码：2027）！")});

  rwtest::ScriptedPrompter::instance().clear();
  g_strWorkerNo = QStringLiteral("ROOT");
  // A heading of an earlier opening is not renamed.
  mesh(1, "", [&](frmMesh *d) {
    QTest::mouseClick(d->cmdModify, Qt::LeftButton);
    panel = d->blnEditMode();
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(panel);
  EXPECT_EQ(boxes().size(), 1);

  rwtest::ScriptedPrompter::instance().clear();
  QStringList listed, results, during;
  QString cn, en;
  mesh(1, "Liver Neoplasms", [&](frmMesh *d) {
    doubleClickCell(d->vsfMesh, 1, 1);
    QTest::mouseClick(d->cmdModify, Qt::LeftButton);
    ASSERT_TRUE(d->blnEditMode());
    EXPECT_FALSE(d->vsfVice->isVisible());
    cn = d->txtCN->text();
    en = d->txtEN->text();
    // Numbers are turned back into fixture names. An unknown number stands for itself and would
    // show up in the comparison; sorting makes the order of the list irrelevant.
    for (const QString &n : d->recordNumbers()) listed << rec.key(n, n);
    listed.sort();
    // An empty name is refused.
    d->txtCN->setText(u8("肝脏肿瘤"));
    d->txtEN->setText("  ");
    QTest::mouseClick(d->cmdModiOK, Qt::LeftButton);
    // The unmatched record untouched by the run; the gone one gone.
    const int caseRow = int(d->recordNumbers().indexOf(rec["mesh_case"])) + 1;
    clickCell(d->vsfMarcInfo, caseRow, 1);
    EXPECT_FALSE(d->blnRecordTicked(caseRow));
    clickCell(d->vsfMarcInfo, caseRow, 1);
    // Deleted after the list was filled, so the run meets a number it can no longer read and has
    // to go on with the others.
    run("DELETE FROM marc_data WHERE marc_rec_no = " + strSqlQuote(rec["mesh_gone"]));
    run("DELETE FROM marc_idx WHERE marc_rec_no = " + strSqlQuote(rec["mesh_gone"]));
    run("DELETE FROM marc WHERE marc_rec_no = " + strSqlQuote(rec["mesh_gone"]));
    d->txtEN->setText("Liver Tumors");
    // Tried while the records are being renamed: the window stays.
    QTimer::singleShot(0, d, [&, d] {
      during << QString::number(d->running());
      d->close();
      QTest::keyClick(d, Qt::Key_Escape);
      during << QString::number(d->isVisible());
    });
    QTest::mouseClick(d->cmdModiOK, Qt::LeftButton);
    // Column 4 holds the record number and column 5 the outcome for that record.
    for (int r = 1; r < d->vsfMarcInfo->rows(); ++r)
      results << rec.key(d->vsfMarcInfo->textMatrix(r, 4)) + u'|' + d->vsfMarcInfo->textMatrix(r, 5);
    results.sort();
    EXPECT_TRUE(d->blnEditMode());
    EXPECT_TRUE(d->cmdModiOK->isEnabled());
    screenshotAs(d, "frmMesh-rename");
    // Every tree position shows the new names.
    d->txtSubject->setText("Liver Tumors");
    QTest::keyClick(d->txtSubject, Qt::Key_Return);
    EXPECT_FALSE(d->blnEditMode());
    // One match for each of the three tree positions seen before the rename.
    EXPECT_EQ(gridLines(d->vsfMesh, 1, 1).filter("Liver Tumors").size(), 3);
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  });
  EXPECT_EQ(cn + u'|' + en, u8("肝肿瘤|Liver Neoplasms"));
  EXPECT_EQ(listed, (QStringList{"mesh_case", "mesh_cn", "mesh_gone", "mesh_later", "mesh_us"}));
  // The refused empty name is the one box of the whole run; the outcome of each record is told in
  // the grid.
  EXPECT_EQ(boxes(), QStringList{u8("请输入主题词")});
  EXPECT_EQ(during, (QStringList{"1", "1"}));
  EXPECT_EQ(results, (QStringList{u8("mesh_case|无匹配字段"), u8("mesh_cn|已替换"),
                                  u8("mesh_gone|记录无法读取"), u8("mesh_later|已替换"),
                                  u8("mesh_us|已替换")}));
  EXPECT_EQ(field(rec["mesh_us"], "650"), " 2$aLiver Tumors$xdiagnosis");
  EXPECT_EQ(field(rec["mesh_cn"], "606"), u8("  $a肝脏肿瘤$x诊断"));
  // The list is gathered without regard to case, but a field is replaced only on an exact match,
  // so this one is listed and left alone.
  EXPECT_EQ(field(rec["mesh_case"], "650"), " 2$aliver neoplasms");
  // One entry per replaced record; the unmatched and the unreadable one write none.
  EXPECT_EQ(logLines().size(), 3);
  EXPECT_EQ(column("SELECT cn || '/' || en FROM mesh_subject WHERE id = 'D008113'"),
            QStringList{u8("肝脏肿瘤/Liver Tumors")});
}

// A failing thesaurus update is rolled back and said; the records keep
// their new names.
TEST_P(SubjectsWindowDb, AFailingThesaurusUpdateIsSaid) {
  no["mesh_hcc"] = storeFixture(readFixture()["mesh_hcc"]);
  ASSERT_TRUE(editOn({{"200", marctest::sf(u8("1 $a题名"))}}));
  // The trigger makes updates of mesh_tree fail and leaves the catalogue records alone. SQLite can
  // raise the error in the trigger itself, PostgreSQL needs a function for it.
  if (GetParam() == rwtest::Backend::SQLite) {
    run("CREATE TRIGGER refuse_tree BEFORE UPDATE ON mesh_tree BEGIN SELECT RAISE(ABORT, "
        "'refused by the test'); END");
  } else {
    run("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql "
        "AS 'BEGIN RAISE EXCEPTION ''refused by the test''; END'");
    run("CREATE TRIGGER refuse_tree BEFORE UPDATE ON mesh_tree FOR EACH ROW EXECUTE FUNCTION "
        "refuse_row()");
  }
  mesh(1, "Carcinoma, Hepatocellular", [&](frmMesh *d) {
    // The search has one hit, shown at once, so Modify works without a double-click.
    QTest::mouseClick(d->cmdModify, Qt::LeftButton);
    EXPECT_EQ(d->recordNumbers(), QStringList{no["mesh_hcc"]});
    d->txtEN->setText("Hepatocellular Carcinoma");
    QTest::mouseClick(d->cmdModiOK, Qt::LeftButton);
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  });
  // Asserted, because the second box is read by index next.
  ASSERT_EQ(boxes().size(), 2);
  EXPECT_EQ(boxes()[1], u8("主题词表未修改，已替换的记录保持新主题词。"));
  // UNION ALL keeps equal rows, so the old name must come twice: once for all tree positions
  // together and once from mesh_subject. That proves neither table kept a part of the update.
  EXPECT_EQ(column("SELECT DISTINCT en FROM mesh_tree WHERE id = 'D006528' UNION ALL SELECT en "
                   "FROM mesh_subject WHERE id = 'D006528'"),
            QStringList(2, "Carcinoma, Hepatocellular"));
  EXPECT_EQ(field(no["mesh_hcc"], "650"), " 2$aHepatocellular Carcinoma$xtherapy");
}

// Every test runs once per backend, and GetParam() tells which one is in use.
INSTANTIATE_TEST_SUITE_P(Backends, SubjectsWindowDb,
                         testing::Values(rwtest::Backend::SQLite, rwtest::Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
