#include "attachments/coverstore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "marc/marckeys.h"

namespace orvelt::attachments {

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
  if (found) *found = any && !bytes.isEmpty();
  return 0;
}

namespace {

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

UploadResult uploadCoverBytes(const QString &key, const QByteArray &bytes, QString *error) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Only the header is read: a picture whose kind and size are known is one
  // the dialog can show.
  if (bytes.isEmpty() || !reader.canRead() || !reader.size().isValid()) {
    if (error) *error = QStringLiteral("所选文件不是可以显示的图片。");
    return UploadResult::NotAPicture;
  }
  DbTransaction tx;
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
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    if (error) *error = QStringLiteral("无法读取文件 %1：%2").arg(fileName, file.errorString());
    return UploadResult::Unreadable;
  }
  return uploadCoverBytes(key, bytes, error);
}

QString strWritePortrait(const QString &folder, const QByteArray &bytes, QString *error) {
  const QString path = QDir(folder).filePath(strPortraitFileName(intPictureKind(bytes)));
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    if (error) *error = out.errorString();
    return {};
  }
  return path;
}

}  // namespace orvelt::attachments
