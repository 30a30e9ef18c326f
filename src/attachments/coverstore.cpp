/*
 * Keeps one cover picture per key in the cover_img table and writes display copies to disk. An
 * upload flows from uploadCoverFile, which bounds the read, to uploadCoverBytes, which has
 * decodeCover vet the bytes and then replaces the row in one transaction. decodeCover checks size,
 * format and completeness before it decodes the pixels, and coverPicture uses the same gate
 * without storing anything. The functions share no state beyond the database.
 */
#include "attachments/coverstore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

#include <cstdlib>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "marc/marckeys.h"

namespace orvelt::attachments {

// Both the digits and "X" are tested on the normalized text, so a lower-case "x" would end the key
// if strNormalizeKey left it as it was.
QString strCoverIsbnKey(const QString &isbn) {
  const QString normal = strNormalizeKey(isbn);
  qsizetype n = 0;
  while (n < normal.size() && ((normal[n] >= u'0' && normal[n] <= u'9') || normal[n] == u'X')) ++n;
  return normal.left(n);
}

int intPictureKind(const QByteArray &bytes) {
  if (bytes.startsWith("BM")) return 1;
  if (bytes.startsWith("GI")) return 2;
  return 0;
}

QString strPortraitFileName(int kind) {
  switch (kind) {
    case 1:
      return QStringLiteral("portrait.bmp");
    case 2:
      return QStringLiteral("portrait.gif");
    default:
      return QStringLiteral("portrait.jpg");
  }
}

int intLoadCover(const QString &key, QByteArray &bytes, bool *found) {
  DbStatement st = DbStatement::sql(u"SELECT cover_img FROM cover_img WHERE isbn = ");
  st.text(key);
  bool any = false;
  if (LIB_DB_SelectBytes(st, bytes, &any) < 0) {
    if (found) *found = false;
    return -1;
  }
  // A row with empty bytes counts as not found, so a caller that sees *found true has at least one
  // byte.
  if (found) *found = any && !bytes.isEmpty();
  return 0;
}

namespace {

// Opens no transaction itself: intDeleteCover commits it alone, while uploadCoverBytes joins it
// with the insert.
int deleteRow(const QString &key) {
  DbStatement st = DbStatement::sql(u"DELETE FROM cover_img WHERE isbn = ");
  st.text(key);
  return LIB_DB_Run(st) < 0 ? -1 : 0;
}

}  // namespace

int intDeleteCover(const QString &key) {
  DbTransaction tx;
  if (!tx.begun() || deleteRow(key) < 0) return -1;
  return tx.commit();
}

namespace {

// The casts to uchar matter because char may be signed: a raw 0xFF would widen to -1 and spoil the
// sum. Bytes FF D8 give 0xFFD8. The caller must make sure that at + 1 lies inside the array.
uint be16(const QByteArray &b, qsizetype at) {
  return (uint(uchar(b[at])) << 8) | uchar(b[at + 1]);
}
uint be32(const QByteArray &b, qsizetype at) {
  return (be16(b, at) << 16) | be16(b, at + 2);
}
uint le16(const QByteArray &b, qsizetype at) {
  return uint(uchar(b[at])) | (uint(uchar(b[at + 1])) << 8);
}
quint32 le32(const QByteArray &b, qsizetype at) {
  return quint32(le16(b, at)) | (quint32(le16(b, at + 2)) << 16);
}

// Whether a JPEG's markers run on to its end-of-image marker (bytes after
// it are allowed): a file cut anywhere before it is not whole.
bool jpegWhole(const QByteArray &b) {
  const qsizetype n = b.size();
  if (n < 4 || uchar(b[0]) != 0xFF || uchar(b[1]) != 0xD8) return false;
  qsizetype p = 2;
  while (p + 1 < n) {
    if (uchar(b[p]) != 0xFF) return false;
    const uchar m = uchar(b[p + 1]);
    // A marker may be preceded by extra 0xFF bytes; stepping one byte keeps the last of them as
    // the marker's first byte.
    if (m == 0xFF) {  // fill
      ++p;
      continue;
    }
    if (m == 0xD9) return true;
    // These markers stand alone without a length field, so reading one would take the following
    // marker for a length.
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
      p += 2;
      continue;
    }
    if (p + 4 > n) return false;
    const uint len = be16(b, p + 2);
    // The length counts its own two bytes, so less than 2 is malformed. A segment at p = 2 with
    // length 16 ends at 2 + 2 + 16 = 20, where the next marker must begin.
    if (len < 2 || p + 2 + qsizetype(len) > n) return false;
    p += 2 + qsizetype(len);
    if (m != 0xDA) continue;
    // The scan's data runs to the next marker other than a stuffed byte or
    // a restart.
    while (p + 1 < n) {
      // On leaving by break, p stands on the 0xFF of a real marker, and the outer loop goes on
      // from there. That covers files with several scans; a file cut inside a scan runs out of
      // bytes and gives false.
      if (uchar(b[p]) == 0xFF) {
        const uchar next = uchar(b[p + 1]);
        if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) break;
      }
      ++p;
    }
  }
  return false;
}

