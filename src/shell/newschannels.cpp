/*
 * Watches news pages for changes: runChannelCheck fetches the pages of flagged channels in turn,
 * compares them with the copies kept in cache files and asks whether to visit a page that differs.
 * Line breaks are removed on both sides before comparing, since the cache ends in one that the
 * page need not have. The cache is rewritten once the question is answered, so a refusal also
 * counts as seen.
 */
#include "shell/newschannels.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "common/environment.h"
#include "common/messages.h"
#include "common/pagefetch.h"
#include "platform/gbk.h"

namespace orvelt::shell {

namespace {

// The lines of a GBK cache file joined without separators.
bool readCache(const QString &path, QString *joined) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QString out = gbk::decode(f.readAll());
  out.remove(QStringLiteral("\r\n"));
  *joined = out;
  return true;
}

}  // namespace

QString safeChannelFileName(const QString &name) {
  QString out;
  for (const QChar c : name) {
    if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
      out += c;
    else
      out += QLatin1Char('_');
  }
  if (out.isEmpty()) out = QStringLiteral("_");
  return out;
}

int runChannelCheck(const QVector<typChannel> &channels, const QString &folder) {
  for (int i = 0; i + 1 < channels.size(); ++i) {
    const typChannel &ch = channels[i];
    if (ch.intFlag != 1) continue;
    const FetchResult page = fetchPage(ch.strUrl);
    if (!page.ok) return -1;
    QString text = page.text;
    text.remove(QStringLiteral("\r\n"));
    if (text.isEmpty()) continue;
    const QString cache =
        QDir(folder).filePath(safeChannelFileName(ch.strName) + QStringLiteral(".chl"));
    QString seen;
    // A missing or unreadable cache counts as a change, so a channel checked for the first time
    // also asks.
    if (!readCache(cache, &seen) || seen != text) {
      if (intShowMsg(QStringLiteral("Q「") + ch.strName +
                     QStringLiteral("」已经被更新，是否前往查看？")) == 1)
        openWebAddress(ch.strUrl);
    }
    QSaveFile out(cache);
    if (!out.open(QIODevice::WriteOnly)) return -1;
    out.write(gbk::encode(text));
    out.write("\r\n");
    if (!out.commit()) return -1;
  }
  return 0;
}

}  // namespace orvelt::shell
