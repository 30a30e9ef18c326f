// The MeSH thesaurus and the subject table on a suite database, on SQLite
// and PostgreSQL, in both storage modes: the search and its order, the tree
// rows, the subheadings, the heading's rename in the records and the
// thesaurus, and the class-number shortening.

#include "authority/authfixture.h"
#include "authority/core/mesh.h"
#include "authority/core/subjects.h"
#include "authority/meshfixture.h"
#include "common/encoding.h"
#include "common/environment.h"
#include "common/messages.h"
#include "marc/cataparam.h"
#include "marc/hitlist.h"
#include "marc/marcidxparam.h"
#include "marc/marcload.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/testenv.h"

#include <QDate>
#include <QFile>

#include <memory>
#include <tuple>

using namespace orvelt::test;
using namespace orvelt::authority;

namespace {

void run(const QString &sql) {
  ASSERT_EQ(LIB_DB_Execute(sql), 0) << g_strErrText.toStdString() << " " << sql.toStdString();
}

QStringList column(const QString &sql) {
  typSelectResult r;
  EXPECT_EQ(LIB_DB_Select(sql, r), 0) << g_strErrText.toStdString();
  QStringList out;
  for (int i = 0; i < r.lngRecordCount; ++i) out << r.text(0, i);
  return out;
}

// The cells of tree rows as one line each: label, name, other name, id and
// a "*" for the node.
QStringList treeLines(const typMeshHeading &h) {
  QStringList out;
  for (const typMeshTreeRow &r : h.rows)
    out << r.strLabel + u'|' + r.strName + u'|' + r.strOther + u'|' + r.strId +
               (r.blnNode ? QStringLiteral("*") : QString());
  return out;
}

class SubjectsDb : public testing::TestWithParam<std::tuple<Backend, bool>> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<TestDatabase>(backend(), std::get<1>(GetParam()));
    ASSERT_TRUE(db->ok());
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    ScriptedPrompter::instance().clear();
    authtest::loadMeshFixture();
  }
  void TearDown() override {
    ScriptedPrompter::instance().clear();
    g_arrHitList.clear();
    db.reset();
  }
  Backend backend() const { return std::get<0>(GetParam()); }
  static QStringList ids(const QVector<typMeshHit> &hits) {
    QStringList out;
    for (const typMeshHit &h : hits) out << h.strId;
    return out;
  }
  QStringList search(const QString &text, int mode) {
    QVector<typMeshHit> hits;
    EXPECT_EQ(intSearchMesh(text, mode, hits), 0) << g_strErrText.toStdString();
    return ids(hits);
  }
  // A statement of the backend's own that refuses every change of the table.
  void refuse(const char *table, const char *event) {
    const QString t = QString::fromLatin1(table), e = QString::fromLatin1(event);
    if (backend() == Backend::SQLite) {
      run("CREATE TRIGGER refuse_" + t + " BEFORE " + e + " ON " + t +
          " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    } else {
      run("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql "
          "AS 'BEGIN RAISE EXCEPTION ''refused by the test''; END'");
      run("CREATE TRIGGER refuse_" + t + " BEFORE " + e + " ON " + t +
          " FOR EACH ROW EXECUTE FUNCTION refuse_row()");
    }
  }
  // The refusal of the data rows of one record, as a trigger gives it.
  void refuseDataRows(const QString &marcNo) {
    const QString when = "marc_rec_no = " + strSqlQuote(marcNo);
    if (backend() == Backend::SQLite) {
      run("CREATE TRIGGER refuse_data BEFORE INSERT ON marc_data WHEN new." + when +
          " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    } else {
      run("CREATE OR REPLACE FUNCTION refuse_row() RETURNS trigger LANGUAGE plpgsql "
          "AS 'BEGIN RAISE EXCEPTION ''refused by the test''; END'");
      run("CREATE TRIGGER refuse_data BEFORE INSERT ON marc_data FOR EACH ROW WHEN (new." + when +
          ") EXECUTE FUNCTION refuse_row()");
    }
  }
  static QString fields(const QString &marcNo, const QString &tag) {
    int loaded = -1;
    typMarcRecord r = GetMarcFromDB(marcNo, &loaded);
    typMarcCursor cursor;
    MarcCursorScope scope(cursor);
    subResetFieldCursor();
    QStringList out;
    for (QString f = strGetNextField(r, tag); !f.isEmpty(); f = strGetNextField(r, tag))
      out << f.replace(QChar(MarcSubfieldDelim), u'$');
    return out.join(u'/');
  }
  QStringList logLines() const {
    QFile f(home.file("LOG/" + QDate::currentDate().toString("yyyy-MM-dd") + "_Log.log"));
    QStringList out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QString &line : gbk::decode(f.readAll()).split(QStringLiteral("\r\n")))
      if (line.contains(QStringLiteral("->"))) out << line.mid(line.indexOf(u';') + 1);
    return out;
  }
  // The records the rename lists for the old names, by fixture name.
  QStringList listed(const QString &cn, const QString &en) {
    const QString select = strMeshRecordSelect(cn, en);
    EXPECT_FALSE(select.isEmpty());
    subLoadHitList(select, 0);
    EXPECT_EQ(g_intDbRet, 0) << g_strErrText.toStdString();
    QStringList out;
    for (qsizetype i = 0; i + 1 < g_arrHitList.size(); ++i)
      out << no.key(g_arrHitList[i].strMarcNo, g_arrHitList[i].strMarcNo);
    out.sort();
    return out;
  }
  void storeMeshRecords() {
    const auto fixture = authtest::readFixture();
    for (const char *name :
         {"mesh_cn", "mesh_us", "mesh_later", "mesh_case", "mesh_hcc", "mesh_gone", "mesh_fail"})
      no[name] = authtest::storeFixture(fixture[name]);
  }

  TempHome home;
  std::unique_ptr<TestDatabase> db;
  QHash<QString, QString> no;
};

