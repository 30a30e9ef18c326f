/*
 * Replaces an authority heading in a bibliographic record and rewrites the links of such a record.
 * The replacement loads the record, looks for the first field of the tag that matches the old
 * heading, swaps its text in memory and then saves. Link writing is separate and runs in its own
 * transaction, so calling one does not do the other.
 */
#include "authority/core/headingchange.h"

#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "marc/marcedit.h"
#include "marc/marcload.h"
#include "marc/marcsave.h"

namespace orvelt::authority {

QString strHeadingReplaceText(HeadingReplace state) {
  switch (state) {
    case HeadingReplace::Replaced:
      return {};
    case HeadingReplace::NotFound:
      return QString::fromUtf8("未找到旧规范词，记录未修改");
    case HeadingReplace::Unreadable:
      return QString::fromUtf8("记录无法读取，未修改");
    case HeadingReplace::SaveFailed:
      return QString::fromUtf8("保存失败，记录未修改");
  }
  return {};
}

// With old heading H, the text H followed by 0x1F and "4070" matches and gives that addition as
// the tail; H followed by a $a subfield or by plain letters does not match.
bool blnFieldCarriesHeading(const QString &field, const QString &oldHeading, QString *tail) {
  if (tail) tail->clear();
  if (field == oldHeading) return true;
  if (!field.startsWith(oldHeading)) return false;
  const QString rest = field.mid(oldHeading.size());
  // Only whole $4 subfields may follow: what the name dialog writes after
  // the heading is the role.
  const QChar d(MarcSubfieldDelim);
  // p stands on a delimiter at the start of every round, and the search from p + 1 finds the next
  // one or the end.
  for (qsizetype p = 0; p < rest.size();) {
    if (rest[p] != d || p + 1 >= rest.size() || rest[p + 1] != u'4') return false;
    const qsizetype next = rest.indexOf(d, p + 1);
    p = next < 0 ? rest.size() : next;
  }
  if (tail) *tail = rest;
  return true;
}

HeadingReplace replaceHeadingInRecord(const QString &marcNo, const QString &tag,
                                      const QString &oldHeading, const QString &newHeading) {
  int loaded = -1;
  typMarcRecord record = GetMarcFromDB(marcNo, &loaded);
  if (loaded != 0 || record.intFieldCount == 0) return HeadingReplace::Unreadable;
  typMarcCursor cursor;
  MarcCursorScope scope(cursor);
  subResetFieldCursor();
  int index = -1;
  QString tail;
  for (;;) {
    const QString field = strGetNextField(record, tag);
    if (field.isEmpty()) break;
    if (blnFieldCarriesHeading(field, oldHeading, &tail)) {
      // The cursor already stands one past the field just read, so the field itself is at intField
      // - 1.
      index = cursor.intField - 1;
      break;
    }
  }
  if (index < 0) return HeadingReplace::NotFound;
  // The indicators are passed empty because the heading text already begins with them; the tail
  // puts the role back behind the new heading.
  if (intReplaceField(record, index, NewFieldEntry(tag, QString(), newHeading + tail)) < 0)
    return HeadingReplace::SaveFailed;
  return intSaveMarc(record, 0) == 0 ? HeadingReplace::Replaced : HeadingReplace::SaveFailed;
}

int intWriteAuthLinks(const QString &marcNo, const QVector<typAuthLinkRef> &links,
                      bool keepStored) {
  DbTransaction tx;
  if (!tx.begun()) {
    LIB_ReportError();
    return -1;
  }
  // The first failing statement clears ok, which skips the remaining inserts and the commit and
  // leads to the rollback.
  bool ok = true;
  if (!keepStored) {
    DbStatement del = DbStatement::call(QStringLiteral("delete01_marc_au"));
    del.text(marcNo);
    ok = LIB_DB_Run(del) == 0;
  }
  for (qsizetype i = 0; ok && i < links.size(); ++i) {
    DbStatement ins = DbStatement::call(QStringLiteral("insert_marc_au"));
    ins.text(links[i].strLinkNo).text(marcNo).text(links[i].strField);
    ok = LIB_DB_Run(ins) == 0;
  }
  // A commit that fails is handled like a failed statement: roll back, report, return -1.
  if (ok && tx.commit() == 0) return 0;
  tx.rollback();
  LIB_ReportError();
  return -1;
}

}  // namespace orvelt::authority
