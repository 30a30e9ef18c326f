#pragma once
// What the tests of the main window's commands share: a main window with
// recorders in every service that would open a window or a dialog, a
// worker with chosen rights, and the record-window stand-in.

#include <gtest/gtest.h>

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include "common/dbresult.h"
#include "common/environment.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "common/ui/currentwindow.h"
#include "common/ui/filedialog.h"
#include "common/ui/marckindchooser.h"
#include "common/windowglobals.h"
#include "marc/marcrecord.h"
#include "platform/settings.h"
#include "shell/frmmain.h"
#include "shell/resetservices.h"
#include "support/scriptedprompter.h"

namespace cmdtest {

// The cells are kept by column: arrCell[0] carries the name and type, then one text per row. Two
// values give one field and two records.
inline typSelectResult oneColumn(const char *name, const QStringList &values) {
  typSelectResult t;
  t.intFieldCount = 1;
  t.lngRecordCount = int(values.size());
  t.arrCell.append({QString::fromLatin1(name), DbTypeText});
  for (const QString &v : values) t.arrCell[0].append(v);
  return t;
}

// Both columns grow in the same loop, so each has as many cells as lngRecordCount says.
inline typSelectResult twoColumns(const char *a, const char *b,
                                  const QList<QPair<QString, QString>> &rows) {
  typSelectResult t;
  t.intFieldCount = 2;
  t.lngRecordCount = int(rows.size());
  t.arrCell.append({QString::fromLatin1(a), DbTypeText});
  t.arrCell.append({QString::fromLatin1(b), DbTypeText});
  for (const auto &r : rows) {
    t.arrCell[0].append(r.first);
    t.arrCell[1].append(r.second);
  }
  return t;
}

// The messages the commands show, as the message table holds them.
inline void loadMessages() {
  // Replaces the whole table. The %S in ECM504 is the place for the code of the missing right.
  g_arrMsg = twoColumns("msg_id", "msg_content",
                        {{"ECM504", QString::fromUtf8("您没有使用该功能的权限（权限代码：%S）！")},
                         {"IBM001", QString::fromUtf8("没有找到符合条件的记录。")},
                         {"QCM005", QString::fromUtf8("确实要打印吗？")},
                         {"QCM500", QString::fromUtf8("确实要退出编目系统吗？")}});
}

// Replaces the rights held so far instead of adding to them; an empty list leaves the worker with
// none.
inline void setRights(const QStringList &codes) {
  g_arrRights = oneColumn("modu_code", codes);
}

// Everything a command may open, recorded instead of shown.
struct Recorders {
  // Both functions hold a pointer to this object and must not outlive it. The other services refer
  // to it as well and are not dropped here: whoever calls install() resets them with
  // resetShellServices() before this object goes.
  ~Recorders() {
    orvelt::ui::setFileDialogRunner({});
    orvelt::ui::setMarcKindChooser({});
  }
  // One entry per recorded call, in the order of the calls, whichever service it came through.
  QStringList log;
  QList<orvelt::ui::RecordWindowRequest> opened;
  QString templateFile;
  QString openFile;
  // Counts from 0, while the dialog's answer counts from 1.
  int openFilter = 0;
  QString kind;
  QStringList kindCaptions;
  typSelectResult searchHits;
  typMarcRecord clip;
  QString iso;
  // While this is false the commands get a null clipboard, whatever clip holds.
  bool clipGiven = false;
  bool reloginOk = false;
  QString startError;
  // Given back by openRecordWindow() as it is, null unless a test sets it. It is not owned here,
  // so the test keeps it alive.
  QWidget *openedWindow = nullptr;

  void install();
};

// The record windows' side, recorded.
class RecordWindowsRecorder : public orvelt::ui::NoRecordWindows {
 public:
  explicit RecordWindowsRecorder(Recorders &r) : rec(r) {}
  // The hits go back through the global g_varResultList, not as a return value. With searchHits
  // left alone, the search has found nothing.
  void showBookSearch(int kind, QWidget *) override {
    rec.log << QString("showBookSearch(%1)").arg(kind);
    g_varResultList = rec.searchHits;
  }
  // The log gets only the title; the whole request is kept in opened, where a test can check the
  // load mode and the result list.
  QWidget *openRecordWindow(const orvelt::ui::RecordWindowRequest &r) override {
    rec.log << "open:" + r.title;
    rec.opened << r;
    return rec.openedWindow;
  }
  // Points at the recorder's own record, so what a command writes through it can be read in clip
  // afterwards.
  typMarcRecord *marcClipboard() override { return rec.clipGiven ? &rec.clip : nullptr; }
  QString marcIsoText() override { return rec.iso; }
  void showCommonSearchSel(QWidget *) override { rec.log << "window:frmCommonSearchSel"; }

