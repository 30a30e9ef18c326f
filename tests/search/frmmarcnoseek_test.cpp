// The book-search dialog driven offscreen, with message boxes answered by
// the scripted prompter, over the search catalogue.

#include "search/frmmarcnoseek.h"
#include "search/open.h"

#include "searchfixture.h"

#include "common/locationlist.h"
#include "common/ui/frmmultiselectloca.h"
#include "common/ui/unichar.h"
#include "marc/cataparam.h"
#include "marc/hitlist.h"
#include "marc/searchpath.h"
#include "platform/gbk.h"
#include "platform/settings.h"
#include "platform/ui/twips.h"
#include "common/ui/valuebox.h"
#include "suitedb/session.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace orvelt::search;
using namespace searchtest;

namespace {

// Types text as a key press that carries it (any script).
void type(QWidget *w, const QString &text) {
  // The text travels in one event without a key code, so a longer string arrives as a single
  // insertion. sendEvent returns after the widget has handled it, and the result can be checked at
  // once.
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
}

// Gives each box as type, colon and text in the order asked, so a test can also prove that nothing
// else was said.
QStringList messages() {
  QStringList out;
  for (const auto &a : ScriptedPrompter::instance().asked)
    out << QString(a.request.type) + u':' + a.request.text;
  return out;
}

// A key pressed and released.
void key(QWidget *w, int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString &text = {}) {
  // A key event that the widget does not accept passes on to its parents. That is how Return on a
  // combo box or Esc in a value cell gets to the dialog, though it is sent to the child.
  QKeyEvent press(QEvent::KeyPress, k, m, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, m, text);
  QApplication::sendEvent(w, &release);
}

// Runs body on the next modal dialog that opens.
template <class Dialog>
void onModal(std::function<void(Dialog *)> body) {
  // Call this before the call that opens the dialog, which blocks until the dialog closes. The
  // timer fires inside the dialog's own event loop, and body must close the dialog. body is copied
  // because this function has returned by then.
  QTimer::singleShot(0, [body] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *d = dynamic_cast<Dialog *>(w); d && d->isVisible()) {
        body(d);
        return;
      }
    ADD_FAILURE() << "no dialog opened";
  });
}

class MarcNoSeekDialog : public testing::TestWithParam<Backend> {
 protected:
  // Brings the database, the hooks and the stored settings to a known state. Each dialog reads the
  // location list from the settings, so one left by another test would change which locations are
  // searched.
  void SetUp() override {
    ASSERT_TRUE(d.ready());
    cat.fill(d);
    ASSERT_EQ(intInitCataParam(0), 0);
    ASSERT_FALSE(HasFailure());
    ScriptedPrompter::instance().clear();
    resetBookSearchHooks();
    orvelt::ui::setUniCharDialog(nullptr);
    g_varResultList = typSelectResult();
    orvelt::saveSetting("frmMarcNoSeek", "strLocaList", "");
    orvelt::saveSetting("frmMarcNoSeek", "strLocaListName", "");
  }
  // Some tests install hooks that refer to their own local variables. The hooks must be gone
  // before another test could call them.
  void TearDown() override {
    ScriptedPrompter::instance().clear();
    resetBookSearchHooks();
    orvelt::ui::setUniCharDialog(nullptr);
  }

  // The kind is set between construction and show(), because the lists and the window depend on
  // it. The dialog skips the opener, so whatever the opener adds, such as the store's title, is
  // missing here.
  std::unique_ptr<frmMarcNoSeek> open(int kind = 0) {
    auto dlg = std::make_unique<frmMarcNoSeek>();
    dlg->m_iMarcLibType = short(kind);
    dlg->show();
    return dlg;
  }
  // The row's path by its code.
  void choosePath(frmMarcNoSeek &dlg, int row, const QString &code) {
    // Paths are looked up by code, so tests do not depend on their order, and the authority file
    // has its own list. The combo box holds the paths in list order, which makes p its index as
    // well. setCurrentIndex does not act as a user's choice, so the click handler is called by
    // hand.
    const QVector<typSearchPath> &paths =
        dlg.m_iMarcLibType == 2 ? g_arrAuSearchPath : g_arrSearchPath;
    for (int p = 0; p < paths.size(); ++p)
      if (paths[p].strCode == code) {
        dlg.cboIndex[size_t(row)]->setCurrentIndex(p);
        dlg.cboIndex_Click(row);
        return;
      }
    ADD_FAILURE() << "no path " << code.toStdString();
  }
  // Writes a value file in GBK with CRLF between the lines and none after the last. The QFile
  // closes as the function returns, so the content is on disk before the path is used.
  QString file(const QString &name, const QStringList &lines) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gbk::encode(lines.join("\r\n")));
    return path;
  }

  SearchDatabase d{GetParam()};
  Catalogue cat;
  QTemporaryDir dir;
};

