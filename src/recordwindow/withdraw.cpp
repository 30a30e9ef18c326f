// Withdrawing the catalogue record on show ("下架"): hidden from the public
// catalogue, its copies moved to the withdrawal location and status as the
// settings say, its ISBN kept in their remarks, its data replaced by the
// empty record; all in one transaction with its log row, then the window
// shows what is left.

#include <QPointer>

#include "common/codetables.h"
#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/environment.h"
#include "common/errorreport.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "marc/displayitem.h"
#include "marc/withdrawal.h"
#include "platform/dbconnection.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordcommands.h"
#include "recordwindow/recordwindowhooks.h"

namespace rw = orvelt::recordwindow;

namespace {

bool run(DbStatement st, qint64 *affected = nullptr) {
  return LIB_DB_Run(st, affected) == 0;
}

// The copies of the record take the location (indi_acct.dis_location,
// item.location).
bool moveCopies(const QString &marcNo, const QString &location) {
  return run(DbStatement::sql(u"UPDATE indi_acct SET dis_location = ")
                 .text(location)
                 .append(u" WHERE marc_rec_no = ")
                 .text(marcNo)) &&
         run(DbStatement::sql(u"UPDATE item SET location = ")
                 .text(location)
                 .append(u" WHERE marc_rec_no = ")
                 .text(marcNo));
}

// The copies that are lendable or stopped ("3C" and above) or in the
// holdings' processing ("17") take the status.
bool restateCopies(const QString &marcNo, const QString &status) {
  const QString where = QStringLiteral(
                            " WHERE (%1 >= '3C' OR book_stat_code = '17') AND "
                            "marc_rec_no = ")
                            .arg(strStatusCodeColumn());
  for (const char16_t *table : {u"indi_acct", u"item"}) {
    DbStatement st = DbStatement::sql(u"UPDATE ");
    st.append(table).append(u" SET book_stat_code = ").text(status).append(where).text(marcNo);
    if (!run(std::move(st))) return false;
  }
  return true;
}

// Each copy's remark gets the record's ISBN: the stored summary column, or
// where the database has none, the ISBN the record shows.
bool keepIsbn(typMarcRecord &record) {
  QString isbn;
  if (g_blnMarcSummaryCols) {
    DbStatement st = DbStatement::sql(u"SELECT m_isbn FROM marc WHERE marc_rec_no = ");
    st.text(record.strMarcNo);
    typSelectResult r;
    if (LIB_DB_Select(st, r) != 0) return false;
    isbn = r.lngRecordCount > 0 ? r.text(0, 0) : QString();
  } else {
    isbn = strGetDisplayItem(record, 2);
  }
  typSelectResult copies;
  DbStatement list =
      DbStatement::sql(u"SELECT prop_no, remark FROM indi_acct WHERE marc_rec_no = ");
  list.text(record.strMarcNo).append(u" ORDER BY prop_no");
  if (LIB_DB_SelectKeepingBlanks(list, copies, {false, true}) != 0) return false;
  for (int i = 0; i < copies.lngRecordCount; ++i) {
    if (!run(DbStatement::sql(u"UPDATE indi_acct SET remark = ")
                 .text(rw::strWithdrawRemark(copies.text(1, i), isbn))
                 .append(u" WHERE prop_no = ")
                 .text(copies.text(0, i))))
      return false;
  }
  return true;
}

// The record's data becomes the empty record; its index rows go.
bool blankRecord(const QString &marcNo) {
  return run(DbStatement::sql(u"DELETE FROM marc_idx WHERE marc_rec_no = ").text(marcNo)) &&
         run(DbStatement::sql(u"DELETE FROM marc_data WHERE marc_rec_no = ")
                 .text(marcNo)
                 .append(u" AND data_serial > 0")) &&
         run(DbStatement::sql(u"UPDATE marc_data SET marc01 = ")
                 .stored(rw::strEmptyMarcIso2709())
                 .append(u", marc02 = NULL, marc03 = NULL WHERE marc_rec_no = ")
                 .text(marcNo));
}

// The head: hidden from the public catalogue, stamped, and when blanked its
// summary columns emptied where the table has them. 0 done, -1 failed, 1
// when the record is no longer in the table: then nothing was withdrawn.
int intHideRecord(const QString &marcNo, const QString &date, bool blank) {
  DbStatement st =
      DbStatement::sql(u"UPDATE marc SET marc_type = marc_type, opac_flag = '0', cata_oper = ");
  st.text(g_strWorkerNo).append(u", cata_date = ").text(date);
  if (blank && g_blnMarcSummaryCols)
    st.append(
        u", m_title = NULL, m_author = NULL, m_publisher = NULL, m_pub_year = NULL, "
        u"m_isbn = NULL");
  st.append(u" WHERE marc_rec_no = ").text(marcNo);
  qint64 changed = 0;
  if (!run(std::move(st), &changed)) return -1;
  return changed > 0 ? 0 : 1;
}

}  // namespace