// Names equal to the text first, whatever their letter case; the others by
// the working language's name. Wildcards keep their meaning; a backslash
// matches itself and so finds nothing here.
TEST_P(SubjectsDb, TheSearchPutsEqualNamesFirst) {
  EXPECT_EQ(search("liver neoplasms", 1), (QStringList{"D008113", "D006528", "D008114"}));
  EXPECT_EQ(search("  liver neoplasms ", 0), (QStringList{"D008113", "D008114", "D006528"}));
  EXPECT_EQ(search(u8("肝肿瘤"), 0), (QStringList{"D008113", "D008114"}));
  // An entry term finds its heading.
  EXPECT_EQ(search("hepatoma", 1), QStringList{"D006528"});
  EXPECT_EQ(search("LIVER_NEOPLASMS, E%", 1), QStringList{"D008114"});
  EXPECT_TRUE(search("\\", 0).isEmpty());
  EXPECT_TRUE(search("   ", 0).isEmpty());
  // The order key: 0 for the equal name, the place in the statement else.
  QVector<typMeshHit> hits;
  ASSERT_EQ(intSearchMesh("liver neoplasms", 1, hits), 0);
  EXPECT_EQ(hits[0].intOrder, 0);
  EXPECT_EQ(hits[1].intOrder, 1);
  EXPECT_EQ(hits[2].intOrder, 3);
  EXPECT_EQ(hits[0].strCn, u8("肝肿瘤"));
  EXPECT_EQ(hits[0].strEn, "Liver Neoplasms");
}

