/*
 * Finds the program home, reads the connection values from its orvelt.ini, loads the message and
 * parameter tables and keeps the news-channel list. intReadEnvironment fills g_arrPath before it
 * reads the file, because log lines, the folder codes of varGetSysValue and the channel file
 * depend on it. What it finds wrong travels through readTrouble to strEnvironmentTrouble. The
 * scrambler key is read again from its file at each scramblerKey call, and both directions of the
 * scrambler share rotate, carriesCheck and reverseGroups, so they must change together.
 */
#include "common/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <unistd.h>

#include "common/db.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/profile.h"
#include "common/serverdate.h"
#include "common/session.h"
#include "platform/gbk.h"
#include "platform/secretstore.h"

QVector<QString> g_arrPath;
// Starts with the empty end element, so the list has its end mark even before subLoadChannelList
// runs.
QVector<typChannel> g_arrChannels{typChannel{}};

namespace {

const char kIniTrouble[] = "初始化文件[orvelt.ini]出错，请与系统管理员联系，恢复正常的文件。";
const char kLoadTrouble[] =
    "初始化基本数据:[消息库/"
    "系统基本代码]时出错，请检查消息库(msg_mst)和基本代码库(sys_comm_para)。";

QStringList &fallbackHomes() {
  static QStringList folders;
  return folders;
}

// What intReadEnvironment found wrong with orvelt.ini, for the start-up
// message.
QString &readTrouble() {
  static QString text;
  return text;
}

// The size test keeps the root folder: "/" stays "/", while "/opt/x//" becomes "/opt/x".
QString withoutTrailingSlash(QString folder) {
  while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  return folder;
}

// A folder of that name passes here too; strEnvironmentTrouble is where a non-file is told apart.
bool holdsIni(const QString &folder) {
  return QFileInfo::exists(folder + QStringLiteral("/orvelt.ini"));
}

// A note for the administrator: a failure to write it must not leave a
// failure behind for the next report.
void log(const QString &text) {
  const DbSharedState saved = saveDbSharedState();
  LIB_WriteLogFile(QStringLiteral("environment"), text);
  restoreDbSharedState(saved);
}

// The scrambled form's key lies beside it in the program home: whoever reads
// the one reads the other. The password is written back protected with the
// key of the user who runs the program, once it has been read, but only
// into a file of that user's own: an orvelt.ini that other users share
// keeps the old form, which they can still read (such a home keeps PWD
// empty and gives the password through ~/.pgpass instead).
void protectOldPassword(const QString &ini, const QString &server) {
  const QFileInfo file(ini);
  // The effective order matters: ownership and write access are settled before the password is
  // protected, so a shared file is left untouched.
  if (file.ownerId() != uint(::getuid()) || !file.isWritable()) return;
  const QString protectedForm = orvelt::protectSecret(g_strDbPassword);
  bool back = false;
  // The new form must decrypt back to the same password before it may replace the old one;
  // otherwise the file would hold a password nobody can read.
  if (orvelt::unprotectSecret(protectedForm, &back) != g_strDbPassword || !back) return;
  if (orvelt::writeProfileString(ini, server, QStringLiteral("PWD"), protectedForm) != 0)
    log(QString::fromUtf8("初始化文件[orvelt.ini]的PWD已改为受保护的形式"));
  else
    log(QString::fromUtf8("初始化文件[orvelt.ini]无法写入，PWD仍为旧的加密形式"));
}

// The order is fixed: pathIndex and strChannelListPath address these folders by position, and
// other functions take a size of 11 as the sign that the list is filled.
void fillPaths(const QString &home) {
  const QString root = home + u'/';
  const QString cfg = root + QStringLiteral("CFG/");
  g_arrPath = {root,
               root + QStringLiteral("BIN/"),
               root + QStringLiteral("DOC/"),
               cfg,
               root + QStringLiteral("LOG/"),
               root + QStringLiteral("TMP/"),
               root + QStringLiteral("DAT/"),
               cfg + QStringLiteral("BM/BaseParam/"),
               cfg + QStringLiteral("BM/CardParam/"),
               cfg + QStringLiteral("BM/Template/"),
               cfg + QStringLiteral("BM/Z3950/")};
}

// The folder of a code 10 to 20; codes 13, 14 and 15 are TMP, CFG and LOG.
int pathIndex(int code) {
  // Valid for codes 10 to 20 only, which varGetSysValue checks first. Code 13 gives index 5 (TMP),
  // 14 gives 3 (CFG) and 15 gives 4 (LOG).
  static const int kIndex[] = {0, 1, 2, 5, 3, 4, 6, 7, 8, 9, 10};
  return kIndex[code - 10];
}

// An embedded database named relative to the home lies in the home.
QString resolveDsn(const QString &dsn, const QString &home) {
  static const QLatin1String kSqlite("sqlite:");
  // With home "/opt/x", "sqlite:data/a.db" becomes "sqlite:/opt/x/data/a.db". Other names,
  // absolute paths and an empty path pass unchanged, so an empty DSN is still seen as empty by the
  // caller.
  if (!dsn.startsWith(kSqlite, Qt::CaseInsensitive)) return dsn;
  const QString path = dsn.mid(kSqlite.size());
  if (path.isEmpty() || QDir::isAbsolutePath(path)) return dsn;
  return kSqlite + QDir::cleanPath(home + u'/' + path);
}

// Moves a code within the 94 printable characters 33 to 126, wrapping at both ends. The second
// modulo handles negative steps: rotate(33, -1) has remainder -1, which becomes 93 and gives 126.
// Only codes inside that range return to themselves when rotated back.
int rotate(int code, int by) {
  return 33 + (((code - 33 + by) % 94) + 94) % 94;
}

// Both directions pass the code after rotation, never the plain one, so the reader can decide from
// the scrambled text alone whether a check character follows.
bool carriesCheck(int code, const ScramblerKey &key) {
  return key.checkDigits.contains(QChar(u'0' + code % 10));
}

// Applying it twice gives the text back, since the group borders stay in place and a short last
// group is reversed by itself: "abcde" by 2 gives "badce". The length must be at least 1 or the
// loop would not advance; scramblerKey refuses less.
QString reverseGroups(const QString &text, int length) {
  QString out;
  out.reserve(text.size());
  for (qsizetype at = 0; at < text.size(); at += length) {
    QString group = text.mid(at, length);
    std::reverse(group.begin(), group.end());
    out += group;
  }
  return out;
}

}  // namespace

