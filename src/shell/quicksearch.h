#pragma once
// The quick search of the main toolbar: one search path, one text, every
// search a prefix match, the hits in the shared result list of load mode 0.

#include <QString>

#include "search/core/quicksearch.h"

namespace orvelt::shell {

// More record numbers than this are refused.
inline constexpr int kQuickSearchHitLimit = 30000;

// The caption of the window a quick search opens.
QString strQuickSearchTitle();

}  // namespace orvelt::shell

// Searches the path's code for the typed text (the cell of the text box).
// -1 when nothing was searched (no path, nothing left of the text), the
// query failed (reported) or found more than the limit (said); otherwise
// the number of hits, with g_strSQL the statement, g_varResultList its
// record numbers and g_arrHitList their summary rows. Opens no window.
short intQuickSearch(const QString &code, const QString &typed);
