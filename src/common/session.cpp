/*
 * Defines the login session's shared globals, empty or false at first.
 */
#include "common/session.h"

QString g_strWorkerNo;
QString g_strWorkstation;
QString g_strLocation;
typSelectResult g_arrRights;
bool g_blnWorkerCode2 = false;
QString g_strCatalogLevel;
