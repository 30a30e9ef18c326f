#pragma once
// The login check: lock-out after wrong passwords, the password comparison,
// the workstation and its location, branch, rights and locations. A check
// fills an attempt; the session takes it only when the whole login has
// succeeded (subApplyLogin).

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "common/dbresult.h"

// Session values beyond common/session.h.
extern QString g_strWorkerPwd;  // lib_worker.password as stored (after the login's upgrade)
extern QString g_strWorkerEmail;
extern QString g_strWorkerTele;
extern int g_intTsMode;        // 1: the workstation is the terminal client's name
extern QString g_strBranchId;  // location_lst.branch_id, with parameter 47 = "1"
extern typSelectResult g_arrWorkerLocations;
// The command-line text after the program path, words joined by one blank.
extern QString g_strCommandLine;

namespace orvelt::shell {

struct LoginAttempt {
  QString workerNo;
  QString storedPassword;
  QString email;
  QString tele;
  QString catalogLevel;
  bool code2 = false;
  int tsMode = 0;
  QString workstation;
  QString location;
  QString branchId;
  typSelectResult rights;
  typSelectResult locations;
};

// Steps a caller puts into a check: afterLockoutRead runs between the
// lock-out row's read and the wrong-password count (tests put a concurrent
// workstation there).
struct LoginCheckHooks {
  std::function<void()> afterLockoutRead;
};

// Whether the worker may hold right `code`, judged on the attempt's worker
// and rights with the refusal message; the session is left as it was.
bool blnAttemptHasRight(const LoginAttempt &attempt, const QString &code);

}  // namespace orvelt::shell

// Words of g_strCommandLine split at blanks and tabs: element 0 empty,
// elements 1..N the first N (at most maxWords) words.
QStringList varSplitCommandLine(int maxWords = 10);
QStringList varSplitCommandLine(const QString &text, int maxWords);

QString strGetComputerName();
// The terminal client's name (environment variable CLIENTNAME), full-width
// characters made half-width; empty when not set.
QString strGetTsClientName();

// 0: the worker may log in, and *attempt holds the values the session
// takes; -1 refused or failed, with the message shown. The session is not
// changed.
int intCheckLogin(const QString &workerNo, const QString &password,
                  orvelt::shell::LoginAttempt *attempt,
                  const orvelt::shell::LoginCheckHooks &hooks = {});
// The form without an attempt commits the session at once (the stand-alone
// dialogs, and callers with no later test of their own).
int intCheckLogin(const QString &workerNo, const QString &password,
                  const orvelt::shell::LoginCheckHooks &hooks = {});

void subApplyLogin(const orvelt::shell::LoginAttempt &attempt);
