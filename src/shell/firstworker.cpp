/*
 * Makes sure a new database has an administrator before anyone can log in. An empty lib_worker
 * leads to a password from the caller, the environment or two hidden prompts, which must pass
 * strFirstPasswordTrouble before it is converted to its stored form. The worker and its right are
 * then inserted in one transaction. A refusal or cancelled prompt gives kFirstWorkerRefused, a
 * failure gives -1, and in both cases nothing has been committed.
 */
#include "shell/firstworker.h"

#include "common/db.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "platform/dbconnection.h"
#include "platform/prompter.h"
#include "shell/passwordpolicy.h"

namespace orvelt::shell {

// Walks from the end so that removeAt does not shift entries still to be visited. Every occurrence
// is removed and the last non-empty one wins: from "--admin-password=a", "x", "--admin-password=b"
// it returns "b" and leaves only "x".
QString takeAdminPasswordOption(QStringList &arguments) {
  QString value;
  const QString option = QLatin1String(kAdminPasswordOption);
  for (qsizetype i = arguments.size() - 1; i >= 0; --i) {
    if (arguments[i].startsWith(option)) {
      if (value.isEmpty()) value = arguments[i].mid(option.size());
      arguments.removeAt(i);
    }
  }
  return value;
}

QString strFirstPasswordTrouble(const QString &password) {
  if (password.isEmpty()) return QStringLiteral("口令不能为空");
  if (password.size() > kLoginPasswordLength)
    return QStringLiteral("口令最长%1个字符（登录窗口只能输入%1个字符）").arg(kLoginPasswordLength);
  // Checked by character category, so a tab or line break inside the password is refused, while an
  // inner space is allowed.
  for (const QChar c : password)
    if (!c.isPrint() && c != u' ') return QStringLiteral("口令不能包含控制字符");
  if (!blnCheckPwdPolicy(password)) return QStringLiteral("口令须") + strPwdPolicyText();
  return {};
}

int intEnsureFirstWorker(const QString &givenPassword) {
  typSelectResult r;
  g_strSQL = QStringLiteral("SELECT count(*) FROM lib_worker");
  if (LIB_DB_Select(g_strSQL, r) < 0) {
    LIB_ReportError();
    return -1;
  }
  if (r.text(0, 0).toInt() > 0) return 0;

  QString password = givenPassword.trimmed();
  // A given password of blanks only counts as none, so the environment is tried next; only when
  // both are empty does the prompt loop run.
  if (password.isEmpty()) password = qEnvironmentVariable(kAdminPasswordVariable).trimmed();
  const bool unattended = !password.isEmpty();
  const QString title = QStringLiteral("新数据库");
  const QString rule = blnNoPwdPolicy()
                           ? QString()
                           : QStringLiteral("（") + strPwdPolicyText() + QStringLiteral("）");
  auto refused = [](const QString &trouble) {
    intShowMsg(QStringLiteral("E系统管理员口令不符合要求：") + trouble + QStringLiteral("。"));
  };
  if (unattended) {
    const QString trouble = strFirstPasswordTrouble(password);
    if (!trouble.isEmpty()) {
      refused(trouble);
      return kFirstWorkerRefused;
    }
  }
  // Each round asks for the password and then its repetition. A refused password or a mismatch
  // starts again at the first prompt; cancelling either prompt clears ok and ends the start-up.
  // Only two equal entries leave through the break.
  while (!unattended) {
    bool ok = false;
    password =
        prompter()
            .askSecret(title,
                       QStringLiteral("请设置系统管理员 ROOT 的口令") + rule + QStringLiteral("："),
                       &ok)
            .trimmed();
    // A password the policy refuses is said at once, before it is typed again.
    const QString trouble = ok ? strFirstPasswordTrouble(password) : QString();
    if (ok && !trouble.isEmpty()) {
      refused(trouble);
      continue;
    }
    QString again;
    if (ok)
      again = prompter()
                  .askSecret(title, QStringLiteral("请再次输入系统管理员 ROOT 的口令："), &ok)
                  .trimmed();
    if (!ok) {
      intShowMsg(QStringLiteral("E没有设置系统管理员口令，程序结束。"));
      return kFirstWorkerRefused;
    }
    if (again == password) break;
    intShowMsg(QStringLiteral("ECM510"));
  }

  auto *conn = LIB_DB_Connection();
  if (!conn) return -1;
  const QString stored = strStoredPasswordForm(password);
  if (stored.isEmpty()) {
    intShowMsg(QStringLiteral("E口令无法加密保存，程序结束。"));
    return -1;
  }
  // This text is not what runs: the statement is built again below with bound values. Here the
  // password appears only as :PASSWORD, so neither it nor its stored form gets into g_strSQL.
  g_strSQL = QStringLiteral(
      "INSERT INTO lib_worker (wkr_no, wkr_name, password, catalog_level) VALUES "
      "('ROOT', '系统管理员', :PASSWORD, '9')");
  // The worker and its right go together: without the transaction the
  // first could be stored alone, and a failed commit is no administrator.
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return -1;
  }
  // The highest cataloguing level: the save refuses every record to a
  // worker without one, and the administrator is the suite's only worker
  // until it makes others.
  const bool ok =
      conn->execute(QStringLiteral("INSERT INTO lib_worker (wkr_no, wkr_name, password, wkr_flag, "
                                   "code2, catalog_level) VALUES ('ROOT', ") +
                        conn->placeholder(1) + QStringLiteral(", ") + conn->placeholder(2) +
                        QStringLiteral(", '1', '0', '9')"),
                    {QStringLiteral("系统管理员"), stored}) &&
      conn->execute(
          QStringLiteral("INSERT INTO user_auth_lst (wkr_no, modu_code) VALUES ('ROOT', '2000')"));
  if (!ok) {
    // The connection's error is read before the rollback uses the same connection.
    g_intErrKind = ErrExecute;
    g_lngErrNo = conn->lastError().oraNo;
    g_strErrText = conn->lastError().text;
    g_strErrRoutine = QStringLiteral("intEnsureFirstWorker");
    tx.rollback();
    LIB_ReportError();
    return -1;
  }
  if (tx.commit() < 0) {
    LIB_ReportError();
    return -1;
  }
  return 0;
}

}  // namespace orvelt::shell
