#pragma once
// The hit list (marc/hitlist.h) of record numbers already read, such as a
// search's capped hits.

#include <QStringList>

class DbStatement;

// The rows subLoadHitList gives, for these numbers handed to the database
// as one bound value rather than as the search run again: the plan reads
// the summary rows by their key however many rows the planner expects the
// search to give. Rows come in record-number order; g_strSQL is set to the
// statement only when it fails.
void subLoadHitListOf(const QStringList &marcNos, int kind);
// The statement subLoadHitListOf runs on the open connection's backend.
DbStatement hitListStatement(const QStringList &marcNos, int kind);
