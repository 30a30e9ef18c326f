/*
 * Turns the rows of the three record stores into typMarcRecord values. A Store names the tables
 * and columns of one store; load reads one record's head and data rows in a single joined
 * statement, while intGetMarcsFromDB asks for heads and texts apart, for many bibliographic
 * numbers at a time. Both then take the same steps in the same order: subPrepareStored mends the
 * text, parseStored splits it into leader, directory and data, and fillHead adds the head columns.
 */
#include "marc/marcload.h"

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbunicode.h"
#include "common/errorreport.h"
#include "common/strutil.h"
#include "platform/dbconnection.h"

#include <QHash>
#include <QStringList>

#include <cmath>

namespace {

// Ties a head column to the record member it fills and to the width in characters that
// strFixedText pads or cuts the value to.
struct HeadColumn {
  const char *column;
  QString typMarcRecord::*member;
  int length;
};

// The order matters: a store reads the first headColumns entries, so asord_marc stops after
// country_code and au_marc after cata_date. The select lists and fillHead both go by this index.
const HeadColumn kHeadColumns[] = {
    {"marc_type", &typMarcRecord::strMarcType, 1},
    {"doc_type_code", &typMarcRecord::strDocType, 2},
    {"lang_code", &typMarcRecord::strLangCode, 3},
    {"country_code", &typMarcRecord::strCountryCode, 2},
    {"marc_use_flag", &typMarcRecord::strUseFlag, 1},
    {"cata_oper", &typMarcRecord::strCataOper, 4},
    {"cata_date", &typMarcRecord::strCataDate, 10},
    {"create_oper", &typMarcRecord::strCreateOper, 4},
    {"create_date", &typMarcRecord::strCreateDate, 10},
    {"opac_flag", &typMarcRecord::strOpacFlag, 1},
    {"catalog_level", &typMarcRecord::strCatalogLevel, 1},
};

struct Store {
  // Also the index of the store's statement in readHeadAndText, so it must lie within 0 to 2.
  int kind;
  const char *head, *key, *data;
  int headColumns;  // the first n of kHeadColumns
  const char *pieces[3];
};

const Store kBiblio{MarcKindBiblio, "marc", "marc_rec_no",
                    "marc_data",    11,     {"marc01", "marc02", "marc03"}};
const Store kAcqPool{MarcKindAcqPool,
                     "asord_marc",
                     "asord_marc_rec_no",
                     "asord_marc_data",
                     4,
                     {"asord_marc01", "asord_marc02", "asord_marc03"}};
const Store kAuthority{MarcKindAuthority, "au_marc", "au_marc_rec_no",
                       "au_marc_data",    7,         {"au_marc_01", "au_marc_02", "au_marc_03"}};

// The start of each load and the result of most failed ones: the head members and the leader are
// emptied, the rest keeps the defaults of the type.
typMarcRecord blankRecord() {
  typMarcRecord r;
  for (const HeadColumn &c : kHeadColumns) r.*c.member = QString();
  r.strLeader.clear();
  return r;
}

// The head row's columns and the pieces of every data row, in one
// statement (one round trip): the head's columns on each row of the join,
// the pieces, blanks kept, in data_serial order. No row when there is no
// head row (a data row cannot be without one); one with no pieces when
// there is no data row. False when the statement failed. The pieces are
// read as they are in a Unicode database too: their dumps would give the
// same characters (common/dbunicode).
bool readHeadAndText(const Store &s, const QString &no, typSelectTexts &head, QString *text) {
  // The text depends on the store alone: made once.
  static QString texts[3];
  QString &sql = texts[s.kind];
  if (sql.isEmpty()) {
    sql = QStringLiteral("select ");
    for (int i = 0; i < s.headColumns; ++i)
      sql += QStringLiteral("h.") + QLatin1String(kHeadColumns[i].column) + QStringLiteral(", ");
    for (int k = 0; k < 3; ++k)
      sql += (k ? QStringLiteral(", d.") : QStringLiteral("d.")) + QLatin1String(s.pieces[k]);
    sql += QStringLiteral(" from %1 h left join %2 d on d.%3 = h.%3 where h.%3 = ")
               .arg(QLatin1String(s.head), QLatin1String(s.data), QLatin1String(s.key));
  }
  DbStatement st = DbStatement::sql(sql);
  st.text(no).append(u" order by d.data_serial");
  // The flags go by column position, and the pieces follow the head columns. A blank lost at the
  // end of a piece would shift the text after it against the offsets in the directory.
  QVector<bool> keep(s.headColumns + 3, false);
  for (int k = 0; k < 3; ++k) keep[s.headColumns + k] = true;
  g_intDbRet = LIB_DB_SelectTexts(st, head, keep);
  if (g_intDbRet < 0) return false;
  for (int row = 0; row < head.lngRecordCount; ++row)
    for (int k = 0; k < 3; ++k) *text += head.arrText.value(s.headColumns + k).value(row);
  return true;
}

// The start counts from 1, as strMidBytes takes it. Blanks around the digits are accepted, a
// stretch of blanks alone is refused; *value is written in both cases.
bool readNumber(const QString &text, int start, int length, qint64 *value) {
  const QString digits = strMidBytes(text, start, length);
  bool ok = false;
  *value = digits.trimmed().toLongLong(&ok);
  return ok && !digits.trimmed().isEmpty();
}

void subPrepareStored(QString &text) {
  // blnMarcDirMatchesData refuses data that does not end with the record terminator, so text
  // stored without one gets it here.
  if (!text.endsWith(QChar(MarcRecordEnd))) text += QChar(MarcRecordEnd);
  // One blank for each line break keeps every offset.
  for (QChar &c : text)
    if (c == u'\r' || c == u'\n') c = u' ';
}

// Leader, directory and data of the loaded text; false when they cannot be
// read.
bool parseStored(const QString &text, typMarcRecord &r) {
  const QString leader = strMidBytes(text, 1, 24);
  qint64 base = 0;
  // 25 is the least base that leaves room for the 24 units of the leader and the terminator of an
  // empty directory.
  if (leader.size() != 24 || !readNumber(text, 13, 5, &base) || base < 25) return false;
  // A base of 61 gives (61 - 25) / 12 = 3 entries: 24 units of leader, 36 of directory and one
  // terminator. The data then starts at unit 62, counted from 1.
  const int n = int(std::nearbyint(double(base - 25) / 12.0));
  const QString dir = strMidBytes(text, 25, 12 * n);
  if (dir.size() != 12 * n) return false;
  // One entry more than there are fields; intFieldCount, not the size of the array, says how many
  // are in use.
  QVector<typMarcDirEntry> entries(n + 1);
  for (int i = 0; i < n; ++i) {
    const QString e = dir.mid(12 * i, 12);
    bool okLength = false, okStart = false;
    entries[i].strTag = e.left(3);
    entries[i].lngLength = e.mid(3, 4).toInt(&okLength);
    entries[i].lngStart = e.mid(7, 5).toInt(&okStart);
    if (!okLength || !okStart) return false;
  }
  // Drops the character spans cached for the former contents before the directory and data are
  // replaced. Nothing in the record has been changed up to here, so a refusal above leaves it as
  // it was.
  subMarcRecordEdited(r);
  r.strLeader = leader;
  r.arrDir = std::move(entries);
  r.intFieldCount = n;
  r.strData = strMidBytes(text, int(base) + 1, -1);
  // The record length in the leader is worked out from the text as loaded, not taken from the
  // stored digits: a directory of 36, data of 100 units and 25 more give 161, written as 00161.
  const qint64 length = dir.size() + lngMarcUnits(r, r.strData) + 25;
  r.strLeader.replace(0, 5, QStringLiteral("%1").arg(length, 5, 10, QChar(u'0')));
  return true;
}

// The head columns from column `first` of row `row`.
void fillHead(const Store &s, const typSelectResult &head, const QString &no, typMarcRecord &r,
              int row = 0, int first = 0) {
  for (int i = 0; i < s.headColumns; ++i)
    r.*kHeadColumns[i].member = strFixedText(head.text(first + i, row), kHeadColumns[i].length);
  r.strMarcNo = no;
  r.intKind = s.kind;
}
void fillHead(const Store &s, const typSelectTexts &head, const QString &no, typMarcRecord &r) {
  // The join repeats the head columns on each data row, so row 0 is enough.
  for (int i = 0; i < s.headColumns; ++i)
    r.*kHeadColumns[i].member =
        strFixedText(head.arrText.value(i).value(0), kHeadColumns[i].length);
  r.strMarcNo = no;
  r.intKind = s.kind;
}

typMarcRecord load(const Store &s, const QString &no, int *result) {
  // Stays -1 until the record is parsed and its head filled, so each early return below counts as
  // a failed load.
  if (result) *result = -1;
  // A failed statement or an unreadable record is passed to LIB_ReportError for the acquisition
  // pool and the authority store. For a bibliographic record the caller has to look at result.
  const bool loud = s.kind != MarcKindBiblio;
  typSelectTexts head;
  QString text;
  if (!readHeadAndText(s, no, head, &text)) {
    if (loud) LIB_ReportError();
    return blankRecord();
  }
  // No row means that the pool has no such number. The record then carries its kind and a leader
  // of 24 blanks, while result still says that nothing was loaded.
  if (s.kind == MarcKindAcqPool && head.lngRecordCount == 0) {
    typMarcRecord r = blankRecord();
    r.intKind = MarcKindAcqPool;
    r.strLeader = QString(24, u' ');
    return r;
  }
  // Reached by a head row without data and, outside the pool, by a number without a head row as
  // well. The two are not told apart.
  if (text.isEmpty()) {
    typMarcRecord r = blankRecord();
    if (s.kind == MarcKindBiblio && g_blnUnicodeDb) r.strMarcNo = no;
    return r;
  }
  subPrepareStored(text);

  typMarcRecord r = blankRecord();
  if (!parseStored(text, r)) {
    subMarcSetError(
        QStringLiteral("load"),
        QStringLiteral("stored record %1 has an unreadable leader or directory").arg(no));
    if (loud) {
      LIB_ReportError();
      return blankRecord();
    }
    // The bibliographic caller gets the number back on an otherwise blank record; the reason is
    // left in strMarcLastError.
    typMarcRecord b = blankRecord();
    b.strMarcNo = no;
    return b;
  }
  fillHead(s, head, no, r);
  if (result) *result = 0;
  return r;
}

// The data rows' texts of one batch of bibliographic numbers, by number.
bool readTexts(const QString &in, QHash<QString, QString> *texts) {
  const Store &s = kBiblio;
  // Rows of one number must come in data_serial order, because both branches below build its text
  // by appending row after row.
  const QString where = QStringLiteral(" WHERE marc_rec_no IN (") + in +
                        QStringLiteral(") ORDER BY marc_rec_no, data_serial");
  if (!g_blnUnicodeDb) {
    orvelt::db::Connection *c = LIB_DB_Connection();
    if (!c) return false;
    g_strSQL = QStringLiteral("select marc_rec_no,") + QLatin1String(s.pieces[0]) + u',' +
               QLatin1String(s.pieces[1]) + u',' + QLatin1String(s.pieces[2]) +
               QStringLiteral(" from ") + QLatin1String(s.data) + where;
    orvelt::db::Rows rows;
    if (!c->query(g_strSQL, rows) || rows.columns.size() < 4) return false;
    for (const auto &row : rows.rows) {
      // The trimmed number is the key. The first row of a number creates an empty text, later rows
      // add to it, and a number without data rows gets no entry.
      QString &text = (*texts)[row[0].toString().trimmed()];
      for (int k = 1; k < 4; ++k) text += row[k].toString();
    }
    return true;
  }
  QStringList exprs{QStringLiteral("dump(marc_rec_no,16)")};
  for (const char *piece : s.pieces) {
    const QString p = QLatin1String(piece);
    // Each piece is dumped in four slices, characters 1 to 500, 501 to 1000, 1001 to 1500 and the
    // rest, which keeps the single dumps short.
    exprs << QStringLiteral("dump(substr(%1,1,500),16)").arg(p)
          << QStringLiteral("dump(substr(%1,501,500),16)").arg(p)
          << QStringLiteral("dump(substr(%1,1001,500),16)").arg(p)
          << QStringLiteral("dump(substr(%1,1501),16)").arg(p);
  }
  g_strSQL = QStringLiteral("select ") + exprs.join(u',') + QStringLiteral(" from ") +
             QLatin1String(s.data) + where;
  typSelectResult result;
  g_intDbRet = LIB_DB_SelectDump(g_strSQL, result);
  if (g_intDbRet < 0) return false;
  for (int row = 0; row < result.lngRecordCount; ++row) {
    QString &text = (*texts)[result.text(0, row).trimmed()];
    // Columns 1 to 12 are the four slices of each of the three pieces in select order, so plain
    // appending restores the text.
    for (int f = 1; f < result.intFieldCount; ++f) text += result.text(f, row);
  }
  return true;
}

}  // namespace

