#include "workspace/core/typedstatement.h"

#include <QRegularExpression>

#include "common/db.h"
#include "workspace/core/workspacestore.h"

namespace orvelt::workspace {
namespace {

QString u8(const char *s) {
  return QString::fromUtf8(s);
}

const QString &placeholderName() {
  static const QString name = u8("工作区");
  return name;
}

// The statement with its literals and quoted names made "_" and its
// comments blanks, position for position, so that a ";" or a parenthesis
// found in it is one the database reads as such. A literal or comment left
// open runs to the end.
QString codeOnly(QStringView s) {
  QString out(s.size(), u' ');
  qsizetype i = 0;
  const qsizetype n = s.size();
  while (i < n) {
    const QChar c = s[i];
    if (c == u'\'' || c == u'"') {
      // Up to the closing quote; a doubled one stays inside.
      const qsizetype from = i++;
      while (i < n) {
        if (s[i] == c) {
          if (i + 1 < n && s[i + 1] == c) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      for (qsizetype k = from; k < i; ++k) out[k] = u'_';
      continue;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
      while (i < n && s[i] != u'\n') ++i;
      continue;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
      const qsizetype end = s.indexOf(u"*/", i + 2);
      i = end < 0 ? n : end + 2;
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
  *statement = QStringLiteral("INSERT INTO workspace_detl(cata_no,marc_rec_no) (SELECT DISTINCT ") +
               strSqlQuote(name) + QStringLiteral(", marc_rec_no FROM ") + withName(tail, name) +
               QStringLiteral(")");
  return {};
}

TypedQuery parseTypedStatement(const QString &statement) {
  TypedQuery q;
  const QString code = codeOnly(statement);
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

int intFillByTypedStatement(const QString &cataNo, const QString &statement, qint64 *added,
                            QString *refusal) {
  if (added) *added = 0;
  const TypedQuery q = parseTypedStatement(statement);
  if (q.terminator) return intFailAsDatabase(911, q.refusal, statement);
  if (!q.refusal.isEmpty()) {
    if (refusal) *refusal = q.refusal;
    return 1;
  }
  // Its own line ends keep a trailing comment of the query from taking the
  // closing parenthesis with it.
  const QString wrapped = QStringLiteral("SELECT * FROM (\n") + q.query + QStringLiteral("\n) ws_typed");
  typSelectTexts rows;
  g_strSQL = wrapped;
  if (LIB_DB_SelectTextsReadOnly(wrapped, rows) != 0) return -1;
  if (rows.intFieldCount != 2)
    return rows.intFieldCount > 2
               ? intFailAsDatabase(913, QStringLiteral("ORA-00913: too many values"), statement)
               : intFailAsDatabase(947, QStringLiteral("ORA-00947: not enough values"), statement);
  QStringList numbers;
  const QVector<QString> &column = rows.arrText[q.recordColumn];
  numbers.reserve(column.size());
  for (const QString &no : column)
    if (!no.isEmpty()) numbers << no;
  if (intAddWorkSpaceMembers(cataNo, numbers) != 0) return -1;
  if (added) *added = numbers.size();
  return 0;
}

}  // namespace orvelt::workspace