 private:
  Recorders &rec;
};

// Entries come in two forms, the name of the call or "window:" and a window's name. A test has to
// compare with the form used here.
class OptionsAndPrintingRecorder : public orvelt::ui::NoOptionsAndPrinting {
 public:
  explicit OptionsAndPrintingRecorder(Recorders &r) : rec(r) {}
  QString chooseTemplateFile(QWidget *) override {
    rec.log << "chooseTemplateFile";
    return rec.templateFile;
  }
  void showBookMarkDesign(QWidget *) override { rec.log << "showBookMarkDesign"; }
  void showCardBaseParam(QWidget *) override { rec.log << "showCardBaseParam"; }
  void showCardFieldParam(QWidget *) override { rec.log << "showCardFieldParam"; }
  void openPressList() override { rec.log << "openPressList"; }
  void openPrintQueue() override { rec.log << "window:frmPrintQueue"; }
  void showOptions(QWidget *) override { rec.log << "window:frmOption"; }
  void openMarcFieldSet() override { rec.log << "window:frmMarcFieldSet"; }
  void openSimpleBm() override { rec.log << "window:frmSimpleBm"; }

 private:
  Recorders &rec;
};

// Arguments that tell calls apart go into the entry: openLocationSortWkr with 2 is logged as
// "openLocationSortWkr(2)", and a heading follows a colon.
class BusinessWindowsRecorder : public orvelt::ui::NoBusinessWindows {
 public:
  explicit BusinessWindowsRecorder(Recorders &r) : rec(r) {}
  void openClassManager() override { rec.log << "openClassManager"; }
  void openWorkSpace() override { rec.log << "openWorkSpace"; }
  void openLocationSortWkr(int t) override {
    rec.log << QStringLiteral("openLocationSortWkr(%1)").arg(t);
  }
  // Gives the same "window:" form as the openers for one window. The second argument is not
  // recorded.
  void openChildWindow(const QString &window, const QString &) override {
    rec.log << "window:" + window;
  }
  void openAttachmentList() override { rec.log << "openAttachmentList"; }
  void openSubjectManager() override { rec.log << "openSubjectManager"; }
  void openCheckAuto() override { rec.log << "openCheckAuto"; }
  void openMarcInDate() override { rec.log << "openMarcInDate"; }
  void openStatJob(QWidget *, const QString &head) override { rec.log << "openStatJob:" + head; }
  void openLogSearch(QWidget *, const QString &head) override {
    rec.log << "openLogSearch:" + head;
  }
  void openLogStat(QWidget *, const QString &head) override { rec.log << "openLogStat:" + head; }
  void openUtf8MarcTrans() override { rec.log << "openUtf8MarcTrans"; }
  void openExtMarcTrans() override { rec.log << "openExtMarcTrans"; }
  void openMarcOut() override { rec.log << "openMarcOut"; }

 private:
  Recorders &rec;
};

class AidWindowsRecorder : public orvelt::ui::NoAidWindows {
 public:
  explicit AidWindowsRecorder(Recorders &r) : rec(r) {}
  // Reads the widget's object name, so a call without a widget would crash here.
  void subShowFindText(QWidget *w) override { rec.log << "subShowFindText:" + w->objectName(); }
  void showShortWord(QWidget *) override { rec.log << "window:frmShortWord"; }

 private:
  Recorders &rec;
};

class RemoteWindowsRecorder : public orvelt::ui::NoRemoteWindows {
 public:
  explicit RemoteWindowsRecorder(Recorders &r) : rec(r) {}
  void openInternetBrowser(const QString &a) override { rec.log << "browser:" + a; }
  void openNetSearch() override { rec.log << "openNetSearch"; }
  void dataCentreSearch(QWidget *, const QString &quick) override {
    rec.log << "dataCentreSearch:" + quick;
  }
  void openZ39AutoCond() override { rec.log << "window:frmZ39AutoCond"; }
  void showPaperSearch() override { rec.log << "window:frmPaperSearch"; }