int intGetMarcsFromDB(const QStringList &nos, QHash<QString, typMarcRecord> &records) {
  constexpr qsizetype kBatch = 200;
  const Store &s = kBiblio;
  QStringList cols{QStringLiteral("marc_rec_no")};
  for (int i = 0; i < s.headColumns; ++i) cols << QLatin1String(kHeadColumns[i].column);
  // 450 numbers take three rounds, of 200, 200 and 50.
  for (qsizetype from = 0; from < nos.size(); from += kBatch) {
    QStringList quoted;
    for (const QString &no : nos.mid(from, kBatch)) quoted << strSqlQuote(no);
    const QString in = quoted.join(u',');
    g_strSQL = QStringLiteral("select ") + cols.join(u',') + QStringLiteral(" from ") +
               QLatin1String(s.head) + QStringLiteral(" WHERE marc_rec_no IN (") + in + u')';
    typSelectResult head;
    g_intDbRet = LIB_DB_Select(g_strSQL, head);
    if (g_intDbRet < 0) return -1;
    QHash<QString, QString> texts;
    if (!readTexts(in, &texts)) return -1;
    for (int row = 0; row < head.lngRecordCount; ++row) {
      const QString no = head.text(0, row);
      auto text = texts.find(no);
      // A number already in records keeps the record it has, so one listed in two batches is
      // parsed and stored once.
      if (text == texts.end() || text->isEmpty() || records.contains(no)) continue;
      subPrepareStored(*text);
      typMarcRecord r = blankRecord();
      if (!parseStored(*text, r)) continue;
      // Column 0 of this select is the number, so the head columns start at 1.
      fillHead(s, head, no, r, row, 1);
      records.insert(no, std::move(r));
    }
  }
  return 0;
}

typMarcRecord GetMarcFromDB(const QString &strMarcNo, int *result) {
  return load(kBiblio, strMarcNo, result);
}

typMarcRecord GetAsordMarcFromDB(const QString &strMarcNo, int *result) {
  return load(kAcqPool, strMarcNo, result);
}

// A missing authority number and one stored without data look the same to the caller: a blank
// record without its number, and result -1.
typMarcRecord GetAuMarcFromDB(const QString &strMarcNo, int *result) {
  return load(kAuthority, strMarcNo, result);
}
