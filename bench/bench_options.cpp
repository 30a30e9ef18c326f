// The options dialog: the cut of a 5 MB channel page of 20,000 comments
// (the goal: linear, at least 50 MB/s), and the dialog's opening over 500
// Z39.50 sites of 20 databases each and 200 favourites (the goal: under
// 300 ms).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "common/environment.h"
#include "common/ui/z39targettree.h"
#include "options/core/channelpage.h"
#include "options/frmoption.h"
#include "platform/gbk.h"
#include "platform/prompter.h"
#include "remote/core/z39config.h"

namespace {

// Answers without opening a window, so that no benchmark waits for a user: a question gets the
// default its request carries, a text or secret prompt returns with ok false.
class SilentPrompter final : public orvelt::Prompter {
 public:
  orvelt::PromptAnswer ask(const orvelt::PromptRequest &r) override { return r.defaultAnswer; }
  QString askText(const QString &, const QString &, const QString &initial, bool *ok) override {
    *ok = false;
    return initial;
  }
  QString askSecret(const QString &, const QString &, bool *ok) override {
    *ok = false;
    return {};
  }
};

QString channelPage(int comments, qsizetype bytes) {
  QString page = QStringLiteral("<html><body>");
  // The 60 leaves room for the markup around the filler: 48 fixed characters and the number twice,
  // 58 in all for a five-digit one. With 20,000 comments, 5,242,880 / 20,000 - 60 gives 202 filler
  // characters. The floor of 0 covers a page too small for its comments.
  const QString filler(qMax<qsizetype>(0, bytes / comments - 60), u'x');
  for (int i = 0; i < comments; ++i)
    page += QStringLiteral("<p>%1</p><!--频道%2,http://news.example/%2/index.htm--!>")
                .arg(filler)
                .arg(i);
  return page + QStringLiteral("</body></html>");
}

void BM_ChannelCut(benchmark::State &state) {
  const QString page = channelPage(int(state.range(0)), 5 * 1024 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(orvelt::options::cutChannelPage(page));
  // A QChar takes two bytes, so the 5 M characters asked for count as about 10 MB.
  state.SetBytesProcessed(int64_t(state.iterations()) * page.size() * 2);
  state.counters["page_MB"] = double(page.size() * 2) / (1024 * 1024);
}
BENCHMARK(BM_ChannelCut)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_OpenDialog(benchmark::State &state) {
  // The list is global and the loop only appends, so a second call would otherwise double the
  // sites.
  g_typZ39Host.clear();
  for (int s = 0; s < 500; ++s) {
    typZ39Host h;
    h.strHostName = QStringLiteral("站点%1").arg(s);
    for (int d = 0; d < 20; ++d)
      h.arrDb << typZ39Db{QStringLiteral("库%1").arg(d), QStringLiteral("h%1/210").arg(s), "u", "",
                          false, "N", ""};
    h.intDbLast = 19;
    g_typZ39Host << h;
  }
  // Favourite 7 reads 最爱7=$$$,站点7/库7,站点492/库3. Site numbers stay within 0 to 499 and database
  // numbers within 0 to 19, so that each entry names a site and a database made above.
  QByteArray favorites;
  for (int f = 0; f < 200; ++f)
    favorites += gbk::encode(QStringLiteral("最爱%1=$$$,站点%2/库%3,站点%4/库%5\r\n")
                                 .arg(f)
                                 .arg(f)
                                 .arg(f % 20)
                                 .arg(499 - f)
                                 .arg(3));
  QFile file(orvelt::z39::strFavorFile());
  if (!file.open(QIODevice::WriteOnly) || file.write(favorites) != favorites.size())
    return state.SkipWithError("cannot write the favourites");
  file.close();
  for (auto _ : state) {
    frmOption d;
    d.show();
    // Runs the events that show() queued, so that they fall inside the timed pass.
    QApplication::processEvents();
    benchmark::DoNotOptimize(d.trvAddress->topLevelItemCount());
  }
}
BENCHMARK(BM_OpenDialog)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  SilentPrompter prompter;
  orvelt::setPrompter(&prompter);
  QTemporaryDir home;
  // QFile creates no missing folders, so this one is made beforehand.
  QDir().mkpath(home.filePath("CFG/BM/Z3950"));
  qputenv("ORVELT_HOME", home.path().toLocal8Bit());
  intReadEnvironment();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
