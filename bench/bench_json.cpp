// The lenient JSON reader on a valid 5 MB document of theses, beside Qt's
// strict reader on the same document in the same run (the trees are
// compared first); and 10 million one-character appends to one string
// builder with the number of times it grew.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "remote/core/json.h"
#include "remote/core/stringbuilder.h"

namespace {

QByteArray thesisDocument() {
  QByteArray out = R"({"paperinfo":{"totalnum":20,"message":"检索成功","paperlist":[)";
  for (int i = 0; out.size() < 5 * 1024 * 1024; ++i) {
    if (i > 0) out += ',';
    out += R"({"title":"基于深度学习的古籍文字识别研究 第)" + QByteArray::number(i) +
           R"(部分","author":"张三","keyword":"古籍；文字识别;深度学习","school":"某某大学",)"
           R"("degree":"博士","year":)" +
           QByteArray::number(1990 + i % 30) + R"(,"pages":)" + QByteArray::number(100 + i % 400) +
           R"(,"score":)" + QByteArray::number(0.5 + i % 97 / 10.0) +
           R"(,"abstract":"lt;pgt;本文研究\"古籍\"中的文字\n识别问题，提出一种方法。lt;\/pgt; )"
           R"(The method reads pages of old books and \u00e9crit.","open":true,"note":null})";
  }
  return out + "]}}";
}

const QByteArray &document() {
  static const QByteArray doc = thesisDocument();
  return doc;
}

bool same(const JsonValue &v, const QJsonValue &q) {
  switch (q.type()) {
    case QJsonValue::Null:
      return v.isNull();
    case QJsonValue::Bool:
      return v.isBoolean() && v.toBool() == q.toBool();
    case QJsonValue::Double:
      return v.isNumber() && v.toDouble() && *v.toDouble() == q.toDouble();
    case QJsonValue::String:
      return v.isText() && v.string() == q.toString();
    case QJsonValue::Array: {
      const QJsonArray a = q.toArray();
      if (!v.isList() || v.asList()->count() != a.size()) return false;
      for (int i = 0; i < a.size(); ++i)
        if (!same(v.item(i + 1), a[i])) return false;
      return true;
    }
    case QJsonValue::Object: {
      const QJsonObject o = q.toObject();
      if (!v.isObject() || v.asObject()->count() != o.size()) return false;
      for (auto it = o.begin(); it != o.end(); ++it)
        if (!same(v.member(it.key()), it.value())) return false;
      return true;
    }
    default:
      return false;
  }
}

void BM_JsonReader(benchmark::State &state) {
  const QString text = QString::fromUtf8(document());
  const JsonParse check = jsonParse(text);
  if (!check.ok() || !same(check.root, QJsonDocument::fromJson(document()).object())) {
    state.SkipWithError("the trees differ");
    return;
  }
  for (auto _ : state) {
    JsonParse p = jsonParse(text);
    benchmark::DoNotOptimize(p.root);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * document().size());
}
BENCHMARK(BM_JsonReader)->Unit(benchmark::kMillisecond);

// The thesis search's whole read: the reply's UTF-8 decoded, then read.
void BM_JsonReaderFromBytes(benchmark::State &state) {
  for (auto _ : state) {
    JsonParse p = jsonParse(QString::fromUtf8(document()));
    benchmark::DoNotOptimize(p.root);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * document().size());
}
BENCHMARK(BM_JsonReaderFromBytes)->Unit(benchmark::kMillisecond);

// Bad input costs what good input costs: the same document with a word
// that is not true in every thesis, each a problem line (the error text
// stops growing at its bound), and a thousand levels of nesting.
void BM_JsonReaderBadInput(benchmark::State &state) {
  QString text = QString::fromUtf8(document());
  text.replace(QStringLiteral("\"open\":true"), QStringLiteral("\"open\":tru"));
  text.insert(text.size() - 2, QStringLiteral(",\"deep\":") + QString(1000, u'['));
  qsizetype lines = 0;
  for (auto _ : state) {
    JsonParse p = jsonParse(text);
    lines = p.errorText.count(QStringLiteral("\r\n"));
    benchmark::DoNotOptimize(p.root);
  }
  state.counters["problem_lines"] = double(lines);
  state.SetBytesProcessed(int64_t(state.iterations()) * document().size());
}
BENCHMARK(BM_JsonReaderBadInput)->Unit(benchmark::kMillisecond);

void BM_QJsonDocument(benchmark::State &state) {
  for (auto _ : state) {
    QJsonDocument d = QJsonDocument::fromJson(document());
    // Qt reads lazily: the values are taken out as the reader's tree holds them.
    const QJsonObject root = d.object();
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * document().size());
}
BENCHMARK(BM_QJsonDocument)->Unit(benchmark::kMillisecond);

void BM_BuilderAppends(benchmark::State &state) {
  constexpr int kAppends = 10'000'000;
  int growths = 0;
  int chunks = 0;
  for (auto _ : state) {
    cStringBuilder b;
    growths = 0;
    for (int i = 0; i < kAppends; ++i) {
      const int before = b.Capacity();
      b.Append(u"x");
      if (b.Capacity() != before) ++growths;
    }
    chunks = b.Capacity() / b.ChunkSize();
    benchmark::DoNotOptimize(b.Length());
  }
  state.counters["appends"] = kAppends;
  state.counters["growths"] = growths;
  state.counters["chunks"] = chunks;
  state.SetItemsProcessed(int64_t(state.iterations()) * kAppends);
}
BENCHMARK(BM_BuilderAppends)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
