#pragma once
// The reading of a MARC file brought into the acquisition pool: the file
// cut into records at every 0x1D and every line end (GBK, or UTF-16 with
// its byte-order mark skipped), each record parsed, classified by its 008
// (USMARC with a non-empty 008, else CNMARC), a CNMARC record's $9 made $A
// when PyMode is 0, a USMARC record's "?" in 010 and 020 repaired in the
// field, and the head blanked (kind 1). A record the parser refuses is
// tried once more with those repairs when its own directory names an 008
// and a "?" stands in its 010 or 020 (for a character of two bytes).
//
// The set keeps each record as its ISO 2709 text, GBK bytes for a GBK file
// and UTF-16 text for a UTF-16 one, and parses it again when it is shown
// or stored: 20,000 records stay near the size of their file.
//
// Plain code: no windows and no messages; the caller asks about a bad
// record and says when the set is too large.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

#include "marc/marcrecord.h"

namespace orvelt::exchange {

// The largest set an import stores; the reading stops one record past it.
inline constexpr int kImportRecordLimit = 20000;

class ImportSet {
 public:
  int count() const { return int(m_records.size()); }
  bool isEmpty() const { return m_records.isEmpty(); }
  bool unicode() const { return m_unicode; }
  void clear();

  // Record i (from 0) parsed again: kind 1, its MARC type letter, an empty
  // number and head; intUnicode set for a UTF-16 file. A blank record when
  // i is out of range.
  typMarcRecord record(int i) const;
  QString marcType(int i) const;
  // The key of record i's content as it was read (64 hexadecimal digits):
  // the same record read again from the same file gives the same key.
  QString contentKey(int i) const;

  // Adds a parsed record, kept as its text.
  void append(const typMarcRecord &record);
  void setUnicode(bool on) { m_unicode = on; }
  void reserve(int n) { m_records.reserve(n); }

 private:
  struct Kept {
    QByteArray gbk;  // GBK file: the text's bytes
    QString units;   // UTF-16 file: the "U" text
    char type = 'C';
  };
  QVector<Kept> m_records;
  bool m_unicode = false;
};

struct ImportReadCallbacks {
  // Between records, for the message loop.
  std::function<void()> events;
  // A record the parser refuses: its text as the parser had it ("U" in
  // front for UTF-16) and why. True reads on, false ends the reading and
  // keeps what was read.
  std::function<bool(const QString &text, const QString &reason)> badRecord;
  // The first USMARC record of a GBK reading whose bytes look like an 8-bit
  // character set (marc/eightbitmarc.h), with the word that shows it: true
  // reads on as GBK, false ends the reading and keeps nothing.
  std::function<bool(const QString &text)> eightBit;
};

struct ImportReadResult {
  enum class Outcome {
    Done,       // the file is read
    Stopped,    // a bad record's question was answered Cancel
    TooMany,    // the set passed kImportRecordLimit (it holds one more)
    Failed,     // the file could not be opened or read; error says why
  };
  Outcome outcome = Outcome::Done;
  QString error;
  bool eightBitRefused = false;  // Stopped by the answer to eightBit
  int badRecords = 0;
  int leftUnread = 0;  // Stopped: the records (damaged ones too) after the stop
};

// Reads the file into set (emptied first). pyMode is the PyMode setting.
ImportReadResult readImportFile(const QString &fileName, bool unicode, int pyMode, ImportSet &set,
                                const ImportReadCallbacks &callbacks);
// The same with the file's character set as Iso2709Reader::Encoding names
// it: the records of the 8-bit USMARC sets come out as Unicode ones, and
// the set is a Unicode one.
ImportReadResult readImportFile(const QString &fileName, int readerEncoding, int pyMode,
                                ImportSet &set, const ImportReadCallbacks &callbacks);

// The record made ready for the set as the reading makes it: parsed tells
// whether record holds text parsed; text is what the parser was given.
// False when it stays a bad record.
bool blnPrepareImportRecord(typMarcRecord &record, bool parsed, QString text, int pyMode);

}  // namespace orvelt::exchange
