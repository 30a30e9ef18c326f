#pragma once
// The MARC record in memory, its directory, and the process-wide field and
// subfield cursor with the readers that walk a record by tag and code.
//
// strData is always UTF-16 text. Its offsets (leader positions 1-5 and
// 13-17, lngStart, lngLength) count the record's units: GBK byte widths for
// a record of GBK or Unicode storage (intUnicode 0; a loader of a GBK
// database decodes the stored bytes, whose count the widths equal), or UTF-16
// bytes, two per code unit, for a record counted in UTF-16 (intUnicode -1).

#include <QString>
#include <QVector>

#include <vector>

// Record kinds (intKind).
enum : int {
  MarcKindBiblio = 0,
  MarcKindAcqPool = 1,
  MarcKindAuthority = 2,
  MarcKindFile = 3,
  MarcKindZ3950 = 4,  // 4 + n: delivered by the window's Z39.50 target n
  MarcKindDataCentre = 5,
};

// Control characters of the record data.
inline constexpr char16_t MarcSubfieldDelim = 0x1F;
inline constexpr char16_t MarcFieldEnd = 0x1E;
inline constexpr char16_t MarcRecordEnd = 0x1D;

// ISO 2709's numbers: a field's length has four digits in the directory,
// the record's five in the leader. Every check of a record against them
// goes through blnFitsIso2709 (or, for an edit, lngIso2709Length).
inline constexpr int MarcFieldMaxUnits = 9999;
inline constexpr int MarcRecordMaxUnits = 99999;
// The first record length that does not fit.
inline constexpr int MarcRecordLimit = MarcRecordMaxUnits + 1;

struct typMarcDirEntry {
  QString strTag = QStringLiteral("   ");
  qint32 lngStart = 0;   // first unit of the field in strData, from 0
  qint32 lngLength = 0;  // units, the 0x1E included
};

struct typMarcFieldEntry {
  QString strTag;   // three characters
  QString strInd;   // two indicators; empty for a control field
  QString strData;  // subfields without the 0x1E; a control field's value
};

struct typMarcRecord {
  int intKind = MarcKindBiblio;
  QString strMarcNo;
  QString strMarcType = QStringLiteral(" ");
  QString strDocType = QStringLiteral("  ");
  QString strLangCode = QStringLiteral("   ");
  QString strCountryCode = QStringLiteral("  ");
  QString strUseFlag = QStringLiteral(" ");
  QString strCataOper = QStringLiteral("    ");
  QString strCataDate = QString(10, u' ');
  QString strLeader = QString(24, u' ');
  int intFieldCount = 0;
  QVector<typMarcDirEntry> arrDir;  // entries 0 .. intFieldCount - 1 count
  QString strData;
  int intUnicode = 0;  // -1: offsets count UTF-16 bytes
  QString strCreateOper = QStringLiteral("    ");
  QString strCreateDate = QString(10, u' ');
  QString strOpacFlag = QStringLiteral(" ");
  QString strCatalogLevel = QStringLiteral(" ");
  int intResultPos = 0;  // position in the Z39.50 result set of its target

  // Raised by every edit (subMarcRecordEdited).
  quint64 m_revision = 0;

  // Character positions of the directory entries in strData, worked out
  // once per state of the record so that reading every field of a long
  // record stays linear. The state is the revision, with the data's buffer
  // and size, the counting and each entry's units as a guard for code that
  // writes the members itself and does not mark the record edited. Nothing outside marcrecord.cpp
  // and the parser uses it.
  struct CharSpanCache {
    quint64 revision = 0;
    const void *data = nullptr;
    qsizetype size = -1;
    int unicode = 0;
    std::vector<qint32> unitStart, unitLength, charStart, charLength;
  };
  mutable CharSpanCache m_spans;
};

// Marks the record edited: raises its revision and lets go of its cache.
// Every edit routine, the parser and the loaders call it; code that writes
// strData, arrDir or intFieldCount itself calls it too.
void subMarcRecordEdited(typMarcRecord &record);

