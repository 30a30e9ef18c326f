#pragma once
// Whole-file writes of the configuration files the program keeps (the
// field rules, the simple-cataloguing lists, the card and spine-label
// layouts and their defaults), and the test every writer of those GBK
// files makes of a text before it writes it.

#include <QByteArray>
#include <QString>

namespace orvelt {

// Writes the bytes to a temporary file beside path and renames it over
// path, so a failed write leaves the old file whole. False with the
// reason in error.
bool writeParamFile(const QString &path, const QByteArray &bytes, QString *error);

// Whether every character of the text has a GBK code, so that the file
// reads it back as it was written (the codec writes any other as "?").
bool blnGbkHolds(const QString &text);

// The first character of the text without a GBK code; "" when there is none.
QString strFirstNonGbk(const QString &text);

}  // namespace orvelt
