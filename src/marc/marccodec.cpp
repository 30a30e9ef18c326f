/*
 * Splits records into rows and builds rows back into leader, directory and data. Building takes
 * one pass over the rows: the cleaned field text is appended to the data, measured there, and its
 * length and running start go into both the text directory and the entry list, so the two agree.
 * The leader comes last, because the record length and base address are known only after the final
 * field. Both entry points for building share this pass, and one of them moves the finished result
 * into a record only when nothing was refused.
 */
#include "marc/marccodec.h"

#include "platform/gbk.h"

namespace orvelt::marc {

namespace {

// Fills the digits from the right, so 123 at width 5 becomes "00123". A value with more digits
// than width loses its leading ones without notice, so callers must keep it in range; width may be
// at most the 8 characters of buf.
void appendNumber(QString &out, qint64 v, int width) {
  char16_t buf[8];
  for (int i = width - 1; i >= 0; --i, v /= 10) buf[i] = char16_t(u'0' + v % 10);
  out.append(reinterpret_cast<const QChar *>(buf), width);
}

// A stray 0x1E or 0x1D inside a field would look like the end of the field or record to a reader
// that cuts the text at these characters.
void dropTerminators(QString &s) {
  if (s.contains(QChar(MarcFieldEnd)) || s.contains(QChar(MarcRecordEnd))) {
    s.remove(QChar(MarcFieldEnd));
    s.remove(QChar(MarcRecordEnd));
  }
}

}  // namespace

// Text order decides, not a numeric value: an empty tag and "008" count as below "009", while
// "00A" and "01" do not.
bool blnCodecControlTag(QStringView tag) {
  return tag.compare(u"009") < 0;
}

MarcRow marcRowFromField(const QString &tag, const QString &text) {
  if (blnCodecControlTag(tag)) return {tag, QString(), text};
  return {tag, text.left(2), text.mid(2)};
}

QVector<MarcRow> marcRowsFromRecord(const typMarcRecord &record, QChar displayDelimiter) {
  const int n = std::max(0, record.intFieldCount);
  const bool swap = displayDelimiter != QChar(MarcSubfieldDelim);
  QVector<MarcRow> rows;
  rows.reserve(n);
  for (int k = 0; k < n; ++k) {
    // The field count can exceed the directory's size; such a field still gives an empty row, so
    // row k always stands for field k.
    if (k >= record.arrDir.size()) {
      rows.append(MarcRow());
      continue;
    }
    const QString &tag = record.arrDir[k].strTag;
    qsizetype s = 0, len = 0;
    QString t;
    // The span counts the closing 0x1E, which a row does not hold, hence len - 1.
    if (blnMarcFieldSpan(record, k, &s, &len)) t = record.strData.mid(s, len - 1);
    if (swap) t.replace(QChar(MarcSubfieldDelim), displayDelimiter);
    rows.append(marcRowFromField(tag, t));
  }
  return rows;
}

QString strApplyLineBreakRule(QString d, LineBreakRule rule, int editMode) {
  switch (rule) {
    case LineBreakRule::AllBreaks:
      if (d.contains(u'\r') || d.contains(u'\n')) {
        d.remove(u'\r');
        d.remove(u'\n');
      }
      break;
    case LineBreakRule::PairsBySetting:
      if (editMode == 1) d.remove(QStringLiteral("\r\n"));
      break;
    case LineBreakRule::PairsAlways:
      d.remove(QStringLiteral("\r\n"));
      break;
  }
  return d;
}

qint64 lngCodecUnits(QStringView text, MarcUnits units) {
  return units == MarcUnits::Utf16 ? 2 * qint64(text.size()) : qint64(gbk::width(text));
}

QString strCodecLeader(QStringView oldLeader, qint64 recordLength, qint64 baseAddress,
                       QStringView marcType) {
  QString old = oldLeader.left(24).toString();
  // Padding first guarantees that the two slices below give 7 characters each, so the result has 5
  // + 7 + 5 + 7 = 24 even for an empty old leader.
  if (old.size() < 24) old += QString(24 - old.size(), u' ');
  QString leader;
  leader.reserve(24);
  appendNumber(leader, recordLength, 5);
  leader += QStringView(old).mid(5, 7);
  appendNumber(leader, baseAddress, 5);
  leader += QStringView(old).mid(17, 7);
  if (marcType == u"U")
    leader.replace(20, 4, QStringLiteral("4500"));
  else if (marcType == u"C")
    leader.replace(20, 4, QStringLiteral("450 "));
  return leader;
}

bool blnBuildMarcRows(const QString &leader, const QVector<MarcRow> &rows,
                      const MarcCodecOptions &options, MarcBuilt &out) {
  const bool utf16 = options.units == MarcUnits::Utf16;
  const QChar delim = options.displayDelimiter;
  const bool swap = delim != QChar(MarcSubfieldDelim);
  const int n = int(rows.size());
  out = MarcBuilt();
  out.fields = n;
  out.dir.resize(n + 1);  // one spare entry, as the record keeps it
  out.directory.reserve(12 * n + 1);
  qint64 start = 0;
  for (int i = 0; i < n; ++i) {
    const MarcRow &row = rows[i];
    QString d = strApplyLineBreakRule(row.strData, options.lineBreaks, options.editMode);
    if (swap) d.replace(delim, QChar(MarcSubfieldDelim));
    dropTerminators(d);
    const qsizetype at = out.data.size();
    if (!blnCodecControlTag(row.strTag)) {
      QString ind = row.strInd;
      dropTerminators(ind);
      out.data += strFixedText(ind, 2);
    }
    out.data += d;
    out.data += QChar(MarcFieldEnd);
    // Measured on the text as appended, so indicators and terminator count too: indicators "10",
    // 0x1F, "a", "Title" and 0x1E make 10 units in GBK and 20 in UTF-16.
    const qint64 length = lngCodecUnits(QStringView(out.data).mid(at), options.units);
    const QString tag = strFixedText(row.strTag, 3);
    if (length > MarcFieldMaxUnits) {
      subMarcSetError(QStringLiteral("intGridToRecord"),
                      QStringLiteral("field %1 (%2) is %3 long; ISO 2709 allows %4")
                          .arg(i)
                          .arg(tag)
                          .arg(length)
                          .arg(MarcFieldMaxUnits));
      // Clears the rows built so far, so that a refusal hands out no partial record, only the
      // reason.
      out = MarcBuilt();
      out.tooLongRow = i;
      out.tooLongUnits = length;
      return false;
    }
    typMarcDirEntry &e = out.dir[i];
    e.strTag = tag;
    e.lngStart = qint32(start);
    e.lngLength = qint32(length);
    out.directory += tag;
    appendNumber(out.directory, length, 4);
    // In a very long record start can pass five digits and be cut here; the check of the total
    // after the loop then refuses the whole result.
    appendNumber(out.directory, start, 5);
    start += length;
  }
  out.directory += QChar(MarcFieldEnd);
  out.data += QChar(MarcRecordEnd);

  qint64 total, base;
  // The total is leader, directory and data; the base is leader and directory alone. One GBK field
  // of 10 units gives 24 + 13 + 11 = 48 and base 37; in UTF-16 both double, to 96 and 74.
  if (utf16) {
    total = 2 * qint64(out.directory.size()) + 2 * qint64(out.data.size()) + 48;
    base = 24 * qint64(n) + 50;
  } else {
    total = gbk::width(out.directory) + 24 + gbk::width(out.data);
    base = 12 * qint64(n) + 25;
  }
  if (total > MarcRecordMaxUnits) {
    subMarcSetError(QStringLiteral("intGridToRecord"),
                    QStringLiteral("the record is %1 long; ISO 2709 allows %2")
                        .arg(total)
                        .arg(MarcRecordMaxUnits));
    out = MarcBuilt();
    out.tooLongUnits = total;
    return false;
  }
  out.leader = strCodecLeader(leader, total, base, options.marcType);
  return true;
}

int intMarcRowsToRecord(const QString &leader, const QVector<MarcRow> &rows,
                        const MarcCodecOptions &options, typMarcRecord &record) {
  MarcBuilt built;
  // Built aside first, because the record may be touched only once every length has been accepted.
  if (!blnBuildMarcRows(leader, rows, options, built)) return -1;
  record.strData = std::move(built.data);
  record.arrDir = std::move(built.dir);
  record.intFieldCount = built.fields;
  record.strLeader = std::move(built.leader);
  record.intUnicode = options.units == MarcUnits::Utf16 ? -1 : 0;
  subMarcRecordEdited(record);
  return 0;
}

}  // namespace orvelt::marc