// Three trees in tree order, each with its ancestors, the node and its
// children (with the count of their own), indented two blanks a level; a
// top-level node stands on its label row. Statements: the tree numbers, the
// ancestors and nodes, one a tree for the children, the heading row.
TEST_P(SubjectsDb, TheTreesOfAHeading) {
  typMeshHeading h;
  int statements = 0;
  ASSERT_EQ(intReadMeshHeading("D008113", 0, h, &statements), 0) << g_strErrText.toStdString();
  EXPECT_EQ(statements, 6);
  EXPECT_EQ(h.intTrees, 3);
  EXPECT_EQ(treeLines(h),
            (QStringList{u8("树 1/3|肿瘤|Neoplasms|D009369"),
                         u8("|  按部位分类的肿瘤|Neoplasms by Site|D009371"),
                         u8("|    消化系统肿瘤|Digestive System Neoplasms|D004067"),
                         u8("|      肝肿瘤|Liver Neoplasms|D008113*"),
                         u8("|        肝母细胞瘤|Hepatoblastoma|D018197"),
                         u8("  +1|        肝细胞癌|Carcinoma, Hepatocellular|D006528"),
                         u8("树 2/3|消化系统疾病|Digestive System Diseases|D004066"),
                         u8("|  消化系统肿瘤|Digestive System Neoplasms|D004067"),
                         u8("|    肝肿瘤|Liver Neoplasms|D008113*"),
                         u8("|      肝细胞癌|Carcinoma, Hepatocellular|D006528"),
                         u8("树 3/3|消化系统疾病|Digestive System Diseases|D004066"),
                         u8("|  肝疾病|Liver Diseases|D008107"),
                         u8("|    肝肿瘤|Liver Neoplasms|D008113*"),
                         u8("|      肝细胞癌|Carcinoma, Hepatocellular|D006528"),
                         u8("|      实验性肝肿瘤|Liver Neoplasms, Experimental|D008114")}));
  EXPECT_EQ(h.strHeading, u8("肝肿瘤"));
  EXPECT_EQ(h.strCn, u8("肝肿瘤"));
  EXPECT_EQ(h.strEn, "Liver Neoplasms");
  EXPECT_EQ(h.strItems, u8("Hepatic Neoplasms; Liver Cancer; 肝癌"));

  // English first in mode 1; a top-level node on its label row.
  ASSERT_EQ(intReadMeshHeading("D009369", 1, h, &statements), 0);
  EXPECT_EQ(statements, 4);
  EXPECT_EQ(treeLines(h), (QStringList{u8("树 1/1|Neoplasms|肿瘤|D009369*"),
                                      u8("  +1|  Neoplasms by Site|按部位分类的肿瘤|D009371")}));
  EXPECT_EQ(h.strHeading, "Neoplasms");

  // The subheadings in the order of vice; a code the table lacks is left out.
  QVector<typMeshVice> table;
  ASSERT_EQ(intReadMeshVice(0, table), 0);
  ASSERT_EQ(table.size(), 4);
  EXPECT_EQ(table[0].strCode, "DI");
  const QVector<typMeshVice> vice = meshViceRows("DIZZTHDTPA", table);
  QStringList codes;
  for (const typMeshVice &v : vice) codes << v.strCode + u':' + v.strName + u':' + v.strOther;
  EXPECT_EQ(codes, (QStringList{u8("DI:诊断:diagnosis"), u8("TH:治疗:therapy"),
                                u8("DT:药物疗法:drug therapy"), u8("PA:病理学:pathology")}));
  RowMarks marks;
  marks.reset(int(vice.size()) + 1);
  EXPECT_EQ(strMeshResult(u8("肝肿瘤"), vice, marks), u8("肝肿瘤"));
  marks.mark(3);
  marks.mark(1);
  EXPECT_EQ(strMeshResult(u8("肝肿瘤"), vice, marks), u8("肝肿瘤|诊断|药物疗法"));
}

