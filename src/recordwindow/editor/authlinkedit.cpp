// The authority links of the edited record: what the authority windows add,
// the links written at a save, and the offer after a heading change.

#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

using namespace orvelt::editor;

void frmMarcBrowse::MARC_EDIT_AddAuth(const QString &strAUMarcNo, const QString &strField,
                                      const QString &strHeading) {
  blnAddAuthLink(m_arrAuLinks, strAUMarcNo, strField, strHeading);
}

void frmMarcBrowse::MARC_EDIT_AddField(const QString &strField, const QString &strSubFieldContent) {
  typMarcFieldEntry entry;
  entry.strTag = strField.left(3);
  entry.strInd = strSubFieldContent.left(2);
  entry.strData = strSubFieldContent.mid(2);
  int row = 0;
  editGrid().intInsertGridField(entry, row);
}

void frmMarcBrowse::subSaveAuthLinks() {
  intSaveAuthLinks(m_typCurMarc.strMarcNo, m_arrAuLinks, m_bAuLinksLoaded);
}

void frmMarcBrowse::subOfferHeadingChange() {
  if (intAuthLinkCount(m_arrAuLinks) == 0) return;
  const QString heading = strAuthorityHeading(m_typCurMarc);
  if (heading == m_strAuHeading) return;
  const QString old = m_strAuHeading;
  m_strAuHeading = heading;
  QVector<orvelt::authority::typAuthLinkRef> refs;
  for (int i = 0; i < intAuthLinkCount(m_arrAuLinks); ++i)
    refs.append({m_arrAuLinks[i].strLinkNo, m_arrAuLinks[i].strField});
  orvelt::recordwindow::recordWindowHooks().offerHeadingChange(
      *this, m_typCurMarc.strMarcNo, old, heading, refs, headingChangeLines(m_arrAuLinks, old));
}

QString frmMarcBrowse::strAuthorityHeading(const typMarcRecord &record) const {
  // The record's own format: while a list entry is being shown the window
  // still holds the format of the record shown before.
  return orvelt::editor::strAuthorityHeading(record, intMarcFormat(record));
}

void frmMarcBrowse::subClearAuthLinks() {
  m_arrAuLinks = QVector<typAuLink>(1);
  m_strAuHeading.clear();
  m_bAuLinksLoaded = false;
}