namespace orvelt {

QString programHome() {
  const QByteArray env = qgetenv("ORVELT_HOME");
  // A set ORVELT_HOME wins without a look for orvelt.ini, so a wrong value is reported by
  // strEnvironmentTrouble rather than passed over for another folder.
  if (!env.isEmpty()) return withoutTrailingSlash(QString::fromLocal8Bit(env));
  const QString own = withoutTrailingSlash(QCoreApplication::applicationDirPath());
  if (holdsIni(own)) return own;
  for (const QString &folder : fallbackHomes())
    if (holdsIni(folder)) return folder;
  return own;
}

// Replaces the earlier list instead of adding to it. Paths are cleaned here, so
// programHomesLookedIn can drop duplicates by comparing text.
void setFallbackHomes(const QStringList &folders) {
  QStringList cleaned;
  for (const QString &f : folders)
    if (!f.isEmpty()) cleaned << withoutTrailingSlash(QDir::cleanPath(f));
  fallbackHomes() = cleaned;
}

// Follows the same order as programHome and has to be kept in step with it, as the message about a
// missing orvelt.ini lists these folders.
QStringList programHomesLookedIn() {
  const QByteArray env = qgetenv("ORVELT_HOME");
  if (!env.isEmpty()) return {withoutTrailingSlash(QString::fromLocal8Bit(env))};
  QStringList folders{withoutTrailingSlash(QCoreApplication::applicationDirPath())};
  for (const QString &f : fallbackHomes())
    if (!folders.contains(f)) folders << f;
  return folders;
}

// Checks from the outside in and returns the first trouble: home, orvelt.ini, the log and
// temporary folders, and last what intReadEnvironment noted about the contents.
QString strEnvironmentTrouble() {
  const QString home = programHome();
  const bool named = !qgetenv("ORVELT_HOME").isEmpty();
  if (!QFileInfo(home).isDir())
    return QString::fromUtf8("程序目录不存在：") + home +
           (named ? QString::fromUtf8("（环境变量 ORVELT_HOME）") : QString());
  const QString ini = home + QStringLiteral("/orvelt.ini");
  const QFileInfo iniInfo(ini);
  if (!iniInfo.exists()) {
    if (named) return QString::fromUtf8("找不到初始化文件：") + ini;
    return QString::fromUtf8("找不到初始化文件 orvelt.ini，查找过：") +
           programHomesLookedIn().join(QString::fromUtf8("、")) +
           QString::fromUtf8("（可用环境变量 ORVELT_HOME 指定程序目录）");
  }
  QFile file(ini);
  if (!iniInfo.isFile() || !file.open(QIODevice::ReadOnly)) {
    log(QString::fromUtf8("初始化文件[orvelt.ini]无法读取：") + ini + QStringLiteral(": ") +
        (iniInfo.isFile() ? file.errorString() : QString::fromUtf8("不是文件")));
    return QString::fromUtf8("无法读取初始化文件：") + ini;
  }
  // The start-up's own failures are logged, and temporary files live here.
  for (const short code : {short(15), short(13)}) {
    const QString folder = varGetSysValue(code).toString();
    // The folder is empty when intReadEnvironment has not filled the paths; there is then nothing
    // to test.
    if (folder.isEmpty()) continue;
    if (!QFileInfo(folder).isDir()) return QString::fromUtf8("程序目录中缺少文件夹：") + folder;
    // Creating a real file tests write access more surely than reading permission bits; the probe
    // is removed when it goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("orvelt-probe-XXXXXX"));
    if (!probe.open()) return QString::fromUtf8("程序目录不可写：") + folder;
  }
  return readTrouble();
}

std::optional<ScramblerKey> scramblerKey() {
  const QString file = programHome() + QStringLiteral("/CFG/scrambler.ini");
  const QString section = QStringLiteral("Scrambler");
  ScramblerKey key;
  // toInt clears its flag for an absent value as well, since the default is empty text, so a
  // missing key and a malformed number are refused alike.
  bool okData = false, okCheck = false, okGroup = false;
  key.dataRotation =
      getProfileString(file, section, QStringLiteral("DataRotation"), {}).toInt(&okData);
  key.checkRotation =
      getProfileString(file, section, QStringLiteral("CheckRotation"), {}).toInt(&okCheck);
  key.groupLength =
      getProfileString(file, section, QStringLiteral("GroupLength"), {}).toInt(&okGroup);
  key.checkDigits = getProfileString(file, section, QStringLiteral("CheckDigits"), {});
  bool digits = !key.checkDigits.isEmpty();
  for (QChar c : key.checkDigits) digits = digits && c >= u'0' && c <= u'9';
  // A rotation of 0 or 94 would leave the text as it is.
  if (!okData || !okCheck || !okGroup || !digits || key.dataRotation % 94 == 0 ||
      key.checkRotation % 94 == 0 || key.groupLength < 1) {
    log(QString::fromUtf8("文本加密参数[CFG/scrambler.ini]缺失或无效"));
    return std::nullopt;
  }
  return key;
}

// With rotations 5 (data) and 3 (check), check digit "0" and groups of 2, "AB" goes like this: "A"
// (65) becomes "F" (70), whose last digit 0 adds the check character "C" (67); "B" (66) turns the
// other way into "=" (61), without a check. "FC=" reversed in groups is "CF=".
QString scrambleText(const QString &text, const ScramblerKey &key) {
  QString mid;
  mid.reserve(text.size() * 2);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const bool odd = i % 2 == 0;  // positions count from 1
    const int c = rotate(text[i].unicode(), odd ? key.dataRotation : -key.dataRotation);
    mid += QChar(c);
    if (carriesCheck(c, key)) mid += QChar(rotate(c, odd ? -key.checkRotation : key.checkRotation));
  }
  return reverseGroups(mid, key.groupLength);
}

