/*
 * Runs a record window's Z39.50 search by filling the record window hooks with lambdas that keep
 * the search as a child object of that window. WindowView is what the search calls back into:
 * records, counts, captions and button states pass through it to the window's own fields, list
 * grid and toolbars. Starting a search deletes the window's former one and makes another. The
 * other hooks look up the current search by object name and skip the search part when there is
 * none, so installZ39Download has to run before a window can search.
 */
#include "remote/z39download.h"

#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include "common/messages.h"
#include "common/rights.h"
#include "platform/ui/keyedbars.h"
#include "platform/ui/ogrid.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"
#include "remote/core/z39config.h"
#include "remote/core/z39search.h"

using namespace Qt::Literals::StringLiterals;

namespace orvelt::remote {

namespace {

// The window as its search sees it.
class WindowView final : public z39::Z39SearchWindow {
 public:
  WindowView(frmMarcBrowse &w, QObject *owner) : w(w), m_owner(owner) {}
  frmMarcBrowse &w;
  // Set by the start hook after the view is made. The bar belongs to the window, so it is tested
  // before each use.
  QPointer<QProgressBar> spinner;

  int recordCount() const override { return w.m_iMarcTotalNum; }
  // Row 0 of the grid is left alone, so record n stands in row n + 1: with 4 records held, the
  // next goes to m_arrMarc[4] and row 5. The total is raised last, once both arrays and the row
  // are in place.
  void appendRecord(const typMarcRecord &record, const QStringList &columns) override {
    const int n = w.m_iMarcTotalNum;
    w.m_arrMarc.resize(n + 1);
    w.m_arrMarc[n] = record;
    w.m_arrMarcDeleted.resize(n + 1);
    w.m_arrMarcDeleted[n] = false;
    ui::OGrid &g = *w.spdMarcLine;
    const int row = n + 1;
    g.setRows(row + 1);
    g.setTextMatrix(row, 0, QString::number(row));
    // Column 0 and the list index column both take the row number. The record's columns fill from
    // 1, and those that would reach the index column are dropped.
    const int last = w.listIndexCol();
    for (int c = 0; c < columns.size() && c + 1 < last; ++c)
      g.setTextMatrix(row, c + 1, columns[c]);
    g.setTextMatrix(row, last, QString::number(row));
    ++w.m_lngZ39Added;
    w.m_iMarcTotalNum = n + 1;
  }
  void recordRejected() override { ++w.m_lngZ39Rejected; }
  void setTargets(const QStringList &names) override {
    w.m_arrZ39Target.clear();
    for (const QString &n : names) w.m_arrZ39Target << typZ39Target{n, QString(), 0};
  }
  void setTargetCount(int target, int count) override {
    if (target >= 0 && target < w.m_arrZ39Target.size()) w.m_arrZ39Target[target].intCount = count;
  }
  bool fullRecordPending() const override { return w.m_bFullMarcPending; }
  void setFullRecordPending(bool pending) override { w.m_bFullMarcPending = pending; }
  // Null when the index does not fit the records held. The pointer leads into m_arrMarc, which
  // appendRecord resizes, so it must not be kept across an append.
  typMarcRecord *recordBeingCompleted() override {
    const int i = w.m_iFullMarcIndex;
    return i >= 0 && i < w.m_arrMarc.size() && i < w.m_iMarcTotalNum ? &w.m_arrMarc[i] : nullptr;
  }
  void stopDownloadTimer() override { w.tmrCalisDown->stop(); }
  // Text that is no number gives 0, which is below the first record row: pointerRowText then
  // returns an empty string and setPointerRowText writes nothing.
  int pointerRow() const { return w.txtPointer->text().toInt(); }
  QString pointerRowText(int col) const override {
    const int r = pointerRow();
    return r >= 1 && r < w.spdMarcLine->rows() ? w.spdMarcLine->textMatrix(r, col) : QString();
  }
  void setPointerRowText(int col, const QString &text) override {
    const int r = pointerRow();
    if (r >= 1 && r < w.spdMarcLine->rows()) w.spdMarcLine->setTextMatrix(r, col, text);
  }
  void showRecordAt(int n) override {
    w.txtPointer->setText(QString::number(n));
    w.subShowRecordAt(n);
  }
  void showPointerRecord() override { w.subShowRecordAt(pointerRow()); }
  bool currentIsZ39() const override {
    const int i = w.m_iCurMarc;
    return i >= 0 && i < w.m_iMarcTotalNum && i < w.m_arrMarc.size() &&
           w.intZ39TargetOf(w.m_arrMarc[i]) >= 0;
  }
  auto *fullButton() const { return w.tbBrowseWindow->button(u"GetFullMarc"_s); }
  void setFullMarcEnabled(bool enabled) override {
    if (auto *b = fullButton()) b->setEnabled(enabled);
  }
  void setFullMarcVisible(bool visible) override {
    if (auto *b = fullButton()) b->setVisible(visible);
  }
  void showBrowseToolbarIfEditHidden() override {
    if (w.tbEditWindow->isHidden() && w.m_iMarcTotalNum >= 1) w.tbBrowseWindow->show();
  }
  short showMessage(const QString &text) override {
    flushCaption();
    return intShowMsg(text);
  }
  // A status still due is written first; left pending, it would be written on a later turn, after
  // this text.
  void setCaption(const QString &text) override {
    flushCaption();
    w.setWindowTitle(text);
  }
  // Rows come many to a turn of the event loop, and Qt elides and shapes
  // the window's title each time it is set: the caption and status are
  // written once per turn, with the last status.
  void showCaptionStatus(const QString &status) override {
    // The first call of a turn queues the flush and later ones only replace the text: 50 rows in
    // one turn store 50 texts and write one caption.
    w.m_strStatusText = status;
    if (m_captionPending) return;
    m_captionPending = true;
    QTimer::singleShot(0, m_owner, [this] { flushCaption(); });
  }
  void flushCaption() {
    if (!m_captionPending) return;
    // Cleared before the hook runs, so a status set from inside it queues a flush of its own. A
    // timer whose caption was flushed early finds nothing due.
    m_captionPending = false;
    recordwindow::recordWindowHooks().showCaptionStatus(w);
  }
  void showSource() override { w.MARC_Edit_ShowSrc(); }
  void searchEnded() override {
    flushCaption();
    w.m_bSearching = false;
    if (spinner) spinner->hide();
    ui::OGrid &g = *w.spdMarcLine;
    // Columns the grid does not have are skipped, so a narrower list is no error.
    for (int c : {0, 1, 2, 3, 4, 9}) {
      if (c >= g.cols()) continue;
      g.setColWidth(c, 100);
      g.autoSizeCols(c, c);
    }
  }
  void fullRecordTaken(const QString &title) override {
    intAddWorkerJobQty(u"216"_s, 1, 0, 0);
    intWriteOperLog(u"20016"_s, {}, {}, {}, title);
  }

