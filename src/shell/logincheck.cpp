/*
 * Decides whether a worker may log in and gathers the values a session needs into a LoginAttempt.
 * intCheckLogin goes through the parameters, the workstation name, the lock-out row in login_log,
 * the worker row and password, then location, branch, rights and locations, and returns -1 at the
 * first step that fails. subApplyLogin then copies the attempt into the session globals; the
 * overload without an attempt does this itself. SessionSwap lends an attempt's values to those
 * globals where a called function reads them from there. Changes to login_log and an upgraded
 * password are written during the check, so a refusal in a later step does not undo them.
 */
#include "shell/logincheck.h"

#include <QDateTime>
#include <QSysInfo>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/session.h"
#include "platform/dbconnection.h"
#include "shell/passwordpolicy.h"

QString g_strWorkerPwd;
QString g_strWorkerEmail;
QString g_strWorkerTele;
int g_intTsMode = 0;
QString g_strBranchId;
typSelectResult g_arrWorkerLocations;
QString g_strCommandLine;

namespace orvelt::shell {

namespace {

// Session values that the right check and the operation log read, put in
// place for one call and restored after it.
class SessionSwap {
 public:
  // The initializer list copies the globals before the body overwrites them, so the members must
  // stay initialized there. A null `rights` leaves the current g_arrRights in force.
  SessionSwap(const QString &worker, const QString &workstation, const QString &location,
              const typSelectResult *rights)
      : m_worker(g_strWorkerNo),
        m_workstation(g_strWorkstation),
        m_location(g_strLocation),
        m_rights(g_arrRights) {
    g_strWorkerNo = worker;
    g_strWorkstation = workstation;
    g_strLocation = location;
    if (rights) g_arrRights = *rights;
  }
  // Runs on whatever path leaves the caller's scope, so the swap has to be a named local that
  // outlives the call it serves.
  ~SessionSwap() {
    g_strWorkerNo = m_worker;
    g_strWorkstation = m_workstation;
    g_strLocation = m_location;
    g_arrRights = m_rights;
  }

 private:
  QString m_worker, m_workstation, m_location;
  typSelectResult m_rights;
};

// A whole number of a system parameter; absent or empty counts as 0.
bool paramInt(short number, int *value) {
  const QString text = varGetSysPara(number).toString().trimmed();
  *value = 0;
  // The value is already 0 here. A missing parameter 70 thus turns the lock-out off, and a missing
  // 71 means wrong passwords are counted without ever locking.
  if (text.isEmpty()) return true;
  bool ok = false;
  *value = text.toInt(&ok);
  // Text such as "1.5" or "30 min" ends here, and intCheckLogin then stops before it reads
  // anything about the worker.
  if (!ok) {
    intShowMsg(QStringLiteral("E系统参数%1的值“%2”不是整数。").arg(number).arg(text));
    return false;
  }
  return true;
}

// False means a negative return code, already reported. Finding no rows has to be tested
// separately through lngRecordCount.
bool runSelect(const DbStatement &st, typSelectResult &result) {
  g_intDbRet = LIB_DB_Select(st, result);
  if (g_intDbRet < 0) LIB_ReportError();
  return g_intDbRet >= 0;
}

// Takes the statement by value, so callers may pass a temporary or a const one such as `count`
// below.
bool runExecute(DbStatement st) {
  g_intDbRet = LIB_DB_Run(st);
  if (g_intDbRet < 0) LIB_ReportError();
  return g_intDbRet >= 0;
}

// A statement of the text, then the value, then the rest.
DbStatement withValue(QStringView sql, const QString &value, QStringView rest = {}) {
  // The value goes in through text(), apart from the SQL pieces. A bracket opened in `sql` must be
  // closed in `rest`, as the insert into login_log does with ",1)".
  DbStatement st = DbStatement::sql(sql);
  st.text(value).append(rest);
  return st;
}

void logWrongPassword(const QString &worker, const QString &workstation) {
  // The session may still be empty or belong to another worker, so the entry is written under the
  // attempted one. The location is blank because it is looked up after the password has matched.
  SessionSwap swap(worker, workstation, QString(), nullptr);
  intWriteOperLog(QStringLiteral("60042"), {}, {}, {}, QStringLiteral("编目"),
                  QStringLiteral("密码输入错误,登录失败"));
}

// A password still kept in an older form (plain, or an MD5 digest) is kept
// salted and slow from its first good login on. Only the value just read
// is replaced: a password changed meanwhile elsewhere stays. When the
// update fails the old form stays and the next login tries again.
QString upgradedStoredPassword(const QString &worker, const QString &typed,
                               const QString &stored) {
  if (stored.isEmpty() || storedPasswordKind(stored) == StoredPasswordKind::Hash) return stored;
  auto *conn = LIB_DB_Connection();
  const QString upgraded = strStoredPasswordForm(typed);
  if (!conn || upgraded.isEmpty()) return stored;
  qint64 affected = 0;
  // The order of the values must follow the placeholder numbers: new form, worker, old form. The
  // old form in the WHERE clause makes the update hit 0 rows when the password was changed after
  // it was read, and `affected` shows that.
  if (!conn->execute(QStringLiteral("UPDATE lib_worker SET password=") + conn->placeholder(1) +
                         QStringLiteral(" WHERE wkr_no=") + conn->placeholder(2) +
                         QStringLiteral(" AND password=") + conn->placeholder(3),
                     {upgraded, worker, stored}, &affected) ||
      affected != 1)
    return stored;
  return upgraded;
}

}  // namespace

bool blnAttemptHasRight(const LoginAttempt &attempt, const QString &code) {
  SessionSwap swap(attempt.workerNo, attempt.workstation, attempt.location, &attempt.rights);
  // The result is worked out before `swap` is destroyed, so the check still sees the attempt's
  // values.
  return blnCheckRight(code, 0, true);
}

}  // namespace orvelt::shell

