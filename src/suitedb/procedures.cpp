#include "suitedb/procedures.h"

#include "suitedb/procedures_p.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <vector>

namespace orvelt::suitedb {
namespace {

using db::Backend;
using db::Connection;
using detail::Entry;
using detail::requireArgs;
using detail::text;

QString p(Connection &c, int i) {
  return c.placeholder(i);
}

bool noHead(Connection &c, const QString &table, const QVariant &no) {
  c.setError(1403, QStringLiteral("ORA-01403: no data found\n(%1 has no head row for record %2)")
                       .arg(table, no.toString()));
  return false;
}

bool serverParts(Connection &c, QString *date, QString *time) {
  db::Rows r;
  const QString sql =
      c.backend() == Backend::PostgreSQL
          ? QStringLiteral(
                "SELECT to_char(localtimestamp,'YYYY-MM-DD'), to_char(localtimestamp,'HH24:MI:SS')")
          : QStringLiteral(
                "SELECT strftime('%Y-%m-%d','now','localtime'), "
                "strftime('%H:%M:%S','now','localtime')");
  if (!c.query(sql, r) || r.rows.isEmpty()) return false;
  *date = r.rows[0][0].toString();
  *time = r.rows[0][1].toString();
  return true;
}

bool exec(Connection &c, const QString &sql, const QVector<QVariant> &params,
          qint64 *affected = nullptr) {
  return c.execute(sql, params, affected);
}

// --- the procedures ----------------------------------------------------------

bool sysGetServerDate(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("SYS_GetServerDate"), a, 1)) return false;
  QString d, t;
  if (!serverParts(c, &d, &t)) return false;
  a[0] = d + t;
  return true;
}

// The server's date and time as expressions of the statement that stores
// them: the same values serverParts reads, without a round trip of their
// own, so that a log row or a workload count can wait with the writes of
// its transaction.
QString serverDateExpr(const Connection &c) {
  return c.backend() == Backend::PostgreSQL ? QStringLiteral("to_char(localtimestamp,'YYYY-MM-DD')")
                                            : QStringLiteral("strftime('%Y-%m-%d','now','localtime')");
}
QString serverTimeExpr(const Connection &c) {
  return c.backend() == Backend::PostgreSQL ? QStringLiteral("to_char(localtimestamp,'HH24:MI:SS')")
                                            : QStringLiteral("strftime('%H:%M:%S','now','localtime')");
}

bool xtLogDetl(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("xt_log_detl"), a, 10)) return false;
  QVector<QVariant> v{text(a[0])};
  for (int i = 1; i < 10; ++i) v << text(a[i]);
  QStringList ph{p(c, 1), serverDateExpr(c), serverTimeExpr(c)};
  for (int i = 2; i <= v.size(); ++i) ph << p(c, i);
  return exec(c,
              QStringLiteral(
                  "INSERT INTO log_detl (log_type, log_date, log_time, wkr_no, computer, "
                  "location_name, marc_rec_no, prop_no, cert_id, data1, data2, data3) VALUES (%1)")
                  .arg(ph.join(QLatin1Char(','))),
              v);
}

bool xtWkrJobQty(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("XT_wkr_job_qty"), a, 5)) return false;
  bool ok1, ok2, ok3;
  const qlonglong kind = a[2].toString().toLongLong(&ok1);
  const qlonglong volume = a[3].toString().toLongLong(&ok2);
  a[4].toString().toDouble(&ok3);
  if (!ok1 || !ok2 || !ok3) {
    c.setError(1722, QStringLiteral("ORA-01722: invalid number"));
    return false;
  }
  return exec(
      c,
      QStringLiteral(
          "INSERT INTO wkr_job_qty (job_type, wkr_no_f, oper_date, kind, volume, amount) "
          "VALUES (%1,%2,%3,%4,%5,%6) ON CONFLICT (job_type, wkr_no_f, oper_date) DO UPDATE SET "
          "kind = wkr_job_qty.kind + excluded.kind, volume = wkr_job_qty.volume + "
          "excluded.volume, amount = wkr_job_qty.amount + excluded.amount")
          .arg(p(c, 1), p(c, 2), serverDateExpr(c), p(c, 3), p(c, 4), p(c, 5)),
      {text(a[0]), text(a[1]), kind, volume, a[4].toString()});
}

