/*
 * Keeps the list of web catalogue servers in a GBK text file and converts between its lines and
 * typWebSite. Reading decodes the whole file, splits it into lines and parses each one; writing
 * builds all the bytes first and then replaces the file in one step. Only the flag, name and
 * address are stored, so the run fields come back with their defaults.
 */
#include "remote/core/websites.h"

#include <QFile>
#include <QSaveFile>

#include "marc/baseparam.h"
#include "platform/gbk.h"

namespace orvelt::remote {

QString strWebSiteIniPath() {
  // Before the program folders are known there is no file, never one in
  // whatever folder the program was started from.
  const QString folder = strBaseParamFolder();
  return folder.isEmpty() ? QString() : folder + QStringLiteral("WebSite.ini");
}

namespace {

bool flagEnables(const QString &flag) {
  const QString t = flag.trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  bool ok = false;
  // Any number that parses counts, so "-1" and "0.5" enable while "0.0" and an empty flag do not.
  const double v = t.toDouble(&ok);
  return ok && v != 0;
}

}  // namespace

typWebSite typParseWebSiteLine(const QString &line) {
  typWebSite s;
  const qsizetype first = line.indexOf(u'|');
  if (first < 0) {
    s.blnEnabled = flagEnables(line);
    return s;
  }
  s.blnEnabled = flagEnables(line.left(first));
  const qsizetype second = line.indexOf(u'|', first + 1);
  if (second < 0) {
    s.strName = line.mid(first + 1);
    return s;
  }
  s.strName = line.mid(first + 1, second - first - 1);
  const qsizetype third = line.indexOf(u'|', second + 1);
  s.strAddress = third < 0 ? line.mid(second + 1) : line.mid(second + 1, third - second - 1);
  return s;
}

// Nothing is escaped here: a name "a|b" would be read back as name "a" and address "b", so values
// need chWebSiteReserved first.
QString strWebSiteLine(const typWebSite &site) {
  return (site.blnEnabled ? QStringLiteral("1") : QStringLiteral("0")) + u'|' + site.strName +
         u'|' + site.strAddress;
}

QVector<typWebSite> arrReadWebSites(const QString &path) {
  QVector<typWebSite> sites;
  QFile f(path);
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return sites;
  // Decoding comes before splitting because the second byte of a GBK character can equal "|".
  const QString text = gbk::decode(f.readAll());
  for (QStringView line : QStringView(text).split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.isEmpty()) continue;
    sites.append(typParseWebSiteLine(line.toString()));
  }
  return sites;
}

bool blnWriteWebSites(const QString &path, const QVector<typWebSite> &sites, QString *error) {
  QByteArray bytes;
  for (const typWebSite &s : sites) bytes += gbk::encode(strWebSiteLine(s)) + "\r\n";
  QSaveFile f(path);
  // Without commit() QSaveFile discards its temporary file, so a failed open or short write leaves
  // the old list in place.
  if (!path.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit()) return true;
  if (error)
    *error = path.isEmpty() ? QString::fromUtf8("程序目录未知，服务器列表文件WebSite.ini无法写入")
                            : QString::fromUtf8("无法写入服务器列表文件%1：%2").arg(path, f.errorString());
  return false;
}

QChar chWebSiteReserved(const QString &value) {
  for (QChar c : value)
    if (c == u'|' || c == u'\r' || c == u'\n') return c;
  return QChar();
}

}  // namespace orvelt::remote
