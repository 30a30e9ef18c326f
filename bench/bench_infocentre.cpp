// The information centre's costs: a 10 MB body through the download queue
// beside a bare streaming GET of the same body from the same loopback
// server (the queue's blocks of 1024 bytes against reads as they come),
// the news centre opened on 1,000 stored notices, and the release notes of
// 100 and 200 files of 20 items filled grouped.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "common/pagefetch.h"
#include "extensions/core/httpdownload.h"
#include "extensions/core/news.h"
#include "extensions/frmlastupdating.h"
#include "extensions/frmnewsmanager.h"

namespace {

// The download benchmarks share one server that lives in the process's own thread, so it answers
// only while a benchmark spins its QEventLoop. Each pass starts a transfer, waits in that loop,
// and the size of the file on disk is checked once the timing is over. The news and release notes
// benchmarks write their input once and then time a window being built on it, or the reader alone.
// All paths hang on g_home, which main sets before running anything and which does not own the
// directory.
QTemporaryDir *g_home = nullptr;
constexpr qint64 kBody = 10 * 1024 * 1024;

// Answers every request with the same 10 MB body and closes.
class BodyServer {
 public:
  BodyServer() : m_body(kBody, 'x') {
    // The inner loop empties the whole queue of pending connections, as one newConnection signal
    // may stand for several.
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket *s = m_server.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          if (!s->readAll().contains("\r\n\r\n")) return;
          s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                   QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n");
          s->write(m_body);
          // disconnectFromHost lets the buffered 10 MB drain before it closes, so the body is not
          // cut short. The socket then deletes itself through the disconnected connection above.
          s->disconnectFromHost();
        });
      }
    });
    // No port is given, so the system picks a free one and url() has to ask the server for it.
    m_server.listen(QHostAddress::LocalHost);
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/body").arg(m_server.serverPort()); }

 private:
  QTcpServer m_server;
  QByteArray m_body;
};

// Built on first use, which falls inside a benchmark and so after main has created the
// QApplication that sockets need.
BodyServer &server() {
  static BodyServer s;
  return s;
}

void BM_QueueBody10MB(benchmark::State &state) {
  const QString target = g_home->filePath("queue.bin");
  for (auto _ : state) {
    cHttpDownload q;
    QEventLoop loop;
    QObject::connect(&q, &cHttpDownload::StateChanged, &loop,
                     [&](const QString &, int s, int, int) {
                       // Only state 8 ends the wait; the other states the queue reports pass by.
                       if (s == 8) loop.quit();
                     });
    q.AddHttpDownload("b", server().url(), target, 80, false, 0);
    q.StartDownload();
    loop.exec();
  }
  // A missing file has size 0, so this catches a download that wrote nothing as well as a short
  // one. It looks at what the last pass left.
  if (QFileInfo(target).size() != kBody) state.SkipWithError("the body did not arrive whole");
  state.SetBytesProcessed(state.iterations() * kBody);
}
BENCHMARK(BM_QueueBody10MB)->Unit(benchmark::kMillisecond);

void BM_BareStreamingGet10MB(benchmark::State &state) {
  const QString target = g_home->filePath("bare.bin");
  for (auto _ : state) {
    QFile f(target);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    orvelt::StreamingGet get;
    QEventLoop loop;
    get.onBytes = [&] { f.write(get.read(get.bytesAvailable())); };
    get.onFinished = [&] {
      // Bytes may still be unread when the end is reported, so the rest is drained here before the
      // loop stops.
      f.write(get.read(get.bytesAvailable()));
      loop.quit();
    };
    // An error ends the wait too; the size check after the loop then reports the short file.
    get.onError = [&](const QString &) { loop.quit(); };
    get.start(server().url());
    loop.exec();
  }
  if (QFileInfo(target).size() != kBody) state.SkipWithError("the body did not arrive whole");
  state.SetBytesProcessed(state.iterations() * kBody);
}
BENCHMARK(BM_BareStreamingGet10MB)->Unit(benchmark::kMillisecond);