TEST_P(MarcNoSeekDialog, LoadsTheListsOfItsKindAndActivatesWithTheFirstPaths) {
  // Inserted before the dialog opens, as the worker list is read on loading. Two workers and the
  // entry for no limit give the count of 3 below.
  d.exec("INSERT INTO lib_worker(wkr_no) VALUES('0007'),('0008')");
  auto dlg = open(0);
  EXPECT_EQ(dlg->windowTitle(), u8("MARC检索条件"));
  EXPECT_EQ(dlg->height(), orvelt::ui::twipsToPixels(3160));
  EXPECT_FALSE(dlg->fraOther->isVisible());
  EXPECT_TRUE(dlg->cmdAddition->isVisible());
  EXPECT_FALSE(dlg->cmdOutput->isVisible());
  ASSERT_EQ(dlg->cboIndex[0]->count(), g_arrSearchPath.size());
  // Row n starts on path n, so an untouched dialog offers five different paths.
  for (int n = 0; n < 5; ++n) {
    EXPECT_EQ(dlg->cboIndex[size_t(n)]->currentIndex(), n);
    EXPECT_TRUE(dlg->cboOperator[size_t(n)]->isEnabled());
    EXPECT_EQ(dlg->cboOperator[size_t(n)]->count(), 3);
  }
  // ISBN/ISSN's line gives operator 1.
  EXPECT_EQ(dlg->cboOperator[3]->currentIndex(), 1);
  EXPECT_FALSE(dlg->cmdSearch->isEnabled());
  EXPECT_EQ(dlg->cboWorker->itemText(0), u8("[不限]"));
  EXPECT_EQ(dlg->cboWorker->count(), 3);
  EXPECT_GE(dlg->cboWorker->findText("0008"), 1);
  EXPECT_EQ(dlg->cboLocation->itemText(0), u8("不限"));
  EXPECT_EQ(dlg->cboLocation->itemText(dlg->cboLocation->count() - 1), u8("多选馆藏地"));
  // The two entries beyond the worker's own locations are the first, for no limit, and the last,
  // which leads to the chooser. Entry i therefore stands for location i - 1.
  EXPECT_EQ(dlg->cboLocation->count(), g_arrUserLocation.lngRecordCount + 2);
  EXPECT_EQ(dlg->cboDocType->itemText(0), u8("全部"));
  EXPECT_EQ(dlg->dtpInDate[1]->date(), QDate::currentDate());
  // Accession numbers and barcodes offer the two comparisons more.
  choosePath(*dlg, 2, "92");
  EXPECT_EQ(dlg->cboOperator[2]->count(), 5);
  EXPECT_EQ(dlg->cboOperator[2]->itemText(4), u8("小于等于"));
  // No value has been typed yet: choosing another path is enough to switch the search button on.
  EXPECT_TRUE(dlg->cmdSearch->isEnabled());

  // The authority file: its own five paths, each row on the next, no panel.
  auto au = open(2);
  ASSERT_EQ(au->cboIndex[0]->count(), 5);
  EXPECT_FALSE(au->cmdAddition->isVisible());
  EXPECT_EQ(au->cboIndex[4]->currentIndex(), 4);
  EXPECT_TRUE(au->txtValue[4]->isEnabled());
}

