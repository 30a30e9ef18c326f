/*
 * Builds the SQL of index and book searches by collecting a head, a table list and conditions in a
 * SeekStatement, which text() joins at the end. buildBookSeekStatement fills it from the index
 * rows or from the batch blocks, depending on the tab, and then adds the catalogue's extra
 * conditions. Both ways hand on base, the alias number whose record number the later tables are
 * joined to. Pieces are appended with their separator behind them, so a new clause must end like
 * its neighbours. Run subTrimSeekTexts on the conditions first, because the blocks test their
 * texts for emptiness as they stand.
 */
#include "search/core/seekstatement.h"

#include "common/db.h"
#include "common/dblike.h"
#include "common/dbstatement.h"
#include "common/dbunicode.h"
#include "common/strutil.h"
#include "marc/marckeys.h"
#include "search/core/matchoper.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace orvelt::search {

SqlLiteralStyle SqlLiteralStyle::current() {
  SqlLiteralStyle s;
  s.unicodeDb = g_blnUnicodeDb;
  return s;
}

// With like set, a "%" or "_" in the value goes on working as a wildcard.
QString SqlLiteralStyle::quoted(const QString &value, bool like) const {
  return like ? strSqlLike(likePattern(value, LikeWildcards::Kept, {})) : strSqlQuote(value);
}

QString SqlLiteralStyle::unicodeAware(const QString &value, bool like) const {
  // Both backends take every other text as it stands; a plain literal also
  // lets a prefix LIKE use the key index, which a function call would not.
  if (!unicodeDb || blnLiteralIsText(value)) return quoted(value, like);
  // The escape clause belongs to LIKE, not to the function, so it follows the closing bracket of
  // unistr.
  const LikePattern p = like ? likePattern(value, LikeWildcards::Kept, {}) : LikePattern{value};
  return u"unistr("_s + strSqlQuote(strUnistrEscape(p.text)) + u')' + p.escapeClause();
}

// Drops the last comma of the tables and the last four characters of the conditions. Clauses end
// in "AND " or in " AND", so four is right for both: "a=1 AND " becomes "a=1 ". The qMin guards
// matter because chopped must not be asked for more characters than the string has.
QString SeekStatement::text() const {
  return head + tables.chopped(qMin<qsizetype>(1, tables.size())) + u" WHERE "_s +
         conditions.chopped(qMin<qsizetype>(4, conditions.size()));
}

namespace {

// The names that differ between the index tables of the three kinds of record. The blanks around
// the table name separate it from the comma or FROM before it and from the alias behind it.
struct IndexTable {
  QString table;  // with its blanks: " marc_idx "
  QString recNo;
  QString grp;
  QString cont;
};

const IndexTable &tableOf(int kind) {
  static const IndexTable tables[] = {
      {u" marc_idx "_s, u"marc_rec_no"_s, u"marc_idx_grp"_s, u"marc_idx_cont"_s},
      {u" asord_marc_idx "_s, u"asord_marc_rec_no"_s, u"marc_idx_grp"_s, u"marc_idx_cont"_s},
      {u" au_marc_idx "_s, u"au_marc_rec_no"_s, u"marc_idx_grp"_s, u"marc_idx_cont"_s},
  };
  // A kind that is neither store nor authority gets the catalogue's table.
  return tables[kind == kKindStore ? 1 : kind == kKindAuthority ? 2 : 0];
}

// The number is a row position, a block number or a path code such as 91. Tables and conditions
// meet only through this name, so both must be built from the same number.
QString alias(int n) {
  return u"idx"_s + QString::number(n);
}

}  // namespace

QString strIndexRecNoColumn(int kind) {
  return tableOf(kind).recNo;
}

// The row becomes the alias number, so two terms of one statement must not share it. Without an
// alternative key altPattern stays empty, which addIndexTerm takes as a single comparison.
IndexTerm indexTerm(int row, const QString &group, int oper, const QString &key,
                    const QString &altKey) {
  IndexTerm t;
  t.row = row;
  t.group = group;
  t.oper = oper;
  t.pattern = strMatchPattern(key, oper);
  if (!altKey.isEmpty()) t.altPattern = strMatchPattern(altKey, oper);
  return t;
}

