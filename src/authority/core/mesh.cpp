/*
 * Searches the MeSH tables, lays out a heading with its place in the trees, and carries a renamed
 * heading into the thesaurus and the bibliographic records. The readers return a negative number
 * on a failed query and take a mode that decides whether cn or en comes first. Tree numbers have
 * three characters at the top and four more for each level, and the layout derives parents,
 * children and indents from their length alone. Renaming a record and renaming the thesaurus are
 * separate steps, each saved on its own.
 */
#include "authority/core/mesh.h"

#include "common/dblike.h"
#include "common/dbstatement.h"
#include "common/dbtransaction.h"
#include "common/errorreport.h"
#include "marc/marcedit.h"
#include "marc/marckeys.h"
#include "marc/marcload.h"
#include "marc/marcrecord.h"
#include "marc/marcsave.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace orvelt::authority {

namespace {

// The indents never pass a run of 49 blanks.
constexpr int MaxIndent = 49;

// The number of blanks is held between 0 and 49, so a very deep node keeps the indent of the
// limit.
QString indented(qsizetype blanks, const QString &name) {
  return QString(int(std::clamp<qsizetype>(blanks, 0, MaxIndent)), u' ') + name;
}

// A tree number's own text as a LIKE prefix: nothing in it is a wildcard.
QString prefixPattern(const QString &tree) {
  return likePattern(tree, LikeWildcards::Literal).text;
}

struct TreeRow {
  QString id, cn, en;
};

}  // namespace

// Finds the text anywhere in cn, en or items, without regard to case; "%" and "_" in it act as
// wildcards. Blank text gives no hits and 0, a failed query -1. Mode changes only the order: by cn
// for 0, otherwise by en.
int intSearchMesh(const QString &text, int mode, QVector<typMeshHit> &hits) {
  hits.clear();
  const QString t = text.trimmed();
  if (t.isEmpty()) return 0;
  const QString pattern = likePattern(u"%", t, LikeWildcards::Kept, u"%").text;
  DbStatement st = DbStatement::sql(
      u"SELECT id, cn, en, CASE WHEN upper(cn) = upper(");
  st.text(t).append(u") OR upper(en) = upper(").text(t);
  st.append(u") THEN 0 ELSE 1 END FROM mesh_subject WHERE upper(cn) LIKE upper(").text(pattern);
  st.append(u") ESCAPE '\\' OR upper(en) LIKE upper(").text(pattern);
  st.append(u") ESCAPE '\\' OR upper(items) LIKE upper(").text(pattern);
  st.append(mode == 0 ? u") ESCAPE '\\' ORDER BY coalesce(cn, ''), id"
                      : u") ESCAPE '\\' ORDER BY coalesce(en, ''), id");
  typSelectResult r;
  if (LIB_DB_Select(st, r) < 0) return -1;
  hits.reserve(r.lngRecordCount);
  // An equal name gets order 0, any other its row position plus one. If only the second of three
  // rows is equal, the orders are 1, 0, 3 and the sort moves that row to the front.
  for (int i = 0; i < r.lngRecordCount; ++i)
    hits.append({r.text(0, i), r.text(1, i), r.text(2, i), r.text(3, i) == u"0" ? 0 : i + 1});
  // Equal names first; the others keep the statement's order.
  std::stable_sort(hits.begin(), hits.end(), [](const typMeshHit &a, const typMeshHit &b) {
    return a.intOrder < b.intOrder;
  });
  return 0;
}

// Mode decides which name is read into the second place of a row and which into the third; the
// order by value is the same in both.
int intReadMeshVice(int mode, QVector<typMeshVice> &table) {
  table.clear();
  DbStatement st = DbStatement::sql(mode == 0 ? u"SELECT value, cn, en FROM mesh_vice ORDER BY value"
                                              : u"SELECT value, en, cn FROM mesh_vice ORDER BY value");
  typSelectResult r;
  if (LIB_DB_Select(st, r) < 0) return -1;
  for (int i = 0; i < r.lngRecordCount; ++i)
    table.append({r.text(0, i), r.text(1, i), r.text(2, i)});
  return 0;
}

