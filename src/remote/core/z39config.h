#pragma once
// The Z39.50 configuration: the search attributes (BM_Z3950Attr.ini), the
// sites with their databases (Z3950.ini) and the search sets (entry 0 the
// immediate set, then the favourites of Z3950Favor.ini), held in three
// process-wide tables; their readers, their writers and the site and
// favourite operations the options dialog calls.
//
// Every write goes to the file first, whole through QSaveFile or appended
// in place and cut back on a failure; the tables change only after it
// succeeded. A failed write is said to the user, naming the file.

#include <QString>
#include <QStringList>
#include <QVector>

struct typZ39Attr {
  QString strAttrName;
  QString strUseAttr;  // Bib-1 use attribute; "7" ISBN, "8" ISSN
  QString strIdxGrp;   // marc_idx_grp of the local index rows
};

struct typZ39Db {
  QString strDbName;
  QString strAddress;  // host "/" port
  QString strUser;
  QString strPassword;  // in the clear; protected only in the file
  bool blnSelected = false;
  QString strUploadType;  // "N", "A", "C" or "U"
  QString strCtlField;
  // The file's form of a password this user's key cannot open: written back
  // as it was while no new password is given, so a rewrite does not lose it.
  QString strUnreadPassword = {};
};

struct typZ39Host {
  QString strHostName;
  short intDbLast = -1;  // databases - 1
  QVector<typZ39Db> arrDb;
};

// One Z39.50 target of a search set (typZ39Target of the configuration;
// the record window already has a typZ39Target of its own, its targets
// with their counts).
struct typZ39SetTarget {
  QString strTargetName;  // site "/" database
  QString strTargetAddr;  // host/port/db/user/password/@
};

struct typSearchSet {
  QString strSetName;
  QString strSetItems;
  bool blnMainLib = false;
  bool blnAsordLib = false;
  short intZ39Count = 0;
  QVector<typZ39SetTarget> arrZ39Target;
  // Items that name no database of the site table, left out of the
  // targets (each "site/db").
  QStringList arrSkippedItems;
};

// The search attributes, their count (the file's Num) and the sites. The
// values searched per attribute are g_arrSearchCondValue
// (common/windowglobals.h), sized by intInitZ3950.
extern QVector<typZ39Attr> g_typZ39Attr;
extern short g_intZ39AttrCount;
extern QVector<typZ39Host> g_typZ39Host;
// Entry 0 the immediate set, 1..n the favourites; never empty.
extern QVector<typSearchSet> g_typSearchSet;

// The attributes, then the sites and the favourites: 0, or -1 when the
// attribute file is missing or its Num is missing, below 1 or above 999
// (nothing else is loaded then).
int intInitZ3950();
// Z3950.ini into g_typZ39Host, replacing it: 0.
int intLoadZ3950Hosts();
// Z3950Favor.ini into entries 1..n of g_typSearchSet: 0. An item naming no
// database is left out and logged.
int intLoadZ3950Favor();

namespace orvelt::z39 {

inline constexpr const char16_t *kImmediateSetName = u"通用立即检索";

QString strZ3950Folder();
QString strAttrFile();
QString strHostsFile();
QString strFavorFile();

// The parsers behind the loaders, for a text already read.
QVector<typZ39Attr> parseAttrFile(const QString &path, int *num);
// false when a database line comes before any site line (no sites then).
QVector<typZ39Host> parseHostLines(const QStringList &lines);
typSearchSet parseFavorLine(const QString &line, const QVector<typZ39Host> &hosts);

// host/port/db/user/password/@
QString strTargetAddress(const typZ39Db &db);
// host/port/db/user/password/control field: what the upload defaults hold.
QString strUploadComposition(const typZ39Db &db);
// site "/" database, and the target of a database.
typZ39SetTarget targetOf(const typZ39Host &host, const typZ39Db &db);
// The first database named so under the first site named so; false when
// there is none.
bool findTarget(const QVector<typZ39Host> &hosts, const QString &site, const QString &db,
                int *hostIndex, int *dbIndex);

// The texts of the files as written. A password that cannot be protected
// is written as "" and its site/database named in unprotected.
QString strHostsText(const QVector<typZ39Host> &hosts, QStringList *unprotected = nullptr);
QString strFavorLine(const typSearchSet &set);

// --- Reserved characters ------------------------------------------------

// The reserved character the value holds ("/", ",", "=", "@", a line break
// shown as "换行", or "[" at the start when leadingBracket), "" when none.
QString strReservedIn(const QString &value, bool leadingBracket = false);
// "E<field>中不能含有字符“x”。" for the first offending one of a field, "" when none.
QString strReservedMessage(const QString &fieldCaption, const QString &value,
                           bool leadingBracket = false);
// The first refusal of a site name or of a database's fields, "".
QString strSiteRefusal(const QString &siteName);
QString strDatabaseRefusal(const typZ39Db &db);

// --- Writers --------------------------------------------------------------

// Z3950.ini written whole; 0, or -1 after the failure was said (the file
// unchanged, as when a password cannot be protected).
int intWriteZ3950Hosts(const QVector<typZ39Host> &hosts);
// Z3950Favor.ini written whole from the sets 1..n.
int intWriteZ3950Favor(const QVector<typSearchSet> &sets);
// One favourite line appended; the file is cut back to its old length on
// a failure.
int intAppendZ3950Favor(const QString &line);

// --- Site and favourite operations ----------------------------------------

// Whether a favourite names the site, or the database of the site.
bool blnFavorNamesSite(const QString &site);
bool blnFavorNamesDatabase(const QString &site, const QString &db);

// A new site with its first database, at the end: 0, or -1 (refused or the
// write failed; said).
int intAddSite(const typZ39Host &site);
// A new database at the end of a site.
int intAddDatabase(int host, const typZ39Db &db);
// Before the edit dialog of a site (db < 0) or of a database opens: the
// warning that a favourite names it, so that the worker knows before
// renaming; true when it was shown.
bool blnWarnFavorBeforeEdit(int host, int db = -1);
// A site renamed, a database changed, written (the warning came before the
// edit dialog).
int intModifySite(int host, const QString &name);
int intModifyDatabase(int host, int db, const typZ39Db &values);
// Refused when a favourite names it; asks first; the only database of a
// site takes the site with it. The table is read again afterwards.
int intDeleteSite(int host);
int intDeleteDatabase(int host, int db);

// The item list of a favourite: "$$$", "###", then site "/" db of each
// chosen database in the order given.
QString strFavorItems(bool mainLib, bool asordLib, const QStringList &siteDbs);
// Appends name=items (every "=" removed from the name); an empty name or
// empty items do nothing (1). 0 after the favourites were read again.
int intAddFavor(const QString &name, const QString &items);
// Deletes favourite n (1-based) after asking; 0 after the favourites were
// read again, 1 when not confirmed, -1 on failure.
int intDeleteFavor(int n);

// Entry 0 of the chosen targets, in the order given (tree order): its
// items "$$$", "###" and, per database, the site index in two digits
// followed by the database index.
struct ChosenDb {
  int host = 0;
  int db = 0;
};
void subFillImmediateSet(bool mainLib, bool asordLib, const QVector<ChosenDb> &dbs);
// The set named so among the favourites, 0 when none (entry 0 is not searched
// by name).
int intFavorByName(const QString &name);

// The joined target addresses of a set ("" without targets).
QString strSetSearchAddr(const typSearchSet &set);

}  // namespace orvelt::z39