// Numbers come from one counter row per kind; the row lock (PostgreSQL) or
// the write lock (SQLite) makes two drawers wait for each other.
bool drawNumber(Connection &c, QVector<QVariant> &a, const char *drawer, const char *name) {
  if (!requireArgs(c, QString::fromLatin1(name), a, 1)) return false;
  db::Rows r;
  if (!c.query(
          QStringLiteral(
              "UPDATE number_drawer SET last_no = last_no + 1 WHERE drawer = %1 RETURNING last_no")
              .arg(p(c, 1)),
          r, {QString::fromLatin1(drawer)}))
    return false;
  if (r.rows.isEmpty()) {
    c.setError(1403, QStringLiteral("ORA-01403: no data found\n(no number drawer %1)")
                         .arg(QLatin1String(drawer)));
    return false;
  }
  a[0] = r.rows[0][0].toString();
  return true;
}
bool spRegMarc(Connection &c, QVector<QVariant> &a) {
  return drawNumber(c, a, "marc", "SP_reg_marc_number");
}
bool spRegAsord(Connection &c, QVector<QVariant> &a) {
  return drawNumber(c, a, "asord_marc", "SP_reg_asord_marc_number");
}
bool spRegAu(Connection &c, QVector<QVariant> &a) {
  return drawNumber(c, a, "au_marc", "SP_reg_au_marc_number");
}

struct Store {
  const char *head, *key, *data, *idx;
  bool lcClass;
};
constexpr Store kBib{"marc", "marc_rec_no", "marc_data", "marc_idx", true};
constexpr Store kPool{"asord_marc", "asord_marc_rec_no", "asord_marc_data", "asord_marc_idx",
                      false};
constexpr Store kAu{"au_marc", "au_marc_rec_no", "au_marc_data", "au_marc_idx", false};

bool deleteRows(Connection &c, const Store &s, const QVariant &no) {
  const QString k = QString::fromLatin1(s.key);
  // Index rows of lc_class are written again on every save.
  if (c.backend() == Backend::PostgreSQL) {
    // One statement, so one round trip: a rewrite's save runs this first.
    QString sql = QStringLiteral("WITH d AS (DELETE FROM %1 WHERE %2 = %3)")
                      .arg(QLatin1String(s.data), k, p(c, 1));
    if (s.lcClass)
      sql += QStringLiteral(", c AS (DELETE FROM lc_class WHERE marc_rec_no = %1)").arg(p(c, 1));
    sql += QStringLiteral(" DELETE FROM %1 WHERE %2 = %3").arg(QLatin1String(s.idx), k, p(c, 1));
    return exec(c, sql, {no});
  }
  if (!exec(c,
            QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(QLatin1String(s.data), k, p(c, 1)),
            {no}) ||
      !exec(c, QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(QLatin1String(s.idx), k, p(c, 1)),
            {no}))
    return false;
  return !s.lcClass ||
         exec(c, QStringLiteral("DELETE FROM lc_class WHERE marc_rec_no = %1").arg(p(c, 1)), {no});
}

// A rewrite's first step. One statement on PostgreSQL needs no savepoint of
// its own, so that it can wait with the rewrite's other writes.
bool bmDelete(Connection &c, QVector<QVariant> &a, const Store &s, const char *name) {
  if (!requireArgs(c, QString::fromLatin1(name), a, 1)) return false;
  const QVariant no = text(a[0]);
  if (c.backend() == Backend::PostgreSQL) return deleteRows(c, s, no);
  return c.atomic([&] { return deleteRows(c, s, no); });
}

bool bmDeleteWhole(Connection &c, QVector<QVariant> &a) {
  if (!requireArgs(c, QStringLiteral("BM_DeleteWholeMarc"), a, 1)) return false;
  const QVariant no = text(a[0]);
  return detail::refuseWhileHeld(c, no) && deleteRows(c, kBib, no) &&
         detail::deleteRecordLinks(c, no, false) &&
         exec(c, QStringLiteral("DELETE FROM marc WHERE marc_rec_no = %1").arg(p(c, 1)), {no});
}

