// The duplicate-check dialog driven offscreen, with message boxes answered
// by the scripted prompter, over a small catalogue and store.

#include "search/frmfindsamebox.h"
#include "search/open.h"

#include "searchfixture.h"

#include "common/ui/mainwindowservices.h"
#include "common/ui/valuebox.h"
#include "common/windowregistry.h"
#include "marc/cataparam.h"
#include "marc/hitlist.h"
#include "marc/searchpath.h"
#include "platform/settings.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

using namespace orvelt::search;
using namespace searchtest;

namespace {

// Separates the alternative values proposed for one strategy inside a single string. The fixture
// joins two titles with it, which gives cmdNext on row 0 something to step to.
const QString kSep(QChar(0x1F));

// Flattens each recorded box to its type, a colon and its text, in the order asked. Comparing the
// entire list also proves that no further box came up.
QStringList messages() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked)
    out << QString(a.request.type) + u':' + a.request.text;
  return out;
}

// Expected positions are summed in twips and converted once, as in px(180 + 375 * i), so rounding
// happens on the total and not on each part.
int px(int twips) {
  return orvelt::ui::twipsToPixels(twips);
}

// The main window as the dialog sees it: an MDI area, nothing else.
class FakeMain : public orvelt::ui::MainWindowServices {
 public:
  // Creating the object registers it as the global main window, so a test gets an MDI area just by
  // declaring one. The area belongs to the window once it is the central widget and needs no
  // delete.
  FakeMain() {
    window.setCentralWidget(area = new QMdiArea);
    window.resize(1200, 800);
    window.show();
    orvelt::ui::setMainWindowServices(this);
  }
  // The registration ends in the destructor body, before the members go, so the global pointer
  // does not outlive the window it leads to.
  ~FakeMain() override { orvelt::ui::setMainWindowServices(nullptr); }
  void SetStatus(short, const QString &) override {}
  void SetStatusBar(const QString &) override {}
  QString GetHtml(const QString &) override { return {}; }
  QMdiArea *mdiArea() const override { return area; }
  void addWindow(QObject *window) override { orvelt::WindowRegistry::add(window); }
  bool blnMaxWindowsReached() override { return false; }
  bool menuItemEnabled(const QString &) const override { return false; }
  void setMenuItemEnabled(const QString &, bool) override {}
  bool menuItemChecked(const QString &) const override { return false; }
  void setMenuItemChecked(const QString &, bool) override {}
  bool toolButtonEnabled(const QString &) const override { return false; }
  void setToolButtonEnabled(const QString &, bool) override {}

  QMainWindow window;
  QMdiArea *area = nullptr;
};