// Undoes the steps of scrambleText in reverse order: groups first, then the rotations with
// opposite signs.
QString unscrambleText(const QString &text, const ScramblerKey &key) {
  const QString mid = reverseGroups(text, key.groupLength);
  QString out;
  // Counts plain characters, not places in mid. In "FC=" the "=" stands at index 2 but is the
  // second character, so the direction must come from this count.
  qsizetype count = 0;
  for (qsizetype i = 0; i < mid.size(); ++i) {
    const bool odd = count++ % 2 == 0;
    const int c = mid[i].unicode();
    out += QChar(rotate(c, odd ? -key.dataRotation : key.dataRotation));
    if (carriesCheck(c, key)) {
      // A check character cut off at the end counts as a mismatch, just like a wrong one.
      if (i + 1 >= mid.size() ||
          mid[i + 1].unicode() != rotate(c, odd ? -key.checkRotation : key.checkRotation))
        return {};
      ++i;
    }
  }
  return out;
}

}  // namespace orvelt

QString strScrambleText(const QString &text) {
  const auto key = orvelt::scramblerKey();
  return key ? orvelt::scrambleText(text, *key) : QString();
}

QString strUnscrambleText(const QString &text) {
  const auto key = orvelt::scramblerKey();
  return key ? orvelt::unscrambleText(text, *key) : QString();
}

