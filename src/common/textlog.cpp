/*
 * Appends one encoded line at the end of a file and undoes a partial write.
 */
#include "common/textlog.h"

#include <QFile>

#include "platform/gbk.h"

int intAppendTextLine(const QString &path, const QString &text, TextLogEncoding encoding,
                      QString *why) {
  QFile f(path);
  // ReadWrite creates a missing file but keeps existing content, which WriteOnly alone would
  // truncate.
  if (!f.open(QIODevice::ReadWrite)) {
    if (why) *why = f.errorString();
    return -1;
  }
  const qint64 oldSize = f.size();
  QByteArray bytes;
  if (encoding == TextLogEncoding::Gbk) {
    bytes = gbk::encode(text) + "\r\n";
  } else {
    if (oldSize == 0) bytes = QByteArray("\xFF\xFE", 2);
    const QString line = text + QStringLiteral("\r\n");
    for (QChar c : line) {
      bytes += char(c.unicode() & 0xFF);
      bytes += char(c.unicode() >> 8);
    }
  }
  // QFile buffers writes, so a failure may first show in flush.
  bool ok = f.seek(oldSize) && f.write(bytes) == bytes.size() && f.flush();
  if (!ok) {
    // Read before resize, which may change the error.
    if (why) *why = f.errorString();
    // What went in of the line comes out again.
    f.resize(oldSize);
    return -1;
  }
  return 0;
}
