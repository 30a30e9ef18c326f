#pragma once

#include <QString>

// A UTF-8 literal (the program's Chinese texts) as a QString, where a
// QString is wanted: the first operand of +, an argument of .arg().
inline QString u8(const char *s) {
  return QString::fromUtf8(s);
}
