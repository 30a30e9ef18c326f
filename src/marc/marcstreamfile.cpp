#include "marc/marcstreamfile.h"

#include <QDir>

#include "marc/eightbitmarc.h"
#include "marc/iso2709.h"
#include "marc/iso2709reader.h"
#include "marc/marccodec.h"
#include "marc/marcedit.h"

namespace orvelt::marc {

namespace {

// How many fields of the tag hold a "?". From the record when it parsed;
// otherwise from the text itself, its directory entries matched in order
// with the fields after the directory, since no offset can be trusted.
int fieldsWithQuestionMark(const typMarcRecord &record, bool parsed, const QString &text,
                           QLatin1StringView tag) {
  int n = 0;
  if (parsed) {
    for (int i = 0; i < record.intFieldCount && i < record.arrDir.size(); ++i) {
      qsizetype start = 0, length = 0;
      if (record.arrDir[i].strTag == tag && blnMarcFieldSpan(record, i, &start, &length) &&
          QStringView(record.strData).mid(start, length).contains(u'?'))
        ++n;
    }
    return n;
  }
  const QStringView t = text.startsWith(u'U') ? QStringView(text).mid(1) : QStringView(text);
  const qsizetype dirEnd = t.indexOf(QChar(MarcFieldEnd), 24);
  if (dirEnd < 0) return 0;
  const QList<QStringView> fields = t.mid(dirEnd + 1).split(QChar(MarcFieldEnd));
  for (qsizetype j = 0; 24 + 12 * (j + 1) <= dirEnd && j < fields.size(); ++j)
    if (t.mid(24 + 12 * j, 3) == tag && fields[j].contains(u'?')) ++n;
  return n;
}

// The fields of a raw text: the directory's tags and the texts after it,
// matched in order; the second gets where each field starts in the text.
struct RawFields {
  QStringList tags;
  QVector<qsizetype> starts, lengths;
};

RawFields rawFields(const QString &text) {
  RawFields out;
  const qsizetype from = text.startsWith(u'U') ? 1 : 0;
  const QStringView t = QStringView(text).mid(from);
  const qsizetype dirEnd = t.indexOf(QChar(MarcFieldEnd), 24);
  if (dirEnd < 0) return out;
  qsizetype at = dirEnd + 1;
  for (qsizetype j = 0; 24 + 12 * (j + 1) <= dirEnd && at <= t.size(); ++j) {
    qsizetype end = t.indexOf(QChar(MarcFieldEnd), at);
    if (end < 0) end = t.size();
    out.tags << t.mid(24 + 12 * j, 3).toString();
    out.starts << from + at;
    out.lengths << end - at;
    at = end + 1;
  }
  return out;
}

const QLatin1StringView kRepairs[2][2] = {
    {QLatin1StringView("010"), QLatin1StringView("+0")},
    {QLatin1StringView("020"), QLatin1StringView("  ")},
};

// The first "?" of each such field in the text, field by field, then the
// text parsed once more.
bool repairRawFields(typMarcRecord &record, QString &text) {
  bool changed = false;
  for (const auto &[tag, replacement] : kRepairs) {
    for (int j = 0;; ++j) {
      const RawFields f = rawFields(text);
      if (j >= f.tags.size()) break;
      if (f.tags[j] != tag) continue;
      const qsizetype q = QStringView(text).mid(f.starts[j], f.lengths[j]).indexOf(u'?');
      if (q < 0) continue;
      text.replace(f.starts[j] + q, 1, replacement);
      changed = true;
    }
  }
  return changed && intParseIso2709(text, record) == 0;
}

// The first "?" of each such field of a parsed record, the record built
// again from its rows so that its directory agrees with the longer fields.
void repairParsedFields(typMarcRecord &record) {
  QVector<MarcRow> rows = marcRowsFromRecord(record);
  bool changed = false;
  for (MarcRow &row : rows) {
    for (const auto &[tag, replacement] : kRepairs) {
      if (row.strTag != tag) continue;
      QString field = row.strInd + row.strData;
      const qsizetype q = field.indexOf(u'?');
      if (q < 0) continue;
      field.replace(q, 1, replacement);
      row = marcRowFromField(row.strTag, field);
      changed = true;
    }
  }
  if (!changed) return;
  MarcCodecOptions options;
  options.units = record.intUnicode == -1 ? MarcUnits::Utf16 : MarcUnits::Gbk;
  // The record keeps its leader's positions 20-23 as they came.
  intMarcRowsToRecord(record.strLeader, rows, options, record);
}

// Each such field gives its "?" back the bytes the character it stands
// for had: the first "?" of the text becomes the replacement, and the text
// is parsed again into the record (which keeps what it held when that
// fails).
void repairFirstOfText(typMarcRecord &record, bool &parsed, QString &text) {
  for (const auto &[tag, replacement] : kRepairs) {
    const int n = fieldsWithQuestionMark(record, parsed, text, tag);
    for (int k = 0; k < n; ++k) {
      const qsizetype at = text.indexOf(u'?');
      if (at < 0) break;
      text.replace(at, 1, replacement);
      if (intParseIso2709(text, record) == 0) parsed = true;
    }
  }
}

}  // namespace

bool blnRepairQuestionMarks(typMarcRecord &record, bool parsed, QString &text,
                            QuestionMarkRule rule) {
  if (rule == QuestionMarkRule::FirstOfText) {
    repairFirstOfText(record, parsed, text);
    return parsed;
  }
  if (!parsed) return repairRawFields(record, text);
  repairParsedFields(record);
  return true;
}

bool blnRawHasTag(const QString &text, QLatin1StringView tag) {
  return rawFields(text).tags.contains(QString(tag));
}

bool blnRawFieldHasQuestionMark(const QString &text, QLatin1StringView tag) {
  return fieldsWithQuestionMark(typMarcRecord(), false, text, tag) > 0;
}

bool blnHasQuestionMarkIn010Or020(const typMarcRecord &record) {
  return fieldsWithQuestionMark(record, true, QString(), QLatin1StringView("010")) > 0 ||
         fieldsWithQuestionMark(record, true, QString(), QLatin1StringView("020")) > 0;
}

QString strFileKindForLoad(const QString &kind) {
  return kind.endsWith(QLatin1String("00")) ? kind.toLower() : kind;
}

int intListLayoutForKind(const QString &kind) {
  if (kind.startsWith(u'C') || kind.startsWith(u'U')) return 0;
  if (kind.startsWith(u'c') || kind.startsWith(u'u')) return 1;
  return -1;
}

QStringList filterTagsOf(const QString &filterFields) {
  QStringList tags;
  if (filterFields.isEmpty()) return tags;
  for (const QString &item : filterFields.split(u',')) {
    if (item.isEmpty()) break;
    tags << item;
  }
  return tags;
}

bool blnPrepareFileRecord(typMarcRecord &record, bool parsed, const QString &text,
                          const QString &kind, const QStringList &filterTags) {
  const QChar letter = kind.isEmpty() ? QChar() : kind.at(0);
  if (letter == u'U') {
    // Only a record with "?" in one of the two fields needs its text.
    if (!parsed || fieldsWithQuestionMark(record, true, QString(), QLatin1StringView("010")) ||
        fieldsWithQuestionMark(record, true, QString(), QLatin1StringView("020"))) {
      QString t = text;
      parsed = blnRepairQuestionMarks(record, parsed, t, QuestionMarkRule::FirstOfText);
    }
  }
  if (!parsed) return false;

  if (!letter.isNull()) record.strMarcType = QString(letter);
  // The bibliographic level, the leader's eighth character, tells a serial.
  const bool serial = record.strLeader.size() > 7 && record.strLeader.at(7).toUpper() == u'S';
  if (letter == u'C')
    record.strDocType = serial ? QStringLiteral("11") : QStringLiteral("01");
  else if (letter == u'U')
    record.strDocType = serial ? QStringLiteral("12") : QStringLiteral("02");
  else if (letter == u'c' || letter == u'u')
    record.strDocType = QStringLiteral("00");

  for (const QString &tag : filterTags) intDeleteField(record, tag);

  const QString digits = kind.right(2);
  if (digits >= QLatin1String("00") && digits <= QLatin1String("99")) record.strDocType = digits;

  const typMarcRecord blank;
  record.strUseFlag = blank.strUseFlag;
  record.strCataDate = blank.strCataDate;
  record.strCataOper = blank.strCataOper;
  record.intKind = MarcKindFile;
  return true;
}

QString strFileReadSummary(int read, int refused, int unread) {
  QString t =
      QString::fromUtf8("读入%1条记录，%2条格式错误未读入（已写入日志）").arg(read).arg(refused);
  if (unread > 0) t += QString::fromUtf8("，其后%1条记录未读").arg(unread);
  return t + QString::fromUtf8("。");
}

bool blnLooksUtf8(const QByteArray &head) {
  bool wide = false;
  qsizetype i = 0;
  const qsizetype n = head.size();
  while (i < n) {
    const uchar c = uchar(head[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more = 0;
    if (c >= 0xC2 && c <= 0xDF)
      more = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      more = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      more = 3;
    else
      return false;
    for (int k = 1; k <= more; ++k) {
      // A character the reading cut off counts for nothing either way.
      if (i + k >= n) return wide;
      if ((uchar(head[i + k]) & 0xC0) != 0x80) return false;
    }
    // Overlong forms and surrogates are no UTF-8.
    const uchar d = uchar(head[i + 1]);
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) ||
        (c == 0xF4 && d > 0x8F))
      return false;
    wide = true;
    i += more + 1;
  }
  return wide;
}

bool blnFileLooksUtf8(const QString &fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  return blnLooksUtf8(f.read(64 * 1024));
}

MarcStreamFile::MarcStreamFile(const QString &fileName, bool unicode, const QString &kind,
                               const QString &filterFields)
    : MarcStreamFile(fileName,
                     int(unicode ? Iso2709Reader::Encoding::Utf16 : Iso2709Reader::Encoding::Gbk),
                     kind, filterFields) {}

MarcStreamFile::MarcStreamFile(const QString &fileName, int readerEncoding, const QString &kind,
                               const QString &filterFields)
    : m_file(fileName),
      m_encoding(readerEncoding),
      m_kind(strFileKindForLoad(kind)),
      m_filter(filterTagsOf(filterFields)) {}

MarcStreamFile::~MarcStreamFile() = default;

bool MarcStreamFile::open() {
  m_error.clear();
  if (!m_file.open(QIODevice::ReadOnly)) {
    m_error = QDir::toNativeSeparators(m_file.fileName()) + QString::fromUtf8("：") +
              m_file.errorString();
    return false;
  }
  m_reader = std::make_unique<Iso2709Reader>(&m_file, Iso2709Reader::Encoding(m_encoding));
  m_reader->setLineEnds(true);
  return true;
}

qint64 MarcStreamFile::position() const {
  return m_reader ? m_reader->position() : 0;
}

MarcStreamFile::Step MarcStreamFile::next(typMarcRecord &record) {
  if (!m_reader) return Step::End;
  typMarcRecord r;
  Iso2709Reader::Piece piece;
  if (!m_reader->next(r, piece)) {
    if (m_reader->errorString().isEmpty()) return Step::End;
    m_error = QDir::toNativeSeparators(m_file.fileName()) + QString::fromUtf8("：") +
              m_reader->errorString();
    return Step::Failed;
  }
  // The text is made only when the repairs or the log need it.
  const bool needsText =
      !piece.parsed || (m_kind.startsWith(u'U') &&
                        (fieldsWithQuestionMark(r, true, QString(), QLatin1StringView("010")) ||
                         fieldsWithQuestionMark(r, true, QString(), QLatin1StringView("020"))));
  const QString text = needsText ? piece.text() : QString();
  if (m_eightBitSample.isEmpty() && piece.parsed && m_kind.startsWith(u'U') &&
      Iso2709Reader::Encoding(m_encoding) == Iso2709Reader::Encoding::Gbk &&
      blnLooksEightBit(piece.bytes()))
    m_eightBitSample = strEightBitSample(piece.bytes());
  if (!blnPrepareFileRecord(r, piece.parsed, text, m_kind, m_filter)) {
    m_badText = text;
    return Step::BadRecord;
  }
  // The parser's buffers are sized for the whole record text; a file's
  // records stay in memory as long as its window, so each keeps what it uses.
  r.strData.squeeze();
  r.arrDir.squeeze();
  record = std::move(r);
  return Step::Record;
}

int MarcStreamFile::intCountRest() {
  if (!m_reader) return 0;
  int n = 0;
  typMarcRecord r;
  Iso2709Reader::Piece piece;
  while (m_reader->next(r, piece)) ++n;
  return n;
}

}  // namespace orvelt::marc