// BM_DeleteWholeMarc of many records (insertIndexRows): a record still held
// stays, as its refusal, undone alone, would leave it; the rows of the
// others go in a few statements a chunk of numbers. False, with nothing
// done, when a statement fails: the caller then makes the calls one by one.
bool deleteWholeMarcRows(Connection &c, const QVector<QVector<QVariant>> &rows) {
  for (const auto &row : rows)
    if (!requireArgs(c, QStringLiteral("BM_DeleteWholeMarc"), row, 1)) return false;
  constexpr qsizetype chunk = 250;
  return c.atomic([&] {
    for (qsizetype from = 0; from < rows.size(); from += chunk) {
      QVector<QVariant> nos;
      QSet<QString> seen;
      for (qsizetype i = from; i < qMin(rows.size(), from + chunk); ++i) {
        const QVariant no = text(rows[i][0]);
        if (!no.isNull() && !seen.contains(no.toString())) {
          seen.insert(no.toString());
          nos << no;
        }
      }
      QSet<QString> held;
      if (!detail::heldRecords(c, nos, &held)) return false;
      QVector<QVariant> free;
      for (const QVariant &no : std::as_const(nos))
        if (!held.contains(no.toString())) free << no;
      if (free.isEmpty()) continue;
      QStringList marks;
      for (int i = 1; i <= free.size(); ++i) marks << p(c, i);
      const QString in = marks.join(u',');
      // In the procedure's order: data, index, class rows, links, head.
      for (const char *table : {"marc_data", "marc_idx", "lc_class", "marc_au", "marc"})
        if (!exec(c,
                  QStringLiteral("DELETE FROM %1 WHERE marc_rec_no IN (%2)")
                      .arg(QLatin1String(table), in),
                  free))
          return false;
    }
    return true;
  });
}

// A statement's text that depends only on what key names and on the
// backend's placeholders, made once: a save runs the same few each time.
template <class Make>
const QString &statementText(Connection &c, const QString &key, Make make) {
  thread_local QHash<QString, QString> texts;
  const QString k = key + u'/' + p(c, 1);
  const auto it = texts.constFind(k);
  if (it != texts.cend()) return *it;
  if (texts.size() >= 512) texts.clear();
  return *texts.insert(k, make());
}

// The summary columns of a store's head, which a head procedure also writes
// when its caller gives their values after the head's own arguments (the
// last, pub_year, only for the catalogue): in the row as it would be after
// the summary update, without a statement of its own.
const QStringList &summaryColumns(const Store &s) {
  static const QStringList bib{"m_call_no",  "m_title", "m_author", "m_publisher",
                               "m_pub_year", "m_isbn",  "pub_year"};
  static const QStringList au{"m_classno", "m_heading", "m_see", "m_seealso"};
  return &s == &kAu ? au : bib;
}

// How many summary values follow a head procedure's own n arguments: none,
// all of its store's, or for the catalogue all but pub_year; -1 otherwise.
qsizetype summaryValues(const Store &s, int n, qsizetype given) {
  const qsizetype extra = given - n;
  if (extra == 0) return 0;
  const qsizetype all = summaryColumns(s).size();
  if (&s == &kBib) return extra == all || extra == all - 1 ? extra : -1;
  if (&s == &kPool) return extra == all - 1 ? extra : -1;
  return extra == all ? extra : -1;
}