using namespace orvelt::shell;

QStringList varSplitCommandLine(const QString &text, int maxWords) {
  // The empty element 0 makes real words start at index 1: " -t  x" gives {"", "-t", "x"}, and
  // blank text gives {""}.
  QStringList words{QString()};
  bool inWord = false;
  for (const QChar c : text) {
    if (c == u' ' || c == u'\t') {
      inWord = false;
      continue;
    }
    if (!inWord) {
      // Tested only where a word starts, so the last permitted word is still read to its end. The
      // -1 leaves out element 0.
      if (words.size() - 1 >= maxWords) break;
      words.append(QString());
      inWord = true;
    }
    words.last().append(c);
  }
  return words;
}

QStringList varSplitCommandLine(int maxWords) {
  return varSplitCommandLine(g_strCommandLine, maxWords);
}

QString strGetComputerName() {
  return QSysInfo::machineHostName();
}

QString strGetTsClientName() {
  QString name = qEnvironmentVariable("CLIENTNAME");
  // Full-width forms lie 0xFEE0 above their ASCII counterparts: U+FF21 becomes 0x41, "A". The
  // ideographic space U+3000 lies outside that block and needs its own case.
  for (QChar &c : name) {
    if (c.unicode() == 0x3000)
      c = u' ';
    else if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
      c = QChar(c.unicode() - 0xFEE0);
  }
  return name;
}

