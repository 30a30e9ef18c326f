#pragma once
// A record copied from a catalogue's MARC view on a web page: the page text
// (one field a line, the leader first, subfields marked with "$", "|", "▼"
// or the delimiter itself) read into editor-grid rows. Fourteen page
// layouts are told apart by marker texts and the shape of the first line;
// each has its own fixed character positions. The record window applies the
// result to its grid (htmlpaste.cpp).

#include <QString>
#include <QVector>

#include <optional>

#include "marc/marcrecord.h"

namespace orvelt::editor {

// What the reading depends on besides the text.
struct HtmlMarcOptions {
  QChar delimiter = QChar(MarcSubfieldDelim);  // the grid's display delimiter
  QString strNlcOpacAddress;                   // marks layout 11 (empty: never)
  QString strUnivOpacHost;                     // marks layout 3 (empty: never)
  QString strFilterField;                      // Z3950FilterField: tags found in it are dropped
  int intPyMode = 0;                           // 0: a CNMARC record's "|9" becomes "|A"
  QString strMarcType;                         // type letter of the edited record
};

// One grid row from row 2 on. A row kept from the edited grid (the layouts
// whose grid keeps three rows) has only its tag and data written unless
// writeNameInd is set; rows added get every cell.
struct HtmlMarcRow {
  QString strTag;
  QString strInd;
  QString strData;
  bool blnWriteNameInd = true;
};

struct HtmlMarcResult {
  int intLayout = 9999;  // 0-13; 9999 when no line matched a layout
  bool blnRecognised = false;
  int intKeepRows = 2;  // the grid keeps its top row and the leader row (2) or one more (3)
  std::optional<QString> leader;  // the leader row's new data, none to keep it
  QVector<HtmlMarcRow> rows;      // rows 2, 3, ... (with intKeepRows 3 the first is row 2)
};

// Reads the page text. Line breaks may be CR LF, LF or CR.
HtmlMarcResult htmlMarcRows(const QString &strMarc, const HtmlMarcOptions &options);

// One prepared field line of a layout split into tag, indicators and data.
typMarcFieldEntry typParseHtmlLine(const QString &line, int layout, QChar delimiter);

}  // namespace orvelt::editor