TEST_P(MarcNoSeekDialog, TheStoreOpenerSetsItsCaptionAndTheCatalogueOfferstheExport) {
  // The handler is set up first because subShowBookSearch does not return until the dialog is
  // closed. Cancelling inside it lets the test go on.
  onModal<frmMarcNoSeek>([](frmMarcNoSeek *dlg) {
    EXPECT_EQ(dlg->windowTitle(), u8("套录MARC数据检索窗口"));
    EXPECT_FALSE(dlg->cmdOutput->isVisible());
    dlg->cmdCancel_Click();
  });
  subShowBookSearch(1, nullptr);
  EXPECT_TRUE(noResult());
  // Without the data-export dialog the catalogue search offers no export.
  onModal<frmMarcNoSeek>([](frmMarcNoSeek *dlg) {
    EXPECT_FALSE(dlg->cmdOutput->isVisible());
    dlg->cmdCancel_Click();
  });
  subShowBookSearch(0, nullptr);
  // An empty function is enough: what counts for the export button is whether a hook is installed,
  // not what it does.
  bookSearchHooks().showOutput = [](const OutputRequest &, QWidget *) {};
  onModal<frmMarcNoSeek>([](frmMarcNoSeek *dlg) {
    EXPECT_TRUE(dlg->cmdOutput->isVisible());
    dlg->cmdCancel_Click();
  });
  subShowBookSearch(0, nullptr);
}

TEST_P(MarcNoSeekDialog, AdditionalConditionsPanelTogglesTheHeight) {
  auto dlg = open(0);
  // Opening the panel adds 5320 - 3160 = 2160 twips of height. The position is compared to make
  // sure that the window grows without moving.
  const QPoint topLeft = dlg->pos();
  dlg->cmdAddition->click();
  EXPECT_TRUE(dlg->blnAdditionShown);
  EXPECT_TRUE(dlg->fraOther->isVisible());
  EXPECT_EQ(dlg->height(), orvelt::ui::twipsToPixels(5320));
  EXPECT_EQ(dlg->pos(), topLeft);
  dlg->cboWorker->setEditText("0008");
  // The conditions are read from the controls on demand. Whether the panel is open travels with
  // its values, so a hidden worker can be kept and still be ignored.
  EXPECT_EQ(dlg->conditions().more.worker, "0008");
  EXPECT_TRUE(dlg->conditions().more.shown);
  dlg->cmdAddition->click();
  EXPECT_FALSE(dlg->blnAdditionShown);
  EXPECT_EQ(dlg->height(), orvelt::ui::twipsToPixels(3160));
  // Set while shown, ignored once hidden.
  type(dlg->txtValue[0], u8("中国"));
  key(dlg->txtValue[0], Qt::Key_Return);
  // The worker 0008 is still in the hidden panel, and these three records are found by title
  // alone.
  EXPECT_EQ(hits(), numbers({123, 124, 501}));
}

TEST_P(MarcNoSeekDialog, TypingSwitchesBothButtonsAndRangesMustMatchInLength) {
  auto dlg = open(0);
  // Blanks do not count as a value. The x makes the cell usable, and removing it brings the cell
  // back to blanks and the buttons back to off.
  type(dlg->txtValue[2], "  ");
  EXPECT_FALSE(dlg->cmdSearch->isEnabled());
  type(dlg->txtValue[2], "x");
  EXPECT_TRUE(dlg->cmdSearch->isEnabled());
  EXPECT_TRUE(dlg->cmdOutput->isEnabled());
  key(dlg->txtValue[2], Qt::Key_Backspace);
  EXPECT_FALSE(dlg->cmdSearch->isEnabled());

  dlg->sstCont->setCurrentIndex(1);
  struct Case {
    const char *begin, *end;
    int location;
    bool enabled;
  };
  // Lengths 3 and 4 do not match, 3 and 3 do. Two empty ends pass just when a location is chosen.
  // The last case has lengths 1 and 0, and even a chosen location does not make up for that.
  const Case cases[] = {
      {"001", "1000", 0, false}, {"001", "100", 0, true}, {"", "", 0, false},
      {"", "", 1, true},         {"1", "", 1, false},
  };
  for (const Case &c : cases) {
    dlg->txtBegin->setText(c.begin);
    dlg->txtEnd->setText(c.end);
    dlg->cboLocation->setCurrentIndex(c.location);
    // Setting the index from code does not count as a user's choice, so the handler that judges
    // the buttons again is called directly.
    dlg->cboLocation_Click();
    EXPECT_EQ(dlg->cmdSearch->isEnabled(), c.enabled) << c.begin << "/" << c.end;
    EXPECT_EQ(dlg->cmdOutput->isEnabled(), c.enabled);
  }
  // Location and range are emptied first, so that the batch alone must switch the button on.
  dlg->cboLocation->setCurrentIndex(0);
  dlg->txtBegin->clear();
  dlg->txtEnd->clear();
  dlg->txtBatch->setText("B1");
  EXPECT_TRUE(dlg->cmdSearch->isEnabled());
  // Back on the first tab the value cells decide.
  dlg->sstCont->setCurrentIndex(0);
  // Switching tabs judges the buttons again. The batch text is still there but belongs to the
  // other tab, and the value cells hold nothing but blanks.
  EXPECT_FALSE(dlg->cmdSearch->isEnabled());
}

