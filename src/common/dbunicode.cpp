#include "common/dbunicode.h"

#include "common/messages.h"

QString strUnistrEscape(const QString &text) {
  static constexpr char16_t digits[] = u"0123456789ABCDEF";
  QString out(text.size() * 5, Qt::Uninitialized);
  QChar *o = out.data();
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    *o++ = u'\\';
    *o++ = digits[u >> 12];
    *o++ = digits[(u >> 8) & 0xF];
    *o++ = digits[(u >> 4) & 0xF];
    *o++ = digits[u & 0xF];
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

bool isWordChar(QChar c) {
  return c.isLetterOrNumber() || c == u'_';
}

// The top-level comma-separated items of text, or false when its brackets
// or quotes do not close.
bool splitTopLevel(QStringView text, QList<QStringView> *items) {
  items->clear();
  int depth = 0;
  bool quote = false;
  qsizetype from = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\'') quote = !quote;
    if (quote) continue;
    if (c == u'(') ++depth;
    if (c == u')' && --depth < 0) return false;
    if (c == u',' && depth == 0) {
      items->append(text.mid(from, i - from).trimmed());
      from = i + 1;
    }
  }
  if (quote || depth != 0) return false;
  items->append(text.mid(from).trimmed());
  return true;
}

// "select dump(x,16), y from ..." as "select x, y from ...", with the dumped
// columns marked. The dump would only be decoded again here: reading the
// text itself gives the same characters at a fraction of the cost. False
// when the statement is not of that simple form.
bool withoutDump(const QString &statement, QString *plain, QVector<bool> *dumped) {
  const QStringView s = QStringView(statement).trimmed();
  if (s.size() < 7 || !s.startsWith(u"select", Qt::CaseInsensitive) || isWordChar(s[6]))
    return false;
  // The select list ends at the first FROM outside quotes and brackets.
  int depth = 0;
  bool quote = false;
  qsizetype from = -1;
  for (qsizetype i = 6; i + 4 <= s.size() && from < 0; ++i) {
    const QChar c = s[i];
    if (c == u'\'') quote = !quote;
    if (quote) continue;
    if (c == u'(') ++depth;
    if (c == u')') --depth;
    if (depth == 0 && s.mid(i, 4).compare(u"from", Qt::CaseInsensitive) == 0 &&
        !isWordChar(s[i - 1]) && (i + 4 == s.size() || !isWordChar(s[i + 4])))
      from = i;
  }
  if (from < 0) return false;
  QList<QStringView> items;
  if (!splitTopLevel(s.mid(6, from - 6), &items) || items.isEmpty()) return false;
  if (items.front().startsWith(u"distinct", Qt::CaseInsensitive) ||
      items.front().startsWith(u"all ", Qt::CaseInsensitive))
    return false;
  QStringList out;
  dumped->clear();
  bool any = false;
  for (const QStringView item : items) {
    QStringView inner;
    if (item.startsWith(u"dump", Qt::CaseInsensitive)) {
      const QStringView rest = item.mid(4).trimmed();
      if (rest.startsWith(u'(') && rest.endsWith(u')')) inner = rest.mid(1, rest.size() - 2);
    }
    QList<QStringView> args;
    if (inner.isEmpty() || !splitTopLevel(inner, &args) || args.size() > 2 ||
        args.front().isEmpty()) {
      if (item.isEmpty()) return false;
      out << item.toString();
      *dumped << false;
      continue;
    }
    out << u'(' + args.front().toString() + u')';
    *dumped << true;
    any = true;
  }
  if (!any) return false;
  *plain = QStringLiteral("select ") + out.join(u',') + u' ' + s.mid(from).toString();
  return true;
}

// The two forms a select is read into: the shared result and the texts.
int selectInto(const QString &statement, typSelectResult &r, const QVector<bool> &keepBlanks) {
  return LIB_DB_SelectKeepingBlanks(statement, r, keepBlanks);
}
int selectInto(const QString &statement, typSelectTexts &r, const QVector<bool> &keepBlanks) {
  return LIB_DB_SelectTexts(statement, r, keepBlanks);
}
int fieldTypeOf(const typSelectResult &r, int field) {
  return r.fieldType(field);
}
int fieldTypeOf(const typSelectTexts &r, int field) {
  return r.arrFieldType.value(field, DbTypeOther);
}

