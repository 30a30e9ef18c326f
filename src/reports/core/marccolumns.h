#pragma once
// Columns of a grid report filled from each row's bibliographic record: the
// subfield designation the worker types (a three-digit tag and a lower-case code,
// 200a), the pair of designations a column keeps (one for CNMARC records, one for
// the others) and the fill of a column over the rows' keys.
//
// A column's pair is "CN;US." in the set-up grid and "$CN;US." as the
// report grid's hidden title, where the "$" marks a MARC-subfield column.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

#include "marc/marcrecord.h"

namespace orvelt::reports {

inline constexpr const char *kMarcColumnMark = "$";

// 1 for a valid designation (more than three characters, the first three digits,
// the fourth "a" to "z"), 0 for an empty text, -1 for anything else. The
// caller trims.
int intCheckSubFieldSpec(const QString &text);
// Whether Enter accepts the two boxes: both valid, or one valid and the
// other empty (blanks count as empty).
bool blnSpecPairAccepted(const QString &cn, const QString &us);

// "CN;US." as the set-up grid keeps it.
QString strSpecPair(const QString &cn, const QString &us);
// The pair's two designations: CN before the first ";" (strPopToken), US between
// that ";" and the next "." (strTakeBetween).
void subSplitSpecPair(const QString &pair, QString *cn, QString *us);
// The designations of a hidden title "$CN;US.": CN between "$" and ";", US between
// ";" and ".", the title trimmed first.
void subSplitMarcTitle(const QString &title, QString *cn, QString *us);

// Loads the bibliographic records of distinct numbers into records, as
// intGetMarcsFromDB does (a number left out names no readable record):
// 0, or -1 when a statement failed.
using MarcBatchLoader =
    std::function<int(const QStringList &nos, QHash<QString, typMarcRecord> &records)>;

// The cells of a MARC-subfield column, one per key: the trimmed first
// occurrence of the CN designation's subfield in a CNMARC record (format 0), of
// the US designation's in any other; a control field (tag up to 009) whole; empty
// for an empty key, a key that names no readable record, or a designation that is
// empty or malformed. Each distinct number is loaded once, a thousand at a
// time, through loader (intGetMarcsFromDB when null). 0, or -1 when a load
// failed: the cells of the records not read stay empty.
int intFillMarcColumn(const QStringList &keys, const QString &cn, const QString &us,
                      QStringList *cells, const MarcBatchLoader &loader = {});

}  // namespace orvelt::reports
