#include "common/paramfile.h"

#include <QSaveFile>

#include "platform/gbk.h"

namespace orvelt {

bool writeParamFile(const QString &path, const QByteArray &bytes, QString *error) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  if (f.write(bytes) != bytes.size()) {
    if (error) *error = f.errorString();
    f.cancelWriting();
    return false;
  }
  if (!f.commit()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

QString strFirstNonGbk(const QString &text) {
  // Nearly every text holds: one conversion each way says so.
  if (gbk::decode(gbk::encode(text)) == text) return {};
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A surrogate pair is one character, which GBK never holds.
    const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString c = text.mid(i, n);
    if (c != u"?" && gbk::decode(gbk::encode(c)) != c) return c;
    i += n - 1;
  }
  return {};
}

bool blnGbkHolds(const QString &text) {
  return strFirstNonGbk(text).isEmpty();
}

}  // namespace orvelt
