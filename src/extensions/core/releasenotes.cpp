/*
 * Reads release-note XML files in a single streaming pass and gathers the items that carry a
 * wanted signature. LoadUpdatings walks a folder in name order and hands each file to
 * blnReadUpdateFile, which keeps its items in a local list. That list joins the caller's only
 * after the root element has been read without error and both signature and issue time were found,
 * so a refused file leaves nothing behind.
 */
#include "extensions/core/releasenotes.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include "extensions/core/utility.h"

namespace orvelt::extensions {

namespace {

bool isNamed(QStringView name, const char *wanted) {
  const qsizetype colon = name.indexOf(u':');
  return (colon < 0 ? name : name.mid(colon + 1)).compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

QString attribute(const QXmlStreamAttributes &attrs, const char *name) {
  for (const QXmlStreamAttribute &a : attrs)
    if (isNamed(a.qualifiedName(), name)) return a.value().toString();
  return {};
}

}  // namespace

bool blnReadUpdateFile(const QString &path, const QString &signature, QList<typUpdateItem> &items) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader r(&f);
  if (!r.readNextStartElement()) return false;
  bool sawProperties = false, signed_ = false;
  QString issueTime;
  QList<typUpdateItem> found;
  while (r.readNextStartElement()) {
    if (isNamed(r.qualifiedName(), "properties") && !sawProperties) {
      sawProperties = true;
      // Once set, later properties are still consumed but no longer read, so an issue time
      // standing after a foreign signature is ignored.
      bool stopped = false;
      while (r.readNextStartElement()) {
        if (!stopped && isNamed(r.qualifiedName(), "property")) {
          const QString name = attribute(r.attributes(), "name");
          const QString value = attribute(r.attributes(), "value");
          if (name == QString::fromUtf8("数字签名")) {
            // Another module's tag ends the list.
            if (value == signature)
              signed_ = true;
            else
              stopped = true;
          } else if (name == QString::fromUtf8("发布时间")) {
            issueTime = value;
          }
        }
        // Moves past the element's end; without it the next readNextStartElement would descend
        // into its children instead of reaching its sibling.
        r.skipCurrentElement();
      }
    } else if (isNamed(r.qualifiedName(), "item")) {
      const QXmlStreamAttributes a = r.attributes();
      found << typUpdateItem{QString(), path, attribute(a, "catalog"), attribute(a, "date"),
                             attribute(a, "subject"), attribute(a, "descript"),
                             attribute(a, "level")};
      r.skipCurrentElement();
    } else {
      r.skipCurrentElement();
    }
  }
  if (r.hasError() || !signed_ || issueTime.isEmpty()) return false;
  // Stamped last because items may stand before the properties element in the document.
  for (typUpdateItem &i : found) i.IssueTime = issueTime;
  items += found;
  return true;
}

bool LoadUpdatings(QString &path, const QString &signature, QList<typUpdateItem> &items) {
  if (path.isEmpty()) return false;
  path = strTrailingBackslash(path, false);
  const QDir dir(path);
  if (!dir.exists()) return false;
  // The result for each file is dropped: a folder where no file matches still answers true.
  for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
    blnReadUpdateFile(dir.filePath(name), signature, items);
  return true;
}

}  // namespace orvelt::extensions
