/*
 * Checks passwords against the policy, recognises the stored forms and changes a worker's
 * password. The policy is a string read afresh from parameter 73: four flag characters, then the
 * minimum length. Both storing and comparing go through strPasswordFormText, so the two sides
 * agree on upper-casing; a change there would stop stored passwords from matching.
 * blnChangePassword checks policy and confirmation first, then makes the stored form and updates
 * the row in a transaction.
 */
#include "shell/passwordpolicy.h"

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/md5.h"
#include "common/messages.h"
#include "platform/dbconnection.h"
#include "platform/passwordhash.h"

namespace {

QString policy() {
  return varGetSysPara(73).toString();
}

// A policy too short to have this position reads as a flag that is not set.
bool flag(const QString &p, int position) {
  return p.size() > position && p[position] == u'1';
}

// The minimum length from the fifth character on; false when it is not a
// whole number.
bool minimumLength(const QString &p, int *n) {
  // For "10108" the text from index 4 is "8", so n is 8. A policy of only four characters leaves
  // nothing to convert: n is 0 and the result false.
  bool ok = false;
  *n = p.mid(4).toInt(&ok);
  return ok && *n >= 0;
}

}  // namespace

bool blnNoPwdPolicy() {
  const QString p = policy();
  return p.isEmpty() || p == QLatin1String("00000");
}

bool blnCheckPwdPolicy(const QString &password) {
  if (blnNoPwdPolicy()) return true;
  const QString p = policy();
  int n = 0;
  if (!minimumLength(p, &n)) {
    intShowMsg(QStringLiteral("E口令策略（系统参数73）“%1”没有有效的最小长度。").arg(p));
    return false;
  }
  if (password.size() < n) return false;
  bool upper = false, lower = false, digit = false, symbol = false;
  // Only ASCII letters and digits have classes of their own; a blank or a Chinese character counts
  // as a symbol.
  for (const QChar c : password) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z')
      upper = true;
    else if (u >= u'a' && u <= u'z')
      lower = true;
    else if (u >= u'0' && u <= u'9')
      digit = true;
    else
      symbol = true;
  }
  // Policy "10108" asks for both cases and a digit in at least 8 characters: "Abcdefg1" passes,
  // "abcdefg1" fails here.
  if (flag(p, 0) && !(upper && lower)) return false;
  if (flag(p, 1) && !(upper || lower)) return false;
  if (flag(p, 2) && !digit) return false;
  if (flag(p, 3) && !symbol) return false;
  return true;
}

QString strPwdPolicyText() {
  if (blnNoPwdPolicy()) return {};
  const QString p = policy();
  int n = 0;
  minimumLength(p, &n);
  QString text = QStringLiteral("长度不少于") + QString::number(n) + QStringLiteral("位");
  if (p.left(4) == QLatin1String("0000")) return text;
  text += QStringLiteral(",包含");
  QString classes;
  // No separator stands between the first two classes, as together they read as one phrase, 大小写字母.
  // Policy "10108" gives 长度不少于8位,包含大小写、数字.
  if (flag(p, 0)) classes += QStringLiteral("大小写");
  if (flag(p, 1)) classes += QStringLiteral("字母");
  if (flag(p, 2))
    classes += (classes.isEmpty() ? QString() : QStringLiteral("、")) + QStringLiteral("数字");
  if (flag(p, 3))
    classes += (classes.isEmpty() ? QString() : QStringLiteral("、")) + QStringLiteral("符号");
  return text + classes;
}

QString strPasswordFormText(const QString &password) {
  return blnNoPwdPolicy() ? password.toUpper() : password;
}

QString strStoredPasswordForm(const QString &password) {
  return orvelt::strPasswordHash(strPasswordFormText(password));
}

