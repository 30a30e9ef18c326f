#pragma once
// What the field hint shows of a field and where its Help goes, without
// widgets: the lines of a field-information row and the address of the
// field's page in the documentation of its MARC format.

#include <QString>
#include <QStringList>
#include <QVector>

struct typFieldInfo;

namespace orvelt::aids {

// The lines of the hint list, four columns each: the tag, the name and "Y"
// or "N" for mandatory and repeatable (any flag but "0" is "Y"); "指1" and
// "指2" with the indicator texts; then one line per subfield with its code,
// name and flags (only "1" is "Y").
QVector<QStringList> arrFieldHintLines(const typFieldInfo &row);

// The row of the tag (exact, case counts) in the field information of the
// format (0 CNMARC, 1 USMARC, 2 and 3 their authority formats), or null when
// the format has none or was not loaded.
const typFieldInfo *fieldInfoRow(int iMarcType, const QString &strField);

// The documentation page of the field: format 1 the MARC 21 site followed
// by "/marc/bibliographic/bd", the tag and ".html"; formats 0, 2 and 3 the
// union-catalogue site followed by that format's fixed page. The sites are
// CFG/Site.ini's Marc21DocSite and UnionDocSite (a trailing "/" dropped).
// "" when the site is not set or the format is none of these.
QString strFieldDocAddress(int iMarcType, const QString &strField);
// The key of CFG/Site.ini that holds the format's site ("" for none).
QString strFieldDocSiteKey(int iMarcType);

}  // namespace orvelt::aids