// The codes stand two characters each without a separator: "ABCD" asks for "AB", then "CD". A
// single character left at the end is ignored, an unknown code gives no row, and the result
// follows the order of the codes, not of the table.
QVector<typMeshVice> meshViceRows(const QString &vice, const QVector<typMeshVice> &table) {
  QVector<typMeshVice> out;
  for (qsizetype p = 0; p + 2 <= vice.size(); p += 2) {
    const QString code = vice.mid(p, 2);
    for (const typMeshVice &v : table)
      if (v.strCode == code) {
        out.append(v);
        break;
      }
  }
  return out;
}

// Builds the tree display of one heading. A heading without tree numbers takes two statements;
// otherwise there are three, plus one for the children of each tree number, so two numbers make
// five. Any failure empties the result again, so the caller never gets half a display.
int intReadMeshHeading(const QString &id, int mode, typMeshHeading &out, int *statements) {
  out = typMeshHeading();
  out.strId = id;
  int run = 0;
  // Every exit after this point must go through done, which hands out the statement count, the
  // failed one included, and clears the result on failure.
  const auto done = [&](int rc) {
    if (statements) *statements = run;
    if (rc < 0) out = typMeshHeading();
    return rc;
  };
  const auto names = [mode](const TreeRow &t) {
    return mode == 0 ? std::pair{t.cn, t.en} : std::pair{t.en, t.cn};
  };

  DbStatement trees = DbStatement::sql(u"SELECT tree FROM mesh_tree WHERE id = ");
  trees.text(id).append(u" ORDER BY tree");
  typSelectResult tr;
  ++run;
  if (LIB_DB_Select(trees, tr) < 0) return done(-1);
  QStringList numbers;
  for (int i = 0; i < tr.lngRecordCount; ++i) numbers << tr.text(0, i);
  out.intTrees = int(numbers.size());

  QString nodeCn, nodeEn, nodeFirst;
  if (!numbers.isEmpty()) {
    // Every ancestor and node of every tree number in one statement.
    QStringList wanted;
    QSet<QString> seen;
    for (const QString &t : numbers) {
      // The ancestors are the prefixes of length 3, 7, 11 and so on, short of the whole number:
      // "A01.236.500" has "A01" and "A01.236". The seen set keeps a prefix common to several
      // numbers from being asked for twice.
      for (qsizetype p = 3; p <= t.size() - 4; p += 4)
        if (!seen.contains(t.left(p))) {
          seen.insert(t.left(p));
          wanted << t.left(p);
        }
      if (!seen.contains(t)) {
        seen.insert(t);
        wanted << t;
      }
    }
    DbStatement st = DbStatement::sql(u"SELECT tree, id, cn, en FROM mesh_tree WHERE tree IN (");
    for (qsizetype i = 0; i < wanted.size(); ++i) {
      if (i) st.append(u", ");
      st.text(wanted[i]);
    }
    st.append(u") ORDER BY tree, id");
    typSelectResult ar;
    ++run;
    if (LIB_DB_Select(st, ar) < 0) return done(-1);
    // Several headings may stand at one number. Because of the order by tree and id, the first row
    // kept here is the one with the lowest id.
    QHash<QString, TreeRow> byTree;  // the first row of a number
    QHash<QString, TreeRow> ownRow;  // the heading's own row of a number
    for (int i = 0; i < ar.lngRecordCount; ++i) {
      const TreeRow row{ar.text(1, i), ar.text(2, i), ar.text(3, i)};
      if (!byTree.contains(ar.text(0, i))) byTree.insert(ar.text(0, i), row);
      if (row.id == id && !ownRow.contains(ar.text(0, i))) ownRow.insert(ar.text(0, i), row);
    }

    for (qsizetype i = 0; i < numbers.size(); ++i) {
      const QString &t = numbers[i];
      const qsizetype len = t.size();
      typMeshTreeRow label;
      label.strLabel = QString::fromUtf8("树 %1/%2").arg(i + 1).arg(numbers.size());
      out.rows.append(label);
      // Kept as an index, since appending to the list may move its elements. The label row is a
      // placeholder: the top ancestor, or the node itself when it is at the top, takes its place
      // and its label. If the top ancestor has no row in the table, the bare label stays.
      const qsizetype labelRow = out.rows.size() - 1;
      for (qsizetype p = 3; p <= len - 4; p += 4) {
        const auto found = byTree.constFind(t.left(p));
        // An ancestor missing from the table is left out; the deeper ones keep the indent of their
        // own level.
        if (found == byTree.constEnd()) continue;
        const auto [first, second] = names(*found);
        typMeshTreeRow a;
        if (p == 3) a.strLabel = out.rows[labelRow].strLabel;
        // Two blanks for each level: prefix lengths 3, 7 and 11 give 0, 2 and 4.
        a.strName = indented((p - 3) / 2, first);
        a.strOther = second;
        a.strId = found->id;
        if (p == 3)
          out.rows[labelRow] = a;
        else
          out.rows.append(a);
      }
      // The heading's own row is preferred, so another heading sharing this number does not show
      // in its place.
      const TreeRow node = ownRow.value(t, byTree.value(t));
      const auto [first, second] = names(node);
      typMeshTreeRow n;
      n.strName = indented((len - 3) / 2, first);
      n.strOther = second;
      n.strId = node.id;
      n.blnNode = true;
      if (len == 3) {
        n.strLabel = out.rows[labelRow].strLabel;
        out.rows[labelRow] = n;
      } else {
        out.rows.append(n);
      }
      // Overwritten by each tree number, so the last one supplies strCn and strEn, while nodeFirst
      // is kept from the first.
      nodeCn = node.cn;
      nodeEn = node.en;
      if (i == 0) nodeFirst = first;

      // The children, each with the number of its own children.
      const QString pattern = prefixPattern(t);
      // Under "A01", of length 3, children have length 7 and grandchildren 11. The inner query
      // counts the grandchildren by their first 7 characters, which is the child's number, so no
      // further statement per child is needed.
      const QString childLen = QString::number(len + 4);
      DbStatement ch = DbStatement::sql(
          u"SELECT c.id, c.cn, c.en, c.tree, g.n FROM mesh_tree c LEFT JOIN (SELECT substr(tree, "
          u"1, ");
      ch.append(childLen).append(u") AS parent, count(*) AS n FROM mesh_tree WHERE tree LIKE ");
      ch.text(pattern).append(u" ESCAPE '\\' AND length(tree) = ");
      ch.append(QString::number(len + 8)).append(u" GROUP BY substr(tree, 1, ");
      ch.append(childLen).append(u")) g ON g.parent = c.tree WHERE c.tree LIKE ");
      ch.text(pattern).append(u" ESCAPE '\\' AND length(c.tree) = ").append(childLen);
      ch.append(u" ORDER BY c.tree, c.id");
      typSelectResult cr;
      ++run;
      if (LIB_DB_Select(ch, cr) < 0) return done(-1);
      for (int c = 0; c < cr.lngRecordCount; ++c) {
        const auto [cf, cs] = names(TreeRow{cr.text(0, c), cr.text(1, c), cr.text(2, c)});
        typMeshTreeRow row;
        // A child without children has no row in the joined count; the empty value reads as 0 and
        // no "+n" label is set.
        const int grandchildren = cr.text(4, c).toInt();
        if (grandchildren > 0) row.strLabel = QStringLiteral("  +%1").arg(grandchildren);
        // The same indent rule applied to the child's length: (len + 4 - 3) / 2, two blanks deeper
        // than the node.
        row.strName = indented((len + 1) / 2, cf);
        row.strOther = cs;
        row.strId = cr.text(0, c);
        out.rows.append(row);
      }
    }
  }

  DbStatement head = DbStatement::sql(u"SELECT vice, items, cn, en FROM mesh_subject WHERE id = ");
  head.text(id);
  typSelectResult hr;
  ++run;
  if (LIB_DB_Select(head, hr) < 0) return done(-1);
  // The heading's name comes from mesh_subject when it has a row there. Without one the name in
  // the first tree stands in, and vice and items stay empty.
  if (hr.lngRecordCount > 0) {
    out.blnHasSubject = true;
    out.strVice = hr.text(0, 0);
    out.strItems = hr.text(1, 0);
    out.strHeading = mode == 0 ? hr.text(2, 0) : hr.text(3, 0);
  } else {
    out.strHeading = nodeFirst;
  }
  // With trees the two names come from the tree table; the subject row serves only for a heading
  // that has no tree number.
  if (out.intTrees > 0) {
    out.strCn = nodeCn;
    out.strEn = nodeEn;
  } else {
    out.strCn = hr.lngRecordCount > 0 ? hr.text(2, 0) : QString();
    out.strEn = hr.lngRecordCount > 0 ? hr.text(3, 0) : QString();
  }
  return done(0);
}