StoredPasswordKind storedPasswordKind(const QString &stored) {
  // A hash is recognised first, so parameter 74 decides only about values that are not hashes.
  if (orvelt::blnIsPasswordHash(stored)) return StoredPasswordKind::Hash;
  if (varGetSysPara(74).toString() != QLatin1String("1") || stored.size() != 32)
    return StoredPasswordKind::Plain;
  for (const QChar c : stored) {
    const char16_t u = c.unicode();
    if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
      return StoredPasswordKind::Plain;
  }
  return StoredPasswordKind::Md5;
}

bool blnStoredPasswordMatches(const QString &typed, const QString &stored) {
  const QString text = strPasswordFormText(typed);
  switch (storedPasswordKind(stored)) {
    case StoredPasswordKind::Hash:
      return orvelt::blnPasswordHashMatches(text, stored);
    case StoredPasswordKind::Md5: {
      clsMD5Chi md5;
      // The digest's hexadecimal digits may be stored in either case, as storedPasswordKind
      // accepts both.
      return md5.Md5_String_Calc(text).compare(stored, Qt::CaseInsensitive) == 0;
    }
    case StoredPasswordKind::Plain:
      break;
  }
  // Without a policy the typed text is already upper-cased, so the stored side is raised too and
  // case does not matter.
  return blnNoPwdPolicy() ? text == stored.toUpper() : text == stored;
}

bool blnChangePassword(const QString &workerNo, const QString &newPassword,
                       const QString &confirmation) {
  // Blanks around a password are never stored, so they must not help it
  // pass the policy or the confirmation either.
  const QString p = newPassword.trimmed();
  if (!blnCheckPwdPolicy(p)) {
    intShowMsg(QStringLiteral("E密码") + strPwdPolicyText());
    return false;
  }
  if (confirmation.trimmed() != p) {
    intShowMsg(QStringLiteral("ECM510"));
    return false;
  }
  const QString w = workerNo.trimmed().toUpper();
  const QString stored = strStoredPasswordForm(p);
  if (stored.isEmpty()) {
    intShowMsg(QStringLiteral("E口令无法加密保存，没有修改。"));
    return false;
  }
  auto *conn = LIB_DB_Connection();
  // The new password goes as a bound value: what the error reporter logs
  // never holds it.
  g_strSQL =
      QStringLiteral(" UPDATE lib_worker SET password=:PASSWORD WHERE wkr_no=") + strSqlQuote(w);
  // The choice below between reporting an error and saying that the worker does not exist reads
  // g_intErrKind, so nothing may be left in it from earlier work.
  LIB_DB_ClearError();
  qint64 affected = 0;
  bool ok = false;
  if (!conn) {
    g_intErrKind = ErrExecute;
    g_strErrText = QStringLiteral("ORA-03114: not connected to ORACLE");
    g_strErrRoutine = QStringLiteral("blnChangePassword");
  } else {
    DbTransaction tx;
    ok = tx.begun() &&
         conn->execute(QStringLiteral("UPDATE lib_worker SET password=") + conn->placeholder(1) +
                           QStringLiteral(" WHERE wkr_no=") + conn->placeholder(2),
                       {stored, w}, &affected);
    // Exactly one row must have changed; with none or several the update is rolled back and counts
    // as failed.
    if (ok && affected == 1) {
      // A failed commit has kept the old password: not a change.
      ok = tx.commit() == 0;
    } else if (tx.begun()) {
      if (!ok) {
        // The connection's error is copied before the rollback, which is another operation on the
        // same connection.
        g_intErrKind = ErrExecute;
        g_lngErrNo = conn->lastError().oraNo;
        g_strErrText = conn->lastError().text;
        g_strErrRoutine = QStringLiteral("blnChangePassword");
      }
      tx.rollback();
    }
  }
  if (!ok || affected != 1) {
    g_intDbRet = -1;
    if (g_intErrKind != ErrNone)
      LIB_ReportError();
    else
      intShowMsg(QStringLiteral("E修改登录口令失败：工作人员") + w + QStringLiteral("不存在。"));
    return false;
  }
  g_intDbRet = 0;
  intShowMsg(QStringLiteral("I成功修改登录口令！"));
  return true;
}
