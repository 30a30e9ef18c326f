// The holdings panel's commands: the copy dialogs opened on a copy with
// what they are handed, the spine-label queue, and the move of a copy
// dropped from another record window.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>

#include "common/codetables.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/rights.h"
#include "common/settingsregistry.h"
#include "common/strutil.h"
#include "common/ui/currentwindow.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "common/ui/virtualkey.h"
#include "common/windowglobals.h"
#include "holdings/copyglobals.h"
#include "holdings/frmcreateitem.h"
#include "holdings/frmitemedit.h"
#include "holdings/holdingspanel.h"
#include "holdings/holdingsrows.h"
#include "marc/displayitem.h"
#include "marc/holdings906.h"
#include "marc/marcrecord.h"
#include "platform/ui/ogrid.h"
#include "printing/core/printqueue.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"

namespace orvelt::holdings {

namespace {

namespace rw = orvelt::recordwindow;

// The statuses whose copies may not be changed or moved from the panel.
const char *const kLockedNames[] = {"书刊修补", "破损报废", "剔旧报废", "赠送出",  "交换出",
                                    "丢失",     "遗失赔偿", "下架装订", "声明丢失"};

// The codes are compared as text, so "33" to "39", "3A" and "3B" are inside the range, while an
// empty code, "32" and "3C" are outside. The drop tests the stored code with this; the double
// click tests the status names shown in the grid.
bool blnLockedStatusCode(const QString &code) {
  return code >= QLatin1String("33") && code <= QLatin1String("3B");
}

const QString kLockedText = QString::fromUtf8("I该书处于不可修改状态，请典藏处理！");

// A value of a select result's row by its field name.
QString field(const typSelectResult &r, const char *name, int row = 0) {
  // The name is looked up without regard to case and the first match wins. A field the query did
  // not select gives an empty string, so a caller cannot tell it from an empty value. The row is
  // not checked here: test the record count first.
  for (int f = 0; f < r.intFieldCount; ++f)
    if (r.fieldName(f).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
      return r.text(f, row);
  return {};
}

// The same lookup, but the value keeps its type, so prices reach money() as numbers and not as
// text. An unknown name gives an invalid QVariant, which converts to 0.
QVariant fieldValue(const typSelectResult &r, const char *name, int row = 0) {
  for (int f = 0; f < r.intFieldCount; ++f)
    if (r.fieldName(f).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
      return r.value(f, row);
  return {};
}

// Two decimals always: 12.5 becomes "12.50". A null or non-numeric value becomes "0.00", the text
// the drop compares against to leave the real price box empty.
QString money(const QVariant &v) {
  return QString::number(v.toDouble(), 'f', 2);
}

// The copy row a move reads of a dropped copy (the right press's fields).
int intReadDragRow(const QString &propNo, typSelectResult &out) {
  DbStatement st = DbStatement::sql(
      u"SELECT call_no,prop_no,bar_code,location,year,vol_peri,book_stat_code,price,"
      u"carrier_code,in_date,rec_flag_upt_date,attachment,resp_wkr,remark,get_mode_code,"
      u"dis_location,move_batch,real_price");
  // The column is optional in the database, and naming one that does not exist would fail the
  // whole query. It therefore joins the list under the same flag that later guards the check box.
  if (g_blnHasOpacFlagCol) st.append(u",indi_opac_flag");
  st.append(u" FROM indi_acct WHERE prop_no = ").text(propNo);
  g_intDbRet = LIB_DB_Select(st, out);
  return g_intDbRet;
}

}  // namespace

bool HoldingsPanel::blnBiblioShown() const {
  return m_window.m_typCurMarc.intKind == MarcKindBiblio;
}

// Turns a grid row into an index of the panel's result rows. Row 0 is the header, and the index
// comes from a column of the grid rather than from the row number, so the two need not run in
// step. An index past the loaded rows gives -1; callers must test for a negative value before
// reading a field.
int HoldingsPanel::positionOfRow(int row) const {
  const orvelt::ui::OGrid *g = m_window.spdProject;
  if (row < 1 || row >= g->rows()) return -1;
  const int p = intPositionOf(g->textMatrix(row, kColPosition));
  return p < m_varItemRows.lngRecordCount ? p : -1;
}

void HoldingsPanel::subAfterCopyDialog() {
  QPointer<frmMarcBrowse> self(&m_window);
  // Taken before the calls below, which may close this window or change its record; the other
  // windows are then still matched against the record the dialog worked on.
  const QString marcNo = m_window.m_typCurMarc.strMarcNo;
  m_window.intWriteCallNoToMarc();
  if (!self) return;
  m_window.RefreshItemInfo();
  if (self) subRefreshOtherWindows(marcNo);
}

void HoldingsPanel::subRefreshOtherWindows(const QString &strMarcNo) {
  if (strMarcNo.isEmpty()) return;
  // The windows are collected first and refreshed afterwards, because a refresh can run events
  // that create or destroy widgets. The guarded pointers turn null for a window destroyed in
  // between.
  QList<QPointer<frmMarcBrowse>> others;
  for (QWidget *widget : QApplication::allWidgets()) {
    auto *w = qobject_cast<frmMarcBrowse *>(widget);
    if (!w || w == &m_window || w->blnClosing()) continue;
    const int i = w->m_iCurMarc;
    // The current index must lie within both the array and the count of loaded records, as the
    // array may be larger than the count. With a count of 3, index 3 is passed over even if the
    // array has room for it.
    if (i < 0 || i >= w->m_arrMarc.size() || i >= w->m_iMarcTotalNum) continue;
    const typMarcRecord &shown = w->m_arrMarc[i];
    if (shown.intKind == MarcKindBiblio && shown.strMarcNo == strMarcNo) others << w;
  }
  // Each fill may yield to a message: a window closed meanwhile is passed.
  for (const QPointer<frmMarcBrowse> &w : others)
    if (w && !w->blnClosing()) w->RefreshItemInfo();
}

// Opens the editor or the create dialog and returns once it is closed. The caller must have copied
// the panel's rows into g_varItemRows, since position indexes that global. Position -1 stands for
// no copy and is allowed only without the editor, which reads the copy's status unconditionally.
// The callers here pass mode 0 for a new copy, 1 for a change and 3 for a deletion.
void HoldingsPanel::openCopyDialog(bool editor, int mode, int position) {
  frmMarcBrowse &w = m_window;
  QPointer<frmMarcBrowse> self(&w);
  rw::RecordWindowHooks &hooks = rw::recordWindowHooks();
  const rw::typAuthorNumberValues author = hooks.authorNumberValues(w);
  const QString cls = hooks.classNumber(w);
  const QString attachment = hooks.attachmentText(w);
  if (!self) return;
  g_intItemMode = mode;
  // Both dialogs share these members, so one lambda serves either. The hook values were fetched
  // beforehand, while it was still possible to give up without a dialog.
  auto fill = [&](CopyDialogMembers &m) {
    m.m_Row = position;
    m.m_strDocType = w.m_typCurMarc.strDocType.left(2);
    m.m_strCallNo = position >= 0 ? g_varItemRows.text(FldCallNo, position) : QString();
    m.m_strMarcNo = w.m_typCurMarc.strMarcNo;
    m.strCls = cls;
    m.strAttachment = attachment;
    m.strAuthor = author.strAuthor;
    m.strAuthorPY = author.strAuthorPY;
    m.strCNCart = author.strCNCart;
    m.strMarcType = author.strMarcType;
  };
  if (editor) {
    // The window is the dialog's parent and destroys it if it goes away during exec(). The guarded
    // pointer is then null and the delete does nothing, where a plain pointer would be freed
    // twice.
    QPointer<frmItemEdit> dlg = new frmItemEdit(&w);
    fill(*dlg);
    dlg->m_strBookStat = g_varItemRows.text(FldBookStat, position);
    dlg->exec();
    delete dlg.data();
    return;
  }
  QPointer<frmCreateItem> dlg = new frmCreateItem(&w);
  fill(*dlg);
  if (mode == 0) {
    // The list price and year of the record as stored, not as edited.
    dlg->Form_Load();
    typMarcRecord &rec = w.m_typCurMarc;
    const bool year = orvelt::settings().integer(QStringLiteral("BM_Year")) == 1;
    if (rec.strMarcType == QLatin1String("C")) {
      // The subfield search continues from a shared cursor. Without the reset before each search
      // it would start where an earlier one stopped and could miss the first 010 or 210.
      subResetFieldCursor();
      const double price = dblFirstNumber(strGetNextSubField(rec, QStringLiteral("010d")));
      // Up to 15 significant digits without padding: 25.80 is shown as "25.8" and 30 as "30",
      // unlike the fixed two decimals of money().
      dlg->frames->txtPrice->setText(QString::number(price, 'g', 15));
      if (year) {
        subResetFieldCursor();
        dlg->txtYear[0]->setText(strGetNextSubField(rec, QStringLiteral("210d")));
      }
    } else if (rec.strMarcType == QLatin1String("U") && year) {
      subResetFieldCursor();
      dlg->txtYear[0]->setText(strGetDisplayItem(rec, 8));
    }
  }
  dlg->exec();
  delete dlg.data();
}

void HoldingsPanel::spdProject_DblClick(int, int row) {
  frmMarcBrowse &w = m_window;
  if (row < 1 || !blnBiblioShown()) return;
  if (!blnCheckRight(QStringLiteral("2008"), 0, true)) return;
  g_frmCallerMarc = &w;
  g_frmCurMarc = &w;
  // The dialogs read the global rows, so this panel's rows must replace those of whichever window
  // used them last, before any position is applied to them.
  g_varItemRows = m_varItemRows;
  const int position = positionOfRow(row);
  if (position < 0) return;
  if (!blnFitUserLocation(g_varItemRows.text(FldDisLocation, position), 0)) return;
  const QString status = w.spdProject->textMatrix(row, kColStatus);
  // A name anywhere in the status cell is enough, so text around it does not hide a locked status.
  for (const char *name : kLockedNames)
    if (status.contains(QString::fromUtf8(name))) {
      intShowMsg(kLockedText);
      return;
    }
  w.m_strPropNo = w.spdProject->textMatrix(row, kColPropNo);
  w.m_strBarCode.clear();
  QPointer<frmMarcBrowse> self(&w);
  rw::recordWindowHooks().findSameValues(w);
  if (!self) return;
  openCopyDialog(!g_blnRetroMode, 1, position);
  if (!self) return;
  subAfterCopyDialog();
  if (self) w.spdProject->setFocus();
}

// Takes Windows virtual key codes: 13 Enter, 45 Insert, 46 Delete, 116 F5. F5 queues spine labels
// in either mode; Insert and Delete work only in retro mode, and Enter opens the editor normally
// but the create dialog in retro mode.
void HoldingsPanel::spdProject_KeyDown(int keyCode, int) {
  frmMarcBrowse &w = m_window;
  if (!blnBiblioShown()) return;
  g_frmCallerMarc = &w;
  g_frmCurMarc = &w;
  if (keyCode == 116) {
    subHoldingsToPrintQueue();
    w.spdProject->setFocus();
    return;
  }
  if (keyCode != 13 && keyCode != 45 && keyCode != 46) return;
  const bool retro = g_blnRetroMode;
  if (!retro && keyCode != 13) return;
  g_varItemRows = m_varItemRows;
  const int position = positionOfRow(w.spdProject->row());
  // Enter and Delete act on a copy: a panel without one ignores them.
  if (keyCode != 45 && position < 0) return;
  QPointer<frmMarcBrowse> self(&w);
  if (keyCode == 13) {
    if (!blnCheckRight(QStringLiteral("2008"), 0, true)) return;
    if (!blnFitUserLocation(g_varItemRows.text(FldDisLocation, position), 0)) return;
    openCopyDialog(!retro, 1, position);
    if (!self) return;
    subAfterCopyDialog();
  } else if (keyCode == 46) {
    if (!blnCheckRight(QStringLiteral("2026"), 0, true)) return;
    if (!blnFitUserLocation(g_varItemRows.text(FldDisLocation, position), 0)) return;
    // A copy that carries an acceptance batch is refused here, before the delete dialog opens.
    if (!g_varItemRows.text(FldChkBatch, position).isEmpty()) {
      intShowMsg(QString::fromUtf8("E正常验收的财产不可删除!"));
      return;
    }
    // Call number and record are kept now, because the refresh after the dialog may replace the
    // rows and the window's record.
    const QString callNo = g_varItemRows.text(FldCallNo, position);
    const QString marcNo = w.m_typCurMarc.strMarcNo;
    openCopyDialog(false, 3, position);
    if (!self) return;
    // The grid must be refreshed before the question about the call number, which looks for
    // remaining copies in it. The record's call numbers are written last, so that they follow a
    // deletion agreed to there. After a cancelled dialog the copy is still listed and no question
    // comes up.
    w.RefreshItemInfo();
    if (!self) return;
    subRefreshOtherWindows(marcNo);
    if (!self) return;
    subAskDeleteCallNo(callNo);
    if (!self) return;
    w.intWriteCallNoToMarc();
  } else {
    openCopyDialog(false, 0, -1);
    if (!self) return;
    subAfterCopyDialog();
  }
  if (self) w.spdProject->setFocus();
}

void HoldingsPanel::subAskDeleteCallNo(const QString &callNo) {
  // A copy without a call number leaves none behind.
  if (callNo.isEmpty()) return;
  // Only this window's grid is searched; one remaining row with the same call number ends the
  // matter without a question.
  const orvelt::ui::OGrid *g = m_window.spdProject;
  for (int r = 1; r < g->rows(); ++r)
    if (g->textMatrix(r, kColCallNo) == callNo) return;
  if (intShowMsg(QString::fromUtf8("Q已经没有复本引用索书号 ") + callNo +
                 QString::fromUtf8(" ，是否同时删除索书号?")) != 1)
    return;
  // Begun only after the answer, so no transaction stays open while the message waits for the
  // user.
  DbTransaction t;
  if (!t.begun()) {
    LIB_ReportError();
    return;
  }
  DbStatement call = DbStatement::call(QStringLiteral("delete01_call_no_lst"));
  call.text(callNo);
  if ((g_intDbRet = LIB_DB_Run(call)) < 0) {
    t.rollback();
    LIB_ReportError();
    return;
  }
  // The results of the job count and the log entry are not looked at and the error record is
  // cleared, so a failure in either does not stop the code from going on to the commit.
  intAddWorkerJobQty(QStringLiteral("219"), 1, 0, 0);
  intWriteOperLog(QStringLiteral("20019"), m_window.m_typCurMarc.strMarcNo, {}, {}, callNo);
  LIB_DB_ClearError();
  if (t.commit() < 0) LIB_ReportError();
}

void HoldingsPanel::subHoldingsToPrintQueue() {
  const orvelt::ui::OGrid *g = m_window.spdProject;
  // A grid with fewer than two rows holds just its header and has nothing to print.
  if (g->isHidden() || g->rows() < 2) return;
  const bool everyRow =
      orvelt::ui::mainWindowServices().menuItemChecked(QStringLiteral("mnuViewBookMark"));
  printing::subQueueSpineLabels(printing::arrHoldingsQueueEntries(
      g->rows(), g->row(), everyRow, [g](int r, int c) { return g->textMatrix(r, c); }));
}

// Moves a copy to this window's record: check, ask, read the copy afresh, then let the editor in
// mode 4 carry out the move. Messages and the dialog run events, so the window is tested again
// after them.
void HoldingsPanel::spdProject_DragDrop(const QString &propNo) {
  frmMarcBrowse &w = m_window;
  QPointer<frmMarcBrowse> self(&w);
  const QPointer<frmMarcBrowse> source = g_frmDragSource;
  // Whatever the move comes to, the drag is over with it.
  struct ClearAtEnd {
    // As a destructor it runs on every return below, the early refusals included, so no drag state
    // is left for a later drop.
    ~ClearAtEnd() { subClearDragState(); }
  } clearAtEnd;
  if (propNo.isEmpty()) return;
  g_strDragPropNo = propNo;
  if (!blnCheckRight(QStringLiteral("2010"), 0, true)) return;
  w.setFocus();
  const orvelt::ui::OGrid *g = w.spdProject;
  // A copy already listed here, as when it is dropped back on its own window, ends the move
  // without a message.
  for (int r = 1; r < g->rows(); ++r)
    if (g->textMatrix(r, kColPropNo) == propNo) return;
  if (intShowMsg(QStringLiteral("QBM002") + propNo) != 1) return;
  if (!self) return;
  g_frmCallerMarc = &w;
  g_frmCurMarc = &w;
  // The copy as it is stored now, not as it was when the drag began.
  typSelectResult row;
  if (intReadDragRow(propNo, row) < 0) {
    LIB_ReportError();
    return;
  }
  if (row.lngRecordCount == 0) {
    intShowMsg(QString::fromUtf8("E没有财产号为") + propNo + QString::fromUtf8("的复本。"));
    return;
  }
  g_varDragItemRow = row;
  if (!blnFitUserLocation(field(row, "dis_location"), 0)) {
    subUnloadForm(self);
    return;
  }
  if (blnLockedStatusCode(field(row, "book_stat_code"))) {
    intShowMsg(kLockedText);
    subUnloadForm(self);
    return;
  }
  rw::RecordWindowHooks &hooks = rw::recordWindowHooks();
  const rw::typAuthorNumberValues author = hooks.authorNumberValues(w);
  if (!self) return;
  hooks.findSameValues(w);
  if (!self) return;

  g_intItemMode = 4;
  QPointer<frmItemEdit> dlg = new frmItemEdit(&w);
  // The record is the target, while the call number further down is the one the dropped copy has
  // now. No row is set, because the copy comes from the query and not from this window's rows.
  dlg->m_strMarcNo = w.m_typCurMarc.strMarcNo;
  dlg->m_strDocType = w.m_typCurMarc.strDocType.left(2);
  dlg->strAttachment = hooks.attachmentText(w);
  dlg->m_strCallNo = field(row, "call_no");
  dlg->strCls = hooks.classNumber(w);
  dlg->strAuthor = author.strAuthor;
  dlg->strAuthorPY = author.strAuthorPY;
  dlg->strCNCart = author.strCNCart;
  dlg->strMarcType = author.strMarcType;
  // The load comes before the boxes are filled, so the copy's values are written over its defaults
  // and not the other way round.
  dlg->Form_Load();
  CopyFrames &f = *dlg->frames;
  dlg->txtPropNo->setText(field(row, "prop_no"));
  dlg->txtBarCode->setText(field(row, "bar_code"));
  dlg->txtLocation->setText(strLocationName(field(row, "dis_location")));
  f.cboGetMode->setCurrentIndex(intGetModeIndex(field(row, "get_mode_code")));
  f.txtPrice->setText(money(fieldValue(row, "price")));
  // A real price of null or 0 formats as "0.00" and is shown as an empty box; the list price above
  // keeps its "0.00".
  const QString real = money(fieldValue(row, "real_price"));
  f.txtRealPrice->setText(real == QLatin1String("0.00") ? QString() : real);
  f.txtAttachment->setText(field(row, "attachment"));
  dlg->txtYear[0]->setText(field(row, "year"));
  dlg->txtYear[1]->setText(field(row, "vol_peri"));
  f.cboCarrier->setCurrentIndex(intCarrierIndex(field(row, "carrier_code")));
  dlg->txtRemark->setText(field(row, "remark"));
  if (g_blnHasOpacFlagCol)
    dlg->chkOpac->setChecked(field(row, "indi_opac_flag") == QLatin1String("1"));
  // Emptied first because the text left after exec() decides whether anything was moved. A result
  // left over from an earlier dialog would make a cancelled move look like a completed one.
  g_strDlgResult.clear();
  dlg->exec();
  delete dlg.data();
  if (!self || g_strDlgResult.isEmpty()) return;

  w.intWriteCallNoToMarc();
  // The source has lost the copy and is refreshed too, unless it was closed meanwhile or is this
  // very window. That refresh can run events, hence the new test before the target's own.
  if (source && source != self) source->RefreshItemInfo();
  if (self) w.RefreshItemInfo();
}

bool HoldingsPanel::dropEvent(QEvent *event) {
  const QString type = QString::fromLatin1(kCopyMimeType);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Drag enter and drag move events both derive from QDropEvent, so one cast serves the two.
      // Returning true marks the event as handled; false leaves it to the normal processing.
      auto *e = static_cast<QDropEvent *>(event);
      // Only a copy: the record-merge drag and anything else pass by.
      if (!e->mimeData() || !e->mimeData()->hasFormat(type)) return false;
      e->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto *e = static_cast<QDropEvent *>(event);
      if (!e->mimeData() || !e->mimeData()->hasFormat(type)) return false;
      const QString propNo = QString::fromUtf8(e->mimeData()->data(type));
      e->acceptProposedAction();
      // The move asks and opens a dialog: after the drag has ended, with
      // the window it came from.
      const QPointer<frmMarcBrowse> source = g_frmDragSource;
      // With the panel as context object, the call is dropped if the panel is destroyed before the
      // timer fires. The source is put back into the global because the end of the drag may have
      // cleared it by then.
      QTimer::singleShot(0, this, [this, propNo, source] {
        g_frmDragSource = source;
        spdProject_DragDrop(propNo);
      });
      return true;
    }
    default:
      return false;
  }
}

// Insert and Delete are mapped by hand, other keys by virtualKeyOf. Only the four codes the panel
// knows are consumed, even when the handler then ignores them, such as Insert outside retro mode;
// all others return false and keep their usual effect.
bool HoldingsPanel::keyPress(QKeyEvent *event) {
  int code = 0;
  switch (event->key()) {
    case Qt::Key_Insert:
      code = 45;
      break;
    case Qt::Key_Delete:
      code = 46;
      break;
    default:
      code = orvelt::ui::virtualKeyOf(event);
  }
  if (code != 13 && code != 45 && code != 46 && code != 116) return false;
  event->accept();
  spdProject_KeyDown(code, orvelt::ui::shiftStateOf(event));
  return true;
}

}  // namespace orvelt::holdings
