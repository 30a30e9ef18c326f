/*
 * Turns a postfix query into a prefix one in a single pass from left to right, over a stack of
 * finished pieces. A quoted value with its attributes pushes one piece; an operator takes the top
 * two and pushes them back joined, with its own name in front. The one piece left at the end is
 * the result.
 */
#include "remote/core/z39pqf.h"

#include <QVector>

#include "platform/gbk.h"

using namespace Qt::Literals::StringLiterals;

namespace orvelt::z39 {

namespace {

// The term as a quoted prefix-query string: the parser there reads a
// backslash as escaping the next byte.
QByteArray quotedTerm(const QByteArray &bytes) {
  QByteArray out;
  out.reserve(bytes.size() + 2);
  out += '"';
  for (const char c : bytes) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// Two digits make one byte: "E4BDA0" gives E4 BD A0. An odd length is refused before out is
// touched; an empty string succeeds and gives no bytes.
bool hexToBytes(const QString &hex, QByteArray &out) {
  if (hex.size() % 2 != 0) return false;
  out.clear();
  out.reserve(hex.size() / 2);
  for (qsizetype k = 0; k < hex.size(); k += 2) {
    bool ok = false;
    const uint b = hex.mid(k, 2).toUInt(&ok, 16);
    if (!ok) return false;
    out += char(b);
  }
  return true;
}

// isDigit alone would also take digits of other scripts, which toLatin1 cannot carry. An empty
// string passes.
bool allDigits(const QString &s) {
  for (const QChar c : s)
    if (!c.isDigit() || c.unicode() > 127) return false;
  return true;
}

}  // namespace

PqfQuery pqfFromPostfix(const QString &postfix, bool unicode) {
  PqfQuery result;
  QVector<QByteArray> stack;
  auto refuse = [&result](const QString &why) {
    result.error = u"检索式错误："_s + why;
    result.pqf.clear();
    return result;
  };
  const qsizetype n = postfix.size();
  qsizetype k = 0;
  while (k < n) {
    const QChar c = postfix.at(k);
    if (c.isSpace()) {
      ++k;
      continue;
    }
    if (c == u'"') {
      QString value;
      ++k;
      bool closed = false;
      while (k < n) {
        const QChar v = postfix.at(k);
        // A backslash at the very end has nothing to escape: it is kept as text, and the value
        // then counts as unclosed.
        if (v == u'\\' && k + 1 < n) {
          value += postfix.at(k + 1);
          k += 2;
          continue;
        }
        ++k;
        if (v == u'"') {
          closed = true;
          break;
        }
        value += v;
      }
      if (!closed) return refuse(u"引号未闭合"_s);
      qsizetype end = k;
      while (end < n && !postfix.at(end).isSpace()) ++end;
      const QString places = postfix.mid(k, end - k);
      k = end;
      if (!places.startsWith(u'/')) return refuse(u"检索词后缺少属性"_s);
      QStringList attrs = places.mid(1).split(u'/');
      // The closing slash leaves an empty last part, so "/7////1/" becomes five parts. Part t is
      // attribute type t + 1, which gives "@attr 1=7 @attr 5=1 ".
      if (attrs.size() > 1 && attrs.last().isEmpty()) attrs.removeLast();
      QByteArray operand;
      for (int t = 0; t < attrs.size() && t < 5; ++t) {
        if (attrs[t].isEmpty()) continue;
        if (!allDigits(attrs[t])) return refuse(u"属性不是数字：%1"_s.arg(attrs[t]));
        operand += "@attr " + QByteArray::number(t + 1) + '=' + attrs[t].toLatin1() + ' ';
      }
      QByteArray bytes;
      if (unicode) {
        if (!hexToBytes(value, bytes)) return refuse(u"检索词不是十六进制：%1"_s.arg(value));
      } else {
        bytes = gbk::encode(value);
      }
      stack << operand + quotedTerm(bytes);
      continue;
    }
    qsizetype end = k;
    while (end < n && !postfix.at(end).isSpace()) ++end;
    const QString word = postfix.mid(k, end - k);
    k = end;
    const QString op = word.toLower();
    if (op != u"and"_s && op != u"or"_s) return refuse(u"无法识别：%1"_s.arg(word));
    if (stack.size() < 2) return refuse(u"运算符%1缺少检索词"_s.arg(word));
    // The right operand was pushed last, so it comes off first: "a b and" becomes "@and a b".
    const QByteArray right = stack.takeLast();
    const QByteArray left = stack.takeLast();
    stack << "@" + op.toLatin1() + ' ' + left + ' ' + right;
  }
  if (stack.isEmpty()) return refuse(u"没有检索词"_s);
  if (stack.size() > 1) return refuse(u"检索词多于运算符"_s);
  result.pqf = stack.first();
  return result;
}

}  // namespace orvelt::z39
