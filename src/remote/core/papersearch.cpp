/*
 * Builds the address of a paper search, judges the service's reply and turns one hit into MARC
 * subfield values. checkPaperReply parses the reply and passes it through a fixed ladder of tests,
 * the first that fails deciding outcome and message. blnPaperItemFields then reads one hit's
 * object by a field map, taking its members as text through memberText. Nothing here sends
 * requests or shows messages; results go back to the caller.
 */
#include "remote/core/papersearch.h"

#include "common/encoding.h"
#include "marc/marcrecord.h"

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

JsonValue g_objPaperReply;

namespace orvelt::remote {

namespace {

// Longer replies are cut in messages: a box of megabytes would not open.
constexpr qsizetype kMessageReplyChars = 4000;

// Blanks off both ends, as the map's values have always been trimmed:
// other white space stays.
QString trimBlanks(const QString &s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  return s.mid(b, e - b);
}

// A member's value as text: a text as it is, a number in decimal, an
// absent or null member as "", a truth value as "True" or "False"; false
// for an object or a list.
bool memberText(const JsonValue &thesis, const QString &key, QString &text) {
  // member gives the empty value for a missing key, so absence and null both end as "" with true;
  // only a nested object or list is refused.
  const JsonValue v = thesis.member(key);
  switch (v.kind()) {
    case JsonValue::Kind::Empty:
    case JsonValue::Kind::Null:
      text.clear();
      return true;
    case JsonValue::Kind::Text:
      text = v.string();
      return true;
    case JsonValue::Kind::Number:
      text = v.toDecimalText();
      return true;
    case JsonValue::Kind::Boolean:
      text = v.toBool() ? u"True"_s : u"False"_s;
      return true;
    case JsonValue::Kind::Object:
    case JsonValue::Kind::List:
      return false;
  }
  return false;
}

// A count that is a number, or a text holding one.
std::optional<qint64> wholeCount(const JsonValue &v, bool *fraction) {
  *fraction = false;
  JsonValue n = v;
  if (v.isText()) {
    const QString t = v.string().trimmed();
    // JsonValue::number requires characters that form a number, hence the test first: " 12 "
    // counts as 12, "12 hits" as no count.
    if (!blnJsonNumberText(t)) return std::nullopt;
    n = JsonValue::number(t);
  }
  if (!n.isNumber()) return std::nullopt;
  if (const std::optional<qint64> i = n.toInt64()) return i;
  // A whole number too large for 64 bits is still a count.
  const QString d = n.toDecimalText();
  *fraction = d.contains(u'.');
  // For example 1e30 does not fit toInt64 and has no point in decimal, so it becomes the largest
  // qint64 and checkPaperReply answers TooMany instead of BadCount.
  if (!*fraction && !d.startsWith(u'-')) return std::numeric_limits<qint64>::max();
  return std::nullopt;
}

}  // namespace

QString strPaperSearchAddress(const QString &url, const QString &keyword) {
  // Only the first page is ever asked for; a count above kPaperPageSize is turned away in
  // checkPaperReply rather than paged through.
  return url + u"/searchpaper.action?sfield=all&keyword="_s + strUrlEncodeUtf8(keyword) +
         u"&curpage=1&pagesize=20&isobj=1"_s;
}

QString strReplyForMessage(const QString &reply) {
  if (reply.size() <= kMessageReplyChars) return reply;
  return reply.left(kMessageReplyChars) + u"……"_s;
}

PaperReplyCheck checkPaperReply(const QString &reply) {
  PaperReplyCheck c;
  if (reply.isEmpty()) return c;
  const JsonParse parse = jsonParse(reply);
  c.root = parse.root;
  const QString shown = u"\r\n"_s + strReplyForMessage(reply);
  // Must come before the error text test: a text without a root also has an error text and would
  // otherwise be reported as ReadWithProblems.
  if (parse.root.isEmpty()) {
    c.outcome = PaperReplyCheck::NotJson;
    c.message = u"E返回值解析错误"_s + shown;
    c.log = true;
    return c;
  }
  if (!parse.errorText.isEmpty()) {
    c.outcome = PaperReplyCheck::ReadWithProblems;
    c.message = u"E返回值解析错误 "_s + shown;
    c.log = true;
    return c;
  }
  const JsonValue info = parse.root.member(u"paperinfo"_s);
  if (!info.isObject()) {
    c.outcome = PaperReplyCheck::NoPaperInfo;
    c.message = u"E返回值中没有paperinfo对象"_s + shown;
    c.log = true;
    return c;
  }
  // No count at all is no hits, as it has always been read.
  const JsonValue total = info.member(u"totalnum"_s);
  bool fraction = false;
  // Only a missing totalnum is read as 0; a null one is not Empty, gives no count and ends as
  // BadCount.
  const std::optional<qint64> n = total.isEmpty() ? qint64(0) : wholeCount(total, &fraction);
  if (!n || *n < 0) {
    c.outcome = PaperReplyCheck::BadCount;
    c.message = u"E返回值中的totalnum不是检索结果数"_s + shown;
    c.log = true;
    return c;
  }
  if (*n == 0) {
    c.outcome = PaperReplyCheck::NoHits;
    c.message = u"I检索结果为0，请重新检索"_s;
    return c;
  }
  if (*n > kPaperPageSize) {
    c.outcome = PaperReplyCheck::TooMany;
    c.message = u"I检索结果过多，请重新检索"_s;
    return c;
  }
  const JsonValue message = info.member(u"message"_s);
  // The kind is tested too because string() also returns the characters of a number. This comes
  // after the count tests, so a reply with no hits or too many is reported as such whatever its
  // message says.
  if (!message.isText() || message.string() != QStringView(kPaperSearchOk)) {
    c.outcome = PaperReplyCheck::ServiceError;
    c.message = u"E检索返回错误 "_s + shown;
    return c;
  }
  c.outcome = PaperReplyCheck::Hits;
  c.hits = int(*n);
  return c;
}

// Fields come out in map order. On false, reason is set and fields may already hold the values of
// earlier rows, so the caller must not use them.
bool blnPaperItemFields(const JsonValue &thesis, const QVector<typPaperFieldMap> &map,
                        QVector<typSubFieldValue> &fields, QString &reason) {
  fields.clear();
  if (!thesis.isObject()) {
    reason = u"不是对象"_s;
    return false;
  }
  static const QStringList markers = {u"lt;\\/pgt;"_s,      u"lt;/pgt;"_s,      u"lt;pgt;"_s,
                                      u"lt;\\/emgt;"_s,     u"lt;/emgt;"_s,     u"lt;emgt;"_s,
                                      u"lt;\\/stronggt;"_s, u"lt;/stronggt;"_s, u"lt;stronggt;"_s};
  for (const typPaperFieldMap &row : map) {
    // Pads or cuts to exactly four characters, so "010" becomes "010 " and the comparisons below
    // work on a fixed width.
    const QString spec = row.strSpec.left(4).leftJustified(4, u' ');
    auto text = [&](const QString &key, QString &out) {
      if (memberText(thesis, key, out)) return true;
      reason = u"成员“"_s + key + u"”不是文本或数字"_s;
      return false;
    };
    QString value;
    if (spec == u"610a") {
      if (!text(row.strKey, value)) return false;
      // Each separator opens a further subfield a: "x；y;z" becomes x, y and z, the first taking
      // its code from the spec itself.
      const QString split = QChar(MarcSubfieldDelim) + u"a"_s;
      value.replace(u"；"_s, split).replace(u';', split);
      value = trimBlanks(value);
    } else if (!row.strKey.contains(u'+')) {
      if (!text(row.strKey, value)) return false;
      if (spec == u"300a" || spec == u"330a")
        for (const QString &m : markers) value.remove(m);
      value = trimBlanks(value);
    } else {
      // A key with "+" joins members and quoted literals: title+" / "+author with "A " and "B"
      // gives "A / B". Literals stay even when a member is absent.
      for (const QString &part : row.strKey.split(u'+', Qt::SkipEmptyParts)) {
        if (part.contains(u'"')) {
          value += part.mid(1, qMax<qsizetype>(0, part.size() - 2));
        } else {
          QString member;
          if (!text(part, member)) return false;
          value += trimBlanks(member);
        }
      }
      value = trimBlanks(value);
    }
    // Added after trimming, so the suffix keeps its blanks, and a row with a suffix yields a field
    // even when its member is empty.
    value += row.strSuffix;
    if (value.isEmpty()) continue;
    fields.append(typSubFieldValue{spec, value});
  }
  return true;
}

}  // namespace orvelt::remote
