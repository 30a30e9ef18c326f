#include "common/locationlist.h"

#include "common/codetables.h"
#include "common/db.h"

#include <QSet>

QString g_strSelLoca;
QString g_strSelLocaName;

namespace orvelt {

QStringList arrParseLocaList(const QString &list) {
  QStringList out;
  QString item;
  bool quote = false;
  auto flush = [&] {
    QString t = item.trimmed();
    item.clear();
    if (t.size() >= 2 && t.startsWith(u'\'') && t.endsWith(u'\'')) {
      t = t.mid(1, t.size() - 2);
      t.replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    if (!t.isEmpty()) out << t;
  };
  for (const QChar c : list) {
    if (c == u'\'') quote = !quote;
    if (c == u',' && !quote) {
      flush();
      continue;
    }
    item += c;
  }
  flush();
  return out;
}

QString strFormatLocaList(const QStringList &codes) {
  QStringList quoted;
  for (const QString &c : codes) quoted << strSqlQuote(c);
  return quoted.join(u',');
}

QStringList arrKnownLocations(const QStringList &codes) {
  QSet<QString> known;
  for (int r = 0; r < g_arrLocation.lngRecordCount; ++r) known.insert(g_arrLocation.text(0, r));
  QStringList out;
  QSet<QString> seen;
  for (const QString &c : codes)
    if (known.contains(c) && !seen.contains(c)) {
      seen.insert(c);
      out << c;
    }
  return out;
}

}  // namespace orvelt
