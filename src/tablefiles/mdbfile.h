#pragma once
// Access databases (.mdb, .accdb) read through mdbtools, read only: the
// ordinary tables (no MSys*, system or linked ones), each read whole.
// Jet 3 files are taken as code page 936. Memo fields give their text,
// OLE and binary fields Null, dates "yyyy-mm-dd" (with " hh:mm:ss" when
// they hold a time), yes/no fields "True" or "False".

#include <QString>

#include <memory>

#include "tablefiles/tabular.h"

namespace orvelt::tablefiles {

std::unique_ptr<TableFile> openMdb(const QString &path, QString *why);

}  // namespace orvelt::tablefiles