int intCheckLogin(const QString &workerNo, const QString &password, LoginAttempt *out,
                  const LoginCheckHooks &hooks) {
  LoginAttempt a;
  int minutes = 0, limit = 0;
  if (!paramInt(70, &minutes) || !paramInt(71, &limit)) return -1;
  a.workerNo = workerNo;

  const QStringList words = varSplitCommandLine();
  if (words.size() > 1 && words[1] == QLatin1String("-t")) {
    a.tsMode = 1;
    a.workstation = strGetTsClientName().trimmed().toUpper();
  } else {
    // Upper case, because the names from LOCA_COMP_LST are upper-cased before they are compared
    // with it.
    a.workstation = strGetComputerName().toUpper();
  }

  bool hasRow = false;
  if (minutes >= 1) {
    typSelectResult r;
    if (LIB_DB_Select(withValue(u"SELECT error_count, limit_login_time FROM login_log WHERE "
                                u"wkr_no=",
                                workerNo),
                      r) < 0) {
      // With `minutes` at 0, a wrong password is not counted further down and a good one does not
      // delete the row.
      LIB_DB_ClearError();
      minutes = 0;  // the lock-out cannot be read: this attempt goes without it
    } else if (r.lngRecordCount > 0) {
      hasRow = true;
      const QString lockTime = r.text(1, 0).trimmed();
      // A row without a lock time only carries the count of earlier wrong passwords.
      if (!lockTime.isEmpty()) {
        const QDateTime locked =
            QDateTime::fromString(lockTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString unlock =
            locked.addSecs(qint64(minutes) * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString now = varGetSysValue(9).toString();
        // Compares text, which follows time order because both sides run from year to second at
        // fixed width. Locked at 10:00:00 for 30 minutes, 10:29:59 is refused and 10:30:00 goes
        // on.
        if (now < unlock) {
          intShowMsg(QStringLiteral("E账号被限制登录，请在 ") + unlock.right(8) +
                     QStringLiteral(" 之后重试"));
          return -1;
        }
        // The lock has run out. Dropping the row restarts the count, and clearing hasRow makes the
        // next wrong password insert a row with 1 instead of updating a missing one.
        if (!runExecute(withValue(u"delete from login_log WHERE wkr_no=", workerNo))) return -1;
        hasRow = false;
      }
    }
  }
  if (hooks.afterLockoutRead) hooks.afterLockoutRead();

  typSelectResult w;
  if (!runSelect(withValue(u"SELECT password, wkr_flag, code2,wkr_email, wkr_tele, catalog_level "
                           u"FROM LIB_WORKER WHERE wkr_no=",
                           workerNo),
                 w))
    return -1;
  if (w.lngRecordCount < 1) {
    intShowMsg(QStringLiteral("ECM500"));
    return -1;
  }
  // Results are read as text(column, row), both from 0. This refusal comes before the password
  // comparison, so it adds nothing to the count.
  if (w.text(1, 0) == QLatin1String("0")) {
    intShowMsg(QStringLiteral("ECM501"));
    return -1;
  }
  const QString stored = w.text(0, 0);

  if (!blnStoredPasswordMatches(password, stored)) {
    if (minutes < 1) {
      intShowMsg(QStringLiteral("ECM502"));
      return -1;
    }
    // Count first, then decide on the count the database holds now, so that
    // wrong passwords from several workstations at once still lock.
    const DbStatement count =
        hasRow
            ? withValue(u"update login_log set error_count=error_count+1  where wkr_no=", workerNo)
            : withValue(u"insert into login_log(wkr_no,error_count) values(", workerNo, u",1)");
    if (!runExecute(count)) return -1;
    typSelectResult c;
    if (!runSelect(withValue(u"SELECT error_count FROM login_log WHERE wkr_no=", workerNo), c))
      return -1;
    // With a limit of 3, the third wrong password reads back 3 and sets the lock time; the first
    // two only get the ordinary refusal.
    const int now = c.lngRecordCount > 0 ? c.text(0, 0).toInt() : 0;
    if (limit >= 1 && now >= limit) {
      if (!runExecute(withValue(QStringLiteral("update login_log set limit_login_time=") +
                                    strSqlServerNow() + QStringLiteral(" where wkr_no="),
                                workerNo)))
        return -1;
      orvelt::shell::logWrongPassword(a.workerNo, a.workstation);
      intShowMsg(QStringLiteral("E密码输入错误过多，账号被限制登录") + QString::number(minutes) +
                 QStringLiteral("分钟"));
      return -1;
    }
    orvelt::shell::logWrongPassword(a.workerNo, a.workstation);
    intShowMsg(QStringLiteral("ECM502"));
    return -1;
  }

  // A good password clears the count even if the workstation is refused below.
  if (minutes >= 1 && hasRow &&
      !runExecute(withValue(u"delete from login_log where wkr_no=", workerNo)))
    return -1;
  a.storedPassword = orvelt::shell::upgradedStoredPassword(workerNo, password, stored);
  a.code2 = w.text(2, 0) == QLatin1String("1");
  a.email = w.text(3, 0);
  a.tele = w.text(4, 0);
  a.catalogLevel = w.text(5, 0);

  typSelectResult l;
  if (!runSelect(withValue(u" SELECT loca_comp_lst.comp_name, loca_comp_lst.location FROM "
                           u"USER_COMP_LST,LOCA_COMP_LST  WHERE user_comp_lst.wkr_no=",
                           workerNo, u" AND user_comp_lst.comp_name=loca_comp_lst.comp_name"),
                 l))
    return -1;
  // The first row that matches the workstation gives the location. ROOT may log in without a match
  // and then gets location 99999.
  bool found = false;
  for (int i = 0; i < l.lngRecordCount; ++i) {
    if (l.text(0, i).toUpper() == a.workstation) {
      a.location = l.text(1, i);
      found = true;
      break;
    }
  }
  const bool root = a.workerNo == QLatin1String("ROOT");
  if (!found && !root) {
    intShowMsg(QStringLiteral("ECM503"));
    return -1;
  }
  if (a.location.isEmpty() && root) a.location = QStringLiteral("99999");

  if (varGetSysPara(47).toString() == QLatin1String("1")) {
    typSelectResult b;
    if (!runSelect(withValue(u"select branch_id from location_lst where location=", a.location), b))
      return -1;
    // The branch stays empty when parameter 47 is not "1" or the location has no row.
    if (b.lngRecordCount > 0) a.branchId = b.text(0, 0);
  }
  if (!runSelect(withValue(u"SELECT user_auth_lst.modu_code FROM user_auth_lst WHERE "
                           u"user_auth_lst.wkr_no = ",
                           workerNo),
                 a.rights))
    return -1;
  if (!runSelect(withValue(u"SELECT location FROM user_location WHERE wkr_no = ", workerNo),
                 a.locations))
    return -1;
  // Written only after all steps have succeeded, so on -1 the caller's attempt keeps its old
  // contents.
  if (out) *out = a;
  return 0;
}

int intCheckLogin(const QString &workerNo, const QString &password, const LoginCheckHooks &hooks) {
  LoginAttempt a;
  if (intCheckLogin(workerNo, password, &a, hooks) < 0) return -1;
  subApplyLogin(a);
  return 0;
}

// Copies without checking, so call it only with an attempt for which intCheckLogin returned 0; a
// default one would blank the session.
void subApplyLogin(const LoginAttempt &a) {
  g_strWorkerNo = a.workerNo;
  g_strWorkerPwd = a.storedPassword;
  g_strWorkerEmail = a.email;
  g_strWorkerTele = a.tele;
  g_strCatalogLevel = a.catalogLevel;
  g_blnWorkerCode2 = a.code2;
  g_intTsMode = a.tsMode;
  g_strWorkstation = a.workstation;
  g_strLocation = a.location;
  g_strBranchId = a.branchId;
  g_arrRights = a.rights;
  g_arrWorkerLocations = a.locations;
}
