/*
 * Loads the article field map from a GBK text file, one row per line, into a global table that
 * each load replaces.
 */
#include "marc/paperfieldmap.h"

#include "common/strutil.h"
#include "marc/baseparam.h"

using namespace Qt::StringLiterals;

QVector<typPaperFieldMap> g_typPaperFieldMap(1);

int intLoadPaperFieldMapFrom(const QString &strPath) {
  g_typPaperFieldMap = QVector<typPaperFieldMap>(1);
  QStringList lines;
  if (!orvelt::cataparam::readGbkLines(strPath, lines)) return -1;
  int row = 0;
  for (QString line : lines) {
    if (line.isEmpty()) break;
    // The table starts with one blank row, which the first line fills; an empty file therefore
    // still leaves row 0 to read.
    if (row >= g_typPaperFieldMap.size()) g_typPaperFieldMap.resize(row + 1);
    typPaperFieldMap &entry = g_typPaperFieldMap[row++];
    entry.strSpec = strPopToken(line, u"|"_s);
    entry.strKey = strPopToken(line, u"|"_s);
    entry.strSuffix = line;
  }
  return 0;
}

int intLoadPaperFieldMap() {
  return intLoadPaperFieldMapFrom(strBaseParamFolder() + u"Paper_CN.ini"_s);
}