TEST_P(MarcNoSeekDialog, EnterSearchesAndHitsCloseTheDialog) {
  auto dlg = open(0);
  // Enter in a value cell searches even while 检索 is off: here with no
  // value at all, which nothing can be searched by.
  ASSERT_FALSE(dlg->cmdSearch->isEnabled());
  key(dlg->txtValue[0], Qt::Key_Return);
  EXPECT_EQ(messages(), QStringList{u8("E:请输入检索条件！")});
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_TRUE(noResult());
  // Elsewhere Enter goes to the default button, which is off.
  ScriptedPrompter::instance().clear();
  // The combo box passes Return on to the dialog. The default button is disabled, so no search
  // starts and no message appears.
  dlg->cboIndex[1]->setFocus();
  key(dlg->cboIndex[1], Qt::Key_Return);
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());

  type(dlg->txtValue[0], u8("中国"));
  type(dlg->txtValue[1], u8("张"));
  dlg->cboOperator[1]->setCurrentIndex(1);
  // 中国 on its own finds 123, 124 and 501, as the panel test shows. The second row narrows that to
  // 123, so the rows are combined and not searched one by one.
  key(dlg->txtValue[1], Qt::Key_Return);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(hits(), numbers({123}));
  EXPECT_NE(intFindInHitList("0000000123"), HitListNotFound);
}

TEST_P(MarcNoSeekDialog, NoHitsKeepTheConditionsAndCancelLeavesNoResult) {
  auto dlg = open(0);
  type(dlg->txtValue[0], u8("不存在的题名"));
  dlg->cmdSearch->click();
  EXPECT_EQ(messages(), QStringList{u8("I:没有找到符合条件的记录。")});
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->txtValue[0]->text(), u8("不存在的题名"));
  // After a search without hits both buttons go off, since the same conditions would find nothing
  // again. The text stays for correction, and a change switches the search back on.
  EXPECT_FALSE(dlg->cmdSearch->isEnabled());
  EXPECT_FALSE(dlg->cmdOutput->isEnabled());
  // An empty result is not the same as no result. A search that found nothing leaves a result with
  // a count of 0, while noResult() holds after a cancel.
  ASSERT_FALSE(noResult());
  EXPECT_EQ(g_varResultList.lngRecordCount, 0);
  // A changed condition offers the search again.
  type(dlg->txtValue[0], "x");
  EXPECT_TRUE(dlg->cmdSearch->isEnabled());

  // Cancel after a search with hits: the opener finds no result.
  g_varResultList = typSelectResult{};
  // A made-up result of three records stands for an earlier search with hits. Cancel has to throw
  // it away, or the opener would take it for the answer.
  g_varResultList.lngRecordCount = 3;
  dlg->cmdCancel->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_TRUE(noResult());
  // Esc is a Cancel too.
  auto again = open(0);
  g_varResultList = typSelectResult{};
  g_varResultList.lngRecordCount = 1;
  key(again->txtValue[0], Qt::Key_Escape);
  EXPECT_FALSE(again->isVisible());
  EXPECT_TRUE(noResult());
}

