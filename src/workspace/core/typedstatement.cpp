#include "workspace/core/typedstatement.h"

#include <QRegularExpression>

#include "common/db.h"
#include "common/sitesettings.h"
#include "common/u8.h"

namespace orvelt::workspace {
namespace {

const QString &placeholderName() {
  static const QString name = u8("工作区");
  return name;
}

// A character that may go on a name: a prefix letter or a "$" right after
// one is part of the name, not the start of a literal.
bool nameChar(QChar c, db::Backend backend) {
  return c.isLetterOrNumber() || c == u'_' || c.unicode() > 0x7F ||
         (c == u'$' && backend == db::Backend::PostgreSQL);
}

// The end (past its closing quote) of the literal or quoted name opened at
// i by quote, a doubled closing quote staying inside; with backslashes, a
// backslash takes the character after it along. n when left open.
qsizetype quotedEnd(QStringView s, qsizetype i, QChar close, bool backslashes) {
  const qsizetype n = s.size();
  for (++i; i < n; ++i) {
    if (backslashes && s[i] == u'\\') {
      ++i;
      continue;
    }
    if (s[i] != close) continue;
    if (close != u']' && i + 1 < n && s[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return n;
}

// PostgreSQL's $tag$...$tag$ opened at i: its end, or -1 when no dollar
// quote opens there.
qsizetype dollarEnd(QStringView s, qsizetype i) {
  qsizetype k = i + 1;
  if (k < s.size() && s[k].isDigit()) return -1;  // $1, a parameter
  while (k < s.size() && (s[k].isLetterOrNumber() || s[k] == u'_' || s[k].unicode() > 0x7F)) ++k;
  if (k >= s.size() || s[k] != u'$') return -1;
  const QStringView tag = s.mid(i, k - i + 1);
  const qsizetype close = s.indexOf(tag, k + 1);
  return close < 0 ? s.size() : close + tag.size();
}

// The end of the comment /* ... */ opened at i; PostgreSQL's nest.
qsizetype blockCommentEnd(QStringView s, qsizetype i, bool nested) {
  int depth = 0;
  for (qsizetype k = i; k + 1 < s.size(); ++k) {
    if (s[k] == u'/' && s[k + 1] == u'*' && (nested || depth == 0)) {
      ++depth;
      ++k;
    } else if (s[k] == u'*' && s[k + 1] == u'/') {
      ++k;
      if (--depth == 0) return k + 1;
    }
  }
  return s.size();
}

// The statement with its literals and quoted names made "_" and its
// comments blanks, position for position, so that a ";" or a parenthesis
// found in it is one the backend reads as such. A literal or comment left
// open runs to the end.
QString codeOnly(QStringView s, db::Backend backend) {
  const bool pg = backend == db::Backend::PostgreSQL;
  QString out(s.size(), u' ');
  qsizetype i = 0;
  const qsizetype n = s.size();
  auto quoted = [&](qsizetype from, qsizetype to) {
    for (qsizetype k = from; k < to; ++k) out[k] = u'_';
    i = to;
  };
  while (i < n) {
    const QChar c = s[i];
    const bool afterName = i > 0 && nameChar(s[i - 1], backend);
    if (c == u'\'') {
      // E'...' (a prefix E that starts its word) takes backslash escapes.
      const bool escapes = pg && i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e') &&
                           (i < 2 || !nameChar(s[i - 2], backend));
      quoted(i, quotedEnd(s, i, c, escapes));
      continue;
    }
    if (c == u'"' || (!pg && c == u'`')) {
      quoted(i, quotedEnd(s, i, c, false));
      continue;
    }
    if (!pg && c == u'[') {
      quoted(i, quotedEnd(s, i, u']', false));
      continue;
    }
    if (pg && c == u'$' && !afterName) {
      const qsizetype end = dollarEnd(s, i);
      if (end >= 0) {
        quoted(i, end);
        continue;
      }
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
      while (i < n && s[i] != u'\n') ++i;
      continue;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
      i = blockCommentEnd(s, i, pg);
      continue;
    }
    out[i] = c.isSpace() ? u' ' : c;
    ++i;
  }
  return out;
}

// Where the parenthesis at open closes in code, or -1.
qsizetype closingParen(QStringView code, qsizetype open) {
  int depth = 0;
  for (qsizetype i = open; i < code.size(); ++i) {
    if (code[i] == u'(') ++depth;
    if (code[i] == u')' && --depth == 0) return i;
  }
  return -1;
}

bool parensPaired(QStringView code) {
  int depth = 0;
  for (const QChar c : code) {
    if (c == u'(') ++depth;
    if (c == u')' && --depth < 0) return false;
  }
  return depth == 0;
}

// The first of the refused words the upper-cased text holds, or "".
QString refusedWord(const QString &text) {
  const QString upper = text.toUpper();
  for (const char *w : {"DELETE", "UPDATE", "DROP"})
    if (upper.contains(QLatin1String(w))) return QString::fromLatin1(w);
  return {};
}

QString refusalOf(const QString &word) {
  return u8("E语句中含有“%1”，不能执行!").arg(word);
}

// Blanks only, as the dialog's text box trims: its line breaks stay.
QString trimBlanks(const QString &s) {
  qsizetype from = 0, to = s.size();
  while (from < to && s[from] == u' ') ++from;
  while (to > from && s[to - 1] == u' ') --to;
  return s.mid(from, to - from);
}

QString withName(QString text, const QString &name) {
  QString quoted = name;
  quoted.replace(u'\'', QStringLiteral("''"));
  return text.replace(placeholderName(), quoted);
}

// A failure in the database's own words, as if the statement had run.
int intFailAsDatabase(int oraNo, const QString &text, const QString &statement) {
  g_intErrKind = ErrExecute;
  g_lngErrNo = oraNo;
  g_strErrText = text;
  g_strErrRoutine = QStringLiteral("LIB_DB_Execute");
  g_strSQL = statement;
  g_intDbRet = -1;
  return -1;
}

// The database's own words of the last failure: the line the layer keeps
// after the Oracle form, without its parentheses.
QString nativeWords() {
  QString w = g_strErrText.section(u'\n', 1).trimmed();
  if (w.startsWith(u'(') && w.endsWith(u')')) w = w.mid(1, w.size() - 2);
  return w.isEmpty() ? g_strErrText : w;
}

}  // namespace

QString strTypedStatementTemplate() {
  return u8("INSERT INTO workspace_detl(cata_no,marc_rec_no)\r\n"
            "(SELECT DISTINCT '工作区', marc_rec_no\r\n"
            "FROM 表 \r\n"
            "where 条件);");
}

QString strPrepareTypedStatement(const QString &typed, const QString &name, QString *statement) {
  QString s = trimBlanks(typed);
  const QString word = refusedWord(s);
  if (!word.isEmpty()) return refusalOf(word);
  s = withName(s, name);
  if (s.endsWith(QLatin1String("\r\n")))
    s.chop(2);
  else if (s.endsWith(u'\n'))
    s.chop(1);
  if (s.endsWith(u';')) s.chop(1);
  *statement = s;
  return {};
}

QString strPrepareFreeStatement(const QString &tail, const QString &name, QString *statement) {
  const QString word = refusedWord(tail);
  if (!word.isEmpty()) return refusalOf(word);
  // A statement ended as statements are: one ";" with blanks and line
  // breaks around it.
  QString body = tail.trimmed();
  if (body.endsWith(u';')) body = body.chopped(1).trimmed();
  *statement = QStringLiteral("INSERT INTO workspace_detl(cata_no,marc_rec_no) (SELECT DISTINCT ") +
               strSqlQuote(name) + QStringLiteral(", marc_rec_no FROM ") + withName(body, name) +
               QStringLiteral(")");
  return {};
}

TypedQuery parseTypedStatement(const QString &statement, db::Backend backend) {
  TypedQuery q;
  const QString code = codeOnly(statement, backend);
  const qsizetype semicolon = code.indexOf(u';');
  if (semicolon >= 0) {
    q.terminator = code.mid(semicolon + 1).trimmed().isEmpty();
    q.refusal = q.terminator ? QStringLiteral("ORA-00911: invalid character")
                             : u8("E只能输入一条语句!");
    return q;
  }
  static const QRegularExpression head(
      QStringLiteral("^\\s*INSERT\\s+INTO\\s+workspace_detl\\s*\\(\\s*(cata_no|marc_rec_no)\\s*,"
                     "\\s*(cata_no|marc_rec_no)\\s*\\)"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = head.match(code);
  if (!m.hasMatch() || m.captured(1).compare(m.captured(2), Qt::CaseInsensitive) == 0) {
    q.refusal = u8("E语句须以INSERT INTO workspace_detl(cata_no,marc_rec_no)开头!");
    return q;
  }
  q.recordColumn = m.captured(1).compare(QLatin1String("marc_rec_no"), Qt::CaseInsensitive) == 0
                       ? 0
                       : 1;
  qsizetype from = m.capturedEnd(0), to = code.size();
  auto trim = [&] {
    while (from < to && code[from].isSpace()) ++from;
    while (to > from && code[to - 1].isSpace()) --to;
  };
  trim();
  if (!parensPaired(QStringView(code).mid(from, to - from))) {
    q.refusal = u8("E语句中的括号不配对!");
    return q;
  }
  // The query's own parentheses, as the template has them.
  while (from < to && code[from] == u'(' && closingParen(code, from) == to - 1) {
    ++from;
    --to;
    trim();
  }
  static const QRegularExpression query(QStringLiteral("^(\\(|(SELECT|WITH|VALUES)\\b)"),
                                        QRegularExpression::CaseInsensitiveOption);
  if (!query.match(QStringView(code).mid(from, to - from)).hasMatch()) {
    q.refusal = u8("E INSERT INTO workspace_detl(cata_no,marc_rec_no)之后须为一个查询!");
    return q;
  }
  q.query = statement.mid(from, to - from);
  return q;
}

int intTypedStatementSeconds() {
  bool ok = false;
  const int seconds = strSiteSetting(QStringLiteral("TypedSqlSeconds")).trimmed().toInt(&ok);
  return ok && seconds > 0 ? seconds : kTypedSecondsDefault;
}

int intRunTypedStatement(const QString &statement, TypedStatementHost *host, QStringList *numbers,
                         QString *refusal) {
  numbers->clear();
  refusal->clear();
  const db::Connection *c = LIB_DB_Connection();
  const TypedQuery q =
      parseTypedStatement(statement, c ? c->backend() : db::Backend::SQLite);
  if (q.terminator) return intFailAsDatabase(911, q.refusal, statement);
  if (!q.refusal.isEmpty()) {
    *refusal = q.refusal;
    return 1;
  }
  typTypedSelect how;
  how.intTimeoutSeconds = intTypedStatementSeconds();
  how.lngMaxRecords = kTypedRecordsMax;
  how.intFieldCount = 2;
  how.intTextField = q.recordColumn;
  if (host) {
    how.goOn = [host] { return host->goOn(); };
    host->begin(how.intTimeoutSeconds);
  }
  typSelectTexts rows;
  QString why;
  const TypedSelectEnd end = LIB_DB_SelectTyped(q.query, how, rows, &why);
  if (host) host->end();
  switch (end) {
    case TypedSelectEnd::Done:
      break;
    case TypedSelectEnd::MoreRecords:
      *refusal = u8("E查询结果超过%1条，未创建工作区。请缩小查询范围。").arg(kTypedRecordsMax);
      return 1;
    case TypedSelectEnd::TimedOut:
      *refusal = u8("E查询超过%1秒仍未结束，已停止，未创建工作区。").arg(how.intTimeoutSeconds);
      return 1;
    case TypedSelectEnd::Cancelled:
      *refusal = u8("W查询已取消，未创建工作区。");
      return 1;
    case TypedSelectEnd::Refused:
      *refusal = why;
      return 1;
    case TypedSelectEnd::Failed: {
      // What the reader rules or the bounds on texts refuse is the query's
      // fault, not the database's: said as such.
      if (g_lngErrNo == 1031 || g_lngErrNo == 1489) {
        *refusal = (g_lngErrNo == 1031 ? u8("E输入的SQL语句读取或调用了不允许的内容，不能执行：")
                                       : u8("E输入的SQL语句产生的内容过长，不能执行：")) +
                   nativeWords();
        LIB_DB_ClearError();
        return 1;
      }
      g_strSQL = statement;
      return -1;
    }
  }
  if (rows.intFieldCount != 2)
    return rows.intFieldCount > 2
               ? intFailAsDatabase(913, QStringLiteral("ORA-00913: too many values"), statement)
               : intFailAsDatabase(947, QStringLiteral("ORA-00947: not enough values"), statement);
  const QVector<QString> &column = rows.arrText[q.recordColumn];
  numbers->reserve(column.size());
  for (const QString &no : column)
    if (!no.isEmpty()) *numbers << no;
  return 0;
}

}  // namespace orvelt::workspace
