// The main window's commands: forwarding to the active record window, the
// right checks, the window limit, the confirmation before printing, one
// instance per child window, and each key of the menus running its rule or
// naming the window that is not there yet.

#include <QApplication>
#include <QLabel>

#include "commandsupport.h"
#include "common/db.h"
#include "common/windowregistry.h"
#include "fakerecordwindow.h"

using cmdtest::CommandFixture;
using orvelt::test::ScriptedPrompter;

namespace {

using Commands = CommandFixture;

// Every forwarding key of the record-window and edit menus, with the call
// it makes (the phrase editor is no forwarding command).
const std::pair<const char *, const char *> kForwarded[] = {
    {"mnuMarcBrowseSearchAgain", "MARC_BROWSE_SearchAgain()"},
    {"mnuMarcBrowseFindSame", "MARC_BROWSE_FindSame(0)"},
    {"mnuMarcEditFindAsord", "MARC_BROWSE_FindSame(1)"},
    {"mnuMarcBrowseShowCard", "MARC_BROWSE_ShowCard()"},
    {"PrintCard", "MARC_BROWSE_ShowCard()"},
    {"mnuMarcBrowsePrintBookMark", "MARC_BROWSE_PrintBookMark()"},
    {"PrintBookMark", "MARC_BROWSE_PrintBookMark()"},
    {"mnuMarcBrowseAddFile", "MARC_BROWSE_strAddMarcFile()"},
    {"mnuMarcSaveToFile", "MarcSaveToFile()"},
    {"mnuMarcEditSaveTemplate", "MARC_EDIT_iSaveTemplate()"},
    {"mnuMarcBrowsePrintCardsAll", "MARC_BROWSE_PrintCards(0)"},
    {"mnuMarcBrowsePrintCardsSel", "MARC_BROWSE_PrintCards(1)"},
    {"mnuMarcBrowseSaveAll", "MARC_BROWSE_SaveMarcFile(0)"},
    {"mnuMarcBrowseSaveSel", "MARC_BROWSE_SaveMarcFile(1)"},
    {"mnuMarcBrowseSaveISBNAll", "MARC_BROWSE_SaveISBN(0)"},
    {"mnuMarcBrowseSaveISBNSel", "MARC_BROWSE_SaveISBN(1)"},
    {"mnuMarcBrowseAddWorkSpaceAll", "MARC_BROWSE_AddWorkSpace(0)"},
    {"mnuMarcBrowseAddWorkSpaceSel", "MARC_BROWSE_AddWorkSpace(1)"},
    {"mnuMarcBrowseAddWorkSpaceOne", "MARC_BROWSE_AddOneToWorkSpace(1)"},
    {"mnuMarcEditWorkList", "MARC_EDIT_PrintWorkList()"},
    {"PrintMarc", "MARC_EDIT_PrintWorkList()"},
    {"mnuMarcEditGotoField", "MARC_EDIT_GotoField()"},
    {"mnuMarcEditSelField", "MARC_EDIT_Select()"},
    {"mnuMarcEditInsertField", "MARC_EDIT_InsertFieldBlank()"},
    {"mnuMarcEditDeleteField", "MARC_EDIT_DeleteFields(0)"},
    {"mnuMarcEditSortField", "MARC_EDIT_Sort()"},
    {"mnuMarcEditCheckMarc", "MARC_EDIT_bCheck(0)"},
    {"mnuMarcEditCrit", "MARC_EDIT_ShowAuth()"},
    {"mnuMarcEditSave", "subSave()"},
    {"mnuMarcEditAuditSave", "iSaveAudit()"},
    {"mnuEditUndo", "Undo()"},
    {"mnuEditCut", "MARC_EDIT_iCutClipBoard()"},
    {"mnuEditCopy", "MARC_EDIT_iCopyClipboard()"},
    {"mnuEditPaste", "MARC_EDIT_iPasteClipboard(0)"},
    {"mnuSelectAll", "SelectAll()"},
    {"mnuDeselectAll", "DeselectAll()"},
    {"mnuFileMarcCamera", "MARC_BROWSE_CopyMarcToClipboard()"},
    {"mnuMarcEditPasteMarc", "MARC_EDIT_PasteMarc()"},
};

// Toolbar buttons come in through tbToolBar_ButtonClick and not through cmdBar_ItemClick, so they
// have a table of their own. PrintCard and PrintBookMark stand in both tables because both ways in
// must know them.
const char *const kToolbarForwarded[][2] = {
    {"Cut", "MARC_EDIT_iCutClipBoard()"},
    {"Copy", "MARC_EDIT_iCopyClipboard()"},
    {"mPaste", "MARC_EDIT_iPasteClipboard(0)"},
    {"Undo", "Undo()"},
    {"MarcCamera", "MARC_BROWSE_CopyMarcToClipboard()"},
    {"MarcPaste", "MARC_EDIT_PasteMarc()"},
    {"PrintCard", "MARC_BROWSE_ShowCard()"},
    {"PrintBookMark", "MARC_BROWSE_PrintBookMark()"},
    {"mPrint", "MARC_EDIT_PrintWorkList()"},
};

}  // namespace

