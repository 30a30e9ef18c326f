/*
 * Fills a work space from one of a fixed set of ready-made queries, picked by position in the list
 * of texts. The chosen entry first has its inputs checked, such as a classification scheme or the
 * current year; then a callback writes the part of the statement that starts at the table name,
 * and the work-space store runs it and adds the records found. The list of texts, the entry tests
 * and the switch share the same numbering and must be changed together.
 */
#include "workspace/core/builtinqueries.h"

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/environment.h"
#include "common/u8.h"
#include "platform/dbconnection.h"
#include "workspace/core/workspacestore.h"

namespace orvelt::workspace {
namespace {

// Call numbers compare by their characters, whatever collation a
// PostgreSQL database was made with; SQLite compares so already.
QStringView charOrder() {
  // Without a connection the result is empty, as for SQLite, and the comparisons are written
  // without a COLLATE clause.
  const db::Connection *c = LIB_DB_Connection();
  return c && c->backend() == db::Backend::PostgreSQL ? QStringView(u" COLLATE \"C\"")
                                                      : QStringView();
}

// The ISBN key rows of index group 05 from 010$a and 020$a.
constexpr char16_t kIsbnKeys[] =
    u" marc_idx_grp='05' AND (marc_data_code='010a' OR marc_data_code='020a') ";

// Only catalogued and audited records.
constexpr char16_t kCatalogued[] =
    u" marc_rec_no IN (SELECT marc_rec_no FROM marc WHERE marc_use_flag>'2') ";

// The tables whose rows hold a record in the library's use.
constexpr const char16_t *kChildTables[] = {
    u"indi_acct",     u"call_no_lst",     u"order_record",     u"order_check",
    u"m_peri_ord_detl", u"peri_ord_detl", u"bk_prsn_exch_lst", u"prsn_exch_detl",
};

// The records with a CALIS control number that no upload of the log names
// (log rows without a record number name none).
constexpr char16_t kNotUploaded[] =
    u" marc_rec_no NOT IN (SELECT marc_rec_no FROM log_detl WHERE log_type='20015' AND "
    u"marc_rec_no IS NOT NULL) ";

// The catalogued condition stands twice on purpose: inside, so that other records do not count
// towards a duplicate; outside, so that they are not added themselves. If one ISBN is on a record
// with use flag '3' and one with '1', the unrestricted query takes both, while the restricted one
// counts a single row and takes neither.
void appendDuplicateIsbns(DbStatement &st, bool cataloguedOnly) {
  st.append(u"marc_idx WHERE").append(kIsbnKeys);
  st.append(u" AND marc_idx_cont IN (SELECT marc_idx_cont FROM marc_idx WHERE").append(kIsbnKeys);
  if (cataloguedOnly) st.append(u" AND").append(kCatalogued);
  st.append(u" GROUP BY marc_idx_cont HAVING count(*)>1)");
  if (cataloguedOnly) st.append(u" AND").append(kCatalogued);
}

}  // namespace

// Built once on first use and then shared. A text's index is the entry number that
// intFillByBuiltInQuery receives.
const QStringList &builtInQueryTexts() {
  static const QStringList texts{
      u8("错误的中图法索书号"),
      u8("错误的科图法索书号"),
      u8("无财产订购等相关子记录的MARC"),
      u8("ISBN号重复的书目记录(含订购及待编记录)"),
      u8("ISBN号重复的书目记录(不含订购及待编记录)"),
      u8("港澳台图书"),
      u8("CALIS未上载馆藏记录"),
      u8("今年CALIS未上载馆藏记录"),
  };
  return texts;
}

// Looks the name up in the loaded code table, column 1 being the name and column 0 the id. The
// result is empty when nothing matches; with equal names the last row wins.
QString strClsSchemeIdByName(const QString &name) {
  QString id;
  for (int i = 0; i < g_arrClsScheme.lngRecordCount; ++i)
    if (g_arrClsScheme.text(1, i) == name) id = g_arrClsScheme.text(0, i);
  return id;
}

// Returns 0 when done or when no entry was chosen, 1 when the request is refused with a text in
// refusal, and -1 when the year or the query failed.
int intFillByBuiltInQuery(const QString &cataNo, int entry, qint64 *added, QString *refusal) {
  // Set before the early returns, so the caller can read it whatever the result.
  if (added) *added = 0;
  // No entry chosen: the work space stays empty.
  if (entry < 0) return 0;
  if (entry >= kBuiltInQueryCount) {
    if (refusal) *refusal = u8("E请选择内置SQL!");
    return 1;
  }
  QString clsId;
  if (entry <= 1) {
    const QString scheme = entry == 0 ? u8("中图法") : u8("科图法");
    clsId = strClsSchemeIdByName(scheme);
    // Stops before the query, which would otherwise look for call numbers with an empty scheme id.
    if (clsId.isEmpty()) {
      if (refusal) *refusal = u8("E分类法代码表中没有“%1”，不能查找错误的索书号!").arg(scheme);
      return 1;
    }
  }
  QString year;
  if (entry == 7) {
    year = varGetSysValue(7).toString();
    if (year.isEmpty()) return -1;  // the server's date, its failure recorded
  }
  const QStringView order = charOrder();
  // Holds the scheme id, year and collation by reference, so it may only be used while this call
  // is running.
  auto source = [&](DbStatement &st) {
    switch (entry) {
      case 0:
        st.append(u"call_no_lst WHERE cls_id=").text(clsId);
        // Finds call numbers starting with L, M, W or Y, or not starting with a capital letter at
        // all, since '[' is the character after 'Z'. "TP312" is left out; "123" sorts before 'A'
        // and is taken.
        st.append(
            u" AND (call_no LIKE 'L%' OR call_no LIKE 'M%' OR call_no LIKE 'W%' OR call_no LIKE "
            u"'Y%' OR call_no<'A'");
        st.append(order).append(u" OR call_no>='['").append(order).append(u")");
        break;
      case 1:
        st.append(u"call_no_lst WHERE cls_id=").text(clsId);
        // Finds call numbers whose first character is not a digit, ':' being the character after
        // '9'. "51.4" is left out and "TP3" is taken.
        st.append(u" AND (call_no<'0'").append(order).append(u" OR call_no>=':'");
        st.append(order).append(u")");
        break;
      case 2:
        // One statement, all or nothing: no scratch table.
        st.append(u"marc m WHERE ");
        // The conditions are joined by AND, so a single row in one of these tables is enough to
        // keep a record out.
        for (size_t i = 0; i < std::size(kChildTables); ++i) {
          if (i) st.append(u" AND ");
          st.append(u"NOT EXISTS (SELECT 1 FROM ").append(kChildTables[i]);
          st.append(u" c WHERE c.marc_rec_no=m.marc_rec_no)");
        }
        break;
      case 3:
      case 4:
        appendDuplicateIsbns(st, entry == 4);
        break;
      case 5: {
        st.append(u"marc_idx WHERE marc_idx_grp='05' AND (");
        // Each prefix except 972 is listed bare and again behind 978 and 979, so that a key is
        // matched in either form.
        static const char *const prefixes[] = {
            "978962",   "978988",   "979962",   "979988",   "962",      "988",   "978957",
            "978986",   "979957",   "979986",   "957",      "986",      "97899937", "97899965",
            "97999937", "97999965", "99937",    "99965",    "972"};
        bool first = true;
        // OR goes only between the tests; the parentheses around them keep the index group
        // condition in force for each prefix.
        for (const char *p : prefixes) {
          st.append(first ? u"marc_idx_cont LIKE " : u" OR marc_idx_cont LIKE ");
          st.text(QLatin1String(p) + u'%');
          first = false;
        }
        st.append(u")");
        break;
      }
      case 6:
        // The NULL filter inside this condition matters: a single NULL in the subquery would keep
        // NOT IN from ever being true, and no record would be found.
        st.append(u"marc_idx WHERE marc_data_code='099a' AND").append(kNotUploaded);
        break;
      case 7:
        // Compares the start of the date with the year, so "2024" matches dates beginning with
        // 2024. This query starts from marc, which holds the date, and therefore tests for the
        // 099a row in a subquery.
        st.append(u"marc WHERE cata_date LIKE ").text(year + u'%');
        st.append(u" AND marc_rec_no IN (SELECT marc_rec_no FROM marc_idx WHERE "
                  u"marc_data_code='099a') AND")
            .append(kNotUploaded);
        break;
    }
  };
  // Whatever failure the store returns becomes -1, keeping 1 for refusals that carry a text.
  return intAddWorkSpaceMembersByQuery(cataNo, source, added) == 0 ? 0 : -1;
}

}  // namespace orvelt::workspace