// Whether a GIF's blocks run on to its trailer.
bool gifWhole(const QByteArray &b) {
  const qsizetype n = b.size();
  if (n < 13) return false;
  qsizetype p = 13;
  // The low three bits give the colour table's size: a value of 7 means 2^8 = 256 entries of 3
  // bytes, so p moves from 13 to 781. Should that pass the end, the loops below stop and the
  // result is false.
  if (uchar(b[10]) & 0x80) p += 3 * (qsizetype(1) << ((uchar(b[10]) & 7) + 1));
  // Steps over length-prefixed blocks up to the zero length that closes them, leaving p just after
  // it. A length that points past the end gives false.
  const auto subBlocks = [&]() {
    while (p < n) {
      const uchar len = uchar(b[p++]);
      if (len == 0) return true;
      p += len;
    }
    return false;
  };
  while (p < n) {
    const uchar kind = uchar(b[p++]);
    if (kind == 0x3B) return true;
    if (kind == 0x21) {
      if (++p > n || !subBlocks()) return false;  // the label, then its data
    } else if (kind == 0x2C) {
      if (p + 9 > n) return false;
      const uchar flags = uchar(b[p + 8]);
      p += 9;
      if (flags & 0x80) p += 3 * (qsizetype(1) << ((flags & 7) + 1));
      if (++p > n || !subBlocks()) return false;  // the code size, then the data
    } else {
      return false;
    }
  }
  return false;
}

// Whether a PNG's chunks run on to IEND.
bool pngWhole(const QByteArray &b) {
  const qsizetype n = b.size();
  qsizetype p = 8;
  while (p + 12 <= n) {
    // Held in 64 bits so that a huge stated length carries p past the end instead of wrapping
    // round. A first chunk with 13 data bytes leads from 8 to 8 + 12 + 13 = 33; the 12 covers
    // length, type and checksum.
    const qint64 len = be32(b, p);
    if (b.mid(p + 4, 4) == "IEND") return true;
    p += 12 + len;
  }
  return false;
}

// Whether a BMP holds as many pixel bytes as its header says it has.
bool bmpWhole(const QByteArray &b) {
  const qsizetype n = b.size();
  if (n < 34) return false;
  const qint64 offset = le32(b, 10);
  if (le32(b, 14) < 40) return true;  // an old header: left to the decoder
  const qint64 width = qint32(le32(b, 18));
  // A negative height means rows stored from the top down. Widening before abs keeps the smallest
  // 32-bit value from overflowing.
  const qint64 height = std::abs(qint64(qint32(le32(b, 22))));
  const qint64 bits = le16(b, 28);
  const quint32 compression = le32(b, 30);
  const qint64 stated = le32(b, 34);
  // Uncompressed rows are padded to four bytes: 10 pixels of 24 bits make (240 + 31) / 32 = 8
  // words, or 32 bytes a row. For other compressions the size can't be computed from the sides, so
  // the stated one is taken.
  const qint64 pixels = compression == 0 || compression == 3
                            ? ((std::abs(width) * bits + 31) / 32) * 4 * height
                            : stated;
  return offset + pixels <= n;
}

}  // namespace