TEST_F(Commands, ForwardingWithoutARecordWindowDoesNothingSilently) {
  // An arbitrary value that must survive: it shows that no command has stored an answer when there
  // was no record window to give one.
  g_intDbRet = 7;
  auto runAll = [&] {
    for (const auto &[key, call] : kForwarded) w->cmdBar_ItemClick(QString::fromLatin1(key));
    for (const auto &k : kToolbarForwarded) w->tbToolBar_ButtonClick(QString::fromLatin1(k[0]));
    // These two procedures have no key in either table, so they are called directly.
    w->mnuMarcBrowseAddMarc_Click();
    w->mnuMarcBrowseAddBookMark_Click();
  };
  runAll();  // no child window at all
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  EXPECT_FALSE(w->toolButtonEnabled("MarcPaste"));
  EXPECT_EQ(g_intDbRet, 7);

  // A child that is not a record window, with commands of the same names.
  auto *other = new FakeRecordWindow;
  // The fake offers all the commands of a record window and only its object name is changed. The
  // main window must therefore go by the name, and not by whether a child happens to have a
  // fitting command.
  other->setObjectName("frmClsMan");
  addChild(other);
  runAll();
  EXPECT_TRUE(other->calls.isEmpty());
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  EXPECT_FALSE(w->toolButtonEnabled("MarcPaste"));
  EXPECT_EQ(g_intDbRet, 7);
  // Nothing reached the recorded services either, so the commands really stopped and did not take
  // another way.
  EXPECT_TRUE(rec.log.isEmpty());
}

TEST_F(Commands, EachForwardingKeyCallsItsCommandWithItsArgument) {
  auto *fake = new FakeRecordWindow;
  addChild(fake);
  for (const auto &[key, call] : kForwarded) {
    SCOPED_TRACE(key);
    fake->calls.clear();
    ScriptedPrompter::instance().clear();
    // Queued for every key, so that the loop needs no special case for those that print.
    ScriptedPrompter::instance().answer(orvelt::AnswerOk);  // the print confirmation
    w->cmdBar_ItemClick(QString::fromLatin1(key));
    // The whole list is compared, not just searched. A key that calls its command twice, calls a
    // second one, or passes the wrong argument, such as PrintCards(0) for the selected cards,
    // fails here.
    EXPECT_EQ(fake->calls, QStringList{QString::fromLatin1(call)});
  }
  for (const auto &k : kToolbarForwarded) {
    SCOPED_TRACE(k[0]);
    fake->calls.clear();
    w->tbToolBar_ButtonClick(QString::fromLatin1(k[0]));
    EXPECT_EQ(fake->calls, QStringList{QString::fromLatin1(k[1])});
  }
  fake->calls.clear();
  w->mnuMarcBrowseAddMarc_Click();
  w->mnuMarcBrowseAddBookMark_Click();
  // The list also fixes the order, one entry for each procedure in the order they were run.
  EXPECT_EQ(fake->calls, (QStringList{"MARC_BROWSE_AddMarc()", "MARC_BROWSE_AddBookMark()"}));
  // Printing asks first; only printing does.
  ScriptedPrompter::instance().clear();
  ScriptedPrompter::instance().answer(orvelt::AnswerOk);
  w->cmdBar_ItemClick("mnuMarcBrowsePrintCardsSel");
  // An ASSERT and not an EXPECT, since the next check reads the first entry and needs it to be
  // there.
  ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
  EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.text,
            QString::fromUtf8("确实要打印吗？"));
}

