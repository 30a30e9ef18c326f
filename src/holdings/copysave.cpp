/*
 * Saves one copy of a record and its circulation counterpart in a single transaction, and hands
 * out copy numbers through the number_proposal table, which the workstations share.
 * intSaveCopyForm first brings the box values into their stored form, then settles the box checks
 * and questions, and then opens the transaction in which the branch for the mode runs. The form
 * object travels both ways: values come in from the dialog and go back changed. MaxPropNo is kept
 * in memory between saves until subStoreMaxPropNo writes it.
 */
#include "holdings/copysave.h"

#include <QRegularExpression>

#include "common/codetables.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/settingsregistry.h"
#include "common/strutil.h"
#include "holdings/holdingsrows.h"
#include "marc/holdings906.h"
#include "marc/iso2709.h"
#include "platform/settings.h"

namespace orvelt::holdings {

// Returned by reference so that a caller can assign the function to run. It starts empty, which
// the save tests for before calling it.
std::function<void()> &copySaveBeforeCommit() {
  static std::function<void()> hook;
  return hook;
}

namespace {
// The flag is separate from the text because an empty number can also be a value waiting to be
// written.
struct PendingMaxPropNo {
  bool pending = false;
  QString value;
};
PendingMaxPropNo &pendingMaxPropNo() {
  static PendingMaxPropNo p;
  return p;
}
}  // namespace

QString strMaxPropNo() {
  const PendingMaxPropNo &p = pendingMaxPropNo();
  return p.pending ? p.value : getSetting(settingsSection(), QStringLiteral("MaxPropNo"));
}

void subSetMaxPropNo(const QString &number) {
  pendingMaxPropNo() = {true, number};
}

// Clearing the flag after the write makes a second call do nothing, and lets later reads come from
// the settings store again.
void subStoreMaxPropNo() {
  PendingMaxPropNo &p = pendingMaxPropNo();
  if (!p.pending) return;
  saveSetting(settingsSection(), QStringLiteral("MaxPropNo"), p.value);
  p.pending = false;
}

namespace {

// Accepts only the digits 0 to 9, not the other Unicode digits that QChar::isDigit would let
// through. Empty text gives false.
bool allDigits(QStringView t) {
  for (const QChar c : t)
    if (c < u'0' || c > u'9') return false;
  return !t.isEmpty();
}

// The highest number of the form that a copy holds (the copies' table and
// circulation's), or "".
QString highestHeld(const char16_t *column, const QString &prefix, qsizetype digits) {
  // The bounds let the database search a plain text range. With prefix A and three digits they are
  // A000 and A999; the length test then drops texts such as A12 that sort between them.
  const QString lo = prefix + QString(digits, u'0'), hi = prefix + QString(digits, u'9');
  const qsizetype length = prefix.size() + digits;
  DbStatement st = DbStatement::sql(u"SELECT max(v) FROM (");
  bool first = true;
  for (const char16_t *table : {u"indi_acct", u"item"}) {
    st.append(first ? u"SELECT " : u" UNION ALL SELECT ");
    first = false;
    st.append(column).append(u" v FROM ").append(table).append(u" WHERE ").append(column);
    st.append(u" >= ").text(lo).append(u" AND ").append(column).append(u" <= ").text(hi);
    st.append(u" AND length(").append(column).append(u") = ").number(length);
  }
  st.append(u") h");
  typSelectResult r;
  if (LIB_DB_Select(st, r) != 0 || r.lngRecordCount < 1) return {};
  const QString v = r.text(0, 0);
  // A text of the range that is no number of the form (A12B4) says nothing.
  return v.size() == length && allDigits(QStringView(v).mid(prefix.size())) ? v : QString();
}

}  // namespace

// Takes the number after the given one, then moves it past both the counter and the highest number
// held by a copy. After A099 the form is P|A|3 and the first candidate A100; with a counter of
// A104 and a highest held number of A110, the result is A111. On any database failure the plain
// next number comes back with drawn left false.
CopyNumberProposal proposeCopyNumber(CopyNumberKind kind, const QString &after) {
  CopyNumberProposal p;
  const QString first = strNextNumber(after);
  if (first.isEmpty()) return p;
  p.number = first;
  // Walks back over the trailing digits, so that start ends on the first of them. A12B034 splits
  // into prefix A12B and three digits.
  qsizetype start = first.size();
  while (start > 0 && first[start - 1] >= u'0' && first[start - 1] <= u'9') --start;
  const QString prefix = first.left(start);
  const qsizetype digits = first.size() - start;
  const bool prop = kind == CopyNumberKind::PropNo;
  // The kind, the prefix and the digit count together name the counter, so accession numbers and
  // barcodes of the same shape are counted apart, and A99 does not share a counter with A099.
  p.form = (prop ? QStringLiteral("P|") : QStringLiteral("B|")) + prefix + u'|' +
           QString::number(digits);
  const char16_t *column = prop ? u"prop_no" : u"bar_code";

  DbTransaction t;
  // Leaves no open transaction and no pending error behind, so the caller can go on with the
  // undrawn number.
  auto fallBack = [&] {
    t.rollback();
    LIB_DB_ClearError();
    return p;
  };
  if (!t.begun()) return fallBack();
  // Makes sure the counter row exists before it is locked. A conflict means that it is there
  // already, which is just as good.
  DbStatement add = DbStatement::sql(u"INSERT INTO number_proposal (draw_form, last_no) VALUES (");
  add.text(p.form).append(u", NULL) ON CONFLICT DO NOTHING");
  // The row held from here to the commit: the next workstation reads it
  // only once this one's proposal is noted.
  DbStatement hold =
      DbStatement::sql(u"UPDATE number_proposal SET draw_form = draw_form WHERE draw_form = ");
  hold.text(p.form);
  if (LIB_DB_Run(add) != 0 || LIB_DB_Run(hold) != 0) return fallBack();
  DbStatement last = DbStatement::sql(u"SELECT last_no FROM number_proposal WHERE draw_form = ");
  last.text(p.form);
  typSelectResult r;
  if (LIB_DB_Select(last, r) != 0) return fallBack();
  // Kept so that the number can be given back later. A counter that was only just created reads as
  // empty text.
  p.before = r.lngRecordCount > 0 ? r.text(0, 0) : QString();
  QString number = first;
  // Numbers of one form compare as texts.
  auto beyond = [&](const QString &taken) {
    // Texts of equal length and prefix sort like their numbers, but A99 would sort after A100,
    // hence the length test. An empty counter or an empty highest number fails that test and
    // changes nothing.
    if (taken.size() == number.size() && taken >= number) number = strNextNumber(taken);
  };
  beyond(p.before);
  beyond(highestHeld(column, prefix, digits));
  DbStatement note = DbStatement::sql(u"UPDATE number_proposal SET last_no = ");
  note.text(number).append(u" WHERE draw_form = ").text(p.form);
  // The number counts as drawn only after the commit; until then a failure leads to the undrawn
  // answer.
  if (LIB_DB_Run(note) != 0 || t.commit() != 0) return fallBack();
  p.number = number;
  p.drawn = true;
  return p;
}

// Puts the counter back to its earlier value only while it still stands at this number. If A105
// was drawn after A104 and someone has since drawn A106, the condition on last_no matches no row
// and the counter stays. A failure is cleared silently, as the only loss is an unused number.
void subGiveBackCopyNumber(const CopyNumberProposal &p) {
  if (!p.drawn || p.number.isEmpty() || !LIB_DB_Connection()) return;
  DbStatement st = DbStatement::sql(u"UPDATE number_proposal SET last_no = ");
  (p.before.isEmpty() ? st.null() : st.text(p.before)).append(u" WHERE draw_form = ").text(p.form);
  st.append(u" AND last_no = ").text(p.number);
  if (LIB_DB_Run(st) != 0) LIB_DB_ClearError();
}

// The position is added to 41, so position 2 gives "43". Positions outside 0 to 5, such as -1 for
// no choice, give empty text.
QString strCopyStatusCode(int listIndex) {
  return listIndex >= 0 && listIndex <= 5 ? QString::number(41 + listIndex) : QString();
}

int intCopyStatusIndex(const QString &code) {
  for (int i = 0; i <= 5; ++i)
    if (code == strCopyStatusCode(i)) return i;
  return 0;
}

// Takes 12, 12., .5 and -3.20, and refuses empty text, 1,000 and 1e3. Spaces are refused too, so
// callers trim first.
bool blnIsPriceText(const QString &text) {
  static const QRegularExpression number(QStringLiteral("^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
  return number.match(text).hasMatch();
}

namespace {

QString normalisedNumber(const QString &text) {
  return strStripControlChars(text.toUpper()).trimmed();
}

// An index outside the table gives empty text instead of a read beyond its rows. This covers -1
// for no choice and the extra last entry of the dialog's location list, which lies one past the
// table.
QString codeAt(const typSelectResult &table, int index) {
  return index >= 0 && index < table.lngRecordCount ? table.text(0, index) : QString();
}

// A text value, NULL for the empty text as Oracle stores it.
DbStatement &value(DbStatement &st, const QString &v) {
  return v.isEmpty() ? st.null() : st.text(v);
}

// What a failure inside the transaction leaves: the transaction rolled
// back, then the failure shown.
int fail(DbTransaction &t) {
  t.rollback();
  LIB_ReportError();
  return -1;
}

// Leaves the result in g_intDbRet as well as returning it, as the direct queries of the save do.
int run(DbStatement &st) {
  g_intDbRet = LIB_DB_Run(st);
  return g_intDbRet;
}

// The values the statements use, taken once from the boxes.
struct Values {
  QString propNo, barCode, status, location, carrier, getMode, callNo;
  QString now, today, worker, opac;
};

}  // namespace

// Works in a fixed order: normalise the boxes, check and ask, open the transaction, register the
// batch, do the work of the mode, commit. The form may already be changed when -1 comes back; for
// example, numbers are upper-cased even if a question is then declined.
int intSaveCopyForm(const CopySaveContext &ctx, CopySaveForm &f) {
  const int mode = ctx.mode;
  const bool addOrChange = mode == 0 || mode == 1;
  const typSelectResult empty;
  // Without rows the reference points to the empty local result, so later code can use rows
  // without testing the pointer.
  const typSelectResult &rows = ctx.itemRows ? *ctx.itemRows : empty;
  Values v;
  v.status = strCopyStatusCode(f.statusIndex);

  // The boxes as the statements take them.
  if (f.price.trimmed().isEmpty()) f.price = QStringLiteral("0");
  // An empty price box means zero, and filling it in here lets it pass the number check below.
  if (f.realPrice.trimmed().isEmpty()) f.realPrice = QStringLiteral("0");
  f.propNo = normalisedNumber(f.propNo);
  f.barCode = normalisedNumber(f.barCode);
  // A deletion writes no prices, so an odd value in those boxes must not block it.
  if (mode != 3) {
    // Refused here: the database would refuse it, or store it as text.
    if (!blnIsPriceText(f.price.trimmed())) {
      intShowMsg(QString::fromUtf8("E码洋不是有效的金额：") + f.price);
      return -1;
    }
    if (!blnIsPriceText(f.realPrice.trimmed())) {
      intShowMsg(QString::fromUtf8("E实洋不是有效的金额：") + f.realPrice);
      return -1;
    }
  }
  // Decided by the list position and not by the text, so a call number counts only if an entry is
  // selected.
  const bool noCallNo = f.callNoIndex < 0;
  if (addOrChange) {
    if (noCallNo && intShowMsg(QString::fromUtf8("Q未分配索书号，是否存盘?")) != 1) return -1;
    // Code 41 is the first status, the one that allows lending; it needs both a barcode and a call
    // number. The other statuses pass without them.
    if ((f.barCode.isEmpty() || noCallNo) && v.status == QLatin1String("41")) {
      intShowMsg(QString::fromUtf8("E没有条码和索书号，书刊状态不能为可借"));
      return -1;
    }
    if (f.lendTicked && f.barCode.trimmed().isEmpty()) {
      intShowMsg(QStringLiteral("EBM016"));
      return -1;
    }
  }
  // Changing the barcode of a copy that is out on loan needs a confirmation. The loan is looked up
  // by the accession number of the stored row.
  if (mode == 1 && f.barCode != rows.text(FldBarCode, ctx.row)) {
    DbStatement loans = DbStatement::sql(u"SELECT prop_no FROM lend_lst WHERE prop_no = ");
    loans.text(rows.text(FldPropNo, ctx.row));
    typSelectResult onLoan;
    g_intDbRet = LIB_DB_Select(loans, onLoan);
    if (g_intDbRet < 0) {
      LIB_ReportError();
      return -1;
    }
    if (onLoan.lngRecordCount > 0 &&
        intShowMsg(QString::fromUtf8("Q复本已借出，继续修改条码号？")) != 1)
      return -1;
  }

  // What the statements store: with MissCheckPoint the typed check
  // characters of a new copy are left out, and the boxes show the stored
  // form only once it is stored.
  v.propNo = f.propNo;
  v.barCode = f.barCode;
  // Only new copies are shortened, since a changed or deleted copy must be found by its full
  // stored number. With the setting at 1, a typed A00127 is stored as A0012; an empty barcode
  // stays empty.
  const bool cutCheck =
      mode == 0 && orvelt::settings().integer(QStringLiteral("MissCheckPoint")) == 1;
  if (cutCheck) {
    v.propNo.chop(1);
    v.barCode.chop(1);
  }
  // The list positions become codes here. A list without a valid choice gives empty text, which is
  // bound as NULL further down.
  v.location = codeAt(g_arrUserLocation, f.locationIndex);
  v.carrier = codeAt(g_arrCarrier, f.carrierIndex);
  v.getMode = codeAt(g_arrGetMode, f.getModeIndex);
  v.callNo = f.callNo;
  v.worker = varGetSysValue(4).toString();
  v.opac = f.opacTicked ? QStringLiteral("1") : QStringLiteral("0");

  DbTransaction t;
  if (!t.begun()) {
    LIB_ReportError();
    return -1;
  }
  v.now = varGetSysValue(0).toString();
  // Without a time from the database neither date could be filled in, so the save stops before it
  // writes anything.
  if (v.now.isEmpty()) return fail(t);
  // Cut from the same reading as the full time, so the two dates of one save cannot fall on
  // different days.
  v.today = v.now.left(10);

  // The retrospective batch: registered when new, never the name of a
  // hand-over document.
  f.batch = f.batch.trimmed();
  // A hidden batch box means the copy keeps the batch it came with, so that name is neither
  // checked nor registered.
  if (f.batchVisible && !f.batch.isEmpty()) {
    bool listed = false;
    if (ctx.moveBatches)
      for (int r = 0; r < ctx.moveBatches->lngRecordCount && !listed; ++r)
        listed = ctx.moveBatches->text(0, r) == f.batch;
    DbStatement docs = DbStatement::sql(u"SELECT move_batch FROM transfer_doc WHERE move_batch = ");
    docs.text(f.batch);
    typSelectResult found;
    g_intDbRet = LIB_DB_Select(docs, found);
    if (g_intDbRet < 0) return fail(t);
    if (found.lngRecordCount > 0) {
      // Rolled back before the message, so that no transaction stays open while the box waits for
      // an answer.
      t.rollback();
      intShowMsg(QString::fromUtf8("E存在与此回溯编目批次相同的交接批次，请修改回溯编目批次号"));
      return -1;
    }
    if (!listed) {
      // Registered only when missing: by this dialog's earlier save, or by
      // another workstation since the list was read, it is there already.
      DbStatement add = DbStatement::sql(
          u"INSERT INTO move_batch_lst (move_batch, create_date) "
          u"VALUES (");
      add.text(f.batch).append(u", ").text(v.today).append(u") ON CONFLICT DO NOTHING");
      if (run(add) < 0) return fail(t);
    }
  }

  const bool opacColumn = g_blnHasOpacFlagCol;
  // The 22 arguments of insert_item (fresh) and update01_item, whose NULLs
  // leave circulation's own columns alone.
  auto itemCall = [&](const QString &procedure, const QString &inDate, bool fresh) {
    // The arguments are bound by position, so both sides of each fresh test must add the same
    // number of values, or everything after them would shift.
    DbStatement call = DbStatement::call(procedure);
    call.text(v.propNo).text(ctx.marcNo);
    value(call, v.carrier);
    value(call, v.location);
    value(call, v.callNo);
    value(call, v.barCode);
    value(call, v.status);
    if (fresh)
      call.text(QStringLiteral("0"));
    else
      call.null();
    value(call, f.year);
    value(call, f.volPeri);
    call.text(f.price.trimmed());
    value(call, inDate);
    if (fresh)
      call.number(0).number(0);
    else
      call.null().null();
    call.null().null();
    call.text(v.now);
    call.null().null();
    value(call, f.attachment);
    call.text(v.today);
    value(call, v.worker);
    return call;
  };

  if (mode == 0) {
    DbStatement ins = DbStatement::sql(
        u"INSERT INTO indi_acct (prop_no, marc_rec_no, price, location, dis_location, call_no, "
        u"year, vol_peri, bar_code, in_date, book_stat_code, rec_flag_upt_date, attachment, "
        u"bala_ysno, resp_wkr, remark, carrier_code, get_mode_code, move_batch, real_price");
    // Column names and values are matched by order alone: a new column needs its value at the same
    // place in the array. The location appears twice because location and dis_location start out
    // equal.
    ins.append(opacColumn ? u", indi_opac_flag) VALUES (" : u") VALUES (");
    const QString values[] = {v.propNo,
                              ctx.marcNo,
                              f.price.trimmed(),
                              v.location,
                              v.location,
                              v.callNo,
                              f.year.trimmed(),
                              f.volPeri.trimmed(),
                              v.barCode,
                              v.today,
                              v.status,
                              v.now,
                              f.attachment.trimmed(),
                              QStringLiteral("0"),
                              v.worker,
                              f.remark.trimmed(),
                              v.carrier,
                              v.getMode,
                              f.batch,
                              f.realPrice.trimmed()};
    bool first = true;
    for (const QString &x : values) {
      if (!first) ins.append(u", ");
      first = false;
      value(ins, x);
    }
    if (opacColumn) ins.append(u", ").text(v.opac);
    ins.append(u")");
    if (run(ins) < 0) return fail(t);
    // A copy enters circulation only with both a barcode and a call number, whether or not the box
    // was ticked. The tick is set so that the dialog shows what happened.
    if (!v.barCode.trimmed().isEmpty() && !v.callNo.isEmpty()) {
      f.lendTicked = true;
      DbStatement call = itemCall(QStringLiteral("insert_item"), v.today, true);
      if (run(call) < 0) return fail(t);
    }
    // The copy's price counts in the workload's amount.
    intAddWorkerJobQty(QStringLiteral("207"), 0, 1, dblFirstNumber(f.price.trimmed()));
    intWriteOperLog(QStringLiteral("20007"), ctx.marcNo, v.propNo.toUpper());
    // The next numbers, noted as offered with this copy's commit.
    f.nextPropNo = {};
    f.nextBarCode = {};
    if (f.proposeNext) {
      // Drops any error left by the workload and log calls, which must not affect the drawing of
      // numbers.
      LIB_DB_ClearError();
      f.nextPropNo = proposeCopyNumber(CopyNumberKind::PropNo, v.propNo);
      // Where the barcode repeats the accession number, the next pair must match as well. Only the
      // number is copied, with drawn left false, so there is one counter entry to give back and
      // not two.
      if (v.barCode == v.propNo) {
        f.nextBarCode.number = f.nextPropNo.number;
      } else if (!v.barCode.isEmpty()) {
        f.nextBarCode = proposeCopyNumber(CopyNumberKind::BarCode, v.barCode);
      }
    }
  } else if (mode == 1) {
    // A single space is not empty, so the circulation procedure receives it as a value; a NULL
    // would leave the old text in place. The UPDATE below trims it and stores NULL.
    for (QString *box : {&f.attachment, &f.remark, &f.year, &f.volPeri})
      if (box->isEmpty()) *box = QStringLiteral(" ");
    // Writes dis_location but leaves location and in_date as they were when the copy was added.
    DbStatement upd = DbStatement::sql(u"UPDATE indi_acct SET price = ");
    upd.text(f.price.trimmed()).append(u", real_price = ").text(f.realPrice.trimmed());
    upd.append(u", dis_location = ");
    value(upd, v.location).append(u", call_no = ");
    value(upd, v.callNo).append(u", year = ");
    value(upd, f.year.trimmed()).append(u", vol_peri = ");
    value(upd, f.volPeri.trimmed());
    // A list left without an entry (its code is not in the code table)
    // keeps the stored code.
    if (f.getModeIndex >= 0) value(upd.append(u", get_mode_code = "), v.getMode);
    upd.append(u", bar_code = ");
    value(upd, v.barCode).append(u", book_stat_code = ");
    value(upd, v.status).append(u", rec_flag_upt_date = ").text(v.now);
    upd.append(u", attachment = ");
    value(upd, f.attachment.trimmed()).append(u", resp_wkr = ");
    value(upd, v.worker).append(u", remark = ");
    value(upd, f.remark.trimmed());
    if (f.carrierIndex >= 0) value(upd.append(u", carrier_code = "), v.carrier);
    upd.append(u", move_batch = ");
    value(upd, f.batch);
    if (opacColumn) upd.append(u", indi_opac_flag = ").text(v.opac);
    upd.append(u" WHERE prop_no = ").text(v.propNo);
    if (run(upd) < 0) return fail(t);

    const QString chkBatch = rows.text(FldChkBatch, ctx.row);
    // Compared as numbers, so 20 and 20.00 are no change. A disabled price box never counts as
    // changed.
    const bool priceChanged = f.priceEnabled && f.price.trimmed().toDouble() != ctx.oriPrice;
    const bool batchPrice = priceChanged && !chkBatch.isEmpty();
    if (batchPrice) {
      // One acceptance batch has one price per record. Changing one of its copies from 20 to 25
      // sets 25 on every copy of that batch and record, and on the order check.
      for (const char16_t *table : {u"indi_acct", u"order_check"}) {
        DbStatement st = DbStatement::sql(u"UPDATE ");
        st.append(table).append(u" SET price = ").text(f.price.trimmed());
        st.append(u" WHERE chk_batch_no = ").text(chkBatch).append(u" AND marc_rec_no = ");
        st.text(ctx.marcNo);
        if (run(st) < 0) return fail(t);
      }
    }
    DbStatement item = DbStatement::sql(u"SELECT prop_no FROM item WHERE prop_no = ");
    item.text(v.propNo.toUpper());
    g_intDbRet = LIB_DB_Select(item, g_varResult);
    if (g_intDbRet < 0) return fail(t);
    const bool hadItem = g_varResult.lngRecordCount > 0;
    // An existing circulation row is updated. Without one, a copy that now has a barcode and a
    // call number is sent to circulation.
    if (hadItem) {
      DbStatement call = itemCall(QStringLiteral("update01_item"), QString(), false);
      if (run(call) < 0) return fail(t);
    } else if (!v.barCode.trimmed().isEmpty() && !v.callNo.isEmpty()) {
      f.lendTicked = true;
      // Uses the entry date read with the copy and not today, since the copy itself is not new.
      DbStatement call = itemCall(QStringLiteral("insert_item"), ctx.inDate, true);
      if (run(call) < 0) return fail(t);
    } else {
      DbStatement call = DbStatement::call(QStringLiteral("delete01_item"));
      call.text(v.propNo);
      if (run(call) < 0) return fail(t);
    }
    if (hadItem && batchPrice) {
      // The rows of item are found through indi_acct, which supplies the accession numbers for the
      // batch and record.
      DbStatement st = DbStatement::sql(u"UPDATE item SET price = ");
      st.text(f.price.trimmed()).append(u" WHERE prop_no IN (SELECT prop_no FROM indi_acct ");
      st.append(u"WHERE chk_batch_no = ").text(chkBatch).append(u" AND marc_rec_no = ");
      st.text(ctx.marcNo).append(u")");
      if (run(st) < 0) return fail(t);
    }
    intAddWorkerJobQty(QStringLiteral("206"), 0, 1, 0);
    intWriteOperLog(QStringLiteral("20006"), ctx.marcNo, v.propNo.toUpper(), {}, {}, {},
                    QString::fromUtf8("回溯修改"));
  } else if (mode == 3) {
    const QString no = v.propNo.toUpper();
    // Runs first because its condition reads pda_flag from the copy's row in indi_acct, which has
    // to be there still.
    DbStatement rel = DbStatement::sql(u"DELETE FROM relegate_arri_lst WHERE prop_no = ");
    rel.text(no).append(u" AND prop_no IN (SELECT prop_no FROM indi_acct WHERE prop_no = ");
    rel.text(no).append(u" AND pda_flag = '1')");
    if (run(rel) < 0) return fail(t);
    for (const QString &procedure :
         {QStringLiteral("delete01_item"), QStringLiteral("delete01_indi_acct")}) {
      DbStatement call = DbStatement::call(procedure);
      call.text(no);
      if (run(call) < 0) return fail(t);
    }
    intAddWorkerJobQty(QStringLiteral("208"), 0, 1, 0);
    intWriteOperLog(QStringLiteral("20008"), ctx.marcNo, no);
  } else {
    // A mode with no branch here, such as 4, ends without a message. The rollback also undoes a
    // batch name registered above.
    t.rollback();
    return -1;
  }
  // The workload and log rows go with the copy; their own failures do not
  // stop it.
  LIB_DB_ClearError();
  if (auto &hook = copySaveBeforeCommit()) hook();
  if (t.commit() < 0) {
    LIB_ReportError();
    return -1;
  }
  if (mode == 0) {
    // Done only after the commit, so a failed save neither shows the shortened numbers nor moves
    // MaxPropNo on.
    f.propNo = v.propNo;
    f.barCode = v.barCode;
    subSetMaxPropNo(v.propNo);
  }
  return 0;
}

}  // namespace orvelt::holdings
