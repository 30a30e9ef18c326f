#pragma once
// Log files that are only ever appended to (the order import's failure
// list, the acceptance logs): one line at a time, ended by CR LF, in GBK or
// UTF-16LE, added in place. A line is written whole or not at all: when the
// write fails, the file is cut back to the length it had.

#include <QString>

enum class TextLogEncoding { Gbk, Utf16 };

// Appends text and CR LF to the file, creating it when missing (a new
// UTF-16 file starts with its byte-order mark). 0, or -1 with why set (the
// file then holds what it held before).
int intAppendTextLine(const QString &path, const QString &text, TextLogEncoding encoding,
                      QString *why = nullptr);
