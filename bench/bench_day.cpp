// The cataloguer's day, timed step by step on a catalogue of 100,000
// records (ORVELT_BENCH_RECORDS sets another size, 10,000 or more, such as
// 1000000): the real program started on a new suite database (SQLite on a
// temporary file; PostgreSQL on the empty database ORVELT_BENCH_PG names,
// when it is set), logged in, the catalogue stored as the program stores
// records, and then each step as the cataloguer takes it: a title search to
// its first record shown, the record opened in the editor, its save, a new
// copy saved as the copy dialog saves it, and the record's card preview.
// The copy cataloguer's steps beside them, against a loopback Zebra over
// 10,000 records and the tests' scripted union catalogue, both started
// here: a remote search to its first remote row shown, a full record into
// the editor, its save into the catalogue, the label layout of a queue of
// 200 copies, an upload answered at once, and the export of 1,000 records.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "common/db.h"
#include "common/settingsregistry.h"
#include "common/dbtransaction.h"
#include "common/session.h"
#include "common/windowglobals.h"
#include "holdings/copysave.h"
#include "installation.h"
#include "marc/iso2709.h"
#include "marc/marcedit.h"
#include "marc/marcsave.h"
#include "platform/gbk.h"
#include "platform/prompter.h"
#include "platform/ui/keyedbars.h"
#include "printing/core/cardparams.h"
#include "printing/core/printqueue.h"
#include "printing/core/spinelabellayout.h"
#include "printing/core/textmeasurer.h"
#include "printing/open.h"
#include "remote/core/z39config.h"
#include "support/z39servers.h"
#include "workspace/core/workspacejobs.h"
#include "recordwindow/editor/editorgrid.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"
#include "recordwindow/editor/pinyinfields.h"
#include "search/core/bookseek.h"
#include "search/core/matchoper.h"
#include "search/core/seekstatement.h"
#include "shell/frmbmlogo.h"
#include "shell/frmmain.h"
#include "shell/desktop.h"
#include "common/ui/recordwindows.h"
#include "shell/startup.h"

namespace {

// The updater is not started from a bench.
struct NoAutoUpdate : orvelt::shell::SystemDesktop {
  int startAutoUpdate() override { return 0; }
};

// Every 10,000th record's title begins with the searched prefix.
constexpr int kHitEvery = 10000;
const QString kPrefix = QString::fromUtf8("编目实践");

// The catalogue's size: ORVELT_BENCH_RECORDS, or 100,000.
int records() {
  static const int n = [] {
    bool ok = false;
    const int set = qEnvironmentVariableIntValue("ORVELT_BENCH_RECORDS", &ok);
    return ok ? std::max(set, kHitEvery) : 100000;
  }();
  return n;
}

// Answers every message box with its default and counts them.
class Quiet final : public orvelt::Prompter {
 public:
  int asked = 0;
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &r) override {
    ++asked;
    // The upload of a record without a call number goes on, as the
    // cataloguer answers it; anything else takes its default, said.
    if (r.text.contains(QString::fromUtf8("尚无索书号")) &&
        r.buttons == orvelt::PromptButtons::OkCancel)
      return orvelt::AnswerOk;
    if (!said.contains(r.text)) std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
    said.insert(r.text);
    return r.defaultAnswer;
  }
  QSet<QString> said;  // each text is printed once
  QString askText(const QString &, const QString &, const QString &initial, bool *ok) override {
    if (ok) *ok = false;
    return initial;
  }
  QString askSecret(const QString &, const QString &, bool *ok) override {
    if (ok) *ok = false;
    return {};
  }
};

QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

QString hanText(int seed, int length) {
  static const QString pool = QString::fromUtf8(
      "中国图书馆学文献信息资源建设理论方法研究现代技术应用发展历史概论基础教程实务管理服务系统"
      "数据网络数字化分类主题标引著录规则古籍善本期刊报纸档案目录索引检索读者阅读推广社会科学");
  QString out;
  unsigned x = unsigned(seed) * 2654435761u + 12345u;
  for (int i = 0; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    out += pool[int((x >> 8) % unsigned(pool.size()))];
  }
  return out;
}