// Joins the heading and the marked names with "|": heading H with rows 1 and 3 marked gives
// H|first|third. Row r belongs to vice[r - 1], and marks outside the list are ignored.
QString strMeshResult(const QString &heading, const QVector<typMeshVice> &vice,
                      const RowMarks &marks) {
  QString out = heading;
  for (int r : marks.markedRows())
    if (r >= 1 && r <= vice.size()) out += u'|' + vice[r - 1].strName;
  return out;
}

// Gives the finished statement as text, with the values written into it. It finds records indexed
// in group 04 under either old name, yet both names must yield a key; if one does not, the result
// is empty and there is nothing to run.
QString strMeshRecordSelect(const QString &oldCn, const QString &oldEn) {
  const QString k1 = strIndexKey(oldCn.trimmed(), QStringLiteral("04"), 0);
  const QString k2 = strIndexKey(oldEn.trimmed(), QStringLiteral("04"), 1);
  if (k1.isEmpty() || k2.isEmpty()) return {};
  QStringList forms = indexKeyForms(k1) + indexKeyForms(k2);
  // Both names can lead to the same key form, which needs to stand in the list only once.
  forms.removeDuplicates();
  DbStatement st = DbStatement::sql(
      u"SELECT DISTINCT marc_rec_no FROM marc_idx WHERE marc_idx_grp = '04' AND marc_idx_cont "
      u"IN (");
  for (qsizetype i = 0; i < forms.size(); ++i) {
    if (i) st.append(u", ");
    st.stored(forms[i]);
  }
  st.append(u")");
  return st.literalText();
}

