/*
 * Writes the copy editor's changes to the copy register (indi_acct) and the circulation copies
 * (item), moves a dropped copy to another record, and gives a call number to a whole record.
 * Except for intSaveCurrentCopy, which works in its caller's transaction, the saves open their
 * own, run their statements in order and leave through fail() or finish(). A copy's row is written
 * before its circulation row. Workload and log entries come last, inside the same transaction, and
 * their errors do not stop the save.
 */
#include "holdings/itemeditsave.h"

#include "common/codetables.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "holdings/copysave.h"
#include "holdings/holdingsrows.h"
#include "marc/holdings906.h"

namespace orvelt::holdings {

std::function<void()> &itemEditBeforeCommit() {
  static std::function<void()> hook;
  // Empty until something is assigned through the reference. finish() calls it when all statements
  // have run but nothing is committed yet.
  return hook;
}

QString strRaisedBookStatus(const QString &code) {
  // The comparison is of texts, not numbers, and so relies on codes of equal length: "05" and the
  // empty code become "16", while "16" and "20" stay.
  return code < QLatin1String("16") ? QStringLiteral("16") : code;
}

bool blnItemEditPriceValid(const QString &price) {
  const QString p = price.trimmed().isEmpty() ? QStringLiteral("0") : price.trimmed();
  if (blnIsPriceText(p)) return true;
  intShowMsg(QString::fromUtf8("E码洋不是有效的金额：") + price);
  return false;
}

namespace {

// A text value, NULL for the empty text as Oracle stores it.
DbStatement &value(DbStatement &st, const QString &v) {
  // Only the empty text becomes NULL; a single blank is passed on as text. The saves below depend
  // on that difference.
  return v.isEmpty() ? st.null() : st.text(v);
}

int run(DbStatement &st) {
  g_intDbRet = LIB_DB_Run(st);
  return g_intDbRet;
}

int fail(DbTransaction &t) {
  // Rolls back before reporting, so the transaction is not held open while the error is dealt
  // with. The -1 lets callers leave with a single return.
  t.rollback();
  LIB_ReportError();
  return -1;
}

// Ends a command: its workload and log rows go with it, their own
// failures aside, then the commit.
int finish(DbTransaction &t) {
  // Drops whatever error the workload and log calls just before it left behind, so that an error
  // reported below is the commit's own.
  LIB_DB_ClearError();
  if (auto &hook = itemEditBeforeCommit()) hook();
  if (t.commit() < 0) {
    LIB_ReportError();
    return -1;
  }
  return 0;
}

QString codeAt(const typSelectResult &table, int index) {
  // Field 0 of a code table is the code. A list with nothing chosen has index -1 and yields the
  // empty text, which value() turns into NULL.
  return index >= 0 && index < table.lngRecordCount ? table.text(0, index) : QString();
}

struct Stamp {
  QString now, today, worker;
};

bool stamp(Stamp &s) {
  // The time is taken once per save, so the copy row and its circulation row carry the same stamp.
  // An empty time counts as failure, and the callers then roll back.
  s.now = varGetSysValue(0).toString();
  s.today = s.now.left(10);
  s.worker = varGetSysValue(4).toString();
  return !s.now.isEmpty();
}

// The copy row and its circulation copy, as OK and Next write them;
// trimmed: the direct update takes the boxes trimmed (OK).
int writeCopy(DbTransaction &t, const ItemEditForm &f, const QString &status, const Stamp &s,
              bool trimmed) {
  const QString carrier = codeAt(g_arrCarrier, f.carrierIndex);
  const QString getMode = codeAt(g_arrGetMode, f.getModeIndex);
  const QString price = f.price.trimmed();
  // With the OPAC column the row is updated directly, since the flag has to be written too;
  // without it the stored procedure does the work.
  if (g_blnHasOpacFlagCol) {
    auto box = [trimmed](const QString &v) { return trimmed ? v.trimmed() : v; };
    DbStatement upd = DbStatement::sql(u"UPDATE indi_acct SET price=");
    upd.text(price).append(u",call_no=");
    value(upd, f.callNo).append(u",year=");
    value(upd, box(f.year)).append(u",vol_peri=");
    value(upd, box(f.volPeri));
    // A list left without an entry (its code is not in the code table)
    // keeps the stored code.
    if (f.getModeIndex >= 0) value(upd.append(u",get_mode_code="), getMode);
    upd.append(u",rec_flag_upt_date=").text(s.now).append(u",attachment=");
    value(upd, box(f.attachment)).append(u",resp_wkr=");
    value(upd, s.worker).append(u",remark=");
    value(upd, box(f.remark));
    // Each optional column brings its own leading comma, so the statement stays well formed when
    // one is skipped.
    if (f.carrierIndex >= 0) value(upd.append(u",carrier_code="), carrier);
    upd.append(u",book_stat_code=");
    value(upd, status).append(u",indi_opac_flag=");
    upd.text(f.opacTicked ? QStringLiteral("1") : QStringLiteral("0"));
    upd.append(u" WHERE prop_no=").text(f.propNo);
    if (run(upd) < 0) return fail(t);
  } else {
    // The arguments go by position and the NULLs hold places: the price is the fifth, the call
    // number the ninth, the carrier the last of 21. Unlike the direct update, a list without an
    // entry passes NULL here.
    DbStatement call = DbStatement::call(QStringLiteral("update01_indi_acct"));
    call.text(f.propNo).null().null().null().text(price).null().null().null();
    value(call, f.callNo);
    value(call, f.year);
    value(call, f.volPeri);
    value(call, getMode);
    value(call, f.barCode.trimmed()).null();
    value(call, status).text(s.now);
    value(call, f.attachment).null();
    value(call, s.worker);
    value(call, f.remark);
    value(call, carrier);
    if (run(call) < 0) return fail(t);
  }
  return 0;
}

// The circulation copy of the copy, when it has one: true in *had.
int writeItem(DbTransaction &t, const ItemEditForm &f, const QString &status, const Stamp &s,
              bool *had) {
  // The result goes to the shared g_varResult and replaces what was there.
  DbStatement sel = DbStatement::sql(u"SELECT prop_no FROM item WHERE prop_no=");
  sel.text(f.propNo.trimmed());
  g_intDbRet = LIB_DB_Select(sel, g_varResult);
  if (g_intDbRet < 0) return fail(t);
  *had = g_varResult.lngRecordCount > 0;
  // A copy without a circulation row is no error: there is nothing more to write.
  if (!*had) return 0;
  DbStatement call = DbStatement::call(QStringLiteral("update01_item"));
  call.text(f.propNo).null();
  value(call, codeAt(g_arrCarrier, f.carrierIndex)).null();
  value(call, f.callNo);
  value(call, f.barCode.trimmed());
  value(call, status).null();
  value(call, f.year);
  value(call, f.volPeri);
  call.text(f.price.trimmed());
  // Arguments 12 to 16, counted from the accession number as 1; the time that follows is the 17th.
  // An argument added above would shift these numbers.
  for (int i = 12; i <= 16; ++i) call.null();
  call.text(s.now).null().null();
  value(call, f.attachment);
  call.text(s.today);
  value(call, s.worker);
  if (run(call) < 0) return fail(t);
  return 0;
}

}  // namespace

int intSaveEditedCopy(const ItemEditContext &ctx, ItemEditForm &f) {
  const QString status = strRaisedBookStatus(ctx.bookStat);
  // The boxes as the statements take them, and as they stay after a
  // failure.
  if (f.attachment.isEmpty()) f.attachment = QStringLiteral(" ");
  // An empty price is saved as 0. The blanks put into the other empty boxes reach the procedures
  // as text, while the direct update trims them away again and stores NULL.
  if (f.price.trimmed().isEmpty()) f.price = QStringLiteral("0");
  for (QString *box : {&f.remark, &f.year, &f.volPeri})
    if (box->isEmpty()) *box = QStringLiteral(" ");
  // Checked before the transaction begins, so that no message waits for an answer while one is
  // open.
  if (!blnItemEditPriceValid(f.price)) return -1;

  DbTransaction t;
  if (!t.begun()) {
    LIB_ReportError();
    return -1;
  }
  Stamp s;
  if (!stamp(s)) return fail(t);
  if (writeCopy(t, f, status, s, true) < 0) return -1;

  const typSelectResult empty;
  const typSelectResult &rows = ctx.itemRows ? *ctx.itemRows : empty;
  const QString batch = rows.text(FldChkBatch, ctx.row);
  const QString price = f.price.trimmed();
  // A price equal as a number to the one shown is no change, whatever its
  // form.
  const bool batchPrice = f.priceEnabled && price.toDouble() != ctx.oriPrice && !batch.isEmpty();
  // A changed price applies to all copies of this record from the same acceptance batch, and to
  // the batch's order_check row. With 12.5 loaded, "12.50" changes nothing further, whereas "13"
  // goes to all of them.
  if (batchPrice) {
    for (const char16_t *table : {u"indi_acct", u"order_check"}) {
      DbStatement st = DbStatement::sql(u"UPDATE ");
      st.append(table).append(u" SET price=").text(price).append(u" WHERE chk_batch_no=");
      st.text(batch).append(u" AND marc_rec_no=").text(ctx.marcNo);
      if (run(st) < 0) return fail(t);
    }
  }
  bool hadItem = false;
  if (writeItem(t, f, status, s, &hadItem) < 0) return -1;
  // The batch's circulation rows are found through the copy register. This runs only when the
  // edited copy itself has a circulation row.
  if (hadItem && batchPrice) {
    DbStatement st = DbStatement::sql(u"UPDATE item SET price=");
    st.text(price).append(u" WHERE prop_no IN (SELECT prop_no FROM indi_acct WHERE chk_batch_no=");
    st.text(batch).append(u" AND marc_rec_no=").text(ctx.marcNo).append(u")");
    if (run(st) < 0) return fail(t);
  }
  // Written before finish(), so these entries are committed or lost together with the save.
  intAddWorkerJobQty(QStringLiteral("206"), 0, 1, 0);
  intWriteOperLog(QStringLiteral("20006"), ctx.marcNo, f.propNo);
  return finish(t);
}

int intSaveCurrentCopy(DbTransaction &t, const ItemEditContext &ctx, ItemEditForm &f,
                       QString *status) {
  const typSelectResult empty;
  const typSelectResult &rows = ctx.itemRows ? *ctx.itemRows : empty;
  *status = strRaisedBookStatus(rows.text(FldBookStat, ctx.row));
  // Year and volume are not filled here, so when empty they are written as NULL; attachment and
  // remark are written as a blank.
  for (QString *box : {&f.attachment, &f.remark})
    if (box->isEmpty()) *box = QStringLiteral(" ");
  for (QString *box : {&f.price, &f.realPrice})
    if (box->trimmed().isEmpty()) *box = QStringLiteral("0");
  Stamp s;
  if (!stamp(s)) return fail(t);
  // Nothing is committed here, which lets the caller add its own statements. On failure the
  // caller's transaction has already been rolled back and the error reported, so it need only
  // stop.
  if (writeCopy(t, f, *status, s, false) < 0) return -1;
  bool hadItem = false;
  return writeItem(t, f, *status, s, &hadItem);
}

int intMoveDroppedCopy(const ItemEditContext &ctx, const ItemEditForm &f) {
  DbTransaction t;
  if (!t.begun()) {
    LIB_ReportError();
    return -1;
  }
  const QString prop = ctx.dragPropNo;
  // Read before the move, because the procedure below is given the new record for this copy and
  // the hand-over counts still need the old one.
  DbStatement src =
      DbStatement::sql(u"SELECT chk_batch_no,marc_rec_no FROM indi_acct WHERE prop_no=");
  src.text(prop);
  typSelectResult from;
  if ((g_intDbRet = LIB_DB_Select(src, from)) < 0) return fail(t);
  const bool found = from.lngRecordCount > 0;
  const QString batch = found ? from.text(0, 0) : QString();
  const QString sourceMarc = found ? from.text(1, 0) : QString();

  DbStatement move = DbStatement::call(QStringLiteral("BM_ChgIndiItemMarc"));
  move.text(ctx.marcNo);
  value(move, f.callNo).text(prop);
  if (run(move) < 0) return fail(t);

  const QString carrier = codeAt(g_arrCarrier, f.carrierIndex);
  DbStatement copy = DbStatement::sql(u"UPDATE indi_acct SET year=");
  value(copy, f.year);
  // A list without an entry is left out of the statement, so the stored code survives the move.
  if (f.carrierIndex >= 0) value(copy.append(u",carrier_code="), carrier);
  if (f.getModeIndex >= 0)
    value(copy.append(u",get_mode_code="), codeAt(g_arrGetMode, f.getModeIndex));
  value(copy.append(u",vol_peri="), f.volPeri);
  value(copy.append(u",attachment="), f.attachment);
  value(copy.append(u",remark="), f.remark);
  if (g_blnHasOpacFlagCol)
    copy.append(u",indi_opac_flag=").text(f.opacTicked ? QStringLiteral("1") : QStringLiteral("0"));
  copy.append(u" WHERE prop_no=").text(prop);
  if (run(copy) < 0) return fail(t);
  // The circulation row takes fewer fields than the copy row: acquisition mode, remark and OPAC
  // flag are written to the register alone.
  DbStatement item = DbStatement::sql(u"UPDATE item SET year=");
  value(item, f.year);
  if (f.carrierIndex >= 0) value(item.append(u",carrier_code="), carrier);
  value(item.append(u",vol_peri="), f.volPeri);
  value(item.append(u",attachment="), f.attachment);
  item.append(u" WHERE prop_no=").text(prop);
  if (run(item) < 0) return fail(t);

  // The hand-over counts of an accepted copy, in the move's transaction:
  // a failure here leaves the copy where it was.
  if (found && !batch.isEmpty()) {
    DbStatement doc = DbStatement::sql(u"SELECT move_batch FROM transfer_doc WHERE chk_batch_no=");
    doc.text(batch).append(u" AND marc_rec_no=").text(sourceMarc);
    typSelectResult source;
    if ((g_intDbRet = LIB_DB_Select(doc, source)) < 0) return fail(t);
    if (source.lngRecordCount > 0) {
      const QString moveBatch = source.text(0, 0);
      // One condition for reading, adding and subtracting: the rows differ in the record number
      // and share both batches.
      auto key = [&](DbStatement &st, const QString &marc) -> DbStatement & {
        st.append(u" WHERE chk_batch_no=").text(batch).append(u" AND marc_rec_no=").text(marc);
        st.append(u" AND move_batch=");
        return value(st, moveBatch);
      };
      DbStatement target = DbStatement::sql(u"SELECT marc_rec_no FROM transfer_doc");
      key(target, ctx.marcNo);
      typSelectResult there;
      if ((g_intDbRet = LIB_DB_Select(target, there)) < 0) return fail(t);
      DbStatement add;
      // The copy is counted over from one record to the other. If the source has 3 and the target
      // no row, the target gets a new row with 1 and the source drops to 2; a target that had 2
      // goes to 3.
      if (there.lngRecordCount == 0) {
        // The target's row from the source's, its values as they are stored.
        add = DbStatement::sql(
            u"INSERT INTO transfer_doc (chk_batch_no,marc_rec_no,move_batch,cata_flag,store_flag,"
            u"cata_wkr,store_wkr,send_cata_date,send_store_date,send_cata_wkr,send_store_wkr,"
            u"print_card_flag,print_card_wkr,copys,remark) SELECT chk_batch_no,");
        add.text(ctx.marcNo)
            .append(
                u",move_batch,cata_flag,store_flag,cata_wkr,store_wkr,send_cata_date,"
                u"send_store_date,send_cata_wkr,send_store_wkr,print_card_flag,print_card_wkr,1,"
                u"remark FROM transfer_doc");
        key(add, sourceMarc);
      } else {
        add = DbStatement::sql(u"UPDATE transfer_doc SET copys=copys+1");
        key(add, ctx.marcNo);
      }
      if (run(add) < 0) return fail(t);
      DbStatement less = DbStatement::sql(u"UPDATE transfer_doc SET copys=copys-1");
      key(less, sourceMarc);
      if (run(less) < 0) return fail(t);
    }
  }
  intAddWorkerJobQty(QStringLiteral("206"), 0, 1, 0);
  intWriteOperLog(QStringLiteral("20006"), ctx.marcNo, f.propNo, {}, sourceMarc);
  return finish(t);
}

int intGiveRecordCallNo(const QString &marcNo, const QString &callNo, int copies) {
  DbTransaction t;
  if (!t.begun()) {
    LIB_ReportError();
    return -1;
  }
  DbStatement call = DbStatement::call(QStringLiteral("update04_indi_acct"));
  call.text(marcNo);
  value(call, callNo);
  if (run(call) < 0) return fail(t);
  Stamp s;
  if (!stamp(s)) return fail(t);
  // The condition is the record number alone, so all its copies get the new worker and time in
  // both tables. The copies argument does not limit this; it just supplies the quantity for the
  // workload and log entries.
  for (const char16_t *table : {u"indi_acct", u"item"}) {
    DbStatement st = DbStatement::sql(u"UPDATE ");
    st.append(table).append(u" SET resp_wkr=");
    value(st, s.worker).append(u",rec_flag_upt_date=").text(s.now);
    st.append(u" WHERE marc_rec_no=").text(marcNo);
    if (run(st) < 0) return fail(t);
  }
  intAddWorkerJobQty(QStringLiteral("206"), 0, copies, 0);
  intWriteOperLog(QStringLiteral("20006"), marcNo, {}, {}, {}, {}, QString::number(copies));
  return finish(t);
}

}  // namespace orvelt::holdings