typMarcRecord record(int i) {
  typMarcRecord r;
  r.intKind = MarcKindBiblio;
  r.strMarcType = QStringLiteral("C");
  r.strDocType = QStringLiteral("01");
  r.strUseFlag = QStringLiteral("3");
  r.strMarcNo = QStringLiteral("%1").arg(i, 10, 10, QChar(u'0'));
  r.strLeader = QStringLiteral("00026nam0 2200025   450 ");
  r.strData = QChar(MarcRecordEnd);
  auto add = [&](const char *tag, const QString &data) {
    intAppendField(r, NewFieldEntry(QString::fromLatin1(tag), QString(), sf(data)));
  };
  const QString title = i % kHitEvery == 0 ? kPrefix + QString::number(i) : hanText(i, 6 + i % 5);
  add("001", r.strMarcNo);
  add("100", QStringLiteral("  $a20240101d2024    em y0chiy0110    ea"));
  add("101", QStringLiteral("0 $achi"));
  add("200", QStringLiteral("1 $a") + title + QStringLiteral("$f") + hanText(i + 7, 3));
  add("210", QString::fromUtf8("  $a北京$c国家图书馆出版社$d2024"));
  add("215", QString::fromUtf8("  $a235页$d26cm"));
  add("606", QStringLiteral("0 $a") + hanText(i + 3, 4));
  add("690", QStringLiteral("  $aG25%1$v5").arg(i % 10));
  add("701", QStringLiteral(" 0$a") + hanText(i + 7, 3));
  add("801", QString::fromUtf8(" 0$aCN$b编目中心$c20240101"));
  return r;
}

bool copyTree(const QString &from, const QString &to) {
  QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = it.next();
    const QString rel = QDir(from).relativeFilePath(f);
    if (rel.startsWith(QLatin1String("DAT/")) || rel.startsWith(QLatin1String("LOG/"))) continue;
    QDir().mkpath(QFileInfo(to + u'/' + rel).path());
    if (!QFile::copy(f, to + u'/' + rel)) return false;
  }
  for (const char *d : {"DAT", "LOG", "TMP"}) QDir(to).mkpath(QString::fromLatin1(d));
  return true;
}

struct Program {
  QTemporaryDir dir;
  Quiet quiet;
  bool ok = false;
  QString error;
  orvelt::test::ZebraServer zebra;
  orvelt::test::ScriptedZ39Server union_;
};

constexpr int kZebraRecords = 10000;
// Every twentieth Zebra record's title begins with the remote prefix: some
// 500 hits, under the 1,000 past which the window asks before it lists.
const QString kRemotePrefix = QString::fromUtf8("远程编目");

// A Zebra record: CNMARC as GBK bytes.
QByteArray zebraRecord(int i) {
  typMarcRecord r = record(i);
  r.strMarcNo.clear();
  if (i % 20 == 0) {
    subResetFieldCursor();
    intDeleteField(r, QStringLiteral("200"));
    intAppendField(r, NewFieldEntry(QStringLiteral("200"), QString(),
                                    sf(QStringLiteral("1 $a") + kRemotePrefix + QString::number(i) +
                                       QStringLiteral("$f") + hanText(i, 3))));
  }
  return gbk::encode(strBuildIso2709(r));
}

// The peers on loopback ports.
bool startPeers(Program &p) {
  QVector<QByteArray> records;
  for (int i = 1; i <= kZebraRecords; ++i) records << zebraRecord(i);
  if (!p.zebra.start(records)) {
    p.error = p.zebra.error();
    return false;
  }
  if (!p.union_.start()) {
    p.error = p.union_.error();
    return false;
  }
  const QString file = p.union_.writeRecords(QStringLiteral("union"), {zebraRecord(20)});
  return p.union_.setScript(QStringLiteral("records CALIS unimarc %1\nupdate accept %2\n")
                                .arg(file, orvelt::test::ScriptedZ39Server::hex(
                                               QString::fromUtf8("I0000012345提交成功").toUtf8())));
}

