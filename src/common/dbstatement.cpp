/*
 * Breaks statement text into SQL pieces or a procedure name plus typed values, and joins them
 * again as text. fromCallText and fromText parse calls through callOf, which splits the arguments
 * and reads the plain ones itself; the builder methods add values one at a time. For SQL,
 * m_segments holds one more piece than m_values, so boundText and literalText can set a
 * placeholder or a literal between neighbouring pieces. The checks at the end look for characters
 * that no column can hold.
 */
#include "common/dbstatement.h"
#include "common/dblike.h"

#include "common/dbunicode.h"
#include "platform/dbconnection.h"

#include <QRegularExpression>

namespace {

// Splits an argument list at the commas outside quotes and brackets.
QStringList splitArgs(const QString &s) {
  QStringList out;
  int depth = 0;
  bool quote = false;
  qsizetype from = 0;
  const QChar *d = s.constData();
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = d[i].unicode();
    // A doubled quote flips the flag twice, so its commas stay protected: 'a''b,c',f(1,2) gives
    // two items.
    if (c == u'\'') quote = !quote;
    if (quote) continue;
    if (c == u'(') ++depth;
    if (c == u')') --depth;
    if (c == u',' && depth == 0) {
      out << QStringView(s).mid(from, i - from).trimmed().toString();
      from = i + 1;
    }
  }
  const QStringView last = QStringView(s).mid(from).trimmed();
  // A blank tail counts only after a comma: "1," gives "1" and an empty item, blank text gives
  // none.
  if (!last.isEmpty() || !out.isEmpty()) out << last.toString();
  return out;
}

int hexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// The body of one whole quoted literal, or false when text is not one.
bool quotedLiteral(QStringView text, QString *out) {
  if (text.size() < 2 || text.front() != u'\'' || text.back() != u'\'') return false;
  const QStringView body = text.mid(1, text.size() - 2);
  out->clear();
  out->reserve(body.size());
  qsizetype from = 0;
  for (;;) {
    const qsizetype q = body.indexOf(u'\'', from);
    if (q < 0) break;
    // A quote inside the body must be doubled: 'it''s' yields it's, while 'a'||'b' is refused at
    // the quote after a.
    if (q + 1 >= body.size() || body[q + 1] != u'\'') return false;
    out->append(body.mid(from, q + 1 - from));
    from = q + 2;
  }
  out->append(body.mid(from));
  return true;
}

// An argument the server would only echo back (a literal, NULL, a whole
// number, unistr of a literal) is read here, which saves a round trip per
// call. Anything else, and any text the server would refuse, is left to it.
bool evaluateLocally(const QString &arg, DbValue *value) {
  if (arg.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
    *value = {DbValue::Null, {}};
    return true;
  }
  QString body;
  if (quotedLiteral(arg, &body)) {
    *value = {DbValue::Text, body};
    return true;
  }
  bool number = false;
  // The conversion fails on a fraction or a value beyond 64 bits, so 12.5 is not read here.
  const qlonglong n = arg.toLongLong(&number);
  if (number && !arg.isEmpty() && (arg[0].isDigit() || arg[0] == u'-' || arg[0] == u'+') &&
      arg.back().isDigit()) {
    *value = {DbValue::Number, n};
    return true;
  }
  if (!arg.startsWith(QLatin1String("unistr"), Qt::CaseInsensitive)) return false;
  QStringView rest = QStringView(arg).mid(6).trimmed();
  if (rest.size() < 2 || rest.front() != u'(' || rest.back() != u')') return false;
  if (!quotedLiteral(rest.mid(1, rest.size() - 2).trimmed(), &body)) return false;
  // No escape yields more units than it takes, so the body's length is room enough; truncate drops
  // the rest.
  QString out(body.size(), Qt::Uninitialized);
  QChar *o = out.data();
  for (qsizetype i = 0; i < body.size(); ++i) {
    if (body[i] != u'\\') {
      *o++ = body[i];
      continue;
    }
    if (i + 1 < body.size() && body[i + 1] == u'\\') {
      *o++ = u'\\';
      ++i;
      continue;
    }
    // Four digits must follow the backslash: \0041 gives 4 * 16 + 1 = 65, the letter A.
    if (i + 4 >= body.size()) return false;
    int unit = 0;
    for (int k = 1; k <= 4; ++k) {
      const int d = hexValue(body[i + k]);
      if (d < 0) return false;
      unit = unit * 16 + d;
    }
    // NUL and a lone half of a pair are not text to every server.
    if (unit == 0) return false;
    *o++ = QChar(char16_t(unit));
    i += 4;
  }
  out.truncate(o - out.constData());
  // Checked on the finished text, because two escapes such as \D83D\DE00 may form one valid pair.
  if (!QStringView(out).isValidUtf16()) return false;
  *value = {DbValue::Stored, out};
  return true;
}

