#pragma once
// What the record-window tests share: a main window of their own (an MDI
// area and recorded services), a suite database with records saved in it,
// and fixture loaders that fill a window as the load modes do.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <functional>
#include <memory>

#include "common/codetables.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/u8.h"
#include "common/ui/currentwindow.h"
#include "common/ui/mainwindowservices.h"
#include "common/windowglobals.h"
#include "common/windowregistry.h"
#include "marc/cataparam.h"
#include "marc/hitlist.h"
#include "marc/marcfixture.h"
#include "marc/marcidxparam.h"
#include "marc/marcsave.h"
#include "platform/settings.h"
#include "platform/ui/twips.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/open.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

namespace rwtest {

using orvelt::test::Backend;
using orvelt::test::ScriptedPrompter;

// A main window as the record window sees it: the MDI area it opens in,
// the selection it reports and the menu items it switches.
class FakeMain : public orvelt::ui::MainWindowServices {
 public:
  FakeMain() {
    window.setCentralWidget(area = new QMdiArea);
    window.resize(1400, 900);
    window.show();
    orvelt::ui::setMainWindowServices(this);
  }
  ~FakeMain() override {
    for (QMdiSubWindow *s : area->subWindowList()) delete s;
    orvelt::ui::setMainWindowServices(nullptr);
  }

  void SetStatus(short ID, const QString &strContent) override {
    statuses << QStringLiteral("%1:%2").arg(ID).arg(strContent);
    g_intStatusId = ID;
    g_strStatusText = strContent;
  }
  void SetStatusBar(const QString &) override {}
  QString GetHtml(const QString &) override { return {}; }
  QMdiArea *mdiArea() const override { return area; }
  void addWindow(QObject *window) override { orvelt::WindowRegistry::add(window); }
  bool blnMaxWindowsReached() override { return maxWindowsReached && maxWindowsReached(); }
  bool menuItemEnabled(const QString &key) const override { return menu.value(key); }
  void setMenuItemEnabled(const QString &key, bool enabled) override { menu[key] = enabled; }
  bool menuItemChecked(const QString &key) const override { return checked.value(key); }
  void setMenuItemChecked(const QString &key, bool on) override { checked[key] = on; }
  bool toolButtonEnabled(const QString &) const override { return false; }
  void setToolButtonEnabled(const QString &, bool) override {}

  QMainWindow window;
  QMdiArea *area = nullptr;
  QStringList statuses;
  QHash<QString, bool> menu;
  QHash<QString, bool> checked;
  // The window limit as a test sets it; none when empty.
  std::function<bool()> maxWindowsReached;
};

// Entries for a fixture loader: catalogue, store and authority entries
// hold their number only; file and Z39.50 entries their whole record.
inline typMarcRecord numberOnly(int kind, const QString &no) {
  typMarcRecord r;
  r.intKind = kind;
  r.strMarcNo = no;
  r.strMarcType.clear();
  r.strData.clear();
  return r;
}

inline typMarcRecord wholeRecord(int kind, const marctest::Fields &fields,
                                 const QString &type = QStringLiteral("C")) {
  typMarcRecord r = marctest::record(fields, 0, type);
  r.intKind = kind;
  r.strDocType = QStringLiteral("01");
  r.strUseFlag = QStringLiteral(" ");
  return r;
}

// A loader that lists the entries as the load modes do: header by the
// kind of the window, rows not yet written, then the fill.
inline std::function<int(frmMarcBrowse &)> fixtureLoader(QVector<typMarcRecord> entries,
                                                         int layout = 0) {
  return [entries, layout](frmMarcBrowse &w) {
    w.subSetListColumns(layout);
    w.m_arrMarc = entries;
    w.m_iMarcTotalNum = int(entries.size());
    w.m_arrMarcDeleted = QVector<bool>(entries.size(), false);
    w.m_iCurMarc = 0;
    w.subSetListRows(w.m_iMarcTotalNum);
    QPointer<frmMarcBrowse> self(&w);
    w.subFillListRows();
    if (!self || w.blnClosing()) return 0;
    return w.m_iMarcTotalNum;
  };
}

// The texts of the message boxes asked so far.
inline QStringList asked() {
  QStringList texts;
  for (const auto &a : ScriptedPrompter::instance().asked) texts << a.request.text;
  return texts;
}

// The display items and title fields of CNMARC records as the database
// gives them after login, for the tests that run without one.
inline void setCnDisplayItems() {
  g_arrTitleFieldCN = {QStringLiteral("200a"), QString()};
  const char *const fields[] = {"001",       "200a", "200f,701a,702a,711a,712a",
                                "606a,600a", "010a", "205a",
                                "905d",      "905d", "210c",
                                "690a",      "210d", "225a",
                                "010d"};
  auto &items = g_arrDisplayItem[0];
  items.clear();
  for (const char *f : fields) {
    typIdxGroup g;
    g.strFields = QString::fromLatin1(f);
    items << g;
  }
  items << typIdxGroup();
}

// Settings, hooks and prompter as each test wants them, put back after.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    auto s = orvelt::userSettings();
    s->clear();
    s->sync();
    setCnDisplayItems();
    orvelt::recordwindow::resetRecordWindowHooks();
    ScriptedPrompter::instance().clear();
    g_blnRetroMode = false;
    g_strStatusText.clear();
  }
  void TearDown() override {
    main.reset();
    orvelt::recordwindow::resetRecordWindowHooks();
    ScriptedPrompter::instance().clear();
    g_blnRetroMode = false;
    g_arrTitleFieldCN.clear();
    g_arrDisplayItem[0].clear();
  }
  frmMarcBrowse *open(QVector<typMarcRecord> entries, int layout = 0,
                      const QString &title = u8("【MARC】书目数据"), int loadMode = 0) {
    orvelt::recordwindow::recordWindowHooks().loaders[size_t(loadMode)] =
        fixtureLoader(std::move(entries), layout);
    orvelt::ui::RecordWindowRequest r;
    r.title = title;
    r.loadMode = loadMode;
    r.kind = layout == 1 ? 2 : 0;
    return qobject_cast<frmMarcBrowse *>(orvelt::recordwindow::openRecordWindow(r));
  }

  std::unique_ptr<FakeMain> main = std::make_unique<FakeMain>();
};

