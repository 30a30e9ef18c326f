#pragma once
// A MARC stream file as a record window lists it: ISO 2709 records each
// ended by 0x1D, one or more to a line, in GBK or in UTF-16 little-endian
// text (a byte-order mark skipped), or USMARC in MARC-8 or Latin-1. The
// bytes are cut at every terminator and every line end before they are
// decoded; what follows the last terminator of a line, and a line without
// one, is no record.
//
// Each record read is made ready for the list: its MARC type letter from
// the file's kind code, its document type, the USMARC repairs of "?" in
// 010 and 020, the filtered fields removed, the head's use flag and
// cataloguing stamps blanked, kind 3 (a record of a file).
//
// Plain code: no windows, no messages, no log. The caller logs and asks
// about a record that does not parse.

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

#include "marc/marcrecord.h"

class Iso2709Reader;

namespace orvelt::marc {

// The kind code as a load reads it: one that ends in "00" is an authority
// kind and goes to lower case ("C00" -> "c00").
QString strFileKindForLoad(const QString &kind);

// The list header a kind gives: 0 bibliographic ("C", "U"), 1 authority
// ("c", "u"), -1 none (the header stays as it was).
int intListLayoutForKind(const QString &kind);

// The comma-separated tags of the field filter up to its first empty item
// ("092,,905" gives 092 only).
QStringList filterTagsOf(const QString &filterFields);

// Makes a parsed record ready for the list, for a file of this kind (as
// strFileKindForLoad gives it). text is the record text handed to the
// parser ("U" in front for UTF-16); for a USMARC kind its "?" repairs
// re-parse it (parsed: the record was parsed from it). True when the record
// is parsed now: a USMARC record that did not parse may after its repairs.
bool blnPrepareFileRecord(typMarcRecord &record, bool parsed, const QString &text,
                          const QString &kind, const QStringList &filterTags);

// Which "?" of an 010 or 020 that holds one gives the character it stands
// for its bytes back ("+0" in 010, two blanks in 020), once per such field.
enum class QuestionMarkRule {
  // The first "?" of the whole record text, the text parsed again (a
  // record window's file).
  FirstOfText,
  // The first "?" of the field itself (an import). A parsed record gets
  // its directory and length counted anew through the codec; a record the
  // parser refused, where each "?" took the place of a two-byte character,
  // has its text repaired field by field and parsed again.
  FirstOfField,
};

// The repairs of one record: record parsed from text (text with "U" in
// front for UTF-16), or refused (parsed false, record as it was). True when
// the record is parsed afterwards; text is the repaired text where the
// repair went through it.
bool blnRepairQuestionMarks(typMarcRecord &record, bool parsed, QString &text,
                            QuestionMarkRule rule);

// From a record text's own directory, its entries matched in order with
// the fields after it (no offset trusted): whether it names the tag, and
// whether a field of that tag holds a "?".
bool blnRawHasTag(const QString &text, QLatin1StringView tag);
bool blnRawFieldHasQuestionMark(const QString &text, QLatin1StringView tag);

// Whether a parsed record's 010 or 020 holds a "?", the sign that it may
// need the repairs above.
bool blnHasQuestionMarkIn010Or020(const typMarcRecord &record);

// What a reading of a file that met damaged records says at its end: how
// many records were read, how many were refused (and logged) and, when
// the reading was stopped, how many were left unread. No type letter.
QString strFileReadSummary(int read, int refused, int unread);

// Whether the bytes at a file's start are UTF-8 text beyond ASCII: valid
// UTF-8 with at least one character of several bytes, a sequence cut at
// the end of the bytes allowed. Read as GBK such a file shows mojibake.
bool blnLooksUtf8(const QByteArray &head);
// The same for the first 64 KB of a file; false when it cannot be read.
bool blnFileLooksUtf8(const QString &fileName);

class MarcStreamFile {
 public:
  // kind: the file's kind code ("C01", "U02", "c00", or a chooser's one
  // letter "C", "c", "U", "u"); filterFields: the setting of the fields
  // taken out of every record.
  MarcStreamFile(const QString &fileName, bool unicode, const QString &kind,
                 const QString &filterFields);
  // The same with the file's character set as the reader names it, the
  // 8-bit USMARC sets among them (their records come out as Unicode ones).
  MarcStreamFile(const QString &fileName, int readerEncoding, const QString &kind,
                 const QString &filterFields);
  ~MarcStreamFile();
  MarcStreamFile(const MarcStreamFile &) = delete;
  MarcStreamFile &operator=(const MarcStreamFile &) = delete;

  // False when the file cannot be opened for reading; errorString() says
  // which file and why.
  bool open();

  enum class Step {
    Record,     // record holds the next record, ready for the list
    BadRecord,  // a record that does not parse; badText() holds its text
    End,        // the file is read
    Failed,     // reading the file failed; errorString() says why
  };
  Step next(typMarcRecord &record);
  // The records (and damaged ones) that follow, counted without being
  // made ready; the file is read to its end.
  int intCountRest();

  // The text of the last bad record, as the parser was given it.
  QString badText() const { return m_badText; }
  // Whether a USMARC record read as GBK so far looked like an 8-bit
  // character set instead (blnLooksEightBit), the word that shows it in
  // eightBitSample().
  bool lookedEightBit() const { return !m_eightBitSample.isEmpty(); }
  QString eightBitSample() const { return m_eightBitSample; }
  QString errorString() const { return m_error; }
  // The kind as the load uses it, and the bytes read of the file's size.
  QString kind() const { return m_kind; }
  qint64 position() const;
  qint64 size() const { return m_file.size(); }

 private:
  QFile m_file;
  int m_encoding;  // an Iso2709Reader::Encoding
  QString m_kind;
  QStringList m_filter;
  std::unique_ptr<Iso2709Reader> m_reader;
  QString m_badText;
  QString m_eightBitSample;
  QString m_error;
};

}  // namespace orvelt::marc
