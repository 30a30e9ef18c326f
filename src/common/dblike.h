#pragma once
// LIKE patterns that find what was typed, read the same by both backends.
// PostgreSQL takes a backslash in a pattern as an escape unless told
// otherwise and SQLite takes it as itself; a pattern that holds one, or a
// "%" or "_" meant as itself, is written with backslash escapes and the
// clause ESCAPE '\' (the only escape character both backends share). A
// pattern that needs neither is written as it stands, so that the
// statement text of an ordinary search stays as it was.
//
//   const LikePattern p = likePattern(typed, LikeWildcards::Kept);
//   sql += " WHERE call_no LIKE " + strSqlLike(p);
//   st.append(u" AND attach_name LIKE ").like(p);   // DbStatement

#include <QString>
#include <QStringView>

// What "%" and "_" of the value mean: wildcards, where a cataloguer may type
// them as such; or themselves, for stored text taken as a prefix.
enum class LikeWildcards { Kept, Literal };

struct LikePattern {
  QString text;          // the pattern, with its escapes
  bool escaped = false;  // it needs ESCAPE '\'
  // " ESCAPE '\'" when the pattern escapes, else "".
  QString escapeClause() const;
};

// value, escaped as its wildcards ask, followed by suffix (a prefix match by
// default; the suffix's own "%" and "_" are wildcards).
LikePattern likePattern(const QString &value, LikeWildcards wildcards,
                        QStringView suffix = u"%");
// As likePattern, with prefix before the value (a match anywhere: u"%").
LikePattern likePattern(QStringView prefix, const QString &value, LikeWildcards wildcards,
                        QStringView suffix);
// The pattern as a quoted literal followed by its escape clause.
QString strSqlLike(const LikePattern &pattern);
