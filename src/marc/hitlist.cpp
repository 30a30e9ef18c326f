#include "marc/hitlist.h"
#include "marc/hitlistnumbers.h"

#include "common/db.h"
#include "common/dbrecords.h"
#include "common/dbresultrelease.h"
#include "common/dbstatement.h"
#include "common/dbunicode.h"
#include "common/errorreport.h"
#include "platform/dbconnection.h"

#include <algorithm>

QVector<typMarcListRow> g_arrHitList;

namespace {
// Made at the first look-up after the list changed, as many loads are
// never looked up; the list it was made for is known by its data and size.
HitRowIndex g_hitIndex;
const typMarcListRow *g_hitIndexOf = nullptr;
qsizetype g_hitIndexRows = -1;
}  // namespace

// A slot keeps the hash beside the row, so that a probe reads a row's
// number only when the hashes are equal.
void HitRowIndex::build(const typMarcListRow *rows, qsizetype count) {
  size_t capacity = 16;
  while (capacity < size_t(std::max<qsizetype>(0, count)) * 2) capacity <<= 1;
  m_slots.assign(capacity, Slot{-1, 0});
  const size_t mask = capacity - 1;
  for (qsizetype i = 0; i < count; ++i) {
    const QString &no = rows[i].strMarcNo;
    if (no.isEmpty()) continue;
    const size_t h = hashOf(no);
    const quint32 tag = tagOf(h);
    for (size_t s = h & mask;; s = (s + 1) & mask) {
      Slot &slot = m_slots[s];
      if (slot.row < 0) {
        slot = Slot{int(i), tag};
        break;
      }
      // The number's first row stays.
      if (slot.tag == tag && rows[slot.row].strMarcNo == no) break;
    }
  }
}

int HitRowIndex::find(const typMarcListRow *rows, const QString &marcNo) const {
  if (marcNo.isEmpty() || m_slots.empty()) return -1;
  const size_t mask = m_slots.size() - 1;
  const size_t h = hashOf(marcNo);
  const quint32 tag = tagOf(h);
  for (size_t s = h & mask;; s = (s + 1) & mask) {
    const Slot &slot = m_slots[s];
    if (slot.row < 0) return -1;
    if (slot.tag == tag && rows[slot.row].strMarcNo == marcNo) return slot.row;
  }
}

namespace {

constexpr QStringView kPoolColumns =
    u"SELECT /*+ INDEX(asord_marc) */  ASORD_MARC_REC_NO,DOC_TYPE_CODE,MARC_TYPE,"
    u"LANG_CODE,COUNTRY_CODE,M_CALL_NO,M_TITLE,M_AUTHOR,M_PUBLISHER,M_PUB_YEAR,"
    u"M_ISBN FROM asord_marc WHERE asord_marc_rec_no";
constexpr QStringView kCatalogueColumns =
    u"SELECT /*+ INDEX(marc) */  MARC_REC_NO,DOC_TYPE_CODE,MARC_TYPE,LANG_CODE,"
    u"COUNTRY_CODE,M_CALL_NO,M_TITLE,M_AUTHOR,M_PUBLISHER,M_PUB_YEAR,M_ISBN,"
    u"MARC_USE_FLAG FROM marc WHERE marc_rec_no";

// The rows in place of the list before.
void putHitRows(QVector<typMarcListRow> &&rows) {
  rows.emplace_back();
  // The list before is no longer reachable once the new one is in place.
  std::swap(g_arrHitList, rows);
  g_hitIndexRows = -1;
  // Freeing a long list costs milliseconds: a list no window shares goes
  // when the event loop is next idle.
  if (rows.isDetached()) orvelt::common::releaseWhenIdle(std::move(rows));
}

// The summary rows of a result in place of the list before.
void takeHitRows(typSelectTexts &result, bool pool) {
  const int n = result.lngRecordCount;
  // The texts are read once: taken over, not copied. A missing column reads
  // as empty.
  QVector<QVector<QString>> &texts = result.arrText;
  texts.resize(12);
  for (QVector<QString> &col : texts) col.resize(n);
  // Each row is written once, from its texts.
  QVector<typMarcListRow> rows;
  rows.reserve(n + 1);
  QString *c[12];
  for (int f = 0; f < 12; ++f) c[f] = texts[f].data();
  for (int i = 0; i < n; ++i)
    rows.push_back(typMarcListRow{std::move(c[0][i]), std::move(c[1][i]),
                                  pool ? QString() : std::move(c[11][i]), std::move(c[2][i]),
                                  std::move(c[3][i]), std::move(c[4][i]), std::move(c[5][i]),
                                  std::move(c[6][i]), std::move(c[7][i]), std::move(c[8][i]),
                                  std::move(c[9][i]), std::move(c[10][i])});
  putHitRows(std::move(rows));
}

// The values quoted and joined between open and close, each letter put
// through escape (which appends it, escaped as its form wants). A value
// seldom holds a letter either form escapes (a record number never does):
// then they are copied whole.
template <class Escape>
QString quotedList(const QStringList &values, char16_t open, char16_t close, Escape escape) {
  bool plain = true;
  qsizetype size = 2 + std::max<qsizetype>(0, values.size() - 1);
  for (const QString &v : values) {
    for (const QChar c : v)
      if (c == u'"' || c == u'\\' || c.unicode() < 0x20) plain = false;
    size += v.size() + 2;
  }
  if (plain) {
    QString out(size, Qt::Uninitialized);
    QChar *p = out.data();
    *p++ = QChar(open);
    for (qsizetype i = 0; i < values.size(); ++i) {
      if (i > 0) *p++ = u',';
      *p++ = u'"';
      p = std::copy_n(values[i].constData(), values[i].size(), p);
      *p++ = u'"';
    }
    *p = QChar(close);
    return out;
  }
  QString out;
  out.reserve(size + 16);
  out += QChar(open);
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (i > 0) out += u',';
    out += u'"';
    for (const QChar c : values[i]) escape(out, c);
    out += u'"';
  }
  out += QChar(close);
  return out;
}

