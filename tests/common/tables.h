#pragma once
// Builds a select result by hand, in the layout the database layer gives.

#include <initializer_list>

#include "common/dbresult.h"

namespace orvelt::test {

inline typSelectResult table(std::initializer_list<const char *> names,
                             std::initializer_list<std::initializer_list<const char *>> rows) {
  typSelectResult t;
  t.intFieldCount = int(names.size());
  t.lngRecordCount = int(rows.size());
  for (const char *n : names) t.arrCell.append({QString::fromUtf8(n), DbTypeText});
  for (const auto &row : rows) {
    int f = 0;
    for (const char *v : row) t.arrCell[f++].append(QString::fromUtf8(v));
  }
  return t;
}

}  // namespace orvelt::test
