// Merging two catalogue records by drag: the record on show in one window
// is dragged with the right button from its browse toolbar onto the browse
// toolbar of another, and united there into the record on show, which takes
// its copies; the dragged record is then deleted. Every question is asked
// before anything is written; the uniting, the delete and their workload
// and log rows are one transaction.

#include <QCoreApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "common/locations.h"
#include "common/messages.h"
#include "common/rights.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordcommands.h"
#include "recordwindow/recorddrag.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"

namespace rw = orvelt::recordwindow;

typMarcRecord g_typDragMarc;

namespace orvelt::recordwindow {

QByteArray recordDragSourceKey(const void *window) {
  return QByteArray::number(QCoreApplication::applicationPid()) + '/' +
         QByteArray::number(quintptr(window), 16);
}

std::function<void(ui::KeyedToolBar &, QMimeData *)> &recordDragRunner() {
  static std::function<void(ui::KeyedToolBar &, QMimeData *)> run =
      [](ui::KeyedToolBar &bar, QMimeData *mime) { bar.startManualDrag(mime); };
  return run;
}

}  // namespace orvelt::recordwindow

namespace {

bool validEntry(const frmMarcBrowse &w, int index) {
  return index >= 0 && index < w.m_iMarcTotalNum && index < w.m_arrMarc.size();
}

// The holdings panel of a window that shows it lists its record's copies anew.
void subRefreshHoldings(frmMarcBrowse &w) {
  if (w.m_bMARC_BROWSE_ShowProject) w.RefreshItemInfo();
}

}  // namespace

void frmMarcBrowse::subConnectRecordDrag() {
  using orvelt::ui::KeyedToolBar;
  connect(tbBrowseWindow, &KeyedToolBar::mouseDown, this,
          [this](Qt::MouseButton button, Qt::KeyboardModifiers, QPoint) {
            tbBrowseWindow_MouseDown(button);
          });
  connect(tbBrowseWindow, &KeyedToolBar::mouseMove, this,
          [this](Qt::MouseButtons, Qt::KeyboardModifiers, QPoint) { tbBrowseWindow_MouseMove(); });
  connect(tbBrowseWindow, &KeyedToolBar::mouseUp, this,
          [this](Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { tbBrowseWindow_MouseUp(); });
  connect(tbBrowseWindow, &KeyedToolBar::dropped, this,
          [this](const QMimeData *mime, QPoint) { tbBrowseWindow_DragDrop(mime); });
}

void frmMarcBrowse::tbBrowseWindow_MouseDown(Qt::MouseButton button) {
  if (button == Qt::RightButton && m_iMarcLibType == MarcKindBiblio) g_blnDragArmed = true;
}

void frmMarcBrowse::tbBrowseWindow_MouseMove() {
  if (!g_blnDragArmed) return;
  g_typDragMarc = validEntry(*this, m_iCurMarc) ? m_arrMarc[m_iCurMarc] : typMarcRecord();
  g_frmDragSource = this;
  g_blnDragArmed = false;
  auto *mime = new QMimeData;
  mime->setData(QString::fromLatin1(rw::kRecordDragMimeType), rw::recordDragSourceKey(this));
  // The drop runs while the drag does, and may close this window.
  rw::recordDragRunner()(*tbBrowseWindow, mime);
}

void frmMarcBrowse::tbBrowseWindow_MouseUp() {
  g_blnDragArmed = false;
}

void frmMarcBrowse::tbBrowseWindow_DragDrop(const QMimeData *mime) {
  // Only a record dragged from a record window's browse toolbar: a copy
  // from a holdings panel, or anything from elsewhere, is no merge.
  const QString type = QString::fromLatin1(rw::kRecordDragMimeType);
  if (!mime || !mime->hasFormat(type)) return;
  QPointer<frmMarcBrowse> source = g_frmDragSource;
  if (!source || mime->data(type) != rw::recordDragSourceKey(source.data())) return;
  // The merge asks its questions once the drag is over: while it lasts the
  // drag holds the pointer, and no message box could be answered.
  QTimer::singleShot(0, this, [this, source] {
    if (source && !m_bClosing) subMergeDraggedRecord(source);
  });
}

void frmMarcBrowse::subMergeDraggedRecord(frmMarcBrowse *dragSource) {
  QPointer<frmMarcBrowse> source(dragSource);
  if (!blnCheckRight(QStringLiteral("2010"), 0, true)) return;
  if (m_iMarcLibType != MarcKindBiblio || g_typDragMarc.intKind != MarcKindBiblio ||
      g_typDragMarc.strMarcNo.isEmpty())
    return;
  // Without a record shown here, read as it is stored, there is nothing to merge into.
  if (!validEntry(*this, m_iCurMarc) || m_bCurUnread) return;
  const rw::MergeRefusal why = rw::mergeRefusal(g_typDragMarc, m_arrMarc[m_iCurMarc], m_typCurMarc);
  if (why != rw::MergeRefusal::None) {
    const QString message = rw::strMergeRefusalMessage(why);
    if (!message.isEmpty()) intShowMsg(message);
    if (rw::blnMergeRefusalDropsRecord(why)) g_typDragMarc.strMarcNo.clear();
    return;
  }
  const QString sourceNo = g_typDragMarc.strMarcNo;
  const QString targetNo = m_typCurMarc.strMarcNo;
  // One of the two records within the worker's locations is enough.
  if (!blnFitUserLocation_Marc(targetNo, 1, MarcKindBiblio) &&
      !blnFitUserLocation_Marc(sourceNo, 1, MarcKindBiblio)) {
    intShowMsg(QString::fromUtf8("E没有馆藏地的操作权限"));
    return;
  }
  QPointer<frmMarcBrowse> self(this);
  if (intShowMsg(QStringLiteral("QBM001") + sourceNo) != 1) return;
  if (intShowMsg(QStringLiteral("WBM001")) != 1) return;
  if (!self || m_bClosing || !source || source->blnClosing()) return;
  // The source window deletes the dragged record, which it still shows;
  // its right and its question come before anything is written.
  const int s = source->m_iCurMarc;
  if (!validEntry(*source, s) || source->m_arrMarc[s].strMarcNo != sourceNo ||
      source->m_arrMarc[s].intKind != MarcKindBiblio)
    return;
  if (!source->blnAskDeleteMarc(s)) return;
  if (!self || m_bClosing || !source || source->blnClosing()) return;

  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return;
  }
  DbStatement unite = DbStatement::call(QStringLiteral("XT_UNITE_MARC"));
  unite.text(sourceNo).text(targetNo);
  const bool ok = LIB_DB_Run(unite) == 0 && source->intDeleteMarcRows(s) == 0 &&
                  intAddWorkerJobQty(QStringLiteral("214"), 1, 0, 0) == 0 &&
                  intWriteOperLog(QStringLiteral("20014"), sourceNo, {}, {}, targetNo) == 0 &&
                  intWriteOperLog(QStringLiteral("20014"), targetNo, {}, {}, sourceNo) == 0 &&
                  tx.commit() == 0;
  if (!ok) {
    tx.rollback();
    LIB_ReportError();
    return;
  }
  g_frmDragSource = nullptr;
  g_typDragMarc.strMarcNo.clear();
  intShowMsg(QStringLiteral("ICM003"));
  if (source && !source->blnClosing()) {
    source->subMarkMarcDeleted(s);
    subRefreshHoldings(*source);
  }
  if (self && !m_bClosing) subRefreshHoldings(*this);
}
