#pragma once
// How the readers turn a field's bytes into text: GBK, or a single-byte
// code page of a dBase file. bad is set (never cleared) when some bytes made
// no character, so that the value is not taken for the file's.

#include <QString>

namespace orvelt::tablefiles::detail {

enum class CodePage { Gbk, Windows1252, Cp437 };

QString decodeField(CodePage page, const char *data, qsizetype size, bool *bad);

// Trims ASCII blanks and tabs; a blank text becomes Null (a null QString).
QString trimmedOrNull(const QString &text);

}  // namespace orvelt::tablefiles::detail
