// Saving the edited record: the checks of right, level, locations and
// status, the completed grid, the stamps and the check of the record, the
// publication year, the store in one transaction, and after it the creation
// stamp, field 001, the authority links, the window's copy, workload and
// log. Until the store every failure ends the save with nothing stored and
// the record's header as it was; after it the record is stored and what
// follows reports its own failures.

#include <QMetaObject>

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/session.h"
#include "common/settingsregistry.h"
#include "marc/displayitem.h"
#include "marc/marcedit.h"
#include "marc/marcsave.h"
#include "marc/recordbuffer.h"
#include "recordwindow/browserules.h"
#include "recordwindow/editor/frmpubyear.h"
#include "recordwindow/editor/saverules.h"
#include "recordwindow/frmmarcbrowse.h"

using namespace orvelt::editor;

namespace {

// What the save puts back when it ends without storing.
struct HeaderSnapshot {
  QString strUseFlag, strCataOper, strCataDate, strMarcNo;
  int intKind = 0;

  explicit HeaderSnapshot(const typMarcRecord &r)
      : strUseFlag(r.strUseFlag),
        strCataOper(r.strCataOper),
        strCataDate(r.strCataDate),
        strMarcNo(r.strMarcNo),
        intKind(r.intKind) {}
  void restore(typMarcRecord &r) const {
    r.strUseFlag = strUseFlag;
    r.strCataOper = strCataOper;
    r.strCataDate = strCataDate;
    r.strMarcNo = strMarcNo;
    r.intKind = intKind;
  }
};

// Clears a flag of the window when the scope ends, unless the window went.
class FlagScope {
 public:
  FlagScope(frmMarcBrowse *w, bool &flag) : m_window(w), m_flag(&flag) { flag = true; }
  ~FlagScope() {
    if (m_window) *m_flag = false;
  }
  FlagScope(const FlagScope &) = delete;
  FlagScope &operator=(const FlagScope &) = delete;

 private:
  QPointer<frmMarcBrowse> m_window;
  bool *m_flag;
};

// The number of copies of a record; -1 when the query failed (reported).
int intCopyCount(const QString &marcNo) {
  DbStatement st = DbStatement::sql(u"SELECT count(*) FROM indi_acct WHERE marc_rec_no=");
  st.text(marcNo);
  g_strSQL = st.literalText();
  typSelectResult result;
  g_intDbRet = LIB_DB_Select(st, result);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return -1;
  }
  return result.lngRecordCount > 0 ? result.text(0, 0).toInt() : 0;
}

// Whether the record has a call number: 1, 0, or -1 when the query failed
// (not reported: the question that follows stands for it).
int intHasCallNo(const QString &marcNo) {
  DbStatement st = DbStatement::sql(u"SELECT call_no FROM call_no_lst WHERE marc_rec_no=");
  st.text(marcNo);
  g_strSQL = st.literalText();
  typSelectResult result;
  g_intDbRet = LIB_DB_Select(st, result);
  if (g_intDbRet < 0) return -1;
  return result.lngRecordCount > 0 ? 1 : 0;
}

}  // namespace

bool frmMarcBrowse::blnSaveRefused() const {
  return m_bSaving || (m_bAuditAll && !m_bAuditAllSaving);
}

int frmMarcBrowse::MARC_EDIT_iSave(int iMode) {
  if (blnSaveRefused()) {
    LIB_Beep();
    return -1;
  }
  if (m_bClosing || m_iEditMode == 0 || m_iCurMarc < 0 || m_iCurMarc >= m_arrMarc.size() ||
      m_iCurMarc >= m_iMarcTotalNum)
    return -1;
  if (m_bCurUnread) {
    // The grid holds none of it: saving would store an empty record.
    intShowMsg(QString::fromUtf8("E该记录未能读取，不能保存！"));
    return -1;
  }
  FlagScope saving(this, m_bSaving);
  return intSaveSteps(iMode == SaveAudit ? SaveAudit : SaveOrdinary);
}

