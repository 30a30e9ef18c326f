/*
 * Converts news notices between XML and typNewsItem and handles the settings behind the check for
 * new ones. A stored notice has its fields directly under the root and a check reply has them one
 * level deeper, so both readers share walk and differ in the level and element names they use. A
 * NewsID doubles as a folder name, which is why blnSafeNewsId is asked both when saving and when
 * loading. LastNewsTime has functions here to load it, put its date into the query address, move
 * it on to a later issue time and store it.
 */
#include "extensions/core/news.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <functional>
#include <optional>

#include "common/db.h"
#include "common/errorreport.h"
#include "common/profile.h"
#include "extensions/core/utility.h"
#include "platform/gbk.h"

typSelectResult g_varNewsChannels;

namespace orvelt::extensions {

namespace {

const QString kSection = QStringLiteral("NewsChannel");

bool same(const QString &a, const char *b) {
  return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The name without a namespace prefix.
QString localName(const QXmlStreamReader &r) {
  // The prefix is cut from the text of the name, so "a:Subject" gives "Subject".
  const QString n = r.qualifiedName().toString();
  const int colon = n.indexOf(u':');
  return colon < 0 ? n : n.mid(colon + 1);
}

// Parses the document: each direct child element of the root (level 1) or
// of the root's children (level 2) handed to take with its name and text.
// False when the document is not well formed.
bool walk(QXmlStreamReader &r, int level,
          const std::function<void(const QString &parent, const QString &name,
                                   const QString &text)> &take,
          const std::function<void(const QString &name)> &opened = {}) {
  // The first start element is the root, whose name is not compared with anything. Empty input has
  // none and ends here.
  if (!r.readNextStartElement()) return false;
  if (level == 1) {
    while (r.readNextStartElement()) {
      const QString name = localName(r);
      // IncludeChildElements flattens markup inside a field instead of raising an error:
      // "a<b>c</b>" gives "ac". The call also consumes the field's end tag, so the loop goes on
      // with the next sibling.
      take(QString(), name, r.readElementText(QXmlStreamReader::IncludeChildElements));
    }
  } else {
    while (r.readNextStartElement()) {
      const QString parent = localName(r);
      if (opened) opened(parent);
      while (r.readNextStartElement()) {
        const QString name = localName(r);
        take(parent, name, r.readElementText(QXmlStreamReader::IncludeChildElements));
      }
    }
  }
  while (!r.atEnd()) r.readNext();
  // Reading on to the end makes a cut-off document or stray text after the root count as an error.
  // By then take has already been called for the earlier fields, so callers must discard what they
  // gathered when this is false.
  return !r.hasError();
}

void reportSettingFailure(const QString &key, const QString &value) {
  g_intErrKind = 13;
  g_lngErrNo = 13;
  g_strErrText = QString::fromUtf8("消息设置%1不是数字：%2").arg(key, value);
  g_strErrRoutine = QStringLiteral("frmNewsManager.intLoadNewsSetting");
  LIB_ReportError();
}

// A whole number as the settings hold it (rounded half to even); nullopt
// when the text is empty or no number.
std::optional<int> wholeNumber(const QString &text) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(d) || std::fabs(d) > 2147483647.0) return std::nullopt;
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  return int(std::nearbyint(d));
}

}  // namespace

QString strInfoCenterFolder() {
  return strProgramFolder() + QStringLiteral("InfoCenter/");
}

QString strNewsFolder() {
  return strInfoCenterFolder() + QStringLiteral("News/");
}

bool blnSafeNewsId(const QString &id) {
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) return false;
  // A separator would make the ID name more than one path segment. The category test adds U+0080
  // to U+009F to the control characters tested by number.
  for (const QChar c : id)
    if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f ||
        c.category() == QChar::Other_Control)
      return false;
  return true;
}

bool blnReadNewsFile(const QString &path, typNewsItem &item) {
  // Cleared first, so a failed read leaves an empty notice and not the caller's earlier one.
  item = typNewsItem();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  QXmlStreamReader r(f.readAll());
  // Fields are gathered here and handed over only after the whole document has parsed, since an
  // error can follow fields already taken. Of a repeated element the last one counts.
  typNewsItem read;
  const bool ok = walk(r, 1, [&](const QString &, const QString &n, const QString &text) {
    if (same(n, "NewsID"))
      read.NewsID = text.trimmed();
    else if (same(n, "Subject"))
      read.Subject = text;
    else if (same(n, "Content"))
      read.Content = text;
    else if (same(n, "LinkUrl"))
      read.LinkUrl = text;
    else if (same(n, "NewsType"))
      read.NewsType = text;
    else if (same(n, "IssueTime"))
      read.IssueTime = text.trimmed();
    else if (same(n, "IssueOrgName"))
      read.IssueOrgName = text;
  });
  if (!ok) return false;
  item = read;
  return true;
}