Program *g_program = nullptr;

// The program on its new database, logged in, the catalogue stored.
bool start(Program &p) {
  const QString home = p.dir.filePath(QStringLiteral("home"));
  if (!copyTree(QStringLiteral(ORVELT_SOURCE_DIR "/home"), home)) {
    p.error = QStringLiteral("cannot copy the program home");
    return false;
  }
  qputenv("ORVELT_HOME", home.toUtf8());
  const char *pg = std::getenv("ORVELT_BENCH_PG");
  const QString dsn = pg ? QString::fromUtf8(pg) : p.dir.filePath(QStringLiteral("day.db"));
  QFile ini(home + QStringLiteral("/orvelt.ini"));
  if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  ini.write("[LIB-DATA]\r\nLIB_SERVER=LOCAL\r\n\r\n[LOCAL]\r\nDSN=" + dsn.toUtf8() +
            "\r\nUID=\r\nPWD=\r\n");
  ini.close();
  orvelt::setPrompter(&p.quiet);
  orvelt::installProgramServices();
  // A title of many readings takes the first offered, as a cataloguer
  // answering the chooser at once: the save's own time is what is measured.
  orvelt::recordwindow::recordWindowHooks().choosePinyin =
      [](frmMarcBrowse &, const QString &sentence,
         const QVector<orvelt::editor::PinyinOffer> &offers) {
        return orvelt::editor::pinyinPreselected(sentence, offers);
      };
  orvelt::shell::setDesktop(std::make_unique<NoAutoUpdate>());
  QPointer<frmBMLogo> logo = Main({QStringLiteral("--admin-password=Adm1nPass")});
  if (!logo) {
    p.error = QStringLiteral("start-up ended");
    return false;
  }
  logo->cboUser->setEditText(QStringLiteral("root"));
  logo->txtPwd->setText(QStringLiteral("Adm1nPass"));
  logo->cmdLogin_Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (!g_frmMainRef) {
    p.error = QStringLiteral("the login did not open the main window");
    return false;
  }
  QElapsedTimer t;
  t.start();
  const int n = records();
  std::fprintf(stderr, "storing %d records...\n", n);
  // In transactions of 100,000 records: one of a million would hold the
  // whole catalogue's writes at once.
  for (int from = 1; from <= n; from += 100000) {
    DbTransaction tx;
    for (int i = from; i <= std::min(n, from + 99999); ++i) {
      typMarcRecord r = record(i);
      if (intSaveMarc(r, 1) != 0) {
        p.error = QStringLiteral("seed: ") + g_strErrText;
        return false;
      }
    }
    if (tx.commit() < 0) return false;
    if (n > 100000)
      std::fprintf(stderr, "  %d stored, %.0f s\n", std::min(n, from + 99999), t.elapsed() / 1e3);
  }
  LIB_DB_Execute(
      QStringLiteral("UPDATE number_drawer SET last_no = %1 WHERE drawer = 'marc'").arg(n));
  if (pg) LIB_DB_Execute(QStringLiteral("ANALYZE"));
  std::fprintf(stderr, "stored in %.1f s\n", t.elapsed() / 1000.0);
  t.restart();
  if (!startPeers(p)) return false;
  std::fprintf(stderr, "Zebra over %d records up in %.1f s\n", kZebraRecords, t.elapsed() / 1000.0);
  orvelt::saveSettingValue(QStringLiteral("CALIS_delay"), 10);
  orvelt::settings().set(QStringLiteral("CALIS_delay"), 10);
  return true;
}