// The first $a decides: if it is not exactly the old name, the field comes back unchanged, even
// when a later $a would match. If it is, every $a equal to the old name is renamed, while other
// subfields and the indicators stay as they are.
QString strRenameMeshField(const QString &field, const QString &oldName, const QString &newName,
                           bool *changed) {
  if (changed) *changed = false;
  const QChar d(MarcSubfieldDelim);
  // An empty old name would match an empty $a, and a text under two characters has no indicators
  // to split off; both come back unchanged.
  if (oldName.isEmpty() || field.size() < 2) return field;
  QStringList parts = field.mid(2).split(d);
  // parts[0] is what stands before the first subfield.
  qsizetype first = -1;
  for (qsizetype i = 1; i < parts.size() && first < 0; ++i)
    if (parts[i].startsWith(u'a')) first = i;
  if (first < 0 || QStringView(parts[first]).mid(1) != oldName) return field;
  for (qsizetype i = first; i < parts.size(); ++i)
    if (parts[i].startsWith(u'a') && QStringView(parts[i]).mid(1) == oldName)
      parts[i] = u'a' + newName;
  if (changed) *changed = true;
  return field.left(2) + parts.join(d);
}

QString strMeshRenameText(MeshRename state) {
  switch (state) {
    case MeshRename::Renamed:
      return {};
    case MeshRename::NoMatch:
      return QString::fromUtf8("无匹配字段");
    case MeshRename::Unreadable:
      return QString::fromUtf8("记录无法读取");
    case MeshRename::SaveFailed:
      return QString::fromUtf8("保存失败");
  }
  return {};
}

