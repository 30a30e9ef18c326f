// Moving between records in the record window, offscreen: the eight moves
// at the list's ends and while busy, the unsaved-edit question, the number
// boxes and their keys, and automatic browsing.

#include "recordwindowtest.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include "common/settingsregistry.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;
using orvelt::ui::KeyedToolBar;

namespace {

QVector<typMarcRecord> records(int n) {
  QVector<typMarcRecord> out;
  for (int i = 1; i <= n; ++i) {
    typMarcRecord r = wholeRecord(MarcKindFile, {{"001", QStringLiteral("R%1").arg(i)},
                                                 {"200", QStringLiteral("1 $aT%1").arg(i)}});
    r.strUseFlag = i == 3 ? QStringLiteral("4") : QStringLiteral("3");
    out << r;
  }
  return out;
}

QString shown(frmMarcBrowse *w) {
  return w->editGrid().strGetGridData(2);
}

void press(QWidget *box, Qt::Key key, const QString &text = QString()) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(box, &down);
}

bool enabled(const KeyedToolBar *bar, const char *key) {
  return bar->button(QString::fromLatin1(key))->isEnabled();
}

class Navigation : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    orvelt::settings().set(QStringLiteral("SlidDelay"), 3);
  }
  void TearDown() override {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    WindowTest::TearDown();
  }
  frmMarcBrowse *window(int n = 5) {
    frmMarcBrowse *w = open(records(n));
    if (w) QObject::connect(w, &frmMarcBrowse::linkedWindowsSynced, [this] { ++synced; });
    return w;
  }
  // Editing, with Save and Audit as a fresh edit leaves them.
  void edit(frmMarcBrowse *w, bool modified) {
    w->MARC_BROWSE_Edit();
    if (modified) w->subSetEditToolState("Save", true);
  }
  int synced = 0;
};

TEST_F(Navigation, TheBrowseMovesAtTheEndsOfTheList) {
  frmMarcBrowse *w = window();
  ASSERT_TRUE(w);
  struct Step {
    const char *move;
    const char *before;  // the box before the move
    const char *after;
  };
  const Step steps[] = {
      {"GoHome", "1", "1"}, {"GoPrev", "1", "1"}, {"GoNext", "1", "2"}, {"GoPrev", "2", "1"},
      {"GoEnd", "2", "5"},  {"GoNext", "5", "5"}, {"GoEnd", "5", "5"},  {"GoHome", "4", "1"},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(std::string(s.move) + " from " + s.before);
    w->txtPointer->setText(s.before);
    w->subShowRecordAt(w->txtPointer->text().toInt());
    synced = 0;
    ASSERT_TRUE(QMetaObject::invokeMethod(w, s.move));
    EXPECT_EQ(w->txtPointer->text(), s.after);
    EXPECT_EQ(w->txtPointerEdit->text(), s.after);
    EXPECT_EQ(shown(w), "R" + QString::fromLatin1(s.after));
    // Linked windows follow after every move, also one that stayed.
    EXPECT_EQ(synced, 1);
  }
}