short intReadEnvironment() {
  const QString home = orvelt::programHome();
  // The folders first, so that a trouble below can be logged.
  fillPaths(home);
  // Values of an earlier call are dropped first, so every early return below leaves empty text
  // rather than stale connection data.
  g_strDbName.clear();
  g_strDbUser.clear();
  g_strDbPassword.clear();
  readTrouble().clear();
  const QString ini = home + QStringLiteral("/orvelt.ini");
  // readTrouble stays empty here because strEnvironmentTrouble tests for the missing file itself.
  if (!QFileInfo::exists(ini)) {
    log(QString::fromUtf8("初始化文件[orvelt.ini]不存在：") + ini);
    return 0;
  }
  const QString broken = QString::fromUtf8("初始化文件有误：") + ini + QString::fromUtf8("：");
  // LIB_SERVER gives the name of the section from which DSN, UID and PWD are then read.
  const QString server = orvelt::getProfileString(ini, QStringLiteral("LIB-DATA"),
                                                  QStringLiteral("LIB_SERVER"), {}, 256);
  if (server.isEmpty()) {
    log(QString::fromUtf8("初始化文件[orvelt.ini]中没有[LIB-DATA]的LIB_SERVER：") + ini);
    readTrouble() = broken + QString::fromUtf8("[LIB-DATA] 中没有 LIB_SERVER");
    return 0;
  }
  g_strDbName =
      resolveDsn(orvelt::getProfileString(ini, server, QStringLiteral("DSN"), {}, 256), home);
  // Reading goes on without a DSN, so user and password are still filled; a PWD trouble found
  // later replaces this message.
  if (g_strDbName.isEmpty()) {
    log(QString::fromUtf8("初始化文件[orvelt.ini]中没有[%1]的DSN：").arg(server) + ini);
    readTrouble() = broken + QString::fromUtf8("[%1] 中没有 DSN").arg(server);
  }
  g_strDbUser = orvelt::getProfileString(ini, server, QStringLiteral("UID"), {}, 256);
  const QString scrambled = orvelt::getProfileString(ini, server, QStringLiteral("PWD"), {}, 256);
  if (scrambled.isEmpty()) return 0;
  // The prefix tells the protected form from the older scrambled one, so the protected form needs
  // no scrambler.ini.
  if (scrambled.startsWith(QLatin1String(orvelt::kSecretPrefix)) ||
      scrambled.startsWith(QLatin1String(orvelt::kSecretHexPrefix))) {
    bool ok = false;
    g_strDbPassword = orvelt::unprotectSecret(scrambled, &ok);
    if (ok) return 0;
    LIB_Beep();
    log(QString::fromUtf8("初始化文件[orvelt.ini]的PWD无法解密：它由另一个用户保护，或已损坏"));
    readTrouble() = broken + QString::fromUtf8("PWD 无法解密（由另一个用户保护，或已损坏）");
    return -1;
  }
  const auto key = orvelt::scramblerKey();
  if (!key) {
    LIB_Beep();
    LIB_WriteLogFile(QStringLiteral("intReadEnvironment"), QString::fromUtf8(kIniTrouble));
    readTrouble() = broken + QString::fromUtf8("PWD 无法解密（CFG/scrambler.ini 缺失或无效）");
    return -1;
  }
  g_strDbPassword = orvelt::unscrambleText(scrambled, *key);
  // PWD was not empty here, so empty text means the check failed. Returning before
  // protectOldPassword keeps the file's value as it was.
  if (g_strDbPassword.isEmpty()) {
    log(QString::fromUtf8("初始化文件[orvelt.ini]的PWD校验不符，口令按空口令处理"));
    return 0;
  }
  // Needs g_strDbPassword already set. A failed rewrite is only logged, as the password is usable
  // for this run.
  protectOldPassword(ini, server);
  return 0;
}