TEST_F(Commands, CancelAtThePrintQuestionPrintsNothing) {
  auto *fake = new FakeRecordWindow;
  addChild(fake);
  for (const char *key : {"mnuMarcBrowsePrintCardsAll", "mnuMarcBrowsePrintCardsSel"}) {
    ScriptedPrompter::instance().clear();
    ScriptedPrompter::instance().answer(orvelt::AnswerCancel);
    w->cmdBar_ItemClick(key);
    EXPECT_EQ(ScriptedPrompter::instance().asked.size(), 1) << key;
  }
  // The calls are not cleared between the two keys, so one check after the loop covers both.
  EXPECT_TRUE(fake->calls.isEmpty());
}

TEST_F(Commands, AuditSaveKeepsTheAnswerAndCopyEnablesPaste) {
  auto *fake = new FakeRecordWindow;
  addChild(fake);
  // The fake returns this value from its commands. g_intDbRet starts at 5, which is neither of the
  // answers used here, so the -1 and the later 0 can only have come from the audit save.
  fake->answer = -1;
  g_intDbRet = 5;
  w->cmdBar_ItemClick("mnuMarcEditAuditSave");
  EXPECT_EQ(g_intDbRet, -1);
  fake->answer = 0;
  w->cmdBar_ItemClick("mnuMarcEditAuditSave");
  EXPECT_EQ(g_intDbRet, 0);
  // A copy that failed leaves the paste button off; one that worked turns it on.
  fake->answer = -1;
  // The failing copy has to come first: once a copy has worked the button is on, and a failure
  // could no longer be told from it. The failing one goes through the menu key and the working one
  // through the toolbar, so both ways in are covered.
  w->cmdBar_ItemClick("mnuFileMarcCamera");
  EXPECT_FALSE(w->toolButtonEnabled("MarcPaste"));
  fake->answer = 0;
  w->tbToolBar_ButtonClick("MarcCamera");
  EXPECT_TRUE(w->toolButtonEnabled("MarcPaste"));
}

TEST_F(Commands, RefusedRightsShowTheCodeAndOpenNothing) {
  // With an empty set of rights, every command that asks for one must refuse.
  cmdtest::setRights({});
  // Each key stands with the code of the right it needs, and the whole message is compared. A
  // command that checks the wrong right fails, even though it refuses.
  const std::pair<const char *, const char *> cases[] = {
      {"mnuFileCleanTransferDoc", "2019"},
      {"mnuFilePress", "2025"},
      {"mnuFileCreateItem", "2020"},
  };
  for (const auto &[key, code] : cases) {
    SCOPED_TRACE(key);
    ScriptedPrompter::instance().clear();
    w->cmdBar_ItemClick(key);
    ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
    EXPECT_EQ(ScriptedPrompter::instance().asked[0].request.text,
              QString::fromUtf8("您没有使用该功能的权限（权限代码：%1）！").arg(code));
  }
  // These are run as procedures and not by key, hence the member pointers. Only the code is looked
  // for in their message.
  const std::pair<void (frmMain::*)(), const char *> hidden[] = {
      {&frmMain::mnuFileBookMarkDesign_Click, "2017"},
      {&frmMain::mnuFilePrintBookMark_Click, "2014"},
      {&frmMain::mnuCardBaseParam_Click, "2016"},
  };
  for (const auto &[proc, code] : hidden) {
    SCOPED_TRACE(code);
    ScriptedPrompter::instance().clear();
    (w.get()->*proc)();
    ASSERT_EQ(ScriptedPrompter::instance().asked.size(), 1);
    EXPECT_TRUE(ScriptedPrompter::instance().asked[0].request.text.contains(code));
  }
  // One check for both loops: a refused command must stop before it reaches any service that would
  // open something.
  EXPECT_TRUE(rec.log.isEmpty());
}