// The numbers as one PostgreSQL array literal.
QString arrayLiteral(const QStringList &values) {
  return quotedList(values, u'{', u'}', [](QString &out, QChar c) {
    if (c == u'"' || c == u'\\') out += u'\\';
    out += c;
  });
}

// The numbers as one JSON array of strings.
QString jsonArray(const QStringList &values) {
  return quotedList(values, u'[', u']', [](QString &out, QChar c) {
    if (c == u'"' || c == u'\\') {
      out += u'\\';
      out += c;
    } else if (c.unicode() < 0x20) {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    } else {
      out += c;
    }
  });
}

}  // namespace

void subLoadHitList(const QString &listText, int kind) {
  const bool pool = kind == 1;
  g_strSQL = (pool ? kPoolColumns : kCatalogueColumns).toString() + QStringLiteral(" in (") +
             listText + u')';
  typSelectTexts result;
  g_intDbRet = LIB_DB_SelectDumpColsTexts(g_strSQL, result);
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  takeHitRows(result, pool);
}

DbStatement hitListStatement(const QStringList &marcNos, int kind) {
  const bool pool = kind == 1;
  const orvelt::db::Connection *c = LIB_DB_Connection();
  DbStatement st = DbStatement::sql(pool ? kPoolColumns : kCatalogueColumns);
  // Both forms leave the primary key the only way in, and its order the
  // rows' order. On PostgreSQL the array comes as the value of a sub-select,
  // known only when the statement runs: the planner neither weighs 30,000
  // elements one by one (a tenth of a second) nor plans anything but the
  // key's index scan from the few rows it then expects.
  if (c && c->backend() == orvelt::db::Backend::PostgreSQL)
    st.append(u" = ANY((SELECT ").text(arrayLiteral(marcNos)).append(u"::varchar[])::varchar[])");
  else
    st.append(u" IN (SELECT value FROM json_each(").text(jsonArray(marcNos)).append(u"))");
  st.append(pool ? u" ORDER BY asord_marc_rec_no" : u" ORDER BY marc_rec_no");
  return st;
}

void subLoadHitListOf(const QStringList &marcNos, int kind) {
  const bool pool = kind == 1;
  // In Unicode storage the summary columns are read keeping their blanks,
  // as their dump would give them.
  QVector<bool> keepBlanks;
  if (g_blnUnicodeDb) {
    keepBlanks = QVector<bool>(12, false);
    for (int f = 5; f <= 10; ++f) keepBlanks[f] = true;
  }
  // Each record is read straight into its row, its fields in the order of
  // the columns; a text the row above has is shared.
  QVector<typMarcListRow> rows;
  rows.reserve(marcNos.size() + 1);
  static constexpr QString typMarcListRow::*kFields[12] = {
      &typMarcListRow::strMarcNo,   &typMarcListRow::strDocType,     &typMarcListRow::strMarcType,
      &typMarcListRow::strLangCode, &typMarcListRow::strCountryCode, &typMarcListRow::strCallNo,
      &typMarcListRow::strTitle,    &typMarcListRow::strAuthor,      &typMarcListRow::strPublisher,
      &typMarcListRow::strPubYear,  &typMarcListRow::strIsbn,        &typMarcListRow::strUseFlag};
  const int fields = pool ? 11 : 12;
  g_intDbRet = LIB_DB_SelectRecords(
      hitListStatement(marcNos, kind), keepBlanks, [&](const DbRecordTexts &record) {
        const qsizetype i = rows.size();
        typMarcListRow &row = rows.emplace_back();
        const typMarcListRow *above = i > 0 ? &rows.at(i - 1) : nullptr;
        for (int f = 0; f < fields; ++f)
          row.*kFields[f] = record.text(f, above ? &(above->*kFields[f]) : nullptr);
      });
  if (g_intDbRet < 0) {
    LIB_ReportError();
    return;
  }
  putHitRows(std::move(rows));
}

int intFindInHitList(const QString &marcNo) {
  // A list changed since, by a load or by its users, is indexed again.
  if (g_hitIndexRows != g_arrHitList.size() || g_hitIndexOf != g_arrHitList.constData()) {
    // The spare row after the last is no row of the list.
    g_hitIndex.build(g_arrHitList.constData(), std::max<qsizetype>(0, g_arrHitList.size() - 1));
    g_hitIndexOf = g_arrHitList.constData();
    g_hitIndexRows = g_arrHitList.size();
  }
  const int row = g_hitIndex.find(g_arrHitList.constData(), marcNo);
  return row < 0 ? HitListNotFound : row;
}