namespace {

QString tooLargeText() {
  return QString::fromUtf8("所选图片过大：封面图片的文件不能超过50MB，长和宽都不能超过20000像素。");
}

QImage decodeCover(const QByteArray &bytes, bool *tooLarge, QString *error) {
  *tooLarge = false;
  const auto refuse = [&](bool large) {
    *tooLarge = large;
    if (error)
      *error = large ? tooLargeText() : QString::fromUtf8("所选文件不是可以显示的图片。");
    return QImage();
  };
  if (bytes.size() > kMaxCoverBytes) return refuse(true);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (bytes.isEmpty() || !reader.canRead()) return refuse(false);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty()) return refuse(false);
  // The size comes from the picture's header, so a small file that claims enormous sides is
  // refused before memory is taken for its pixels.
  if (size.width() > kMaxCoverSide || size.height() > kMaxCoverSide) return refuse(true);
  const QByteArray format = reader.format();
  // The walkers are chosen by the format the reader detected, not by a file name. Other formats
  // have no such check and depend on read() failing.
  const bool whole = format == "jpeg" || format == "jpg" ? jpegWhole(bytes)
                     : format == "gif"                   ? gifWhole(bytes)
                     : format == "png"                   ? pngWhole(bytes)
                     : format == "bmp"                   ? bmpWhole(bytes)
                                                         : true;
  if (!whole) return refuse(false);
  QImage image;
  if (!reader.read(&image) || image.isNull()) return refuse(false);
  return image;
}

}  // namespace

QImage coverPicture(const QByteArray &bytes, QString *error) {
  bool tooLarge = false;
  return decodeCover(bytes, &tooLarge, error);
}

UploadResult uploadCoverBytes(const QString &key, const QByteArray &bytes, QString *error) {
  // Decoded whole before anything is deleted: a picture cut short would
  // take the place of a good one.
  bool tooLarge = false;
  if (decodeCover(bytes, &tooLarge, error).isNull())
    return tooLarge ? UploadResult::TooLarge : UploadResult::NotAPicture;
  DbTransaction tx;
  // The insert must share this transaction: if it fails, the return skips the commit and the
  // delete is undone with it. *error stays unset for Failed, as decodeCover alone writes it here.
  if (!tx.begun() || deleteRow(key) < 0) return UploadResult::Failed;
  DbStatement st = DbStatement::sql(u"INSERT INTO cover_img (isbn, cover_img) VALUES (");
  st.text(key).append(u",").bytes(bytes).append(u")");
  if (LIB_DB_Run(st) < 0) return UploadResult::Failed;
  return tx.commit() < 0 ? UploadResult::Failed : UploadResult::Stored;
}

UploadResult uploadCoverFile(const QString &key, const QString &fileName, QString *error) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("无法读取文件 %1：%2").arg(fileName, file.errorString());
    return UploadResult::Unreadable;
  }
  // Not read at all when it is larger than a cover can be.
  if (file.size() > kMaxCoverBytes) {
    if (error) *error = tooLargeText();
    return UploadResult::TooLarge;
  }
  // One byte more than allowed is asked for, so a file that grew after the size check exceeds the
  // limit and decodeCover refuses it, rather than a truncated part being used.
  const QByteArray bytes = file.read(kMaxCoverBytes + 1);
  if (file.error() != QFileDevice::NoError) {
    if (error) *error = QStringLiteral("无法读取文件 %1：%2").arg(fileName, file.errorString());
    return UploadResult::Unreadable;
  }
  return uploadCoverBytes(key, bytes, error);
}

QString strWritePortrait(const QString &folder, const QByteArray &bytes, QString *error) {
  const QString path = QDir(folder).filePath(strPortraitFileName(intPictureKind(bytes)));
  QSaveFile out(path);
  // The save file replaces the target at commit(), so a failed open, short write or failed commit
  // leaves an earlier portrait of that name intact.
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    if (error) *error = out.errorString();
    return {};
  }
  return path;
}

}  // namespace orvelt::attachments
