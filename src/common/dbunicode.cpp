#include "common/dbunicode.h"

#include "common/messages.h"

QString strUnistrEscape(const QString &text) {
  QString out;
  out.reserve(text.size() * 5);
  for (const QChar c : text) {
    out += QLatin1Char('\\');
    out += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
  }
  return out;
}

QString strUnistrLiteral(const QString &text) {
  if (!g_blnUnicodeDb) return strSqlQuote(text);
  return QStringLiteral("unistr(") + strSqlQuote(strUnistrEscape(text)) + QLatin1Char(')');
}

namespace {

// Decodes a reply; false when an item is no hexadecimal number.
bool parseDump(const QString &reply, QString *out) {
  out->clear();
  if (reply.isEmpty() || reply == QLatin1String("NULL")) return true;
  const int colon = reply.indexOf(QLatin1Char(':'));
  if (colon < 0) return true;
  const QString body = reply.mid(colon + 1).trimmed();
  if (body.isEmpty()) return true;
  QVector<int> bytes;
  for (const QString &item : body.split(QLatin1Char(','))) {
    bool ok = false;
    const int b = item.trimmed().toInt(&ok, 16);
    if (!ok || b < 0 || b > 255) return false;
    bytes << b;
  }
  out->reserve(bytes.size() / 2 + 1);
  for (int i = 0; i < bytes.size(); i += 2)
    *out += QChar(char16_t((bytes[i] << 8) | (i + 1 < bytes.size() ? bytes[i + 1] : 0)));
  return true;
}

const QStringList &summaryMarkers() {
  static const QStringList m{"M_CALL_NO",
                             "M_TITLE",
                             "M_AUTHOR",
                             "M_PUBLISHER",
                             "M_PUB_YEAR",
                             "M_ISBN",
                             "M_CLASSNO",
                             "M_HEADING",
                             "M_SEE",
                             "M_SEEALSO",
                             QStringLiteral("题名"),
                             QStringLiteral("责任者"),
                             QStringLiteral("出版社"),
                             QStringLiteral("出版年"),
                             QStringLiteral("标准号")};
  return m;
}

int selectDecoded(const QString &statement, typSelectResult &result) {
  // LIB_DB_Select clears the record; this select keeps a pending error.
  const DbSharedState before = saveDbSharedState();
  typSelectResult r;
  const int rc = LIB_DB_Select(statement, r);
  if (rc < 0) return rc;
  restoreDbSharedState(before);
  g_strSQL = before.strSQL;
  if (g_blnUnicodeDb) {
    for (int f = 0; f < r.intFieldCount; ++f) {
      if (r.fieldType(f) != DbTypeText) continue;
      for (int row = 2; row < r.arrCell[f].size(); ++row) {
        const QString s = r.arrCell[f][row].toString();
        if (!s.startsWith(QLatin1String("Typ=")) && s != QLatin1String("NULL")) continue;
        QString decoded;
        if (!parseDump(s, &decoded)) {
          LIB_Beep();
          g_intErrKind = ErrSelect;
          g_lngErrNo = -1;
          g_strErrText = QStringLiteral("malformed dump reply: ") + s.left(60);
          g_strErrRoutine = QStringLiteral("LIB_DB_Select");
          return -1;
        }
        r.arrCell[f][row] = decoded;
      }
    }
  }
  result = std::move(r);
  return 0;
}

}  // namespace

QString strParseOraDump(const QString &reply) {
  QString out;
  parseDump(reply, &out);
  return out;
}

int LIB_DB_SelectDump(const QString &statement, typSelectResult &result) {
  return selectDecoded(statement, result);
}

int LIB_DB_SelectDumpCols(QString &statement, typSelectResult &result) {
  LIB_DB_ClearError();
  if (!g_blnUnicodeDb) return LIB_DB_Select(statement, result);
  QString s = statement;
  s.replace(QLatin1String("select"), QLatin1String("SELECT"));
  s.replace(QLatin1String("distinct"), QLatin1String("DISTINCT"));
  s.replace(QLatin1String("from"), QLatin1String("FROM"));
  const int sel = s.indexOf(QLatin1String("SELECT"));
  if (sel >= 0) {
    QString rest = s.mid(sel + 6);
    QString head = QStringLiteral("SELECT ");
    const QString lead = rest.trimmed();
    if (lead.startsWith(QLatin1String("DISTINCT")) &&
        rest.left(rest.indexOf(QLatin1String("DISTINCT"))).trimmed().isEmpty()) {
      head = QStringLiteral("SELECT  DISTINCT ");
      rest = rest.mid(rest.indexOf(QLatin1String("DISTINCT")) + 8);
    }
    const int from = rest.indexOf(QLatin1String("FROM"));
    const QString list = from < 0 ? rest : rest.left(from);
    const QString tail = from < 0 ? QString() : rest.mid(from + 4);
    QStringList items;
    for (const QString &piece : list.split(QLatin1Char(','))) {
      if (piece.trimmed().isEmpty()) break;
      QString item = piece.trimmed().toUpper();
      for (const QString &m : summaryMarkers()) {
        if (item.contains(m)) {
          item = QStringLiteral(" dump(") + item + QStringLiteral(",16) ");
          break;
        }
      }
      items << item;
    }
    statement = head + items.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + tail;
  }
  return selectDecoded(statement, result);
}

QString strUtf8HexViaDb(const QString &text) {
  // PostgreSQL's convert works on bytes, not on UTF-16 text: the digits are
  // computed here in the server's form (lower case, unpadded, no commas).
  g_strSQL = QStringLiteral("select ") + strSqlQuote(QString()) + QStringLiteral(" from dual");
  typSelectResult r;
  g_intDbRet = LIB_DB_Select(g_strSQL, r);
  if (g_intDbRet < 0) return QString();
  QString out;
  for (const char b : text.toUtf8()) out += QString::number(uchar(b), 16);
  return out;
}
