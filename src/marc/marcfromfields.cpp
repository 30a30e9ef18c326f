/*
 * Turns a flat list of subfield values into the leader, directory and data of a MARC record.
 * Values with the same tag are gathered into one text per field, a fixed coded field is added, and
 * the sorted texts are then measured and laid end to end. The size checks run while everything is
 * still in local variables, and the record is written only after the last of them, so a failure
 * leaves it as it was.
 */
#include "marc/marcfromfields.h"

#include "common/codetables.h"
#include "common/serverdate.h"
#include "common/strutil.h"
#include "marc/cataparam.h"
#include "platform/gbk.h"

#include <algorithm>

namespace {

// Looks the tag up in the field rules of the format, reading no further than the shorter of the
// stated count and the table itself. An empty indicator or an underscore becomes a blank, and a
// tag without a rule gets two blanks.
QString defaultIndicators(int format, const QString &tag) {
  const auto &rows = g_arrFieldInfo[size_t(format)];
  const int n = qMin<int>(g_intFieldInfoCount[size_t(format)], rows.size());
  auto first = [](const QString &s) { return s.isEmpty() || s[0] == u'_' ? QChar(u' ') : s[0]; };
  for (int i = 0; i < n; ++i)
    if (rows[i].strTag == tag) return QString(first(rows[i].strInd1)) + first(rows[i].strInd2);
  return QStringLiteral("  ");
}

// Pads with zeros to five digits, 61 giving 00061, but does not cut a longer number.
QString digits5(qint64 n) {
  return QStringLiteral("%1").arg(n, 5, 10, QChar(u'0'));
}

}  // namespace

int intBuildMarcFromFields(QVector<typSubFieldValue> &list, typMarcRecord &record) {
  const char *routine = "intBuildMarcFromFields";
  const QString &type = record.strMarcType;
  if (type != u"C" && type != u"U") {
    subMarcSetError(routine, QStringLiteral("record type %1 is neither C nor U").arg(type));
    return -1;
  }
  const int format = intMarcFormat(record);
  // Fields as tag + indicators + data, in the order their tags first came.
  QStringList fields;
  QHash<QString, int> byTag;
  for (qsizetype i = 0; i + 1 < list.size(); ++i) {
    typSubFieldValue &e = list[i];
    if (gbk::width(e.strValue) > FieldValueLimit)
      e.strValue =
          e.strValue.left(intTextFitBytes(e.strValue, FieldValueLimit)) + QStringLiteral("...");
    // A spec of 200a gives tag 200 and subfield code a.
    const QString tag = strFixedText(e.strSpec.left(3), 3);
    const QString sub = QChar(MarcSubfieldDelim) + e.strSpec.mid(3, 1) + e.strValue;
    const auto it = byTag.constFind(tag);
    if (it != byTag.constEnd()) {
      fields[*it] += sub;
    } else {
      byTag.insert(tag, int(fields.size()));
      fields << tag + defaultIndicators(format, tag) + sub;
    }
  }
  // A run of rows asks the server for its date only every few seconds.
  const QString d = strServerDateSteady().remove(u'-');
  // The code table gives books the property 1 and serials 2; a type it
  // lacks (0) is a book.
  const bool serial = intDocTypeProp(record.strDocType) == 2;
  // With a date of 2024-01-31, d is 20240131 and 008 begins 240131s2024. The literals fill the
  // fixed positions: 36 characters in 100 $a and 40 in 008, so a change must keep their lengths.
  if (type == u"C")
    fields << QStringLiteral("100  ") + QChar(MarcSubfieldDelim) + u'a' + d + u'd' + d.left(4) +
                  (serial ? QStringLiteral("9999ekmy0chiy0121    eb")
                          : QStringLiteral("    ekmy0chiy50      ea"));
  else
    fields << QStringLiteral("008") + d.mid(2, 6) + u's' + d.left(4) + QStringLiteral("    xxu") +
                  QString(17, u' ') + QStringLiteral("eng d");
  // Each text begins with its tag, so this puts the fields in tag order. The positions held in
  // byTag no longer fit afterwards.
  std::stable_sort(fields.begin(), fields.end(),
                   [](const QString &a, const QString &b) { return a.compare(b) < 0; });

  QString data;
  QVector<typMarcDirEntry> dir;
  qint64 start = 0;
  for (const QString &f : fields) {
    // The tag goes into the directory entry, not into the data.
    const QString text = f.mid(3) + QChar(MarcFieldEnd);
    const qint64 len = lngMarcUnits(record, text);
    if (len > MarcFieldMaxUnits) {
      subMarcSetError(routine, QStringLiteral("field %1 would be %2 units long, beyond %3")
                                   .arg(f.left(3))
                                   .arg(len)
                                   .arg(MarcFieldMaxUnits));
      return -1;
    }
    dir.append(typMarcDirEntry{f.left(3), qint32(start), qint32(len)});
    data += text;
    start += len;
  }
  data += QChar(MarcRecordEnd);
  // Twelve characters for each directory entry, plus 24 for the leader and one for the directory's
  // end mark: three fields give 61.
  const qint64 base = 12 * qint64(fields.size()) + 25;
  const qint64 total = base + lngMarcUnits(record, data);
  if (total > MarcRecordMaxUnits) {
    subMarcSetError(routine, QStringLiteral("the record would be %1 units long, beyond %2")
                                 .arg(total)
                                 .arg(MarcRecordMaxUnits));
    return -1;
  }
  const QString kind = type == u"C"
                           ? (serial ? QStringLiteral("nas  22") : QStringLiteral("nam  22"))
                           : (serial ? QStringLiteral("cas a22") : QStringLiteral("cam a22"));
  // The parts add up to the 24 characters of a leader: 5, 7, 5 and 7.
  record.strLeader = digits5(total) + kind + digits5(base) +
                     (type == u"C" ? QStringLiteral("   450 ") : QStringLiteral("   4500"));
  subMarcRecordEdited(record);
  record.strData = data;
  record.intFieldCount = int(fields.size());
  dir.append(typMarcDirEntry{});  // the spare entry
  record.arrDir = dir;
  return 0;
}
