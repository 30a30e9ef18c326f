#pragma once
// The quick search's statement: one search path, one typed text, a prefix
// match. The main window's quick search and the bibliographic data export
// both search this way; they differ in two rules, which the caller names.

#include <QString>

#include "search/core/seekstatement.h"

namespace orvelt::search {

struct QuickSearchRules {
  // Under 05 the key's other-length ISBN form is searched too.
  bool isbnOtherForm = true;
  // Blanks next to double-byte characters are dropped on every path; off,
  // the paths 91 to 93 (call numbers, accession numbers, barcodes) keep
  // theirs, as the book search's key preparation does.
  bool trimBlanksOnNumberPaths = false;
};

// The main window's quick search.
inline constexpr QuickSearchRules kMainQuickSearch{true, false};
// The bibliographic data export's.
inline constexpr QuickSearchRules kExportQuickSearch{false, true};

// The key of the typed text under the path's code: upper-cased, trimmed,
// normalised for a normalised index group, cut to the index key length in
// GBK bytes. "" when nothing is left to search for.
QString strQuickSearchKey(const QString &typed, const QString &code, const QuickSearchRules &rules);

// The key and the statement of record numbers that finds it: call numbers
// (91), accession numbers (92), barcodes (93), or the index group of the
// code. Both empty when nothing is left to search for. A "%" or "_" typed
// keeps its meaning; every literal is one of the connected database.
struct QuickSearchStatement {
  QString key;
  QString sql;
};
QuickSearchStatement quickSearchStatement(const QString &code, const QString &typed,
                                          const SqlLiteralStyle &style,
                                          const QuickSearchRules &rules = kMainQuickSearch);

}  // namespace orvelt::search