// The catalogue: 201 中国文学史 / 张三 (document type 01), 202 中国文学史 /
// 张三 (document type 02), 203 中国文学史 / 李四; the store: 中国文学史 / 张三
// twice, one of document type 02.
class FindSameBox : public testing::TestWithParam<Backend> {
 protected:
  // Fills the database first and the globals afterwards. The assertions stop a test whose base is
  // incomplete, because a fatal failure in SetUp keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(d.ready());
    ASSERT_EQ(intInitCataParam(0), 0);
    // The per-row loops and the caption list in the tests below count on exactly six strategies.
    ASSERT_EQ(g_intDupStrategyCount, 6);
    // The first save passes 200 and the later ones leave it out. The UPDATE below and the expected
    // sets rely on the numbers then running 201, 202, 203.
    d.save(0, {{"200", u8("1 $a中国文学史$f张三")}, {"210", u8("  $c人民文学出版社$d1998")}}, "C",
           200);
    d.save(0, {{"200", u8("1 $a中国文学史$f张三")}}, "C");
    d.exec("UPDATE marc SET doc_type_code='02' WHERE marc_rec_no='0000000202'");
    d.save(0, {{"200", u8("1 $a中国文学史$f李四")}}, "C");
    // The store's numbers are kept as returned, not written out as constants. Tests compare them
    // with the opened result, and store[1] gets document type 02 to show whether that type is
    // filtered.
    store = {d.save(1, {{"200", u8("1 $a中国文学史$f张三")}}, "C"),
             d.save(1, {{"200", u8("1 $a中国文学史$f张三")}}, "C")};
    d.exec("UPDATE asord_marc SET doc_type_code='02' WHERE asord_marc_rec_no='" + store[1] + "'");
    // Catches any failure recorded so far, including one inside a helper, where an ASSERT would
    // leave just the helper and not SetUp.
    ASSERT_FALSE(HasFailure());
    // 题名, 责任者, ISBN/ISSN, 出版者, 出版年, 版本 as the record proposes them.
    g_arrDupStrategyUse = {u8("中国文学史") + kSep + u8("中国文学"),
                           u8("张三"),
                           "",
                           u8("人民文学出版社"),
                           "1998",
                           "",
                           ""};
    ScriptedPrompter::instance().clear();
    resetSearchWindowHooks();
    // Stands in for opening a record window: the request is kept in opened and no window is
    // returned. The lambda holds this, so TearDown has to reset the hooks before the fixture is
    // gone.
    searchWindowHooks().openRecordWindow = [this](const orvelt::ui::RecordWindowRequest &r) {
      opened << r;
      return nullptr;
    };
    // The tick of chkSameDoc survives in the settings from one dialog to the next. Without this
    // reset a tick left by an earlier test would narrow the hits to one document type.
    orvelt::saveSetting("frmFindSameBox", "chkSameDoc", "0");
    g_varResultList = typSelectResult();
  }
  void TearDown() override {
    ScriptedPrompter::instance().clear();
    resetSearchWindowHooks();
  }

  // Builds the dialog as an opener would, with the inputs set between construction and show(). The
  // title and the visibility of chkSameDoc depend on the kind, which the constructor cannot know
  // yet. The caller owns the dialog and can still inspect it after it has closed.
  std::unique_ptr<frmFindSameBox> open(int kind = 0, const QString &marcNo = {},
                                       const QString &doc = "01") {
    auto dlg = std::make_unique<frmFindSameBox>();
    dlg->m_MarcLibType = short(kind);
    dlg->m_MarcNo = marcNo;
    dlg->m_strDocType = doc;
    dlg->show();
    return dlg;
  }
  // Takes the record numbers, column 0, from the last opened window. A set is returned because the
  // order of the hits is not part of what the tests check, and it is empty when no window was
  // asked for.
  QSet<QString> openedNumbers() const {
    QSet<QString> out;
    if (opened.isEmpty()) return out;
    const typSelectResult &r = opened.last().resultList;
    for (int i = 0; i < r.lngRecordCount; ++i) out.insert(r.text(0, i));
    return out;
  }

  // A new fixture object is made for each test, so each test starts with its own SearchDatabase
  // for the backend it was given.
  SearchDatabase d{GetParam()};
  QStringList store;
  QList<orvelt::ui::RecordWindowRequest> opened;
};

