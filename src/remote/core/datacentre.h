#pragma once
// The union-catalogue data centre without windows: the search request,
// the marker of its reply, the hit list of the reply (load mode 4 of the
// record window) and the full record of one hit.
//
// Every value put into an address is percent-encoded (its UTF-8 bytes, or
// its GBK bytes when CFG/Site.ini sets DataCentreGbk to 1): a "&", "#",
// "+" or "%" in a search text or an identifier of the reply no longer
// changes the request.

#include <QString>
#include <QStringList>
#include <QVector>

#include "marc/marccodec.h"

namespace orvelt::remote {

// The reply's first line.
inline constexpr char16_t kDataCentreMarker[] = u"[OrVelt]";
// Line 2 of a reply: the lines of a row, from 5 to 200; any other count
// refuses the reply.
inline constexpr int kDataCentreMinFields = 5;
inline constexpr int kDataCentreMaxFields = 200;

// CFG/Site.ini DataCentreGbk = 1: values travel as GBK bytes.
bool blnDataCentreGbk();
// The value's bytes (UTF-8, or GBK) as %XX, letters, digits and "-._~"
// as themselves.
QString strDataCentreEncode(const QString &value, bool gbk);

// address?search_type=<type>&search_cont=<text trimmed, encoded>; "" when
// the trimmed text is empty or the type sorts after "20".
QString strDataCentreSearchUrl(const QString &address, const QString &type, const QString &text,
                               bool gbk);
// The reply split at its first line feed: true when the line before it is
// exactly the marker (a CR before the line feed stays in it and fails);
// data gets the rest.
bool blnDataCentreReply(const QString &reply, QString &data);

// The hit list of a reply's data.
struct DataCentreList {
  QString strUrl;  // line 1: the download address
  int intFields = 0;  // N
  // Row 0 the titles, then one row per hit; each of N + 2 cells: the list's
  // columns 1 to N + 1, the last (entry number) left to the window.
  QVector<QStringList> rows;
  int hits() const { return rows.isEmpty() ? 0 : int(rows.size()) - 1; }
};
// False, with the reason for the cataloguer in error, when line 2 is no
// whole number from 5 to 200. Data of nothing but blanks is an empty list.
bool blnParseDataCentreList(const QString &data, DataCentreList &list, QString &error);

// url?marc_no=<number>&lib_id=<library>, both encoded.
QString strDataCentreRecordUrl(const QString &url, const QString &marcNo, const QString &libId,
                               bool gbk);

// A full record read from its reply.
struct DataCentreRecord {
  QString strLeader;
  QVector<orvelt::marc::MarcRow> rows;  // "$" made the subfield delimiter
  QString strMarcType = QStringLiteral("C");  // "U" with an 008
  QString strDocType = QStringLiteral("01");  // "02" with an 008
};
// Blank lines before the leader skipped; one field a line up to the first
// blank line or the end, the last of them dropped; then the local fields
// of the record's format removed (CNMARC 001, 005, 092, 098, 099, 801 and
// 9XX; USMARC 001, 005, 040, 090, 092, 094, 095, 096, 099 and 9XX). False
// for a reply without a leader line.
bool blnParseDataCentreRecord(const QString &reply, DataCentreRecord &record);

}  // namespace orvelt::remote
