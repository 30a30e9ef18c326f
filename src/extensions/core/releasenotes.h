#pragma once
// Release-note files: XML documents whose first "properties" element names
// the module ("数字签名") and the issue time ("发布时间"), and whose "item"
// children each describe one change. Element and attribute names compare
// without case or namespace prefix; the property names, the signature and
// the values compare exactly.

#include <QList>
#include <QString>

struct typUpdateItem {
  QString IssueTime;
  QString FilePath;
  QString Catalog;
  QString Date;
  QString Subject;
  QString Descript;
  QString Level;
};

namespace orvelt::extensions {

// Appends the items of every file of the folder (by file name) that
// belongs to signature. The path loses one trailing "/". False when the
// folder is empty or cannot be read; nothing is appended then.
bool LoadUpdatings(QString &path, const QString &signature, QList<typUpdateItem> &items);
// Appends the items of one file when it loads, carries the signature and
// has an issue time; true when it was taken.
bool blnReadUpdateFile(const QString &path, const QString &signature, QList<typUpdateItem> &items);

}  // namespace orvelt::extensions
