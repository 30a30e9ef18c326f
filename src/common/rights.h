#pragma once
// Right checks, the operation log and the worker's workload counters.

#include <QString>

// Mode 0: granted when the worker's rights hold the code; 4: always; 5: the
// worker's code2 flag, never a message. The worker "ROOT" passes every mode.
// A refusal shows "ECM504" with the code when showRefusal is set.
bool blnCheckRight(const QString &rightCode, short mode = 0, bool showRefusal = true);

// One row of the operation log through xt_log_detl, with the session's worker,
// workstation and location name. 0, or -1 with the last-error record filled;
// the failure is not reported here.
int intWriteOperLog(const QString &logType, const QString &marcNo = {},
                    const QString &accessionNo = {}, const QString &certNo = {},
                    const QString &data1 = {}, const QString &data2 = {},
                    const QString &data3 = {});

// Adds titles (kind), copies (volume) and money (amount) to the worker's
// counters of a job through XT_wkr_job_qty. 0, or -1 as intWriteOperLog.
int intAddWorkerJobQty(const QString &jobType, int kind, int volume, double amount);
