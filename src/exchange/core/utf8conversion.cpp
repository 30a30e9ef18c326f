/*
 * Converts a whole UTF-8 MARC file, held in memory, into UTF-16 records handed one by one to a
 * writer. run() cuts the bytes into lines and pieces, decodes each piece, has buildUtf8Record()
 * pair its tags with its fields for the codec, and passes the built text on. Pieces and records
 * that did not simply convert are gathered in the summary, which strUtf8SummaryText() turns into
 * the closing message. A bad record costs itself alone, while a failed write ends the run.
 */
#include "exchange/core/utf8conversion.h"

#include <QStringDecoder>

#include <cstring>

#include "marc/marctextfile.h"

namespace orvelt::exchange {

namespace mc = orvelt::marc;

namespace {

// A piece that holds nothing but blanks and control characters (a line's
// trailing blanks, an end-of-file mark) is not worth a word.
bool blankPiece(QStringView s) {
  for (QChar c : s)
    if (c.unicode() > u' ') return false;
  return true;
}

// An empty range answers null before memchr is reached; a negative length would turn into a huge
// one when cast to size_t.
const char *findByte(const char *from, const char *to, char byte) {
  if (from >= to) return nullptr;
  return static_cast<const char *>(std::memchr(from, byte, size_t(to - from)));
}

}  // namespace

// Without any 0x1E the whole rest counts as directory, so every tag gets an empty field.
Utf8RecordBuild buildUtf8Record(QStringView text) {
  Utf8RecordBuild out;
  const QString leader = text.left(24).toString();
  const QStringView rest = text.size() > 24 ? text.mid(24) : QStringView();
  const qsizetype dirEnd = rest.indexOf(QChar(MarcFieldEnd));
  const QStringView directory = dirEnd < 0 ? rest : rest.left(dirEnd);
  const QStringView data = dirEnd < 0 ? QStringView() : rest.mid(dirEnd + 1);

  QVector<mc::MarcRow> rows;
  rows.reserve(directory.size() / 12 + 1);
  qsizetype at = 0;  // where the next field of data starts
  // The test lets a short last slice in: 25 characters give k = 0, 1 and 2, and the third tag is
  // one character plus two blanks.
  for (qsizetype k = 0; 12 * k < directory.size(); ++k) {
    QString tag = directory.mid(12 * k, 3).toString();
    if (tag.size() < 3) tag += QString(3 - tag.size(), u' ');
    QStringView field;
    // at stands just past the last separator. With data "A", 0x1E, "B" it goes 0, 2, 3; at 3 the
    // data is used up and later tags keep an empty field.
    if (at < data.size()) {
      const qsizetype end = data.indexOf(QChar(MarcFieldEnd), at);
      field = end < 0 ? data.mid(at) : data.mid(at, end - at);
      at = end < 0 ? data.size() : end + 1;
    }
    if (field.size() > kUtf8FieldMaxChars) {
      qsizetype keep = kUtf8FieldMaxChars;
      // A high surrogate in the 4000th place has its other half in the 4001st, so the cut moves
      // back to 3999 rather than leave half a character.
      if (field[keep - 1].isHighSurrogate()) --keep;
      field = field.left(keep);
      out.cutTags << tag;
    }
    rows.append(mc::marcRowFromField(tag, field.toString()));
  }
  mc::MarcCodecOptions o;
  o.units = mc::MarcUnits::Utf16;
  o.lineBreaks = mc::LineBreakRule::AllBreaks;
  if (!mc::blnBuildMarcRows(leader, rows, o, out.built)) {
    out.reason = out.built.tooLongRow >= 0
                     ? QStringLiteral("字段%1转换后长%2字节，超过9999")
                           .arg(rows[out.built.tooLongRow].strTag)
                           .arg(out.built.tooLongUnits)
                     : QStringLiteral("转换后记录长%1字节，超过99999").arg(out.built.tooLongUnits);
    // A record that was not built is reported as skipped, so it must not carry cut tags as well.
    out.cutTags.clear();
    return out;
  }
  out.ok = true;
  return out;
}

// Keeps a view of the bytes and a reference to the writer, so both must outlive this object.
Utf8MarcConversion::Utf8MarcConversion(QByteArrayView input, mc::MarcTextFile &out)
    : m_input(input), m_out(out) {}

// Each run starts again from the first byte with an empty summary. Records already written are not
// taken back here when the run stops or fails.
Utf8MarcConversion::Outcome Utf8MarcConversion::run(const std::function<bool(int)> &progress) {
  m_summary = Utf8Summary();
  m_error.clear();
  m_failedRecord = 0;
  const char *p = m_input.data();
  const char *const end = p + m_input.size();
  if (m_input.size() >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
  // One decoder, reset for every record: a fault stays in its record, and a
  // byte-order mark inside a record is text.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  int line = 0;
  QString text;
  while (p < end) {
    ++line;
    const char *lf = findByte(p, end, '\n');
    const char *lineEnd = lf ? lf : end;
    const char *next = lf ? lf + 1 : end;
    if (lineEnd > p && lineEnd[-1] == '\r') --lineEnd;
    const char *q = p;
    while (q < lineEnd) {
      const char *gs = findByte(q, lineEnd, '\x1d');
      const char *pieceEnd = gs ? gs : lineEnd;
      const QByteArrayView bytes(q, pieceEnd - q);
      // q moves on before any of the continue statements below, so each of them leads to the next
      // piece.
      q = gs ? gs + 1 : lineEnd;
      if (bytes.isEmpty()) continue;
      decoder.resetState();
      text = decoder.decode(bytes);
      // With the Stateless flag a character broken off at the end of the piece is an error too,
      // instead of waiting for more bytes.
      const bool invalid = decoder.hasError();
      // Length is tested before validity: a short piece with invalid bytes is a short piece and
      // takes no record number.
      if (text.size() < kUtf8MinRecordChars) {
        if (blankPiece(text)) continue;
        ++m_summary.shortPieces;
        Utf8Problem s;
        s.kind = Utf8Problem::Kind::ShortPiece;
        s.line = line;
        s.chars = int(text.size());
        m_summary.problems.append(s);
        continue;
      }
      const int number = m_summary.records + 1;
      if (progress && !progress(number)) return Outcome::Stopped;
      // Counted after progress agrees, so a stop asked for at record 3 leaves records at 2.
      m_summary.records = number;
      Utf8Problem problem;
      problem.record = number;
      problem.line = line;
      if (invalid) {
        problem.reason = QStringLiteral("不是有效的UTF-8编码");
      } else {
        const Utf8RecordBuild b = buildUtf8Record(text);
        if (!b.ok) {
          problem.reason = b.reason;
        } else {
          switch (m_out.writeRecord(b.built.isoText())) {
            case mc::MarcTextFile::Line::Written:
              ++m_summary.converted;
              if (!b.cutTags.isEmpty()) {
                ++m_summary.cut;
                problem.kind = Utf8Problem::Kind::Cut;
                problem.tags = b.cutTags;
                m_summary.problems.append(problem);
              }
              continue;
            // This break leaves just the switch and reaches the skip accounting below, as invalid
            // and unbuildable records do.
            case mc::MarcTextFile::Line::Refused:
              problem.reason = m_out.errorString();
              break;
            // The failed record is in records but in neither converted nor skipped; otherwise
            // those two add up to records.
            case mc::MarcTextFile::Line::Failed:
              m_error = m_out.errorString();
              m_failedRecord = number;
              return Outcome::Failed;
          }
        }
      }
      ++m_summary.skipped;
      problem.kind = Utf8Problem::Kind::Skipped;
      m_summary.problems.append(problem);
    }
    p = next;
  }
  return Outcome::Done;
}

QString strUtf8SummaryText(const Utf8Summary &s, int maxItems, bool *listedAll) {
  bool all = true;
  QStringList skipped, cut, pieces;
  for (const Utf8Problem &p : s.problems) {
    QStringList *list = p.kind == Utf8Problem::Kind::Skipped ? &skipped
                        : p.kind == Utf8Problem::Kind::Cut   ? &cut
                                                             : &pieces;
    // The cap holds per kind. With maxItems 2 and five skipped records, two are listed, group()
    // adds a line giving the total of 5, and *listedAll becomes false.
    if (maxItems > 0 && list->size() >= maxItems) {
      all = false;
      continue;
    }
    switch (p.kind) {
      // The reason is filled in last, so a percent sign in it is not taken for a place marker.
      case Utf8Problem::Kind::Skipped:
        *list << QStringLiteral("  第%1条（第%2行）：%3").arg(p.record).arg(p.line).arg(p.reason);
        break;
      case Utf8Problem::Kind::Cut:
        *list << QStringLiteral("  第%1条（第%2行）：%3")
                     .arg(p.record)
                     .arg(p.line)
                     .arg(p.tags.join(QStringLiteral("、")));
        break;
      case Utf8Problem::Kind::ShortPiece:
        *list << QStringLiteral("  第%1行：%2个字符").arg(p.line).arg(p.chars);
        break;
    }
  }
  QStringList out;
  out << QStringLiteral("转换完成：%1条记录已转换。").arg(s.converted);
  auto group = [&](const QString &head, int count, const QStringList &items) {
    if (count == 0) return;
    out << head;
    out += items;
    if (items.size() < count) out << QStringLiteral("  ……共%1条").arg(count);
  };
  group(QStringLiteral("跳过%1条记录：").arg(s.skipped), s.skipped, skipped);
  group(QStringLiteral("%1条记录有字段超过4000个字符，已截断（字段）：").arg(s.cut), s.cut, cut);
  group(QStringLiteral("跳过%1个不足10个字符的片段：").arg(s.shortPieces), s.shortPieces, pieces);
  if (listedAll) *listedAll = all;
  return out.join(u'\n');
}

}  // namespace orvelt::exchange