// A text cell that is a dump reply is decoded in place: false, with the
// last-error record filled, when the reply is malformed.
bool decodeDumpCell(const QString &cell, QString *decoded, bool *changed) {
  *changed = false;
  // Most cells are plain text, told by their first letter.
  if (cell.isEmpty() || (cell.front() != u'T' && cell.front() != u'N')) return true;
  if (!cell.startsWith(QLatin1String("Typ=")) && cell != QLatin1String("NULL")) return true;
  if (!parseDump(cell, decoded)) {
    LIB_Beep();
    g_intErrKind = ErrSelect;
    g_lngErrNo = -1;
    g_strErrText = QStringLiteral("malformed dump reply: ") + cell.left(60);
    g_strErrRoutine = QStringLiteral("LIB_DB_Select");
    return false;
  }
  *changed = true;
  return true;
}

bool decodeDumpCells(typSelectResult &r, int field) {
  for (int row = 2; row < r.arrCell[field].size(); ++row) {
    QVariant &cell = r.arrCell[field][row];
    // Most cells are plain text: looked at in place, not copied.
    QString converted;
    const bool plain = cell.metaType() == QMetaType::fromType<QString>();
    if (!plain) converted = cell.toString();
    const QString &s = plain ? *static_cast<const QString *>(cell.constData()) : converted;
    QString decoded;
    bool changed = false;
    if (!decodeDumpCell(s, &decoded, &changed)) return false;
    if (changed) cell = decoded;
  }
  return true;
}

bool decodeDumpCells(typSelectTexts &r, int field) {
  for (QString &cell : r.arrText[field]) {
    QString decoded;
    bool changed = false;
    if (!decodeDumpCell(cell, &decoded, &changed)) return false;
    if (changed) cell = std::move(decoded);
  }
  return true;
}

// The result of the statement without its dumps, when every dumped column
// is text: a number's dump is the server's own spelling.
template <class Result>
bool selectWithoutDump(const QString &statement, Result &r, QVector<bool> &dumped) {
  QString plain;
  if (!withoutDump(statement, &plain, &dumped)) return false;
  if (selectInto(plain, r, dumped) < 0) return false;
  for (int f = 0; f < r.intFieldCount && f < dumped.size(); ++f)
    if (dumped[f] && fieldTypeOf(r, f) != DbTypeText) return false;
  return true;
}

template <class Result>
int selectDecoded(const QString &statement, Result &result) {
  // LIB_DB_Select clears the record; this select keeps a pending error.
  const DbSharedState before = saveDbSharedState();
  Result r;
  QVector<bool> dumped;
  if (!g_blnUnicodeDb || !selectWithoutDump(statement, r, dumped)) {
    dumped.clear();
    const int rc = selectInto(statement, r, {});
    if (rc < 0) return rc;
  }
  restoreDbSharedState(before);
  g_strSQL = before.strSQL;
  if (g_blnUnicodeDb) {
    for (int f = 0; f < r.intFieldCount; ++f) {
      if (fieldTypeOf(r, f) != DbTypeText || (f < dumped.size() && dumped[f])) continue;
      if (!decodeDumpCells(r, f)) return -1;
    }
  }
  result = std::move(r);
  return 0;
}

// The statement with its summary columns dumped, as a Unicode-storage
// database is read.
QString withSummaryDumps(const QString &statement) {
  // The key words are found in either case; the text after FROM (the
  // conditions with the values a user typed) is kept exactly.
  const Qt::CaseSensitivity any = Qt::CaseInsensitive;
  const qsizetype sel = statement.indexOf(QLatin1String("select"), 0, any);
  if (sel < 0) return statement;
  QString rest = statement.mid(sel + 6);
  QString head = QStringLiteral("SELECT ");
  const QString lead = rest.trimmed();
  if (lead.startsWith(QLatin1String("DISTINCT"), any) &&
      rest.left(rest.indexOf(QLatin1String("DISTINCT"), 0, any)).trimmed().isEmpty()) {
    head = QStringLiteral("SELECT  DISTINCT ");
    rest = rest.mid(rest.indexOf(QLatin1String("DISTINCT"), 0, any) + 8);
  }
  const qsizetype from = rest.indexOf(QLatin1String("FROM"), 0, any);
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
  return head + items.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + tail;
}

template <class Result>
int selectDumpCols(QString &statement, Result &result) {
  LIB_DB_ClearError();
  if (!g_blnUnicodeDb) return selectInto(statement, result, {});
  statement = withSummaryDumps(statement);
  return selectDecoded(statement, result);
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
  return selectDumpCols(statement, result);
}

int LIB_DB_SelectDumpColsTexts(QString &statement, typSelectTexts &result) {
  return selectDumpCols(statement, result);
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
