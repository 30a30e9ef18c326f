/*
 * Keeps the Z39.50 search settings: the attribute list, the table of sites with their databases,
 * and the saved search sets. Text files are parsed into global tables, and edits copy a table,
 * change the copy and write it to disk before memory follows. Saved sets name their databases as
 * "site/database", so they are resolved against the site table, which has to be loaded first. That
 * is also why a site or database still named by a saved set is not deleted. Slot 0 of the set
 * table holds the set chosen on the spot, and the saved ones start at 1.
 */
#include "remote/core/z39config.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/profile.h"
#include "common/windowglobals.h"
#include "marc/baseparam.h"
#include "platform/gbk.h"
#include "platform/secretstore.h"

using namespace Qt::Literals::StringLiterals;

// Zero-based, although the file numbers its keys from 1: Attr01 is at index 0.
QVector<typZ39Attr> g_typZ39Attr;
short g_intZ39AttrCount = 0;
QVector<typZ39Host> g_typZ39Host;
// Starts with one element so that slot 0 exists before any favourite is loaded; the loops over
// saved sets begin at 1.
QVector<typSearchSet> g_typSearchSet(1);

namespace orvelt::z39 {

namespace {

constexpr int kDefaultPort = 210;
constexpr int kMaxAttributes = 999;

// At most 255 GBK bytes, never half a character.
QString cutTo255Bytes(const QString &v) {
  int bytes = 0;
  qsizetype i = 0;
  for (; i < v.size(); ++i) {
    const int w = gbk::charWidth(v.at(i).unicode());
    // Stops before the character that would pass the limit: after 127 two-byte characters the
    // count is 254, and another would make 256, so the result keeps 254 bytes.
    if (bytes + w > 255) break;
    bytes += w;
  }
  return v.left(i);
}

// The decimal value of the leading digits, -1 without any.
long long leadingDigits(const QString &text) {
  long long v = -1;
  for (const QChar c : text) {
    // isDigit also accepts digits of other scripts, whose code minus '0' would not be their value,
    // so anything beyond ASCII ends the number.
    if (!c.isDigit() || c.unicode() > 127) break;
    v = (v < 0 ? 0 : v) * 10 + (c.unicode() - u'0');
    // Ends the loop before a long run of digits can overflow; the caller refuses a number this
    // large anyway. "12a" goes from -1 to 1 to 12 and stops at the letter.
    if (v > 1000000) break;
  }
  return v;
}

// Cuts the next field at "/": the rest trimmed first, the field without the
// slash; the whole rest when there is none.
QString cutField(QString &rest) {
  rest = rest.trimmed();
  const qsizetype slash = rest.indexOf(u'/');
  QString field;
  if (slash < 0) {
    field = rest;
    // With the rest emptied, later cuts on a short line yield empty fields, so missing trailing
    // fields need no check of their own.
    rest.clear();
  } else {
    field = rest.left(slash);
    rest = rest.mid(slash + 1);
  }
  return field;
}

// Sets the highest valid database index, -1 for a site without databases. It has to be called
// again after each change in the size of arrDb.
void fixDbLast(typZ39Host &h) {
  h.intDbLast = short(h.arrDb.size() - 1);
}

// QSaveFile writes to a temporary file and replaces the target at commit, so a failed or short
// write leaves the former file as it was.
bool writeWhole(const QString &path, const QString &text) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = gbk::encode(text);
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

int writeFailed(const QString &path) {
  intShowMsg(u"E无法写入文件："_s + path);
  return -1;
}

}  // namespace

// The file names are appended to this value directly, so it must end with its own path separator.
QString strZ3950Folder() {
  return varGetSysValue(20).toString();
}
QString strAttrFile() {
  return strZ3950Folder() + u"BM_Z3950Attr.ini"_s;
}
QString strHostsFile() {
  return strZ3950Folder() + u"Z3950.ini"_s;
}
QString strFavorFile() {
  return strZ3950Folder() + u"Z3950Favor.ini"_s;
}

// Sets num to -1 and returns an empty list unless Num lies between 1 and kMaxAttributes. On
// success the list has exactly num entries, even when some of the keys are missing.
QVector<typZ39Attr> parseAttrFile(const QString &path, int *num) {
  *num = -1;
  IniFile ini(path);
  const auto numText = ini.value(u"Z3950 AttrList"_s, u"Num"_s);
  if (!numText || numText->isEmpty()) return {};
  const long long n = leadingDigits(cutTo255Bytes(*numText));
  if (n < 1 || n > kMaxAttributes) return {};
  *num = int(n);
  QVector<typZ39Attr> attrs(*num);
  for (int i = 1; i <= *num; ++i) {
    // Padded to at least two digits: 3 gives "Attr03", 12 gives "Attr12" and 100 gives "Attr100".
    const QString key = u"Attr"_s + QString::number(i).rightJustified(2, u'0');
    const auto v = ini.value(u"Z3950 AttrList"_s, key);
    // The first missing or empty key ends the reading; the entries from there on stay as
    // constructed.
    if (!v || v->isEmpty()) break;
    const QStringList parts = cutTo255Bytes(*v).split(u',');
    typZ39Attr &a = attrs[i - 1];
    // value() gives an empty string for a part that is not there, so a line with fewer than two
    // commas is accepted.
    a.strAttrName = parts.value(0);
    a.strUseAttr = parts.value(1);
    a.strIdxGrp = parts.value(2);
  }
  return attrs;
}

// Reads "[site]" lines, each followed by its databases as
// "name=host:port/user/password/uploadtype/ctlfield". The password is stored protected and is
// opened here. strHostsText writes the same layout, so the two must change together.
QVector<typZ39Host> parseHostLines(const QStringList &lines) {
  QVector<typZ39Host> hosts;
  const SecretKeyHold key;
  for (const QString &line : lines) {
    // A blank line names no database; read as one it would add a nameless
    // database that the next write keeps.
    if (line.trimmed().isEmpty()) continue;
    if (line.startsWith(u'[')) {
      // The previous site is complete once the next one starts; the last site gets its index after
      // the loop.
      if (!hosts.isEmpty()) fixDbLast(hosts.last());
      typZ39Host h;
      h.strHostName = line.mid(1, line.size() - 2).trimmed();
      hosts << h;
      continue;
    }
    // A database line before any site line has no owner, and the whole table is then given up as
    // empty.
    if (hosts.isEmpty()) return {};
    typZ39Db db;
    const qsizetype eq = line.indexOf(u'=');
    db.strDbName = (eq < 0 ? line : line.left(eq)).trimmed();
    QString rest = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
    const qsizetype slash = rest.indexOf(u'/');
    QString hostPart = slash < 0 ? rest : rest.left(slash);
    rest = slash < 0 ? QString() : rest.mid(slash + 1);
    // A host without a port gets the default one. "DB=myhost/u" gives "myhost", then "myhost:210",
    // and is held in memory as "myhost/210".
    if (!hostPart.contains(u':')) hostPart += u':' + QString::number(kDefaultPort);
    db.strAddress = hostPart.replace(u':', u'/');
    db.strUser = cutField(rest);
    bool ok = true;
    const QString stored = cutField(rest);
    db.strPassword = unprotectSecret(stored, &ok);
    // The stored text is kept when it cannot be opened, so that the next write of the file can put
    // it back unchanged instead of losing the password.
    if (!ok) db.strUnreadPassword = stored;
    if (!ok)
      LIB_WriteLogFile(u"intLoadZ3950Hosts"_s,
                       u"Z3950.ini：“"_s + hosts.last().strHostName + u'/' + db.strDbName +
                           u"”的口令无法用本用户的密钥解开"_s);
    db.strUploadType = cutField(rest);
    // The last field takes all that is left, without looking for another slash.
    db.strCtlField = rest.trimmed();
    hosts.last().arrDb << db;
  }
  if (!hosts.isEmpty()) fixDbLast(hosts.last());
  return hosts;
}

// Gives "host/port/database/user/password/@". The closing "@" marks where one address ends when
// strSetSearchAddr joins several without a separator.
QString strTargetAddress(const typZ39Db &db) {
  return db.strAddress + u'/' + db.strDbName + u'/' + db.strUser + u'/' + db.strPassword + u"/@"_s;
}

QString strUploadComposition(const typZ39Db &db) {
  return db.strAddress + u'/' + db.strDbName + u'/' + db.strUser + u'/' + db.strPassword + u'/' +
         db.strCtlField;
}

typZ39SetTarget targetOf(const typZ39Host &host, const typZ39Db &db) {
  return {host.strHostName + u'/' + db.strDbName, strTargetAddress(db)};
}

// Compares names exactly. The index outputs may be null, and they are left untouched when nothing
// is found.
bool findTarget(const QVector<typZ39Host> &hosts, const QString &site, const QString &db,
                int *hostIndex, int *dbIndex) {
  for (int h = 0; h < hosts.size(); ++h) {
    if (hosts[h].strHostName != site) continue;
    for (int d = 0; d < hosts[h].arrDb.size(); ++d) {
      if (hosts[h].arrDb[d].strDbName != db) continue;
      if (hostIndex) *hostIndex = h;
      if (dbIndex) *dbIndex = d;
      return true;
    }
    return false;  // only the first site of that name counts
  }
  return false;
}

// Splits "name=item,item" at the first "=". "$$$" and "###" set the two library flags; other items
// are looked up as "site/database", and those that are not found go to arrSkippedItems for the
// caller to log. strSetItems keeps the full text, so a rewrite of the file does not drop the
// skipped items.
typSearchSet parseFavorLine(const QString &line, const QVector<typZ39Host> &hosts) {
  typSearchSet s;
  const qsizetype eq = line.indexOf(u'=');
  s.strSetName = eq < 0 ? line : line.left(eq);
  s.strSetItems = eq < 0 ? QString() : line.mid(eq + 1);
  // Splitting an empty string would yield one empty item, which would then count as a skipped
  // target.
  if (s.strSetItems.isEmpty()) return s;
  for (const QString &item : s.strSetItems.split(u',')) {
    if (item == u"$$$"_s) {
      s.blnMainLib = true;
    } else if (item == u"###"_s) {
      s.blnAsordLib = true;
    } else {
      const qsizetype slash = item.indexOf(u'/');
      const QString site = slash < 0 ? item : item.left(slash);
      const QString db = slash < 0 ? QString() : item.mid(slash + 1);
      int h = 0, d = 0;
      // An empty target would add no "@" to the joined addresses and pair
      // every later address with the wrong name: it is left out.
      if (findTarget(hosts, site, db, &h, &d))
        s.arrZ39Target << targetOf(hosts[h], hosts[h].arrDb[d]);
      else
        s.arrSkippedItems << item;
    }
  }
  s.intZ39Count = short(s.arrZ39Target.size());
  return s;
}

// Turns the table back into the file's text, with "host/210" becoming "host:210" again. Databases
// whose password could not be protected are added to unprotected; the caller must then not write
// the text.
QString strHostsText(const QVector<typZ39Host> &hosts, QStringList *unprotected) {
  QString out;
  for (const typZ39Host &h : hosts) {
    out += u'[' + h.strHostName + u"]\r\n"_s;
    for (const typZ39Db &db : h.arrDb) {
      QString address = db.strAddress;
      address.replace(u'/', u':');
      bool sealed = true;
      // A stored password that could not be opened goes back as it was read, but a newly entered
      // one takes precedence over it.
      const QString password = db.strPassword.isEmpty() && !db.strUnreadPassword.isEmpty()
                                   ? db.strUnreadPassword
                                   : protectSecretHex(db.strPassword, &sealed);
      if (!sealed && unprotected) *unprotected << h.strHostName + u'/' + db.strDbName;
      out += db.strDbName + u'=' + address + u'/' + db.strUser + u'/' + password + u'/' +
             db.strUploadType + u'/' + db.strCtlField + u"\r\n"_s;
    }
  }
  return out;
}

QString strFavorLine(const typSearchSet &set) {
  return set.strSetName + u'=' + set.strSetItems;
}

// Returns the first character that would break a stored or joined form, or an empty string. "/"
// parts the fields, "," the items of a set, "=" ends a name, "@" ends a target address, and a line
// break ends the entry.
QString strReservedIn(const QString &value, bool leadingBracket) {
  if (leadingBracket && value.startsWith(u'[')) return u"["_s;
  for (const QChar c : value) {
    if (c == u'/' || c == u',' || c == u'=' || c == u'@') return QString(c);
    if (c == u'\r' || c == u'\n') return u"换行"_s;
  }
  return {};
}

QString strReservedMessage(const QString &fieldCaption, const QString &value,
                           bool leadingBracket) {
  const QString c = strReservedIn(value, leadingBracket);
  if (c.isEmpty()) return {};
  // strReservedIn reports "[" for the leading position alone, so this case gets its own wording.
  if (c == u"["_s && leadingBracket && value.startsWith(u'['))
    return u"E"_s + fieldCaption + u"不能以字符“[”开头。"_s;
  return u"E"_s + fieldCaption + u"中不能含有字符“"_s + c + u"”。"_s;
}

QString strSiteRefusal(const QString &siteName) {
  return strReservedMessage(u"站点名"_s, siteName, true);
}

QString strDatabaseRefusal(const typZ39Db &db) {
  // The address is split at its first slash, so a slash typed into the host ends up in the port
  // part and is refused there.
  const qsizetype slash = db.strAddress.indexOf(u'/');
  const QString host = slash < 0 ? db.strAddress : db.strAddress.left(slash);
  const QString port = slash < 0 ? QString() : db.strAddress.mid(slash + 1);
  const QList<QPair<QString, QString>> fields = {
      {u"数据库名"_s, db.strDbName},   {u"域名或IP地址"_s, host},
      {u"端口号"_s, port},             {u"用户名"_s, db.strUser},
      {u"口令"_s, db.strPassword},     {u"控制号字段"_s, db.strCtlField}};
  for (const auto &[caption, value] : fields) {
    // A database line that starts with "[" would be read as a site line.
    const QString m = strReservedMessage(caption, value, caption == u"数据库名"_s);
    if (!m.isEmpty()) return m;
  }
  return {};
}

// Returns 0 once the file is replaced, or -1 after telling the user why it was not.
int intWriteZ3950Hosts(const QVector<typZ39Host> &hosts) {
  const QString path = strHostsFile();
  QStringList unprotected;
  const QString text = strHostsText(hosts, &unprotected);
  // A password that cannot be protected is never written empty: the file
  // keeps its former text.
  if (!unprotected.isEmpty()) {
    intShowMsg(u"E口令无法加密，站点设置未保存（文件%1保持原样）：%2。口令密钥文件：%3"_s.arg(
        path, unprotected.join(u"、"_s), QDir::toNativeSeparators(secretKeyPath())));
    return -1;
  }
  if (!writeWhole(path, text)) return writeFailed(path);
  return 0;
}

int intWriteZ3950Favor(const QVector<typSearchSet> &sets) {
  QString text;
  // Slot 0 is the set chosen on the spot and is not stored.
  for (int i = 1; i < sets.size(); ++i) text += strFavorLine(sets[i]) + u"\r\n"_s;
  const QString path = strFavorFile();
  if (!writeWhole(path, text)) return writeFailed(path);
  return 0;
}

int intAppendZ3950Favor(const QString &line) {
  const QString path = strFavorFile();
  QFile f(path);
  // ReadWrite keeps the existing content and creates the file when there is none.
  if (!f.open(QIODevice::ReadWrite)) return writeFailed(path);
  const qint64 old = f.size();
  QByteArray bytes;
  if (old > 0) {
    // A last line without its end would run into the new one.
    f.seek(old - 1);
    char last = 0;
    if (!f.getChar(&last)) return writeFailed(path);
    if (last != '\n') bytes = "\r\n";
  }
  bytes += gbk::encode(line) + "\r\n";
  const bool ok = f.seek(old) && f.write(bytes) == bytes.size() && f.flush();
  if (!ok) {
    // Cuts the file back to its former length so that no partly written line stays behind.
    f.resize(old);
    return writeFailed(path);
  }
  return 0;
}

// Matches the part before the slash. The slash itself is required, so a site named "$$$" is not
// confused with the library marker.
bool blnFavorNamesSite(const QString &site) {
  for (int i = 1; i < g_typSearchSet.size(); ++i)
    for (const QString &item : g_typSearchSet[i].strSetItems.split(u','))
      if (item.section(u'/', 0, 0) == site && item.contains(u'/')) return true;
  return false;
}

bool blnFavorNamesDatabase(const QString &site, const QString &db) {
  const QString wanted = site + u'/' + db;
  for (int i = 1; i < g_typSearchSet.size(); ++i)
    for (const QString &item : g_typSearchSet[i].strSetItems.split(u','))
      if (item == wanted) return true;
  return false;
}

namespace {

bool validHost(int host) {
  return host >= 0 && host < g_typZ39Host.size();
}
// The host is checked first, which keeps the table from being indexed out of range.
bool validDb(int host, int db) {
  return validHost(host) && db >= 0 && db < g_typZ39Host[host].arrDb.size();
}

// Writes the new table; the table in memory takes it only after that.
int commitHosts(const QVector<typZ39Host> &next) {
  if (intWriteZ3950Hosts(next) < 0) return -1;
  g_typZ39Host = next;
  return 0;
}

int refuse(const QString &message) {
  intShowMsg(message);
  return -1;
}

const QString kFavorHoldsIt = u"I在最爱中有外键引用,请先删除最爱"_s;
const QString kFavorRename = u"I在最爱中有外键引用,如更改站点名请先删除最爱"_s;

}  // namespace

// Every name and field is checked before anything is copied or written, so one refused database
// means the whole site is not added.
int intAddSite(const typZ39Host &site) {
  if (QString m = strSiteRefusal(site.strHostName); !m.isEmpty()) return refuse(m);
  for (const typZ39Db &db : site.arrDb)
    if (QString m = strDatabaseRefusal(db); !m.isEmpty()) return refuse(m);
  QVector<typZ39Host> next = g_typZ39Host;
  next << site;
  fixDbLast(next.last());
  for (typZ39Db &db : next.last().arrDb) db.blnSelected = false;
  return commitHosts(next);
}

int intAddDatabase(int host, const typZ39Db &db) {
  if (!validHost(host)) return -1;
  if (QString m = strDatabaseRefusal(db); !m.isEmpty()) return refuse(m);
  QVector<typZ39Host> next = g_typZ39Host;
  next[host].arrDb << db;
  next[host].arrDb.last().blnSelected = false;
  fixDbLast(next[host]);
  return commitHosts(next);
}

// A negative db asks about the site as a whole. This tells the user and returns true when a saved
// set names the entry; it changes nothing, so whether to go on with the edit is up to the caller.
bool blnWarnFavorBeforeEdit(int host, int db) {
  if (db < 0 ? !validHost(host) : !validDb(host, db)) return false;
  const typZ39Host &h = g_typZ39Host[host];
  const bool named = db < 0 ? blnFavorNamesSite(h.strHostName)
                            : blnFavorNamesDatabase(h.strHostName, h.arrDb[db].strDbName);
  if (named) intShowMsg(kFavorRename);
  return named;
}

int intModifySite(int host, const QString &name) {
  if (!validHost(host)) return -1;
  if (QString m = strSiteRefusal(name); !m.isEmpty()) return refuse(m);
  QVector<typZ39Host> next = g_typZ39Host;
  next[host].strHostName = name;
  return commitHosts(next);
}

int intModifyDatabase(int host, int db, const typZ39Db &values) {
  if (!validDb(host, db)) return -1;
  if (QString m = strDatabaseRefusal(values); !m.isEmpty()) return refuse(m);
  QVector<typZ39Host> next = g_typZ39Host;
  // The selection mark belongs to the table in memory and not to the edited values, so it is
  // carried over the replacement.
  const bool selected = next[host].arrDb[db].blnSelected;
  next[host].arrDb[db] = values;
  next[host].arrDb[db].blnSelected = selected;
  return commitHosts(next);
}

// Returns -1 when refused or failed, 1 when the user does not confirm, and otherwise the result of
// the reload. The table is read back from the new file, which holds no selection marks.
int intDeleteSite(int host) {
  if (!validHost(host)) return -1;
  if (blnFavorNamesSite(g_typZ39Host[host].strHostName)) return refuse(kFavorHoldsIt);
  if (intShowMsg(u"W你是否确认删除这个项目？"_s) != 1) return 1;
  QVector<typZ39Host> next = g_typZ39Host;
  next.remove(host);
  if (intWriteZ3950Hosts(next) < 0) return -1;
  return intLoadZ3950Hosts();
}

int intDeleteDatabase(int host, int db) {
  if (!validDb(host, db)) return -1;
  const typZ39Host &h = g_typZ39Host[host];
  if (blnFavorNamesDatabase(h.strHostName, h.arrDb[db].strDbName)) return refuse(kFavorHoldsIt);
  if (intShowMsg(u"W你是否确认删除这个项目？"_s) != 1) return 1;
  QVector<typZ39Host> next = g_typZ39Host;
  next[host].arrDb.remove(db);
  // A site does not outlive its last database: removing that one removes the site too, and the
  // sites after it move down by one index.
  if (next[host].arrDb.isEmpty())
    next.remove(host);
  else
    fixDbLast(next[host]);
  if (intWriteZ3950Hosts(next) < 0) return -1;
  return intLoadZ3950Hosts();
}

QString strFavorItems(bool mainLib, bool asordLib, const QStringList &siteDbs) {
  QStringList items;
  if (mainLib) items << u"$$$"_s;
  if (asordLib) items << u"###"_s;
  items << siteDbs;
  return items.join(u',');
}

// Returns 1 without writing when the name or the items are empty. "=" is dropped from the name
// because the file splits a line at the first one: "A=B" is saved as "AB".
int intAddFavor(const QString &name, const QString &items) {
  QString n = name;
  n.remove(u'=');
  if (n.isEmpty() || items.isEmpty()) return 1;
  if (n.contains(u'\r') || n.contains(u'\n'))
    return refuse(strReservedMessage(u"最爱名"_s, n));
  if (intAppendZ3950Favor(n + u'=' + items) < 0) return -1;
  return intLoadZ3950Favor();
}

int intDeleteFavor(int n) {
  // Slot 0 cannot be deleted here, as it is no saved favourite.
  if (n < 1 || n >= g_typSearchSet.size()) return -1;
  if (intShowMsg(u"W是否确定删除该选中的最爱？"_s) != 1) return 1;
  QVector<typSearchSet> next = g_typSearchSet;
  next.remove(n);
  if (intWriteZ3950Favor(next) < 0) return -1;
  return intLoadZ3950Favor();
}

// Builds the set in slot 0 from table indexes instead of names. Choices whose indexes no longer
// fit the site table are left out.
void subFillImmediateSet(bool mainLib, bool asordLib, const QVector<ChosenDb> &dbs) {
  typSearchSet s;
  s.strSetName = QString::fromUtf16(kImmediateSetName);
  QStringList items;
  if (mainLib) items << u"$$$"_s;
  if (asordLib) items << u"###"_s;
  for (const ChosenDb &c : dbs) {
    if (!validDb(c.host, c.db)) continue;
    // The site index padded to two digits, then the database index: site 3, database 12 gives
    // "0312". Saved sets hold "site/database" here instead.
    items << QString::number(c.host).rightJustified(2, u'0') + QString::number(c.db);
    const typZ39Host &h = g_typZ39Host[c.host];
    s.arrZ39Target << targetOf(h, h.arrDb[c.db]);
  }
  s.strSetItems = items.join(u',');
  s.blnMainLib = mainLib;
  s.blnAsordLib = asordLib;
  s.intZ39Count = short(s.arrZ39Target.size());
  if (g_typSearchSet.isEmpty()) g_typSearchSet.resize(1);
  g_typSearchSet[0] = s;
}

// Returns the first set of that name, or 0 when there is none; 0 cannot be mistaken for a
// favourite, since they start at 1.
int intFavorByName(const QString &name) {
  for (int i = 1; i < g_typSearchSet.size(); ++i)
    if (g_typSearchSet[i].strSetName == name) return i;
  return 0;
}

QString strSetSearchAddr(const typSearchSet &set) {
  QString out;
  for (const typZ39SetTarget &t : set.arrZ39Target) out += t.strTargetAddr;
  return out;
}

}  // namespace orvelt::z39