void BM_NewsCentreOpen1000(benchmark::State &state) {
  // The library may call this function several times while it settles the iteration count, so the
  // flag keeps the 1,000 notices from being written again.
  static bool made = false;
  if (!made) {
    made = true;
    for (int i = 0; i < 1000; ++i) {
      typNewsItem n;
      // Padded to four digits, 7 gives N0007, so each notice has its own ID.
      n.NewsID = QStringLiteral("N%1").arg(i, 4, 10, QChar(u'0'));
      n.Subject = QString::fromUtf8("闭馆通知 %1").arg(i);
      n.Content = QString::fromUtf8("本周六图书馆闭馆一天，").repeated(10);
      n.NewsType = QStringLiteral("T");
      n.IssueTime = QStringLiteral("2026-12-01 09:00");
      orvelt::extensions::blnSaveNewsFile(orvelt::extensions::strNewsFolder(), n);
    }
  }
  for (auto _ : state) {
    frmNewsManager w;
    benchmark::DoNotOptimize(w.lvTree->topLevelItemCount());
  }
}
BENCHMARK(BM_NewsCentreOpen1000)->Unit(benchmark::kMillisecond);

void BM_ReleaseNotesGrouped(benchmark::State &state) {
  const int files = int(state.range(0));
  const QString folder = g_home->filePath(QStringLiteral("notes%1").arg(files));
  // The folder's existence marks the notes as written, one folder for each file count, so later
  // calls reuse it.
  if (!QDir(folder).exists()) {
    QDir().mkpath(folder);
    for (int f = 0; f < files; ++f) {
      // Four files in a row share a date: files 0 to 3 get 2026-000, 4 to 7 get 2026-001, so 100
      // files make 25 dates.
      QString x = QString::fromUtf8("<u><properties><property name=\"数字签名\" value=\"qz.orvelt.bm\"/>"
                                    "<property name=\"发布时间\" value=\"2026-%1\"/></properties>")
                      .arg(f / 4, 3, 10, QChar(u'0'));
      // Twenty items fall into seven catalogs, 0 to 5 with three items each and 6 with two.
      for (int i = 0; i < 20; ++i)
        x += QString::fromUtf8("<item subject=\"修改%1\" catalog=\"类%2\" date=\"2026-12-01\" "
                               "level=\"1\" descript=\"说明文字说明文字说明文字\"/>")
                 .arg(i)
                 .arg(i % 7);
      QFile out(folder + QStringLiteral("/n%1.xml").arg(f, 4, 10, QChar(u'0')));
      out.open(QIODevice::WriteOnly);
      out.write((x + QStringLiteral("</u>")).toUtf8());
    }
  }
  for (auto _ : state) {
    frmLastUpdating w;
    // The signature equals the one written into the files. It and the path are set before
    // Form_Load, which is called by hand.
    w.m_Signature = QStringLiteral("qz.orvelt.bm");
    w.m_LoadPath = folder;
    w.Form_Load();
    benchmark::DoNotOptimize(w.vsUpdating->rows());
  }
  state.SetItemsProcessed(state.iterations() * files * 20);
}
BENCHMARK(BM_ReleaseNotesGrouped)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// The reading alone (the folder made by the fill above).
void BM_ReleaseNotesRead(benchmark::State &state) {
  // The argument must be one that BM_ReleaseNotesGrouped has run with, since nothing else writes
  // the folder.
  const QString folder = g_home->filePath(QStringLiteral("notes%1").arg(state.range(0)));
  for (auto _ : state) {
    // A fresh path and an empty list each pass, so nothing carries over from the pass before.
    QString path = folder;
    QList<typUpdateItem> items;
    orvelt::extensions::LoadUpdatings(path, QStringLiteral("qz.orvelt.bm"), items);
    benchmark::DoNotOptimize(items.size());
  }
}
BENCHMARK(BM_ReleaseNotesRead)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Declared before the application, so it is destroyed after it and the files outlast the
  // windows.
  QTemporaryDir home;
  g_home = &home;
  qputenv("ORVELT_HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
