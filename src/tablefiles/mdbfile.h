#pragma once
// Access databases (.mdb, .accdb) read through mdbtools, read only: the
// ordinary tables (no MSys*, system or linked ones), each read whole.
// Jet 3 files are taken as code page 936. Memo fields give their text,
// OLE and binary fields Null, dates "yyyy-mm-dd" (with " hh:mm:ss" when
// they hold a time), yes/no fields "True" or "False".
//
// mdbtools hands each value over through a buffer of a fixed size and cuts
// what does not fit without a word. The buffer here holds kMdbValueBytes
// bytes of UTF-8 (some 21,000 Chinese characters); a value that fills it
// may have been cut, and its cell is marked bad rather than taken short.

#include <QString>

#include <memory>

#include "tablefiles/tabular.h"

namespace orvelt::tablefiles {

inline constexpr int kMdbValueBytes = 64 * 1024;

// Whether a value of length bytes, as the buffer gave it, may have been
// cut: the buffer ends in a terminator, and a character of up to four bytes
// that no longer fits is left out whole.
inline bool blnMdbValueMayBeCut(int length) {
  return length >= kMdbValueBytes - 4;
}

std::unique_ptr<TableFile> openMdb(const QString &path, QString *why);

}  // namespace orvelt::tablefiles