// Adds one aliased index table and its bracketed condition. Row 2 with group 05, pattern A% and
// alternative B% yields the table "marc_idx idx2" and a condition of the shape (group = 05 AND
// (content Like A% OR content Like B%)). The caller still has to join the alias to the others,
// through addIndexChain or a join of its own.
void addIndexTerm(SeekStatement &s, int kind, const IndexTerm &t, const SqlLiteralStyle &style) {
  const IndexTable &it = tableOf(kind);
  const QString a = alias(t.row);
  const QString op = t.opText.isEmpty() ? operSql(t.oper) : t.opText;
  const bool like = operIsLike(t.oper);
  auto literal = [&](const QString &v) {
    return t.plainLiteral ? style.quoted(v, like) : style.unicodeAware(v, like);
  };
  s.tables += it.table + a + u',';
  if (kind == kKindAuthority) {
    // An authority group longer than two characters is a run of two-character codes: "010203"
    // becomes three comparisons joined by OR, of which chopped(4) removes the last " OR ". The
    // alternative pattern is not used for authority records.
    if (t.group.size() <= 2) {
      s.conditions += u'(' + a + u'.' + it.grp + u" = "_s + strSqlQuote(t.group) + u" AND "_s;
    } else {
      QString any = u"(("_s;
      for (qsizetype i = 0; i < t.group.size(); i += 2)
        any += a + u'.' + it.grp + u" = "_s + strSqlQuote(t.group.mid(i, 2)) + u" OR "_s;
      s.conditions += any.chopped(4) + u") AND "_s;
    }
    s.conditions += a + u'.' + it.cont + op + literal(t.pattern) + u") AND "_s;
    return;
  }
  s.conditions += u'(' + a + u'.' + it.grp + u" = "_s + strSqlQuote(t.group) + u" AND "_s;
  if (t.altPattern.isEmpty()) {
    s.conditions += u" "_s + a + u'.' + it.cont + op + literal(t.pattern) + u") AND "_s;
  } else {
    s.conditions += u" ("_s + a + u'.' + it.cont + op + literal(t.pattern) + u" OR "_s + a + u'.' +
                    it.cont + op + literal(t.altPattern) + u")) AND "_s;
  }
}

// Links neighbours by record number: rows 0, 2 and 5 give idx0 = idx2 and idx2 = idx5. One row
// needs no link. Without the chain the tables would form a cross product, and terms met by
// different records would count as a hit.
void addIndexChain(SeekStatement &s, int kind, const QVector<int> &rows) {
  const QString col = u'.' + tableOf(kind).recNo;
  for (qsizetype i = 0; i + 1 < rows.size(); ++i)
    s.conditions += alias(rows[i]) + col + u" = "_s + alias(rows[i + 1]) + col + u" AND "_s;
}

QString strIndexTermsStatement(int kind, const QVector<IndexTerm> &terms,
                               const SqlLiteralStyle &style) {
  if (terms.isEmpty()) return {};
  SeekStatement s;
  QVector<int> rows;
  for (const IndexTerm &t : terms) {
    addIndexTerm(s, kind, t, style);
    rows << t.row;
  }
  // The chain makes the record numbers of all aliases equal, so selecting from the last one is as
  // good as from any other.
  s.head = u" SELECT DISTINCT "_s + alias(rows.last()) + u'.' + tableOf(kind).recNo;
  addIndexChain(s, kind, rows);
  return s.text();
}

// --- The book search ---------------------------------------------------------

QString strBookSeekKey(const QString &text, const QString &code) {
  // Normalising can leave nothing of a text made of punctuation alone, so the test for emptiness
  // comes after it. An empty key tells callers to leave the row out.
  QString key = text.toUpper().trimmed();
  if (blnIdxGrpNormalized(code)) key = strNormalizeKey(key);
  if (key.isEmpty()) return {};
  // Codes beginning with 9 keep their blanks.
  if (!code.startsWith(u'9')) key = strTrimBlanksDbcs(key);
  return key.left(intCharsInBytes(key, g_intIdxKeyLen)).toUpper();
}

