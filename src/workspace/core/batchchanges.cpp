/*
 * Applies bulk changes to the records of a work space, whose members are read from workspace_detl
 * by the work space's name. Whole-table changes are SQL statements built from a shared member
 * condition and, for copies, a condition on the worker's locations; both are appended to a
 * statement already ending in its own WHERE text. The two large operations run their updates and
 * log row in one transaction, so an early return before the commit leaves nothing changed. The
 * record edits work on a loaded record in memory only, and saving it is left to their caller.
 */
#include "workspace/core/batchchanges.h"

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/locations.h"
#include "common/rights.h"
#include "common/session.h"
#include "common/codetables.h"
#include "marc/displayitem.h"
#include "marc/marcedit.h"
#include "marc/marcload.h"

namespace orvelt::workspace {

namespace {

// Brings a value to exactly the given width: blanks when it is empty, cut when too long, padded on
// the right when too short. With width 2, "A" becomes "A ". The fixed widths let marcInfoChangeOf
// cut the text by position.
QString blankIfEmpty(const QString &v, int width) {
  return v.isEmpty() ? QString(width, u' ') : v.left(width).leftJustified(width, u' ');
}

// " IN (SELECT marc_rec_no FROM workspace_detl WHERE cata_no = ...)"
DbStatement &members(DbStatement &st, const QString &cataNo) {
  // The text before it must end in WHERE or AND, as this adds neither. The parentheses are closed,
  // so further AND conditions may follow.
  return st.append(u" marc_rec_no IN (SELECT marc_rec_no FROM workspace_detl WHERE cata_no = ")
      .text(cataNo)
      .append(u")");
}

bool run(DbStatement st) {
  return LIB_DB_Run(st) == 0;
}

// " AND <location> IN (the worker's locations)" when location rights apply
// (system parameter 47): the copies a withdrawal may change. Nothing when
// they do not apply.
DbStatement &mayChange(DbStatement &st, const QString &location) {
  // Adding nothing leaves the statement limited by its member condition alone.
  if (!blnLocationRightsApply()) return st;
  const QStringList codes = userLocationCodes();
  st.append(u" AND ");
  // A worker without locations may change no copy. The false condition says so, where an empty IN
  // list would not be valid SQL everywhere.
  if (codes.isEmpty()) return st.append(u"1 = 0");
  // A NULL location is compared as an empty string, so the test gives true or false and not NULL;
  // the negated test in copiesOutOfReach relies on the same treatment to be its exact opposite.
  st.append(u"coalesce(").append(location).append(u", '') IN (");
  for (int i = 0; i < codes.size(); ++i) {
    if (i) st.append(u", ");
    st.text(codes[i]);
  }
  return st.append(u")");
}

// A copy's location: its indi_acct row's, else (a copy only in item) its own.
const QString kItemLocation = QStringLiteral(
    "coalesce((SELECT L.location FROM indi_acct L WHERE L.prop_no = item.prop_no), "
    "item.location)");

// The members' copies in locations the worker has no right to, by copy
// number; none when location rights do not apply.
bool copiesOutOfReach(const QString &cataNo, QList<WithdrawnCopyLeft> *out) {
  out->clear();
  if (!blnLocationRightsApply()) return true;
  const QStringList codes = userLocationCodes();
  // The opposite of mayChange: with no location of the worker's, every copy.
  auto outside = [&](DbStatement &st, const QString &location) {
    // No condition is added here, so the query returns all the members' copies, matching the "1 =
    // 0" of mayChange.
    if (codes.isEmpty()) return;
    st.append(u" AND NOT coalesce(").append(location).append(u", '') IN (");
    for (int i = 0; i < codes.size(); ++i) {
      if (i) st.append(u", ");
      st.text(codes[i]);
    }
    st.append(u")");
  };
  // Two sources are joined: the indi_acct rows, then the item rows whose copy number has no
  // indi_acct row. This gives the indi_acct location precedence, as kItemLocation does for the
  // updates; the two must be kept in step or the list would differ from what was left unchanged.
  DbStatement st = DbStatement::sql(u"SELECT prop_no, location FROM indi_acct WHERE");
  members(st, cataNo);
  outside(st, QStringLiteral("location"));
  st.append(u" UNION SELECT prop_no, location FROM item WHERE");
  members(st, cataNo);
  st.append(u" AND NOT EXISTS (SELECT 1 FROM indi_acct L WHERE L.prop_no = item.prop_no)");
  outside(st, QStringLiteral("location"));
  st.append(u" ORDER BY 1");
  typSelectTexts r;
  if (LIB_DB_SelectTexts(st, r) != 0) return false;
  // The result is held by column, then row: column 0 is the copy number, column 1 the location.
  for (int i = 0; i < r.lngRecordCount; ++i)
    *out << WithdrawnCopyLeft{r.arrText.value(0).value(i).trimmed(),
                              r.arrText.value(1).value(i).trimmed()};
  return true;
}

}  // namespace

// The widths 1, 2, 1 and 1 add up to five characters. A change with only type "C" and use flag "3"
// gives "C", two blanks, "3" and a blank.
QString strMarcInfoChangeText(const MarcInfoChange &c) {
  return blankIfEmpty(c.marcType, 1) + blankIfEmpty(c.docType, 2) + blankIfEmpty(c.useFlag, 1) +
         blankIfEmpty(c.opacFlag, 1);
}

MarcInfoChange marcInfoChangeOf(const QString &text) {
  MarcInfoChange c;
  // The length is tested first because the pieces are taken by position; a shorter or longer text
  // would put values in the wrong columns.
  if (text.size() != 5) return c;
  c.marcType = text.mid(0, 1).trimmed();
  // The document type covers two characters, so the flags follow at offsets 3 and 4. A part that
  // is all blanks trims to empty, which means the column is kept.
  c.docType = text.mid(1, 2).trimmed();
  c.useFlag = text.mid(3, 1).trimmed();
  c.opacFlag = text.mid(4, 1).trimmed();
  return c;
}

// Builds the SET list from the non-empty parts only. An empty change returns 1 before a
// transaction is opened.
int intChangeWorkSpaceMarcInfo(const QString &cataNo, const MarcInfoChange &c) {
  if (c.isEmpty()) return 1;
  DbStatement st = DbStatement::sql(u"UPDATE marc SET marc_type = ");
  // The first assignment is written in either case, so that each later one can start with a comma.
  // With only the OPAC flag given, the list reads marc_type = marc_type, opac_flag = the value.
  if (c.marcType.isEmpty())
    st.append(u"marc_type");
  else
    st.text(c.marcType);
  if (!c.docType.isEmpty()) st.append(u", doc_type_code = ").text(c.docType);
  if (!c.useFlag.isEmpty()) st.append(u", marc_use_flag = ").text(c.useFlag);
  if (!c.opacFlag.isEmpty()) st.append(u", opac_flag = ").text(c.opacFlag);
  st.append(u" WHERE");
  members(st, cataNo);
  // The change and its log row stand or fall together.
  DbTransaction tx;
  if (!tx.begun()) return -1;
  if (!run(std::move(st))) return -1;
  if (intWriteOperLog(QStringLiteral("20020"), {}, {}, {}, QString::fromUtf8("工作区"), cataNo,
                      {}) != 0)
    return -1;
  return tx.commit() == 0 ? 0 : -1;
}

// Opens no transaction of its own. The count is put into the suffix alone, so a percent sign in
// the description is left as it is: "X" with 12 saved is logged as "X：12条".
int intLogBatchEdit(const QString &cataNo, const QString &what, int saved) {
  return intWriteOperLog(QStringLiteral("20020"), {}, {}, {}, QString::fromUtf8("工作区"), cataNo,
                         what + QString::fromUtf8("：%1条").arg(saved));
}

// A record listed twice in the work space comes back once, so a job over these numbers handles it
// once.
int intWorkSpaceMemberNos(const QString &cataNo, QStringList &nos) {
  DbStatement st =
      DbStatement::sql(u"SELECT DISTINCT marc_rec_no FROM workspace_detl WHERE cata_no = ");
  st.text(cataNo).append(u" ORDER BY marc_rec_no");
  typSelectTexts r;
  if (LIB_DB_SelectTexts(st, r) != 0) return -1;
  // Cleared only after the query succeeded; on failure the caller's list is untouched.
  nos.clear();
  nos.reserve(r.lngRecordCount);
  for (int i = 0; i < r.lngRecordCount; ++i) nos << r.arrText.value(0).value(i).trimmed();
  return 0;
}

// A zero result from the delete routine is not taken as proof that a field went: the field count
// must differ as well.
bool blnDeleteFieldsOf(typMarcRecord &r, const QString &tag) {
  const int before = r.intFieldCount;
  if (before <= 0) return false;
  return intDeleteField(r, tag) == 0 && r.intFieldCount != before;
}

bool blnDeleteSubFieldsOf(typMarcRecord &r, const QString &spec) {
  if (spec.size() < 3 || r.intFieldCount <= 0) return false;
  // The tag is the first three characters and the code the last: "200"
  // is subfield 0 of field 200, which the record routine takes as "2000".
  const QString tagAndCode = spec.size() == 3 ? spec + spec.back() : spec;
  // Removing a subfield can leave the number of fields as it was, so the length of the record data
  // is compared instead.
  const qint64 before = r.strData.size();
  return intDeleteSubField(r, tagAndCode) == 0 && r.strData.size() != before;
}

// The order of the tests decides the message: an empty subfield gets the first one, though its
// length is wrong too. An empty source is accepted when the whole value is replaced, as it is then
// not used.
QString strReplacementProblem(const SubFieldReplacement &in) {
  if (in.spec.isEmpty() || (in.source.isEmpty() && !in.whole))
    return QString::fromUtf8("子字段，原内容不能为空。");
  if (in.spec.size() != 4) return QString::fromUtf8("子字段内容不正确。");
  return {};
}

// Reads a copy of each matching field and writes changes back by field index and occurrence
// number. A return of -1 may leave earlier replacements in the record, so the caller must not save
// it then.
int intReplaceSubFieldIn(typMarcRecord &r, const SubFieldReplacement &in) {
  if (in.spec.size() != 4 || r.intFieldCount <= 0) return 0;
  const QString tag = in.spec.left(3);
  // Control fields hold plain data without subfields, so there is nothing to replace.
  if (blnIsControlTag(tag)) return 0;
  const QString needle = QString(QChar(MarcSubfieldDelim)) + in.spec.back();
  int changed = 0;
  for (int i = 0; i < r.intFieldCount && i < r.arrDir.size(); ++i) {
    if (r.arrDir[i].strTag != tag) continue;
    qsizetype start = 0, length = 0;
    // The span is looked up afresh for each field, because a replacement in an earlier one can
    // shift the data behind it.
    if (!blnMarcFieldSpan(r, i, &start, &length)) return -1;
    const QString text = r.strData.mid(start, length);
    qsizetype at = text.indexOf(needle);
    // k counts occurrences of the code from 1, as the write-back expects. Positions refer to the
    // copy taken above, so edits made in this loop do not disturb the search.
    for (int k = 1; at >= 0; ++k) {
      qsizetype end = text.indexOf(QChar(MarcSubfieldDelim), at + 2);
      // The last subfield has no delimiter behind it; the field terminator, when present, is kept
      // out of the value.
      if (end < 0) end = text.endsWith(QChar(MarcFieldEnd)) ? text.size() - 1 : text.size();
      const QString value = text.mid(at + 2, end - at - 2);
      // An empty occurrence ends the visit of the field.
      if (value.isEmpty()) break;
      QString next = value;
      if (in.whole)
        next = in.target;
      else if (value.contains(in.source))
        next.replace(in.source, in.target, Qt::CaseSensitive);
      // A whole-value replacement is written and counted even when the target equals the old
      // value; a partial one only when the text differs.
      if (in.whole || next != value) {
        if (intSetSubFieldOccurrence(r, in.spec, next, i, k) != 0) return -1;
        ++changed;
      }
      // The search resumes on the next delimiter itself, so a subfield of the same code directly
      // behind this one is found.
      at = text.indexOf(needle, end);
    }
  }
  return changed;
}

namespace {

// The ISBN into the copies' remarks: from the summary column in one
// statement, or where the table has none, from each record as shown.
bool keepIsbns(const QString &cataNo) {
  if (g_blnMarcSummaryCols) {
    // The ISBN is joined to the old remark with a blank and the result trimmed, so an empty remark
    // gets no leading blank and a missing ISBN leaves no trailing one.
    DbStatement st = DbStatement::sql(
        u"UPDATE indi_acct AS A SET remark = (SELECT gbk_cut(trim(coalesce(A.remark, '') || ' ' "
        u"|| coalesce(B.m_isbn, '')), 255) FROM marc B WHERE A.marc_rec_no = B.marc_rec_no) "
        u"WHERE");
    members(st, cataNo);
    mayChange(st, QStringLiteral("A.location"));
    return run(std::move(st));
  }
  QStringList nos;
  if (intWorkSpaceMemberNos(cataNo, nos) != 0) return false;
  for (const QString &no : nos) {
    int loaded = -1;
    typMarcRecord r = GetMarcFromDB(no, &loaded);
    // A record that does not load fails the whole step, and with it the withdrawal, whose
    // transaction is then not committed.
    if (loaded != 0) return false;
    // Matches by record number, so the copies of one record get the same ISBN in one update,
    // within the worker's locations.
    DbStatement st = DbStatement::sql(
        u"UPDATE indi_acct SET remark = gbk_cut(trim(coalesce(remark, '') || ' ' || ");
    st.text(strGetDisplayItem(r, 2)).append(u"), 255) WHERE marc_rec_no = ").text(no);
    mayChange(st, QStringLiteral("location"));
    if (!run(std::move(st))) return false;
  }
  return true;
}

}  // namespace

// The steps share one transaction and build the action list as they go. The head update and the
// log rows run whatever the settings; the copy changes and the blanking only when asked for.
int intWithdrawWorkSpace(const QString &cataNo, const WithdrawSettings &set, const QString &date,
                         const QString &time, QString *actions,
                         QList<WithdrawnCopyLeft> *leftAlone) {
  DbTransaction tx;
  if (!tx.begun()) return -1;
  QList<WithdrawnCopyLeft> outside;
  // Taken before the updates, since the item update below overwrites the location by which a copy
  // without an indi_acct row is judged.
  if (set.changesCopies() && !copiesOutOfReach(cataNo, &outside)) return -1;
  QString list;
  if (!set.location.isEmpty()) {
    list += QString::fromUtf8("修改馆藏地,");
    // This sets dis_location while the right is tested on location, so the item update that
    // follows still finds the copy's original location in indi_acct.
    DbStatement a = DbStatement::sql(u"UPDATE indi_acct SET dis_location = ");
    a.text(set.location).append(u" WHERE");
    mayChange(members(a, cataNo), QStringLiteral("location"));
    DbStatement b = DbStatement::sql(u"UPDATE item SET location = ");
    b.text(set.location).append(u" WHERE");
    mayChange(members(b, cataNo), kItemLocation);
    if (!run(std::move(a)) || !run(std::move(b))) return -1;
  }
  if (!set.status.isEmpty()) {
    list += QString::fromUtf8("修改复本状态,");
    // Only copies meeting this status condition take the new status. The parentheses make the
    // member and location conditions apply to both sides of the OR.
    const QString where = QStringLiteral(" WHERE (%1 >= '3C' OR book_stat_code = '17') AND")
                              .arg(strStatusCodeColumn());
    const QList<QPair<QString, QString>> tables = {{QStringLiteral("indi_acct"), QStringLiteral("location")},
                                                   {QStringLiteral("item"), kItemLocation}};
    for (const auto &[table, location] : tables) {
      DbStatement st = DbStatement::sql(u"UPDATE ");
      st.append(table).append(u" SET book_stat_code = ").text(set.status).append(where);
      mayChange(members(st, cataNo), location);
      if (!run(std::move(st))) return -1;
    }
  }
  // Before the summary is cleared below: the ISBN comes from it.
  if (set.isbn) {
    list += QString::fromUtf8("保留ISBN号到复本说明字段,");
    if (!keepIsbns(cataNo)) return -1;
  }
  // Assigning marc_type to itself keeps its value. The statement stays open here, as blanking the
  // record may add columns before its WHERE.
  DbStatement head =
      DbStatement::sql(u"UPDATE marc SET marc_type = marc_type, opac_flag = '0', cata_oper = ");
  head.text(g_strWorkerNo).append(u", cata_date = ").text(date);
  if (set.blank) {
    list += QString::fromUtf8("替换为空MARC,");
    if (g_blnMarcSummaryCols)
      head.append(
          u", m_title = NULL, m_author = NULL, m_publisher = NULL, m_pub_year = NULL, "
          u"m_isbn = NULL");
    DbStatement idx = DbStatement::sql(u"DELETE FROM marc_idx WHERE");
    // Rows with a serial above 0 must go, because the update after it names no serial and would
    // write the empty record into them too.
    DbStatement rows = DbStatement::sql(u"DELETE FROM marc_data WHERE data_serial > 0 AND");
    DbStatement data = DbStatement::sql(u"UPDATE marc_data SET marc01 = ");
    data.stored(strEmptyMarcIso2709()).append(u", marc02 = NULL, marc03 = NULL WHERE");
    if (!run(std::move(members(idx, cataNo))) || !run(std::move(members(rows, cataNo))) ||
        !run(std::move(members(data, cataNo))))
      return -1;
  }
  head.append(u" WHERE");
  if (!run(std::move(members(head, cataNo)))) return -1;
  // Each action was added with a comma behind it; the last one is dropped. The list is empty when
  // no optional step was chosen.
  if (!list.isEmpty()) list.chop(1);
  // The constants are selected beside marc_rec_no, so DISTINCT yields one row per member record
  // even when the work space lists it twice.
  DbStatement log = DbStatement::sql(
      u"INSERT INTO log_detl (log_type, log_date, log_time, wkr_no, computer, location_name, "
      u"marc_rec_no, data1, data2, data3) SELECT DISTINCT '20005', ");
  log.text(date).append(u", ").text(time).append(u", ").text(g_strWorkerNo).append(u", ");
  log.text(g_strWorkstation).append(u", ").text(strLocationName(g_strLocation));
  log.append(u", marc_rec_no, ").text(QString::fromUtf8("下架")).append(u", ");
  log.text(QString::fromUtf8("工作区") + cataNo).append(u", ").text(list);
  log.append(u" FROM workspace_detl WHERE cata_no = ").text(cataNo);
  if (!run(std::move(log))) return -1;
  if (tx.commit() != 0) return -1;
  // The outputs are set only after the commit, so a failed withdrawal leaves the caller's
  // variables as they were.
  if (actions) *actions = list;
  if (leftAlone) *leftAlone = outside;
  return 0;
}

}  // namespace orvelt::workspace