TEST_P(FindSameBox, OneRowPerStrategyLaidOutBelowEachOther) {
  auto dlg = open(0);
  ASSERT_EQ(dlg->chkOption.size(), 6);
  const QStringList captions{u8("题名"),   u8("责任者"), u8("ISBN/ISSN"),
                             u8("出版者"), u8("出版年"), u8("版本")};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dlg->chkOption[i]->text(), captions[i]);
    // The boxes share one object name, so a row is told apart by its place in the list and by the
    // index property on its check box.
    EXPECT_EQ(dlg->chkOption[i]->property("index").toInt(), i);
    EXPECT_EQ(dlg->txtContent[i]->objectName(), "txtContent");
    EXPECT_TRUE(dlg->txtContent[i]->isVisible());
    EXPECT_TRUE(dlg->txtContent[i]->text().isEmpty());
    EXPECT_FALSE(dlg->cmdNext[i]->isEnabled());
    EXPECT_FALSE(dlg->chkOption[i]->isChecked());
    // Directly below the value box of the row before.
    EXPECT_EQ(dlg->txtContent[i]->y(), px(180 + 375 * i));
    EXPECT_EQ(dlg->chkOption[i]->y(), dlg->txtContent[i]->y());
    EXPECT_EQ(dlg->cmdNext[i]->y(), dlg->txtContent[i]->y());
    // Every caption whole, beside its box, and the row inside the dialog.
    EXPECT_GE(dlg->chkOption[i]->width(), dlg->chkOption[i]->sizeHint().width());
    EXPECT_LT(dlg->chkOption[i]->geometry().right(), dlg->txtContent[i]->x());
    EXPECT_LT(dlg->txtContent[i]->geometry().right(), dlg->cmdNext[i]->x());
    EXPECT_TRUE(dlg->rect().contains(dlg->cmdNext[i]->geometry()));
  }
  // The button row moves with the number of strategies: 180 + 6 * 375 + 100 = 2530 twips. The
  // height below adds 315 and 600 to that, 3445 in all.
  const int buttons = 180 + 375 * 6 + 100;
  EXPECT_EQ(dlg->cmdOK->y(), px(buttons));
  EXPECT_EQ(dlg->cmdCancel->y(), px(buttons));
  EXPECT_EQ(dlg->chkSameDoc->y(), px(buttons));
  // Measured from the value box and not from the dialog's edge, so the check holds wherever the
  // column of boxes starts.
  EXPECT_EQ(dlg->cmdOK->x() - dlg->txtContent[0]->x(), px(4200 - 1080));
  EXPECT_EQ(dlg->height(), px(buttons + 315 + 600));
  EXPECT_TRUE(dlg->rect().contains(dlg->cmdCancel->geometry()));
  EXPECT_EQ(dlg->cmdOK->text(), u8("开始查重(&F)"));
  EXPECT_EQ(dlg->cmdCancel->text(), u8("取消(&C)"));
  EXPECT_EQ(dlg->windowTitle(), u8("书目库查重条件"));
  EXPECT_TRUE(dlg->chkSameDoc->isVisible());
  EXPECT_FALSE(dlg->windowFlags() & Qt::WindowCloseButtonHint);

  // The same class serves the store. Its kind changes the title and hides the document type box.
  auto storeDlg = open(1);
  EXPECT_EQ(storeDlg->windowTitle(), u8("套录查重条件"));
  EXPECT_FALSE(storeDlg->chkSameDoc->isVisible());
}

TEST_P(FindSameBox, NextStepsThroughTheProposedValuesAndATickStartsAtTheFirst) {
  auto dlg = open(0);
  dlg->chkOption[0]->click();
  EXPECT_TRUE(dlg->cmdNext[0]->isEnabled());
  EXPECT_EQ(dlg->txtContent[0]->text(), u8("中国文学史"));
  // With two values the row shows the first, the second and then the first again, so stepping
  // wraps round at the end of the list.
  dlg->cmdNext[0]->click();
  EXPECT_EQ(dlg->txtContent[0]->text(), u8("中国文学"));
  dlg->cmdNext[0]->click();
  EXPECT_EQ(dlg->txtContent[0]->text(), u8("中国文学史")) << "after the last, the first";
  dlg->cmdNext[0]->click();
  // Untick, tick: the first value again, not the one after the last shown.
  dlg->chkOption[0]->click();
  EXPECT_TRUE(dlg->txtContent[0]->text().isEmpty());
  EXPECT_FALSE(dlg->cmdNext[0]->isEnabled());
  dlg->chkOption[0]->click();
  EXPECT_EQ(dlg->txtContent[0]->text(), u8("中国文学史"));
  // One value shows again; a strategy without values shows an empty box.
  dlg->chkOption[1]->click();
  dlg->cmdNext[1]->click();
  EXPECT_EQ(dlg->txtContent[1]->text(), u8("张三"));
  dlg->chkOption[2]->click();
  dlg->cmdNext[2]->click();
  EXPECT_TRUE(dlg->txtContent[2]->text().isEmpty());
  // A proposed value longer than the typing limit is shown whole.
  const QString longTitle = QString("THE HISTORY OF ").repeated(6);
  // The title is 15 characters repeated six times, 90 in all. It replaces both earlier values, as
  // it holds no separator.
  g_arrDupStrategyUse[0] = longTitle;
  // The row is still ticked here, so the first click unticks it and the second ticks it again.
  // That second click reads the proposed values afresh and finds the changed title.
  dlg->chkOption[0]->click();
  dlg->chkOption[0]->click();
  EXPECT_EQ(dlg->txtContent[0]->text(), longTitle);
}