TEST_F(Commands, OverTheWindowLimitOnlyTheMarkedOpenersRefuse) {
  std::vector<std::unique_ptr<QObject>> loaded;
  // Stops at one window above the limit: with a limit of 10 it would leave 11 registered. Windows
  // that the fixture has already registered count towards this, so the number of objects added
  // here can vary.
  while (orvelt::WindowRegistry::count() <= orvelt::WindowRegistry::kMaxWindows) {
    loaded.push_back(std::make_unique<QObject>());
    orvelt::WindowRegistry::add(loaded.back().get());
  }
  const QString limit = QString::fromUtf8("已经达到最大窗口数");
  // The search result and the record kind are set before the refused commands run. An opener that
  // slipped past the limit would then get far enough to leave its mark in rec.log.
  rec.searchHits = cmdtest::oneColumn("marc_rec_no", {"0000000001"});
  rec.kind = "C";
  // Refused: the bibliographic search and the choice of search targets.
  for (const char *key : {"mnuFileMarcSearch", "mnuInternetStartZ3950"}) {
    ScriptedPrompter::instance().clear();
    w->cmdBar_ItemClick(key);
    EXPECT_EQ(boxes(), QStringList{limit}) << key;
  }
  // The toolbar's way to the search is held to the same limit. Its message is not compared, only
  // that no service was called.
  w->tbToolBar_ButtonClick("SearchMarc");
  EXPECT_TRUE(rec.log.isEmpty());
  // Not refused: the authority search, the file openers, the child windows.
  ScriptedPrompter::instance().clear();
  w->cmdBar_ItemClick("mnuFileMarcAUSearch");
  w->cmdBar_ItemClick("mnuFileSpecBrowse");
  // Set only now, because the command before it takes its path from the MarcFilePath setting and
  // not from a file dialog. The two openings in the log below can so be told apart by their paths.
  rec.openFile = "/tmp/a.iso";
  w->cmdBar_ItemClick("mnuOpenMarcFile");
  w->cmdBar_ItemClick("mnuFileWorkSpace");
  // The log shows the four commands one after another: the search opens its hits as authority
  // records, the setting's file is opened after the choice of kind, the chosen file goes through
  // dialog, kind and opening, and the work space opens at once.
  EXPECT_EQ(rec.log, (QStringList{"showBookSearch(2)", "open:【MARC】规范记录", "chooseMarcKind",
                                  "open:【MARC】文件-" + orvelt::settings().text("MarcFilePath"),
                                  "chooseOpenFile:打开MARC文件(请注意选择适当的编码)|"
                                  "GBK编码文件(*.*)|*.*|Unicode编码文件(*.*)|*.*|"
                                  "MARC-8编码USMARC文件(*.*)|*.*|Latin-1编码USMARC文件(*.*)|*.*",
                                  "chooseMarcKind", "open:【MARC】文件-/tmp/a.iso",
                                  "openWorkSpace"}));
  EXPECT_TRUE(boxes().isEmpty());
  // The registry was given plain pointers while the vector owns the objects. They are taken out
  // here, before the vector destroys them at the end of the test.
  for (auto &o : loaded) orvelt::WindowRegistry::remove(o.get());
}

TEST_F(Commands, AnOpenChildComesToTheFrontUnchanged) {
  // The text serves as a mark: if the command built a new window or filled this one again, "kept"
  // would be gone.
  auto *batches = new QLabel("kept");
  batches->setObjectName("frmMoveBatch");
  QMdiSubWindow *sub = addChild(batches);
  // A second child takes the front place. Without it the first would be current already, and
  // bringing it forward would prove nothing; the ASSERT below makes sure of that.
  addChild(new FakeRecordWindow);
  ASSERT_NE(w->mdiArea()->currentSubWindow(), sub);
  w->cmdBar_ItemClick("mnuFileMoveBatch");
  EXPECT_EQ(w->mdiArea()->currentSubWindow(), sub);
  EXPECT_EQ(batches->text(), "kept");
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
  // The hand-over window takes its caption from the command that brings it.
  auto *transfer = new QLabel;
  transfer->setObjectName("frmTransferDoc");
  addChild(transfer);
  // Two commands share the one window frmTransferDoc. Each must set the caption anew, or the
  // window would keep the name of the task it was last opened for.
  w->mnuFilePrintBookMark_Click();
  EXPECT_EQ(transfer->windowTitle(), QString::fromUtf8("按交接批次打印书标"));
  w->cmdBar_ItemClick("mnuFileTransferDoc");
  EXPECT_EQ(transfer->windowTitle(), QString::fromUtf8("交接批次"));
  EXPECT_TRUE(ScriptedPrompter::instance().asked.isEmpty());
}

