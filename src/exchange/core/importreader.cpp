/*
 * Reads a MARC file into an ImportSet and gives its records back on demand. readImportFile loops
 * over the pieces the reader cuts, has blnPrepareImportRecord classify and repair each one, and
 * appends those that pass; record() later parses the kept text again. The set is emptied before
 * the file is opened, so a file that cannot be opened leaves it empty. Failures of single records
 * go to the badRecord callback, while failures of the file end the loop.
 */
#include "exchange/core/importreader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "marc/eightbitmarc.h"
#include "marc/iso2709.h"
#include "marc/iso2709reader.h"
#include "marc/marcstreamfile.h"
#include "platform/gbk.h"

namespace orvelt::exchange {

namespace {

const QLatin1StringView k008("008"), k010("010"), k020("020");

bool hasNonEmpty008(const typMarcRecord &r) {
  // Bounded by the directory's size as well as the count, so a count larger than the array cannot
  // index past its end.
  for (int i = 0; i < r.intFieldCount && i < r.arrDir.size(); ++i) {
    qsizetype start = 0, length = 0;
    // The span holds the field's 0x1E.
    if (r.arrDir[i].strTag == k008 && blnMarcFieldSpan(r, i, &start, &length) && length > 1)
      return true;
  }
  return false;
}

bool fieldHasQuestionMark(const typMarcRecord &r, QLatin1StringView tag) {
  for (int i = 0; i < r.intFieldCount && i < r.arrDir.size(); ++i) {
    qsizetype start = 0, length = 0;
    if (r.arrDir[i].strTag == tag && blnMarcFieldSpan(r, i, &start, &length) &&
        QStringView(r.strData).mid(start, length).contains(u'?'))
      return true;
  }
  return false;
}

// Tags are held in the directory entries, outside strData, so they are added by hand; the sum can
// then be compared with the "?" bytes of the whole raw piece.
qsizetype questionMarks(const typMarcRecord &r) {
  qsizetype n = r.strLeader.count(u'?') + r.strData.count(u'?');
  for (int i = 0; i < r.intFieldCount && i < r.arrDir.size(); ++i) n += r.arrDir[i].strTag.count(u'?');
  return n;
}

}  // namespace

void ImportSet::clear() {
  m_records.clear();
}

void ImportSet::append(const typMarcRecord &record) {
  Kept k;
  const QString text = strBuildIso2709(record);
  // The "U" in front means units is not empty even for an empty text; contentKey() and record()
  // rely on that to tell the two forms apart.
  if (record.intUnicode == -1)
    k.units = QLatin1Char('U') + text;
  else
    k.gbk = gbk::encode(text);
  k.type = record.strMarcType == u"U" ? 'U' : 'C';
  m_records.append(std::move(k));
}

QString ImportSet::marcType(int i) const {
  if (i < 0 || i >= m_records.size()) return {};
  return QString(QLatin1Char(m_records[i].type));
}

QString ImportSet::contentKey(int i) const {
  if (i < 0 || i >= m_records.size()) return {};
  const Kept &k = m_records[i];
  // storeImport compares these keys with ones stored by earlier imports, so a change to the hashed
  // bytes would stop old records from matching. For UTF-16 the leading "U" is hashed too: a text
  // of 3 units gives 4 units, 8 bytes.
  const QByteArray bytes =
      k.units.isEmpty() ? k.gbk
                        : QByteArray(reinterpret_cast<const char *>(k.units.utf16()),
                                     k.units.size() * 2);
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

typMarcRecord ImportSet::record(int i) const {
  typMarcRecord r;
  if (i < 0 || i >= m_records.size()) return r;
  const Kept &k = m_records[i];
  if (k.units.isEmpty())
    intParseIso2709Gbk(k.gbk.constData(), k.gbk.size(), r);
  else
    intParseIso2709(k.units, r);
  // ISO 2709 text has no place for the kind or the type letter, so both are put back after the
  // parse.
  r.intKind = MarcKindAcqPool;
  r.strMarcType = QString(QLatin1Char(k.type));
  return r;
}

bool blnPrepareImportRecord(typMarcRecord &record, bool parsed, QString text, int pyMode) {
  using marc::QuestionMarkRule;
  if (!parsed) {
    // A "?" written for a character of two bytes leaves the directory
    // counting bytes the text lacks: only the repair lets it parse.
    if (!marc::blnRawHasTag(text, k008) ||
        !(marc::blnRawFieldHasQuestionMark(text, k010) ||
          marc::blnRawFieldHasQuestionMark(text, k020)))
      return false;
    if (!marc::blnRepairQuestionMarks(record, false, text, QuestionMarkRule::FirstOfField))
      return false;
  }
  if (hasNonEmpty008(record)) {
    record.strMarcType = QStringLiteral("U");
    // Skipped for a record that came through the repair above. The result is not checked: a record
    // that had already parsed is kept either way.
    if (parsed && (fieldHasQuestionMark(record, k010) || fieldHasQuestionMark(record, k020)))
      marc::blnRepairQuestionMarks(record, true, text, QuestionMarkRule::FirstOfField);
  } else {
    record.strMarcType = QStringLiteral("C");
    // $9 becomes $A: the same length, so the directory stands.
    if (pyMode == 0)
      record.strData.replace(QString(QChar(MarcSubfieldDelim)) + u'9',
                             QString(QChar(MarcSubfieldDelim)) + u'A');
  }
  // A fresh record supplies the default head values, whatever the parse left in them. The number
  // is emptied because storeImport draws a new one.
  const typMarcRecord blank;
  record.strUseFlag = blank.strUseFlag;
  record.strCataOper = blank.strCataOper;
  record.strCataDate = blank.strCataDate;
  record.strMarcNo.clear();
  record.intKind = MarcKindAcqPool;
  return true;
}

ImportReadResult readImportFile(const QString &fileName, bool unicode, int pyMode, ImportSet &set,
                                const ImportReadCallbacks &callbacks) {
  // The cast to int selects the other overload; a bool in its place would call this function again
  // without end.
  return readImportFile(
      fileName, int(unicode ? Iso2709Reader::Encoding::Utf16 : Iso2709Reader::Encoding::Gbk),
      pyMode, set, callbacks);
}

ImportReadResult readImportFile(const QString &fileName, int readerEncoding, int pyMode,
                                ImportSet &set, const ImportReadCallbacks &callbacks) {
  const auto encoding = Iso2709Reader::Encoding(readerEncoding);
  const bool gbkFile = encoding == Iso2709Reader::Encoding::Gbk;
  // Any encoding but GBK makes a Unicode set, the 8-bit ones included.
  const bool unicode = !gbkFile;
  bool eightBitAsked = false;
  ImportReadResult result;
  set.clear();
  set.setUnicode(unicode);
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    result.outcome = ImportReadResult::Outcome::Failed;
    result.error = QDir::toNativeSeparators(fileName) + QString::fromUtf8("：") + file.errorString();
    return result;
  }
  Iso2709Reader reader(&file, encoding);
  reader.setLineEnds(true);
  // Records of a file run about 1.5 KB: reserve once, not by doubling.
  const qint64 perRecord = encoding == Iso2709Reader::Encoding::Utf16 ? 2048 : 1024;
  // A GBK file of 1,024,000 bytes reserves 1000 + 16 places. The cap is one above the limit
  // because the loop below appends the record that passes it.
  set.reserve(int(std::min<qint64>(file.size() / perRecord + 16, kImportRecordLimit + 1)));
  for (;;) {
    if (callbacks.events) callbacks.events();
    typMarcRecord r;
    Iso2709Reader::Piece piece;
    if (!reader.next(r, piece)) {
      // next() returns false at the end of the file and on a read error alike; only the error text
      // tells them apart. Records read before an error stay in the set.
      if (!reader.errorString().isEmpty()) {
        result.outcome = ImportReadResult::Outcome::Failed;
        result.error =
            QDir::toNativeSeparators(fileName) + QString::fromUtf8("：") + reader.errorString();
      }
      return result;
    }
    const bool needsText = !piece.parsed;
    const QString text = needsText ? piece.text() : QString();
    // Bytes that make no GBK character come out as "?": such a record is
    // bad, never stored with the "?".
    const bool lossy = gbkFile && piece.parsed && questionMarks(r) != piece.bytes().count('?');
    // A lossy record is refused before it is prepared. With one "?" byte in the file and three in
    // the parsed record, 3 != 1 shows that characters were lost.
    if (lossy || !blnPrepareImportRecord(r, piece.parsed, text, pyMode)) {
      if (lossy) piece.reason = QString::fromUtf8("含有不能识别的GBK编码");
      ++result.badRecords;
      const QString reason = piece.reason.isEmpty() ? strMarcLastError() : piece.reason;
      // Without a callback, bad records are counted and passed over. A lossy piece had parsed, so
      // its text was not built above and is fetched here.
      if (callbacks.badRecord && !callbacks.badRecord(lossy ? piece.text() : text, reason)) {
        result.outcome = ImportReadResult::Outcome::Stopped;
        // What the stop leaves out is counted, not read.
        while (reader.next(r, piece)) ++result.leftUnread;
        return result;
      }
      continue;
    }
    // A USMARC record of MARC-8 or Latin-1 reads as GBK without a byte
    // refused, its letters changed: asked once, before it is kept.
    if (gbkFile && !eightBitAsked && callbacks.eightBit && r.strMarcType == u"U" &&
        marc::blnLooksEightBit(piece.bytes())) {
      // Set before the answer is known, so reading on as GBK does not bring the question up again
      // for later records.
      eightBitAsked = true;
      if (!callbacks.eightBit(marc::strEightBitSample(piece.bytes()))) {
        set.clear();
        result.outcome = ImportReadResult::Outcome::Stopped;
        result.eightBitRefused = true;
        return result;
      }
    }
    set.append(r);
    // Checked after the append: exactly 20,000 records pass, and the 20,001st stays in the set, so
    // storeImport refuses it by the same test.
    if (set.count() > kImportRecordLimit) {
      result.outcome = ImportReadResult::Outcome::TooMany;
      return result;
    }
  }
}

}  // namespace orvelt::exchange