int intLoadMsgAndSysPara() {
  const auto load = [](const char *sql, typSelectResult &into) {
    // The statement goes through g_strSQL because LIB_ReportError writes that variable to the log
    // after a failure.
    g_strSQL = QString::fromLatin1(sql);
    g_intDbRet = LIB_DB_Select(g_strSQL, into);
    if (g_intDbRet < 0) {
      LIB_ReportError();
      return false;
    }
    // Both tables are used as pairs of code and text, so a result with fewer than two columns is
    // emptied instead of being left half usable.
    if (into.intFieldCount < 2) {
      LIB_Beep();
      LIB_WriteLogFile(QStringLiteral("intLoadMsgAndSysPara"), QString::fromUtf8(kLoadTrouble));
      into = {};
      return false;
    }
    return true;
  };
  if (!load("SELECT msg_id, msg_content FROM msg_mst ORDER BY msg_id DESC", g_arrMsg)) return -1;
  if (!load("SELECT sys_para_code,sys_para_value FROM sys_comm_para ORDER BY sys_para_code",
            g_arrSysPara))
    return -1;
  return 0;
}

QVariant varGetSysValue(short code) {
  switch (code) {
    case 0:
    case 1:
    case 2:
    case 7:
    case 9: {
      const QString t = LIB_ORA_GetServerDate();
      // The server's text has 18 characters with no gap between date and time; anything shorter
      // would make the cuts below return wrong pieces. Code 9 turns "2024-05-0110:20:30" into
      // "2024-05-01 10:20:30".
      if (t.size() < 18) return QString();
      switch (code) {
        case 0:
          return t;
        case 1:
          return t.left(10);
        case 2:
          return t.right(8);
        case 7:
          return t.left(4);
        default:
          return t.left(10) + u' ' + t.mid(10);
      }
    }
    case 3:
      return g_strLocation;
    case 4:
      return g_strWorkerNo;
    case 8:
      return true;
    default:
      // Needs no server date, so LIB_WriteLogFile can find its folder while the database is
      // unreachable.
      if (code >= 10 && code <= 20 && g_arrPath.size() == 11) return g_arrPath[pathIndex(code)];
      return QString();
  }
}

QString strChannelListPath() {
  if (g_arrPath.size() != 11) return {};
  // Index 10 is the folder of code 20.
  return g_arrPath[10] + QStringLiteral("orvelt_channel.txt");
}

bool blnWriteChannelList(const QVector<typChannel> &channels) {
  const QString path = strChannelListPath();
  if (path.isEmpty()) return false;
  QByteArray bytes;
  for (const typChannel &c : channels) {
    // A line break would split the line, and the next start-up's reader
    // would refuse the whole file.
    auto oneLine = [](QString t) {
      t.replace(u'\r', u' ').replace(u'\n', u' ');
      return t;
    };
    bytes += gbk::encode(QString::number(c.intFlag) + u',' + oneLine(c.strName) + u',' +
                         oneLine(c.strUrl)) +
             "\r\n";
  }
  // QSaveFile writes to a temporary file and replaces the old one only at commit, so a short write
  // leaves the earlier list in place.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

int subLoadChannelList() {
  // Reset before any check, so each early return leaves just the end element. An absent file
  // counts as an empty list and returns 0.
  g_arrChannels = {typChannel{}};
  if (g_arrPath.size() != 11) return 0;
  QFile file(strChannelListPath());
  if (!file.exists()) return 0;
  if (!file.open(QIODevice::ReadOnly)) {
    log(file.fileName() + QStringLiteral(": ") + file.errorString());
    return -1;
  }
  QList<QByteArray> lines = file.readAll().split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();  // the break after the last line starts no line
  // Lines are gathered aside and handed to g_arrChannels only after all of them passed, so one bad
  // line never leaves a partial list.
  QVector<typChannel> channels;
  for (QByteArray raw : lines) {
    if (raw.endsWith('\r')) raw.chop(1);
    const QString line = gbk::decode(raw);
    // Only the first two commas separate fields, so the address may contain more:
    // "1,News,host/a,b" gives flag 1, name "News" and address "host/a,b". A line "5" gives flag 5
    // with empty name and address.
    const qsizetype first = line.indexOf(u',');
    const qsizetype second = first < 0 ? -1 : line.indexOf(u',', first + 1);
    bool ok = false;
    const int flag = line.left(first < 0 ? line.size() : first).trimmed().toInt(&ok);
    // The limits are those of the short that holds the flag. A blank line between others has no
    // number and fails here too.
    if (!ok || flag < -32768 || flag > 32767) {
      log(file.fileName() + QString::fromUtf8(" 中的频道行无效：") + line);
      return -1;
    }
    typChannel c;
    c.intFlag = short(flag);
    if (first >= 0)
      c.strName = second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
    if (second >= 0) c.strUrl = line.mid(second + 1);
    channels.append(c);
  }
  // Restores the end element, which blnWriteChannelList expects its caller to leave out.
  channels.append(typChannel{});
  g_arrChannels = channels;
  return 0;
}