// The head row's own columns and values, then the summary columns whose
// values follow the head's own n arguments in a, taken as they are: the
// summary update writes empty texts as they are, not as NULL.
bool head(Connection &c, const Store &s, bool insert, const QVariant &no, QStringList cols,
          const QVector<QVariant> &vals, const QVector<QVariant> &a, int n) {
  QVector<QVariant> v;
  v.reserve(1 + vals.size() + a.size() - n);
  v << no;
  for (const QVariant &x : vals) v << x;
  const QStringList &summary = summaryColumns(s);
  for (qsizetype i = n; i < a.size(); ++i) {
    cols << summary[i - n];
    v << a[i];
  }
  const QString key = QString::fromLatin1(s.head) +
                      (insert ? QStringLiteral("/insert/") : QStringLiteral("/update/")) +
                      QString::number(cols.size());
  if (insert) {
    return exec(c,
                statementText(c, key,
                              [&] {
                                QStringList ph;
                                for (int i = 1; i <= v.size(); ++i) ph << p(c, i);
                                return QStringLiteral("INSERT INTO %1 (%2,%3) VALUES (%4)")
                                    .arg(QLatin1String(s.head), QLatin1String(s.key),
                                         cols.join(QLatin1Char(',')), ph.join(QLatin1Char(',')));
                              }),
                v);
  }
  qint64 affected = 0;
  if (!detail::updateChangingRow(
          c,
          statementText(c, key,
                        [&] {
                          QStringList set;
                          for (int i = 0; i < cols.size(); ++i)
                            set << QStringLiteral("%1 = %2").arg(cols[i], p(c, i + 2));
                          return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = %4")
                              .arg(QLatin1String(s.head), set.join(QLatin1Char(',')),
                                   QLatin1String(s.key), p(c, 1));
                        }),
          v, &affected))
    return false;
  return affected > 0 || noHead(c, QString::fromLatin1(s.head), no);
}

// The argument count of a head procedure: n, or n with summary values.
bool requireHeadArgs(Connection &c, const QString &name, const Store &s, const QVector<QVariant> &a,
                     int n) {
  return summaryValues(s, n, a.size()) >= 0 || requireArgs(c, name, a, n);
}

bool marcHead(Connection &c, QVector<QVariant> &a, bool insert) {
  if (!requireHeadArgs(c, insert ? QStringLiteral("Insert_Marc") : QStringLiteral("Update01_Marc"),
                       kBib, a, 10))
    return false;
  // record no, doc type, use flag, marc type, worker, date, lang, country, opac flag, level
  QStringList cols{"doc_type_code", "marc_use_flag", "marc_type", "cata_oper",    "cata_date",
                   "lang_code",     "country_code",  "opac_flag", "catalog_level"};
  QVector<QVariant> v;
  for (int i = 1; i < 10; ++i) v << text(a[i]);
  if (insert) {
    cols << "create_oper"
         << "create_date";
    v << text(a[4]) << text(a[5]);
  }
  return head(c, kBib, insert, text(a[0]), cols, v, a, 10);
}
bool insertMarc(Connection &c, QVector<QVariant> &a) {
  return marcHead(c, a, true);
}
bool update01Marc(Connection &c, QVector<QVariant> &a) {
  return marcHead(c, a, false);
}

bool asordHead(Connection &c, QVector<QVariant> &a, bool insert) {
  if (!requireHeadArgs(
          c, insert ? QStringLiteral("Insert_Asord_Marc") : QStringLiteral("Update01_Asord_Marc"),
          kPool, a, 7))
    return false;
  // record no, doc type, lang, country, marc type, two flags
  const QStringList cols{"doc_type_code", "lang_code",   "country_code",
                         "marc_type",     "asord_flag1", "asord_flag2"};
  QVector<QVariant> v;
  for (int i = 1; i < 7; ++i) v << text(a[i]);
  return head(c, kPool, insert, text(a[0]), cols, v, a, 7);
}
bool insertAsord(Connection &c, QVector<QVariant> &a) {
  return asordHead(c, a, true);
}
bool update01Asord(Connection &c, QVector<QVariant> &a) {
  return asordHead(c, a, false);
}

bool auHead(Connection &c, QVector<QVariant> &a, bool insert) {
  if (!requireHeadArgs(
          c, insert ? QStringLiteral("Insert_AU_Marc") : QStringLiteral("Update01_AU_Marc"), kAu, a,
          8))
    return false;
  // record no, doc type, use flag, marc type, lang, country, worker, date
  const QStringList cols{"doc_type_code", "marc_use_flag", "marc_type", "lang_code",
                         "country_code",  "cata_oper",     "cata_date"};
  QVector<QVariant> v;
  for (int i = 1; i < 8; ++i) v << text(a[i]);
  return head(c, kAu, insert, text(a[0]), cols, v, a, 8);
}
bool insertAu(Connection &c, QVector<QVariant> &a) {
  return auHead(c, a, true);
}
bool update01Au(Connection &c, QVector<QVariant> &a) {
  return auHead(c, a, false);
}

