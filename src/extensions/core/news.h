#pragma once
// The news centre's notices on disk and on the wire: the stored notice
// (News/<NewsID>/news.xml below InfoCenter of the program folder), the
// channels' check reply, the settings of InfoCenter/setting.ini and the
// channel table the check reads.

#include <QDateTime>
#include <QList>
#include <QString>

#include "common/dbresult.h"

struct typNewsItem {
  QString NewsID;
  QString Subject;
  QString Content;
  QString LinkUrl;
  QString IssueTime;
  QString IssueOrgName;
  QString NewsType;  // "T" text, "L" link, "W" page in the notice's folder
  bool Readed = false;
};

// The news channels of the check: channel key in column 0, base address in
// column 2, record r at row r + 2. Nothing of the program fills it.
extern typSelectResult g_varNewsChannels;

namespace orvelt::extensions {

// <program folder>InfoCenter/ and its News/ folder, each with a trailing "/".
QString strInfoCenterFolder();
QString strNewsFolder();

// A NewsID names a folder of its own inside the news folder: one non-empty
// path segment, never ".", "..", with no "/", "\", ":" nor control character.
bool blnSafeNewsId(const QString &id);

// Reads a stored notice; false when the file cannot be read or parsed.
// Element names compare without case; NewsID and IssueTime are trimmed.
bool blnReadNewsFile(const QString &path, typNewsItem &item);
// Stores the notice as <newsFolder><NewsID>/news.xml (UTF-8, no
// declaration), making the folder; false for an unsafe NewsID or when the
// folder or the file cannot be written.
bool blnSaveNewsFile(const QString &newsFolder, const typNewsItem &item);
// The stored notices of the folder's subfolders, in listing order, read;
// a notice whose file does not read or whose NewsID is unsafe is left out.
QList<typNewsItem> loadStoredNews(const QString &newsFolder);

// The notices of a check reply: each "Table" element below a top-level
// element, field names without case. gbkText: the bytes are GBK text
// whatever the document declares (a one-call reply is saved so). *parsed
// false when the document does not parse.
QList<typNewsItem> readNewsReply(const QByteArray &bytes, bool gbkText, bool *parsed = nullptr);

// The settings of section [NewsChannel].
struct NewsSettings {
  int checkCycle = 0;
  int timeout = 0;
  QString lastNewsTime;
};
// Reads CheckCycle, Timeout (whole numbers) and LastNewsTime (default: now
// as "yyyy-mm-dd hh:mm") when the file exists. A number that is absent,
// empty or not a number stops the reading at its key, through
// LIB_ReportError; the values read before it stay. False when the file is
// missing or the reading stopped.
bool intLoadNewsSetting(const QString &file, NewsSettings &settings, const QDateTime &now);
// Stores LastNewsTime when the file exists.
bool subSaveNewsSetting(const QString &file, const NewsSettings &settings);

// base + "CheckLastNews.aspx?lasttime=" + the date of lastNewsTime
// ("yyyy-mm-dd"; "" when it holds no date).
QString strCheckNewsAddress(const QString &base, const QString &lastNewsTime);
// Moves last on to issueTime when last sorts before it (text comparison).
void subAdvanceLastNewsTime(QString &last, const QString &issueTime);

}  // namespace orvelt::extensions