TEST_P(FindSameBox, FewerProposedValuesThanStrategiesShowEmptyBoxes) {
  // With the list empty, each of the six rows asks for an entry past its end. Ticking and stepping
  // must both cope with that and leave the box empty.
  g_arrDupStrategyUse.clear();
  auto dlg = open(0);
  for (int i = 0; i < 6; ++i) {
    dlg->chkOption[i]->click();
    dlg->cmdNext[i]->click();
    EXPECT_TRUE(dlg->txtContent[i]->text().isEmpty());
  }
  // Six ticked rows with empty boxes count as no condition at all, so the answer is the same as
  // with nothing ticked.
  dlg->cmdOK->click();
  EXPECT_EQ(messages(), QStringList{u8("E:请选择查询条件")});
}

TEST_P(FindSameBox, NothingTickedOrNothingLeftInTheTickedBoxesChecksNothing) {
  auto dlg = open(0);
  // A marker: a check that gets as far as building its statement leaves it in g_strSQL. If the
  // marker is still there, no statement was built.
  g_strSQL = "untouched";
  dlg->cmdOK->click();
  EXPECT_EQ(messages(), QStringList{u8("E:请选择查询条件")});
  EXPECT_TRUE(dlg->isVisible());
  // The ticked box emptied by the cataloguer: nothing was checked, so it
  // says so, and no "no duplicates".
  ScriptedPrompter::instance().clear();
  dlg->chkOption[0]->click();
  // Three blanks are neither an empty text nor a usable key, so the text has to be trimmed before
  // it is judged.
  dlg->txtContent[0]->setText("   ");
  dlg->cmdOK->click();
  EXPECT_EQ(messages(), QStringList{u8("E:请选择查询条件")});
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(g_strSQL, "untouched");
  EXPECT_TRUE(opened.isEmpty());
  // Beside a row with a key it takes no part.
  ScriptedPrompter::instance().clear();
  // Row 0 stays ticked with its blanks while row 1 brings 张三, which makes one usable row out of
  // two ticked ones.
  dlg->chkOption[1]->click();
  dlg->cmdOK->click();
  EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
  EXPECT_FALSE(dlg->isVisible());
  // The table aliases carry the row number, so a statement made from row 1 alone must not mention
  // idx0.
  EXPECT_FALSE(g_strSQL.contains("idx0")) << g_strSQL.toStdString();
  // Records 201 and 202 both have 张三 as author. 202 is found despite its document type 02, since
  // chkSameDoc is off.
  EXPECT_EQ(openedNumbers(), numbers({201, 202}));
}

TEST_P(FindSameBox, HitsOpenInALoadModeZeroWindowAndTheWindowsCascade) {
  // Declared before the dialogs and so destroyed after them, which keeps the MDI area alive for as
  // long as a dialog may use it.
  FakeMain main;
  QWidget *others[2];
  // Both windows are put at the same spot, 400, 300, so differing positions afterwards can only
  // come from rearranging them. The area owns the subwindows and these own their widgets.
  for (QWidget *&w : others) {
    w = new QWidget;
    QMdiSubWindow *sub = main.area->addSubWindow(w);
    sub->resize(300, 200);
    sub->move(400, 300);
    sub->show();
  }
  auto dlg = open(0, "0000000201");
  // The two ticked rows must both match. The title alone fits 201, 202 and 203, the author drops
  // 203, and the dialog's own number drops 201, which leaves 202.
  dlg->chkOption[0]->click();
  dlg->chkOption[1]->click();
  dlg->cmdOK->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].title, u8("【MARC】查重结果数据"));
  EXPECT_EQ(opened[0].loadMode, 0);
  EXPECT_EQ(opened[0].kind, 0);
  EXPECT_EQ(openedNumbers(), numbers({202})) << "the own record left out";
  // Opening the window is not the sole effect of a check: the hits are also entered in the hit
  // list.
  EXPECT_NE(intFindInHitList("0000000202"), HitListNotFound);
  // Cascaded: no longer on top of each other.
  const QList<QMdiSubWindow *> subs = main.area->subWindowList();
  ASSERT_EQ(subs.size(), 2);
  EXPECT_NE(subs[0]->pos(), subs[1]->pos());

  // The store's window, of store records.
  opened.clear();
  auto storeDlg = open(1);
  storeDlg->chkOption[0]->click();
  storeDlg->cmdOK->click();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].title, u8("【MARC】套录检索结果数据"));
  EXPECT_EQ(opened[0].kind, 1);
  EXPECT_EQ(openedNumbers(), QSet<QString>(store.begin(), store.end()));
}

