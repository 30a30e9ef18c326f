#pragma once
// The session of the logged-in worker, filled by the login check and kept
// for the run.

#include <QString>

#include "common/dbresult.h"

extern QString g_strWorkerNo;        // as typed at login; empty before it
extern QString g_strWorkstation;     // computer (or terminal client) name, upper case
extern QString g_strLocation;        // the workstation's location code
extern typSelectResult g_arrRights;  // user_auth_lst.modu_code of the worker, column 0
extern bool g_blnWorkerCode2;        // lib_worker.code2 = "1"
extern QString g_strCatalogLevel;    // lib_worker.catalog_level, one character