// A heading without tree positions takes its own names from mesh_subject;
// a tree position without a heading row takes the node's; an id with
// neither is nothing to show.
TEST_P(SubjectsDb, HeadingsWithoutTreesOrWithoutARow) {
  run(u8("INSERT INTO mesh_subject (id, cn, en, items, vice) VALUES ('D1', '孤词', 'Lonely', "
         "'Alone', 'DI')"));
  run(u8("INSERT INTO mesh_tree (id, cn, en, tree) VALUES ('D2', '树词', 'Treeword', "
         "'C23.888.100')"));
  typMeshHeading h;
  ASSERT_EQ(intReadMeshHeading("D1", 0, h), 0);
  EXPECT_TRUE(h.found());
  EXPECT_TRUE(h.rows.isEmpty());
  EXPECT_EQ(h.strHeading, u8("孤词"));
  EXPECT_EQ(h.strCn + u'|' + h.strEn, u8("孤词|Lonely"));
  EXPECT_EQ(h.strVice, "DI");
  ASSERT_EQ(intReadMeshHeading("D2", 1, h), 0);
  EXPECT_TRUE(h.found());
  EXPECT_FALSE(h.blnHasSubject);
  EXPECT_EQ(h.strHeading, "Treeword");
  EXPECT_EQ(h.strCn + u'|' + h.strEn, u8("树词|Treeword"));
  EXPECT_EQ(treeLines(h).last(), u8("|    Treeword|树词|D2*"));
  ASSERT_EQ(intReadMeshHeading("D404", 0, h), 0);
  EXPECT_FALSE(h.found());
  // A failed read gives nothing to show.
  run("ALTER TABLE mesh_subject RENAME TO mesh_subject_gone");
  EXPECT_EQ(intReadMeshHeading("D008113", 0, h), -1);
  EXPECT_TRUE(h.rows.isEmpty());
  QVector<typMeshHit> hits;
  EXPECT_EQ(intSearchMesh("liver", 0, hits), -1);
  run("ALTER TABLE mesh_subject_gone RENAME TO mesh_subject");
}

// Each record as the rename leaves it, in the database and the log.
TEST_P(SubjectsDb, TheRenameOfEachRecord) {
  storeMeshRecords();
  // Listed by the index keys of both old names; "Carcinoma, Hepatocellular"
  // only under its own.
  EXPECT_EQ(listed(u8("肝肿瘤"), "Liver Neoplasms"),
            (QStringList{"mesh_case", "mesh_cn", "mesh_fail", "mesh_gone", "mesh_later",
                         "mesh_us"}));
  EXPECT_EQ(listed(u8("肝细胞癌"), "Carcinoma, Hepatocellular"),
            (QStringList{"mesh_cn", "mesh_hcc"}));
  EXPECT_TRUE(strMeshRecordSelect(u8("肝肿瘤"), " ").isEmpty());

  run("DELETE FROM marc_data WHERE marc_rec_no = " + strSqlQuote(no["mesh_gone"]));
  run("DELETE FROM marc_idx WHERE marc_rec_no = " + strSqlQuote(no["mesh_gone"]));
  run("DELETE FROM marc WHERE marc_rec_no = " + strSqlQuote(no["mesh_gone"]));
  refuseDataRows(no["mesh_fail"]);
  const typMeshNames names{u8("肝肿瘤"), u8("肝脏肿瘤"), "Liver Neoplasms", "Liver Tumors"};
  struct Case {
    const char *record;
    MeshRename state;
    const char *tag, *after;
  } cases[] = {
      {"mesh_cn", MeshRename::Renamed, "606", "  $a肝脏肿瘤$x诊断/  $a肝细胞癌"},
      {"mesh_us", MeshRename::Renamed, "650", " 2$aLiver Tumors$xdiagnosis"},
      {"mesh_later", MeshRename::Renamed, "650",
       " 2$aLiver Tumors$zChina$aLiver Neoplasms, Experimental"},
      {"mesh_case", MeshRename::NoMatch, "650", " 2$aliver neoplasms"},
      {"mesh_gone", MeshRename::Unreadable, "650", ""},
      {"mesh_fail", MeshRename::SaveFailed, "650", " 2$aLiver Neoplasms$xpathology"},
  };
  QStringList wantLog;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record);
    ScriptedPrompter::instance().clear();
    EXPECT_EQ(renameMeshInRecord(no[c.record], names), c.state);
    EXPECT_EQ(fields(no[c.record], c.tag), u8(c.after));
    // Only the failed save says so (through the error reporter).
    EXPECT_EQ(ScriptedPrompter::instance().asked.size(), c.state == MeshRename::SaveFailed ? 1 : 0);
    if (c.state == MeshRename::Renamed)
      wantLog << u8("肝肿瘤->肝脏肿瘤，Liver Neoplasms->Liver Tumors，") + no[c.record];
  }
  EXPECT_EQ(logLines(), wantLog);
  // The gone record stays gone.
  EXPECT_TRUE(column("SELECT marc_rec_no FROM marc WHERE marc_rec_no = " +
                     strSqlQuote(no["mesh_gone"]))
                  .isEmpty());
  // The renamed records are found under the new names' keys.
  EXPECT_EQ(listed(u8("肝脏肿瘤"), "Liver Tumors"),
            (QStringList{"mesh_cn", "mesh_later", "mesh_us"}));

  // Group 04 keeps its keys as written: the comma stays.
  const typMeshNames hcc{u8("肝细胞癌"), u8("肝细胞性肝癌"), "Carcinoma, Hepatocellular",
                         "Hepatocellular Carcinoma"};
  EXPECT_EQ(renameMeshInRecord(no["mesh_hcc"], hcc), MeshRename::Renamed);
  EXPECT_EQ(fields(no["mesh_hcc"], "650"), " 2$aHepatocellular Carcinoma$xtherapy");
  EXPECT_EQ(renameMeshInRecord(no["mesh_cn"], hcc), MeshRename::Renamed);
  EXPECT_EQ(fields(no["mesh_cn"], "606"), u8("  $a肝脏肿瘤$x诊断/  $a肝细胞性肝癌"));
}