// Tries each argument as a bind name, then as a literal; what remains becomes an Expression with
// its text unchanged. Bind names are upper-cased, so :marcno and :MARCNO give the same name.
DbStatement callOf(const QString &name, const QString &argText) {
  DbStatement st = DbStatement::call(name);
  static const QRegularExpression bindVar(QStringLiteral("^:([A-Za-z_][A-Za-z0-9_]*)$"));
  const QStringList args = argText.trimmed().isEmpty() ? QStringList() : splitArgs(argText);
  for (const QString &arg : args) {
    DbValue v;
    const auto b = bindVar.match(arg);
    if (b.hasMatch())
      v = {DbValue::Param, b.captured(1).toUpper()};
    else if (!evaluateLocally(arg, &v))
      v = {DbValue::Expression, arg};
    st.values() << v;
  }
  return st;
}

QString literalOf(const DbValue &v) {
  switch (v.kind) {
    case DbValue::Text:
      return strSqlQuote(v.value.toString());
    case DbValue::Stored:
      return strUnistrLiteral(v.value.toString());
    case DbValue::Number:
      // decimal() stores a double and number() a qlonglong under the same kind, so the variant's
      // type decides. Fifteen digits hide binary noise: 0.1 + 0.2 is written 0.3.
      if (v.value.typeId() == QMetaType::Double)
        return QString::number(v.value.toDouble(), 'g', 15);
      return QString::number(v.value.toLongLong());
    case DbValue::Null:
      return QStringLiteral("NULL");
    case DbValue::Expression:
      return v.value.toString();
    case DbValue::Param:
      return u':' + v.value.toString();
    case DbValue::Bytes:
      return QStringLiteral("<%1 bytes>").arg(v.value.toByteArray().size());
  }
  return {};
}

}  // namespace

DbStatement DbStatement::sql(QStringView text) {
  DbStatement st;
  st.m_segments[0] = text.toString();
  return st;
}

DbStatement DbStatement::call(const QString &procedure) {
  DbStatement st;
  st.m_call = true;
  st.m_procedure = procedure;
  return st;
}

DbStatement DbStatement::fromCallText(const QString &text) {
  const QString s = text.trimmed();
  const qsizetype blank = s.indexOf(u' ');
  // Only the first blank separates name and arguments; without one the call has no arguments.
  DbStatement st = callOf(blank < 0 ? s : s.left(blank), blank < 0 ? QString() : s.mid(blank + 1));
  st.m_givenText = text;
  return st;
}