// The line has the form old cn->new cn，old en->new en，record number, whichever of the two names
// the record used.
QString strMeshRenameLogLine(const typMeshNames &n, const QString &marcNo) {
  const QString comma = QString::fromUtf8("，");
  return n.strOldCn + QStringLiteral("->") + n.strNewCn + comma + n.strOldEn +
         QStringLiteral("->") + n.strNewEn + comma + marcNo;
}

// Records of type "C" are searched in field 606 for the cn name, all others in 650 for the en
// name. Unlike a lookup that stops at the first match, this goes through every field of the tag
// and saves once at the end.
MeshRename renameMeshInRecord(const QString &marcNo, const typMeshNames &names) {
  int loaded = -1;
  typMarcRecord record = GetMarcFromDB(marcNo, &loaded);
  if (loaded != 0 || record.intFieldCount == 0) return MeshRename::Unreadable;
  const bool chinese = record.strMarcType == u"C";
  const QString tag = chinese ? QStringLiteral("606") : QStringLiteral("650");
  const QString &oldName = chinese ? names.strOldCn : names.strOldEn;
  const QString &newName = chinese ? names.strNewCn : names.strNewEn;
  bool renamed = false;
  {
    typMarcCursor cursor;
    MarcCursorScope scope(cursor);
    subResetFieldCursor();
    for (;;) {
      const QString field = strGetNextField(record, tag);
      if (field.isEmpty()) break;
      bool changed = false;
      const QString text = strRenameMeshField(field, oldName, newName, &changed);
      if (!changed) continue;
      // The cursor is one past the field read, so the replacement goes to intField - 1 and the
      // loop continues with the next field. A failure here returns before the save, so the stored
      // record is untouched.
      if (intReplaceField(record, cursor.intField - 1, NewFieldEntry(tag, text.left(2), text.mid(2))) <
          0)
        return MeshRename::SaveFailed;
      renamed = true;
    }
  }
  // Without a changed field the record is not saved, and no log line is written.
  if (!renamed) return MeshRename::NoMatch;
  if (intSaveMarc(record, 0) < 0) return MeshRename::SaveFailed;
  // The record is committed: a log line that cannot be written is said, the
  // record stays renamed.
  if (LIB_WriteLogFile(QString::fromUtf8("替换MESH主题词："), strMeshRenameLogLine(names, marcNo),
                       0) < 0)
    LIB_ReportError();
  return MeshRename::Renamed;
}

// Both tables hold the names, so they change in one transaction: if the second update fails, the
// first is rolled back with it. Errors are only returned here, not reported; the result of the
// commit is passed on to the caller.
int intRenameMeshThesaurus(const QString &id, const QString &cn, const QString &en) {
  DbTransaction tx;
  if (!tx.begun()) return -1;
  for (const char16_t *table : {u"mesh_subject", u"mesh_tree"}) {
    DbStatement st = DbStatement::sql(u"UPDATE ");
    st.append(table).append(u" SET cn = ").text(cn).append(u", en = ").text(en);
    st.append(u" WHERE id = ").text(id);
    if (LIB_DB_Run(st) < 0) {
      tx.rollback();
      return -1;
    }
  }
  return tx.commit();
}

}  // namespace orvelt::authority
