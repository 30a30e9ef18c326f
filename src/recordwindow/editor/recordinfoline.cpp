// The information line above the editor grid, which in edit mode also reads
// the record's authority links, and the authority view of the editor.

#include "common/rights.h"
#include "common/ui/currentwindow.h"
#include "marc/searchpath.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

using namespace orvelt::editor;

namespace {

bool isBiblioType(const QString &t) {
  return t == u"C" || t == u"U";
}
bool isAuthorityType(const QString &t) {
  return t == u"c" || t == u"u";
}

}  // namespace

void frmMarcBrowse::intRecordInfoLine(typMarcRecord &record) {
  // A line for a list entry comes with the grid refilled from it: links
  // added or read for what the grid held before are not this record's.
  if (&record != &m_typCurMarc) subClearAuthLinks();

  LinkItem link = LinkItem::None;
  const QString &type = record.strMarcType;
  if (m_iEditMode == 1 && record.intKind == MarcKindBiblio &&
      (isBiblioType(type) || isAuthorityType(type))) {
    int rc = 0;
    if (record.strMarcNo.trimmed().isEmpty()) {
      // A new record: nothing can be stored for it yet.
      m_arrAuLinks = QVector<typAuLink>(1);
      m_bAuLinksLoaded = true;
    } else {
      rc = intLoadAuthLinks(type, record.strMarcNo, m_arrAuLinks);
      // The list stays as it was; the save must not take it for the stored
      // links and delete them.
      m_bAuLinksLoaded = rc == 0;
    }
    const bool linked = intAuthLinkCount(m_arrAuLinks) > 0;
    if (isBiblioType(type)) {
      if (rc == 0 && linked) link = LinkItem::Linked;
    } else {
      if (rc == 0) link = linked ? LinkItem::Linked : LinkItem::NotLinked;
      m_strAuHeading = strAuthorityHeading(record);
      if (auto *b = tbEditWindow->button(QStringLiteral("SimpleBM"))) b->setVisible(false);
    }
  }

  const QString line = strRecordInfoLine(record, link);
  txtMarcInfo->setText(line);
  txtMarcInfo->setCursorPosition(0);
  txtMarcInfo->setToolTip(line);
}

void frmMarcBrowse::subRefreshInfoLine() {
  intRecordInfoLine(m_typCurMarc);
}

void frmMarcBrowse::MARC_EDIT_ShowAuth() {
  if (m_iCurMarc < 0 || m_iCurMarc >= m_arrMarc.size()) return;
  const int kind = m_arrMarc[m_iCurMarc].intKind;
  if (kind != MarcKindBiblio && kind != MarcKindAuthority) return;
  if (!blnCheckRight(QStringLiteral("2009"), 0, true)) return;
  g_frmCurMarc = this;
  // A toolbar key takes no focus, so an edit still open with text selected
  // is ended here: that selection is the text looked up.
  if (orvelt::ui::OGridCellEdit *e = vsfBM->cellEdit())
    if (e->row() >= 0 && e->hasSelectedText()) vsfBM_AfterEdit(e->row(), e->col());

  namespace rw = orvelt::recordwindow;
  const QString &type = m_typCurMarc.strMarcType;
  if (isBiblioType(type)) {
    if (!m_strSelSubFieldContent.isEmpty()) {
      const QString tag = editGrid().varGetGridTag(vsfBM->row());
      const QString &controlled = g_arrAuControl[m_iMarcFormat == 1 ? 1 : 0].strCtlFields;
      if (tag.isEmpty() || !controlled.contains(tag)) return;
      rw::recordWindowHooks().showAuthLink(*this, m_iMarcFormat, m_strSelSubField,
                                           m_strSelSubFieldContent);
    } else if (intAuthLinkCount(m_arrAuLinks) > 0) {
      rw::recordWindowHooks().showLinkedAuthorities(*this, authLinkNumbers(m_arrAuLinks));
    }
  } else if (isAuthorityType(type)) {
    if (intAuthLinkCount(m_arrAuLinks) > 0)
      rw::recordWindowHooks().showLinkedRecords(*this, authLinkNumbers(m_arrAuLinks));
  }
}
