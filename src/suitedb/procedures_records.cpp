// Whole records: an acquisition-pool or authority record removed with
// everything stored under its number, the refusal to remove a catalogue
// record that still has copies, and one catalogue record united into
// another.

#include "suitedb/procedures.h"
#include "suitedb/procedures_p.h"

#include <QSet>
#include <QStringList>

namespace orvelt::suitedb {
namespace {

using db::Connection;
using detail::requireArgs;
using detail::text;

QString p(Connection &c, int i) {
  return c.placeholder(i);
}

bool deleteWhere(Connection &c, const char *table, const char *key, const QVariant &no) {
  return c.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = %3")
                       .arg(QLatin1String(table), QLatin1String(key), p(c, 1)),
                   {no});
}

// BM_DeleteWholeAsordMarc (asord_marc_rec_no): the pool record's data and
// index rows and its head.
bool bmDeleteWholeAsordMarc(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("BM_DeleteWholeAsordMarc"), a, 1)) return false;
  const QVariant no = text(a[0]);
  const char *key = "asord_marc_rec_no";
  return deleteWhere(c, "asord_marc_data", key, no) && deleteWhere(c, "asord_marc_idx", key, no) &&
         deleteWhere(c, "asord_marc", key, no);
}

// BM_DeleteWholeAUMarc (au_marc_rec_no): the authority record's data and
// index rows, the links of catalogue records to it, and its head.
bool bmDeleteWholeAuMarc(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("BM_DeleteWholeAUMarc"), a, 1)) return false;
  const QVariant no = text(a[0]);
  const char *key = "au_marc_rec_no";
  return deleteWhere(c, "au_marc_data", key, no) && deleteWhere(c, "au_marc_idx", key, no) &&
         detail::deleteRecordLinks(c, no, true) && deleteWhere(c, "au_marc", key, no);
}

// XT_UNITE_MARC (source, target): the source's copies with their
// circulation copies, its call numbers and its work-space rows go to the
// target; the source itself stays for its own delete. Both heads must be
// there, else nothing moves.
bool xtUniteMarc(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("XT_UNITE_MARC"), a, 2)) return false;
  const QVariant source = text(a[0]);
  const QVariant target = text(a[1]);
  for (const QVariant &no : {source, target}) {
    db::Rows r;
    if (!c.query(QStringLiteral("SELECT marc_rec_no FROM marc WHERE marc_rec_no = %1").arg(p(c, 1)),
                 r, {no}))
      return false;
    if (r.rows.isEmpty()) {
      c.setError(1403,
                 QStringLiteral("ORA-01403: no data found\n(marc has no head row for record %1)")
                     .arg(no.toString()));
      return false;
    }
  }
  for (const char *table : {"indi_acct", "item", "call_no_lst", "workspace_detl"})
    if (!c.execute(QStringLiteral("UPDATE %1 SET marc_rec_no = %2 WHERE marc_rec_no = %3")
                       .arg(QLatin1String(table), p(c, 1), p(c, 2)),
                   {target, source}))
      return false;
  return true;
}

}  // namespace

namespace detail {

namespace {

// Copies first, in the form of their foreign key; then the rows of the
// suite's other modules that name the record, each by its own name.
constexpr const char *kHolders[][2] = {
    {"indi_acct", "FK_ITEM_RE_MARC"},
    {"item", "FK_ITEM_RE_MARC"},
    {"order_record", "FK_ORDER_RECORD_RE_MARC"},
    {"order_check", "FK_ORDER_CHECK_RE_MARC"},
    {"m_peri_ord_detl", "FK_M_PERI_ORD_DETL_RE_MARC"},
    {"peri_ord_detl", "FK_PERI_ORD_DETL_RE_MARC"},
    {"bk_prsn_exch_lst", "FK_BK_PRSN_EXCH_LST_RE_MARC"},
    {"prsn_exch_detl", "FK_PRSN_EXCH_DETL_RE_MARC"},
};

}  // namespace

bool refuseWhileHeld(Connection &c, const QVariant &recordNo) {
  for (const auto &h : kHolders) {
    db::Rows r;
    if (!c.query(QStringLiteral("SELECT 1 FROM %1 WHERE marc_rec_no = %2 LIMIT 1")
                     .arg(QLatin1String(h[0]), p(c, 1)),
                 r, {recordNo}))
      return false;
    if (!r.rows.isEmpty()) {
      c.setError(2292, QStringLiteral("ORA-02292: integrity constraint (%1.%2) violated - child "
                                      "record found\n(%3 holds record %4)")
                           .arg(c.owner(), QLatin1String(h[1]), QLatin1String(h[0]),
                                recordNo.toString()));
      return false;
    }
  }
  return true;
}

bool heldRecords(Connection &c, const QVector<QVariant> &recordNos, QSet<QString> *held) {
  if (recordNos.isEmpty()) return true;
  QStringList marks;
  for (int i = 1; i <= recordNos.size(); ++i) marks << p(c, i);
  const QString in = marks.join(u',');
  QStringList parts;
  for (const auto &h : kHolders)
    parts << QStringLiteral("SELECT marc_rec_no FROM %1 WHERE marc_rec_no IN (%2)")
                 .arg(QLatin1String(h[0]), in);
  db::Rows r;
  if (!c.query(parts.join(QStringLiteral(" UNION ")), r, recordNos)) return false;
  for (const auto &row : std::as_const(r.rows)) held->insert(row.value(0).toString());
  return true;
}

ProcedureTable recordProcedures() {
  return {
      {QStringLiteral("bm_deletewholeasordmarc"), {bmDeleteWholeAsordMarc, true}},
      {QStringLiteral("bm_deletewholeaumarc"), {bmDeleteWholeAuMarc, true}},
      {QStringLiteral("xt_unite_marc"), {xtUniteMarc, true}},
  };
}

}  // namespace detail
}  // namespace orvelt::suitedb