bool dataRow(Connection &c, QVector<QVariant> &a, const Store &s, const char *prefix,
             const char *name) {
  if (!requireArgs(c, QString::fromLatin1(name), a, 5)) return false;
  bool ok;
  const qlonglong serial = a[1].toString().toLongLong(&ok);
  if (!ok) {
    c.setError(1722, QStringLiteral("ORA-01722: invalid number"));
    return false;
  }
  return exec(
      c,
      statementText(
          c, QLatin1String(s.data),
          [&] {
            const QString pre = QString::fromLatin1(prefix);
            // The piece columns are spliced by concatenation: "%31" would
            // read as arg 31.
            const QString cols =
                pre + u'1' + QStringLiteral(", ") + pre + u'2' + QStringLiteral(", ") + pre + u'3';
            return QStringLiteral("INSERT INTO %1 (%2, data_serial, %3) VALUES (%4,%5,%6,%7,%8)")
                .arg(QLatin1String(s.data), QLatin1String(s.key), cols, p(c, 1), p(c, 2), p(c, 3),
                     p(c, 4), p(c, 5));
          }),
      {text(a[0]), serial, text(a[2]), text(a[3]), text(a[4])});
}
bool insertMarcData(Connection &c, QVector<QVariant> &a) {
  return dataRow(c, a, kBib, "marc0", "insert_marc_data");
}
bool insertAsordData(Connection &c, QVector<QVariant> &a) {
  return dataRow(c, a, kPool, "asord_marc0", "insert_asord_marc_data");
}
bool insertAuData(Connection &c, QVector<QVariant> &a) {
  return dataRow(c, a, kAu, "au_marc_0", "insert_AU_marc_data");
}

bool idxRow(Connection &c, QVector<QVariant> &a, const Store &s, const char *name) {
  if (!requireArgs(c, QString::fromLatin1(name), a, 4)) return false;
  return exec(
      c,
      QStringLiteral(
          "INSERT INTO %1 (%2, marc_idx_grp, marc_data_code, marc_idx_cont) VALUES (%3,%4,%5,%6)")
          .arg(QLatin1String(s.idx), QLatin1String(s.key), p(c, 1), p(c, 2), p(c, 3), p(c, 4)),
      {text(a[0]), text(a[1]), text(a[2]), text(a[3])});
}
bool insertMarcIdx(Connection &c, QVector<QVariant> &a) {
  return idxRow(c, a, kBib, "INSERT_MARC_IDX");
}
bool insertAsordIdx(Connection &c, QVector<QVariant> &a) {
  return idxRow(c, a, kPool, "INSERT_asord_MARC_IDX");
}
bool insertAuIdx(Connection &c, QVector<QVariant> &a) {
  return idxRow(c, a, kAu, "INSERT_AU_MARC_IDX");
}