TEST_P(MarcNoSeekDialog, PhrasesSpecialCharactersAndTheLengthLimit) {
  // Phrases are numbered by line from 0, so Ctrl+3 takes the fourth line, a$b.
  d.home.write("BM_ShortWord.ini", {"P0", "P1", "P2", "a$b"});
  auto dlg = open(0);
  ValueBox *box = dlg->txtValue[0];
  type(box, "abcdef");
  box->setSelection(1, 2);
  key(box, Qt::Key_3, Qt::ControlModifier);
  // The selection covers bc, and the phrase replaces it: a, then the three characters of the
  // phrase, then def. The $ is turned into the character given by g_intSubIdRep. The cursor ends
  // behind the phrase, at 1 + 3 = 4.
  EXPECT_EQ(box->text(), "aa" + QString(QChar(char16_t(g_intSubIdRep))) + "bdef");
  EXPECT_EQ(box->cursorPosition(), 4);
  EXPECT_TRUE(dlg->cmdSearch->isEnabled());
  // What the keys could type, they type nothing.
  const QString before = box->text();
  // Both events carry a printable text, # and 3, which a plain line edit might insert. The box has
  // to swallow them.
  key(box, Qt::Key_NumberSign, Qt::ControlModifier | Qt::ShiftModifier, "#");
  key(box, Qt::Key_3, Qt::AltModifier, "3");
  EXPECT_EQ(box->text(), before);
  // A 61st character is refused.
  box->clear();
  // Sent one at a time, because the limit is applied as keys arrive: 60 are taken and the last is
  // dropped.
  for (int i = 0; i < 61; ++i) type(box, "a");
  EXPECT_EQ(box->text(), QString(60, u'a'));

  // F8: the stand-in leaves the text; an installed dialog gets text and caret.
  box->setText("xyz");
  box->setCursorPosition(1);
  key(box, Qt::Key_F8);
  EXPECT_EQ(box->text(), "xyz");
  int caret = -1;
  // Box and character dialog talk through two globals. The box puts its text and caret there
  // before the call and takes the text back afterwards, so the insertion at 1 turns xyz into four
  // characters.
  orvelt::ui::setUniCharDialog([&](QWidget *) {
    caret = g_intUniCharSelStart;
    g_strUniCharText.insert(g_intUniCharSelStart, QChar(0xE9));
  });
  box->setCursorPosition(1);
  key(box, Qt::Key_F8);
  EXPECT_EQ(caret, 1);
  EXPECT_EQ(box->text(), QString("x") + QChar(0xE9) + "yz");
  EXPECT_FALSE(box->hasSelectedText());
  // The caret goes to the end of the new text, not behind the inserted character at position 2.
  EXPECT_EQ(box->cursorPosition(), 4);
}

TEST_P(MarcNoSeekDialog, SeveralLocationsThroughTheChooser) {
  auto dlg = open(0);
  dlg->sstCont->setCurrentIndex(1);
  const int several = dlg->cboLocation->count() - 1;
  dlg->cboLocation->setCurrentIndex(several);
  // The handler is called directly, whatever the state of the button. The last entry is chosen
  // while the list of locations is still empty, so there is nothing to search in.
  dlg->cmdSearch_Click();
  EXPECT_EQ(messages(), QStringList{u8("I:请选择馆藏地")});

  // The chooser: ticking nothing is refused, then two locations.
  choosePath(*dlg, 0, "05");
  // Path and value are changed on purpose, so that the reset of the rows after the chooser can be
  // seen below.
  type(dlg->txtValue[0], "X");
  ScriptedPrompter::instance().clear();
  // The first OK with nothing ticked must leave the chooser open. In the tree a location's node
  // has an L before its code, while the resulting list holds the bare codes, quoted and separated
  // by commas.
  onModal<frmMultiSelectLoca>([](frmMultiSelectLoca *c) {
    c->cmdOK_Click();
    EXPECT_TRUE(c->isVisible());
    for (const char *code : {"L01001", "L01003"}) c->node(code)->setCheckState(0, Qt::Checked);
    c->cmdOK_Click();
  });
  dlg->cboLocation_Click();
  EXPECT_EQ(messages(), QStringList{u8("E:请选择馆藏地")});
  EXPECT_EQ(dlg->strLocaList, "'01001','01003'");
  EXPECT_EQ(orvelt::getSetting("frmMarcNoSeek", "strLocaList"), "'01001','01003'");
  // Coming back reset the rows; the range rule decides the buttons.
  EXPECT_EQ(dlg->cboIndex[0]->currentIndex(), 0);
  EXPECT_TRUE(dlg->txtValue[0]->text().isEmpty());
  // The value cells are empty, but the second tab is in front. There a chosen location with two
  // empty range ends is enough.
  EXPECT_TRUE(dlg->cmdSearch->isEnabled());
  dlg->cmdSearch->click();
  EXPECT_EQ(hits(), numbers({123, 501}));

  // Cancelling the chooser keeps the list.
  auto next = open(0);
  EXPECT_EQ(next->strLocaList, "'01001','01003'");
  next->sstCont->setCurrentIndex(1);
  next->cboLocation->setCurrentIndex(several);
  onModal<frmMultiSelectLoca>([](frmMultiSelectLoca *c) {
    // The chooser opens with the stored list already ticked, so a user changes the earlier choice
    // and does not start from nothing.
    EXPECT_EQ(c->node("L01001")->checkState(0), Qt::Checked);
    EXPECT_EQ(c->node("L01002")->checkState(0), Qt::Unchecked);
    c->cmdCancel_Click();
  });
  next->cboLocation_Click();
  EXPECT_EQ(next->strLocaList, "'01001','01003'");
}

