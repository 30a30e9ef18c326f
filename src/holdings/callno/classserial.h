#pragma once
// What the class-serial windows compute without widgets: their search
// statements and the serial numbers still free in a class.

#include <QString>
#include <QStringList>
#include <QVector>

namespace orvelt::callno {

// The manager's search of the class-serial table by the beginning of a
// class number. An empty code leaves its condition out ("全部").
QString strClassSerialSearchSql(const QString &classText, const QString &docTypeCode,
                                const QString &grpCode);

// The chooser's search: the same within one classification scheme, ordered
// by class number first.
QString strClassSerialChooserSql(const QString &classText, const QString &clsId,
                                 const QString &docTypeCode, const QString &grpCode);

// A stored maximum split into the text before its first digit and the
// number from that digit on (read as far as it goes, halves rounded to
// even, at most the largest 32-bit number). No digit: "" and 0.
struct SerialMaximum {
  QString leadIn;
  qint32 limit = 0;
};
SerialMaximum splitMaximum(const QString &maxSerial);

// The call numbers in use under a base (class number, separator and the
// maximum's lead-in) for records of one document type and scheme.
QString strUsedCallNumbersSql(const QString &base, const QString &clsId,
                              const QString &docTypeCode);

// A used call number cut after the first run of digits that follows the
// base; whole when no digit follows it or the run ends the number.
QString strCutCallNumber(const QString &callNo, qsizetype baseLength);

struct MissingNumber {
  qint32 number;
  QString callNo;  // base, number and suffix
};

// The longest list the finder makes: a maximum read from a mistyped row
// can reach two thousand million.
inline constexpr int kMaxMissingRows = 100000;

struct MissingNumbers {
  QVector<MissingNumber> rows;
  bool ranToEnd = true;  // false when it stopped at ten or at the longest list
  bool cut = false;      // stopped at the longest list
};

// The numbers 1 .. limit whose call number (base and the number, without
// leading zeros) no used call number, cut by strCutCallNumber, equals;
// each listed with the suffix after it. topTen stops at the tenth; a list
// longer than maxRows keeps its first maxRows and is marked cut.
MissingNumbers findMissingNumbers(const QString &base, qint32 limit, const QString &suffix,
                                  const QStringList &usedCallNumbers, bool topTen,
                                  int maxRows = kMaxMissingRows);

}  // namespace orvelt::callno
