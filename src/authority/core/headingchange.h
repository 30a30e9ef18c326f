#pragma once
// Carrying a changed authority heading into the linked bibliographic
// records, and writing a record's links. Each record is read, changed and
// saved on its own, in a transaction of its own.

#include <QString>
#include <QVector>

namespace orvelt::authority {

// One link as data: the linked record's number and the tag of the field.
struct typAuthLinkRef {
  QString strLinkNo;
  QString strField;
};

enum class HeadingReplace { Replaced, NotFound, Unreadable, SaveFailed };

// What an item says after its record was tried ("" for Replaced: the item
// then shows the new heading).
QString strHeadingReplaceText(HeadingReplace state);

// Whether a field's text (indicators and subfields with 0x1F) carries the
// old heading: equal to it, or equal followed only by $4 subfields, which
// are given back in *tail ("" when equal).
bool blnFieldCarriesHeading(const QString &field, const QString &oldHeading, QString *tail);

// Loads the bibliographic record, replaces the first field of the tag that
// carries the old heading by the new heading (its $4 subfields kept) and
// saves it (intSaveMarc mode 0). A record that cannot be read, or holds no
// such field, is not saved. A failed save is rolled back and reported by
// the save.
HeadingReplace replaceHeadingInRecord(const QString &marcNo, const QString &tag,
                                      const QString &oldHeading, const QString &newHeading);

// Rewrites the links of a bibliographic record in one transaction: all of
// its stored links deleted (delete01_marc_au), then those given inserted
// in order (insert_marc_au). With keepStored the stored links stay and the
// given ones are added. 0; -1 after a rollback and LIB_ReportError, the
// stored links as they were.
int intWriteAuthLinks(const QString &marcNo, const QVector<typAuthLinkRef> &links,
                      bool keepStored = false);

}  // namespace orvelt::authority
