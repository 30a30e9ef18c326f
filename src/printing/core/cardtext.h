#pragma once
// The card text of one bibliographic record: its paragraphs in ISBD
// punctuation per card kind, the headings of the added-entry cards, the
// tracings, call number, footer values, document-type mark and title
// pinyin, composed from the record as the card parameters prescribe.
//
// Every caller keeps its own value, so a record composed later can never
// print under the text of an earlier one.

#include <QString>

#include <array>
#include <vector>

#include "marc/marcrecord.h"
#include "printing/core/cardparams.h"

// Status of a composition.
enum : int {
  CardTextOk = 0,
  CardTextNotBibliographic = -1,  // an authority record (or any format but CNMARC, USMARC)
  CardTextBadRecord = -2,         // the directory does not describe the data
};

struct CardText {
  int intStatus = CardTextOk;
  QString strError;   // why the composition failed; empty on success
  int intFormat = 0;  // 0 CNMARC, 1 USMARC

  // [card kind 0..5][paragraph 0..N]; kinds 0 to 4 are filled, 5 stays empty.
  std::array<std::vector<QString>, 6> g_arrCardParagraphs;
  // Element k - 1: the distinct headings of added-entry card kind k, each
  // followed by a CR; element 4 stays empty.
  std::array<QString, 5> g_arrCardAddedHeadings;
  // [tracing list 0..3][value 0..9], "" where there are fewer values.
  std::array<std::array<QString, 10>, 4> g_arrCardTracings;
  QString g_strCardCallNo;
  std::array<QString, 3> g_arrCardFooterValue;
  QString g_strCardDocTypeMark;
  QString g_strCardTitlePinyin;
  short g_blnCardMainHeading = 0;  // -1 when a 1XX field of a USMARC record gave text

  // The last paragraph index N (-1 when the field parameters hold none).
  int intLastParagraph() const { return int(g_arrCardParagraphs[0].size()) - 1; }
};

// Composes the card text of a record. The field and subfield cursor is
// moved and reset before each scan; the record is not changed. A record of
// a format other than CNMARC or USMARC, or one whose directory does not
// match its data, gives a status below 0 and an empty card text, which
// callers neither show nor print.
CardText subBuildCardText(const typMarcRecord &rec, const CardParamStore &params = cardParams());

// True when the section is one of the format's special sections (note,
// ISBN, summary), ignoring case.
bool blnInCardTagLists(const CardBaseParams &base, const QString &sectionName, int format);
// Whether card kind `kind` prints the section: the flag of the first special
// section (note, ISBN, summary) of that name; true for any other section.
bool blnCardTagOption(const CardBaseParams &base, const QString &sectionName, int format, int kind);