// Both thesaurus tables take the new names for every row of the heading,
// or neither does.
TEST_P(SubjectsDb, TheThesaurusTakesBothNamesOrNeither) {
  const QString names = "SELECT cn || '/' || en FROM mesh_tree WHERE id = 'D008113' UNION ALL "
                        "SELECT cn || '/' || en FROM mesh_subject WHERE id = 'D008113'";
  ASSERT_EQ(intRenameMeshThesaurus("D008113", u8("肝脏肿瘤"), "Liver Tumors"), 0);
  EXPECT_EQ(column(names), QStringList(4, u8("肝脏肿瘤/Liver Tumors")));
  typMeshHeading h;
  ASSERT_EQ(intReadMeshHeading("D006528", 0, h), 0);
  EXPECT_EQ(treeLines(h).filter(u8("肝脏肿瘤|Liver Tumors|D008113")).size(), 3);

  refuse("mesh_tree", "UPDATE");
  EXPECT_EQ(intRenameMeshThesaurus("D008113", u8("新名"), "New"), -1);
  EXPECT_FALSE(g_strErrText.isEmpty());
  EXPECT_EQ(column(names), QStringList(4, u8("肝脏肿瘤/Liver Tumors")));
}

// The headings of a class number come from its longest leading part that
// has some, in one statement; items of the list are taken as they stand.
TEST_P(SubjectsDb, ClassNumbersAreShortenedInOneStatement) {
  QString matched;
  QStringList headings;
  ASSERT_EQ(intSubjectsOfClassNo("R735.71", &matched, headings), 0);
  EXPECT_EQ(matched, "R735.7");
  EXPECT_EQ(headings, (QStringList{u8("肝癌"), u8("肝肿瘤")}));
  ASSERT_EQ(intSubjectsOfClassNo("TN9134", &matched, headings), 0);
  EXPECT_EQ(matched, "TN91");
  ASSERT_EQ(intSubjectsOfClassNo("XX99", &matched, headings), 0);
  EXPECT_TRUE(matched.isEmpty());
  EXPECT_TRUE(headings.isEmpty());
  // Longer than the column: its first 50 characters and shorter.
  ASSERT_EQ(intSubjectsOfClassNo("TP311.13" + QString(80, u'9'), &matched, headings), 0);
  EXPECT_EQ(matched, "TP311.13");

  QVector<typSubjectRow> rows;
  ASSERT_EQ(intLookupSubjects("TP311.13| R73|XX99||TP3", 0, rows), 0);
  QStringList lines;
  for (const typSubjectRow &r : rows) lines << r.strSource + u'|' + r.strItem;
  EXPECT_EQ(lines, (QStringList{u8("TP311.13|数据库系统"), u8("TP3|计算技术、计算机技术")}));
  ASSERT_EQ(intLookupSubjects(u8("肝"), 1, rows), 0);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].strSource + u'|' + rows[0].strItem, u8("肝|R735.7"));
  ASSERT_EQ(intLookupSubjects(u8("技术"), 1, rows), 0);
  lines.clear();
  for (const typSubjectRow &r : rows) lines << r.strSource + u'|' + r.strItem;
  EXPECT_EQ(lines, (QStringList{u8("技术|TN91"), u8("|TP3")}));

  qint64 changed = -1;
  EXPECT_EQ(intAddSubject("TN91", u8("通信技术")), -1);
  EXPECT_NE(g_strErrText.indexOf("PK_SUBJECT"), -1) << g_strErrText.toStdString();
  ASSERT_EQ(intChangeSubject("TN91", u8("通信技术"), u8("通信"), &changed), 0);
  EXPECT_EQ(changed, 1);
  ASSERT_EQ(intChangeSubject("TN91", u8("通信技术"), u8("通信"), &changed), 0);
  EXPECT_EQ(changed, 0);
  ASSERT_EQ(intDeleteSubject("TN91", u8("通信"), &changed), 0);
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(column("SELECT cont FROM subject WHERE cls_no = 'TN91'").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, SubjectsDb,
                         testing::Combine(testing::Values(Backend::SQLite, Backend::PostgreSQL),
                                          testing::Bool()));