// Pads a number to ten digits: "12" becomes "0000000012", "12.5" becomes "0000000013" and "-3"
// becomes "-0000000003". Longer numbers are not cut. Empty or non-numeric text comes back as it
// was given.
QString strTenDigitNumber(const QString &text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return text;
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v) || std::fabs(v) >= 1e15) return text;
  // Rounded as the number format rounds: halves away from zero.
  const qint64 n = qint64(std::llround(v));
  const QString digits = QString::number(n < 0 ? -n : n).rightJustified(10, u'0');
  return n < 0 ? u'-' + digits : digits;
}

void subTrimSeekTexts(BookSeekConditions &c) {
  SeekBatchRange &b = c.batch;
  b.batch = b.batch.trimmed();
  b.file = b.file.trimmed();
  b.begin = b.begin.toUpper().trimmed();
  b.end = b.end.toUpper().trimmed();
  // Record numbers are compared as quoted text, where "9" sorts after "10"; padded to ten digits
  // they sort by value. An empty bound stays empty and so keeps meaning an open end.
  if (b.rangeKind == 0 && (!b.begin.isEmpty() || !b.end.isEmpty())) {
    b.begin = strTenDigitNumber(b.begin);
    b.end = strTenDigitNumber(b.end);
  }
  // A hidden panel takes no part in the statement, so its texts are left alone.
  if (c.more.shown) {
    c.more.moveBatch = c.more.moveBatch.trimmed();
    c.more.yearFrom = c.more.yearFrom.trimmed();
    c.more.yearTo = c.more.yearTo.trimmed();
  }
}

