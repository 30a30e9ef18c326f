// The procedures the acquisition import and the batch windows call: a
// vendor, an order catalogue with its order rows, a pool record tied to its
// import batch or order catalogue, the import formats, and a hand-over
// document passed to holdings. Each argument list is in the callers' order.

#include "suitedb/procedures.h"
#include "suitedb/procedures_p.h"

#include <QStringList>

#include <algorithm>

namespace orvelt::suitedb {
namespace {

using db::Connection;
using detail::requireArgs;
using detail::text;

// An INSERT of the given columns, each argument a text (empty as NULL) but
// those marked numeric, which go as given (NULL stays NULL).
bool insertRow(Connection &c, const char *procedure, const char *table,
               std::initializer_list<const char *> columns, const QVector<QVariant> &a,
               std::initializer_list<int> numeric = {}) {
  if (!requireArgs(c, QLatin1String(procedure), a, int(columns.size()))) return false;
  QStringList cols, marks;
  QVector<QVariant> v;
  int i = 0;
  for (const char *col : columns) {
    cols << QLatin1String(col);
    marks << c.placeholder(i + 1);
    const bool isNumber = std::find(numeric.begin(), numeric.end(), i) != numeric.end();
    if (isNumber) {
      const QVariant &x = a[i];
      // A number may come as its text; an empty one is NULL.
      if (x.isNull() || x.toString().trimmed().isEmpty())
        v << QVariant();
      else
        v << x;
    } else {
      v << text(a[i]);
    }
    ++i;
  }
  return c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(QLatin1String(table), cols.join(QStringLiteral(", ")),
                            marks.join(QStringLiteral(", "))),
                   v);
}

// insert_publish_busi (code, name, then eleven more columns): an existing
// code is refused by the key.
bool insertPublishBusi(Connection &c, QVector<QVariant> &a) {
  return insertRow(c, "insert_publish_busi", "publish_busi",
                   {"publ_code", "publ_name", "publ_short_name", "publ_address", "publ_postcode",
                    "publ_tele", "publ_fax", "publ_email", "publ_contact", "publ_bank",
                    "publ_account", "publ_url", "remark"},
                   a);
}

// insert_asord_cata (catalogue number, vendor, date, deadline, remark, flag,
// worker).
bool insertAsordCata(Connection &c, QVector<QVariant> &a) {
  return insertRow(c, "insert_asord_cata", "asord_cata",
                   {"asord_cata_no", "publ_code", "asord_date", "end_date", "remark", "cata_flag",
                    "resp_wkr"},
                   a);
}

// insert_asord_cata_detl (order number, catalogue number, publication date,
// price, pool record number, currency, class number, worker, count): a
// repeated order number is refused by the key.
bool insertAsordCataDetl(Connection &c, QVector<QVariant> &a) {
  return insertRow(c, "insert_asord_cata_detl", "asord_cata_detl",
                   {"asord_no", "asord_cata_no", "pub_date", "price", "asord_marc_rec_no",
                    "money_code", "cls_no", "resp_wkr", "check_qty"},
                   a, {3, 8});
}

// updateInputBatch (pool record number, batch, flag): flag "1" ties the
// record to the order catalogue of that number (no import batch row is
// involved), any other flag to the import batch. A record that is not in
// the pool is an error, not a tie to nothing.
bool updateInputBatch(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("updateInputBatch"), a, 3)) return false;
  const bool catalogue = a[2].toString().trimmed() == QLatin1String("1");
  const QString update =
      QStringLiteral("UPDATE asord_marc SET %1 = %2, input_flag = %3 WHERE asord_marc_rec_no = %4")
          .arg(catalogue ? QLatin1String("asord_cata_no") : QLatin1String("input_batch"),
               c.placeholder(1), c.placeholder(2), c.placeholder(3));
  qint64 changed = 0;
  if (!detail::updateChangingRow(c, update, {text(a[1]), text(a[2]), text(a[0])}, &changed))
    return false;
  if (changed > 0) return true;
  c.setError(1403, QStringLiteral("ORA-01403: no data found\n(asord_marc has no head row for "
                                  "record %1)")
                       .arg(a[0].toString()));
  return false;
}

// delete02_marc_transform (vendor, format name): every row of that format,
// other formats of the vendor untouched.
bool delete02MarcTransform(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("delete02_marc_transform"), a, 2)) return false;
  return c.execute(QStringLiteral("DELETE FROM marc_transform WHERE publ_code = %1 AND "
                                  "data_type = %2")
                       .arg(c.placeholder(1), c.placeholder(2)),
                   {text(a[0]), text(a[1])});
}

// insert_marc_transform (the 15 columns in table order); serial_no and
// field_len are numbers.
bool insertMarcTransform(Connection &c, QVector<QVariant> &a) {
  return insertRow(c, "insert_marc_transform", "marc_transform",
                   {"publ_code", "data_type", "serial_no", "field_code", "field_name", "field_len",
                    "tran_marc_seg", "tran_marc_sub", "data_format", "peri_book_flag", "delimited",
                    "marc_type", "trans_flag", "rep_cond", "rep_cont"},
                   a, {2, 5});
}

// update01_transfer_doc (document name, date, worker): every row of the
// hand-over document is marked passed to holdings.
bool update01TransferDoc(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("update01_transfer_doc"), a, 3)) return false;
  qint64 changed = 0;
  if (!c.execute(QStringLiteral("UPDATE transfer_doc SET store_flag = '1', send_store_date = %1, "
                                "send_store_wkr = %2 WHERE move_batch = %3")
                     .arg(c.placeholder(1), c.placeholder(2), c.placeholder(3)),
                 {text(a[1]), text(a[2]), text(a[0])}, &changed))
    return false;
  if (changed > 0) return true;
  c.setError(1403, QStringLiteral("ORA-01403: no data found\n(no hand-over document %1)")
                       .arg(a[0].toString()));
  return false;
}

}  // namespace

detail::ProcedureTable detail::acquisitionProcedures() {
  return {
      {QStringLiteral("insert_publish_busi"), {insertPublishBusi}},
      {QStringLiteral("insert_asord_cata"), {insertAsordCata}},
      {QStringLiteral("insert_asord_cata_detl"), {insertAsordCataDetl}},
      {QStringLiteral("updateinputbatch"), {updateInputBatch}},
      {QStringLiteral("delete02_marc_transform"), {delete02MarcTransform}},
      {QStringLiteral("insert_marc_transform"), {insertMarcTransform}},
      {QStringLiteral("update01_transfer_doc"), {update01TransferDoc}},
  };
}

}  // namespace orvelt::suitedb