TEST_P(MarcNoSeekDialog, AStoredLocationListKeepsKnownCodesOnly) {
  // Of the three pieces between the commas just '01002' is a known code on its own. 01001 is known
  // too but comes with other text around it, and 99998 is no known location. The list holds quoted
  // SQL literals, so a piece has to be a complete code to stay.
  orvelt::saveSetting("frmMarcNoSeek", "strLocaList", "'01002',01001') OR ('1'='1,'99998'");
  auto dlg = open(0);
  EXPECT_EQ(dlg->strLocaList, "'01002'");
  dlg->sstCont->setCurrentIndex(1);
  dlg->cboLocation->setCurrentIndex(dlg->cboLocation->count() - 1);
  dlg->cmdSearch_Click();
  EXPECT_EQ(hits(), numbers({124, 500}));
}

TEST_P(MarcNoSeekDialog, ValueFilesAndRanges) {
  auto dlg = open(0);
  dlg->sstCont->setCurrentIndex(1);
  // 浏览 puts the chosen path in the box; cancelling changes nothing.
  const QString path = file("prop.txt", {"A050"});
  // The hook replaces the file dialog. Its return value is the chosen path, and an empty one, as
  // in the second hook below, means that the user cancelled.
  bookSearchHooks().chooseValueFile = [&](QWidget *, const QString &filter) {
    EXPECT_TRUE(filter.contains("*.iso"));
    return path;
  };
  dlg->cmdBrowse->click();
  EXPECT_EQ(dlg->txtFile->text(), path);
  bookSearchHooks().chooseValueFile = [](QWidget *, const QString &) { return QString(); };
  dlg->cmdBrowse->click();
  EXPECT_EQ(dlg->txtFile->text(), path);
  dlg->cboFile->setCurrentIndex(1);
  dlg->cmdSearch->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(hits(), numbers({124}));
  // The search must have ended its transaction by the time it returns. The same is checked below
  // for the search that fails on its file.
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());

  // An unreadable file is named; the dialog stays with no result.
  auto next = open(0);
  next->sstCont->setCurrentIndex(1);
  // The file was never created. The name must appear in the one message shown, and the failed
  // search must not pass for one without hits.
  next->txtFile->setText(dir.filePath("gone.txt"));
  next->cmdSearch->click();
  EXPECT_TRUE(next->isVisible());
  EXPECT_TRUE(noResult());
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_TRUE(ScriptedPrompter::instance().asked[0].request.text.contains("gone.txt"));
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());

  // A record-number range is searched and shown in ten digits.
  next->txtFile->clear();
  // The leading blank counts for the length rule, 3 against 3, so the button is on. The search
  // then trims and pads both ends to ten digits, and 12 to 345 takes in 123 and 124.
  next->txtBegin->setText(" 12");
  next->txtEnd->setText("345");
  ASSERT_TRUE(next->cmdSearch->isEnabled());
  next->intBookSeek();
  EXPECT_EQ(next->txtBegin->text(), "0000000012");
  EXPECT_EQ(next->txtEnd->text(), "0000000345");
  EXPECT_EQ(hits(), numbers({123, 124}));
  EXPECT_FALSE(next->cmdSearch->isEnabled());
}