TEST_F(Navigation, EditMovesAskBeforeGivingUpEditsAndResetSaveAndAudit) {
  frmMarcBrowse *w = window();
  ASSERT_TRUE(w);
  struct Case {
    const char *name;
    const char *move;
    const char *from;
    bool modified;
    orvelt::PromptAnswer answer;
    const char *to;
    bool stillModified;
    bool save;  // Save after the move
  };
  const Case cases[] = {
      {"next, nothing edited", "GoNextEdit", "1", false, orvelt::AnswerOk, "2", false, true},
      {"next onto the audited record", "GoNextEdit", "2", false, orvelt::AnswerOk, "3", false,
       false},
      {"Cancel keeps the edits", "GoNextEdit", "1", true, orvelt::AnswerCancel, "1", true, true},
      {"OK moves on", "GoPrevEdit", "2", true, orvelt::AnswerOk, "1", false, true},
      {"next at the end after OK", "GoNextEdit", "5", true, orvelt::AnswerOk, "5", false, true},
      {"previous at the start", "GoPrevEdit", "1", false, orvelt::AnswerOk, "1", false, true},
      {"home", "GoHomeEdit", "4", true, orvelt::AnswerOk, "1", false, true},
      {"end", "GoEndEdit", "2", false, orvelt::AnswerOk, "5", false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    w->txtPointer->setText(c.from);
    w->subShowRecordAt(w->txtPointer->text().toInt());
    edit(w, c.modified);
    // Edits in the grid, as the editor makes them.
    w->editGrid().subSetGridData(3, u8("编辑中"));
    w->subSetEditToolState("SaveEditBrowse", false);
    w->subSetEditToolState("AuditEditBrowse", false);
    // The grid's edit marks the record edited; each case says whether it is.
    EXPECT_TRUE(w->m_bModified);
    w->m_bModified = c.modified;
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(c.answer);
    synced = 0;
    ASSERT_TRUE(QMetaObject::invokeMethod(w, c.move));
    EXPECT_EQ(asked(), c.modified ? QStringList{u8("CM000")} : QStringList());
    EXPECT_EQ(w->txtPointerEdit->text(), c.to);
    EXPECT_EQ(w->m_bModified, c.stillModified);
    const bool cancelled = c.answer == orvelt::AnswerCancel && c.modified;
    EXPECT_EQ(synced, cancelled ? 0 : 1);
    if (cancelled) {
      EXPECT_EQ(w->editGrid().strGetGridData(3), u8("编辑中"));
      EXPECT_FALSE(enabled(w->tbEditWindow, "Save"));
      continue;
    }
    // The record moved to is shown, or at the edge the edits stay on screen.
    const bool moved = QLatin1String(c.from) != QLatin1String(c.to) ||
                       QLatin1String(c.move) == QLatin1String("GoHomeEdit");
    if (moved) {
      EXPECT_EQ(shown(w), "R" + QString::fromLatin1(c.to));
    } else {
      EXPECT_EQ(w->editGrid().strGetGridData(3), u8("编辑中"));
    }
    EXPECT_EQ(enabled(w->tbEditWindow, "Save"), c.save);
    EXPECT_TRUE(enabled(w->tbEditWindow, "Audit"));
    EXPECT_FALSE(w->m_bModified);
    w->m_bModified = false;
  }
}

TEST_F(Navigation, BusyDropsEveryMoveButHome) {
  frmMarcBrowse *w = window();
  ASSERT_TRUE(w);
  w->txtPointer->setText("3");
  w->subShowRecordAt(3);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ASSERT_TRUE(frmMarcBrowse::blnBusy());
  for (const char *move : {"GoNext", "GoPrev", "GoEnd", "GoNextEdit", "GoPrevEdit", "GoEndEdit"}) {
    SCOPED_TRACE(move);
    synced = 0;
    QMetaObject::invokeMethod(w, move);
    EXPECT_EQ(w->txtPointer->text(), "3");
    EXPECT_EQ(synced, 0);
  }
  // Enter in a number box too.
  w->txtPointer->setText("5");
  press(w->txtPointer, Qt::Key_Return, "\r");
  EXPECT_EQ(shown(w), "R3");
  w->GoHome();
  EXPECT_EQ(shown(w), "R1");
  QApplication::restoreOverrideCursor();
  EXPECT_FALSE(frmMarcBrowse::blnBusy());
  w->GoNext();
  EXPECT_EQ(shown(w), "R2");
}

TEST_F(Navigation, TheNumberBoxesTakeDigitsAndEnterShowsThatPosition) {
  frmMarcBrowse *w = window(25);
  ASSERT_TRUE(w);
  for (QLineEdit *box : {w->txtPointer, w->txtPointerEdit}) {
    SCOPED_TRACE(box->objectName().toStdString());
    QLineEdit *other = box == w->txtPointer ? w->txtPointerEdit : w->txtPointer;
    struct Case {
      const char *typed;
      const char *shows;
    };
    for (const Case &c : {Case{"0", "1"}, Case{"", "1"}, Case{"7", "7"}, Case{"26", "25"},
                          Case{"9999", "25"}, Case{"12", "12"}}) {
      SCOPED_TRACE(c.typed);
      box->clear();
      for (const char *p = c.typed; *p; ++p)
        press(box, Qt::Key(Qt::Key_0 + (*p - '0')), QString(QChar(*p)));
      EXPECT_EQ(box->text(), c.typed);
      synced = 0;
      press(box, Qt::Key_Return, "\r");
      EXPECT_EQ(box->text(), c.shows);
      EXPECT_EQ(other->text(), c.shows);
      EXPECT_EQ(shown(w), "R" + QString::fromLatin1(c.shows));
      EXPECT_EQ(synced, 1);
    }
    // Letters, blanks and signs never appear; Backspace works.
    box->setText("12");
    box->end(false);
    for (const char *t : {"a", "Z", " ", "-", "+", "。"})
      press(box, Qt::Key_A, QString::fromUtf8(t));
    EXPECT_EQ(box->text(), "12");
    press(box, Qt::Key_Backspace, "\b");
    EXPECT_EQ(box->text(), "1");
    // Nor does what an input method commits.
    QInputMethodEvent commit;
    commit.setCommitString(u8("十二"));
    QApplication::sendEvent(box, &commit);
    EXPECT_EQ(box->text(), "1");
  }
}

TEST_F(Navigation, AutomaticBrowsingAtItsPaceToTheEndAndBeyond) {
  frmMarcBrowse *w = window(3);
  ASSERT_TRUE(w);
  struct Pace {
    int setting;
    int ms;
  };
  for (const Pace &p : {Pace{3, 3000}, Pace{0, 1000}, Pace{40, 40000}, Pace{500, 99000}}) {
    SCOPED_TRACE(p.setting);
    orvelt::settings().set(QStringLiteral("SlidDelay"), p.setting);
    w->tbBrowseWindow_ButtonClick("Slide");
    EXPECT_TRUE(w->tmrSlide->isActive());
    EXPECT_EQ(w->tmrSlide->interval(), p.ms);
    EXPECT_EQ(w->tbBrowseWindow->button("Slide")->picture(), "Pause");
    w->tbBrowseWindow_ButtonClick("Slide");
    EXPECT_FALSE(w->tmrSlide->isActive());
    EXPECT_EQ(w->tbBrowseWindow->button("Slide")->picture(), "Slide");
  }

  orvelt::settings().set(QStringLiteral("SlidDelay"), 3);
  w->GoHome();
  w->Slide();
  // While it runs the toolbar takes Slide and Project only.
  w->tbBrowseWindow_ButtonClick("Next");
  EXPECT_EQ(shown(w), "R1");
  for (const char *expected : {"R2", "R3", "R3", "R3"}) {
    w->tmrSlide_Timer();
    EXPECT_EQ(shown(w), expected);
  }
  EXPECT_TRUE(w->tmrSlide->isActive());
  // The main window's moves are not blocked.
  w->GoHome();
  EXPECT_EQ(shown(w), "R1");
  w->Slide();
  EXPECT_FALSE(w->tmrSlide->isActive());
}

TEST_F(Navigation, AutomaticBrowsingWhileEditing) {
  frmMarcBrowse *w = window(3);
  ASSERT_TRUE(w);
  edit(w, true);
  // SlideEdit asks first; Cancel leaves it stopped.
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  w->tbEditWindow_ButtonClick("Slide");
  EXPECT_FALSE(w->tmrSlide->isActive());
  EXPECT_TRUE(w->m_bModified);
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->tbEditWindow_ButtonClick("Slide");
  ASSERT_TRUE(w->tmrSlide->isActive());
  EXPECT_EQ(w->tbEditWindow->button("Slide")->picture(), "Pause");
  EXPECT_EQ(w->tbBrowseWindow->button("Slide")->picture(), "Slide");
  EXPECT_FALSE(w->m_bModified);

  // Each tick with unsaved edits asks: Cancel keeps the record, OK moves on.
  ScriptedPrompter::instance().clear();
  w->subSetEditToolState("Save", true);
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  w->tmrSlide_Timer();
  EXPECT_EQ(shown(w), "R1");
  EXPECT_TRUE(w->m_bModified);
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->tmrSlide_Timer();
  EXPECT_EQ(shown(w), "R2");
  EXPECT_EQ(asked().size(), 2);
  // At the end the ticks keep resetting Save and Audit; the audited record
  // keeps only the audit save.
  w->tmrSlide_Timer();
  EXPECT_EQ(shown(w), "R3");
  EXPECT_FALSE(enabled(w->tbEditWindow, "Save"));
  w->subSetEditToolState("SaveEditBrowse", true);
  w->subSetEditToolState("AuditEditBrowse", false);
  w->tmrSlide_Timer();
  EXPECT_EQ(shown(w), "R3");
  EXPECT_FALSE(enabled(w->tbEditWindow, "Save"));
  EXPECT_TRUE(enabled(w->tbEditWindow, "Audit"));
  EXPECT_TRUE(w->tmrSlide->isActive());
  w->SlideEdit();
  EXPECT_FALSE(w->tmrSlide->isActive());
}

// A prompter whose question is answered only after another automatic-browse
// tick came in, as the timer goes on while a box waits.
class TickWhileAsking : public orvelt::Prompter {
 public:
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &) override {
    ++asks;
    if (window && asks == 1) window->tmrSlide_Timer();
    return orvelt::AnswerOk;
  }
  QString askText(const QString &, const QString &, const QString &, bool *ok) override {
    *ok = false;
    return {};
  }
  frmMarcBrowse *window = nullptr;
  int asks = 0;
};

