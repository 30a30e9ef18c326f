#pragma once
// The record hand-over buffer: a record window that opens another on one of
// its records (load mode 3) leaves the record here for the new window to
// load.

#include "marc/marcrecord.h"

extern typMarcRecord g_typMarcBuf;