TEST_P(MarcNoSeekDialog, TypePathsOfferTheirValuesAsAList) {
  // The two paths go into the global list before the dialog opens, because the combo boxes are
  // filled on loading. The end of the test cuts the list back by the same two.
  g_arrSearchPath << typSearchPath{"94", u8("MARC类型"), 0}
                  << typSearchPath{"95", u8("文献类型"), 2};
  auto dlg = open(0);
  choosePath(*dlg, 0, "94");
  EXPECT_FALSE(dlg->txtValue[0]->isVisible());
  ASSERT_TRUE(dlg->cboValue[0]->isVisible());
  EXPECT_EQ(dlg->cboValue[0]->itemText(1), "US");
  dlg->cboValue[0]->setCurrentIndex(1);
  // The signal is sent by hand, since setting the index does not emit activated. The handler
  // copies the choice into the hidden value cell, which is what the button rule looks at.
  emit dlg->cboValue[0]->activated(1);
  EXPECT_EQ(dlg->txtValue[0]->text(), "US");
  EXPECT_TRUE(dlg->cmdSearch->isEnabled());
  choosePath(*dlg, 1, "95");
  ASSERT_GT(dlg->cboValue[1]->count(), 0);
  dlg->cboValue[1]->setCurrentIndex(0);
  emit dlg->cboValue[1]->activated(0);
  const BookSeekConditions c = dlg->conditions();
  EXPECT_EQ(c.rows[0].code, "94");
  // The cell shows US, but the condition carries just the U.
  EXPECT_EQ(c.rows[0].typeValue, "U");
  EXPECT_EQ(c.rows[1].typeValue, g_arrDocType.text(0, 0));
  // The statement is built straight from the conditions, without running a search. The two paths
  // differ in their comparison, Like for 94 and an equals sign for 95, and the alias number is the
  // row.
  const QString sql = buildBookSeekStatement(c, SqlLiteralStyle::current()).sql;
  EXPECT_TRUE(sql.contains("idx0.marc_idx_grp = '94' AND  idx0.marc_idx_cont Like 'U'"))
      << sql.toStdString();
  EXPECT_TRUE(sql.contains("idx1.marc_idx_cont = '" + g_arrDocType.text(0, 0) + "'"));
  // Another path brings the value cell back.
  choosePath(*dlg, 0, "02");
  EXPECT_TRUE(dlg->txtValue[0]->isVisible());
  EXPECT_FALSE(dlg->cboValue[0]->isVisible());
  g_arrSearchPath.resize(g_arrSearchPath.size() - 2);
}