TEST_F(Navigation, ATickWhileAnotherAsksIsLetGo) {
  frmMarcBrowse *w = window(4);
  ASSERT_TRUE(w);
  edit(w, true);
  TickWhileAsking prompter;
  prompter.window = w;
  orvelt::setPrompter(&prompter);
  w->tmrSlide_Timer();
  ScriptedPrompter::instance().install();
  EXPECT_EQ(prompter.asks, 1);
  EXPECT_EQ(shown(w), "R2");
  // The next tick runs again.
  w->tmrSlide_Timer();
  EXPECT_EQ(shown(w), "R3");
}

TEST_F(Navigation, TheMovesByNameFollowTheVisibleToolbar) {
  frmMarcBrowse *w = window(3);
  ASSERT_TRUE(w);
  // What the main window's 下一条 does: the browse move while browsing ...
  auto next = [w] {
    const auto *bar = w->findChild<QWidget *>("tbBrowseWindow");
    QMetaObject::invokeMethod(w, !bar->isHidden() ? "GoNext" : "GoNextEdit");
  };
  next();
  EXPECT_EQ(shown(w), "R2");
  // ... and the edit move, with its question, while editing.
  edit(w, true);
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  next();
  EXPECT_EQ(asked().size(), 1);
  EXPECT_EQ(shown(w), "R2");
}

}  // namespace