const QHash<QString, Entry> &registry() {
  static QHash<QString, Entry> procs = {
      {QStringLiteral("sys_getserverdate"), {sysGetServerDate}},
      {QStringLiteral("xt_log_detl"), {xtLogDetl}},
      {QStringLiteral("xt_wkr_job_qty"), {xtWkrJobQty}},
      {QStringLiteral("sp_reg_marc_number"), {spRegMarc}},
      {QStringLiteral("sp_reg_asord_marc_number"), {spRegAsord}},
      {QStringLiteral("sp_reg_au_marc_number"), {spRegAu}},
      {QStringLiteral("bm_deletemarc"),
       {[](Connection &c, QVector<QVariant> &a) { return bmDelete(c, a, kBib, "BM_DeleteMarc"); }}},
      {QStringLiteral("bm_deleteasordmarc"), {[](Connection &c, QVector<QVariant> &a) {
         return bmDelete(c, a, kPool, "BM_DeleteAsordMarc");
       }}},
      {QStringLiteral("bm_deleteaumarc"), {[](Connection &c, QVector<QVariant> &a) {
         return bmDelete(c, a, kAu, "BM_DeleteAUMarc");
       }}},
      {QStringLiteral("bm_deletewholemarc"), {bmDeleteWhole, true}},
      {QStringLiteral("insert_marc"), {insertMarc}},
      {QStringLiteral("update01_marc"), {update01Marc}},
      {QStringLiteral("insert_asord_marc"), {insertAsord}},
      {QStringLiteral("update01_asord_marc"), {update01Asord}},
      {QStringLiteral("insert_au_marc"), {insertAu}},
      {QStringLiteral("update01_au_marc"), {update01Au}},
      {QStringLiteral("insert_marc_data"), {insertMarcData}},
      {QStringLiteral("insert_asord_marc_data"), {insertAsordData}},
      {QStringLiteral("insert_au_marc_data"), {insertAuData}},
      {QStringLiteral("insert_marc_idx"), {insertMarcIdx}},
      {QStringLiteral("insert_asord_marc_idx"), {insertAsordIdx}},
      {QStringLiteral("insert_au_marc_idx"), {insertAuIdx}},
  };
  // The procedures of the other files, one table each.
  static const bool merged = [] {
    for (const detail::ProcedureTable &more : {
             detail::callNoProcedures(),
             detail::marcAuProcedures(),
             detail::copyProcedures(),
             detail::recordProcedures(),
             detail::pressProcedures(),
             detail::importBatchProcedures(),
             detail::acquisitionProcedures(),
             detail::reportProcedures(),
         })
      procs.insert(more);
    return true;
  }();
  Q_UNUSED(merged);
  return procs;
}

}  // namespace

bool detail::updateChangingRow(Connection &c, const QString &update,
                               const QVector<QVariant> &values, qint64 *changed) {
  if (!c.deferring()) return c.execute(update, values, changed);
  *changed = 1;
  return c.execute(QStringLiteral("WITH t AS (") + update +
                       QStringLiteral(" RETURNING 1) SELECT 1 / count(*) FROM t"),
                   values);
}

bool procedureExists(const QString &name) {
  return registry().contains(name.toLower());
}

bool callProcedure(db::Connection &connection, const QString &name, QVector<QVariant> &args) {
  const auto it = registry().find(name.toLower());
  if (it == registry().end()) {
    connection.setError(
        6550,
        QStringLiteral("ORA-06550: line 1, column 7:\nPLS-00201: identifier '%1' must be declared")
            .arg(name.toUpper()));
    return false;
  }
  const Entry entry = *it;
  if (!entry.severalChanges) return entry.run(connection, args);
  return connection.atomic([&] { return entry.run(connection, args); });
}

namespace {

// The text for n index rows of a store. Records have some tens of keys, so
// the same few texts come again and again.
const QString &rowsStatement(db::Connection &connection, const Store &s, qsizetype n) {
  return statementText(connection, QLatin1String(s.idx) + u'*' + QString::number(n), [&] {
    const QString mark = connection.placeholder(1).left(1);
    QString sql =
        QStringLiteral("INSERT INTO %1 (%2, marc_idx_grp, marc_data_code, marc_idx_cont) VALUES ")
            .arg(QLatin1String(s.idx), QLatin1String(s.key));
    sql.reserve(sql.size() + n * 24);
    for (qsizetype i = 0; i < n; ++i) {
      if (i) sql += u',';
      sql += u'(';
      for (qsizetype k = 1; k <= 4; ++k) {
        if (k > 1) sql += u',';
        sql += mark;
        sql += QString::number(4 * i + k);
      }
      sql += u')';
    }
    return sql;
  });
}

}  // namespace

namespace {

const Store *indexStore(const QString &name) {
  auto is = [&](const char *proc) {
    return name.compare(QLatin1String(proc), Qt::CaseInsensitive) == 0;
  };
  return is("insert_marc_idx")         ? &kBib
         : is("insert_asord_marc_idx") ? &kPool
         : is("insert_au_marc_idx")    ? &kAu
                                       : nullptr;
}

// A value as the text it binds; "" for NULL, as Oracle stores the empty
// text. A text value is read in place.
QStringView textOf(const QVariant &v, QString &scratch) {
  if (v.typeId() == QMetaType::QString) return *static_cast<const QString *>(v.constData());
  scratch = v.isNull() ? QString() : v.toString();
  return scratch;
}

}  // namespace

