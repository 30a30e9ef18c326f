#include "remote/core/json.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include "remote/core/stringbuilder.h"

#include <cmath>
#include <deque>
#include <limits>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------
// Values

JsonValue JsonValue::null() {
  JsonValue v;
  v.m_kind = Kind::Null;
  return v;
}

JsonValue JsonValue::boolean(bool b) {
  JsonValue v;
  v.m_kind = Kind::Boolean;
  v.m_bool = b;
  return v;
}

JsonValue JsonValue::number(QString text) {
  JsonValue v;
  v.m_kind = Kind::Number;
  v.m_text = std::move(text);
  return v;
}

JsonValue JsonValue::text(QString text) {
  JsonValue v;
  v.m_kind = Kind::Text;
  v.m_text = std::move(text);
  return v;
}

JsonValue JsonValue::object(std::shared_ptr<JsonObject> o) {
  JsonValue v;
  v.m_kind = Kind::Object;
  v.m_object = std::move(o);
  return v;
}

JsonValue JsonValue::list(std::shared_ptr<JsonList> l) {
  JsonValue v;
  v.m_kind = Kind::List;
  v.m_list = std::move(l);
  return v;
}

JsonValue JsonValue::member(const QString &key) const {
  return m_object ? m_object->value(key) : JsonValue();
}

JsonValue JsonValue::item(int index) const {
  return m_list ? m_list->item(index) : JsonValue();
}

namespace {

// Exponents past this are not written out in plain decimal.
constexpr qint64 kMaxPlainExponent = 4096;

// A number's characters as sign, digits and the place of the decimal point
// counted from the left of the digits; false when they are no number.
struct Decimal {
  bool negative = false;
  QString digits;    // no leading or trailing zeros; "" for zero
  qint64 point = 0;  // the value is 0.digits x 10^point
};

bool readDecimal(const QString &text, Decimal &d) {
  if (!blnJsonNumberText(text)) return false;
  qsizetype i = 0;
  if (text[0] == u'-') {
    d.negative = true;
    ++i;
  }
  QString digits;
  qint64 intDigits = 0;
  for (; i < text.size() && text[i].isDigit(); ++i, ++intDigits) digits += text[i];
  if (i < text.size() && text[i] == u'.')
    for (++i; i < text.size() && text[i].isDigit(); ++i) digits += text[i];
  qint64 exponent = 0;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    bool minus = false;
    if (text[i] == u'+' || text[i] == u'-') minus = text[i++] == u'-';
    for (; i < text.size(); ++i) {
      // Anything this large is beyond writing out anyway.
      if (exponent < std::numeric_limits<qint64>::max() / 20)
        exponent = exponent * 10 + text[i].digitValue();
    }
    if (minus) exponent = -exponent;
  }
  qsizetype lead = 0;
  while (lead < digits.size() && digits[lead] == u'0') ++lead;
  qsizetype trail = digits.size();
  while (trail > lead && digits[trail - 1] == u'0') --trail;
  d.digits = digits.mid(lead, trail - lead);
  d.point = d.digits.isEmpty() ? 0 : intDigits - lead + exponent;
  if (d.digits.isEmpty()) d.negative = false;
  return true;
}

}  // namespace