 private:
  Recorders &rec;
};

// Built on the real desktop service: whatever is not overridden here still does its real work.
class DesktopRecorder : public orvelt::shell::SystemDesktop {
 public:
  explicit DesktopRecorder(Recorders &r) : rec(r) {}
  QString startDetached(const QString &program, const QStringList &args) override {
    // The space after the program is written even with no arguments: "prog" with "a" and "b" gives
    // "start:prog a b", alone it gives "start:prog " with the space at its end.
    rec.log << "start:" + program + " " + args.join(' ');
    return rec.startError;
  }
  bool menuRelogin() override {
    rec.log << "menuRelogin";
    return rec.reloginOk;
  }

 private:
  Recorders &rec;
};

// Stands after the recorder classes because make_unique needs them complete. The services keep the
// address of this object, so it must not be copied or moved away once installed.
inline void Recorders::install() {
  orvelt::ui::setRecordWindows(std::make_unique<RecordWindowsRecorder>(*this));
  orvelt::ui::setOptionsAndPrinting(std::make_unique<OptionsAndPrintingRecorder>(*this));
  orvelt::ui::setBusinessWindows(std::make_unique<BusinessWindowsRecorder>(*this));
  orvelt::ui::setAidWindows(std::make_unique<AidWindowsRecorder>(*this));
  orvelt::ui::setRemoteWindows(std::make_unique<RemoteWindowsRecorder>(*this));
  orvelt::shell::setDesktop(std::make_unique<DesktopRecorder>(*this));
  orvelt::ui::setFileDialogRunner([this](QWidget *, const orvelt::ui::FileDialogRequest &r) {
    log << "chooseOpenFile:" + r.title + "|" + r.filter;
    orvelt::ui::FileDialogAnswer a;
    a.fileName = openFile;
    // The first filter is 0 in openFilter and 1 in the answer.
    a.filterIndex = openFilter + 1;
    return a;
  });
  orvelt::ui::setMarcKindChooser([this](QWidget *, const QString &caption) {
    log << "chooseMarcKind";
    kindCaptions << caption;
    return kind;
  });
}

// A main window, shown, with the recorders in place and a worker "W1"
// holding the given rights.
struct CommandFixture : ::testing::Test {
  void SetUp() override {
    auto s = orvelt::userSettings();
    // Settings are stored outside the process's objects, so what an earlier test saved is removed
    // before the window is built.
    s->clear();
    s->sync();
    orvelt::test::resetShellServices();
    orvelt::test::ScriptedPrompter::instance().clear();
    loadMessages();
    g_strWorkerNo = QStringLiteral("W1");
    setRights({"2014", "2016", "2017", "2019", "2020", "2025"});
    g_blnRetroMode = false;
    g_varResultList = typSelectResult();
    rec.install();
    w = std::make_unique<frmMain>();
    w->pInitialize();
    orvelt::settings().set(QStringLiteral("MarcFileSelType"), 0);
    // The fixed file is there, as after the first file saved to it.
    fixedFile = fixedDir.filePath(QStringLiteral("fixed.iso"));
    QFile fixed(fixedFile);
    // Opening for writing creates the file, and it is closed empty at the end of SetUp. A failure
    // here still runs TearDown, which needs the window already built above.
    ASSERT_TRUE(fixed.open(QIODevice::WriteOnly));
    orvelt::settings().set(QStringLiteral("MarcFilePath"), fixedFile);
    w->show();
  }
  void TearDown() override {
    orvelt::test::ScriptedPrompter::instance().clear();
    // Answers the question asked on closing; without it the close has no prepared answer.
    orvelt::test::ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w->close();
    w.reset();
    orvelt::test::resetShellServices();
    orvelt::test::ScriptedPrompter::instance().clear();
    // The rights, the messages and the mode are globals of the program and would otherwise reach
    // the next test.
    g_arrRights = typSelectResult();
    g_arrMsg = typSelectResult();
    g_blnRetroMode = false;
  }

  // Adds a child window to the main window's area and makes it the current one.
  QMdiSubWindow *addChild(QWidget *child) {
    // The area owns the new subwindow and the child in it, so both go with the main window and the
    // pointer must not be used after that.
    QMdiSubWindow *sub = w->mdiArea()->addSubWindow(child);
    sub->show();
    w->mdiArea()->setActiveSubWindow(sub);
    return sub;
  }

  QStringList boxes() const {
    QStringList texts;
    for (const auto &a : orvelt::test::ScriptedPrompter::instance().asked) texts << a.request.text;
    return texts;
  }

  // Declared before the window so that it is destroyed after it.
  Recorders rec;
  std::unique_ptr<frmMain> w;
  // Removes the directory and the fixed file when the fixture goes.
  QTemporaryDir fixedDir;
  QString fixedFile;  // the fixed-browse file, empty
};

}  // namespace cmdtest
