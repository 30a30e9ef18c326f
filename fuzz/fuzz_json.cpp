// Outside text through the lenient JSON reader: it must end (libFuzzer's
// -timeout bounds each input), give the same tree and error text when read
// twice, mark a result without a root as "Invalid JSON" only, and read
// whatever Qt's strict reader accepts without a problem. The tree is
// walked with the accessors the thesis search uses. Input: one mode byte,
// then the text: bit 0 the rest is UTF-16 units as they stand (lone
// surrogates included), else UTF-8.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "remote/core/json.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// A fingerprint of the tree, through every accessor.
void walk(const JsonValue &v, QString &out, int depth) {
  check(depth <= kJsonMaxDepth + 1);
  switch (v.kind()) {
    case JsonValue::Kind::Empty:
      out += u'E';
      break;
    case JsonValue::Kind::Null:
      out += u'N';
      break;
    case JsonValue::Kind::Boolean:
      out += v.toBool() ? u'T' : u'F';
      break;
    case JsonValue::Kind::Number:
      check(blnJsonNumberText(v.string()));
      out += v.toDecimalText();
      if (const auto i = v.toInt64()) check(v.toDecimalText() == QString::number(*i));
      v.toInt16();
      v.toDouble();
      break;
    case JsonValue::Kind::Text:
      out += u'"' + v.string() + u'"';
      break;
    case JsonValue::Kind::Object: {
      const JsonObject *o = v.asObject();
      out += u'{';
      for (int i = 0; i < o->count(); ++i) {
        check(o->contains(o->keyAt(i)));
        out += o->keyAt(i) + u':';
        walk(o->value(o->keyAt(i)), out, depth + 1);
      }
      check(v.member(QStringLiteral("\x01missing")).isEmpty());
      out += u'}';
      break;
    }
    case JsonValue::Kind::List: {
      const JsonList *l = v.asList();
      out += u'[';
      for (int i = 1; i <= l->count(); ++i) walk(l->item(i), out, depth + 1);
      check(l->item(0).isEmpty() && l->item(l->count() + 1).isEmpty());
      out += u']';
      break;
    }
  }
}

// Keys the lenient reader reads its own way: quote characters in a key
// toggle its quoting modes.
bool plainKeys(const QJsonValue &v) {
  if (v.isArray()) {
    for (const QJsonValue &e : v.toArray())
      if (!plainKeys(e)) return false;
  } else if (v.isObject()) {
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
      if (it.key().contains(u'\'') || it.key().contains(u'"') || !plainKeys(it.value()))
        return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const char *p = reinterpret_cast<const char *>(data + 1);
  const qsizetype n = qsizetype(size - 1);
  QString text;
  if (mode & 1) {
    text.resize(n / 2);
    std::memcpy(text.data(), p, size_t(n / 2) * 2);
  } else {
    text = QString::fromUtf8(p, n);
  }

  const JsonParse first = jsonParse(text);
  const JsonParse second = jsonParse(text);
  QString a, b;
  walk(first.root, a, 0);
  walk(second.root, b, 0);
  check(a == b && first.errorText == second.errorText);
  if (first.root.isEmpty())
    check(first.errorText == QStringLiteral("Invalid JSON"));
  else
    check(first.root.isObject() || first.root.isList());
  // The free function says what the per-parse text says.
  objJsonParse(text);
  check(strJsonErrorText() == first.errorText);

  // What the strict reader takes, the lenient one takes without a problem
  // (within the depth limit).
  if (!(mode & 1)) {
    QJsonParseError err;
    const QJsonDocument strict = QJsonDocument::fromJson(QByteArray(p, n), &err);
    // Qt keeps one of repeated keys; the lenient reader stops at the second.
    if (err.error == QJsonParseError::NoError && !strict.isNull() &&
        !first.errorText.startsWith(QStringLiteral("Nesting")) &&
        !first.errorText.contains(QStringLiteral("Duplicate key")) &&
        plainKeys(strict.isArray() ? QJsonValue(strict.array()) : QJsonValue(strict.object())))
      check(first.ok());
  }
  return 0;
}