namespace {

BookSeekStatement refused(const QString &message) {
  BookSeekStatement r;
  r.refusal = message;
  return r;
}

const QString kNoValue = u"EBM003"_s;

// Tab "批次和区间": the four blocks in their order; base is the alias of
// the first one used, -1 when none is.
bool addBatchBlocks(SeekStatement &s, const SeekBatchRange &b, const SqlLiteralStyle &style,
                    int &base, bool &valueFile, QString &refusal) {
  // The first block used becomes the base. The aliases are fixed by block, 0 to 3, whichever
  // blocks are in use.
  auto use = [&](int own, const QString &table) {
    if (base < 0) base = own;
    s.tables += table + u' ' + alias(own) + u',';
  };
  // Call it after use, which may have just set the base. With a location and a range given, block
  // 1 is the base and adds no join, while block 3 is tied to idx1.
  auto join = [&](int own) {
    if (base != own)
      s.conditions +=
          u" "_s + alias(base) + u".marc_rec_no="_s + alias(own) + u".marc_rec_no AND "_s;
  };
  if (!b.batch.isEmpty()) {
    const bool ws = b.batchKind == 1;
    use(0, ws ? u"workspace_detl"_s : u"indi_acct"_s);
    s.conditions += u" idx0."_s + (ws ? u"cata_no"_s : u"move_batch"_s) + u'=' +
                    style.quoted(b.batch) + u" AND "_s;
  }
  if (b.location != LocationChoice::Any) {
    use(1, u"indi_acct"_s);
    if (b.location == LocationChoice::Several) {
      // An empty choice is refused here, since "IN ()" is not valid SQL.
      if (b.locationCodes.isEmpty()) {
        refusal = u"I请选择馆藏地"_s;
        return false;
      }
      QStringList quoted;
      for (const QString &code : b.locationCodes) quoted << style.quoted(code);
      s.conditions += u" idx1.dis_location IN ("_s + quoted.join(u',') + u") AND "_s;
    } else {
      s.conditions += u" idx1.dis_location="_s + style.quoted(b.locationCode) + u" AND "_s;
    }
    join(1);
  }
  if (!b.file.isEmpty()) {
    // Table and column lists run in parallel by file kind; a new kind needs an entry in both and a
    // higher bound below.
    static const char16_t *const tables[] = {u"marc", u"indi_acct", u"indi_acct", u"marc_idx",
                                             u"call_no_lst"};
    static const char16_t *const columns[] = {u"marc_rec_no", u"prop_no", u"bar_code",
                                              u"marc_idx_cont", u"call_no"};
    const int k = qBound(0, b.fileKind, 4);
    use(2, QString::fromUtf16(tables[k]));
    // marc_idx holds the keys of all index groups in one column, so the ISBN list is also held to
    // group 05.
    if (k == kFileIsbn)
      s.conditions +=
          u" idx2.marc_idx_cont in (select text from  cont_tmp) AND "
          u"idx2.marc_idx_grp='05' AND "_s;
    else
      s.conditions +=
          u" idx2."_s + QString::fromUtf16(columns[k]) + u" in (select text from cont_tmp)  AND "_s;
    // Tells the caller to fill cont_tmp before the statement runs.
    valueFile = true;
    join(2);
  }
  if (!b.begin.isEmpty() || !b.end.isEmpty()) {
    const int k = qBound(0, b.rangeKind, 2);
    const QString column = k == 0 ? u"marc_rec_no"_s : k == 1 ? u"prop_no"_s : u"bar_code"_s;
    use(3, k == 0 ? u"marc"_s : u"indi_acct"_s);
    if (!b.begin.isEmpty())
      s.conditions += u" idx3."_s + column + u">="_s + style.quoted(b.begin) + u" AND "_s;
    if (!b.end.isEmpty())
      s.conditions += u" idx3."_s + column + u"<="_s + style.quoted(b.end) + u" AND "_s;
    if (k != 0)
      s.conditions +=
          u" length(idx3."_s + column + u")="_s + QString::number(b.begin.size()) + u" AND "_s;
    join(3);
  }
  return true;
}

// Tab "MARC索引". False with the refusal when nothing can be searched.
bool addIndexRows(SeekStatement &s, const BookSeekConditions &c, const SqlLiteralStyle &style,
                  int &base, QString &refusal) {
  const int kind = c.kind;
  bool hasValue = false;
  bool needCall = false, needAccession = false, needBarcode = false;
  QVector<int> contributing;
  // The position in the form is the alias number, so skipped rows leave gaps: rows 0 and 3 give
  // idx0 and idx3.
  for (int n = 0; n < int(c.rows.size()); ++n) {
    const SeekIndexRow &row = c.rows[size_t(n)];
    if (row.code.isEmpty() || !isMatchOper(row.oper)) continue;
    const QString key = strBookSeekKey(row.text, row.code);
    if (key.isEmpty()) continue;
    // Set before the codes that a kind doesn't search are skipped, which is why the test after the
    // loop looks at the conditions as well.
    hasValue = true;
    const QString op = operSql(row.oper);
    const bool like = operIsLike(row.oper);
    const QString pattern = strMatchPattern(key, row.oper);
    const QString &code = row.code;
    // Codes 91 to 93 of the catalogue live outside the index table. Only the condition is written
    // here; the table follows after the loop, once the base is known. Two rows with the same code
    // share one alias, so a single table row must meet both.
    if (kind == kKindCatalogue && code == u"91") {
      s.conditions += u" idx91.call_no"_s + op + style.quoted(pattern, like) + u" And "_s;
      needCall = true;
      continue;
    }
    if (kind == kKindCatalogue && code == u"92") {
      s.conditions += u"idx92.prop_no"_s + op + style.quoted(pattern, like) + u" AND "_s;
      needAccession = true;
      continue;
    }
    if (kind == kKindCatalogue && code == u"93") {
      s.conditions += u"idx93.bar_code"_s + op + style.quoted(pattern, like) + u" AND "_s;
      needBarcode = true;
      continue;
    }
    if ((kind == kKindStore && (code == u"92" || code == u"93")) ||
        (kind == kKindAuthority && code == u"93"))
      continue;
    IndexTerm t;
    t.row = n;
    t.oper = row.oper;
    // For these codes the row's typeValue is compared instead of the key, and no "%" is put on it
    // whatever the operator. The row still needs a text, or it has been skipped above.
    if (kind == kKindCatalogue && (code == u"94" || code == u"95")) {
      t.group = code;
      t.pattern = row.typeValue;
      t.plainLiteral = true;
    } else if (kind == kKindStore && code == u"91") {
      // The store's call numbers are searched as index group 08.
      t.group = u"08"_s;
      t.pattern = pattern;
      t.plainLiteral = true;
    } else {
      // The other ISBN form is left out for an exact match and for authority records.
      const QString alt = kind != kKindAuthority && row.oper != kOperExact && code == u"05"
                              ? strIsbnAltKey(key)
                              : QString();
      t = indexTerm(n, code, row.oper, key, alt);
    }
    addIndexTerm(s, kind, t, style);
    if (kind == kKindAuthority) s.head = u" SELECT DISTINCT "_s + alias(n) + u".au_marc_rec_no"_s;
    contributing << n;
  }
  if (!hasValue || s.conditions.isEmpty()) {
    refusal = kNoValue;
    return false;
  }
  // The 0 stands in while no index row contributes; the first table outside the index then takes
  // over as base.
  base = contributing.isEmpty() ? 0 : contributing.last();
  if (kind != kKindAuthority)
    s.head = u" SELECT DISTINCT "_s + alias(base) + u'.' + strIndexRecNoColumn(kind);
  if (!s.tables.contains(u"marc_idx"_s)) s.tables = u" FROM marc_idx "_s + alias(base) + u", "_s;
  if (kind == kKindCatalogue) {
    const bool indexTable = !contributing.isEmpty();
    bool pseudoBase = false;
    // Adds a table that conditions above already refer to. With an index row in use it is joined
    // to the base. Without one, the first table needed replaces head and table list and becomes
    // the base for the next: rows 91 and 93 alone select from call_no_lst idx91, and indi_acct
    // idx93 is joined to it. Since base is the caller's variable, the additions join to the new
    // base too.
    auto pseudo = [&](bool needed, int own, const QString &table) {
      if (!needed) return;
      if (indexTable || pseudoBase) {
        s.tables += u" "_s + table + u' ' + alias(own) + u',';
        s.conditions +=
            u" "_s + alias(own) + u".marc_rec_no = "_s + alias(base) + u".marc_rec_no AND "_s;
      } else {
        s.head = u" SELECT DISTINCT "_s + alias(own) + u".marc_rec_no"_s;
        s.tables = u" FROM "_s + table + u' ' + alias(own) + u',';
        base = own;
        pseudoBase = true;
      }
    };
    pseudo(needCall, 91, u"call_no_lst"_s);
    pseudo(needAccession, 92, u"indi_acct"_s);
    pseudo(needBarcode, 93, u"indi_acct"_s);
  }
  addIndexChain(s, kind, contributing);
  return true;
}

// Appends a table with its own alias and a join for each addition in use. The base must be final
// by now, as its alias is written into each join.
void addAdditions(SeekStatement &s, const SeekAdditions &m, int base,
                  const SqlLiteralStyle &style) {
  const QString b = alias(base);
  // Ends in " AND" without a blank, so the condition that follows has to begin with one.
  auto join = [&](const QString &other) {
    return u" AND "_s + b + u".marc_rec_no="_s + other + u".marc_rec_no AND"_s;
  };
  auto date = [](const QDate &d) { return d.toString(u"yyyy-MM-dd"_s); };
  // Both settings at 0 would ask for a flag of at least 1, the lowest value offered, so nothing is
  // added. Condition 0 with flag 1 asks for ">=" 2, as the list position is one below the stored
  // value.
  if (m.useFlagCond > 0 || m.useFlag > 0) {
    static const char16_t *const cmp[] = {u">=", u"=", u"<="};
    s.tables += u"marc use_flag,"_s;
    s.conditions +=
        u" use_flag.marc_use_flag"_s + QString::fromUtf16(cmp[qBound(0, m.useFlagCond, 2)]) +
        style.quoted(QString::number(qBound(0, m.useFlag, 3) + 1)) + join(u"use_flag"_s);
  }
  if (!m.worker.isEmpty()) {
    s.tables += u"marc Wkr,"_s;
    s.conditions += u" Wkr.cata_oper="_s + style.quoted(m.worker) + join(u"Wkr"_s);
  }
  if (!m.moveBatch.isEmpty()) {
    s.tables += u"indi_acct MoveBatch,"_s;
    s.conditions += u" MoveBatch.move_batch="_s + style.quoted(m.moveBatch) + join(u"MoveBatch"_s);
  }
  if (m.inDate) {
    s.tables += u"indi_acct InBgn,indi_acct InEnd,"_s;
    s.conditions += u" InBgn.in_date>="_s + style.quoted(date(m.inFrom)) + join(u"InBgn"_s);
    s.conditions += u" InEnd.in_date<="_s + style.quoted(date(m.inTo)) + join(u"InEnd"_s);
  }
  if (m.cataDate) {
    s.tables += u"marc CataBgn,marc CataEnd,"_s;
    s.conditions += u" CataBgn.cata_date>="_s + style.quoted(date(m.cataFrom)) + join(u"CataBgn"_s);
    s.conditions += u" CataEnd.cata_date<="_s + style.quoted(date(m.cataTo)) + join(u"CataEnd"_s);
  }
  // Any other value means no restriction by type.
  if (m.marcType == 1 || m.marcType == 2) {
    s.tables += u"marc MarcType,"_s;
    s.conditions += u" MarcType.marc_type="_s + style.quoted(m.marcType == 1 ? u"C"_s : u"U"_s) +
                    join(u"MarcType"_s);
  }
  if (!m.docType.isEmpty()) {
    s.tables += u"marc DocType,"_s;
    s.conditions += u" DocType.doc_type_code="_s + style.quoted(m.docType) + join(u"DocType"_s);
  }
  // Both sides are upper-cased, so the case of the stored code doesn't matter.
  if (!m.langCode.isEmpty()) {
    s.tables += u"marc LangCode,"_s;
    s.conditions +=
        u" UPPER(LangCode.lang_code)="_s + style.quoted(m.langCode.toUpper()) + join(u"LangCode"_s);
  }
  if (!m.clsId.isEmpty()) {
    s.tables += u"call_no_lst ClsID,"_s;
    s.conditions += u" ClsID.cls_id="_s + style.quoted(m.clsId) + join(u"ClsID"_s);
  }
  // Both bounds use one alias, so the same key of group 11 must lie between them. The comparison
  // is by text: 1999 to 2005 takes in "2003". Either bound may be missing.
  if (!m.yearFrom.isEmpty() || !m.yearTo.isEmpty()) {
    s.tables += u"marc_idx PubYear,"_s;
    if (!m.yearFrom.isEmpty())
      s.conditions += u" PubYear.marc_idx_cont>="_s + style.quoted(m.yearFrom) + u" AND "_s;
    if (!m.yearTo.isEmpty())
      s.conditions += u" PubYear.marc_idx_cont<="_s + style.quoted(m.yearTo) + u" AND "_s;
    s.conditions += u" PubYear.marc_idx_grp='11'"_s + join(u"PubYear"_s);
  }
}

}  // namespace

