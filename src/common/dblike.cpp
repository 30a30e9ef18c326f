/*
 * Turns a value into a LIKE pattern, escaping character by character, and renders it as SQL with
 * an ESCAPE clause only if something was escaped.
 */
#include "common/dblike.h"

#include "common/db.h"

QString LikePattern::escapeClause() const {
  return escaped ? QStringLiteral(" ESCAPE '\\'") : QString();
}

LikePattern likePattern(QStringView prefix, const QString &value, LikeWildcards wildcards,
                        QStringView suffix) {
  LikePattern p;
  p.text.reserve(prefix.size() + value.size() + suffix.size() + 4);
  p.text += prefix;
  for (const QChar c : value) {
    // A backslash is escaped in both modes. With Literal, 5%_a and the suffix % give 5\%\_a%; with
    // Kept, 5%_a%.
    const bool literal =
        c == u'\\' || (wildcards == LikeWildcards::Literal && (c == u'%' || c == u'_'));
    if (literal) {
      p.text += u'\\';
      p.escaped = true;
    }
    p.text += c;
  }
  p.text += suffix;
  return p;
}

LikePattern likePattern(const QString &value, LikeWildcards wildcards, QStringView suffix) {
  return likePattern(QStringView(), value, wildcards, suffix);
}

QString strSqlLike(const LikePattern &pattern) {
  return strSqlQuote(pattern.text) + pattern.escapeClause();
}
