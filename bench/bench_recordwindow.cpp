// The record window: listing 30,000 catalogue hits from their summary rows,
// a new window of 25 hits shown on its first record, and a record read from
// the database when it is first shown. SQLite runs on a temporary file;
// PostgreSQL on the database that ORVELT_BENCH_PG names (a conninfo), when
// it is set. Also prints the memory an unread list entry takes.
//
// Also the quick search's window: 30,000 numbers with their summary rows,
// from the open to the first record shown.
// Also a local search of 30,000 hits to its first record, a move in a sorted
// list of 30,000 beside showing a record there, and MARC stream files of
// 100,000 records read, alone and into a window, with the memory they take
// at their peak (each measured in a process of its own).
// Also: sorting the 30,000-row list by title, by call number and back to
// the loaded order, the find by ISBN a file window runs after each move of
// its owner, and closing a 30,000-row window.
// Also: 30,000 list rows added to a work space, and a record deleted,
// withdrawn with every setting on and merged into another with 20 copies.
//
// Also the window's 10,000 records saved to a GBK and a UTF-16 MARC text
// file with their reads, spine labels of 5,000 records of 3 copies, 1 MB
// of text converted between simplified and traditional characters, and the
// duplicate check's values of a record.
//
// Benchmarks of other record-window work are added here, one function each.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/codetables.h"
#include "common/db.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "common/ui/filedialog.h"
#include "common/windowglobals.h"
#include "marc/cataparam.h"
#include "marc/findsame.h"
#include "marc/hitlist.h"
#include "marc/iso2709.h"
#include "marc/marcedit.h"
#include "marc/marcidxparam.h"
#include "marc/marckeys.h"
#include "marc/marcsave.h"
#include "marc/searchpath.h"
#include "platform/gbk.h"
#include "platform/prompter.h"
#include "recordwindow/frmmarcbrowse.h"
#include "marc/marcstreamfile.h"
#include "recordwindow/open.h"
#include "recordwindow/recorddrag.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"
#include "recordwindow/scriptconversion.h"

namespace rw = orvelt::recordwindow;

