#pragma once
// The journal-article field map: which thesis member fills which subfield
// of a record built from a thesis search, read from Paper_CN.ini.

#include <QString>
#include <QVector>

struct typPaperFieldMap {
  QString strSpec;    // tag and subfield code, e.g. "610a"
  QString strKey;     // the thesis member, or members and literals joined by "+"
  QString strSuffix;  // appended after the value
};

// At least one row; one row per line of the file from row 0.
extern QVector<typPaperFieldMap> g_typPaperFieldMap;

// Reads Paper_CN.ini of the base-parameter folder up to its end or its first
// empty line. 0, or -1 when the file cannot be read; shows and logs nothing.
int intLoadPaperFieldMap();
// The same from a given file.
int intLoadPaperFieldMapFrom(const QString &strPath);
