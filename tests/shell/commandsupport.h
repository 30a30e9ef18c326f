#pragma once
// What the tests of the main window's commands share: a main window with
// recorders in every neighbour that would open a window or a dialog, a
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
#include "shell/shellneighbours.h"
#include "support/scriptedprompter.h"

namespace cmdtest {

inline typSelectResult oneColumn(const char *name, const QStringList &values) {
  typSelectResult t;
  t.intFieldCount = 1;
  t.lngRecordCount = int(values.size());
  t.arrCell.append({QString::fromLatin1(name), DbTypeText});
  for (const QString &v : values) t.arrCell[0].append(v);
  return t;
}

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
  g_arrMsg = twoColumns("msg_id", "msg_content",
                        {{"ECM504", QString::fromUtf8("您没有使用该功能的权限（权限代码：%S）！")},
                         {"IBM001", QString::fromUtf8("没有找到符合条件的记录。")},
                         {"QCM005", QString::fromUtf8("确实要打印吗？")},
                         {"QCM500", QString::fromUtf8("确实要退出编目系统吗？")}});
}

inline void setRights(const QStringList &codes) {
  g_arrRights = oneColumn("modu_code", codes);
}

// Everything a command may open, recorded instead of shown.
struct Recorders {
  ~Recorders() {
    orvelt::ui::setFileDialogRunner({});
    orvelt::ui::setMarcKindChooser({});
  }
  QStringList log;
  QList<orvelt::ui::RecordWindowRequest> opened;
  QString templateFile;
  QString openFile;
  int openFilter = 0;
  QString kind;
  QStringList kindCaptions;
  typSelectResult searchHits;
  typMarcRecord clip;
  QString iso;
  bool clipGiven = false;
  bool reloginOk = false;
  QString startError;
  QWidget *openedWindow = nullptr;

  void install() {
    auto &n = orvelt::shell::neighbours();
    n.showBookSearch = [this](int kind, QWidget *) {
      log << QString("showBookSearch(%1)").arg(kind);
      g_varResultList = searchHits;
    };
    n.openRecordWindow = [this](const orvelt::ui::RecordWindowRequest &r) -> QWidget * {
      log << "open:" + r.title;
      opened << r;
      return openedWindow;
    };
    n.marcClipboard = [this]() -> typMarcRecord * { return clipGiven ? &clip : nullptr; };
    n.marcIsoText = [this] { return iso; };
    n.chooseTemplateFile = [this](QWidget *) {
      log << "chooseTemplateFile";
      return templateFile;
    };
    orvelt::ui::setFileDialogRunner(
        [this](QWidget *, const orvelt::ui::FileDialogRequest &r) {
          log << "chooseOpenFile:" + r.title + "|" + r.filter;
          orvelt::ui::FileDialogAnswer a;
          a.fileName = openFile;
          a.filterIndex = openFilter + 1;
          return a;
        });
    orvelt::ui::setMarcKindChooser([this](QWidget *, const QString &caption) {
      log << "chooseMarcKind";
      kindCaptions << caption;
      return kind;
    });
    n.showBookMarkDesign = [this](QWidget *) { log << "showBookMarkDesign"; };
    n.showCardBaseParam = [this](QWidget *) { log << "showCardBaseParam"; };
    n.showCardFieldParam = [this](QWidget *) { log << "showCardFieldParam"; };
    n.openClassManager = [this] { log << "openClassManager"; };
    n.openPressList = [this] { log << "openPressList"; };
    n.openWorkSpace = [this] { log << "openWorkSpace"; };
    n.openLocationSortWkr = [this](int t) { log << QStringLiteral("openLocationSortWkr(%1)").arg(t); };
    n.openAttachmentList = [this] { log << "openAttachmentList"; };
    n.openSubjectManager = [this] { log << "openSubjectManager"; };
    n.openCheckAuto = [this] { log << "openCheckAuto"; };
    n.openMarcInDate = [this] { log << "openMarcInDate"; };
    n.openStatJob = [this](QWidget *, const QString &head) { log << "openStatJob:" + head; };
    n.openLogSearch = [this](QWidget *, const QString &head) { log << "openLogSearch:" + head; };
    n.openLogStat = [this](QWidget *, const QString &head) { log << "openLogStat:" + head; };
    n.openUtf8MarcTrans = [this] { log << "openUtf8MarcTrans"; };
    n.openExtMarcTrans = [this] { log << "openExtMarcTrans"; };
    n.openMarcOut = [this] { log << "openMarcOut"; };
    n.subShowFindText = [this](QWidget *w) { log << "subShowFindText:" + w->objectName(); };
    n.openInternetBrowser = [this](const QString &a) { log << "browser:" + a; };
    n.openNetSearch = [this] { log << "openNetSearch"; };
    n.dataCentreSearch = [this](QWidget *, const QString &quick) {
      log << "dataCentreSearch:" + quick;
    };
    n.startDetached = [this](const QString &program, const QStringList &args) {
      log << "start:" + program + " " + args.join(' ');
      return startError;
    };
    n.menuRelogin = [this] {
      log << "menuRelogin";
      return reloginOk;
    };
  }
};

// A main window, shown, with the recorders in place and a worker "W1"
// holding the given rights.
struct CommandFixture : ::testing::Test {
  void SetUp() override {
    auto s = orvelt::userSettings();
    s->clear();
    s->sync();
    orvelt::shell::resetNeighbours();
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
    ASSERT_TRUE(fixed.open(QIODevice::WriteOnly));
    orvelt::settings().set(QStringLiteral("MarcFilePath"), fixedFile);
    w->show();
  }
  void TearDown() override {
    orvelt::test::ScriptedPrompter::instance().clear();
    orvelt::test::ScriptedPrompter::instance().answer(orvelt::AnswerOk);
    w->close();
    w.reset();
    orvelt::shell::resetNeighbours();
    orvelt::test::ScriptedPrompter::instance().clear();
    g_arrRights = typSelectResult();
    g_arrMsg = typSelectResult();
    g_blnRetroMode = false;
  }

  // Adds a child window to the main window's area and makes it the current one.
  QMdiSubWindow *addChild(QWidget *child) {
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

  Recorders rec;
  std::unique_ptr<frmMain> w;
  QTemporaryDir fixedDir;
  QString fixedFile;  // the fixed-browse file, empty
};

}  // namespace cmdtest
