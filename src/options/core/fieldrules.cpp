/*
 * Cuts a field's subfield text into rules and names the MARC formats by index.
 */
#include "options/core/fieldrules.h"

#include "common/strutil.h"

namespace orvelt::options {

QVector<typSubFieldInfo> subFieldRulesOf(const QString &items) {
  QVector<typSubFieldInfo> rules;
  QString rest = items;
  for (;;) {
    const QString piece = strPopToken(rest, QStringLiteral(","));
    if (piece.isEmpty()) break;
    // "a10Title" gives "a", "1", "0" and "Title"; a shorter piece leaves the later parts empty.
    rules << typSubFieldInfo{piece.left(1), piece.mid(1, 1), piece.mid(2, 1), piece.mid(3)};
  }
  return rules;
}

QString strFieldFormatText(int intFormat) {
  static const char *const kTexts[] = {"CN MARC", "US MARC", "CN 规范", "US 规范"};
  return intFormat >= 0 && intFormat < 4 ? QString::fromUtf8(kTexts[intFormat]) : QString();
}

}  // namespace orvelt::options
