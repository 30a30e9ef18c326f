#pragma once
// The match operators of the search dialogs and the pattern each makes of a
// key. A row's position is the list position in every operator list.

#include <QString>

#include <array>

struct typMatchOper {
  const char16_t *strCaption;
  const char16_t *strSqlOp;
};

// 0 前方匹配, 1 任意匹配, 2 完全匹配, 3 大于等于, 4 小于等于. The common
// search offers the first three.
extern const std::array<typMatchOper, 5> g_arrMatchOper;

namespace orvelt::search {

inline constexpr int kOperPrefix = 0;
inline constexpr int kOperAnywhere = 1;
inline constexpr int kOperExact = 2;
inline constexpr int kOperAtLeast = 3;
inline constexpr int kOperAtMost = 4;

// True for a position of g_arrMatchOper.
inline bool isMatchOper(int oper) {
  return oper >= 0 && oper < int(g_arrMatchOper.size());
}
QString operCaption(int oper);
QString operSql(int oper);
// True when the operator compares with LIKE.
bool operIsLike(int oper);

// Position 0: key + "%"; 1: "%" + key + "%"; any other the key itself.
QString strMatchPattern(const QString &key, int oper);

}  // namespace orvelt::search