// value padded with blanks or cut to exactly n characters.
QString strFixedText(const QString &value, int n);

// A field cursor of the readers.
struct typMarcCursor {
  int intField = 0;     // directory index where the next search starts
  int intSubField = 1;  // 1-based position in the text being scanned
};

// The process-wide cursor, and its members under their own names.
extern typMarcCursor g_typMarcCursor;
extern int &g_intFieldCursor;
extern int &g_intSubFieldPos;

// While a scope lives, the readers on its thread move the scope's cursor
// instead of the process-wide one. Each editor window reads with a cursor of
// its own, and the routines that scan a whole record (strGetFirstValue,
// strGetAllValues, strGetDisplayItem) run on a private one, so a caller's
// scan in progress stays where it was. Scopes nest.
class MarcCursorScope {
 public:
  explicit MarcCursorScope(typMarcCursor &cursor);
  ~MarcCursorScope();
  MarcCursorScope(const MarcCursorScope &) = delete;
  MarcCursorScope &operator=(const MarcCursorScope &) = delete;

 private:
  typMarcCursor *m_outer;
};

// The cursor the readers move now.
typMarcCursor &activeMarcCursor();

// 0 CNMARC bibliographic, 1 USMARC bibliographic, 2 CNMARC authority,
// 3 USMARC authority, by the type letter.
int intMarcFormat(const typMarcRecord &record);

// A tag that compares not greater than "009" is a control field.
bool blnIsControlTag(const QString &tag);

void subResetFieldCursor();

QString strGetNextField(const typMarcRecord &record, const QString &tag);
QString strFindNextField(const typMarcRecord &record, const QString &tag);
QString strGetSubFieldOfField(const QString &text, const QString &code);
QString strGetNextSubField(const typMarcRecord &record, const QString &spec);
QString strGetEmbedSubField(const typMarcRecord &record, const QString &spec);
QString strGetSubFieldValue(const QString &text, const QString &code);
QString strFieldPlainText(const QString &data);
QString strFieldTextNoCodes(const QString &data);
QString strGetFirstValue(const typMarcRecord &record, const QString &list);
QString strGetAllValues(const typMarcRecord &record, const QString &list);
QString strJoinSubFields(const typMarcRecord &record, const QString &spec);

// --- units and spans, shared by the readers, editors and ISO 2709 code ---

// Units of one UTF-16 code unit in the record's counting.
int intMarcUnitWidth(const typMarcRecord &record, char16_t c);
// Units of a text in the record's counting.
qint64 lngMarcUnits(const typMarcRecord &record, QStringView text);

// Field i's character span in strData (0x1E included). False, and the reason
// reported, when the entry does not name whole characters of the data that
// end with 0x1E.
bool blnMarcFieldSpan(const typMarcRecord &record, int i, qsizetype *charStart,
                      qsizetype *charLength);

// True when entries 0 .. intFieldCount - 1 tile strData from 0 in order,
// each ending in 0x1E, and strData ends with its single 0x1D after them.
bool blnMarcDirMatchesData(const typMarcRecord &record, QString *reason = nullptr);

// The record's ISO 2709 length in its units as its directory gives it:
// leader, a directory of intFieldCount entries with its 0x1E, the counted
// fields' lengths and the 0x1D. It is the length of strData's text when the
// directory matches the data (blnMarcDirMatchesData).
qint64 lngIso2709Length(const typMarcRecord &record);

// Where a record breaks ISO 2709's numbers.
struct typIso2709Fit {
  int intField = -1;     // the first counted field longer than MarcFieldMaxUnits, or -1
  qint64 lngLength = 0;  // lngIso2709Length
};

// True when every counted field and the whole record fit ISO 2709's
// numbers (the builder, the save and the edits use this one rule); why, when
// given, says where it does not.
bool blnFitsIso2709(const typMarcRecord &record, typIso2709Fit *why = nullptr);

// Why the last refused or failed record routine gave up (cleared by none:
// read it right after the failure). Also kept for the error reporter.
QString strMarcLastError();
void subMarcSetError(const QString &routine, const QString &reason);
