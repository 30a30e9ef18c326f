/*
 * Builds the SQL of the accession detail report and turns its results into rows of cell texts. A
 * condition travels as a list of pieces, SQL text with an optional bound value, so the same
 * condition can be appended to several statements or written out as literal text. accessionCond
 * makes that list from the window's choices. The two list functions put it behind their own joins
 * of indi_acct and marc, run the totals first and stop early when these count no records. The list
 * by record then fills in number ranges, with a further query where a group's lowest and highest
 * number do not settle them. groupRows works on finished rows and needs no database.
 */
#include "statistics/accessionquery.h"

#include <QHash>

#include <algorithm>
#include <cmath>

#include "common/codetables.h"
#include "common/db.h"
#include "common/dblike.h"
#include "platform/ui/ogrid.h"

namespace orvelt::statistics {

// Text and value go in piece by piece, so each value is bound right behind the SQL that compares
// it. A piece whose value is an empty string still binds it; one without a value adds text alone.
void appendPieces(DbStatement &statement, const SqlPieces &pieces) {
  for (const SqlPiece &p : pieces) {
    statement.append(p.sql);
    if (p.value) statement.text(*p.value);
  }
}

QString strPiecesText(const SqlPieces &pieces) {
  QString out;
  for (const SqlPiece &p : pieces) {
    out += p.sql;
    if (p.value) out += strSqlQuote(*p.value);
  }
  return out;
}

namespace {

// Without a third argument the piece is plain SQL. Text from the user belongs in value, never
// joined into sql.
void add(SqlPieces &to, const QString &sql, std::optional<QString> value = std::nullopt) {
  to.push_back({sql, std::move(value)});
}

void addAll(SqlPieces &to, const SqlPieces &from) {
  for (const SqlPiece &p : from) to.push_back(p);
}

// One item of the ranges: "low~high" or a beginning.
SqlPieces itemCond(const QString &col, const QString &item) {
  // For "TP3~TP39" this gives call_no >= 'TP3' AND substr(call_no,1,4) <= 'TP39'. TP391.1 is
  // therefore included, as its first four characters equal the high part, while TP4 is not. The
  // split is at the first "~", so a second one stays in the high part.
  SqlPieces out;
  const qsizetype k = item.indexOf(u'~');
  if (k >= 0) {
    const QString low = item.left(k);
    const QString high = item.mid(k + 1);
    add(out, col + " >= ", low);
    add(out, " AND substr(" + col + ",1," + QString::number(high.size()) + ")<= ", high);
  } else if (item.isEmpty()) {
    // An empty item (a trailing ","): every call number there is. An empty
    // text is no call number, as NULL is not.
    add(out, col + " <> ''");
  } else {
    // Without "~" the item is a beginning to match. The escape clause has to follow the bound
    // pattern directly, and is added when likePattern reports that it escaped something.
    const LikePattern p = likePattern(item, LikeWildcards::Kept);
    add(out, col + " like ", p.text);
    if (p.escaped) add(out, p.escapeClause());
  }
  return out;
}

}  // namespace

SqlPieces callNoRangeCond(const QString &table, const QString &ranges) {
  const QString col = table + ".call_no ";
  // Trimming comes before the test for a comma, so blanks around the whole text do not become part
  // of the first or last item.
  const QString text = ranges.trimmed();
  SqlPieces body;
  if (!text.contains(u',')) {
    body = itemCond(col, text);
  } else {
    bool first = true;
    // split keeps empty parts, so "A," yields "A" and an empty item, and the latter matches every
    // call number that is not empty.
    for (const QString &item : text.split(u',')) {
      const QString lead = first ? QStringLiteral(" ") : QStringLiteral(" OR ");
      first = false;
      if (item.contains(u'~')) {
        add(body, lead + "(");
        addAll(body, itemCond(col, item));
        add(body, ") ");
      } else {
        add(body, lead);
        addAll(body, itemCond(col, item));
      }
    }
  }
  // The outer brackets hold the OR list together. Behind the " AND " of accessionCond, a bare "x
  // OR y" would let y match regardless of the dates and other choices.
  SqlPieces out;
  add(out, " (  ");
  addAll(out, body);
  add(out, ") ");
  return out;
}

QString strCallNoRangeCond(const QString &table, const QString &ranges) {
  return strPiecesText(callNoRangeCond(table, ranges));
}

QString strCallNoBoxText(const QString &typed) {
  return typed.trimmed().toUpper();
}

namespace {

// With Locations::All nothing is added and every location passes. For Several the code list must
// hold at least one code, because the IN brackets are written either way.
void addLocations(SqlPieces &out, const AccessionChoice &c) {
  if (c.locations == AccessionChoice::Locations::One) {
    add(out, " AND indi_acct.dis_location = ", c.locationCode);
  } else if (c.locations == AccessionChoice::Locations::Several) {
    add(out, " AND indi_acct.dis_location in (");
    // The first piece has empty SQL and the later ones a comma, so three codes give in (?,?,?)
    // with each value bound in its place.
    for (qsizetype i = 0; i < c.locationCodes.size(); ++i)
      add(out, i ? QStringLiteral(",") : QString(), c.locationCodes[i]);
    add(out, ")");
  }
}

// A batch number given is a batch; an empty text is none, as NULL is.
void addBmMode(SqlPieces &out, int bmMode) {
  // In mode 1 the comparison alone also leaves out NULL, since NULL <> '' is not true in SQL. Mode
  // 2 has to ask for NULL by name. Any other mode adds no clause.
  if (bmMode == 1)
    add(out, " AND TRIM(indi_acct.chk_batch_no) <> '' ");
  else if (bmMode == 2)
    add(out, " AND (indi_acct.chk_batch_no IS NULL OR TRIM(indi_acct.chk_batch_no) = '') ");
}

}  // namespace

SqlPieces accessionCond(const AccessionChoice &c, bool byRecord) {
  // Each clause starts with AND, so the statement that takes the result must already have a WHERE
  // with a condition in it. It must also join marc, which the document type clause refers to.
  // byRecord changes just the spacing of the date clauses, not what they select.
  SqlPieces out;
  if (byRecord) {
    add(out, " AND indi_acct.in_date >=", c.start);
    add(out, " AND indi_acct.in_date <=", c.end);
  } else {
    add(out, "  AND   indi_acct.in_date >= ", c.start);
    add(out, "  AND   indi_acct.in_date <=", c.end);
  }
  if (!c.docTypeCode.isEmpty()) add(out, " AND marc.doc_type_code = ", c.docTypeCode);
  addLocations(out, c);
  if (!c.worker.isEmpty()) add(out, " AND indi_acct.resp_wkr=", c.worker);
  if (!c.batches.isEmpty()) {
    add(out, " AND indi_acct.move_batch IN (");
    for (qsizetype i = 0; i < c.batches.size(); ++i)
      add(out, i ? QStringLiteral(",") : QString(), c.batches[i]);
    add(out, ")");
  }
  // The typed text is normalised before the test, so a box holding only blanks adds no clause
  // instead of asking for every call number that is not empty.
  const QString callNo = strCallNoBoxText(c.callNo);
  if (!callNo.isEmpty()) {
    add(out, " AND ");
    addAll(out, callNoRangeCond("indi_acct", callNo));
  }
  addBmMode(out, c.bmMode);
  return out;
}

DbStatement stMoveBatches(const AccessionChoice &c) {
  // This statement reads indi_acct alone, so it cannot take the pieces of accessionCond, whose
  // document type clause needs marc. It writes its own dates straight after WHERE and shares the
  // location and mode clauses through the two helpers.
  SqlPieces p;
  add(p, " SELECT distinct move_batch  FROM   indi_acct  WHERE  indi_acct.in_date >= ", c.start);
  add(p, "  AND    indi_acct.in_date <=", c.end);
  addLocations(p, c);
  if (!c.worker.isEmpty()) add(p, " AND indi_acct.resp_wkr = ", c.worker);
  addBmMode(p, c.bmMode);
  add(p,
      " AND indi_acct.move_batch is not null AND indi_acct.move_batch <> '' "
      "order by indi_acct.move_batch ");
  DbStatement st = DbStatement::sql();
  appendPieces(st, p);
  return st;
}

DbStatement stCondRecords(const SqlPieces &cond, bool ordered) {
  // DISTINCT is needed because the join yields one row per copy, and a record with five copies
  // would otherwise appear five times.
  DbStatement st = DbStatement::sql(
      u" SELECT DISTINCT indi_acct.marc_rec_no    FROM indi_acct,marc "
      u"  WHERE indi_acct.marc_rec_no = marc.marc_rec_no ");
  appendPieces(st, cond);
  if (ordered) st.append(u" ORDER BY indi_acct.marc_rec_no");
  return st;
}

int intLastThree(const QString &value) {
  // Reading stops at the first character that is not a digit: "A1205" gives 205, "7712A" gives 12
  // and "55B12" gives 0. A value shorter than three characters is read whole.
  const QString tail = value.right(3);
  int n = 0;
  for (QChar ch : tail) {
    if (ch < u'0' || ch > u'9') break;
    n = n * 10 + (ch.unicode() - u'0');
  }
  return n;
}

QString strNumberRanges(const QStringList &values) {
  QStringList runs;
  qsizetype first = 0;
  // Ends the run that began at first, with last as its final index. A run of one value is written
  // without a dash.
  auto close = [&](qsizetype last) {
    runs << (last == first ? values[first] : values[first] + " - " + values[last]);
  };
  // The values must already be in order, as neighbours alone are compared. "A001", "A002", "A005"
  // become "A001 - A002,A005", and 999 followed by 000 continues a run. The last run is closed
  // after the loop, and an empty list gives an empty text.
  for (qsizetype i = 1; i < values.size(); ++i) {
    if (intLastThree(values[i]) != (intLastThree(values[i - 1]) + 1) % 1000) {
      close(i - 1);
      first = i;
    }
  }
  if (!values.isEmpty()) close(values.size() - 1);
  return runs.join(u',');
}

bool blnContiguous(const QString &low, const QString &high, qint64 n) {
  // "0000101" and "0000103" with n = 3 pass, since 103 - 101 + 1 = 3. "0000999" and "0001000" fail
  // on the text before the last three characters, so the caller reads the group's values and
  // strNumberRanges joins them across the thousand. For texts under three characters left() gets a
  // negative length and returns the whole text, so only equal ones can pass.
  if (low.size() != high.size()) return false;
  if (low.left(low.size() - 3) != high.left(high.size() - 3)) return false;
  return intLastThree(high) - intLastThree(low) + 1 == n;
}

qint64 lngCents(double amount) {
  // Rounding to the nearest cent matters because a price such as 0.29 times 100 may come out just
  // below 29 in a double, and plain truncation would lose a cent.
  return std::llround(amount * 100.0);
}

QString strShortDecimal(qint64 cents) {
  const bool negative = cents < 0;
  // Adding one before negating keeps the smallest qint64 from overflowing; the one is put back
  // after the change to unsigned.
  const quint64 a = negative ? quint64(-(cents + 1)) + 1 : quint64(cents);
  QString out = QString::number(a / 100);
  // 3050 gives "30.5", 5 gives "0.05" and 1200 gives "12". The tens digit is written even when it
  // is zero, the units digit only when it is not.
  if (const quint64 frac = a % 100) {
    out += u'.' + QString::number(frac / 10);
    if (frac % 10) out += QString::number(frac % 10);
  }
  return negative ? u'-' + out : out;
}

namespace {
QStringList utf8List(std::initializer_list<const char *> list) {
  QStringList out;
  for (const char *s : list) out << QString::fromUtf8(s);
  return out;
}
}  // namespace

const QStringList &byRecordHeader() {
  // The order of these titles is the order in which intListByRecord fills cells 0 to 11 of a row;
  // a change here needs the same change there.
  static const QStringList t = utf8List({"入藏日期", "索书号", "馆藏地", "题名", "责任者", "出版社",
                                         "出版年", "ISBN", "价格", "册数", "经手人", "Marc记录号"});
  return t;
}

const QStringList &byRecordTitles() {
  // The two range columns come last, as cells 12 and 13.
  static const QStringList t = byRecordHeader() + utf8List({"财产号区间", "条码号区间"});
  return t;
}

const QStringList &byCopyTitles() {
  // intListByCopy fills its cells by position, so this order and its row indexes must change
  // together.
  static const QStringList t = utf8List(
      {"入藏日期", "题名", "责任者", "出版社", "出版年", "ISBN", "价格", "索书号", "财产号",
       "条码号", "册数", "年代", "卷期", "订户", "馆藏地", "经手人", "编目方式", "Marc记录号"});
  return t;
}

QString strTotalsLine(const AccessionTotals &t) {
  return QString::fromUtf8("合计： %1 种， %2 册， 总价 %3元")
      .arg(t.records)
      .arg(t.copies)
      .arg(strShortDecimal(t.priceCents));
}

namespace {

// Location names by code, each looked up once per list.
class LocationNames {
 public:
  // The reference points into the hash, and a later insert may move the entries. Callers copy the
  // text into their row before the next lookup.
  const QString &operator()(const QString &code) {
    auto it = m_names.constFind(code);
    if (it == m_names.cend()) it = m_names.insert(code, strLocationName(code));
    return *it;
  }