// The rename of one field: only $a subfields whose whole value is the old
// name, and only when the first $a is.
TEST(MeshField, OnlyWholeOldNamesChange) {
  const auto f = [](const char *s) {
    return QString::fromUtf8(s).replace(u'$', QChar(MarcSubfieldDelim));
  };
  struct Case {
    const char *field, *after;
    bool changed;
  } cases[] = {
      {" 2$aLiver Neoplasms$xdiagnosis", " 2$aLiver Tumors$xdiagnosis", true},
      {" 2$aLiver Neoplasms$aLiver Neoplasms, Experimental",
       " 2$aLiver Tumors$aLiver Neoplasms, Experimental", true},
      {" 2$aLiver Neoplasms$zChina$aLiver Neoplasms", " 2$aLiver Tumors$zChina$aLiver Tumors",
       true},
      {" 2$2mesh$aLiver Neoplasms", " 2$2mesh$aLiver Tumors", true},
      {" 2$aHeart$aLiver Neoplasms", " 2$aHeart$aLiver Neoplasms", false},
      {" 2$aliver neoplasms", " 2$aliver neoplasms", false},
      {" 2$aLiver Neoplasms ", " 2$aLiver Neoplasms ", false},
      {" 2$xLiver Neoplasms", " 2$xLiver Neoplasms", false},
      {"", "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.field);
    bool changed = !c.changed;
    EXPECT_EQ(strRenameMeshField(f(c.field), "Liver Neoplasms", "Liver Tumors", &changed),
              f(c.after));
    EXPECT_EQ(changed, c.changed);
  }
  bool changed = true;
  EXPECT_EQ(strRenameMeshField(f(" 2$a"), "", "X", &changed), f(" 2$a"));
  EXPECT_FALSE(changed);
}

}  // namespace