DbStatement DbStatement::fromText(const QString &text) {
  static const QRegularExpression block(
      QStringLiteral(
          "^\\s*begin\\s+([A-Za-z_][A-Za-z0-9_$#.]*)\\s*(?:\\((.*)\\))?\\s*;\\s*end\\s*;?\\s*$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  // Most statements are no block: the match would read all of a long one.
  qsizetype at = 0;
  while (at < text.size() && text[at].unicode() < 128 && text[at].isSpace()) ++at;
  if (QStringView(text).mid(at, 5).startsWith(u"begin", Qt::CaseInsensitive)) {
    const auto m = block.match(text);
    if (m.hasMatch()) {
      // Begin P('a',:x); end; gives procedure P with the text a and the parameter X. Without
      // brackets captured(2) is empty, which means no arguments.
      DbStatement st = callOf(m.captured(1), m.captured(2));
      st.m_givenText = text;
      return st;
    }
  }
  DbStatement st = sql(text);
  st.m_givenText = text;
  return st;
}

DbStatement &DbStatement::append(QStringView sqlText) {
  m_segments.last() += sqlText;
  return *this;
}

DbStatement &DbStatement::text(const QString &value) {
  m_values << DbValue{DbValue::Text, value};
  // The new empty piece takes the next append and keeps m_segments one longer than m_values. A
  // call has no text between its arguments and adds none. Every method that adds a value must keep
  // this rule.
  if (!m_call) m_segments << QString();
  return *this;
}

DbStatement &DbStatement::stored(const QString &value) {
  m_values << DbValue{DbValue::Stored, value};
  if (!m_call) m_segments << QString();
  return *this;
}

DbStatement &DbStatement::like(const LikePattern &pattern) {
  // text() opens a new piece first, so the escape clause lands behind the pattern's placeholder.
  return text(pattern.text).append(pattern.escapeClause());
}

DbStatement &DbStatement::likeStored(const LikePattern &pattern) {
  return stored(pattern.text).append(pattern.escapeClause());
}

DbStatement &DbStatement::number(qint64 value) {
  m_values << DbValue{DbValue::Number, qlonglong(value)};
  if (!m_call) m_segments << QString();
  return *this;
}

DbStatement &DbStatement::decimal(double value) {
  m_values << DbValue{DbValue::Number, value};
  if (!m_call) m_segments << QString();
  return *this;
}

DbStatement &DbStatement::bytes(const QByteArray &value) {
  m_values << DbValue{DbValue::Bytes, value};
  if (!m_call) m_segments << QString();
  return *this;
}

DbStatement &DbStatement::null() {
  m_values << DbValue{DbValue::Null, {}};
  if (!m_call) m_segments << QString();
  return *this;
}

QString DbStatement::literalText() const {
  // A parsed statement keeps reporting the caller's text, even after its values have changed.
  if (!m_givenText.isNull()) return m_givenText;
  QString out;
  if (m_call) {
    out = m_procedure;
    for (qsizetype i = 0; i < m_values.size(); ++i) {
      out += i ? u',' : u' ';
      out += literalOf(m_values[i]);
    }
    return out;
  }
  for (qsizetype i = 0; i < m_segments.size(); ++i) {
    out += m_segments[i];
    if (i < m_values.size()) out += literalOf(m_values[i]);
  }
  return out;
}

QString DbStatement::boundText(const orvelt::db::Connection &connection) const {
  if (m_values.isEmpty()) return m_segments.value(0);
  qsizetype size = 0;
  for (const QString &s : m_segments) size += s.size() + 4;
  QString out;
  out.reserve(size);
  for (qsizetype i = 0; i < m_segments.size(); ++i) {
    out += m_segments[i];
    // Placeholders count from 1. The last piece has no value behind it: "a=", " AND b=" and ""
    // take placeholders 1 and 2.
    if (i < m_values.size()) out += connection.placeholder(int(i + 1));
  }
  return out;
}

QString DbStatement::unstorableText(qsizetype *which) const {
  for (qsizetype i = 0; i < m_values.size(); ++i) {
    const DbValue &v = m_values[i];
    if (v.kind != DbValue::Text && v.kind != DbValue::Stored) continue;
    const QString cause = strUnstorableText(v.value.toString());
    if (!cause.isEmpty()) {
      // Written only when a value is refused; otherwise the caller's variable stays as it was.
      if (which) *which = i;
      return cause;
    }
  }
  return {};
}

QString strUnsearchableText(QStringView typed) {
  const QString cause = strUnstorableText(typed);
  return cause.isEmpty() ? QString() : QString::fromUtf8("E检索内容含有%1，不能检索。").arg(cause);
}

QString strUnstorableText(QStringView text) {
  // One pass: every value of a save comes here, most of them plain. A NUL
  // is named before a lone half, wherever each stands.
  const char16_t *p = text.utf16();
  const char16_t *const end = p + text.size();
  // A pass without branches first, which the compiler runs many units at
  // a time; only a text with a NUL or a surrogate is looked at closely.
  unsigned suspect = 0;
  // The mask keeps the top five bits, which are 11011 only for D800 to DFFF, so one comparison
  // finds either half of a pair.
  for (const char16_t *q = p; q < end; ++q)
    suspect |= unsigned(*q == 0) | unsigned((*q & 0xF800) == 0xD800);
  if (!suspect) return {};
  bool lone = false;
  for (; p < end; ++p) {
    const char16_t c = *p;
    // Returns at once, while a lone half is only noted, since a NUL may still follow.
    if (c == 0) return QStringLiteral("空字符（NUL）");
    if (c < 0xD800 || c > 0xDFFF) continue;
    // D83D DE00 is stepped over as one pair. A high half without a low one behind it, or a low
    // half met by itself, counts as lone.
    if (c <= 0xDBFF && p + 1 < end && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
      ++p;  // a whole pair
    else
      lone = true;
  }
  return lone ? QStringLiteral("不成对的代理字符（UTF-16）") : QString();
}