TEST_F(Commands, ThePhraseEditorActsOnTheActiveChildOrNone) {
  // Points at something first, so that the null afterwards shows that the command cleared it and
  // not that it had never been set.
  g_frmCurMarc = w.get();
  w->cmdBar_ItemClick("mnuEditShortWord");
  EXPECT_TRUE(g_frmCurMarc.isNull());
  // No child named frmShortWord is open, so the single entry is the request to open it.
  ASSERT_EQ(rec.log.size(), 1);
  EXPECT_TRUE(rec.log[0].contains("frmShortWord"));
  auto *fake = new FakeRecordWindow;
  addChild(fake);
  // Now there is an active child, and the toolbar button must aim the editor at it. This also
  // covers the second way to the same command.
  w->tbToolBar_ButtonClick("ShortWord");
  EXPECT_EQ(g_frmCurMarc.data(), fake);
}

TEST_F(Commands, TheCardWindowClosesBeforeACardIsShown) {
  auto *fake = new FakeRecordWindow;
  auto *card = new QWidget(nullptr, Qt::Window);
  card->setObjectName("frmCardDesign");
  // Makes closing delete the card window, which the QPointer below can then notice.
  card->setAttribute(Qt::WA_DeleteOnClose);
  card->show();
  QPointer<QWidget> cardRef(card);
  addChild(fake);
  w->cmdBar_ItemClick("mnuMarcBrowseShowCard");
  // Deletion on close is only posted as an event and would wait for the event loop, which does not
  // run here. Sending it by hand makes the pointer null before it is checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(cardRef.isNull());
  EXPECT_EQ(fake->calls, QStringList{"MARC_BROWSE_ShowCard()"});
}

