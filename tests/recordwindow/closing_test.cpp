// Closing the record window offscreen: what it asks in each state, the
// widths and size it keeps, the linked windows it takes with it or lets
// go, the main window's menu, and a close put off while Z39.50 clients are
// still connected (but not at the program's end).

#include "recordwindowtest.h"

#include <QThread>
#include <QTimer>

#include "common/ui/formhelpers.h"
#include "common/windowglobals.h"
#include "marc/searchpath.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;

namespace {

// The title also makes the record number, "a" giving "Fa", so windows opened with different
// letters hold different records.
typMarcRecord fileRecord(const QString &title) {
  return wholeRecord(MarcKindFile, {{"001", "F" + title}, {"200", "1 $a" + title}});
}

// Closes the window as its close box does; true when it went.
bool closeBox(frmMarcBrowse *w) {
  // The QPointer turns null when the window is destroyed, so the result means deleted, not merely
  // hidden. The deferred delete has to be sent by hand, because no event loop runs between the
  // steps of a test.
  QPointer<frmMarcBrowse> p(w);
  w->outerWindow()->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return !p;
}

// A missing key reads as "unset". Tests also store that word themselves before a close, to see
// afterwards whether the close wrote the key.
QString stored(const char *key) {
  return orvelt::getSetting("Settings", QString::fromLatin1(key), "unset");
}

// Puts the window in edit state with the edit toolbar up, as the editor does.
void enterEditor(frmMarcBrowse *w, int state, bool modified) {
  // The state alone does not make a close ask about unsaved edits; the edit toolbar must be
  // showing too, so both are set here.
  w->m_iEditMode = state;
  w->tbBrowseWindow->hide();
  w->tbEditWindow->show();
  w->m_bModified = modified;
}

using Closing = WindowTest;

TEST_F(Closing, ABrowseWindowGoesAtOnceAndKeepsItsWidthsAndSize) {
  frmMarcBrowse *w = open({fileRecord("a")});
  ASSERT_TRUE(w);
  // Columns 4, 5 and 8 are stored as CallNoWidth, TitleWidth and ISBNWidth. Column 6, the author,
  // keeps the width it opened with and is read back below.
  w->setColWidthChars(4, 16);
  w->setColWidthChars(5, 33);
  w->setColWidthChars(8, 13.5);
  w->outerWindow()->resize(orvelt::ui::twipsToPixels(12000), orvelt::ui::twipsToPixels(7500));
  // Read back after the resize, because going from twips to whole pixels and back need not return
  // 12000 and 7500 exactly.
  const QString width = QString::number(w->outerWidthTwips());
  const QString height = QString::number(w->outerHeightTwips());
  const QString author = QString::number(w->colWidthChars(6));
  const QString isbn = QString::number(w->colWidthChars(8));  // 13.5 as pixels allow
  g_frmCallerMarc = w;
  g_strStatusText = "0000000001";
  g_intDupStrategyCount = 3;
  // One entry more than the count of 3: the close must blank the first three and leave the fourth
  // alone.
  g_arrDupStrategyUse = QStringList{"1", "2", "3", "kept beyond the count"};
  main->menu["mnuMarcBrowse"] = true;

  EXPECT_TRUE(closeBox(w));
  EXPECT_TRUE(asked().isEmpty());
  EXPECT_EQ(stored("CallNoWidth"), "16");
  EXPECT_EQ(stored("TitleWidth"), "33");
  EXPECT_EQ(stored("AuthorWidth"), author);
  EXPECT_EQ(stored("ISBNWidth"), isbn);
  EXPECT_NEAR(isbn.toDouble(), 13.5, 0.1);
  EXPECT_EQ(stored("MarcWindowWidth"), width);
  EXPECT_EQ(stored("MarcWindowHeight"), height);
  EXPECT_FALSE(g_frmCallerMarc);
  EXPECT_TRUE(g_strStatusText.isEmpty());
  EXPECT_EQ(g_arrDupStrategyUse, QStringList({"", "", "", "kept beyond the count"}));
  // The default of true makes a missing menu entry fail as well, so the close must have switched
  // it off explicitly.
  EXPECT_FALSE(main->menu.value("mnuMarcBrowse", true));
  // These are globals, so they are put back before the next window opens.
  g_intDupStrategyCount = 0;
  g_arrDupStrategyUse.clear();

  // The next window opens at the size the last one had.
  frmMarcBrowse *next = open({fileRecord("b")});
  ASSERT_TRUE(next);
  EXPECT_EQ(QString::number(next->outerWidthTwips()), width);
  EXPECT_NEAR(next->colWidthChars(5), 33, 0.1);
}

TEST_F(Closing, WhatEachStateAsksAndWhetherTheWindowGoes) {
  struct Case {
    const char *what;
    int state;
    bool editBar;
    bool modified;
    orvelt::PromptAnswer answer;
    QStringList asked;
    bool goes;
  };
  const QStringList discard = {"CM000"};  // WCM000 with no message table loaded
  const Case cases[] = {
      {"browsing", 0, false, false, orvelt::AnswerOk, {}, true},
      {"editing, unsaved, Cancel", 1, true, true, orvelt::AnswerCancel, discard, false},
      {"editing, unsaved, OK", 1, true, true, orvelt::AnswerOk, discard, true},
      {"editing, saved", 1, true, false, orvelt::AnswerOk, {}, true},
      {"editing without the edit toolbar", 1, false, true, orvelt::AnswerOk, {}, true},
      {"simple cataloguing", 2, true, true, orvelt::AnswerOk, {u8("请先退出简单编目!")}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    frmMarcBrowse *w = open({fileRecord("a")});
    ASSERT_TRUE(w);
    // Skipped for the browsing case, since enterEditor would swap the toolbars even for state 0.
    if (c.state != 0) enterEditor(w, c.state, c.modified);
    if (!c.editBar) {
      w->tbEditWindow->hide();
      w->tbBrowseWindow->show();
    }
    // A marker written after opening: a completed close overwrites it with the real width, a
    // refused one must leave it.
    orvelt::saveSetting("Settings", "TitleWidth", "unset");
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(c.answer);
    const bool went = closeBox(w);
    EXPECT_EQ(went, c.goes);
    EXPECT_EQ(asked(), c.asked);
    // A refused close keeps everything as it was, settings included.
    if (!went) {
      EXPECT_EQ(w->m_iEditMode, c.state);
      EXPECT_TRUE(w->m_bModified);
      EXPECT_EQ(stored("TitleWidth"), "unset");
      // Back to browsing, so that this second close asks nothing and the window does not stay
      // behind for the next case.
      w->m_iEditMode = 0;
      EXPECT_TRUE(closeBox(w));
    } else {
      EXPECT_NE(stored("TitleWidth"), "unset");
    }
  }
}

TEST_F(Closing, AMinimisedOrMaximisedWindowKeepsTheSavedSizeButSavesWidths) {
  for (const char *state : {"minimised", "maximised"}) {
    SCOPED_TRACE(state);
    frmMarcBrowse *w = open({fileRecord("a")});
    ASSERT_TRUE(w);
    // Stored after the window has opened, so these sizes do not shape it; they can only survive if
    // the close leaves them alone.
    orvelt::saveSetting("Settings", "MarcWindowWidth", "11111");
    orvelt::saveSetting("Settings", "MarcWindowHeight", "7777");
    orvelt::saveSetting("Settings", "TitleWidth", "unset");
    // Wrapped in QByteArray to compare the text; == on two char pointers would compare addresses.
    if (QByteArray(state) == "minimised")
      w->outerWindow()->showMinimized();
    else
      w->outerWindow()->showMaximized();
    EXPECT_TRUE(closeBox(w));
    EXPECT_EQ(stored("MarcWindowWidth"), "11111");
    EXPECT_EQ(stored("MarcWindowHeight"), "7777");
    EXPECT_NE(stored("TitleWidth"), "unset");
  }
}

TEST_F(Closing, AnOwnerTakesItsLinkedWindowsAndALinkedWindowOnlyLetsGo) {
  struct Case {
    const char *what;
    // Pointers to the global links themselves, so one body can set and check both the file pair
    // and the Z39.50 pair.
    QPointer<frmMarcBrowse> *owner;
    QPointer<frmMarcBrowse> *linked;
  };
  const Case cases[] = {
      {"file window", &g_frmFileLinkOwner, &g_frmFileLinkWindow},
      {"Z39.50 window", &g_frmZ39LinkOwner, &g_frmZ39LinkWindow},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The owner closes: its linked window goes with it.
    QPointer<frmMarcBrowse> owner = open({fileRecord("o")});
    QPointer<frmMarcBrowse> linked = open({fileRecord("l")});
    QPointer<frmMarcBrowse> other = open({fileRecord("x")});
    ASSERT_TRUE(owner && linked && other);
    *c.owner = owner;
    *c.linked = linked;
    EXPECT_TRUE(closeBox(owner));
    // Flushed once more before linked is read, so that a deletion still queued cannot make it look
    // alive.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(linked);
    EXPECT_TRUE(other);
    EXPECT_FALSE(*c.owner);
    EXPECT_FALSE(*c.linked);

    // The linked window closes: the owner stays, only the link goes.
    owner = open({fileRecord("o")});
    linked = open({fileRecord("l")});
    *c.owner = owner;
    *c.linked = linked;
    EXPECT_TRUE(closeBox(linked));
    EXPECT_TRUE(owner);
    EXPECT_EQ(c.owner->data(), owner.data());
    EXPECT_FALSE(*c.linked);
    // A window in neither role leaves the pair alone.
    *c.linked = other;
    // The window other, left from the first half, now holds the linked role, and third has none.
    // Closing third must change neither link; closing the owner afterwards takes other along,
    // which also clears up for the next pair.
    frmMarcBrowse *third = open({fileRecord("t")});
    EXPECT_TRUE(closeBox(third));
    EXPECT_EQ(c.owner->data(), owner.data());
    EXPECT_EQ(c.linked->data(), other.data());
    EXPECT_TRUE(closeBox(owner));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(other);
  }
}

TEST_F(Closing, AnOwnerWhoseLinkedWindowRefusesStillCloses) {
  QPointer<frmMarcBrowse> owner = open({fileRecord("o")});
  QPointer<frmMarcBrowse> linked = open({fileRecord("l")});
  ASSERT_TRUE(owner && linked);
  g_frmFileLinkOwner = owner;
  g_frmFileLinkWindow = linked;
  // Unsaved edits plus the Cancel below make the linked window refuse, and that refusal must not
  // hold the owner back.
  enterEditor(linked, 1, true);
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  EXPECT_TRUE(closeBox(owner));
  // The file window keeps its edits; nothing links it to the closed owner.
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->m_bModified);
  EXPECT_FALSE(g_frmFileLinkOwner);
  // Still in edit state, but with nothing unsaved the close goes through without a question.
  linked->m_bModified = false;
  EXPECT_TRUE(closeBox(linked));
  EXPECT_FALSE(g_frmFileLinkWindow);
}

TEST_F(Closing, AWindowWhoseLoadFailedLeavesTheRecordWindowMenuOn) {
  // A loader returning 0 makes the opening count as failed, yet the window still exists and has to
  // be closed. Unlike a normal close, this one must not switch the menu entry off.
  rw::recordWindowHooks().loaders[0] = [](frmMarcBrowse &) { return 0; };
  orvelt::ui::RecordWindowRequest r;
  r.title = u8("【MARC】书目数据");
  auto *failed = qobject_cast<frmMarcBrowse *>(rw::openRecordWindow(r));
  ASSERT_TRUE(failed);
  ASSERT_TRUE(failed->m_bLoadFailed);
  main->menu["mnuMarcBrowse"] = true;
  EXPECT_TRUE(closeBox(failed));
  EXPECT_TRUE(main->menu.value("mnuMarcBrowse"));
}

TEST_F(Closing, ConnectedClientsPutTheCloseOffUntilTheTimerFinishesIt) {
  struct Clients {
    // "0" is connected, "1" asked to close, "2" disconnected. The close hook moves 0 to 1 and the
    // timer hook moves 1 to 2.
    QStringList states = {"0", "2", "0"};  // two of three connected
    QStringList log;
  };
  // Shared and captured by value, so the state lives as long as the hooks that use it.
  auto clients = std::make_shared<Clients>();
  rw::recordWindowHooks().closeZ3950Clients = [clients](frmMarcBrowse &) {
    int asked = 0;
    for (int i = 0; i < clients->states.size(); ++i) {
      if (clients->states[i] != "0") continue;
      clients->states[i] = "1";
      clients->log << QStringLiteral("close %1").arg(i);
      ++asked;
    }
    // A count above zero puts the close off and starts the timer. On the second attempt no client
    // is at "0", so the count is 0 and the window may go.
    return asked;
  };
  rw::recordWindowHooks().closeTimer = [clients](frmMarcBrowse &w) {
    for (int i = 0; i < clients->states.size(); ++i)
      if (clients->states[i] == "1") {
        clients->states[i] = "2";
        clients->log << QStringLiteral("disconnect %1").arg(i);
      }
    QPointer<QWidget> me(&w);
    // Closes the window a second time, now that the clients are disconnected.
    subUnloadForm(me);
  };
  QPointer<frmMarcBrowse> w = open({fileRecord("a")});
  ASSERT_TRUE(w);
  main->menu["mnuMarcBrowse"] = true;
  g_strStatusText = "0000000001";
  EXPECT_FALSE(closeBox(w));
  ASSERT_TRUE(w);
  EXPECT_EQ(clients->log, QStringList({"close 0", "close 2"}));
  EXPECT_TRUE(w->tmrClose->isActive());
  EXPECT_EQ(w->tmrClose->interval(), 100);
  // The status and the menu are put right on the first attempt too.
  EXPECT_TRUE(g_strStatusText.isEmpty());
  EXPECT_FALSE(main->menu.value("mnuMarcBrowse", true));
  // About 100 ms later the timer finishes it; the second attempt asks none.
  for (int i = 0; i < 50 && w; ++i) {
    // processEvents lets the timer fire but does not deliver deferred deletes, hence the separate
    // flush. Fifty rounds with 10 ms of sleep give at least half a second for a 100 ms timer, and
    // the loop ends early once the window is gone.
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(10);
  }
  EXPECT_FALSE(w);
  EXPECT_EQ(clients->log, QStringList({"close 0", "close 2", "disconnect 0", "disconnect 2"}));
}

// The main window closing its children at the program's end: the clients
// asked to close are dropped at once and the window goes, so the main
// window can close in the same attempt.
TEST_F(Closing, AtTheProgramsEndConnectedClientsAreDroppedAndTheWindowGoesAtOnce) {
  QStringList log;
  int connected = 2;
  rw::recordWindowHooks().closeZ3950Clients = [&](frmMarcBrowse &) {
    log << QStringLiteral("close %1").arg(connected);
    // Two clients still connected: the same kind of answer that puts a close off in the test
    // above.
    return connected;
  };
  rw::recordWindowHooks().dropZ3950Clients = [&](frmMarcBrowse &) {
    log << QStringLiteral("drop");
    connected = 0;
  };
  QPointer<frmMarcBrowse> w = open({fileRecord("a")});
  ASSERT_TRUE(w);
  // This flag makes the difference: the clients are dropped within the same close instead of being
  // left to the timer. It is global, so it is reset right after the call.
  g_blnMainUnloading = true;
  main->area->closeAllSubWindows();
  g_blnMainUnloading = false;
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(w);
  EXPECT_TRUE(main->area->subWindowList().isEmpty());
  EXPECT_EQ(log, QStringList({"close 2", "drop"}));
  EXPECT_TRUE(asked().isEmpty());
  // The hooks above hold references to log and connected, which end with this test, so they are
  // replaced before it returns.
  rw::recordWindowHooks().closeZ3950Clients = [](frmMarcBrowse &) { return 0; };
  rw::recordWindowHooks().dropZ3950Clients = [](frmMarcBrowse &) {};
}

TEST_F(Closing, ClosingTheLinkedSearchClientsLeavesTheWindowOpen) {
  int calls = 0;
  rw::recordWindowHooks().closeZ3950Clients = [&calls](frmMarcBrowse &) {
    ++calls;
    // Not zero, so a real close would be put off here; the inactive timer below shows that
    // subCloseZ39 only asks the clients to close.
    return 2;
  };
  frmMarcBrowse *w = open({fileRecord("a")});
  ASSERT_TRUE(w);
  QMetaObject::invokeMethod(w, "subCloseZ39");
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(w->tmrClose->isActive());
  EXPECT_TRUE(w->isVisible());
  // Besides dropping the reference to calls, returning 0 lets a later close of this window go
  // through.
  rw::recordWindowHooks().closeZ3950Clients = [](frmMarcBrowse &) { return 0; };
}

TEST_F(Closing, TheAreaClosingAllWindowsStopsAtAnEditedOne) {
  frmMarcBrowse *plain = open({fileRecord("p")});
  frmMarcBrowse *edited = open({fileRecord("e")});
  ASSERT_TRUE(plain && edited);
  // Only this window has something to lose, so the single question must come from it, and Cancel
  // keeps it open while the plain one goes.
  enterEditor(edited, 1, true);
  ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
  main->area->closeAllSubWindows();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(main->area->subWindowList().size(), 1);
  EXPECT_EQ(main->area->subWindowList().first()->widget(), edited);
  EXPECT_EQ(asked(), QStringList({"CM000"}));
}

}  // namespace
