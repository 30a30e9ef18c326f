/*
 * Holds the captions, SQL operators and patterns of the match choices; the kOper constants index
 * the table, so its row order must follow them.
 */
#include "search/core/matchoper.h"

const std::array<typMatchOper, 5> g_arrMatchOper = {{
    {u"前方匹配", u" Like "},
    {u"任意匹配", u" Like "},
    {u"完全匹配", u" = "},
    {u"大于等于", u" >= "},
    {u"小于等于", u" <= "},
}};

namespace orvelt::search {

QString operCaption(int oper) {
  return isMatchOper(oper) ? QString::fromUtf16(g_arrMatchOper[size_t(oper)].strCaption)
                           : QString();
}

QString operSql(int oper) {
  // The operators bring their own blanks, so column, operator and literal can be joined directly.
  return isMatchOper(oper) ? QString::fromUtf16(g_arrMatchOper[size_t(oper)].strSqlOp) : QString();
}

bool operIsLike(int oper) {
  return oper == kOperPrefix || oper == kOperAnywhere;
}

QString strMatchPattern(const QString &key, int oper) {
  if (oper == kOperPrefix) return key + u'%';
  if (oper == kOperAnywhere) return u'%' + key + u'%';
  return key;
}

}  // namespace orvelt::search