// The same with a suite database on each backend, its codes, messages and
// cataloguing parameters loaded, and a way to store records.
class WindowDbTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    auto s = orvelt::userSettings();
    s->clear();
    s->sync();
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intLoadBaseCodes(), 0);
    ASSERT_EQ(intInitCataParam(0), 0);
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    g_strWorkerNo = QStringLiteral("0007");
    g_strCatalogLevel = QStringLiteral("2");
    orvelt::recordwindow::resetRecordWindowHooks();
    ScriptedPrompter::instance().clear();
    g_blnRetroMode = false;
    main = std::make_unique<FakeMain>();
  }
  void TearDown() override {
    main.reset();
    orvelt::recordwindow::resetRecordWindowHooks();
    ScriptedPrompter::instance().clear();
    g_arrHitList.clear();
    db.reset();
    g_arrMsg = {};
    g_arrSysPara = {};
    g_arrPath.clear();
  }

  // Stores a catalogue (0), store (1) or authority (2) record; its number.
  QString store(int kind, const QString &title, const QString &callNo = QString()) {
    marctest::Fields f;
    if (kind == 2) {
      f = {{"200", " 0$a" + title}, {"686", "  $aG250"}};
    } else {
      f = {{"010", "  $a7-5013-0001-1"},
           {"200", "1 $a" + title + "$f" + u8("王五")},
           {"210", "  $a北京$c图书出版社$d2001"}};
      if (!callNo.isEmpty()) f.push_back({"905", "  $d" + callNo});
    }
    typMarcRecord r = marctest::record(f, 0, kind == 2 ? "c" : "C");
    r.intKind = kind;
    r.strDocType = kind == 2 ? QStringLiteral("00") : QStringLiteral("01");
    r.strUseFlag = QStringLiteral("3");
    EXPECT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
    return r.strMarcNo;
  }
  // The summary rows of catalogue records, as an opener loads them.
  static void loadHitList(const QStringList &numbers) {
    QStringList quoted;
    for (const QString &n : numbers) quoted << strSqlQuote(n);
    subLoadHitList(quoted.join(QLatin1Char(',')), 0);
  }
  frmMarcBrowse *open(QVector<typMarcRecord> entries, int layout = 0,
                      const QString &title = u8("【MARC】书目数据"), int loadMode = 0,
                      int kind = 0) {
    orvelt::recordwindow::recordWindowHooks().loaders[size_t(loadMode)] =
        fixtureLoader(std::move(entries), layout);
    orvelt::ui::RecordWindowRequest r;
    r.title = title;
    r.loadMode = loadMode;
    r.kind = kind;
    return qobject_cast<frmMarcBrowse *>(orvelt::recordwindow::openRecordWindow(r));
  }

  orvelt::test::TempHome home;
  std::unique_ptr<orvelt::test::TestDatabase> db;
  std::unique_ptr<FakeMain> main;
};

}  // namespace rwtest
