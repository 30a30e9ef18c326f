#pragma once
// What the record-window openers of the main window compute without
// windows.

#include <QString>

namespace orvelt::shell {

// The document type a copied record is opened with: its own when it begins
// with a digit, else "01" for CNMARC ("C") and "02" for any other type.
QString strDuplicateDocType(const QString &marcType, const QString &docType);
// The kind code of the copy's file name: the type letter and the two
// characters of the document type, each outside ASCII letters and digits
// written "_".
QString strDuplicateKind(const QString &marcType, const QString &docType);

// The kind code by setting MarcFileSelType (1 to 4); authority kinds upper
// case for the chosen and named files, lower case for the fixed one; any
// other value keeps the current kind.
QString strMarcKindForSelType(int selType, bool authorityUpper, const QString &current);

// Writes the ISO 2709 text as one line ended by CR LF: UTF-16 (little
// endian, with byte-order mark) or GBK. False when it cannot be written;
// an existing file is then left as it was.
bool blnWriteMarcStreamFile(const QString &path, const QString &isoText, bool unicode);

}  // namespace orvelt::shell
