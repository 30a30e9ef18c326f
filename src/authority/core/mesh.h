#pragma once
// The MeSH thesaurus (mesh_subject, mesh_tree, mesh_vice): finding a
// heading, the rows of its trees, its subheadings, the hand-back text, and
// the rename of a heading in the catalogue records and the thesaurus.
// Values are bound; nothing here shows a message: a failure is left in the
// last-error record for the caller to report.
//
// Tree numbers: a top number has 3 characters and a child is its parent's
// number followed by 4 more (lengths 3, 7, 11, ...); only these prefixes
// and lengths are relied on, never the characters.

#include <QString>
#include <QVector>

#include "authority/core/rowmarks.h"

namespace orvelt::authority {

// Mode 0 works in Chinese (cn first), 1 in English (en first).
struct typMeshHit {
  QString strId, strCn, strEn;
  int intOrder = 0;  // 0 for a name equal to the text, else its place + 1
};

// The headings whose Chinese or English name or entry terms contain the
// trimmed text, compared by the database's own upper() on both sides ("%"
// and "_" stay wildcards, a backslash matches itself): names equal to the
// text first, the others by cn (mode 0) or en (mode 1). An empty text finds
// nothing. 0, or -1 when the query failed.
int intSearchMesh(const QString &text, int mode, QVector<typMeshHit> &hits);

// One subheading: its code, its name in the working language and the other.
struct typMeshVice {
  QString strCode, strName, strOther;
};

// The subheading table in code order. 0 or -1.
int intReadMeshVice(int mode, QVector<typMeshVice> &table);
// The subheadings of a vice text (two-character codes one after another),
// in its order; codes the table lacks are left out.
QVector<typMeshVice> meshViceRows(const QString &vice, const QVector<typMeshVice> &table);

// One row of the tree view.
struct typMeshTreeRow {
  QString strLabel;  // 树 i/n on a tree's first row, "  +n" on a child with children, else ""
  QString strName;   // the name in the working language, indented two blanks a level
  QString strOther;  // the name in the other language
  QString strId;
  bool blnNode = false;  // the heading itself (shown in red)
};

// What showing a heading reads.
struct typMeshHeading {
  QString strId;
  QVector<typMeshTreeRow> rows;  // every tree, in tree-number order
  int intTrees = 0;
  bool blnHasSubject = false;  // a mesh_subject row was found
  // The name handed back: mesh_subject's in the working language, the
  // node's when the heading has no such row.
  QString strHeading;
  // The names a rename starts from: the tree node's, or mesh_subject's when
  // the heading has no tree position.
  QString strCn, strEn;
  QString strVice, strItems;
  bool found() const { return blnHasSubject || intTrees > 0; }
};

// Reads the heading of the id with its trees: the tree numbers, then every
// ancestor and node at once, then per tree number its children with the
// number of their own children, then the heading row (3 + trees
// statements; *statements gets the number run). 0, or -1 when a query
// failed (out then holds nothing to show).
int intReadMeshHeading(const QString &id, int mode, typMeshHeading &out,
                       int *statements = nullptr);

// The hand-back text: the heading, then "|" and the name of each marked
// subheading row (grid row r shows vice[r - 1]) from the top.
QString strMeshResult(const QString &heading, const QVector<typMeshVice> &vice,
                      const RowMarks &marks);

// -- Renaming a heading --------------------------------------------------

struct typMeshNames {
  QString strOldCn, strNewCn, strOldEn, strNewEn;
};

// The statement (for subLoadHitList) that selects the catalogue records
// whose MeSH index rows (group 04) carry either old name, each keyed as the
// index writer keys it for that group (strIndexKey; CNMARC for the Chinese
// name, USMARC for the English one), with its folded twin in Unicode
// storage. "" when either key is empty.
QString strMeshRecordSelect(const QString &oldCn, const QString &oldEn);

// The field text (indicators, then subfields with 0x1F) with the old name
// put right: when its first $a is the old name (exact, letter case
// included), every $a whose whole value is the old name gets the new one;
// other fields come back as they were. *changed tells which.
QString strRenameMeshField(const QString &field, const QString &oldName, const QString &newName,
                           bool *changed);

enum class MeshRename { Renamed, NoMatch, Unreadable, SaveFailed };

// "" for Renamed; "无匹配字段", "记录无法读取", "保存失败".
QString strMeshRenameText(MeshRename state);

// The daily log's line of a renamed record.
QString strMeshRenameLogLine(const typMeshNames &names, const QString &marcNo);

// Loads the catalogue record; by its own MARC type ("C" 606 with the
// Chinese names, any other 650 with the English ones) renames the heading
// in every field of the tag (strRenameMeshField); saves it (intSaveMarc
// mode 0, its own transaction) and, once committed, writes the log line
// (LIB_WriteLogFile). A record that cannot be read, or holds no such field,
// is neither saved nor logged; a failed save is rolled back and reported by
// the save.
MeshRename renameMeshInRecord(const QString &marcNo, const typMeshNames &names);

// The new names into mesh_subject and every mesh_tree row of the heading,
// in one transaction: 0, or -1 when a statement or the commit failed (both
// tables keep the old names; the last-error record says why).
int intRenameMeshThesaurus(const QString &id, const QString &cn, const QString &en);

}  // namespace orvelt::authority