using namespace orvelt::z39;

// Without a usable attribute list this returns -1 before touching any global, and neither sites
// nor favourites are loaded.
int intInitZ3950() {
  int num = -1;
  QVector<typZ39Attr> attrs = parseAttrFile(strAttrFile(), &num);
  if (num < 1) return -1;
  g_typZ39Attr = attrs;
  g_intZ39AttrCount = short(num);
  g_intSearchCondCount = num;
  g_arrSearchCondValue = QStringList();
  // Makes num + 1 empty values, so that the numbers 1 to num can be used as indexes directly.
  for (int i = 0; i <= num; ++i) g_arrSearchCondValue << QString();
  // Sites come before favourites, because each favourite's items are looked up in the site table
  // as they are read.
  intLoadZ3950Hosts();
  intLoadZ3950Favor();
  return 0;
}

// A file that cannot be read leaves an empty table and is reported, but the result is still 0.
int intLoadZ3950Hosts() {
  QStringList lines;
  if (!orvelt::cataparam::readGbkLines(strHostsFile(), lines)) {
    g_typZ39Host.clear();
    LIB_ReportError();
    return 0;
  }
  g_typZ39Host = parseHostLines(lines);
  return 0;
}

int intLoadZ3950Favor() {
  if (g_typSearchSet.isEmpty()) g_typSearchSet.resize(1);
  QStringList lines;
  if (!orvelt::cataparam::readGbkLines(strFavorFile(), lines)) {
    g_typSearchSet.resize(1);
    LIB_ReportError();
    return 0;
  }
  if (lines.isEmpty()) {
    g_typSearchSet = QVector<typSearchSet>(1);
    return 0;
  }
  // Drops the former favourites and keeps slot 0, so reloading does not disturb the set chosen on
  // the spot.
  g_typSearchSet.resize(1);
  for (const QString &line : lines) {
    typSearchSet s = parseFavorLine(line, g_typZ39Host);
    for (const QString &item : s.arrSkippedItems)
      LIB_WriteLogFile(u"intLoadZ3950Favor"_s, u"最爱“"_s + s.strSetName + u"”的“"_s + item +
                                                   u"”已不在Z39.50站点中，已略过"_s);
    g_typSearchSet << s;
  }
  return 0;
}
