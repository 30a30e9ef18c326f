/*
 * Builds one postfix query from a list of conditions. buildZ39Query reshapes a value by its use
 * attribute and match operator, writes it as an operand and adds the joining operators after the
 * last one. The condition text is gathered in the same pass, from the values as typed.
 */
#include "remote/core/z39query.h"

#include "common/dbunicode.h"
#include "marc/marckeys.h"
#include "search/core/matchoper.h"

using namespace Qt::Literals::StringLiterals;

namespace orvelt::z39 {

QString strTruncation(int oper) {
  switch (oper) {
    case 0: return u"1"_s;
    case 1: return u"101"_s;
    default: return u"100"_s;
  }
}

QString strEscapeZ39Term(const QString &value) {
  QString out;
  out.reserve(value.size());
  for (const QChar c : value) {
    if (c == u'"' || c == u'\\') out += u'\\';
    out += c;
  }
  return out;
}

// The four slashes leave relation, position and structure empty, so the truncation lands in the
// fifth place, which is attribute type 5.
QString strZ39Operand(const QString &value, const QString &use, const QString &trunc) {
  return u'"' + strEscapeZ39Term(value) + u"\"/"_s + use + u"////"_s + trunc + u'/';
}

namespace {

// The pair brings its own "or", so it counts as one operand for the "and"s added later.
QString operandOf(const QString &t, const QString &alt, const QString &u, const QString &r) {
  if (alt.isEmpty()) return strZ39Operand(t, u, r);
  return strZ39Operand(t, u, r) + u' ' + strZ39Operand(alt, u, r) + u" or"_s;
}

}  // namespace

Z39Query buildZ39Query(const QVector<Z39QueryRow> &rows, bool unicode) {
  Z39Query q;
  for (const Z39QueryRow &row : rows) {
    if (row.value.isEmpty()) continue;
    const QString &u = row.useAttr;
    const QString r = strTruncation(row.oper);
    QString t = row.value;
    // The other form of an ISBN is worked out without the final ".", which
    // the text loses below.
    const bool finalPoint = r != u"100"_s && t.endsWith(u'.');
    const QString alt = u == u"7"_s ? strIsbnAltKey(finalPoint ? t.chopped(1) : t) : QString();
    // An ISSN barcode: 977, the seven ISSN digits, ...
    if (u == u"8"_s && t.size() == 13 && t.startsWith(u"977"_s))
      t = t.mid(3, 4) + u'-' + t.mid(7, 3);
    if (r != u"100"_s) {
      if (t.endsWith(u'.')) t.chop(1);
      if (u == u"7"_s) {
        const bool hyphen = t.contains(u'-');
        const qsizetype n = t.size();
        // These are the lengths of a whole ISBN, bare or hyphenated. Its last character, the check
        // digit, is left out: "7302000011" is searched as "730200001".
        if ((!hyphen && (n == 10 || n == 13)) || (hyphen && (n == 13 || n == 17))) t.chop(1);
      }
    }
    q.strQuery += u' ' + operandOf(t, alt, u, r);
    if (unicode)
      q.strQueryUnicode += u' ' + operandOf(strUtf8HexViaDb(t),
                                            alt.isEmpty() ? QString() : strUtf8HexViaDb(alt), u, r);
    q.strCondText += row.indexCaption + u" <"_s + search::operCaption(row.oper) + u"> "_s +
                     row.value + u" 并且 "_s;
    ++q.rows;
  }
  q.strQuery = q.strQuery.trimmed();
  q.strQueryUnicode = q.strQueryUnicode.trimmed();
  // n operands need n - 1 operators: three rows give "a b c and and".
  for (int k = 1; k < q.rows; ++k) {
    q.strQuery += u" and"_s;
    if (unicode) q.strQueryUnicode += u" and"_s;
  }
  // The joiner is four characters long, both spaces included.
  if (q.strCondText.endsWith(u" 并且 "_s)) q.strCondText.chop(4);
  return q;
}

}  // namespace orvelt::z39
