#include "marc/contentkey.h"

#include <QCryptographicHash>

QString strMarcContentKey(const typMarcRecord &r) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Leader 0-4 and 12-16 are the record's length and base address: they
  // follow from the fields and from how the file counted them.
  const QString leader = strFixedText(r.strLeader, 24);
  auto add = [&hash](QStringView text) {
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
  };
  add(QStringView(leader).mid(5, 7));
  add(QStringView(leader).mid(17));
  for (int i = 0; i < r.intFieldCount && i < r.arrDir.size(); ++i) {
    qsizetype start = 0, length = 0;
    add(r.arrDir[i].strTag);
    if (blnMarcFieldSpan(r, i, &start, &length)) add(QStringView(r.strData).mid(start, length));
    else add(u"\x1F?");
  }
  return QString::fromLatin1(hash.result().toHex());
}
