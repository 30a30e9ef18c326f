// The browse toolbar's commands, the edit toolbar's upload targets, and the
// windows that follow an owner: the find by ISBN in a file window and the
// synchronisation after the owner's moves. Offscreen, with recorded hooks.

#include "recordwindowtest.h"

#include <QMenu>

#include "common/settingsregistry.h"
#include "common/ui/formhelpers.h"
#include "marc/marckeys.h"
#include "platform/secretstore.h"
#include "recordwindow/uploadmenu.h"

using namespace rwtest;
namespace rw = orvelt::recordwindow;

namespace {

typMarcRecord book(const QString &title, const QString &isbn, int kind = MarcKindFile,
                   const QString &type = "C") {
  return wholeRecord(kind, {{"001", "F" + title}, {"010", "  $a" + isbn}, {"200", "1 $a" + title}},
                     type);
}

// Every hook the browse toolbar reaches, recording what it was asked.
struct Recorder {
  QStringList calls;
  void install() {
    auto &h = rw::recordWindowHooks();
    h.holdingsKeyDown = [this](frmMarcBrowse &, int key, int shift) {
      calls << QStringLiteral("holdingsKeyDown %1 %2").arg(key).arg(shift);
    };
    h.callNoCheck = [this](frmMarcBrowse &) { calls << "callNoCheck"; };
    h.printMarcList = [this](frmMarcBrowse &) { calls << "printMarcList"; };
    h.z39AutoSearch = [this](frmMarcBrowse &) { calls << "z39AutoSearch"; };
    h.showAttachments = [this](frmMarcBrowse &) { calls << "showAttachments"; };
    h.uploadCalis = [this](frmMarcBrowse &, const QString &p) { calls << "uploadCalis " + p; };
    h.linkedSearch = [this](frmMarcBrowse &w) { calls << "linkedSearch " + w.windowTitle(); };
    h.bookSearch = [this](frmMarcBrowse &, int kind) {
      calls << QStringLiteral("bookSearch %1").arg(kind);
    };
    h.findSame = [this](frmMarcBrowse &, const rw::FindSameRequest &r) {
      calls << QStringLiteral("findSame %1").arg(r.m_MarcLibType);
    };
  }
};

using BrowseCommands = WindowTest;

TEST_F(BrowseCommands, EachKeyReachesItsCommand) {
  Recorder rec;
  rec.install();
  frmMarcBrowse *w = open({book("a", "1"), book("b", "2")});
  ASSERT_TRUE(w);
  struct Case {
    const char *key;
    QStringList calls;
    QStringList asked;
  };
  const Case cases[] = {
      {"AddItem", {"holdingsKeyDown 45 0"}, {}},
      {"DelItem", {"holdingsKeyDown 46 0"}, {}},
      {"Print", {"printMarcList"}, {}},
      {"CallNoCheck", {"callNoCheck"}, {}},
      {"Z39Auto", {"z39AutoSearch"}, {}},
      {"Attachment", {"showAttachments"}, {}},
      // A file record is in no table: neither deleted nor withdrawn, unasked.
      {"Delete", {}, {}},
      {"Off", {}, {}},
      // The repeated search and the duplicate check, through their windows.
      {"SearchAgain", {"bookSearch 0"}, {}},
      {"FindSame", {"findSame 0"}, {}},
      {"Stop", {}, {}},
      {"NoSuchKey", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    rec.calls.clear();
    ScriptedPrompter::instance().clear();
    w->tbBrowseWindow_ButtonClick(c.key);
    EXPECT_EQ(rec.calls, c.calls);
    EXPECT_EQ(asked(), c.asked);
  }
  // The toolbar's own click comes the same way.
  rec.calls.clear();
  w->tbBrowseWindow->button("Print")->action()->trigger();
  EXPECT_EQ(rec.calls, QStringList({"printMarcList"}));
}

TEST_F(BrowseCommands, AutomaticBrowsingLeavesOnlySlideAndProject) {
  Recorder rec;
  rec.install();
  frmMarcBrowse *w = open({book("a", "1", MarcKindBiblio), book("b", "2", MarcKindBiblio)});
  ASSERT_TRUE(w);
  w->tmrSlide->start(600000);
  for (const char *key : {"Next", "Delete", "Modify", "AddItem", "SheetMode", "Print", "End"}) {
    SCOPED_TRACE(key);
    w->tbBrowseWindow_ButtonClick(key);
    EXPECT_TRUE(rec.calls.isEmpty());
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_EQ(w->m_iCurMarc, 0);
    EXPECT_EQ(w->m_iMarcShowMode, 0);
    EXPECT_EQ(w->m_iEditMode, 0);
  }
  // Project still shows the holdings panel.
  w->tbBrowseWindow->button("Project")->setValue(1);
  w->tbBrowseWindow_ButtonClick("Project");
  EXPECT_TRUE(w->m_bMARC_BROWSE_ShowProject);
  w->tbBrowseWindow->button("Project")->setValue(0);
  w->tbBrowseWindow_ButtonClick("Project");
  EXPECT_FALSE(w->m_bMARC_BROWSE_ShowProject);
  // Slide is not dropped: it stops the browsing, and the toolbar acts again.
  w->tbBrowseWindow_ButtonClick("Slide");
  EXPECT_FALSE(w->tmrSlide->isActive());
  w->tbBrowseWindow_ButtonClick("Next");
  EXPECT_EQ(w->m_iCurMarc, 1);
  w->tbBrowseWindow_ButtonClick("Home");
  EXPECT_EQ(w->m_iCurMarc, 0);
}

TEST_F(BrowseCommands, SheetModeWaitsWhileTheWindowIsBusy) {
  frmMarcBrowse *w = open({book("a", "1"), book("b", "2")});
  ASSERT_TRUE(w);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  w->tbBrowseWindow_ButtonClick("SheetMode");
  EXPECT_EQ(w->m_iMarcShowMode, 0);
  QApplication::restoreOverrideCursor();
  w->tbBrowseWindow_ButtonClick("SheetMode");
  EXPECT_EQ(w->m_iMarcShowMode, 1);
}

// ---------------------------------------------------------------------------
// Upload targets

rw::typZ39Database database(const char *name, const char *type, const char *host = "h") {
  rw::typZ39Database d;
  d.strName = QString::fromLatin1(name);
  d.strAddress = QString::fromLatin1(host) + "/210";
  d.strUser = "u";
  d.strPassword = "pw-" + d.strName;
  d.strUploadType = QString::fromLatin1(type);
  d.strControlField = "001";
  return d;
}

QVector<rw::typZ39Server> targets() {
  rw::typZ39Server calis{
      "CALIS",
      {database("zh", "C"), database("en", "U"), database("all", "A"), database("none", "N")}};
  rw::typZ39Server nlc{"NLC",
                       {database("c1", "C"), database("c2", "C"), database("c3", "C"),
                        database("c4", "C"), database("u1", "U")}};
  return {calis, nlc};
}

QStringList captions(const QVector<rw::UploadMenuEntry> &e) {
  QStringList out;
  for (const auto &x : e) out << x.caption;
  return out;
}

TEST(UploadMenu, TargetsThatTakeTheRecordAtMostFiveWithTheDefaultsMarked) {
  const QString zh = rw::strUploadParameter(database("zh", "C"));
  EXPECT_EQ(zh, "h/210/zh/u/pw-zh/001");
  struct Case {
    const char *type;
    QStringList defaults;
    QStringList captions;
  };
  const Case cases[] = {
      // Six CNMARC targets: the first five in list order; "N" never.
      {"C", {zh}, {u8("CALIS-zh(默认)"), "CALIS-all", "NLC-c1", "NLC-c2", "NLC-c3"}},
      {"U", {}, {"CALIS-en", "CALIS-all", "NLC-u1"}},
      {"U", {"h/210/u1/u/pw-u1/001", zh}, {"CALIS-en", "CALIS-all", u8("NLC-u1(默认)")}},
      // The letter is compared as it is.
      {"c", {}, {"CALIS-all"}},
      {"", {}, {"CALIS-all"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    const auto entries = rw::uploadMenuEntries(targets(), c.type, c.defaults);
    EXPECT_EQ(captions(entries), c.captions);
    for (const auto &e : entries) EXPECT_TRUE(e.enabled);
  }
  const auto five = rw::uploadMenuEntries(targets(), "C", {});
  ASSERT_EQ(five.size(), 5);
  EXPECT_EQ(five[4].parameter, "h/210/c3/u/pw-c3/001");
  // Nothing takes the record, or there is no list: one disabled entry.
  for (const auto &list :
       {QVector<rw::typZ39Server>{}, QVector<rw::typZ39Server>{{"X", {database("n", "N")}}}}) {
    const auto none = rw::uploadMenuEntries(list, "C", {});
    ASSERT_EQ(none.size(), 1);
    EXPECT_FALSE(none[0].enabled);
    EXPECT_TRUE(none[0].parameter.isEmpty());
    EXPECT_EQ(none[0].caption, rw::strNoUploadTarget());
  }
}

// The upload menu's items as shown: caption (or "-" when hidden), enabled.
QStringList shownItems(frmMarcBrowse &w) {
  QStringList out;
  for (int i = 0; i < 5; ++i) {
    const auto *item =
        w.tbEditWindow->button("Upload")->menuItem(QStringLiteral("mnuUpload%1").arg(i));
    out << (item->isVisible() ? item->caption + (item->action->isEnabled() ? "" : " (off)")
                              : QStringLiteral("-"));
  }
  return out;
}

TEST_F(BrowseCommands, TheUploadMenuOffersTheShownRecordsTargetsAndUploadsToOne) {
  Recorder rec;
  rec.install();
  auto list = std::make_shared<QVector<rw::typZ39Server>>(targets());
  rw::recordWindowHooks().z39Targets = [list] { return *list; };
  // The default target, as the target dialog sets it: kept protected.
  orvelt::settings().setAndSave("BM_Z3950_Upload1", QString("h/210/u1/u/pw-u1/001"));
  const QString raw = orvelt::getSetting("Settings", "BM_Z3950_Upload1");
  EXPECT_TRUE(raw.startsWith(orvelt::kSecretPrefix));
  EXPECT_FALSE(raw.contains("pw-u1"));

  frmMarcBrowse *w = open({book("a", "1", MarcKindFile, "U"), book("b", "2", MarcKindFile, "C")});
  ASSERT_TRUE(w);
  // The menu is the shown record's when it opens.
  emit w->tbEditWindow->button("Upload")->menu()->aboutToShow();
  EXPECT_EQ(shownItems(*w), QStringList({"CALIS-en", "CALIS-all", u8("NLC-u1(默认)"), "-", "-"}));

  // Choosing a target uploads to it and rebuilds the menu.
  w->tbEditWindow->button("Upload")->menuItem("mnuUpload2")->action->trigger();
  EXPECT_EQ(rec.calls, QStringList({"uploadCalis h/210/u1/u/pw-u1/001"}));

  // Another record, another format: the choice rebuilds first.
  w->subShowRecordAt(2);
  rec.calls.clear();
  w->tbEditWindow_ButtonMenuClick("mnuUpload4");
  EXPECT_EQ(rec.calls, QStringList({"uploadCalis h/210/c3/u/pw-c3/001"}));
  EXPECT_EQ(shownItems(*w), QStringList({"CALIS-zh", "CALIS-all", "NLC-c1", "NLC-c2", "NLC-c3"}));

  // No target left: one disabled item, none of the old ones to choose.
  list->clear();
  rec.calls.clear();
  w->tbEditWindow_ButtonMenuClick("mnuUpload3");
  EXPECT_TRUE(rec.calls.isEmpty());
  EXPECT_EQ(shownItems(*w), QStringList({rw::strNoUploadTarget() + " (off)", "-", "-", "-", "-"}));
  w->tbEditWindow_ButtonMenuClick("mnuUpload0");
  EXPECT_TRUE(rec.calls.isEmpty());
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(w->tbEditWindow->button("Upload")
                    ->menuItem(QStringLiteral("mnuUpload%1").arg(i))
                    ->tag.isEmpty());
  // The batch audit is the editor's: it starts with the audit save of the
  // shown record, which asks for the audit right first.
  w->MARC_BROWSE_Edit();
  ScriptedPrompter::instance().clear();
  w->tbEditWindow_ButtonMenuClick("mnuAuditAll");
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains("2003")) << asked()[0].toStdString();
  orvelt::settings().set("BM_Z3950_Upload1", QString());
}

TEST_F(BrowseCommands, NoPasswordIsShownInTheMenuOrTheWindow) {
  rw::recordWindowHooks().z39Targets = [] { return targets(); };
  rw::recordWindowHooks().uploadCalis = [](frmMarcBrowse &, const QString &) {};
  frmMarcBrowse *w = open({book("a", "1")});
  ASSERT_TRUE(w);
  w->tbEditWindow_ButtonMenuClick("mnuUpload0");
  QStringList shown{w->windowTitle(), w->toolTip()};
  for (const auto &item : w->tbEditWindow->button("Upload")->menuItems())
    shown << item->caption << item->action->text() << item->action->toolTip()
          << item->action->statusTip() << item->action->whatsThis();
  for (const QString &s : shown) EXPECT_FALSE(s.contains("pw-")) << s.toStdString();
  // The unbuilt upload says so without the target.
  rw::resetRecordWindowHooks();
  ScriptedPrompter::instance().clear();
  w->Upload_CALIS("h/210/zh/u/pw-zh/001");
  ASSERT_EQ(asked().size(), 1);
  EXPECT_FALSE(asked()[0].contains("pw-"));
}

// ---------------------------------------------------------------------------
// The find by ISBN and the windows that follow

bool cream(const frmMarcBrowse &w) {
  return w.vsfBM->cellBackColor(1, 1) == QColor(255, 251, 240) &&
         w.vsfBM->palette().color(QPalette::Base) == QColor(255, 251, 240);
}
bool grey(const frmMarcBrowse &w) {
  return w.vsfBM->cellBackColor(2, 3) == QColor(192, 192, 192) &&
         w.vsfBM->palette().color(QPalette::Base) == QColor(192, 192, 192);
}

QVector<typMarcRecord> fileOfFive() {
  return {book("one", "7-111-11111-1"), book("two", "7-222-22222-2"),
          book("three", "7-222-22222-2"), book("four", "7-333-33333-3"),
          book("five", "7-222-22222-2")};
}

TEST_F(BrowseCommands, AFindShowsTheFirstOfItsHitsAndCountsThem) {
  frmMarcBrowse *w = open(fileOfFive());
  ASSERT_TRUE(w);
  const QString key = strNormalizeKey("7-222-22222-2");
  struct Case {
    const char *what;
    QString key;
    int hits;
    int shown;  // entry shown after the find
    bool found;
  };
  const Case cases[] = {
      {"three carriers", key, 3, 1, true},
      {"no carrier", strNormalizeKey("7-999-99999-9"), 0, 1, false},
      {"empty key", QString(), 0, 1, false},
      {"one carrier", strNormalizeKey("7-333-33333-3"), 1, 3, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    w->MARC_BROWSE_FindMarcFile(c.key);
    EXPECT_EQ(w->m_strFindKey, c.key);
    EXPECT_EQ(w->windowTitle(), u8("命中结果 %1 条").arg(c.hits));
    EXPECT_EQ(w->m_iCurMarc, c.shown);
    EXPECT_TRUE(c.found ? cream(*w) : grey(*w));
  }
  // Sorted by ISBN, the first hit is the first row of the sorted list.
  w->spdMarcLine_Click(8, 0);
  w->spdMarcLine_Click(8, 0);  // down: the carriers' rows in loaded order
  w->MARC_BROWSE_FindMarcFile(key);
  EXPECT_EQ(w->txtPointer->text(), "2");
  EXPECT_EQ(w->m_iCurMarc, 1);
  // A row whose ISBN changes is found by its new one.
  w->spdMarcLine->setTextMatrix(1, 8, "7-222-22222-2");
  w->MARC_BROWSE_FindMarcFile(key);
  EXPECT_EQ(w->windowTitle(), u8("命中结果 4 条"));
  EXPECT_EQ(w->txtPointer->text(), "1");
}

TEST_F(BrowseCommands, AFileWindowFollowsItsOwnerAndColoursItsOwnMoves) {
  QPointer<frmMarcBrowse> owner =
      open({book("o1", "7-222-22222-2"), book("o2", "7-333-33333-3"), book("o3", "7-000")}, 0,
           u8("【MARC】书目数据"));
  QPointer<frmMarcBrowse> file = open(fileOfFive(), 0, u8("【MARC】文件-f.iso"), 2);
  ASSERT_TRUE(owner && file);
  g_frmFileLinkOwner = owner;
  g_frmFileLinkWindow = file;
  struct Move {
    const char *what;
    frmMarcBrowse *mover;
    int row;
    int fileShows;
    bool fileCream;
  };
  const Move moves[] = {
      {"owner to o1", owner, 1, 1, true},   // "two", the first of three
      {"file to four", file, 4, 3, false},  // not the owner's ISBN
      {"file to five", file, 5, 4, true},   // the owner's ISBN again
      {"owner to o2", owner, 2, 3, true},   // "four"
      {"owner to o3", owner, 3, 3, false},  // no carrier: the file stays
  };
  for (const Move &m : moves) {
    SCOPED_TRACE(m.what);
    m.mover->subShowRecordAt(m.row);
    m.mover->subSyncLinkedWindows();
    EXPECT_EQ(file->m_iCurMarc, m.fileShows);
    EXPECT_TRUE(m.fileCream ? cream(*file) : grey(*file));
  }
  EXPECT_EQ(file->windowTitle(), u8("命中结果 0 条"));
  // A closed file window is no partner: the owner moves on alone.
  QPointer<QWidget> f(file.data());
  subUnloadForm(f);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(file);
  EXPECT_FALSE(g_frmFileLinkWindow);
  owner->subShowRecordAt(1);
  owner->subSyncLinkedWindows();
  EXPECT_EQ(owner->m_iCurMarc, 0);
}

TEST_F(BrowseCommands, TheZ39OwnerSearchesItsLinkedWindowAgain) {
  Recorder rec;
  rec.install();
  QPointer<frmMarcBrowse> owner = open({book("a", "1")}, 0, "owner");
  QPointer<frmMarcBrowse> linked = open({book("b", "2")}, 0, "linked");
  ASSERT_TRUE(owner && linked);
  owner->subSyncLinkedWindows();
  EXPECT_TRUE(rec.calls.isEmpty());
  g_frmZ39LinkOwner = owner;
  g_frmZ39LinkWindow = linked;
  linked->subSyncLinkedWindows();
  EXPECT_TRUE(rec.calls.isEmpty());
  owner->subSyncLinkedWindows();
  ASSERT_EQ(rec.calls.size(), 1);
  EXPECT_TRUE(rec.calls[0].startsWith("linkedSearch owner"));
  // The linked window gone, the owner searches nothing.
  QPointer<QWidget> l(linked.data());
  subUnloadForm(l);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  owner->subSyncLinkedWindows();
  EXPECT_EQ(rec.calls.size(), 1);
}

}  // namespace