// Gives either a refusal or a statement, so callers must look at the refusal first. The tab
// decides which conditions count: 0 takes the index rows, any other the batch blocks, and the two
// are never combined. Nothing is run here; valueFile passes on that cont_tmp has to be filled
// first.
BookSeekStatement buildBookSeekStatement(const BookSeekConditions &c,
                                         const SqlLiteralStyle &style) {
  // What the search is given as text, before any of it becomes a literal
  // (the unistr form would carry a NUL to the server as a character).
  const auto typed = [&c]() -> QStringList {
    QStringList t{c.batch.batch, c.batch.begin, c.batch.end};
    for (const SeekIndexRow &row : c.rows) t << row.text;
    // Texts of a hidden panel can't cause a refusal, as they don't reach the statement.
    if (c.more.shown) t << c.more.moveBatch << c.more.yearFrom << c.more.yearTo;
    return t;
  };
  for (const QString &t : typed())
    if (const QString why = strUnsearchableText(t); !why.isEmpty()) return refused(why);
  SeekStatement s;
  // Stays negative until a block or an index row supplies an alias to select from.
  int base = -1;
  bool valueFile = false;
  QString refusal;
  if (c.tab != 0) {
    if (!addBatchBlocks(s, c.batch, style, base, valueFile, refusal)) return refused(refusal);
    // Nothing given at all would leave no table to select from.
    if (base < 0) return refused(kNoValue);
    s.head = u" SELECT DISTINCT "_s + alias(base) + u".marc_rec_no"_s;
  } else if (!addIndexRows(s, c, style, base, refusal)) {
    return refused(refusal);
  }
  // The panel's tables are all bibliographic ones.
  if (c.more.shown && c.kind == kKindCatalogue) addAdditions(s, c.more, base, style);
  BookSeekStatement out;
  out.sql = s.text();
  out.valueFile = valueFile;
  return out;
}

}  // namespace orvelt::search