 private:
  QHash<QString, QString> m_names;
};

QString money(const QString &text) {
  // Always two decimals: "12.5" becomes "12.50". Text that is no number, the empty text included,
  // becomes "0.00", so a caller that wants an empty price left empty must test for it first.
  return QString::number(double(lngCents(text.toDouble())) / 100.0, 'f', 2);
}

int intTotals(const SqlPieces &cond, AccessionTotals &t) {
  // COUNT(prop_no) leaves out copies whose prop_no is NULL. When no copy has a price the sum is
  // NULL, and a text that does not convert counts as zero. On failure t keeps its old values.
  DbStatement st = DbStatement::sql(
      u" SELECT COUNT(DISTINCT indi_acct.marc_rec_no),COUNT(prop_no),SUM(price) "
      u"   FROM indi_acct,marc   WHERE indi_acct.marc_rec_no = marc.marc_rec_no");
  appendPieces(st, cond);
  typSelectTexts r;
  if (LIB_DB_SelectTexts(st, r) < 0) return -1;
  t = {};
  if (r.lngRecordCount > 0) {
    t.records = r.arrText[0][0].toLongLong();
    t.copies = r.arrText[1][0].toLongLong();
    t.priceCents = lngCents(r.arrText[2][0].toDouble());
  }
  return 0;
}

// The values of one column of a group, ordered by accession number. A
// group whose call number, handler or location is empty finds its copies
// by emptiness, NULL or empty text alike.
int intGroupValues(const SqlPieces &cond, const QString &column, const QStringList &key,
                   QStringList &values) {
  DbStatement st = DbStatement::sql(u" SELECT ");
  st.append(column);
  st.append(
      u"   FROM indi_acct,marc  WHERE indi_acct.marc_rec_no = marc.marc_rec_no "
      u" AND indi_acct.marc_rec_no = ");
  st.text(key[0]);
  // key holds the record number first and then one value for each of these columns, in this order.
  // intListByRecord builds it the same way.
  static const char *const cols[] = {"call_no", "resp_wkr", "dis_location", "in_date"};
  for (int i = 0; i < 4; ++i) {
    const QString col = QStringLiteral("indi_acct.") + QLatin1String(cols[i]);
    // A comparison with = never matches NULL, so an empty key value needs this separate form.
    if (key[i + 1].isEmpty()) {
      st.append(QStringLiteral(" AND (") + col + " IS NULL OR " + col + " = '')");
    } else {
      st.append(QStringLiteral(" AND ") + col + " = ");
      st.text(key[i + 1]);
    }
  }
  // The list's own condition is applied again, so that copies outside it, for example of another
  // hand-over batch, do not enter the ranges.
  appendPieces(st, cond);
  st.append(u"   ORDER BY PROP_NO ");
  typSelectTexts r;
  if (LIB_DB_SelectTexts(st, r) < 0) return -1;
  values =
      r.intFieldCount > 0 ? QStringList(r.arrText[0].begin(), r.arrText[0].end()) : QStringList();
  return 0;
}

}  // namespace

int intListByRecord(const SqlPieces &cond, AccessionList &list) {
  list = {};
  list.titles = byRecordTitles();
  // The totals run first; without records the list ends here with its titles set and no rows.
  if (intTotals(cond, list.totals) < 0) return -1;
  if (list.totals.records == 0) return 0;

  DbStatement st = DbStatement::sql(
      u" SELECT indi_acct.in_date, indi_acct.call_no, indi_acct.dis_location, "
      u"        SUM(indi_acct.price), COUNT(indi_acct.prop_no), indi_acct.resp_wkr, "
      u"        indi_acct.marc_rec_no, min(indi_acct.prop_no), max(indi_acct.prop_no), "
      u"        min(indi_acct.bar_code), max(indi_acct.bar_code) "
      u"   FROM indi_acct,marc   WHERE indi_acct.marc_rec_no = marc.marc_rec_no");
  appendPieces(st, cond);
  st.append(
      u" GROUP BY indi_acct.in_date,indi_acct.call_no,indi_acct.dis_location,"
      u"indi_acct.resp_wkr,indi_acct.marc_rec_no  ORDER BY indi_acct.marc_rec_no");
  typSelectTexts g;
  if (LIB_DB_SelectTexts(st, g) < 0) return -1;

  // Titles are read on their own, since they are not among the grouping columns of the first
  // query. The rows are joined to the groups by record number below.
  DbStatement tt = DbStatement::sql(
      u" SELECT distinct indi_acct.marc_rec_no, marc.M_TITLE, marc.M_AUTHOR, "
      u"        marc.M_PUBLISHER, marc.M_PUB_YEAR, marc.M_ISBN "
      u"   FROM indi_acct, marc  WHERE indi_acct.marc_rec_no =marc.marc_rec_no ");
  appendPieces(tt, cond);
  tt.append(u" ORDER BY indi_acct.marc_rec_no ");
  typSelectTexts titles;
  if (LIB_DB_SelectTexts(tt, titles) < 0) return -1;
  // The first titles row of each record, found by its number.
  QHash<QString, int> titleRow;
  titleRow.reserve(titles.lngRecordCount);
  for (int i = 0; i < titles.lngRecordCount; ++i)
    if (!titleRow.contains(titles.arrText[0][i])) titleRow.insert(titles.arrText[0][i], i);

  LocationNames locationName;
  const auto f = [&g](int field, int r) -> const QString & { return g.arrText[field][r]; };
  list.rows.reserve(g.lngRecordCount);
  for (int r = 0; r < g.lngRecordCount; ++r) {
    // Cells are filled by position as in byRecordTitles. A record missing from titleRow leaves
    // cells 3 to 7 empty.
    QStringList row(14);
    row[0] = f(0, r);
    row[1] = f(1, r);
    row[2] = locationName(f(2, r));
    if (const auto it = titleRow.constFind(f(6, r)); it != titleRow.cend())
      for (int k = 1; k <= 5; ++k) row[2 + k] = titles.arrText[k][*it];
    row[8] = money(f(3, r));
    row[9] = f(4, r);
    row[10] = f(5, r);
    row[11] = f(6, r);
    const qint64 n = f(4, r).toLongLong();
    // The order is that expected by intGroupValues: record, call number, handler, location, date.
    // The location is the code from the database, not the name shown in the row.
    const QStringList key{f(6, r), f(1, r), f(5, r), f(2, r), f(0, r)};
    const struct {
      int col, low, high;
      const char *column;
    } ranges[] = {{12, 7, 8, "prop_no"}, {13, 9, 10, "bar_code"}};
    // Each entry names the target cell, the fields with the group's minimum and maximum, and the
    // column to query. A group from "0000101" to "0000103" with three copies is written directly;
    // other groups cost one query per range, counted in subQueries.
    for (const auto &rg : ranges) {
      const QString &low = f(rg.low, r), &high = f(rg.high, r);
      if (blnContiguous(low, high, n)) {
        row[rg.col] = n == 1 ? low : low + " - " + high;
        continue;
      }
      QStringList values;
      ++list.subQueries;
      if (intGroupValues(cond, QLatin1String(rg.column), key, values) < 0) return -1;
      row[rg.col] = strNumberRanges(values);
    }
    list.rows.push_back(std::move(row));
  }
  return 0;
}

int intListByCopy(const SqlPieces &cond, AccessionList &list) {
  list = {};
  list.titles = byCopyTitles();
  if (intTotals(cond, list.totals) < 0) return -1;
  if (list.totals.records == 0) return 0;
  DbStatement st = DbStatement::sql(
      u" SELECT marc.marc_rec_no,indi_acct.in_date, marc.m_title,marc.m_author, "
      u"        marc.m_publisher,marc.m_pub_year, marc.m_isbn, indi_acct.price, "
      u"        indi_acct.call_no, indi_acct.prop_no, indi_acct.bar_code, indi_acct.location, "
      u"        indi_acct.dis_location, indi_acct.resp_wkr, "
      u"        indi_acct.chk_batch_no,indi_acct.move_batch, indi_acct.year,indi_acct.vol_peri "
      u"  FROM  indi_acct,marc  WHERE marc.marc_rec_no = indi_acct.marc_rec_no");
  appendPieces(st, cond);
  st.append(u" ORDER BY indi_acct.in_date, indi_acct.prop_no");
  typSelectTexts c;
  if (LIB_DB_SelectTexts(st, c) < 0) return -1;
  LocationNames locationName;
  list.rows.reserve(c.lngRecordCount);
  for (int r = 0; r < c.lngRecordCount; ++r) {
    QStringList row(18);
    // Field 0 is the record number, shown last, so fields 1 to 10 move down by one cell. Cell 6 is
    // then written again as money, with a missing price left empty.
    for (int k = 0; k <= 9; ++k) row[k] = c.arrText[k + 1][r];
    row[6] = c.arrText[7][r].isEmpty() ? QString() : money(c.arrText[7][r]);
    // Each row is one copy, so that summing this column, as groupRows does with its count column,
    // gives the number of copies.
    row[10] = QStringLiteral("1");
    row[11] = c.arrText[16][r];
    row[12] = c.arrText[17][r];
    row[13] = locationName(c.arrText[11][r]);
    row[14] = locationName(c.arrText[12][r]);
    row[15] = c.arrText[13][r];
    row[16] = QString::fromUtf8(c.arrText[14][r].trimmed().isEmpty() ? "回溯编目" : "新书编目");
    // Follows the rule of addBmMode: a batch number of nothing but blanks counts as none.
    row[17] = c.arrText[0][r];
    list.rows.push_back(std::move(row));
  }
  return 0;
}

int intColumnOf(const QStringList &titles, const QString &title) {
  return int(titles.indexOf(title));
}

QVector<GroupedRow> groupRows(const QVector<QStringList> &rows, int groupCol, int countCol) {
  QVector<GroupedRow> out;
  out.reserve(rows.size() + (groupCol >= 0 ? rows.size() / 4 + 1 : 0));
  if (groupCol < 0) {
    for (const QStringList &r : rows) out.push_back({r, false});
    return out;
  }
  // Row indexes are sorted instead of the rows, which leaves the input untouched and avoids moving
  // whole string lists.
  QVector<int> order(rows.size());
  for (int i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return orvelt::ui::compareCellTexts(rows[a].value(groupCol), rows[b].value(groupCol)) < 0;
  });
  const int width = rows.isEmpty() ? 0 : int(rows.first().size());
  double sum = 0;
  for (int i = 0; i < order.size(); ++i) {
    const QStringList &r = rows[order[i]];
    out.push_back({r, false});
    sum += r.value(countCol).toDouble();
    // The end of a run is found with the comparison used for sorting, so values that compare equal
    // share one subtotal even if their texts differ. With groups A, B, A and counts 2, 1, 3 the
    // output is A 2, A 3, subtotal 5, B 1, subtotal 1.
    const bool last =
        i + 1 == order.size() ||
        orvelt::ui::compareCellTexts(rows[order[i + 1]].value(groupCol), r.value(groupCol)) != 0;
    if (last) {
      GroupedRow s;
      s.subtotal = true;
      s.cells = QStringList(width);
      if (groupCol < width) s.cells[groupCol] = QString::fromUtf8("册数");
      // Written after the caption, so the count wins when both columns are the same. A count
      // column outside the row sums to zero and is not written.
      if (countCol >= 0 && countCol < width) s.cells[countCol] = QString::number(std::llround(sum));
      out.push_back(std::move(s));
      sum = 0;
    }
  }
  return out;
}

}  // namespace orvelt::statistics
