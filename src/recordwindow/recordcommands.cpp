/*
 * Answers the delete and merge questions from the arguments alone, changing nothing. A delete
 * looks up its procedure first, where an empty name ends it, and then the right to check. A merge
 * runs through mergeRefusal, whose result the last two functions turn into a message and into the
 * choice to keep or drop the dragged record.
 */
#include "recordwindow/recordcommands.h"

#include "marc/iso2709.h"
#include "platform/gbk.h"

namespace orvelt::recordwindow {

QString strDeleteProcedure(int kind) {
  switch (kind) {
    case MarcKindBiblio:
      return QStringLiteral("BM_DeleteWholeMarc");
    case MarcKindAcqPool:
      return QStringLiteral("BM_DeleteWholeAsordMarc");
    case MarcKindAuthority:
      return QStringLiteral("BM_DeleteWholeAUMarc");
    default:
      return {};
  }
}

// The type letter wins over the kind: a record of type "u" needs "2005" even if its kind is not
// authority.
QString strDeleteRight(const typMarcRecord &record) {
  const QString &t = record.strMarcType;
  if (t == QLatin1String("c") || t == QLatin1String("u")) return QStringLiteral("2005");
  if (t == QLatin1String("C") || t == QLatin1String("U")) return QStringLiteral("2002");
  // A letter of neither kind: the record's kind says which file it is in.
  return record.intKind == MarcKindAuthority ? QStringLiteral("2005") : QStringLiteral("2002");
}

// Only the order counts, not the length: "5" passes, while "99999999999" (eleven digits) sorts
// above the upper bound and fails.
bool blnIsListRecordNo(const QString &text) {
  return QString::compare(text, QLatin1String("0000000000")) >= 0 &&
         QString::compare(text, QLatin1String("9999999999")) <= 0;
}

// The first failed check decides: records differing in both MARC type and document type give
// MarcType. For status and level, equal values pass; a source flag "4" against a target "3" gives
// Status.
MergeRefusal mergeRefusal(const typMarcRecord &source, const typMarcRecord &targetEntry,
                          const typMarcRecord &targetShown) {
  if (targetEntry.strMarcNo == source.strMarcNo) return MergeRefusal::SameRecord;
  if (source.strMarcType != targetEntry.strMarcType) return MergeRefusal::MarcType;
  if (source.strDocType != targetEntry.strDocType) return MergeRefusal::DocType;
  // Compared as characters: an audited record never goes into one that is not.
  if (QString::compare(source.strUseFlag, targetEntry.strUseFlag) > 0) return MergeRefusal::Status;
  if (QString::compare(source.strCatalogLevel, targetShown.strCatalogLevel) > 0)
    return MergeRefusal::CatalogLevel;
  return MergeRefusal::None;
}

QString strMergeRefusalMessage(MergeRefusal refusal) {
  switch (refusal) {
    case MergeRefusal::MarcType:
      return QStringLiteral("EBM009");
    case MergeRefusal::DocType:
      return QStringLiteral("EBM010");
    case MergeRefusal::Status:
      return QStringLiteral("EBM012");
    case MergeRefusal::CatalogLevel:
      return QString::fromUtf8("E源记录的编目级别高于目标记录");
    // Covers None and SameRecord, so an empty message does not by itself mean that the merge may
    // go on.
    default:
      return {};
  }
}

// SameRecord and CatalogLevel keep the dragged record.
bool blnMergeRefusalDropsRecord(MergeRefusal refusal) {
  return refusal == MergeRefusal::MarcType || refusal == MergeRefusal::DocType ||
         refusal == MergeRefusal::Status;
}

}  // namespace orvelt::recordwindow
