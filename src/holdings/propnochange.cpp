#include "holdings/propnochange.h"

#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "holdings/lendresign.h"
#include "marc/holdings906.h"
#include "marc/iso2709.h"

namespace orvelt::holdings {

const QVector<PropNoReference> &arrPropNoReferences() {
  static const QVector<PropNoReference> refs = {
      {"alloc_record", "prop_no"},      {"asback_log", "prop_no"},
      {"book_use_stat", "prop_no"},     {"count_lost_copy", "prop_no"},
      {"deal_log", "prop_no"},          {"exceed_fine_lst", "prop_no"},
      {"goto_detl", "prop_no"},         {"inter_lib_lend_lst", "lib_prop_no"},
      {"lend_hist", "prop_no_f"},       {"lend_hist_bak", "prop_no_f"},
      {"lend_lst", "prop_no"},          {"lost_recoup_lst", "prop_no"},
      {"peri_conn_doc", "prop_no"},     {"preg_arri_lst", "prop_no"},
      {"reader_book_stat", "prop_no"},  {"reader_volt_lst", "prop_no"},
      {"relegate_arri_lst", "prop_no"}, {"wait_count_lst", "prop_no"},
      {"wait_check_count", "prop_no"},
  };
  return refs;
}

std::function<void()> &propNoChangeBeforeCommit() {
  static std::function<void()> hook;
  return hook;
}

QString strNormalisedPropNo(const QString &typed) {
  return strStripControlChars(typed.toUpper()).trimmed();
}

namespace {

// The copy row's columns that the new row takes over (the number itself
// is the new one, the barcode comes back at the end).
const char16_t kIndiAcctColumns[] =
    u"asord_no,chk_batch_no,price,location,dis_location,fund_src_code,bala_flag,call_no,year,"
    u"in_date,book_stat_code,rec_flag_upt_date,attachment,bala_ysno,resp_wkr,remark,carrier_code,"
    u"get_mode_code,vol_peri,marc_rec_no,move_batch,check_time,shelf_no,real_price,cur_loca,"
    u"batch_no,pda_flag";
const char16_t kItemColumns[] =
    u"marc_rec_no,book_stat_code,book_lend_flag,year,price,in_date,year_circ_times,"
    u"total_circ_times,fst_use_date,last_use_date,rec_flag_upt_date,code01,code02,attachment,"
    u"reg_day,resp_wkr,vol_peri,carrier_code,location,call_no,cur_loca";

int fail(DbTransaction &t) {
  t.rollback();
  LIB_ReportError();
  return -1;
}

}  // namespace

int intChangePropNo(const QString &oldNo, const QString &newNo, const QString &marcNo) {
  if (oldNo.isEmpty() || newNo.isEmpty()) return -1;
  // Loans are signed with the proof word: without it a copy on loan keeps
  // its number rather than loans circulation would refuse.
  if (strLendProofWord().isEmpty()) {
    DbStatement loans = DbStatement::sql(u"SELECT prop_no FROM lend_lst WHERE prop_no = ");
    loans.text(oldNo);
    typSelectResult r;
    g_intDbRet = LIB_DB_Select(loans, r);
    if (g_intDbRet < 0) {
      LIB_ReportError();
      return -1;
    }
    if (r.lngRecordCount > 0) {
      intShowMsg(
          QString::fromUtf8("E该复本有借阅记录，而流通校验字（CFG/Site.ini 的 "
                            "LendProofWord）尚未设置，不能修改财产号。"));
      return -1;
    }
  }

  DbTransaction t;
  if (!t.begun()) {
    LIB_ReportError();
    return -1;
  }
  // The new copy row, without its barcode, which another row still holds.
  DbStatement copy = DbStatement::sql(u"INSERT INTO indi_acct (prop_no,");
  copy.append(kIndiAcctColumns);
  if (g_blnHasOpacFlagCol) copy.append(u",indi_opac_flag");
  copy.append(u") SELECT ").text(newNo).append(u",").append(kIndiAcctColumns);
  if (g_blnHasOpacFlagCol) copy.append(u",indi_opac_flag");
  copy.append(u" FROM indi_acct WHERE prop_no = ").text(oldNo);
  if ((g_intDbRet = LIB_DB_Run(copy)) < 0) return fail(t);
  // The circulation copy under a barcode of its own until the old one has
  // gone: a control character is in no typed barcode, and the new number
  // is this change's alone.
  const QString placeholder = QChar(0x01) + newNo.right(39);
  DbStatement item = DbStatement::sql(u"INSERT INTO item (prop_no,bar_code,");
  item.append(kItemColumns).append(u") SELECT ").text(newNo).append(u",").text(placeholder);
  item.append(u",").append(kItemColumns).append(u" FROM item WHERE prop_no = ").text(oldNo);
  if ((g_intDbRet = LIB_DB_Run(item)) < 0) return fail(t);

  for (const PropNoReference &ref : arrPropNoReferences()) {
    const QString table = QLatin1String(ref.table), column = QLatin1String(ref.column);
    DbStatement st = DbStatement::sql(u"UPDATE ");
    st.append(table).append(u" SET ").append(column).append(u" = ").text(newNo);
    st.append(u" WHERE ").append(column).append(u" = ").text(oldNo);
    if ((g_intDbRet = LIB_DB_Run(st)) >= 0) continue;
    // Bound issues are kept by a module many suites lack.
    if (table == QLatin1String("peri_conn_doc")) {
      LIB_DB_ClearError();
      continue;
    }
    return fail(t);
  }

  DbStatement barcode = DbStatement::sql(u"SELECT bar_code FROM indi_acct WHERE prop_no = ");
  barcode.text(oldNo);
  typSelectResult bar;
  if ((g_intDbRet = LIB_DB_Select(barcode, bar)) < 0) return fail(t);
  if (bar.lngRecordCount == 0) {
    t.rollback();
    intShowMsg(QString::fromUtf8("E没有财产号为") + oldNo + QString::fromUtf8("的复本。"));
    return -1;
  }
  const QString code = bar.text(0, 0);
  for (const char16_t *table : {u"item", u"indi_acct"}) {
    DbStatement del = DbStatement::sql(u"DELETE FROM ");
    del.append(table).append(u" WHERE prop_no = ").text(oldNo);
    if ((g_intDbRet = LIB_DB_Run(del)) < 0) return fail(t);
  }
  for (const char16_t *table : {u"indi_acct", u"item"}) {
    DbStatement st = DbStatement::sql(u"UPDATE ");
    st.append(table).append(u" SET bar_code = ");
    if (code.isEmpty())
      st.null();
    else
      st.text(code);
    st.append(u" WHERE prop_no = ").text(newNo);
    if ((g_intDbRet = LIB_DB_Run(st)) < 0) return fail(t);
  }
  // Loans signed over the old number would be refused by circulation: a
  // change whose loans cannot be written is not made (a loan whose date
  // cannot be read is only logged).
  if (intResignLendFlags(newNo) < 0) return fail(t);

  intAddWorkerJobQty(QStringLiteral("206"), 0, 1, 0);
  intWriteOperLog(QStringLiteral("20006"), marcNo, oldNo, {}, {}, {},
                  QString::fromUtf8("新财产号 ") + newNo);
  LIB_DB_ClearError();
  if (auto &hook = propNoChangeBeforeCommit()) hook();
  if (t.commit() < 0) {
    LIB_ReportError();
    return -1;
  }
  return 0;
}

}  // namespace orvelt::holdings