int frmMarcBrowse::intSaveSteps(int iMode) {
  QPointer<frmMarcBrowse> self(this);
  auto gone = [&] { return !self || m_bClosing; };
  EditorGrid &g = editGrid();
  const QChar delim = g.displayDelimiter();

  // 1. The cell editor's text belongs to the record.
  subCommitEditText();
  g.subSelectLeaderCell();
  const QString type = m_typCurMarc.strMarcType;

  // 2.-4. Right, level, locations; each refusal says so itself.
  if (!blnCheckRight(strSaveRight(type, iMode), 0, true)) return -1;
  if (!blnLevelAllows(g_strCatalogLevel, m_typCurMarc.strCatalogLevel)) {
    intShowMsg(strLevelRefusal(g_strCatalogLevel));
    return -1;
  }
  if (gone()) return -1;
  if (!blnFitUserLocation_Marc(m_typCurMarc.strMarcNo, 0, m_typCurMarc.intKind)) return -1;
  if (gone()) return -1;

  // 5.-7. The grid completed: fields in tag order, pinyin, leader and 100.
  if (orvelt::settingInt(QStringLiteral("AutoSort")) == 1 &&
      metaObject()->indexOfMethod("MARC_EDIT_Sort()") >= 0)
    QMetaObject::invokeMethod(this, "MARC_EDIT_Sort", Qt::DirectConnection);
  if (gone()) return -1;
  if (type == u"C") subPinyinFields();
  if (gone()) return -1;
  g.subSetGridData(LeaderRow, strCompleteLeader(g.strGetGridData(LeaderRow), type));
  if (type == u"C") {
    const int row = g.intFindGridRow(QStringLiteral("100"));
    if (row < g.rows()) g.subSetGridData(row, strComplete100(g.strGetGridData(row), delim));
  }

  // 8. From here on every way out without storing puts the header back.
  const HeaderSnapshot snapshot(m_typCurMarc);
  auto fail = [&] {
    if (!gone()) snapshot.restore(m_typCurMarc);
    return -1;
  };
  const QString statusBefore = m_typCurMarc.strUseFlag;

  // 9. The status the save gives a bibliographic record.
  if (blnIsBiblioType(type)) {
    QString status;
    if (iMode == SaveOrdinary) {
      if (statusBefore == QString(kStatusAudited)) {
        intShowMsg(QStringLiteral("EBM013"));
        return fail();
      }
      int copies = 0;
      if (statusBefore == QString(kStatusOrdered)) {
        copies = intCopyCount(m_typCurMarc.strMarcNo);
        if (copies < 0) return fail();
      }
      status = strOrdinaryStatus(statusBefore, copies);
    } else {
      if (statusBefore != QString(kStatusCatalogued) && statusBefore != QString(kStatusAudited)) {
        intShowMsg(QStringLiteral("EBM014"));
        return fail();
      }
      if (intHasCallNo(m_typCurMarc.strMarcNo) != 1) {
        const short answer = intShowMsg(QStringLiteral("WBM003"));
        if (gone() || answer == 2) return fail();
      }
      status = QString(kStatusAudited);
    }
    m_typCurMarc.strUseFlag = status;
  }

  // 10.-12. A record taken over becomes a new one of its store; the
  // document type; whether the save counts as the worker's work.
  const bool takenOver = blnIsTakenOver(m_typCurMarc.intKind);
  if (takenOver) {
    m_typCurMarc.strMarcNo.clear();
    m_typCurMarc.intKind = blnIsAuthorityType(type) ? MarcKindAuthority : MarcKindBiblio;
  }
  m_typCurMarc.strDocType = strCompleteDocType(m_typCurMarc.strDocType, type);
  const StampSource &stamps = g.stampSource();
  const QString today = (stamps.serverDateTime ? stamps.serverDateTime() : QString()).left(10);
  const QString worker = stamps.workerNo ? stamps.workerNo() : g_strWorkerNo;
  const bool countsAsWork =
      blnCountsAsWork(statusBefore, m_typCurMarc.strUseFlag, snapshot.strCataOper,
                      snapshot.strCataDate, worker, today);

  // 13. The record rebuilt from the grid with its stamps.
  if (intGridToRecord(m_typCurMarc, 0) != 0) return fail();
  if (gone()) return -1;

  // 14. The check of the record.
  if (iMode == SaveAudit || orvelt::settingInt(QStringLiteral("MarcCheck")) == 1) {
    const int check = MARC_EDIT_bCheck(1);
    if (gone()) return -1;
    if (check == -1) {
      snapshot.restore(m_typCurMarc);
      intShowMsg(QStringLiteral("EBM019"));
      return -1;
    }
    if (check == -2) {
      intShowMsg(QStringLiteral("EBM008"));
      if (gone()) return -1;
    }
  }

  // 15.-16. The publication year, the worker's level.
  QString year;
  if (m_typCurMarc.intKind == MarcKindBiblio) {
    const PubYearAnswer answer = pubYearOf(strGetDisplayItem(m_typCurMarc, 8));
    year = answer.strYear;
    if (answer.blnAsk) {
      const bool edit = blnAskEditPubYear(this);
      if (gone()) return -1;
      if (edit) return fail();
    }
  }
  m_typCurMarc.strCatalogLevel = g_strCatalogLevel.left(1);

  // 17. The store, in its own transaction.
  if (intSaveMarc(m_typCurMarc, 0, 1, year) < 0) {
    if (gone()) return -1;
    fail();
    subSetGridColors();
    return -1;
  }
  if (gone()) return 0;
  const QString marcNo = m_typCurMarc.strMarcNo;

  // 18. Who created the record, when it is new to the catalogue. Its
  // outcome leaves the save stored.
  if (blnStampsCreation(type, statusBefore, takenOver)) {
    DbStatement st = DbStatement::sql(u"UPDATE marc SET create_oper=");
    st.text(worker)
        .append(u", create_date=")
        .text(today)
        .append(u" WHERE marc_rec_no=")
        .text(marcNo);
    g_strSQL = st.literalText();
    g_intDbRet = LIB_DB_Run(st);
  }

  // 19. The number into field 001 of the grid.
  const int row001 = g.intFindGridRow(QStringLiteral("001"));
  if (row001 < g.rows()) {
    g.subSetGridInd(row001, QString());
    g.subSetGridData(row001, marcNo);
  } else {
    int after = 0;
    g.intInsertGridField(NewFieldEntry(QStringLiteral("001"), QString(), marcNo), after);
  }

  // 20. The authority links.
  if (blnIsBiblioType(type))
    subSaveAuthLinks();
  else if (blnIsAuthorityType(type))
    subOfferHeadingChange();
  if (gone()) return 0;

  // 21. The window's copy of the record, its information line and list row.
  intGridToRecord(m_typCurMarc, 1);
  m_arrMarc[m_iCurMarc] = m_typCurMarc;
  subRefreshInfoLine();
  subRewriteListRow(m_iCurMarc);

  // 22. Workload, then the log.
  const SaveJobLog jobLog = saveJobLog(iMode, takenOver, type);
  if (countsAsWork) intAddWorkerJobQty(jobLog.strJob, 1, 0, 0);
  if (countsAsWork || !jobLog.blnLogOnlyWhenCounted) intWriteOperLog(jobLog.strLog, marcNo);

  subSetGridColors();
  return 0;
}

