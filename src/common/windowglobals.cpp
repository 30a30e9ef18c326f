#include "common/windowglobals.h"

QString g_strMarcWinTitle;
typSelectResult g_varResultList;
QString g_strMarcFileName;
QString g_strMarcFileKind;
bool g_blnMarcFileUnicode = false;

bool g_blnRetroMode = false;

short g_intStatusId = 0;
QString g_strStatusText;

bool g_blnMainUnloading = false;
bool g_blnDlgOK = false;
QString g_strDlgResult;

QString g_strCurFieldTag;
QString g_strEditBuffer;

QStringList g_arrSearchCondValue;
int g_intSearchCondCount = 0;

QString g_strWsWorker;
QString g_strWsCataNo;