bool blnJsonNumberText(const QString &t) {
  qsizetype i = 0;
  const qsizetype n = t.size();
  auto digit = [&](qsizetype k) { return k < n && t[k] >= u'0' && t[k] <= u'9'; };
  if (i < n && t[i] == u'-') ++i;
  // A point without digits after it ("1.") or before it (".5") is taken,
  // as Qt's reader takes it: lenient, and it costs nothing. Some digit
  // there must be.
  const bool whole = digit(i);
  if (whole) {
    if (t[i] == u'0') {
      ++i;
    } else {
      while (digit(i)) ++i;
    }
  }
  bool fraction = false;
  if (i < n && t[i] == u'.') {
    ++i;
    fraction = digit(i);
    while (digit(i)) ++i;
  }
  if (!whole && !fraction) return false;
  if (i < n && (t[i] == u'e' || t[i] == u'E')) {
    ++i;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == n;
}

QString JsonValue::toDecimalText() const {
  if (m_kind != Kind::Number) return QString();
  Decimal d;
  if (!readDecimal(m_text, d)) return m_text;
  if (d.digits.isEmpty()) return u"0"_s;
  if (d.point > kMaxPlainExponent || d.point < -kMaxPlainExponent) return m_text;
  QString out;
  if (d.negative) out += u'-';
  const qint64 n = d.digits.size();
  if (d.point <= 0) {
    out += u"0."_s + QString(qsizetype(-d.point), u'0') + d.digits;
  } else if (d.point >= n) {
    out += d.digits + QString(qsizetype(d.point - n), u'0');
  } else {
    out += d.digits.left(qsizetype(d.point)) + u'.' + d.digits.mid(qsizetype(d.point));
  }
  return out;
}

std::optional<qint64> JsonValue::toInt64() const {
  if (m_kind != Kind::Number) return std::nullopt;
  Decimal d;
  if (!readDecimal(m_text, d)) return std::nullopt;
  if (d.digits.isEmpty()) return qint64(0);
  // A fraction, or more digits than any 64-bit number has.
  if (d.point < d.digits.size() || d.point > 19) return std::nullopt;
  bool ok = false;
  const QString whole = (d.negative ? u"-"_s : QString()) + d.digits +
                        QString(qsizetype(d.point - d.digits.size()), u'0');
  const qint64 v = whole.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<qint16> JsonValue::toInt16() const {
  const std::optional<qint64> v = toInt64();
  if (!v || *v < std::numeric_limits<qint16>::min() || *v > std::numeric_limits<qint16>::max())
    return std::nullopt;
  return qint16(*v);
}

std::optional<double> JsonValue::toDouble() const {
  if (m_kind != Kind::Number || !blnJsonNumberText(m_text)) return std::nullopt;
  bool ok = false;
  const double v = m_text.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

namespace {
// Past this many members an object keeps an index by key.
constexpr qsizetype kIndexFrom = 16;
}  // namespace

JsonObject::JsonObject(QVector<Member> members) : m_members(std::move(members)) {
  if (m_members.size() > kIndexFrom) index();
}

void JsonObject::index() {
  m_index.reserve(m_members.size());
  for (qsizetype i = 0; i < m_members.size(); ++i) m_index.insert(m_members[i].key, int(i));
}

int JsonObject::find(const QString &key) const {
  if (m_members.size() <= kIndexFrom) {
    for (qsizetype i = 0; i < m_members.size(); ++i)
      if (m_members[i].key == key) return int(i);
    return -1;
  }
  return m_index.value(key, -1);
}

JsonValue JsonObject::value(const QString &key) const {
  const int i = find(key);
  return i < 0 ? JsonValue() : m_members[i].value;
}

bool JsonObject::add(const QString &key, const JsonValue &value) {
  if (find(key) >= 0) return false;
  m_members.append({key, value});
  if (m_members.size() == kIndexFrom + 1)
    index();
  else if (m_members.size() > kIndexFrom + 1)
    m_index.insert(key, int(m_members.size() - 1));
  return true;
}

JsonValue JsonList::item(int index) const {
  if (index < 1 || index > m_items.size()) return JsonValue();
  return m_items[index - 1];
}

// ---------------------------------------------------------------------------
// The reader

namespace {

// Past this size the error text takes no further lines: a reply with a
// problem in every member would otherwise cost the square of its size.
constexpr qsizetype kMaxErrorText = 1 << 20;

const QString kCrLf = u"\r\n"_s;

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// One parse: the text, the error text and the nesting; positions are
// 1-based indexes of UTF-16 code units, as the error lines give them.
class Reader {
 public:
  explicit Reader(const QString &text) : m_t(text), m_n(text.size()) {}

  QString error;

  void subJsonSkipSpace(qsizetype &pos) const;
  JsonValue varJsonReadValue(qsizetype &pos, QString &failure);
  JsonValue objJsonReadObject(qsizetype &pos);
  JsonValue colJsonReadArray(qsizetype &pos);
  QString strJsonReadString(qsizetype &pos);
  JsonValue varJsonReadNumber(qsizetype &pos, QString &failure);
  bool blnJsonReadBoolean(qsizetype &pos);
  JsonValue varJsonReadNull(qsizetype &pos);
  QString strJsonReadKey(qsizetype &pos);

 private:
  bool within(qsizetype pos) const { return pos >= 1 && pos <= m_n; }
  QChar at(qsizetype pos) const { return m_t[pos - 1]; }
  // The text from pos on, count characters at most (-1 all).
  QString from(qsizetype pos, qsizetype count = -1) const {
    return within(pos) ? m_t.mid(pos - 1, count) : QString();
  }
  QString lastChars(qsizetype count) const { return m_t.right(count); }
  bool matches(qsizetype pos, QStringView word) const {
    return pos >= 1 && pos - 1 + word.size() <= m_n &&
           QStringView(m_t).mid(pos - 1, word.size()) == word;
  }
  // Adds a line unless the error text is already full; the line is made
  // only when it is added.
  template <typename MakeLine>
  void line(MakeLine make) {
    if (m_full) return;
    if (error.size() >= kMaxErrorText) {
      error += u"More problems were not recorded"_s + kCrLf;
      m_full = true;
      return;
    }
    error += make() + kCrLf;
  }
  // Entering an object or list: false past the depth limit, which ends the
  // parse after its line.
  bool enter(qsizetype pos) {
    if (++m_depth <= kJsonMaxDepth) return true;
    --m_depth;
    line([&] { return u"Nesting deeper than %1 at position %2"_s.arg(kJsonMaxDepth).arg(pos); });
    m_stopped = true;
    return false;
  }

  // Members and elements are gathered in buffers of their depth, kept for
  // the parse, and each object or list is then made in one allocation: a
  // reply of many small objects would otherwise cost a few reallocations
  // apiece. A deque keeps the buffers in place as deeper ones are added.
  struct Level {
    QVector<JsonObject::Member> members;
    QSet<QString> keys;  // the members' keys, once there are many
    QVector<JsonValue> items;
  };
  Level &level() {
    while (m_levels.size() < size_t(m_depth)) m_levels.emplace_back();
    return m_levels[size_t(m_depth - 1)];
  }
  // The same key text read again is the same text: the keys of a list of
  // like objects are held once.
  QString intern(const QString &key) {
    const auto it = m_interned.constFind(key);
    if (it != m_interned.constEnd()) return *it;
    const QString own(key.constData(), key.size());
    m_interned.insert(own);
    return own;
  }

  const QString &m_t;
  const qsizetype m_n;
  int m_depth = 0;
  bool m_stopped = false;
  bool m_full = false;
  // One buffer for every text of the parse: emptied, never given back.
  cStringBuilder m_builder;
  QString m_key;
  QSet<QString> m_interned;
  std::deque<Level> m_levels;
};

void Reader::subJsonSkipSpace(qsizetype &pos) const {
  bool pending = false;  // a "/" or "*" was just seen
  bool inBlock = false;
  bool inComment = false;
  for (; pos >= 1 && pos <= m_n; ++pos) {
    const char16_t c = m_t[pos - 1].unicode();
    switch (c) {
      case u'\r':
      case u'\n':
        if (!inBlock) pending = inComment = false;
        break;
      case u'\t':
      case u' ':
      case u'(':
      case u')':
        break;
      case u'/':
        if (!inBlock) {
          if (pending) {
            pending = false;
            inComment = true;
          } else {
            pending = true;
            inComment = false;
          }
        } else if (pending) {
          pending = inBlock = inComment = false;
        }
        break;
      case u'*':
        if (pending) {
          pending = false;
          inComment = inBlock = true;
        } else {
          pending = true;
        }
        break;
      default:
        if (!inComment) return;
        break;
    }
  }
}

JsonValue Reader::varJsonReadValue(qsizetype &pos, QString &failure) {
  subJsonSkipSpace(pos);
  if (!within(pos)) return varJsonReadNumber(pos, failure);
  switch (at(pos).unicode()) {
    case u'{':
      return objJsonReadObject(pos);
    case u'[':
      return colJsonReadArray(pos);
    case u'"':
    case u'\'':
      return JsonValue::text(strJsonReadString(pos));
    case u't':
    case u'f':
      return JsonValue::boolean(blnJsonReadBoolean(pos));
    case u'n':
      return varJsonReadNull(pos);
    default:
      return varJsonReadNumber(pos, failure);
  }
}

JsonValue Reader::objJsonReadObject(qsizetype &pos) {
  subJsonSkipSpace(pos);
  if (!enter(pos)) return JsonValue();
  Level &here = level();
  QVector<JsonObject::Member> &members = here.members;
  members.resize(0);
  here.keys.clear();
  // Few members are compared in turn, many through a set.
  constexpr qsizetype kSetFrom = 32;
  auto present = [&](const QString &key) {
    if (members.size() <= kSetFrom) {
      for (const JsonObject::Member &m : members)
        if (m.key == key) return true;
      return false;
    }
    return here.keys.contains(key);
  };
  auto add = [&](const QString &key, const JsonValue &value) {
    members.append({key, value});
    if (members.size() == kSetFrom + 1)
      for (const JsonObject::Member &m : members) here.keys.insert(m.key);
    else if (members.size() > kSetFrom + 1)
      here.keys.insert(key);
  };
  ++pos;
  for (;;) {
    subJsonSkipSpace(pos);
    if (within(pos) && at(pos) == u'}') {
      ++pos;
      break;
    }
    if (within(pos) && at(pos) == u',') {
      ++pos;
      subJsonSkipSpace(pos);
    } else if (!within(pos)) {
      line([&] { return u"Missing '}': "_s + lastChars(20); });
      break;
    }
    const QString key = strJsonReadKey(pos);
    QString failure;
    const JsonValue value = varJsonReadValue(pos, failure);
    // Past the depth limit every reader ends, keeping what it has read.
    if (m_stopped) {
      if (!value.isEmpty() && !present(key)) add(key, value);
      break;
    }
    if (failure.isEmpty() && present(key)) failure = u"Duplicate key"_s;
    if (!failure.isEmpty()) {
      line([&] { return failure + u": "_s + key; });
      break;
    }
    add(key, value);
  }
  // A copy of its own, of its size: the buffer stays for the next object.
  JsonValue result = JsonValue::object(
      std::make_shared<JsonObject>(QVector<JsonObject::Member>(members.cbegin(), members.cend())));
  members.resize(0);
  --m_depth;
  return result;
}

JsonValue Reader::colJsonReadArray(qsizetype &pos) {
  subJsonSkipSpace(pos);
  if (!enter(pos)) return JsonValue();
  QVector<JsonValue> &items = level().items;
  items.resize(0);
  ++pos;
  for (;;) {
    subJsonSkipSpace(pos);
    if (within(pos) && at(pos) == u']') {
      ++pos;
      break;
    }
    if (within(pos) && at(pos) == u',') {
      ++pos;
      subJsonSkipSpace(pos);
    } else if (!within(pos)) {
      line([&] { return u"Missing ']': "_s + lastChars(20); });
      break;
    }
    QString failure;
    subJsonSkipSpace(pos);
    const qsizetype before = pos;
    const JsonValue value = varJsonReadValue(pos, failure);
    if (m_stopped) {
      if (!value.isEmpty()) items.append(value);
      break;
    }
    if (!failure.isEmpty()) {
      line([&] { return failure + u": "_s + from(pos, 20); });
      break;
    }
    // A word that is not true, false or null leaves the position where it
    // was, and reading it again would never end: the list stops with the
    // word's own line.
    if (pos == before && within(pos)) break;
    items.append(value);
  }
  JsonValue result =
      JsonValue::list(std::make_shared<JsonList>(QVector<JsonValue>(items.cbegin(), items.cend())));
  items.resize(0);
  --m_depth;
  return result;
}

QString Reader::strJsonReadString(qsizetype &pos) {
  subJsonSkipSpace(pos);
  const QChar quote = at(pos);
  ++pos;
  m_builder.Remove(0, m_builder.Length());
  const QChar *t = m_t.constData();
  while (within(pos)) {
    // The run of ordinary characters goes in as one piece.
    qsizetype end = pos;
    while (end <= m_n && t[end - 1] != quote && t[end - 1] != u'\\') ++end;
    if (end > pos) m_builder.Append(QStringView(t + pos - 1, end - pos));
    pos = end;
    if (!within(pos)) break;
    if (at(pos) == quote) {
      ++pos;
      return m_builder.toString();
    }
    // A backslash.
    ++pos;
    if (!within(pos)) break;
    const char16_t e = at(pos).unicode();
    switch (e) {
      case u'"':
      case u'\\':
      case u'/':
      case u'\'':
        m_builder.Append(QStringView(t + pos - 1, 1));
        ++pos;
        break;
      case u'b':
        m_builder.Append(u"\b");
        ++pos;
        break;
      case u'f':
        m_builder.Append(u"\f");
        ++pos;
        break;
      case u'n':
        m_builder.Append(u"\n");
        ++pos;
        break;
      case u'r':
        m_builder.Append(u"\r");
        ++pos;
        break;
      case u't':
        m_builder.Append(u"\t");
        ++pos;
        break;
      case u'u': {
        char16_t unit = 0;
        int digits = 0;
        for (qsizetype k = pos + 1; digits < 4 && within(k); ++k, ++digits) {
          const int d = hexDigit(at(k).unicode());
          if (d < 0) break;
          unit = char16_t(unit * 16 + d);
        }
        if (digits < 4) {
          // Not four hexadecimal digits: said, and kept as written; what
          // follows the "u" is read as it comes.
          line([&] {
            return u"Invalid \\u escape at position %1 : "_s.arg(pos - 1) + from(pos - 1, 6);
          });
          m_builder.Append(u"\\u");
          ++pos;
          break;
        }
        m_builder.Append(QStringView(&unit, 1));
        pos += 5;
        break;
      }
      default:
        // Handled as an ordinary character by the next pass.
        break;
    }
  }
  return m_builder.toString();
}

JsonValue Reader::varJsonReadNumber(qsizetype &pos, QString &failure) {
  subJsonSkipSpace(pos);
  const qsizetype start = pos;
  while (within(pos)) {
    const char16_t c = at(pos).unicode();
    if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' ||
          c == u'E'))
      break;
    ++pos;
  }
  // The text ended while collecting: no value and nothing to convert.
  if (!within(pos)) return JsonValue();
  const QString digits = m_t.mid(start - 1, pos - start);
  if (digits.isEmpty()) {
    failure = u"Invalid value"_s;
    return JsonValue();
  }
  if (!blnJsonNumberText(digits)) {
    failure = u"Invalid number "_s + digits;
    return JsonValue();
  }
  return JsonValue::number(digits);
}

bool Reader::blnJsonReadBoolean(qsizetype &pos) {
  subJsonSkipSpace(pos);
  if (matches(pos, u"true")) {
    pos += 4;
    return true;
  }
  if (matches(pos, u"false")) {
    pos += 5;
    return false;
  }
  line([&] { return u"Invalid Boolean at position %1 : "_s.arg(pos) + from(pos); });
  return false;
}

JsonValue Reader::varJsonReadNull(qsizetype &pos) {
  subJsonSkipSpace(pos);
  if (matches(pos, u"null")) {
    pos += 4;
    return JsonValue::null();
  }
  line([&] { return u"Invalid null value at position %1 : "_s.arg(pos) + from(pos); });
  return JsonValue();
}

QString Reader::strJsonReadKey(qsizetype &pos) {
  subJsonSkipSpace(pos);
  QString &key = m_key;
  key.resize(0);
  bool inDouble = false;
  bool inSingle = false;
  while (within(pos)) {
    const QChar c = at(pos);
    if (c == u'"' || c == u'\'') {
      ++pos;
      bool &mode = c == u'"' ? inDouble : inSingle;
      mode = !mode;
      if (!mode) {
        subJsonSkipSpace(pos);
        if (!within(pos) || at(pos) != u':') {
          line([&] { return u"Invalid Key at position %1 : "_s.arg(pos) + key; });
          return intern(key);
        }
      }
    } else if (c == u':') {
      ++pos;
      if (!inDouble && !inSingle) return intern(key);
      key += c;
    } else if (c == u'\r' || c == u'\n' || c == u'\t' || c == u' ') {
      ++pos;
    } else {
      // The run of ordinary characters goes in as one piece.
      qsizetype end = pos + 1;
      while (end <= m_n) {
        const char16_t d = m_t[end - 1].unicode();
        if (d == u'"' || d == u'\'' || d == u':' || d == u'\r' || d == u'\n' || d == u'\t' ||
            d == u' ')
          break;
        ++end;
      }
      key += QStringView(m_t).mid(pos - 1, end - pos);
      pos = end;
    }
  }
  return intern(key);
}

QMutex g_lastErrorMutex;
QString g_strJsonError;

}  // namespace

JsonParse jsonParse(const QString &text) {
  JsonParse result;
  Reader reader(text);
  qsizetype pos = 1;
  reader.subJsonSkipSpace(pos);
  if (pos <= text.size() && text[pos - 1] == u'{') {
    result.root = reader.objJsonReadObject(pos);
  } else if (pos <= text.size() && text[pos - 1] == u'[') {
    result.root = reader.colJsonReadArray(pos);
  } else {
    result.errorText = u"Invalid JSON"_s;
    return result;
  }
  result.errorText = reader.error;
  return result;
}

JsonValue objJsonParse(const QString &text) {
  JsonParse parse = jsonParse(text);
  QMutexLocker lock(&g_lastErrorMutex);
  g_strJsonError = parse.errorText;
  return parse.root;
}

QString strJsonErrorText() {
  QMutexLocker lock(&g_lastErrorMutex);
  return g_strJsonError;
}
