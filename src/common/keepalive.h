#pragma once
// The keep-alive query of the main window's timer.

// Runs " SELECT 1 from dual " into a result of its own and reports nothing.
// It may run while an operation yields between its failure and the report,
// so the shared statement text, result code and last-error record are put
// back as they were: the operation still reports its own failure. Returns
// the query's result (0 or -1).
int intKeepAliveQuery();