void frmMarcBrowse::subSave() {
  if (blnSaveRefused()) {
    LIB_Beep();
    return;
  }
  QPointer<frmMarcBrowse> self(this);
  const int result = MARC_EDIT_iSave(SaveOrdinary);
  if (!self || m_bClosing) return;
  if (result == 0) {
    m_bModified = false;
    subSetEditToolState(QStringLiteral("Save"), false);
    if (auto *upload = tbEditWindow->button(QStringLiteral("Upload")))
      upload->setEnabled(!m_bUploading);
    // The first save of a record new to the catalogue opens the panel for
    // its copies.
    auto *browseProject = tbBrowseWindow->button(QStringLiteral("Project"));
    auto *editProject = tbEditWindow->button(QStringLiteral("Project"));
    if (browseProject && !browseProject->isEnabled() && m_typCurMarc.intKind == MarcKindBiblio) {
      browseProject->setEnabled(true);
      if (editProject) {
        editProject->setEnabled(true);
        editProject->setValue(1);
      }
      tbEditWindow_ButtonClick(QStringLiteral("Project"));
      if (!self || m_bClosing) return;
    }
    subRefreshParentRow();
    if (!self || m_bClosing) return;
  }
  editGrid().subAutoSizeDataCol();
}

int frmMarcBrowse::iSaveAudit() {
  if (blnSaveRefused()) {
    LIB_Beep();
    return -1;
  }
  QPointer<frmMarcBrowse> self(this);
  const int result = MARC_EDIT_iSave(SaveAudit);
  if (!self || m_bClosing) return result;
  if (result == 0) {
    m_bModified = false;
    m_arrMarc[m_iCurMarc] = m_typCurMarc;
    subSetEditToolState(QStringLiteral("Save"), false);
    subSetEditToolState(QStringLiteral("Audit"), false);
    subRefreshParentRow();
    if (!self || m_bClosing) return result;
  }
  editGrid().subAutoSizeDataCol();
  return result;
}

void frmMarcBrowse::mnuAuditAll_Click() {
  if (blnSaveRefused()) {
    LIB_Beep();
    return;
  }
  QPointer<frmMarcBrowse> self(this);
  m_bAuditAll = true;
  for (;;) {
    // Clicks and timers run here; a window closed meanwhile is let be.
    if (!subYield()) return;
    if (m_iEditMode == 0) break;
    m_bAuditAllSaving = true;
    const int result = iSaveAudit();
    if (!self || m_bClosing) return;
    m_bAuditAllSaving = false;
    if (result < 0) break;
    const int position = orvelt::recordwindow::intPointerValue(txtPointerEdit->text());
    if (position == m_iMarcTotalNum) break;
    GoNextEdit();
    if (!self || m_bClosing) return;
    // A move that did not happen would audit the same record again.
    if (orvelt::recordwindow::intPointerValue(txtPointerEdit->text()) == position) break;
  }
  m_bAuditAllSaving = false;
  m_bAuditAll = false;
}

void frmMarcBrowse::subRefreshParentRow() {
  if (!m_Parent || m_Parent == this || m_iCurMarc < 0 || m_iCurMarc >= m_arrMarc.size()) return;
  g_typMarcBuf = m_arrMarc[m_iCurMarc];
  m_Parent->MARC_BROWSE_RefreshMe(m_iParentNo);
}

void frmMarcBrowse::subMarkEdited() {
  if (m_iEditMode == 0 || m_bModified) return;
  const bool audited = m_typCurMarc.strUseFlag == QString(kStatusAudited);
  subSetEditToolState(audited ? QStringLiteral("Audit") : QStringLiteral("Save"), true);
}