// Waits for done, letting the program's events run; false after ms. It
// sleeps until an event comes, as the program's own event loop does: a
// wait that never sleeps holds a processor, and when the protocol thread or
// a loopback peer doing the step's work is placed on it, they share it and
// the step takes longer.
bool waitFor(const std::function<bool()> &done, int ms = 30000) {
  QElapsedTimer t;
  t.start();
  QTimer deadline;  // wakes the wait to check the time when nothing else does
  deadline.start(50);
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// A load-mode-1 window over the catalogue and Zebra, searched by title.
frmMarcBrowse *remoteSearch(const QString &prefix) {
  namespace s = orvelt::search;
  const QString zebra =
      QStringLiteral("127.0.0.1/%1/Default///@").arg(g_program->zebra.port());
  g_typSearchSet = QVector<typSearchSet>(1);
  g_typSearchSet[0].arrZ39Target << typZ39SetTarget{QStringLiteral("Zebra/Default"), zebra};
  g_typSearchSet[0].intZ39Count = 1;
  orvelt::ui::RecordWindowRequest request;
  request.title = QString::fromUtf8("通用立即检索");
  request.loadMode = 1;
  request.mainSql =
      s::strIndexTermsStatement(0,
                                {s::indexTerm(0, QStringLiteral("02"), s::kOperPrefix,
                                              s::strBookSeekKey(kPrefix, QStringLiteral("001")))},
                                s::SqlLiteralStyle::current());
  request.searchAddr = zebra;
  request.searchAttr = u'"' + prefix + QStringLiteral("\"/4////1/");
  request.searchAttrUnicode = request.searchAttr;
  return qobject_cast<frmMarcBrowse *>(orvelt::ui::recordWindows().openRecordWindow(request));
}

frmMarcBrowse *search() {
  namespace s = orvelt::search;
  orvelt::ui::RecordWindowRequest request;
  request.title = QString::fromUtf8("【MARC】书目数据");
  request.loadMode = 1;
  request.mainSql =
      s::strIndexTermsStatement(0,
                                {s::indexTerm(0, QStringLiteral("02"), s::kOperPrefix,
                                              s::strBookSeekKey(kPrefix, QStringLiteral("001")))},
                                s::SqlLiteralStyle::current());
  return qobject_cast<frmMarcBrowse *>(orvelt::ui::recordWindows().openRecordWindow(request));
}

void closeAll() {
  for (QMdiSubWindow *s : g_frmMainRef->mdiArea()->subWindowList()) delete s;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void press(orvelt::ui::KeyedToolBar *bar, const char *key) {
  bar->button(QString::fromLatin1(key))->action()->trigger();
}

bool ready(benchmark::State &state) {
  if (g_program && g_program->ok) return true;
  state.SkipWithError(g_program ? qPrintable(g_program->error) : "no program");
  return false;
}

// Quick search to the first row shown: the window opens, lists the hits and
// shows the first.
void BM_SearchToFirstRecord(benchmark::State &state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    frmMarcBrowse *w = search();
    if (!w || w->m_iMarcTotalNum != records() / kHitEvery) {
      state.SkipWithError("the search did not list its hits");
      return;
    }
    state.PauseTiming();
    closeAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SearchToFirstRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenInEditor(benchmark::State &state) {
  if (!ready(state)) return;
  frmMarcBrowse *w = search();
  for (auto _ : state) {
    press(w->tbBrowseWindow, "Modify");
    state.PauseTiming();
    if (w->m_iEditMode != 1) state.SkipWithError("the editor did not open");
    press(w->tbEditWindow, "Back2Browse");
    state.ResumeTiming();
  }
  closeAll();
}
BENCHMARK(BM_OpenInEditor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The save of an edited title, the record's index rows and summary columns
// rewritten.
void BM_SaveEditedRecord(benchmark::State &state) {
  if (!ready(state)) return;
  frmMarcBrowse *w = search();
  press(w->tbBrowseWindow, "Modify");
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    int row = 0;
    for (int r = orvelt::editor::FirstFieldRow; r < w->vsfBM->rows() && !row; ++r)
      if (w->varGetGridTag(r) == QLatin1String("200")) row = r;
    ++n;
    w->subSetGridData(row, sf(QStringLiteral("$a") + kPrefix + QString::fromUtf8("修订") +
                              QString::number(n) + QStringLiteral("$f") + hanText(n, 3)));
    state.ResumeTiming();
    press(w->tbEditWindow, "Save");
    if (w->m_bModified) {
      state.SkipWithError("the save did not store the record");
      break;
    }
  }
  closeAll();
}
BENCHMARK(BM_SaveEditedRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new copy of the shown record, saved as the copy dialog's 新增 saves it.
void BM_CopySave(benchmark::State &state) {
  if (!ready(state)) return;
  frmMarcBrowse *w = search();
  const typSelectResult batches;
  orvelt::holdings::CopySaveContext context;
  context.mode = 0;
  context.marcNo = w->m_typCurMarc.strMarcNo;
  context.moveBatches = &batches;
  // Numbers new to every run of the function.
  static int n = 0;
  for (auto _ : state) {
    orvelt::holdings::CopySaveForm f;
    ++n;
    f.propNo = QStringLiteral("D%1").arg(n, 9, 10, QLatin1Char('0'));
    f.barCode = QStringLiteral("DB%1").arg(n, 9, 10, QLatin1Char('0'));
    f.price = QStringLiteral("25.50");
    f.year = QStringLiteral("2024");
    f.callNoIndex = 0;
    f.callNo = QStringLiteral("G254.3/1");
    f.locationIndex = 0;
    f.statusIndex = 0;
    f.carrierIndex = 0;
    f.getModeIndex = 0;
    if (orvelt::holdings::intSaveCopyForm(context, f) != 0) {
      state.SkipWithError(qPrintable(QStringLiteral("copy save: ") + g_strErrText));
      break;
    }
  }
  closeAll();
}
BENCHMARK(BM_CopySave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shown record's cards composed, laid out and shown in the card window.
void BM_CardPreview(benchmark::State &state) {
  if (!ready(state)) return;
  frmMarcBrowse *w = search();
  // A record without the copies the copy benchmark gave the first hit.
  press(w->tbBrowseWindow, "Next");
  const typMarcRecord shown = w->m_typCurMarc;
  for (auto _ : state) {
    QWidget *cards = orvelt::printing::showRecordCards(shown);
    if (!cards) {
      state.SkipWithError("no card window");
      break;
    }
  }
  closeAll();
}
BENCHMARK(BM_CardPreview)->Unit(benchmark::kMillisecond)->UseRealTime();


// 启动Z39.50 to the first remote row listed: the catalogue's hits, then
// the first of Zebra's 1,000.
void BM_RemoteSearchToFirstRemoteRow(benchmark::State &state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    frmMarcBrowse *w = remoteSearch(kRemotePrefix);
    if (!w || !waitFor([w] { return !w->m_arrZ39Target.isEmpty() && w->m_arrZ39Target[0].intCount > 0; })) {
      state.SkipWithError("no remote row");
      return;
    }
    state.PauseTiming();
    waitFor([w] { return !w->m_bSearching; });
    closeAll();
    waitFor([] { return g_frmMainRef->mdiArea()->subWindowList().isEmpty(); });
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RemoteSearchToFirstRemoteRow)->Unit(benchmark::kMillisecond)->UseRealTime();

// A brief Zebra row downloaded whole and opened in the editor, then saved
// into the catalogue as a new record.
void BM_FullRecordToEditorAndSave(benchmark::State &state) {
  if (!ready(state)) return;
  frmMarcBrowse *w = remoteSearch(kRemotePrefix);
  if (!w || !waitFor([w] { return !w->m_bSearching; }) || w->m_iMarcTotalNum < 50) {
    state.SkipWithError("the remote search listed too little");
    return;
  }
  int entry = w->m_lngLocalCount;
  QElapsedTimer t;
  double toEditor = 0, save = 0;
  int n = 0;
  for (auto _ : state) {
    if (entry >= w->m_iMarcTotalNum) break;
    t.start();
    w->subShowRecordAt(entry + 1);
    press(w->tbBrowseWindow, "GetFullMarc");
    if (!waitFor([w] { return !w->m_bFullMarcPending; })) {
      state.SkipWithError("the full record did not come");
      break;
    }
    press(w->tbBrowseWindow, "Modify");
    toEditor += t.nsecsElapsed() / 1e6;
    t.start();
    press(w->tbEditWindow, "Save");
    save += t.nsecsElapsed() / 1e6;
    if (w->m_iEditMode != 1 || w->m_bModified) {
      state.SkipWithError("the downloaded record was not saved");
      break;
    }
    state.PauseTiming();
    press(w->tbEditWindow, "Back2Browse");
    ++entry;
    ++n;
    state.ResumeTiming();
  }
  if (n) {
    state.counters["to_editor_ms"] = toEditor / n;
    state.counters["save_ms"] = save / n;
  }
  closeAll();
}
BENCHMARK(BM_FullRecordToEditorAndSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The label layout of a queue of 200 copies, read from the copy register.
void BM_LabelLayoutOfTheQueue(benchmark::State &state) {
  if (!ready(state)) return;
  static bool made = false;
  if (!made) {
    DbTransaction tx;
    for (int i = 1; i <= 200; ++i)
      LIB_DB_Execute(QStringLiteral("INSERT INTO indi_acct (prop_no, marc_rec_no, call_no) VALUES "
                                    "('Q%1', '%2', 'G254.3/%3')")
                         .arg(i, 9, 10, QChar(u'0'))
                         .arg(i * 37, 10, 10, QChar(u'0'))
                         .arg(i));
    tx.commit();
    made = true;
  }
  orvelt::printing::SpineLabelRequest r =
      orvelt::printing::spineLabelRequest(orvelt::printing::SpineLabelQueue);
  r.sizPaperTwips = QSize(11906, 16838);
  for (int i = 1; i <= 200; ++i)
    r.arrQueue << orvelt::printing::typQueueEntry{QStringLiteral("Q%1").arg(i, 9, 10, QChar(u'0')),
                                                  QStringLiteral("G254.3/%1").arg(i)};
  const QtTextMeasurer measurer;
  for (auto _ : state) {
    const orvelt::printing::SpineLabelLayout l = orvelt::printing::layOutSpineLabels(r, measurer);
    if (!l.blnDone()) {
      state.SkipWithError("the labels were not laid out");
      break;
    }
  }
}
BENCHMARK(BM_LabelLayoutOfTheQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

// A record in the editor uploaded to the union catalogue, which accepts it
// at once: sent, booked, its number written and the record saved.
void BM_UploadToTheUnionCatalogue(benchmark::State &state) {
  if (!ready(state)) return;
  frmMarcBrowse *w = search();
  press(w->tbBrowseWindow, "Modify");
  const QString param =
      QStringLiteral("127.0.0.1/%1/CALIS/u1/p1/@091").arg(g_program->union_.port());
  for (auto _ : state) {
    w->Upload_CALIS(param);
    if (!waitFor([w] { return !w->m_bUploading; })) {
      state.SkipWithError("the upload did not end");
      break;
    }
  }
  closeAll();
}
BENCHMARK(BM_UploadToTheUnionCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 records of the catalogue exported as the work-space export writes
// them, GBK and UTF-16.
void BM_Export1000Records(benchmark::State &state) {
  if (!ready(state)) return;
  QStringList nos;
  const int every = std::min(97, records() / 1000);
  for (int i = 1; i <= 1000; ++i) nos << QStringLiteral("%1").arg(i * every, 10, 10, QChar(u'0'));
  const bool unicode = state.range(0) == 1;
  QTemporaryDir dir;
  int n = 0;
  for (auto _ : state) {
    orvelt::workspace::WorkSpaceExportResult result;
    const QString file = dir.filePath(QStringLiteral("export%1.txt").arg(++n));
    if (orvelt::workspace::intExportWorkSpaceRecords(nos, file, unicode, {}, result) != 0 ||
        result.written != 1000) {
      state.SkipWithError(qPrintable(QStringLiteral("export: ") + result.error));
      break;
    }
    state.PauseTiming();
    QFile::remove(file);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Export1000Records)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Program program;
  g_program = &program;
  program.ok = start(program);
  if (!program.ok) std::fprintf(stderr, "bench_day: %s\n", qPrintable(program.error));
  benchmark::RunSpecifiedBenchmarks();
  if (g_frmMainRef) {
    closeAll();
    delete g_frmMainRef.data();
  }
  g_program = nullptr;
  return 0;
}