// Tables 1 to 9 of the menus: each key runs its rule (a call of the record
// window, a service, a message of its own) or opens its window by name.
TEST_F(Commands, EveryKeyOfTheMenusRunsItsRuleOrNamesItsWindow) {
  // Needed because some of the keys, such as mnuFileDuplicate and mnuFileCreateItem, are passed on
  // to the active record window and would do nothing without one.
  auto *fake = new FakeRecordWindow;
  addChild(fake);
  const auto byName = [](const char *window) {
    return QStringLiteral("window:") + QString::fromLatin1(window);
  };
  // Each text is a part of the one outcome expected, not the whole of it. Those that end in a
  // colon, such as "browser:", leave open what follows. The dialogs and searches get no prepared
  // answers in this test, so mnuFileSpecBrowse ends at chooseMarcKind, where a chosen kind would
  // lead on to a second entry.
  const std::pair<const char *, QString> keys[] = {
      // 文件
      {"mnuFileNewTemplate", "chooseTemplateFile"},
      {"mnuFileDuplicate", "MARC_BROWSE_CreateMarcStringUnicode()"},
      {"mnuFileSpecBrowse", "chooseMarcKind"},
      {"mnuFileMarcSearch", "showBookSearch(0)"},
      {"mnuFileMarcAUSearch", "showBookSearch(2)"},
      {"mnuOpenMarcFile", "chooseOpenFile:"},
      {"mnuPaper", "Paper_CN.ini"},
      {"mnuUTF8MarcTrans", "openUtf8MarcTrans"},
      {"mnuFileTransferDoc", byName("frmTransferDoc")},
      {"mnuFileMoveBatch", byName("frmMoveBatch")},
      {"mnuFileCleanTransferDoc", byName("frmExportTransfer")},
      {"mnuFileWorkSpace", "openWorkSpace"},
      {"mnuViewArray", byName("frmPrintQueue")},
      {"mnuFileClassMan", "openClassManager"},
      {"mnuFileClassIO", byName("frmClsMaxIO")},
      {"mnuFilePress", "openPressList"},
      {"mnuSubjectMan", "openSubjectManager"},
      {"mnuCheckAuto", "openCheckAuto"},
      {"mnuMissingProp", byName("frmMissingProp")},
      {"mnuAttachmentList", "openAttachmentList"},
      {"mnuFileCreateItem", "CheckCreateItem()"},
      {"mnuFileMarcTrans", "openExtMarcTrans"},
      {"mnuMarcOut", "openMarcOut"},
      {"mnuLogin", "menuRelogin"},
      // 网络功能, 统计
      {"mnuInternetStartZ3950", byName("frmCommonSearchSel")},
      {"mnuInternetStartBrowse", "browser:"},
      {"mnuInternetDelUpload", QString::fromUtf8("确定删除不成功记录？")},
      {"mnuMarcIndate", "openMarcInDate"},
      {"mnuStatJob", "openStatJob:2%"},
      {"mnuLogSearch", "openLogSearch:1"},
      {"mnuLogStat", "openLogStat:1"},
      // 编辑, 系统选项
      {"mnuEditShortWord", byName("frmShortWord")},
      {"mnuViewOptions", byName("frmOption")},
      {"mnuZ39AutoCond", byName("frmZ39AutoCond")},
      {"mnuMARCFieldSet", byName("frmMarcFieldSet")},
      {"mnuSMFieldSet", byName("frmSimpleBm")},
      {"mnuLocationSort", "openLocationSortWkr(1)"},
      // 工具: the find dialog aimed at the main window itself.
      {"mnuFindText", "subShowFindText:frmMain"},
      // Keys without a menu item.
      {"mnuFileNetSearch", "openNetSearch"},
      {"OrVeltSearch", "dataCentreSearch:"},
  };
  // A global that outlives the test, so it is set back at the end.
  g_blnUnicodeDb = true;
  for (const auto &[key, needle] : keys) {
    SCOPED_TRACE(key);
    // All three sources are emptied before each key, or the outcome of the key before would be
    // counted again.
    fake->calls.clear();
    rec.log.clear();
    ScriptedPrompter::instance().clear();
    w->cmdBar_ItemClick(QString::fromLatin1(key));
    // Joins everything a key can leave behind: calls of the record window, services and message
    // boxes. For mnuInternetDelUpload the one entry is a question, for mnuFileDuplicate a call,
    // for mnuPaper a service or a box naming the file.
    const QStringList outcome = fake->calls + rec.log + boxes();
    // Exactly one entry is allowed. None means that the key is not known or does nothing, and two
    // mean that it runs its rule and something else besides.
    ASSERT_EQ(outcome.size(), 1) << outcome.join(" / ").toStdString();
    EXPECT_TRUE(outcome[0].contains(needle)) << outcome[0].toStdString();
  }
  // Keys that change no window and say nothing.
  for (const char *key :
       {"mnuViewBookMark", "mnuMarcClsTJ", "mnuWindowCascade", "mnuWindowTileHorizontal",
        "mnuWindowTileVertical", "mnuWindowArrangeIcons"}) {
    fake->calls.clear();
    rec.log.clear();
    ScriptedPrompter::instance().clear();
    w->cmdBar_ItemClick(key);
    // The window commands may move the children about, but they must not call the record window, a
    // service or a message.
    EXPECT_TRUE((fake->calls + rec.log + boxes()).isEmpty()) << key;
  }
  // The procedures of the hidden standard menu and those no menu reaches.
  const std::pair<std::function<void()>, QString> procedures[] = {
      {[&] { w->mnuCardBaseParam_Click(); }, "showCardBaseParam"},
      {[&] { w->mnuCardFieldParam_Click(); }, "showCardFieldParam"},
      {[&] { w->mnuFileBookMarkDesign_Click(); }, "showBookMarkDesign"},
      {[&] { w->mnuFilePrintBookMark_Click(); }, byName("frmTransferDoc")},
      {[&] { w->mnuHelpChat_Click(); }, "start:"},
      {[&] { w->mnuHelpContents_Click(); }, QString::fromUtf8("无法显示帮助目录")},
      {[&] { w->mnuHelpSearch_Click(); }, QString::fromUtf8("无法显示帮助目录")},
      {[&] { w->mnuFileMarcAsordSearch_Click(); }, "showBookSearch(1)"},
      {[&] { w->mnuOpenHelperMarcFile_Click("/tmp/x.iso", 1); }, "chooseMarcKind"},
  };
  // The procedures are wrapped in functions because one of them takes arguments. They are held to
  // the same rule as the keys: one outcome, containing the expected text.
  for (const auto &[run, needle] : procedures) {
    SCOPED_TRACE(needle.toStdString());
    fake->calls.clear();
    rec.log.clear();
    ScriptedPrompter::instance().clear();
    run();
    const QStringList outcome = fake->calls + rec.log + boxes();
    ASSERT_EQ(outcome.size(), 1) << outcome.join(" / ").toStdString();
    EXPECT_TRUE(outcome[0].contains(needle)) << outcome[0].toStdString();
  }
  // Sets the flag back to false, so that tests run later in the same program do not find it
  // switched on.
  g_blnUnicodeDb = false;
}
