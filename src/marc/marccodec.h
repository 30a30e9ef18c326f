#pragma once
// The record codec: a record as rows of tag, indicators and data (the rows
// of the editor grid), and rows back into a record counted in GBK widths or
// UTF-16 bytes. The editor grid, the windows that only re-encode records and
// the file converters all go through these functions, so a record is
// counted one way wherever it is written.
//
// Splitting: a tag below "009" (compared as text) keeps its whole text as
// data; any other tag, "009" included, gives its first two characters as
// indicators and the rest as data.
//
// Building, per row: the line-break rule applied to the data, the display
// delimiter turned into 0x1F, field and record terminators dropped from data
// and indicators; a row whose tag is below "009" gets no indicators, any
// other row exactly two (cut, or padded with blanks at the end: a field "5"
// gives indicator 1 "5" and indicator 2 a blank). Each field ends with 0x1E,
// the data with 0x1D. Lengths count the field with its 0x1E, starts run from
// 0; the base address is 12n + 25 (GBK) or 24n + 50 (UTF-16) and the record
// length the whole text's. The leader keeps positions 6-12 and 18-24 of the
// given one (padded or cut to 24) and gets the length and the base address
// as five digits; positions 21-24 become "4500" for type "U" and "450 " for
// "C" and stay as given for any other type.
//
// Qt Core only; no messages. A refusal sets the last MARC error.

#include <QString>
#include <QStringView>
#include <QVector>

#include "marc/marcrecord.h"

namespace orvelt::marc {

// One row: tag, indicators, data (typMarcFieldEntry's members).
using MarcRow = typMarcFieldEntry;

enum class MarcUnits {
  Gbk,    // GBK byte widths (intUnicode 0)
  Utf16,  // UTF-16 bytes, two per code unit (intUnicode -1)
};

// Which line breaks of a row's data the record loses.
enum class LineBreakRule {
  AllBreaks,       // every CR and every LF
  PairsBySetting,  // each CR LF pair, only when editMode is 1
  PairsAlways,     // each CR LF pair
};

struct MarcCodecOptions {
  MarcUnits units = MarcUnits::Gbk;
  // The character the rows hold for the subfield delimiter. Building turns
  // it into 0x1F and splitting turns 0x1F into it; 0x1F itself (the
  // default) turns nothing, so a record's own text stays text.
  QChar displayDelimiter = QChar(MarcSubfieldDelim);
  LineBreakRule lineBreaks = LineBreakRule::AllBreaks;
  int editMode = 0;  // the EditMode setting, for PairsBySetting
  // The record's MARC type letter: "C" and "U" set leader 21-24.
  QString marcType;
};

// True for a tag that the codec keeps whole (below "009").
bool blnCodecControlTag(QStringView tag);

// One field's text (indicators and data, no 0x1E) as a row.
MarcRow marcRowFromField(const QString &tag, const QString &text);

// The record's fields as rows, in directory order; 0x1F shown as
// displayDelimiter. An entry that does not name its field gives a row of
// that tag with nothing in it.
QVector<MarcRow> marcRowsFromRecord(const typMarcRecord &record,
                                    QChar displayDelimiter = QChar(MarcSubfieldDelim));

// The data as the rule leaves it.
QString strApplyLineBreakRule(QString data, LineBreakRule rule, int editMode);

// What building gives.
struct MarcBuilt {
  QString leader;                // 24 characters
  QString directory;             // 12 characters per field and the 0x1E
  QString data;                  // the fields, each with its 0x1E, and the 0x1D
  QVector<typMarcDirEntry> dir;  // one entry per row and one spare, as records keep it
  int fields = 0;
  // Why it was refused: the first row longer than 9999 units (its index and
  // length), or -1 and the record's length when that passes 99999.
  int tooLongRow = -1;
  qint64 tooLongUnits = 0;

  // The record as one ISO 2709 text: leader, directory and data.
  QString isoText() const { return leader + directory + data; }
};

// Builds rows under a leader. False, with the reason as the last MARC error
// and in out.tooLongRow / tooLongUnits, when a field or the record does not
// fit ISO 2709's numbers.
bool blnBuildMarcRows(const QString &leader, const QVector<MarcRow> &rows,
                      const MarcCodecOptions &options, MarcBuilt &out);

// The same into record: its leader, directory, field count, data and
// intUnicode; nothing else of it. 0, or -1 with the record unchanged.
int intMarcRowsToRecord(const QString &leader, const QVector<MarcRow> &rows,
                        const MarcCodecOptions &options, typMarcRecord &record);

// A leader from the given one with this record length and base address (as
// five digits) and leader 21-24 by type.
QString strCodecLeader(QStringView oldLeader, qint64 recordLength, qint64 baseAddress,
                       QStringView marcType);

// Units of a text in the counting.
qint64 lngCodecUnits(QStringView text, MarcUnits units);

}  // namespace orvelt::marc
