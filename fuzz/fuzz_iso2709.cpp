// Outside ISO 2709 text through the parser, then every reader, the builder,
// the MARCXML writer (whose text must be well-formed XML) and a few edits
// over whatever the parser accepted. Input: one mode byte, then the text.
// Mode bits: 0 the rest is GBK bytes, else UTF-8; 1 put a "U" marker in
// front; 2 a USMARC record; 3 the rest is UTF-16 units as they stand, lone
// surrogates included (bit 0 then unused); 4 the rest is a stream of records
// for the stream reader (GBK with bit 0, else UTF-16), and each of its
// pieces also goes to the reader's search for a record inside a piece and
// to the plain quadratic search it must agree with.

#include <QBuffer>
#include <QXmlStreamReader>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "marc/iso2709.h"
#include "marc/iso2709reader.h"
#include "marc/marcedit.h"
#include "marc/marcrecord.h"
#include "marc/marcxml.h"
#include "platform/gbk.h"
#include "recoveryreference.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void walk(const typMarcRecord &r) {
  const int n = r.intFieldCount;
  for (int i = 0; i < n; ++i) {
    const QString tag = r.arrDir[i].strTag;
    subResetFieldCursor();
    for (int k = 0; k <= n && !strGetNextField(r, tag).isEmpty(); ++k) {
    }
    for (QChar code : {u'a', u'1', u'b'}) {
      const QString spec = tag + code;
      subResetFieldCursor();
      for (int k = 0; k < 4 * n + 4 && !strGetNextSubField(r, spec).isEmpty(); ++k) {
      }
    }
    subResetFieldCursor();
    for (int k = 0; k < 4 * n + 4 && !strGetEmbedSubField(r, tag + "1200a").isEmpty(); ++k) {
    }
    strGetAllValues(r, tag + "," + tag + "a," + tag + "1001a");
  }
}

// Well-formed, and the field elements in it number n.
void wellFormed(const QString &xml, qsizetype n = -1) {
  QXmlStreamReader reader(xml);
  qsizetype fields = 0;
  while (!reader.atEnd())
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() != u"record" &&
        reader.name() != u"subfield")
      ++fields;
  check(!reader.hasError());
  check(n < 0 || fields == n);
}

// Every field the builders were to write is written or named: left out
// when named, written with marks in the other mode.
void marcXml(const typMarcRecord &r) {
  qsizetype whole = 1, local = 0;  // the leader
  for (int i = 0; i < r.intFieldCount; ++i) {
    const QString &tag = r.arrDir[i].strTag;
    whole += tag != u"905" && tag != u"090";
    local += tag == u"049" || tag == u"910";
  }
  MarcXmlFaults faults, marks;
  wellFormed(strBuildMarcXml(r, faults), whole - faults.size());
  wellFormed(strBuildMarcXml(r, marks, MarcXmlForbidden::Mark), whole);
  check(marks.size() == faults.size());
  for (const MarcXmlFault &f : marks) check(f.written);
  check(strMarcXmlUploadRefusal(faults).isEmpty() == faults.isEmpty());
  wellFormed(strMarcXmlLocalFields(r, faults), local - faults.size());
  wellFormed(strMarcXmlLocalFields(r, marks, MarcXmlForbidden::Mark), local);
}

// The pieces the reader cuts the stream into, each searched both ways.
void searchPieces(const char *p, qsizetype size, bool gbkBytes) {
  const Iso2709Reader::Encoding e =
      gbkBytes ? Iso2709Reader::Encoding::Gbk : Iso2709Reader::Encoding::Utf16;
  const qsizetype step = gbkBytes ? 1 : 2;
  auto search = [&](qsizetype from, qsizetype to) {
    QString s;
    if (gbkBytes) {
      s = gbk::decode(p + from, to - from);
    } else {
      s.resize((to - from) / 2);
      std::memcpy(static_cast<void *>(s.data()), p + from, size_t(s.size()) * 2);
    }
    check(Iso2709Reader::recordStartInside(s, e) == marcreference::recordStartInside(s, !gbkBytes));
  };
  qsizetype from = 0;
  for (qsizetype i = 0; i + step <= size; i += step)
    if (p[i] == 0x1D && (gbkBytes || p[i + 1] == 0)) {
      search(from, i);
      from = i + step;
    }
  search(from, size);
}

void stream(const char *p, qsizetype size, bool gbkBytes) {
  QBuffer buf;
  buf.setData(p, size);
  buf.open(QIODevice::ReadOnly);
  Iso2709Reader reader(&buf,
                       gbkBytes ? Iso2709Reader::Encoding::Gbk : Iso2709Reader::Encoding::Utf16);
  typMarcRecord r;
  Iso2709Reader::Piece piece;
  qint64 last = -1;
  while (reader.next(r, piece)) {
    check(piece.offset > last && piece.offset <= size);  // always moving on
    last = piece.offset;
    check(piece.parsed == piece.reason.isEmpty());
    if (piece.parsed) {
      check(blnMarcDirMatchesData(r));
      marcXml(r);
    }
  }
  check(reader.position() == size && reader.errorString().isEmpty());
  searchPieces(p, size, gbkBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const int mode = data[0];
  const char *p = reinterpret_cast<const char *>(data + 1);
  const qsizetype n = qsizetype(size - 1);
  if (mode & 16) {
    stream(p, n, mode & 1);
    return 0;
  }
  QString text;
  if (mode & 8) {
    text.resize(n / 2);
    std::memcpy(text.data(), p, size_t(n / 2) * 2);
  } else {
    text = (mode & 1) ? gbk::decode(p, n) : QString::fromUtf8(p, n);
  }
  if (mode & 2) text.prepend(u'U');

  typMarcRecord r;
  r.strMarcType = (mode & 4) ? QStringLiteral("U") : QStringLiteral("C");
  const int status = intParseIso2709(text, r);
  if ((mode & 11) == 1) {
    // GBK bytes parsed without a text between come to the same.
    typMarcRecord b;
    b.strMarcType = r.strMarcType;
    check(intParseIso2709Gbk(p, n, b) == status);
    if (status == 0)
      check(b.strData == r.strData && b.strLeader == r.strLeader &&
            b.intFieldCount == r.intFieldCount);
  }
  if (status != 0) return 0;
  check(blnMarcDirMatchesData(r));
  walk(r);
  marcXml(r);

  const QString built = strBuildIso2709(r);
  if (!built.isEmpty()) {
    typMarcRecord back;
    check(intParseIso2709((r.intUnicode ? QStringLiteral("U") : QString()) + built, back) == 0);
    check(back.strData == r.strData && back.intFieldCount == r.intFieldCount);
  }

  // Edits keep a parsed record whole.
  intSortFields(r);
  intMove001First(r);
  if (r.intFieldCount > 0) {
    intSetSubFieldAt(r, "a", QStringLiteral("值"), r.intFieldCount - 1);
    intDeleteSubField(r, r.arrDir[0].strTag + "b");
  }
  intAppendField(r, NewFieldEntry("999", "  ",
                                  QStringLiteral("\x1f"
                                                 "a新")));
  check(blnMarcDirMatchesData(r));
  walk(r);
  return 0;
}