TEST_P(FindSameBox, TheDocumentTypeBoxIsKeptAndAppliesToTheCatalogueOnly) {
  {
    auto dlg = open(0);
    EXPECT_FALSE(dlg->chkSameDoc->isChecked());
    // The author gives 201 and 202. With the box ticked and the dialog's type 01, record 202 of
    // type 02 falls away.
    dlg->chkSameDoc->click();
    dlg->chkOption[1]->click();
    dlg->cmdOK->click();
    EXPECT_EQ(openedNumbers(), numbers({201})) << "document type 01 only";
  }
  EXPECT_EQ(orvelt::getSetting("frmFindSameBox", "chkSameDoc"), "1");
  {
    // Restored at the next load; a record without a document type adds no
    // condition.
    auto dlg = open(0, {}, "");
    EXPECT_TRUE(dlg->chkSameDoc->isChecked());
    dlg->chkOption[1]->click();
    dlg->cmdOK->click();
    EXPECT_EQ(openedNumbers(), numbers({201, 202}));
  }
  {
    // The store: hidden, and never applied although its state is ticked.
    auto dlg = open(1, {}, "01");
    EXPECT_FALSE(dlg->chkSameDoc->isVisible());
    EXPECT_TRUE(dlg->chkSameDoc->isChecked());
    dlg->chkOption[1]->click();
    dlg->cmdOK->click();
    // One of the two store records has type 02 although the dialog was given 01, so finding both
    // proves that the type was not applied.
    EXPECT_EQ(openedNumbers(), QSet<QString>(store.begin(), store.end()));
  }
  {
    // Not ticked when the check starts: saved so.
    auto dlg = open(0);
    // The box comes up ticked from the saved setting, so this click unticks it. The check then has
    // to write 0 over the stored 1.
    dlg->chkSameDoc->click();
    dlg->chkOption[1]->click();
    dlg->cmdOK->click();
  }
  EXPECT_EQ(orvelt::getSetting("frmFindSameBox", "chkSameDoc"), "0");
  EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
}

TEST_P(FindSameBox, EnterInAValueBoxStartsTheCheck) {
  auto dlg = open(0);
  dlg->chkOption[3]->click();
  dlg->txtContent[3]->setFocus();
  // The key goes straight to the value box, without a click on cmdOK. Row 3 holds the publisher,
  // which just record 201 has, so that number shows that the ticked row was really searched.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(dlg->txtContent[3], &enter);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(openedNumbers(), numbers({201}));
  // Ctrl+digit inserts no phrase here.
  auto again = open(0);
  again->chkOption[0]->click();
  // In the book-search dialog the same key on a value box inserts a stored phrase. Here the
  // proposed title must stay as it is.
  QKeyEvent ctrl3(QEvent::KeyPress, Qt::Key_3, Qt::ControlModifier);
  QApplication::sendEvent(again->txtContent[0], &ctrl3);
  EXPECT_EQ(again->txtContent[0]->text(), u8("中国文学史"));
}

TEST_P(FindSameBox, NoDuplicatesSayIBM003AndAFailedCheckSaysOnlyWhyItFailed) {
  // 203 is the one record by 李四 and also the dialog's own number. The search matches it, the
  // exclusion removes it, and the empty remainder gives the message.
  auto dlg = open(0, "0000000203");
  dlg->chkOption[1]->click();
  dlg->txtContent[1]->setText(u8("李四"));
  dlg->cmdOK->click();
  EXPECT_EQ(messages(), QStringList{u8("I:没有找到重复的记录。")});
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_FALSE(dlg->isVisible());

  ScriptedPrompter::instance().clear();
  // Taking the index table away makes the query itself fail, which must not be reported as finding
  // no duplicates.
  d.exec("ALTER TABLE marc_idx RENAME TO marc_idx_away");
  auto failing = open(0);
  failing->chkOption[0]->click();
  failing->cmdOK->click();
  // The table goes back before the first assertion, since a failed ASSERT returns at once and
  // would leave it renamed.
  d.exec("ALTER TABLE marc_idx_away RENAME TO marc_idx");
  const QStringList m = messages();
  // Exactly one box: the error, without a second one about missing duplicates. Just the type is
  // compared, so the wording may vary.
  ASSERT_EQ(m.size(), 1) << m.join("|").toStdString();
  EXPECT_TRUE(m[0].startsWith("E:")) << m[0].toStdString();
  EXPECT_TRUE(opened.isEmpty());
}