bool blnSaveNewsFile(const QString &newsFolder, const typNewsItem &item) {
  if (!blnSafeNewsId(item.NewsID) || newsFolder.isEmpty()) return false;
  const QString folder = strTrailingBackslash(newsFolder, true) + item.NewsID;
  if (intCreateFolderPath(folder) != 0) return false;
  QByteArray xml;
  QXmlStreamWriter w(&xml);
  w.writeStartElement(QStringLiteral("News"));
  w.writeTextElement(QStringLiteral("NewsID"), item.NewsID);
  w.writeTextElement(QStringLiteral("Subject"), item.Subject);
  w.writeTextElement(QStringLiteral("Content"), item.Content);
  w.writeTextElement(QStringLiteral("LinkUrl"), item.LinkUrl);
  w.writeTextElement(QStringLiteral("NewsType"), item.NewsType);
  w.writeTextElement(QStringLiteral("IssueTime"), item.IssueTime);
  w.writeTextElement(QStringLiteral("IssueOrgName"), item.IssueOrgName);
  w.writeEndElement();
  // QSaveFile writes beside the target and replaces it on commit, so a save that breaks off leaves
  // the previous news.xml whole. A failed write makes commit return false, which is why write
  // itself is not tested.
  QSaveFile f(folder + QStringLiteral("/news.xml"));
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(xml);
  return f.commit();
}

QList<typNewsItem> loadStoredNews(const QString &newsFolder) {
  QList<typNewsItem> out;
  if (newsFolder.isEmpty()) return out;
  const QDir dir(newsFolder);
  for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString file = dir.filePath(name + QStringLiteral("/news.xml"));
    typNewsItem item;
    if (!QFileInfo(file).isFile() || !blnReadNewsFile(file, item)) continue;
    // The ID comes from the file's content and need not match the subfolder's name, so it is
    // checked again.
    if (!blnSafeNewsId(item.NewsID)) continue;
    item.Readed = true;
    out << item;
  }
  return out;
}

QList<typNewsItem> readNewsReply(const QByteArray &bytes, bool gbkText, bool *parsed) {
  QList<typNewsItem> out;
  // A GBK reply is read as text, so its declaration cannot name another code.
  QXmlStreamReader r;
  if (gbkText) {
    QString text = gbk::decode(bytes);
    if (text.startsWith(QLatin1String("<?xml"))) text.remove(0, text.indexOf(QLatin1String("?>")) + 2);
    r.addData(text);
  } else {
    r.addData(bytes);
  }
  const bool ok = walk(
      r, 2,
      [&](const QString &parent, const QString &n, const QString &text) {
        // The opened callback has just appended the notice for this Table, so the last one is the
        // one being filled. Fields of other parents are dropped.
        if (!same(parent, "Table") || out.isEmpty()) return;
        typNewsItem &item = out.last();
        if (same(n, "NEWS_ID"))
          item.NewsID = text.trimmed();
        else if (same(n, "SUBJECT"))
          item.Subject = text;
        else if (same(n, "CONTENT"))
          item.Content = text;
        else if (same(n, "LINKURL"))
          item.LinkUrl = text;
        else if (same(n, "NEWS_TYPE"))
          item.NewsType = text;
        else if (same(n, "ISSUE_TIME"))
          item.IssueTime = text.trimmed();
        else if (same(n, "ISSUE_ORGNAME"))
          item.IssueOrgName = text;
      },
      [&](const QString &parent) {
        // Appended before its fields are read, so a Table without fields still yields a notice,
        // with an empty NewsID.
        if (same(parent, "Table")) out << typNewsItem();
      });
  if (parsed) *parsed = ok;
  // An empty list can thus mean no notices or a broken reply; only *parsed tells them apart.
  if (!ok) out.clear();
  return out;
}

bool intLoadNewsSetting(const QString &file, NewsSettings &s, const QDateTime &now) {
  cProfile profile;
  if (!profile.ReadFile(file)) return false;
  for (const char *key : {"CheckCycle", "Timeout"}) {
    const QString k = QString::fromLatin1(key);
    // An absent key gives the empty default, which wholeNumber refuses just like text that is no
    // number.
    const QString text = profile.GetValues(kSection, k, QString());
    const std::optional<int> n = wholeNumber(text);
    if (!n) {
      reportSettingFailure(k, text);
      return false;
    }
    (k == QLatin1String("Timeout") ? s.timeout : s.checkCycle) = *n;
  }
  s.lastNewsTime = profile.GetValues(kSection, QStringLiteral("LastNewsTime"),
                                     now.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
  return true;
}

bool subSaveNewsSetting(const QString &file, const NewsSettings &s) {
  cProfile profile;
  if (!profile.ReadFile(file)) return false;
  return profile.SetValue(kSection, QStringLiteral("LastNewsTime"), s.lastNewsTime) != 0;
}

// For "2024-03-05 08:30" the first ten characters parse and the address ends in
// "lasttime=2024-03-05". The base is used as it stands, so it must bring its own final "/".
QString strCheckNewsAddress(const QString &base, const QString &lastNewsTime) {
  // The time as the settings write it, or any form that starts with its date.
  QDate date = QDate::fromString(lastNewsTime.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
  if (!date.isValid()) {
    const QDateTime dt = QDateTime::fromString(lastNewsTime.trimmed(), Qt::ISODate);
    if (dt.isValid()) date = dt.date();
  }
  return base + QStringLiteral("CheckLastNews.aspx?lasttime=") +
         (date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
}

void subAdvanceLastNewsTime(QString &last, const QString &issueTime) {
  // Text order equals time order only while both sides are zero-padded with the year first:
  // "2024-3-5" would sort after "2024-12-01". An empty last takes any non-empty issue time, and an
  // empty issue time changes nothing.
  if (last < issueTime) last = issueTime;
}

}  // namespace orvelt::extensions
