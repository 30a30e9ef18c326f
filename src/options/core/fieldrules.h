#pragma once
// What the field-rule editor keeps per field row besides its cells: the
// subfield rules in their file form, cut into rules as the subfield grid
// shows them.

#include <QString>
#include <QVector>

#include "marc/cataparam.h"

namespace orvelt::options {

// The rules of a field's subfield text, cut at its commas until an empty
// piece comes: per piece the code (its first character), the two flags
// (the second and third) and the description (the rest).
QVector<typSubFieldInfo> subFieldRulesOf(const QString &items);

// The four formats' texts in the editor's list ("CN MARC", "US MARC",
// "CN 规范", "US 规范"), by format index.
QString strFieldFormatText(int intFormat);

}  // namespace orvelt::options