TEST_P(FindSameBox, CancelClosesAndChecksNothing) {
  auto dlg = open(0);
  dlg->chkOption[0]->click();
  g_strSQL = "untouched";
  dlg->cmdCancel->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(g_strSQL, "untouched");
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(messages().isEmpty());
}

// The opener: without any strategy there is no dialog to show; with them
// it shows the dialog modally with its inputs.
TEST_P(FindSameBox, TheOpenerNeedsAStrategy) {
  // The list and its count are separate globals and have to be changed and restored together. The
  // second half of this test needs them back as they were.
  const QVector<typSearchPath> shipped = g_arrDupStrategy;
  const short count = g_intDupStrategyCount;
  g_arrDupStrategy.clear();
  g_intDupStrategyCount = 0;
  // No timer is set up for this call. A dialog opened modally here would have nobody to close it,
  // so the opener must return after its message.
  subShowFindSame("0000000201", 0, "01", nullptr);
  EXPECT_EQ(messages(),
            QStringList{u8("E:没有设置查重策略：请在BM_MarcIDX.ini的[查重策略]中设置。")});
  g_arrDupStrategy = shipped;
  g_intDupStrategyCount = count;

  ScriptedPrompter::instance().clear();
  bool seen = false;
  // The timer cannot fire until an event loop runs, which happens inside the modal call below. It
  // therefore has to be set first, and its handler must close the dialog or that call would not
  // return.
  QTimer::singleShot(0, [&] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *dlg = dynamic_cast<frmFindSameBox *>(w); dlg && dlg->isVisible()) {
        seen = true;
        EXPECT_TRUE(dlg->isModal());
        EXPECT_EQ(dlg->m_MarcNo, "0000000201");
        EXPECT_EQ(dlg->m_MarcLibType, 0);
        EXPECT_EQ(dlg->m_strDocType, "01");
        dlg->chkOption[1]->click();
        dlg->cmdOK->click();
        return;
      }
  });
  subShowFindSame("0000000201", 0, "01", nullptr);
  EXPECT_TRUE(seen);
  // The author matches 201 and 202, and the number handed to the opener leaves out 201. So the
  // inputs did more than reach the fields: the check used them.
  EXPECT_EQ(openedNumbers(), numbers({202}));
}

INSTANTIATE_TEST_SUITE_P(Backends, FindSameBox,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

// The dialog with the shipped strategies, the title ticked with its value.
// Set ORVELT_SCREENSHOT to a file name to keep a picture of it for a look
// by eye (run under Xvfb with QT_QPA_PLATFORM=xcb for real fonts and frames).
TEST(FindSameBoxPicture, TheShippedStrategiesWithTheTitleTicked) {
  // A plain TEST has no fixture, so database, parameters and proposed values are set up here. One
  // backend is enough, as just the layout is looked at.
  SearchDatabase d(Backend::SQLite);
  ASSERT_TRUE(d.ready());
  ASSERT_EQ(intInitCataParam(0), 0);
  g_arrDupStrategyUse = {
      u8("中国文学史"), u8("张三"), "7-5000-1234-5", u8("人民文学出版社"), "1998", u8("第2版"), ""};
  frmFindSameBox dlg;
  dlg.show();
  dlg.chkOption[0]->click();
  // Lets pending layout and paint events run before positions are compared and the picture is
  // taken.
  QApplication::processEvents();
  // The last strategy row and the two buttons lie lowest in the dialog, so they would be the first
  // to be cut off by too small a height.
  for (QWidget *w : {static_cast<QWidget *>(dlg.cmdNext[5]), static_cast<QWidget *>(dlg.cmdOK),
                     static_cast<QWidget *>(dlg.cmdCancel)})
    EXPECT_TRUE(dlg.rect().contains(w->geometry())) << w->objectName().toStdString();
  // Without the variable the path is empty and no file is written. With it, a picture that cannot
  // be saved fails the test.
  const QString path = qEnvironmentVariable("ORVELT_SCREENSHOT");
  if (!path.isEmpty()) {
    EXPECT_TRUE(dlg.grab().save(path, "PNG"));
  }
}

}  // namespace
