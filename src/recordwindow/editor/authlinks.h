#pragma once
// The authority links of an edited record and the information line above
// the editor grid, as plain functions over records and link lists. A link is
// a row of marc_au: the bibliographic record, the authority record, and the
// tag of the bibliographic field that carries the heading. The record window
// keeps the list of the record it edits (m_arrAuLinks) and calls these.
//
// A link list holds its links at 0 .. n-1 followed by one empty spare entry,
// so a list of size 1 has no links.

#include <QString>
#include <QStringList>
#include <QVector>

#include "marc/marcrecord.h"

// One authority link of the edited record: the linked record's number (for
// a bibliographic record the authority record's, for an authority record
// the bibliographic record's), the tag of the heading field, and the
// heading as an authority window passed it ("" for links read from the
// database).
struct typAuLink {
  QString strLinkNo;
  QString strField;
  QString strHeading;
};

namespace orvelt::editor {

// Links in a list (its spare entry not counted).
int intAuthLinkCount(const QVector<typAuLink> &links);
// The linked records' numbers, in list order.
QStringList authLinkNumbers(const QVector<typAuLink> &links);

// Reads the stored links of a record into links, in the order they were
// written: for type "C" or "U" the authority records linked to the
// bibliographic record, for "c" or "u" the bibliographic records linked to
// the authority record. 0; -1 when the query failed or the type letter is
// another, links then unchanged (the last-error record says why; nothing is
// shown).
int intLoadAuthLinks(const QString &marcType, const QString &marcNo, QVector<typAuLink> &links);

// Adds a link unless the list already links that record, whatever its
// field. True when it was added.
bool blnAddAuthLink(QVector<typAuLink> &links, const QString &strLinkNo, const QString &strField,
                    const QString &strHeading);

// Writes the links of a bibliographic record in one transaction, in list
// order: with replaceStored the record's stored links are deleted first
// (delete01_marc_au), without it they are kept and only links not stored
// yet are added (insert_marc_au). An empty list writes nothing. 0; -1 after
// a rollback and LIB_ReportError, the stored links as they were.
int intSaveAuthLinks(const QString &marcNo, const QVector<typAuLink> &links, bool replaceStored);

// The heading of an authority record: the data (indicators and subfields,
// as strGetNextField gives it) of the first field of the record that is not
// blank among the tags of the second index group of the format; "" when
// the record has none of them.
QString strAuthorityHeading(const typMarcRecord &record, int marcFormat);

// The lines the heading offer lists: linked number, two blanks, tag, two
// blanks and the old heading's text without codes.
QStringList headingChangeLines(const QVector<typAuLink> &links, const QString &oldHeading);

// What the information line says of links: no item, " Y" or " N".
enum class LinkItem { None, Linked, NotLinked };

// The information line of a record: bracketed items "[ label:value ]" joined
// by one blank. A record of kind 0 gets type, document type, status,
// version, worker, the first cataloguer's date and number when there is
// one, level, "opac:不可见" when hidden, and the link item; any other kind
// only the type and a document type that is not blank. Fixed-width members
// are shown at their width, trailing blanks kept.
QString strRecordInfoLine(const typMarcRecord &record, LinkItem link);

}  // namespace orvelt::editor
