/*
 * Holds the steps a withdrawal is put together from: the settings read afresh on each call, the
 * remark text, the blank record and the SQL for comparing status codes. The blank record is built
 * as ISO 2709 text and then parsed, so its leader, directory and data agree with each other.
 */
#include "marc/withdrawal.h"

#include "common/settingsregistry.h"
#include "marc/iso2709.h"
#include "platform/dbconnection.h"
#include "platform/gbk.h"

#include "common/db.h"

WithdrawSettings withdrawSettings() {
  const auto &s = orvelt::settings();
  WithdrawSettings w;
  w.location = s.text(QStringLiteral("BM_OffPropLoca"));
  w.status = s.text(QStringLiteral("BM_OffPropStat"));
  w.isbn = s.integer(QStringLiteral("BM_intOffPropISBN")) == 1;
  w.blank = s.integer(QStringLiteral("BM_intOffMarcBlankMarc")) == 1;
  return w;
}

QString strCutGbkBytes(const QString &text, int maxBytes) {
  return gbk::cut(text, maxBytes);
}

namespace {

QString trimBlanks(const QString &text) {
  // Only U+0020 goes; QString::trimmed would also take tabs and line breaks.
  qsizetype from = 0, to = text.size();
  while (from < to && text.at(from) == u' ') ++from;
  while (to > from && text.at(to - 1) == u' ') --to;
  return text.mid(from, to - from);
}

}  // namespace

QString strWithdrawRemark(const QString &remark, const QString &isbn) {
  return strCutGbkBytes(trimBlanks(remark + u' ' + isbn), 255);
}

QString strEmptyMarcIso2709() {
  // Leader 24, directory entry 12 and its end mark make 37, the base address in the leader; the
  // field's 16 characters and end mark make the 0017, and the record end brings 55.
  return QLatin1String(kEmptyMarcLeader) + QStringLiteral("005001700000") + QChar(MarcFieldEnd) +
         QLatin1String(kEmptyMarc005) + QChar(MarcFieldEnd) + QChar(MarcRecordEnd);
}

void subMakeEmptyRecord(typMarcRecord &record) {
  typMarcRecord empty;
  // Parsed into a scratch record, so that members not copied below keep their values.
  intParseIso2709(strEmptyMarcIso2709(), empty);
  record.strLeader = empty.strLeader;
  record.intFieldCount = empty.intFieldCount;
  record.arrDir = empty.arrDir;
  record.strData = empty.strData;
  record.intUnicode = 0;
  subMarcRecordEdited(record);
}

QString strStatusCodeColumn() {
  // Without a connection the BINARY form is returned.
  const orvelt::db::Connection *c = LIB_DB_Connection();
  return c && c->backend() == orvelt::db::Backend::PostgreSQL
             ? QStringLiteral("book_stat_code COLLATE \"C\"")
             : QStringLiteral("book_stat_code COLLATE BINARY");
}
