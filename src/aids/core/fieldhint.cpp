/*
 * Turns a field-information row into text lines, looks such a row up by format and tag, and builds
 * the address of a field's documentation. The lookup reads the shared tables g_arrFieldInfo and
 * g_intFieldInfoCount; the address starts from a site setting whose key depends on the format.
 */
#include "aids/core/fieldhint.h"

#include <QUrl>

#include <algorithm>

#include "common/sitesettings.h"
#include "marc/cataparam.h"

namespace orvelt::aids {

QVector<QStringList> arrFieldHintLines(const typFieldInfo &row) {
  const auto yes = [](bool on) { return on ? QStringLiteral("Y") : QStringLiteral("N"); };
  QVector<QStringList> lines;
  lines.append({row.strTag, row.strName, yes(row.strMandatory != u"0"),
                yes(row.strRepeatable != u"0")});
  lines.append({QString::fromUtf8("指1"), row.strInd1, QString(), QString()});
  lines.append({QString::fromUtf8("指2"), row.strInd2, QString(), QString()});
  // An empty flag reads differently here: it gives "N" for a subfield but "Y" for the field above.
  for (const typSubFieldInfo &s : row.arrSubField)
    lines.append(
        {s.strCode, s.strName, yes(s.strMandatory == u"1"), yes(s.strRepeatable == u"1")});
  return lines;
}

const typFieldInfo *fieldInfoRow(int iMarcType, const QString &strField) {
  if (iMarcType < 0 || iMarcType >= int(g_arrFieldInfo.size())) return nullptr;
  const QVector<typFieldInfo> &rows = g_arrFieldInfo[size_t(iMarcType)];
  // The smaller bound wins: 5 rows with a count of 3 search three, and a count of 9 searches five.
  // The pointer returned below leads into the shared table, so it holds only until that table
  // changes.
  const int count = std::min<int>(int(rows.size()), g_intFieldInfoCount[size_t(iMarcType)]);
  for (int i = 0; i < count; ++i)
    if (rows[i].strTag == strField) return &rows[i];
  return nullptr;
}

QString strFieldDocSiteKey(int iMarcType) {
  switch (iMarcType) {
    case 1:
      return QStringLiteral("Marc21DocSite");
    case 0:
    case 2:
    case 3:
      return QStringLiteral("UnionDocSite");
    default:
      return {};
  }
}

QString strFieldDocAddress(int iMarcType, const QString &strField) {
  const QString key = strFieldDocSiteKey(iMarcType);
  if (key.isEmpty()) return {};
  QString site = strSiteSetting(key).trimmed();
  while (site.endsWith(u'/')) site.chop(1);
  // Tested after the slashes are dropped, so a site of just "/" also counts as not set.
  if (site.isEmpty()) return {};
  switch (iMarcType) {
    case 1:
      // The tag is the cataloguer's: encoded, it stays one path segment.
      return site + QStringLiteral("/marc/bibliographic/bd") +
             QString::fromLatin1(QUrl::toPercentEncoding(strField)) + QStringLiteral(".html");
    case 0:
      return site + QStringLiteral("/CALIS/lhml/lhml.asp?fid=FA0307&class=2");
    case 2:
      return site + QStringLiteral("/CALIS/lhml/lhml.asp?fid=FA0310&class=2");
    // Only format 3 arrives here, since other values had no key; a format added to
    // strFieldDocSiteKey needs its own case, or it would get this page.
    default:
      return site + QStringLiteral("/CALIS/lhml/lhml.asp?fid=FA0321&class=2");
  }
}

}  // namespace orvelt::aids