 private:
  QObject *m_owner;  // the search: a caption still due goes with it
  bool m_captionPending = false;
};

// The search of one window and its view, a child of the window: an answer
// that comes after the window has gone reaches nothing.
class WindowSearch final : public QObject {
 public:
  // The search is handed the view, so view must stay declared before search: members are built in
  // that order and destroyed in reverse.
  explicit WindowSearch(frmMarcBrowse &w)
      : QObject(&w), view(w, this), search(view, z39::Z39SearchSettings::fromSettings()) {
    setObjectName(u"z39search"_s);
  }
  WindowView view;
  z39::Z39Search search;
};

// Found by object name among the direct children, so the name here must agree with the one set in
// WindowSearch's constructor.
WindowSearch *searchOf(frmMarcBrowse &w) {
  return w.findChild<WindowSearch *>(u"z39search"_s, Qt::FindDirectChildrenOnly);
}

// The search animation: a busy bar in the window's top right corner.
QProgressBar *spinnerFor(frmMarcBrowse &w) {
  // One bar per window, kept hidden between searches and taken up again by the next.
  auto *bar = w.findChild<QProgressBar *>(u"z39spinner"_s);
  if (!bar) {
    bar = new QProgressBar(&w);
    bar->setObjectName(u"z39spinner"_s);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(80, 14);
  }
  // In a window 800 wide the bar goes to 800 - 80 - 4 = 716; a window too narrow for it gives 0.
  bar->move(std::max(0, w.width() - bar->width() - 4), 2);
  bar->raise();
  bar->show();
  return bar;
}

}  // namespace

z39::Z39Search *z39SearchOf(frmMarcBrowse &window) {
  WindowSearch *s = searchOf(window);
  return s ? &s->search : nullptr;
}

void installZ39Download() {
  recordwindow::RecordWindowHooks &h = recordwindow::recordWindowHooks();
  h.startZ3950Search = [](frmMarcBrowse &w) {
    // A later search of the window reuses nothing of an earlier one's
    // connections: they were closed with subCloseZ39.
    delete searchOf(w);
    auto *s = new WindowSearch(w);
    // The list stays empty when m_CommonSearchID is no index into g_typSearchSet.
    QStringList names;
    if (w.m_CommonSearchID >= 0 && w.m_CommonSearchID < g_typSearchSet.size())
      for (const typZ39SetTarget &t : g_typSearchSet[w.m_CommonSearchID].arrZ39Target)
        names << t.strTargetName;
    s->view.spinner = spinnerFor(w);
    // Should the window go while start runs, s goes with it as its child, so self is tested before
    // s is touched.
    QPointer<frmMarcBrowse> self(&w);
    const bool started =
        s->search.start(w.m_strSearchAddr, names, w.m_strSearchAttr, w.m_strSearchAttrUnicode);
    if (self && !started && s->view.spinner) s->view.spinner->hide();
    return started;
  };
  h.closeZ3950Clients = [](frmMarcBrowse &w) {
    WindowSearch *s = searchOf(w);
    return s ? s->search.intCloseClients() : 0;
  };
  h.closeTimer = [](frmMarcBrowse &w) {
    // The timer is stopped first so that it cannot fire again during the close. Closing the search
    // may end the window, hence the test of self before CloseWindow.
    w.tmrClose->stop();
    QPointer<frmMarcBrowse> self(&w);
    if (WindowSearch *s = searchOf(w)) s->search.closeTimer();
    if (!self) return;
    w.CloseWindow();
  };
  h.dropZ3950Clients = [](frmMarcBrowse &w) {
    if (WindowSearch *s = searchOf(w)) s->search.subDropClosingClients();
  };
  h.requestFullMarc = [](frmMarcBrowse &w, int target, int position) {
    WindowSearch *s = searchOf(w);
    return s && s->search.requestFullRecord(target, position);
  };
}

}  // namespace orvelt::remote
