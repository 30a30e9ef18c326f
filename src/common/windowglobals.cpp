/*
 * Defines the values windows share, with their starting states, and turns a file-type choice into
 * the two encoding settings.
 */
#include "common/windowglobals.h"

#include "common/dbresult.h"

QString g_strMarcWinTitle;
typSelectResult g_varResultList;
QString g_strMarcFileName;
QString g_strMarcFileKind;
bool g_blnMarcFileUnicode = false;
int g_intMarcFileCharset = 0;

QString strMarcFileOpenFilter() {
  return QString::fromUtf8(
      "GBK编码文件(*.*)|*.*|Unicode编码文件(*.*)|*.*|"
      "MARC-8编码USMARC文件(*.*)|*.*|Latin-1编码USMARC文件(*.*)|*.*");
}

// Both values are set at every call, so nothing remains from the previous file. Index 2 gives true
// and 0, index 3 false and 1, index 4 false and 2, and any other false and 0. The numbers follow
// the order of the filter text above.
void subChooseMarcFileCharset(int filterIndex) {
  g_blnMarcFileUnicode = filterIndex == 2;
  g_intMarcFileCharset = filterIndex == 3 ? 1 : filterIndex == 4 ? 2 : 0;
}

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