bool insertIndexRows(db::Connection &connection, const QString &name,
                     const QVector<QVector<QVariant>> &rows) {
  if (!indexStore(name)) {
    if (name.compare(u"bm_deletewholemarc", Qt::CaseInsensitive) == 0)
      return deleteWholeMarcRows(connection, rows);
    static const auto others = detail::reportRowsProcedures();
    if (const auto rowsProc = others.value(name.toLower())) return rowsProc(connection, rows);
    connection.setError(6550, QStringLiteral("ORA-06550: %1 writes no index rows").arg(name));
    return false;
  }
  QVector<QVariant> values;
  values.reserve(rows.size() * 4);
  for (const auto &row : rows) {
    if (!requireArgs(connection, name, row, 4)) return false;
    values << row;
  }
  return insertIndexRows(connection, name, values, 4);
}

bool insertIndexRows(db::Connection &connection, const QString &name,
                     const QVector<QVariant> &values, int width) {
  const Store *s = indexStore(name);
  if (!s) {
    QVector<QVector<QVariant>> rows;
    for (qsizetype i = 0; width > 0 && i + width <= values.size(); i += width)
      rows << values.mid(i, width);
    return insertIndexRows(connection, name, rows);
  }
  if (width != 4 || values.size() % 4 != 0)
    return requireArgs(connection, name, QVector<QVariant>(width), 4);
  const qsizetype n = values.size() / 4;
  // A row repeated in the batch is left out here, so that the statement
  // needs no conflict handling of its own; the key compares exactly, an
  // empty text as NULL.
  std::vector<size_t> hashes(static_cast<size_t>(n));
  std::vector<qsizetype> kept;
  kept.reserve(size_t(n));
  bool asGiven = true;  // every value a text that is not empty, no row repeated
  QString scratch[8];
  for (qsizetype r = 0; r < n; ++r) {
    const QVariant *row = values.constData() + 4 * r;
    size_t h = 0;
    for (int k = 0; k < 4; ++k) {
      const QStringView t = textOf(row[k], scratch[k]);
      if (row[k].typeId() != QMetaType::QString || t.isEmpty()) asGiven = false;
      h = qHashMulti(h, t.isEmpty(), t);
    }
    hashes[size_t(r)] = h;
    bool repeated = false;
    for (const qsizetype other : kept) {
      if (hashes[size_t(other)] != h) continue;
      const QVariant *o = values.constData() + 4 * other;
      repeated = true;
      for (int k = 0; k < 4 && repeated; ++k)
        repeated = textOf(row[k], scratch[k]) == textOf(o[k], scratch[4 + k]);
      if (repeated) break;
    }
    if (repeated) {
      asGiven = false;
      continue;
    }
    kept.push_back(r);
  }
  // Well inside either backend's limit on bound values.
  constexpr qsizetype chunk = 250;
  const qsizetype unique = qsizetype(kept.size());
  auto insert = [&](qsizetype from, qsizetype to) {
    if (asGiven && from == 0 && to == n)
      return exec(connection, rowsStatement(connection, *s, to - from), values);
    QVector<QVariant> bound;
    bound.reserve((to - from) * 4);
    for (qsizetype i = from; i < to; ++i)
      for (int k = 0; k < 4; ++k) bound << text(values[4 * kept[size_t(i)] + k]);
    return exec(connection, rowsStatement(connection, *s, to - from), bound);
  };
  if (unique <= chunk) return unique == 0 || insert(0, unique);
  return connection.atomic([&] {
    for (qsizetype from = 0; from < unique; from += chunk)
      if (!insert(from, qMin(unique, from + chunk))) return false;
    return true;
  });
}

bool serverDateTime(db::Connection &connection, QString *value) {
  QString d, t;
  if (!serverParts(connection, &d, &t)) return false;
  *value = d + t;
  return true;
}

}  // namespace orvelt::suitedb
