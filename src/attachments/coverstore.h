#pragma once
// Cover pictures, one per ISBN key, kept in cover_img as the file's bytes;
// the displayed copy of a picture is a file in the DOC folder.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace orvelt::attachments {

// The key of an ISBN text: its index-key form (strNormalizeKey), cut at the
// first character other than "0" to "9" and "X" ("7301048157 (精装)" gives
// "7301048157"; a text beginning with a letter gives "").
QString strCoverIsbnKey(const QString &isbn);

// The picture's kind by its first two bytes: 1 "BM", 2 "GI", 0 anything
// else (taken as JPEG).
int intPictureKind(const QByteArray &bytes);
// "portrait.bmp", "portrait.gif" or "portrait.jpg" for a kind.
QString strPortraitFileName(int kind);

// The stored picture of a key: 0 with *found and bytes, 0 with *found false
// when none (or an empty one) is stored, -1 when the query failed.
int intLoadCover(const QString &key, QByteArray &bytes, bool *found);
// Deletes the key's picture in a transaction of its own: 0, or -1 rolled
// back with the last-error record filled.
int intDeleteCover(const QString &key);

// The largest cover a file may hold: its bytes, and pixels a side.
inline constexpr qint64 kMaxCoverBytes = qint64(50) << 20;
inline constexpr int kMaxCoverSide = 20000;

// The picture of the bytes, decoded whole: null (with *error) when they
// are larger than a cover can be (checked before decoding), are no picture
// the program can show, or stop short of the picture's end (a JPEG, GIF,
// PNG or BMP cut off, which a decoder would fill out in grey).
QImage coverPicture(const QByteArray &bytes, QString *error);

// What an upload came to.
enum class UploadResult {
  Stored,       // the picture replaced any earlier one of the key
  Unreadable,   // the file could not be read; nothing changed
  NotAPicture,  // no picture the program can show, or cut off; nothing changed
  TooLarge,     // larger than a cover can be; nothing read or changed
  Failed,       // the database refused; rolled back, the earlier picture kept
};
// Reads the file whole (none larger than kMaxCoverBytes), decodes the
// picture whole, then deletes the key's picture and inserts the new one in
// one transaction. *error says why the file was refused.
UploadResult uploadCoverFile(const QString &key, const QString &fileName, QString *error);
// The same for bytes already read.
UploadResult uploadCoverBytes(const QString &key, const QByteArray &bytes, QString *error);

// Writes the bytes whole to folder/portrait.* of their kind through a save
// file: the path written, or "" (with *error) when it could not be.
QString strWritePortrait(const QString &folder, const QByteArray &bytes, QString *error);

}  // namespace orvelt::attachments