void frmMarcBrowse::subWithdrawRecord() {
  const int index = m_iCurMarc;
  if (index < 0 || index >= m_iMarcTotalNum || index >= m_arrMarc.size()) return;
  if (m_arrMarc[index].intKind != MarcKindBiblio) return;
  const QString marcNo = m_arrMarc[index].strMarcNo;
  const WithdrawSettings set = withdrawSettings();

  if (!blnCheckRight(QStringLiteral("2003"), 0, true)) return;
  if (set.changesCopies() && !blnCheckRight(QStringLiteral("2008"), 0, true)) return;
  QPointer<frmMarcBrowse> self(this);
  if (intShowMsg(QString::fromUtf8("Q下架操作不可逆，是否进行下架操作？")) != 1) return;
  if (!self || m_bClosing) return;
  // The date is read before anything is written; its failure is reported.
  const QString date = varGetSysValue(1).toString();
  if (date.isEmpty()) return;

  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return;
  }
  QString changes;
  bool ok = true;
  int hidden = -1;
  if (!set.location.isEmpty()) {
    changes += QString::fromUtf8("修改馆藏地,");
    ok = moveCopies(marcNo, set.location);
  }
  if (ok && !set.status.isEmpty()) {
    changes += QString::fromUtf8("修改复本状态,");
    ok = restateCopies(marcNo, set.status);
  }
  if (ok && set.isbn) {
    changes += QString::fromUtf8("保留ISBN号到复本说明字段,");
    ok = keepIsbn(m_arrMarc[index]);
  }
  if (ok && set.blank) {
    changes += QString::fromUtf8("替换为空MARC,");
    ok = blankRecord(marcNo);
  }
  if (ok) {
    hidden = intHideRecord(marcNo, date, set.blank);
    ok = hidden == 0;
  }
  if (!changes.isEmpty()) changes.chop(1);
  if (ok)
    ok = intWriteOperLog(QStringLiteral("20005"), marcNo, {}, {}, QString::fromUtf8("下架"), {},
                         changes) == 0;
  if (ok) ok = tx.commit() == 0;
  if (!ok) {
    tx.rollback();
    if (hidden == 1)
      intShowMsg(QString::fromUtf8("E记录") + marcNo +
                 QString::fromUtf8("已不在书目库中，不能下架。"));
    else
      LIB_ReportError();
    return;
  }
  if (!self || m_bClosing) return;

  // What the window shows of it now.
  typMarcRecord &entry = m_arrMarc[index];
  if (set.blank) {
    // Rows not written yet would read the summary blanked here.
    subWriteDeferredListRows();
    const int row = intListRowOf(index);
    for (int c = 5; c <= 9 && row > 0; ++c) spdMarcLine->setTextMatrix(row, c, QString());
    const int h = intHitRow(marcNo);
    if (h >= 0) {
      typMarcListRow &summary = m_arrHitList[h];
      summary.strTitle.clear();
      summary.strAuthor.clear();
      summary.strPublisher.clear();
      summary.strIsbn.clear();
      summary.strPubYear.clear();
    }
    rw::subMakeEmptyRecord(entry);
  }
  entry.strCataDate = date;
  entry.strCataOper = g_strWorkerNo;
  entry.strOpacFlag = QStringLiteral("0");
  if (index == m_iCurMarc) {
    if (set.blank) subRecordToGrid(entry);
    m_typCurMarc = entry;
    intRecordInfoLine(entry);
    if (set.changesCopies() && m_bMARC_BROWSE_ShowProject) {
      subShowHoldingsFor(m_typCurMarc);
      subArrangeLayout();
    }
  }
}
