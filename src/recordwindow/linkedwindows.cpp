// Windows that follow another: after every move the owner of a linked
// Z39.50 search window searches again for its record, and the owner of a
// MARC-file window makes it show the records with the same ISBN.

#include "marc/displayitem.h"
#include "marc/marckeys.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"

namespace rw = orvelt::recordwindow;

namespace {

// The list's ISBN column.
constexpr int kIsbnCol = 8;

const QColor kFoundColour(255, 251, 240);
const QColor kNotFoundColour(192, 192, 192);

void paintEditorGrid(orvelt::ui::OGrid &g, const QColor &colour) {
  QPalette p = g.palette();
  p.setColor(QPalette::Base, colour);
  g.setPalette(p);
  if (g.rows() > 1) g.setCellBackColor(1, 1, g.rows() - 1, 3, colour);
}

}  // namespace

void frmMarcBrowse::MARC_BROWSE_FindMarcFile(const QString &strKey) {
  m_strFindKey = strKey;
  orvelt::ui::OGrid &g = *spdMarcLine;
  const int last = listIndexCol();
  int hits = 0;
  int first = 0;
  if (!strKey.isEmpty()) {
    if (m_findKeys.size() < m_iMarcTotalNum) m_findKeys.resize(m_iMarcTotalNum);
    for (int r = 1; r < g.rows(); ++r) {
      const QString text = g.textMatrix(r, kIsbnCol);
      // Each row's key is worked out once, and again only when its text
      // changes; it stays with its entry when the list is sorted.
      const int entry = g.textMatrix(r, last).toInt() - 1;
      QString key;
      if (entry >= 0 && entry < m_findKeys.size()) {
        QPair<QString, QString> &cached = m_findKeys[entry];
        if (cached.first != text) cached = {text, strNormalizeKey(text)};
        key = cached.second;
      } else {
        key = strNormalizeKey(text);
      }
      if (key != strKey) continue;
      if (++hits == 1) first = r;
    }
  }
  if (first > 0) {
    QPointer<frmMarcBrowse> self(this);
    txtPointer->setText(QString::number(first));
    subShowRecordAt(first);
    if (!self || m_bClosing) return;
  }
  setWindowTitle(QString::fromUtf8("命中结果 %1 条").arg(hits));
  paintEditorGrid(*vsfBM, hits > 0 ? kFoundColour : kNotFoundColour);
}

void frmMarcBrowse::subSyncLinkedWindows() {
  // Who watches the window learns of every move.
  emit linkedWindowsSynced();
  QPointer<frmMarcBrowse> self(this);
  if (g_frmZ39LinkOwner.data() == this && g_frmZ39LinkWindow) {
    rw::recordWindowHooks().linkedSearch(*this);
    if (!self || m_bClosing) return;
  }
  if (!g_frmFileLinkOwner || !g_frmFileLinkWindow) return;
  if (g_frmFileLinkOwner.data() == this) {
    const QString key = strNormalizeKey(strGetDisplayItem(m_typCurMarc, 2));
    QPointer<frmMarcBrowse> fileWindow = g_frmFileLinkWindow;
    if (fileWindow && fileWindow != this) fileWindow->MARC_BROWSE_FindMarcFile(key);
    if (!self || m_bClosing) return;
  }
  if (g_frmFileLinkWindow.data() == this) {
    // After its own move the file window tells whether the record it shows
    // is one the owner's record was found as.
    const bool match = !m_strFindKey.isEmpty() &&
                       strNormalizeKey(strGetDisplayItem(m_typCurMarc, 2)) == m_strFindKey;
    paintEditorGrid(*vsfBM, match ? kFoundColour : kNotFoundColour);
  }
}