TEST_P(MarcNoSeekDialog, TheExportHandsTheStatementOnAndLeavesNoRecords) {
  QVector<OutputRequest> requests;
  qint64 listed = -1, fileValues = -1;
  // Both counts are taken inside the hook because the value list exists just while the export
  // runs. They start at -1, so a hook that was never called cannot look like an empty table.
  bookSearchHooks().showOutput = [&](const OutputRequest &r, QWidget *) {
    requests << r;
    // The list export of the data-export dialog fills the table from the
    // statement; the value list is still there.
    d.exec(
        "insert into tmp_marc_list(MARC号,题名,责任者,出版社,出版年,ISBN,索书号) select "
        "marc_rec_no,m_title,m_author,m_publisher,m_pub_year,m_isbn,m_call_no FROM marc  "
        "WHERE marc_rec_no in (" +
        r.strSelectSql + ")");
    listed = d.count("SELECT count(*) FROM tmp_marc_list");
    fileValues = d.count("SELECT count(*) FROM cont_tmp");
  };
  auto dlg = open(0);
  // open() does not go through subShowBookSearch, so the test asks for the export button itself.
  dlg->subShowOutputCommand();
  dlg->sstCont->setCurrentIndex(1);
  dlg->txtFile->setText(file("bar.txt", {"B001", "B050", "B100"}));
  // Entry 2 of the combo box arrives in the request as 3. That leaves 0 for an export without a
  // file, as the second export below shows.
  dlg->cboFile->setCurrentIndex(2);
  dlg->cboLocation->setCurrentIndex(2);  // the second of the worker's locations
  // Entry 2 of the combo box is location 1 of the list, because the first entry stands for no
  // limit.
  const QString location = g_arrUserLocation.text(0, 1);
  dlg->cmdOutput->click();
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].iOpenFileType, 3);
  EXPECT_EQ(requests[0].strLocaList, "'" + location + "'");
  EXPECT_EQ(requests[0].strSelectSql, g_strSQL);
  EXPECT_TRUE(requests[0].strSelectSql.contains("bar_code in (select text from cont_tmp)"));
  EXPECT_EQ(fileValues, 3);
  // The number of hits does not matter here. Any count from 0 up shows that the statement could be
  // used as a subquery in the insert.
  EXPECT_GE(listed, 0);
  EXPECT_FALSE(dlg->isVisible());
  // The opener finds a result, but one without records, so it neither opens a list nor takes the
  // export for a cancel.
  ASSERT_FALSE(noResult());
  EXPECT_EQ(g_varResultList.lngRecordCount, 0);
  EXPECT_FALSE(LIB_DB_Connection()->inTransaction());
  EXPECT_EQ(d.count("SELECT count(*) FROM cont_tmp"), 0);

  // The list is this connection's own.
  orvelt::db::Error e;
  // A second connection to the same database must fail to read the list table, which shows that
  // the table is temporary and private to the session.
  auto other = orvelt::db::Connection::open(d.db.dsn(), {}, {}, &e);
  ASSERT_TRUE(other);
  orvelt::db::Rows rows;
  EXPECT_FALSE(other->query("SELECT count(*) FROM tmp_marc_list", rows));

  // Again, by title and without a file: the table is made afresh; no hits
  // close the dialog after the message.
  auto again = open(0);
  again->subShowOutputCommand();
  type(again->txtValue[0], u8("中国"));
  again->cmdOutput->click();
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[1].iOpenFileType, 0);
  EXPECT_EQ(requests[1].strLocaList, "");
  // The same connection already has the table from the first export. Exactly 3 rows, for 123, 124
  // and 501, show that nothing of the earlier list is left in it.
  EXPECT_EQ(listed, 3);
  auto none = open(0);
  none->subShowOutputCommand();
  type(none->txtValue[0], u8("不存在"));
  none->cmdOutput->click();
  // Without hits the hook is not called. The dialog closes here, unlike after a plain search
  // without hits, which stays open for another try.
  EXPECT_EQ(requests.size(), 2);
  EXPECT_EQ(messages(), QStringList{u8("I:没有找到符合条件的记录。")});
  EXPECT_FALSE(none->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Backends, MarcNoSeekDialog,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

// Both tabs with the panel open. Set ORVELT_SCREENSHOT to a file prefix to
// keep pictures of them for a look by eye (run under Xvfb with
// QT_QPA_PLATFORM=xcb for real fonts and frames).
TEST(MarcNoSeekPictures, BothTabsWithThePanelOpen) {
  // Builds its own database and parameters, as a plain TEST has no fixture. One backend will do,
  // since the data play no part in the layout.
  SearchDatabase d(Backend::SQLite);
  ASSERT_TRUE(d.ready());
  ASSERT_EQ(intInitCataParam(0), 0);
  frmMarcNoSeek dlg;
  dlg.show();
  dlg.cmdAddition->click();
  type(dlg.txtValue[0], u8("中国"));
  QApplication::processEvents();
  const QString prefix = qEnvironmentVariable("ORVELT_SCREENSHOT");
  // Every row and the panel lie inside the window.
  for (QWidget *w : {static_cast<QWidget *>(dlg.txtValue[4]), static_cast<QWidget *>(dlg.cmdCancel),
                     static_cast<QWidget *>(dlg.dtpCataDate[1])}) {
    // The widgets sit at different depths, on a tab page or in the panel, so their own geometry is
    // relative to other parents. Mapping their corner to the dialog makes the rectangles
    // comparable.
    const QRect r(w->mapTo(&dlg, QPoint(0, 0)), w->size());
    EXPECT_TRUE(dlg.rect().contains(r)) << w->objectName().toStdString();
  }
  const QRect page = dlg.sstCont->currentWidget()->rect();
  // The window may be large enough while the tab page still cuts off the fifth row, so the page is
  // checked as well.
  EXPECT_TRUE(page.contains(dlg.txtValue[4]->geometry()));
  if (!prefix.isEmpty()) {
    EXPECT_TRUE(dlg.grab().save(prefix + "-index.png", "PNG"));
  }
  dlg.sstCont->setCurrentIndex(1);
  dlg.txtBatch->setText("B1");
  QApplication::processEvents();
  // Each tab gets its own file, named by adding to the prefix. Without the variable the test just
  // checks the layout.
  if (!prefix.isEmpty()) {
    EXPECT_TRUE(dlg.grab().save(prefix + "-batch.png", "PNG"));
  }
}

}  // namespace