namespace {

constexpr int kHits = 30000;
constexpr int kShown = 25;

QString sf(QString s) {
  s.replace(u'$', QChar(MarcSubfieldDelim));
  return s;
}

QString hitNumber(int i) {
  return QStringLiteral("H%1").arg(i, 9, 10, QChar(u'0'));
}

// A CNMARC book record of about 1.5 KB.
typMarcRecord bookRecord(int i) {
  typMarcRecord r;
  r.strMarcType = "C";
  r.strDocType = "01";
  r.strUseFlag = "3";
  r.strLeader = "00026nam0 2200025   450 ";
  r.strData = QChar(MarcRecordEnd);
  auto add = [&](const char *tag, const QString &data) {
    intAppendField(r, NewFieldEntry(QString::fromLatin1(tag), QString(), sf(data)));
  };
  add("010", "  $a978-7-5013-4567-8$dCNY45.00");
  add("100", "  $a20240101d2024    em y0chiy50      ea");
  add("101", "0 $achi");
  add("200", QString::fromUtf8("1 $a中国古代图书馆史研究第%1卷$f张明著$g李华校").arg(i));
  add("210", QString::fromUtf8("  $a北京$c国家图书馆出版社$d2024"));
  add("215", QString::fromUtf8("  $a356页$c图$d24cm"));
  add("225", QString::fromUtf8("2 $a图书馆学研究丛书$v第3辑"));
  add("330", "  $a" + QString::fromUtf8("本书系统论述了中国古代藏书楼的发展历程。").repeated(8));
  for (const char *s : {"图书馆史", "藏书楼", "目录学", "版本学", "文献学"})
    add("606", QString::fromUtf8("0 $a%1$x研究$y中国").arg(QString::fromUtf8(s)));
  add("690", "  $aG259.29$v5");
  add("701", QString::fromUtf8(" 0$a张明$4著"));
  add("702", QString::fromUtf8(" 0$a李华$4校"));
  add("801", " 0$aCN$b100001$c20240101");
  add("905", QString::fromUtf8("  $aLIB$dG259.29/%1").arg(i));
  return r;
}

struct Db {
  QTemporaryDir dir;
  QStringList saved;  // numbers of the whole records stored
  bool ok = false;
};

// Connects to the backend of range(0) and stores what the runs read: head
// rows with summary columns for the hits, and whole records to show.
bool open(benchmark::State &state, Db &db) {
  QString dsn;
  if (state.range(0) == 0) {
    dsn = db.dir.filePath(QStringLiteral("bench.db"));
  } else if (const char *pg = std::getenv("ORVELT_BENCH_PG")) {
    dsn = QString::fromUtf8(pg);
  } else {
    state.SkipWithError("no database (set ORVELT_BENCH_PG for PostgreSQL)");
    return false;
  }
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  g_strWorkerNo = "0001";
  g_strCatalogLevel = "1";
  if (LIB_DB_Connect() != 0 || intInitMarcIdxParam() != 0) {
    state.SkipWithError(("cannot connect: " + g_strErrText).toUtf8().constData());
    return false;
  }
  intLoadBaseCodes();
  LIB_DB_Execute(QStringLiteral("DELETE FROM marc WHERE marc_rec_no LIKE 'H%'"));
  LIB_DB_BeginTrans();
  for (int from = 0; from < kHits; from += 500) {
    QStringList rows;
    for (int i = from; i < qMin(from + 500, kHits); ++i)
      rows << QStringLiteral(
                  "('%1','C','01','chi','CN','3','G259.29/%2','题名 %2','著者','出版社',"
                  "'1998','7532712346')")
                  .arg(hitNumber(i))
                  .arg(i);
    if (LIB_DB_Execute(QStringLiteral("INSERT INTO marc(marc_rec_no,marc_type,doc_type_code,"
                                      "lang_code,country_code,marc_use_flag,m_call_no,m_title,"
                                      "m_author,m_publisher,m_pub_year,m_isbn) VALUES ") +
                       rows.join(u',')) < 0) {
      LIB_DB_Rollback();
      state.SkipWithError("cannot store the hits");
      return false;
    }
  }
  LIB_DB_CommitTrans();
  for (int i = 0; i < kShown; ++i) {
    typMarcRecord r = bookRecord(i);
    if (intSaveMarc(r, 0) != 0) {
      state.SkipWithError("cannot store the records");
      return false;
    }
    db.saved << r.strMarcNo;
  }
  db.ok = true;
  return true;
}

void close(Db &) {
  LIB_DB_Execute(QStringLiteral("DELETE FROM marc WHERE marc_rec_no LIKE 'H%'"));
  LIB_DB_Disconnect();
}

void loadHitList(const QStringList &numbers) {
  QStringList quoted;
  for (const QString &n : numbers) quoted << strSqlQuote(n);
  subLoadHitList(quoted.join(u','), 0);
}

typMarcRecord entry(const QString &no) {
  typMarcRecord r;
  r.intKind = MarcKindBiblio;
  r.strMarcNo = no;
  return r;
}

// Lists the entries as a load does: header, rows not written, the fill.
std::function<int(frmMarcBrowse &)> listingLoader(QVector<typMarcRecord> entries) {
  return [entries = std::move(entries)](frmMarcBrowse &w) {
    w.subSetListColumns(0);
    w.m_arrMarc = entries;
    w.m_iMarcTotalNum = int(entries.size());
    w.m_arrMarcDeleted = QVector<bool>(entries.size(), false);
    w.subSetListRows(w.m_iMarcTotalNum);
    w.subFillListRows();
    return w.m_iMarcTotalNum;
  };
}

// 30,000 hits written into the list: summary rows copied, found by number,
// the call number split; the first record read whole.
void BM_FillList(benchmark::State &state) {
  Db db;
  if (!open(state, db)) return;
  QStringList numbers{db.saved.first()};
  for (int i = 1; i < kHits; ++i) numbers << hitNumber(i);
  loadHitList(numbers);
  QVector<typMarcRecord> entries;
  for (const QString &n : numbers) entries << entry(n);
  frmMarcBrowse w;
  w.resize(1000, 700);
  w.subBuildToolbars();
  for (auto _ : state) {
    state.PauseTiming();
    w.subSetListColumns(0);
    w.m_arrMarc = entries;
    w.m_iMarcTotalNum = kHits;
    w.m_arrMarcDeleted = QVector<bool>(kHits, false);
    state.ResumeTiming();
    w.subTakeHitList();
    w.subSetListRows(kHits);
    w.subFillListRows();
  }
  if (w.spdMarcLine->textMatrix(kHits, 12) != QString::number(kHits))
    state.SkipWithError("the list was not filled");
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * kHits, benchmark::Counter::kIsRate);
  close(db);
}
BENCHMARK(BM_FillList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A new window of 25 hits, from the open to the first record shown.
void BM_OpenTwentyFive(benchmark::State &state) {
  Db db;
  if (!open(state, db)) return;
  loadHitList(db.saved);
  QVector<typMarcRecord> entries;
  for (const QString &n : db.saved) entries << entry(n);
  rw::recordWindowHooks().loaders[0] = listingLoader(entries);
  orvelt::ui::RecordWindowRequest r;
  r.title = QString::fromUtf8("【MARC】查重结果数据");
  for (auto _ : state) {
    QWidget *w = rw::openRecordWindow(r);
    state.PauseTiming();
    auto *win = qobject_cast<frmMarcBrowse *>(w);
    if (!win || win->m_typCurMarc.strMarcNo != db.saved.first()) {
      state.SkipWithError("the first record was not shown");
      break;
    }
    delete w;
    state.ResumeTiming();
  }
  rw::resetRecordWindowHooks();
  close(db);
}
BENCHMARK(BM_OpenTwentyFive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An unread record shown: read from the database, grid, information line,
// buttons.
void BM_ShowUnread(benchmark::State &state) {
  Db db;
  if (!open(state, db)) return;
  loadHitList(db.saved);
  QVector<typMarcRecord> entries;
  for (const QString &n : db.saved) entries << entry(n);
  rw::recordWindowHooks().loaders[0] = listingLoader(entries);
  orvelt::ui::RecordWindowRequest r;
  r.title = QString::fromUtf8("【MARC】查重结果数据");
  auto *w = qobject_cast<frmMarcBrowse *>(rw::openRecordWindow(r));
  if (!w) {
    state.SkipWithError("no window");
    return;
  }
  int row = 2;
  for (auto _ : state) {
    state.PauseTiming();
    w->m_arrMarc[row - 1] = entries[row - 1];
    state.ResumeTiming();
    w->subShowRecordAt(row);
    if (w->m_bCurUnread) {
      state.SkipWithError("the record was not read");
      break;
    }
    row = row % kShown + 1;
  }
  delete w;
  rw::resetRecordWindowHooks();
  close(db);
}
BENCHMARK(BM_ShowUnread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The quick search's window: 30,000 record numbers and their summary rows
// given, from the open to the list written and the first record shown.
void BM_OpenThirtyThousand(benchmark::State &state) {
  Db db;
  if (!open(state, db)) return;
  QStringList numbers{db.saved.first()};
  for (int i = 1; i < kHits; ++i) numbers << hitNumber(i);
  loadHitList(numbers);
  orvelt::ui::RecordWindowRequest r;
  r.title = QString::fromUtf8("【MARC】书目数据");
  r.resultList.intFieldCount = 1;
  r.resultList.lngRecordCount = kHits;
  QVector<QVariant> cells{QStringLiteral("marc_rec_no"), int(DbTypeText)};
  for (const QString &n : numbers) cells << n;
  r.resultList.arrCell = {cells};
  for (auto _ : state) {
    QWidget *w = rw::openRecordWindow(r);
    state.PauseTiming();
    auto *win = qobject_cast<frmMarcBrowse *>(w);
    if (!win || win->m_iMarcTotalNum != kHits || win->m_typCurMarc.strMarcNo != db.saved.first() ||
        win->spdMarcLine->textMatrix(kHits, 5) != QStringLiteral("题名 %1").arg(kHits - 1)) {
      state.SkipWithError("the hits were not listed");
      delete w;
      break;
    }
    delete w;
    state.ResumeTiming();
  }
  close(db);
}
BENCHMARK(BM_OpenThirtyThousand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Filling the window, moving between records

// A local search of 30,000 catalogue hits (load mode 1), from the show to
// the first record shown: the capped statement, the summary query over it
// as a sub-select, the list written.
void BM_SearchThirtyThousand(benchmark::State &state) {
  Db db;
  if (!open(state, db)) return;
  rw::resetRecordWindowHooks();
  orvelt::ui::RecordWindowRequest r;
  r.title = QString::fromUtf8("【MARC】书目数据");
  r.loadMode = 1;
  r.mainSql = QStringLiteral(
                  "SELECT marc_rec_no FROM marc WHERE marc_rec_no > 'H000000000' AND "
                  "marc_rec_no LIKE 'H%' OR marc_rec_no = %1 ORDER BY marc_rec_no")
                  .arg(strSqlQuote(db.saved.first()));
  for (auto _ : state) {
    QWidget *w = rw::openRecordWindow(r);
    state.PauseTiming();
    auto *win = qobject_cast<frmMarcBrowse *>(w);
    if (!win || win->m_iMarcTotalNum != kHits || win->m_typCurMarc.strMarcNo != db.saved.first()) {
      state.SkipWithError("the hits were not listed");
      delete w;
      break;
    }
    delete w;
    state.ResumeTiming();
  }
  close(db);
}
BENCHMARK(BM_SearchThirtyThousand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A window of 30,000 file records sorted by title: showing a row, and the
// move to the next row (number boxes, the record shown, the linked windows
// told), which is to cost no more than the showing.
frmMarcBrowse *sortedWindow() {
  static QVector<typMarcRecord> records = [] {
    QVector<typMarcRecord> out;
    out.reserve(kHits);
    for (int i = 0; i < kHits; ++i) {
      typMarcRecord r = bookRecord((i * 7919) % kHits);
      r.intKind = MarcKindFile;
      out << r;
    }
    return out;
  }();
  rw::recordWindowHooks().loaders[2] = listingLoader(records);
  orvelt::ui::RecordWindowRequest r;
  r.title = QString::fromUtf8("【MARC】文件-sorted.iso");
  r.loadMode = 2;
  auto *w = qobject_cast<frmMarcBrowse *>(rw::openRecordWindow(r));
  rw::resetRecordWindowHooks();
  if (w) w->spdMarcLine->sort(5, Qt::AscendingOrder);
  return w;
}

void BM_ShowInSortedList(benchmark::State &state) {
  frmMarcBrowse *w = sortedWindow();
  if (!w) {
    state.SkipWithError("no window");
    return;
  }
  int row = 1;
  for (auto _ : state) {
    w->subShowRecordAt(row);
    row = row % kHits + 1;
  }
  delete w;
}
BENCHMARK(BM_ShowInSortedList)->Unit(benchmark::kMicrosecond);

void BM_MoveInSortedList(benchmark::State &state) {
  frmMarcBrowse *w = sortedWindow();
  if (!w) {
    state.SkipWithError("no window");
    return;
  }
  w->GoHome();
  for (auto _ : state) {
    if (w->txtPointer->text().toInt() >= kHits) w->GoHome();
    w->GoNext();
  }
  delete w;
}
BENCHMARK(BM_MoveInSortedList)->Unit(benchmark::kMicrosecond);

// MARC stream files of 100,000 records of about 1 KB: GBK or UTF-16 (range
// 0), a record a line or all on one line (range 1).
constexpr int kFileRecords = 100000;

// A CNMARC book record of about 1 KB, counted in GBK bytes or in UTF-16.
typMarcRecord fileRecord(int i, bool utf16) {
  typMarcRecord r;
  r.intUnicode = utf16 ? -1 : 0;
  r.strLeader = utf16 ? QStringLiteral("00052nam0 2200050   450 ")
                      : QStringLiteral("00026nam0 2200025   450 ");
  r.strData = QChar(MarcRecordEnd);
  auto add = [&](const char *tag, const QString &data) {
    intAppendField(r, NewFieldEntry(QString::fromLatin1(tag), QString(), sf(data)));
  };
  add("001", QStringLiteral("F%1").arg(i, 9, 10, QChar(u'0')));
  add("010", "  $a978-7-5013-4567-8$dCNY45.00");
  add("100", "  $a20240101d2024    em y0chiy50      ea");
  add("101", "0 $achi");
  add("200", QString::fromUtf8("1 $a中国古代图书馆史研究第%1卷$f张明著$g李华校").arg(i));
  add("210", QString::fromUtf8("  $a北京$c国家图书馆出版社$d2024"));
  add("215", QString::fromUtf8("  $a356页$c图$d24cm"));
  add("330", "  $a" + QString::fromUtf8("本书系统论述了中国古代藏书楼的发展历程。").repeated(5));
  for (const char *s : {"图书馆史", "藏书楼", "目录学", "版本学"})
    add("606", QString::fromUtf8("0 $a%1$x研究$y中国").arg(QString::fromUtf8(s)));
  add("690", "  $aG259.29$v5");
  add("701", QString::fromUtf8(" 0$a张明$4著"));
  add("801", " 0$aCN$b100001$c20240101");
  add("905", QString::fromUtf8("  $aLIB$dG259.29/%1").arg(i));
  return r;
}

QString marcFile(bool utf16, bool oneLine) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(
      QStringLiteral("records-%1-%2.iso").arg(utf16 ? "utf16" : "gbk", oneLine ? "line" : "lines"));
  if (QFile::exists(path)) return path;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return QString();
  if (utf16) f.write("\xFF\xFE", 2);
  for (int i = 0; i < kFileRecords; ++i) {
    QString text = strBuildIso2709(fileRecord(i, utf16));
    if (!oneLine) text += QStringLiteral("\r\n");
    if (utf16)
      f.write(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    else
      f.write(gbk::encode(text));
  }
  if (oneLine) f.write(utf16 ? QByteArray("\r\0\n\0", 4) : QByteArray("\r\n"));
  return path;
}

// Reading a file as the load does: the records made ready for the list in
// an array reserved from the file's size after the first 64.
int readMarcFile(const QString &path, bool utf16, QVector<typMarcRecord> &out) {
  orvelt::marc::MarcStreamFile file(path, utf16, QStringLiteral("C01"), QString());
  if (!file.open()) return -1;
  out.clear();
  for (;;) {
    typMarcRecord r;
    const orvelt::marc::MarcStreamFile::Step step = file.next(r);
    if (step != orvelt::marc::MarcStreamFile::Step::Record) break;
    out.append(std::move(r));
    if (out.size() == 64)
      out.reserve(qsizetype(double(file.size()) / (double(file.position()) / 64) * 1.05) + 64);
  }
  return int(out.size());
}

void BM_ReadMarcFile(benchmark::State &state) {
  const bool utf16 = state.range(0) == 1, oneLine = state.range(1) == 1;
  const QString path = marcFile(utf16, oneLine);
  QVector<typMarcRecord> records;
  for (auto _ : state) {
    if (readMarcFile(path, utf16, records) != kFileRecords) {
      state.SkipWithError("the file was not read whole");
      break;
    }
    state.PauseTiming();
    records.clear();
    records.squeeze();
    state.ResumeTiming();
  }
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()) * kFileRecords, benchmark::Counter::kIsRate);
  state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_ReadMarcFile)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// A window opened on the file (load mode 2), to its first record shown:
// the records read and the list written.
void BM_OpenMarcFileWindow(benchmark::State &state) {
  const bool utf16 = state.range(0) == 1;
  rw::resetRecordWindowHooks();
  orvelt::ui::RecordWindowRequest r;
  r.loadMode = 2;
  r.marcFileName = marcFile(utf16, false);
  r.marcFileKind = QStringLiteral("C01");
  r.marcFileUnicode = utf16;
  r.title = QString::fromUtf8("【MARC】文件-") + r.marcFileName;
  for (auto _ : state) {
    QWidget *w = rw::openRecordWindow(r);
    state.PauseTiming();
    auto *win = qobject_cast<frmMarcBrowse *>(w);
    if (!win || win->m_iMarcTotalNum != kFileRecords) {
      state.SkipWithError("the file was not listed");
      delete w;
      break;
    }
    delete w;
    state.ResumeTiming();
  }
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()) * kFileRecords, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenMarcFileWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Records to files, spine labels, script conversion, duplicate-check values

constexpr int kSaveRecords = 10000;
constexpr int kLabelRecords = 5000;
constexpr int kCopiesEach = 3;

QString savedNumber(int i) {
  return QStringLiteral("S%1").arg(i, 9, 10, QChar(u'0'));
}

// Connects to the backend of range(0) with nothing of an earlier run left,
// and stores n book records numbered S... in one transaction, each with
// copies copies; their summary rows become the hit list.
bool storeNumbered(benchmark::State &state, QTemporaryDir &dir, int n, int copies) {
  QString dsn;
  if (state.range(0) == 0) {
    dsn = dir.filePath(QStringLiteral("bench.db"));
  } else if (const char *pg = std::getenv("ORVELT_BENCH_PG")) {
    dsn = QString::fromUtf8(pg);
  } else {
    state.SkipWithError("no database (set ORVELT_BENCH_PG for PostgreSQL)");
    return false;
  }
  LIB_DB_Disconnect();
  g_strDbName = dsn;
  g_strDbUser.clear();
  g_strDbPassword.clear();
  g_strWorkerNo = "ROOT";
  if (LIB_DB_Connect() != 0 || intInitMarcIdxParam() != 0) {
    state.SkipWithError(("cannot connect: " + g_strErrText).toUtf8().constData());
    return false;
  }
  intLoadBaseCodes();
  for (const char *table : {"indi_acct", "marc_idx", "marc_data", "marc"})
    LIB_DB_Execute(QStringLiteral("DELETE FROM %1 WHERE marc_rec_no LIKE 'S%'").arg(table));
  LIB_DB_BeginTrans();
  QStringList rows;
  auto flushCopies = [&] {
    if (rows.isEmpty()) return true;
    const bool ok = LIB_DB_Execute(QStringLiteral("INSERT INTO indi_acct (marc_rec_no, prop_no, "
                                                  "call_no, year, vol_peri, dis_location, "
                                                  "bar_code) VALUES ") +
                                   rows.join(u',')) == 0;
    rows.clear();
    return ok;
  };
  QStringList numbers;
  for (int i = 0; i < n; ++i) {
    typMarcRecord r = bookRecord(i);
    r.strMarcNo = savedNumber(i);
    if (intSaveMarc(r, 1) != 0) {
      LIB_DB_Rollback();
      state.SkipWithError("cannot store the records");
      return false;
    }
    numbers << r.strMarcNo;
    for (int c = 0; c < copies; ++c)
      rows << QStringLiteral("('%1','P%2-%3','G259.29/%2','2024','v.%3','01001','B%2-%3')")
                  .arg(r.strMarcNo)
                  .arg(i)
                  .arg(c);
    if (rows.size() >= 300 && !flushCopies()) {
      LIB_DB_Rollback();
      state.SkipWithError("cannot store the copies");
      return false;
    }
  }
  if (!flushCopies() || LIB_DB_CommitTrans() != 0) {
    state.SkipWithError("cannot store the copies");
    return false;
  }
  loadHitList(numbers);
  return true;
}

void dropNumbered() {
  for (const char *table : {"indi_acct", "marc_idx", "marc_data", "marc"})
    LIB_DB_Execute(QStringLiteral("DELETE FROM %1 WHERE marc_rec_no LIKE 'S%'").arg(table));
  LIB_DB_Disconnect();
}

// A window of the stored records, none read yet.
frmMarcBrowse *numberedWindow(int n, QVector<typMarcRecord> &entries) {
  entries.clear();
  for (int i = 0; i < n; ++i) entries << entry(savedNumber(i));
  rw::recordWindowHooks().loaders[0] = listingLoader(entries);
  orvelt::ui::RecordWindowRequest r;
  r.title = QString::fromUtf8("【MARC】书目数据");
  return qobject_cast<frmMarcBrowse *>(rw::openRecordWindow(r));
}

// 10,000 records of a window saved to a MARC text file, GBK or UTF-16
// (range 1), each read from the database first (wall time: the server's
// share counts).
void BM_SaveMarcFile(benchmark::State &state) {
  const bool unicode = state.range(1) == 1;
  QTemporaryDir dir;
  if (!storeNumbered(state, dir, kSaveRecords, 0)) return;
  QVector<typMarcRecord> entries;
  frmMarcBrowse *w = numberedWindow(kSaveRecords, entries);
  if (!w) {
    state.SkipWithError("no window");
    return;
  }
  const QString path = dir.filePath(QStringLiteral("saved.txt"));
  orvelt::ui::setFileDialogRunner([&](QWidget *, const orvelt::ui::FileDialogRequest &) {
    return orvelt::ui::FileDialogAnswer{path, unicode ? 2 : 1};
  });
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(path);
    for (int i = 1; i < kSaveRecords; ++i) w->m_arrMarc[i] = entries[i];
    state.ResumeTiming();
    if (w->MARC_BROWSE_SaveMarcFile(0) != path) {
      state.SkipWithError("the file was not written");
      break;
    }
  }
  state.counters["records/s"] =
      benchmark::Counter(double(state.iterations()) * kSaveRecords, benchmark::Counter::kIsRate);
  state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
  orvelt::ui::setFileDialogRunner({});
  delete w;
  rw::resetRecordWindowHooks();
  dropNumbered();
}
BENCHMARK(BM_SaveMarcFile)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Spine labels of every copy of 5,000 listed records of 3 copies each.
void BM_SpineLabelsOfList(benchmark::State &state) {
  QTemporaryDir dir;
  if (!storeNumbered(state, dir, kLabelRecords, kCopiesEach)) return;
  QVector<typMarcRecord> entries;
  frmMarcBrowse *w = numberedWindow(kLabelRecords, entries);
  if (!w) {
    state.SkipWithError("no window");
    return;
  }
  int labels = 0;
  rw::recordWindowHooks().showBookMark = [&](frmMarcBrowse &, int) {
    labels = int(g_arrLabelText.size()) - 1;
  };
  for (auto _ : state) {
    w->MARC_BROWSE_PrintBookMarksAll();
    if (labels != kLabelRecords * kCopiesEach) {
      state.SkipWithError("the labels were not all gathered");
      break;
    }
  }
  state.counters["labels/s"] = benchmark::Counter(
      double(state.iterations()) * kLabelRecords * kCopiesEach, benchmark::Counter::kIsRate);
  delete w;
  rw::resetRecordWindowHooks();
  dropNumbered();
}
BENCHMARK(BM_SpineLabelsOfList)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// 1 MB of UTF-16 text, catalogue text of Chinese with Latin and digits,
// to traditional (range 0 = 0) and to simplified (1) characters.
void BM_ScriptConversion(benchmark::State &state) {
  const QString unit = QString::fromUtf8(
      "中国古代图书馆史研究 ISBN 978-7-5013-4567-8 国家图书馆出版社 2024 "
      "本书系统论述了中国古代藏书楼的发展历程，书目与版本。");
  QString text;
  while (text.size() * 2 < (1 << 20)) text += unit;
  text.truncate((1 << 20) / 2);
  const bool toSimplified = state.range(0) == 1;
  if (toSimplified) text = rw::strSc2Tc(text);
  qsizetype n = 0;
  for (auto _ : state) {
    const QString out = toSimplified ? rw::strTc2Sc(text) : rw::strSc2Tc(text);
    n += out.size();
    benchmark::DoNotOptimize(out.constData());
  }
  if (n != qsizetype(state.iterations()) * text.size()) state.SkipWithError("length changed");
  state.counters["MB/s"] = benchmark::Counter(double(state.iterations()) * text.size() * 2 / 1e6,
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptConversion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The duplicate check's values of a book record under the shipped
// strategies and the seeded display items.
void BM_FindSameValue(benchmark::State &state) {
  QTemporaryDir dir;
  LIB_DB_Disconnect();
  g_strDbName = dir.filePath(QStringLiteral("bench.db"));
  g_strDbUser.clear();
  g_strDbPassword.clear();
  orvelt::cataparam::clearSearchPaths();
  if (LIB_DB_Connect() != 0 || intInitMarcIdxParam() != 0 ||
      intLoadSearchPaths(QStringLiteral(ORVELT_SOURCE_DIR "/home/CFG/BM/BaseParam/BM_MarcIDX.ini"),
                         0) != 0 ||
      g_intDupStrategyCount == 0) {
    state.SkipWithError("cannot load the strategies");
    return;
  }
  const typMarcRecord r = bookRecord(1);
  for (auto _ : state) {
    const QStringList values = strGetFindSameValue(r);
    benchmark::DoNotOptimize(values.constData());
  }
  state.counters["strategies"] = g_intDupStrategyCount;
  LIB_DB_Disconnect();
}
BENCHMARK(BM_FindSameValue)->Unit(benchmark::kMicrosecond);

// The resident memory of this process in KB: now, and at its peak since
// the peak was last reset.
long statusKb(const char *field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(int(qstrlen(field))).trimmed().split(' ')[0].toLong();
  return -1;
}

// Run in a process of its own (the peak is the process's): reads one file,
// into the array alone or into a window, and prints what the records take
// and what the reading took at its peak beyond what was there before.
int measureMarcFileMemory(const QString &path, bool utf16, bool oneLine, bool window) {
  auto heap = [] {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
  };
  QVector<typMarcRecord> records;
  QFile reset(QStringLiteral("/proc/self/clear_refs"));
  const bool peakReset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
  reset.close();
  const long rss0 = statusKb("VmRSS:");
  const double heap0 = heap();
  QWidget *w = nullptr;
  int n = 0;
  if (window) {
    rw::resetRecordWindowHooks();
    orvelt::ui::RecordWindowRequest r;
    r.loadMode = 2;
    r.marcFileName = path;
    r.marcFileKind = QStringLiteral("C01");
    r.marcFileUnicode = utf16;
    r.title = QString::fromUtf8("【MARC】文件-") + path;
    w = rw::openRecordWindow(r);
    if (auto *win = qobject_cast<frmMarcBrowse *>(w)) n = win->m_iMarcTotalNum;
  } else {
    n = readMarcFile(path, utf16, records);
  }
  const double own = heap() - heap0;
  const long rss1 = statusKb("VmRSS:"), peak = statusKb("VmHWM:");
  std::printf(
      "%s, %s, %s: %d records, %.0f MB held; resident %+.0f MB after, peak %+.0f MB "
      "(%.2f times what is held)%s\n",
      utf16 ? "UTF-16" : "GBK", oneLine ? "one line" : "a record a line",
      window ? "window with its list" : "records alone", n, own / 1e6, double(rss1 - rss0) / 1e3,
      double(peak - rss0) / 1e3, double(peak - rss0) * 1e3 / own,
      peakReset ? "" : " [peak not reset]");
  delete w;
  return n == kFileRecords ? 0 : 1;
}

void printMarcFileMemory(const char *program) {
  for (const char *what : {"records", "window"})
    for (const char *enc : {"gbk", "utf16"})
      for (const char *layout : {"lines", "line"}) {
        if (std::strcmp(what, "window") == 0 && std::strcmp(layout, "line") == 0) continue;
        const bool utf16 = std::strcmp(enc, "utf16") == 0;
        const QString path = marcFile(utf16, std::strcmp(layout, "line") == 0);
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QString::fromLocal8Bit(program),
                {QStringLiteral("--marc-file-memory"), QString::fromLatin1(what),
                 QString::fromLatin1(enc), QString::fromLatin1(layout), path});
        p.waitForFinished(-1);
      }
}
// 30,000 hits in a window of their own, listed from their summary rows.
struct ListedWindow {
  std::unique_ptr<frmMarcBrowse> w;
  bool ok = false;
};

ListedWindow listHits(benchmark::State &state, Db &db) {
  ListedWindow out;
  if (!open(state, db)) return out;
  QStringList numbers{db.saved.first()};
  for (int i = 1; i < kHits; ++i) numbers << hitNumber(i);
  loadHitList(numbers);
  QVector<typMarcRecord> entries;
  for (const QString &n : numbers) entries << entry(n);
  out.w = std::make_unique<frmMarcBrowse>();
  out.w->resize(1000, 700);
  out.w->subBuildToolbars();
  listingLoader(entries)(*out.w);
  out.ok = out.w->spdMarcLine->textMatrix(kHits, 12) == QString::number(kHits);
  if (!out.ok) state.SkipWithError("the list was not filled");
  return out;
}

// A header click on 30,000 rows: range(1) 0 by title (one key), 1 by call
// number (class, serial, text), 2 the corner back to the loaded order from
// a title sort. Title and call number alternate up and down.
void BM_SortList(benchmark::State &state) {
  Db db;
  ListedWindow lw = listHits(state, db);
  if (!lw.ok) {
    close(db);
    return;
  }
  frmMarcBrowse &w = *lw.w;
  const int kind = int(state.range(1));
  for (auto _ : state) {
    if (kind == 2) {
      state.PauseTiming();
      w.spdMarcLine_Click(5, 0);
      state.ResumeTiming();
      w.spdMarcLine_Click(0, 0);
    } else {
      w.spdMarcLine_Click(kind == 0 ? 5 : 4, 0);
    }
  }
  if (kind == 2 && w.spdMarcLine->textMatrix(kHits, 12) != QString::number(kHits))
    state.SkipWithError("the loaded order did not come back");
  state.counters["rows"] = kHits;
  lw.w.reset();
  close(db);
}
BENCHMARK(BM_SortList)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->ArgNames({"db", "key"})
    ->Unit(benchmark::kMillisecond);

// The find an owner's move runs in its file window of 30,000 records: every
// row's ISBN against the key, three carriers, the first shown. The first
// find works out each row's key; the later ones (timed) reuse them.
void BM_FindMarcFile(benchmark::State &state) {
  frmMarcBrowse w;
  w.resize(1000, 700);
  w.subBuildToolbars();
  w.subSetListColumns(0);
  QVector<typMarcRecord> entries;
  entries.reserve(kHits);
  for (int i = 0; i < kHits; ++i) {
    typMarcRecord r = bookRecord(i);
    r.intKind = MarcKindFile;
    entries << r;
  }
  w.m_arrMarc = entries;
  w.m_iMarcTotalNum = kHits;
  w.m_arrMarcDeleted = QVector<bool>(kHits, false);
  w.subSetListRows(kHits);
  orvelt::ui::OGrid &g = *w.spdMarcLine;
  g.setRedraw(false);
  for (int r = 1; r <= kHits; ++r) {
    const int carrier = (r % 10000 == 7) ? 7 : r;
    g.setTextMatrix(r, 8, QStringLiteral("978-7-5013-%1-X").arg(carrier, 5, 10, QChar(u'0')));
    g.setTextMatrix(r, 12, QString::number(r));
  }
  g.setRedraw(true);
  const QString key = strNormalizeKey(QStringLiteral("978-7-5013-00007-X"));
  QElapsedTimer first;
  first.start();
  w.MARC_BROWSE_FindMarcFile(key);
  state.counters["first find ms"] = double(first.nsecsElapsed()) / 1e6;
  for (auto _ : state) w.MARC_BROWSE_FindMarcFile(key);
  if (w.windowTitle() != QString::fromUtf8("命中结果 3 条")) state.SkipWithError("not three hits");
}
BENCHMARK(BM_FindMarcFile)->Unit(benchmark::kMillisecond);

// Closing a window of 30,000 listed hits: the unload and the window's
// deletion with its list and entries.
void BM_CloseWindow(benchmark::State &state) {
  Db db;
  if (!open(state, db)) return;
  QStringList numbers{db.saved.first()};
  for (int i = 1; i < kHits; ++i) numbers << hitNumber(i);
  loadHitList(numbers);
  QVector<typMarcRecord> entries;
  for (const QString &n : numbers) entries << entry(n);
  rw::recordWindowHooks().loaders[0] = listingLoader(entries);
  orvelt::ui::RecordWindowRequest r;
  r.title = QString::fromUtf8("【MARC】书目数据");
  for (auto _ : state) {
    state.PauseTiming();
    QPointer<QWidget> w = rw::openRecordWindow(r);
    if (!w) {
      state.SkipWithError("no window");
      break;
    }
    QApplication::processEvents();
    state.ResumeTiming();
    w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (w) {
      state.SkipWithError("the window did not close");
      break;
    }
  }
  rw::resetRecordWindowHooks();
  close(db);
}
BENCHMARK(BM_CloseWindow)->Arg(0)->Iterations(10)->Unit(benchmark::kMillisecond);

// --- the record as a whole: work spaces, delete, withdrawal, merge ---------

// Answers every box with OK: the commands' questions go on.
class OkPrompter : public orvelt::Prompter {
 public:
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &) override { return orvelt::AnswerOk; }
  QString askText(const QString &, const QString &, const QString &initial, bool *ok) override {
    if (ok) *ok = false;
    return initial;
  }
};

// The rights the commands ask, and the prompter, while a benchmark runs.
struct CommandScope {
  OkPrompter prompter;
  CommandScope() {
    orvelt::setPrompter(&prompter);
    typSelectResult r;
    r.intFieldCount = 1;
    r.arrCell.append({QStringLiteral("modu_code"), DbTypeText});
    for (const char *c : {"2002", "2003", "2008", "2010"}) {
      r.arrCell[0].append(QString::fromLatin1(c));
      ++r.lngRecordCount;
    }
    g_arrRights = r;
  }
  ~CommandScope() {
    orvelt::setPrompter(nullptr);
    g_arrRights = {};
    rw::resetRecordWindowHooks();
  }
};

// A window listing the entries, shown on the first.
frmMarcBrowse *commandWindow(const QVector<typMarcRecord> &entries, const QString &title) {
  rw::recordWindowHooks().loaders[0] = listingLoader(entries);
  orvelt::ui::RecordWindowRequest r;
  r.title = title;
  return qobject_cast<frmMarcBrowse *>(rw::openRecordWindow(r));
}

// Shows a newly stored record in the window's only entry.
bool showStored(frmMarcBrowse &w, const QString &no) {
  w.m_arrMarc[0] = entry(no);
  w.m_arrMarcDeleted[0] = false;
  w.subShowRecordAt(1);
  return w.m_typCurMarc.strMarcNo == no;
}

QString storeBook(int i) {
  typMarcRecord r = bookRecord(i);
  return intSaveMarc(r, 0) == 0 ? r.strMarcNo : QString();
}

// n copies of a record, with their circulation copies.
bool addCopies(const QString &no, int n, int &serial) {
  QStringList copies, items;
  for (int i = 0; i < n; ++i) {
    const QString prop = QStringLiteral("B%1").arg(++serial, 9, 10, QChar(u'0'));
    const QString status = i % 2 ? QStringLiteral("41") : QStringLiteral("15");
    copies
        << QStringLiteral("('%1','%2','%3','01001','01001','说明%4')").arg(no, prop, status).arg(i);
    items << QStringLiteral("('%1','%2','%3','01001')").arg(prop, no, status);
  }
  return LIB_DB_Execute(QStringLiteral("INSERT INTO indi_acct (marc_rec_no, prop_no, "
                                       "book_stat_code, dis_location, location, remark) VALUES ") +
                        copies.join(u',')) == 0 &&
         LIB_DB_Execute(QStringLiteral("INSERT INTO item (prop_no, marc_rec_no, book_stat_code, "
                                       "location) VALUES ") +
                        items.join(u',')) == 0;
}

void dropCopies() {
  LIB_DB_Execute(QStringLiteral("DELETE FROM item WHERE prop_no LIKE 'B%'"));
  LIB_DB_Execute(QStringLiteral("DELETE FROM indi_acct WHERE prop_no LIKE 'B%'"));
}

// 30,000 list rows into a work space in one transaction.
void BM_AddWorkSpace(benchmark::State &state) {
  Db db;
  if (!open(state, db)) return;
  CommandScope scope;
  rw::recordWindowHooks().chooseWorkSpace = [](frmMarcBrowse &) {
    g_blnDlgOK = true;
    g_strWsWorker = QStringLiteral("0001");
    g_strWsCataNo = QStringLiteral("BENCH");
  };
  frmMarcBrowse w;
  w.resize(1000, 700);
  w.subBuildToolbars();
  w.subSetListColumns(0);
  w.subSetListRows(kHits);
  for (int r = 1; r <= kHits; ++r)
    w.spdMarcLine->setTextMatrix(r, 1,
                                 QStringLiteral("%1").arg(7000000000LL + r, 10, 10, QChar(u'0')));
  for (auto _ : state) {
    state.PauseTiming();
    LIB_DB_Execute(QStringLiteral("DELETE FROM workspace_detl WHERE cata_no = 'BENCH'"));
    state.ResumeTiming();
    w.MARC_BROWSE_AddWorkSpace(0);
  }
  typSelectResult n;
  LIB_DB_Select(QStringLiteral("SELECT count(*) FROM workspace_detl WHERE cata_no = 'BENCH'"), n);
  if (n.text(0, 0) != QString::number(kHits)) state.SkipWithError("the rows were not added");
  LIB_DB_Execute(QStringLiteral("DELETE FROM workspace_detl WHERE cata_no = 'BENCH'"));
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * kHits, benchmark::Counter::kIsRate);
  close(db);
}
BENCHMARK(BM_AddWorkSpace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The record on show deleted: its procedure, workload and log rows, the
// row greyed. (A record that still has copies is refused its delete.)
void BM_DeleteRecord(benchmark::State &state) {
  Db db;
  if (!open(state, db)) return;
  CommandScope scope;
  frmMarcBrowse *w = commandWindow({entry(db.saved.first())}, QStringLiteral("DELETE"));
  if (!w) {
    state.SkipWithError("no window");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString no = storeBook(++i);
    if (no.isEmpty() || !showStored(*w, no)) {
      state.SkipWithError("no record to delete");
      break;
    }
    state.ResumeTiming();
    if (w->MARC_BROWSE_iDeleteMarc() != 0) {
      state.SkipWithError(("not deleted: " + g_strErrText).toUtf8().constData());
      break;
    }
  }
  delete w->parentWidget();
  close(db);
}
BENCHMARK(BM_DeleteRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A record with 20 copies withdrawn with every setting on.
void BM_WithdrawRecord(benchmark::State &state) {
  Db db;
  if (!open(state, db)) return;
  CommandScope scope;
  auto &s = orvelt::settings();
  s.set(QStringLiteral("BM_OffPropLoca"), QStringLiteral("01009"));
  s.set(QStringLiteral("BM_OffPropStat"), QStringLiteral("44"));
  s.set(QStringLiteral("BM_intOffPropISBN"), 1);
  s.set(QStringLiteral("BM_intOffMarcBlankMarc"), 1);
  frmMarcBrowse *w = commandWindow({entry(db.saved.first())}, QStringLiteral("OFF"));
  if (!w) {
    state.SkipWithError("no window");
    return;
  }
  int i = 0, serial = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dropCopies();
    const QString no = storeBook(++i);
    if (no.isEmpty() || !addCopies(no, 20, serial) || !showStored(*w, no)) {
      state.SkipWithError("no record to withdraw");
      break;
    }
    state.ResumeTiming();
    w->subWithdrawRecord();
    if (w->m_arrMarc[0].strOpacFlag != QLatin1String("0")) {
      state.SkipWithError(("not withdrawn: " + g_strErrText).toUtf8().constData());
      break;
    }
  }
  dropCopies();
  for (const char *key : {"BM_OffPropLoca", "BM_OffPropStat"}) s.set(QLatin1String(key), QString());
  s.set(QStringLiteral("BM_intOffPropISBN"), 0);
  s.set(QStringLiteral("BM_intOffMarcBlankMarc"), 0);
  delete w->parentWidget();
  close(db);
}
BENCHMARK(BM_WithdrawRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A record with 20 copies merged into another by a drop: the uniting, the
// source's delete, their workload and log rows, both windows after.
void BM_MergeRecords(benchmark::State &state) {
  Db db;
  if (!open(state, db)) return;
  CommandScope scope;
  frmMarcBrowse *a = commandWindow({entry(db.saved[0])}, QStringLiteral("SOURCE"));
  frmMarcBrowse *b = commandWindow({entry(db.saved[1])}, QStringLiteral("TARGET"));
  if (!a || !b) {
    state.SkipWithError("no window");
    return;
  }
  int i = 0, serial = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dropCopies();
    const QString source = storeBook(++i);
    const QString target = storeBook(++i);
    if (source.isEmpty() || target.isEmpty() || !addCopies(source, 20, serial) ||
        !showStored(*a, source) || !showStored(*b, target)) {
      state.SkipWithError("no records to merge");
      break;
    }
    g_typDragMarc = a->m_arrMarc[0];
    g_frmDragSource = a;
    state.ResumeTiming();
    b->subMergeDraggedRecord(a);
    if (!a->m_arrMarcDeleted[0]) {
      state.SkipWithError(("not merged: " + g_strErrText).toUtf8().constData());
      break;
    }
  }
  dropCopies();
  delete a->parentWidget();
  delete b->parentWidget();
  close(db);
}
BENCHMARK(BM_MergeRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Bytes an unread entry of 30,000 takes: the entry itself and what its
// texts hold on the heap (the record numbers are there already).
void printEntryMemory() {
  QVector<QString> numbers;
  for (int i = 0; i < kHits; ++i) numbers << hitNumber(i);
  auto inUse = [] {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  const size_t before = inUse();
  {
    QVector<typMarcRecord> entries;
    entries.reserve(kHits);
    for (const QString &n : numbers) entries << entry(n);
    const size_t after = inUse();
    std::printf("unread list entry: %.0f bytes each (the record itself %zu)\n",
                double(after - before) / kHits, sizeof(typMarcRecord));
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // One memory measurement in a process of its own: what, enc, layout, file.
  if (argc == 6 && std::strcmp(argv[1], "--marc-file-memory") == 0)
    return measureMarcFileMemory(
        QString::fromLocal8Bit(argv[5]), std::strcmp(argv[3], "utf16") == 0,
        std::strcmp(argv[4], "line") == 0, std::strcmp(argv[2], "window") == 0);
  benchmark::Initialize(&argc, argv);
  printEntryMemory();
  printMarcFileMemory(argv[0]);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
