/*
 * Fills the global tables that drive indexing, display and key normalisation. One function first
 * sets them all back to empty, then reads the groups and display items for each format, the title
 * fields, the abbreviation settings and the stop words. The first failed query ends the load, and
 * what was read before it stays in the globals.
 */
#include "marc/marcidxparam.h"

#include "common/db.h"
#include "common/dbstatement.h"
#include "common/errorreport.h"
#include "marc/baseparam.h"

using namespace Qt::StringLiterals;

std::array<QVector<typIdxGroup>, 4> g_arrIdxGroup;
std::array<QVector<typIdxGroup>, 4> g_arrDisplayItem;
short g_intIdxGroupMax = 0;
QStringList g_arrTitleFieldCN;
QStringList g_arrTitleFieldUS;
std::array<QString, 2> g_strAbbrevPattern;
std::array<QString, 2> g_strAbbrevGroups;
std::array<QString, 4> g_strStopWord;

namespace {

// Leaves the result in g_intDbRet as well, where it can still be read after the load has stopped.
int select(const DbStatement &st, typSelectResult &result) {
  g_intDbRet = LIB_DB_Select(st, result);
  return g_intDbRet;
}

// Both tables grow together in every format, so the single g_intIdxGroupMax bounds them all. Rows
// already loaded are kept.
void resizeTables(int rows) {
  for (auto *table : {&g_arrIdxGroup, &g_arrDisplayItem})
    for (auto &column : *table) column.resize(rows);
}

}  // namespace

int intInitMarcIdxParam() {
  // One empty row each, so that the closing empty row exists even when a query finds nothing.
  for (auto *table : {&g_arrIdxGroup, &g_arrDisplayItem})
    for (auto &column : *table) column = QVector<typIdxGroup>(1);
  g_intIdxGroupMax = 0;
  g_arrTitleFieldCN = g_arrTitleFieldUS = QStringList(1);
  g_strAbbrevPattern = {};
  g_strAbbrevGroups = {};
  g_strStopWord = {};

  typSelectResult rs;
  for (int use = 0; use < 2; ++use) {
    auto &table = use == 0 ? g_arrIdxGroup : g_arrDisplayItem;
    for (int format = 0; format < 4; ++format) {
      DbStatement st = DbStatement::sql(
          u"SELECT marc_idx_grp, marc_idx_grp_name, stopword_flag, marc_field "
          u"FROM marc_idx_para WHERE marc_type_id = ");
      st.text(QString::number(format)).append(u" AND use_type = ").text(QString::number(use));
      st.append(u" ORDER BY marc_idx_grp");
      if (select(st, rs) < 0) return -1;
      // The maximum only rises. Results of 5, 8 and 3 rows leave nine rows in every column, and
      // the third column is empty from row 3 on.
      if (rs.lngRecordCount > g_intIdxGroupMax) {
        g_intIdxGroupMax = static_cast<short>(rs.lngRecordCount);
        resizeTables(g_intIdxGroupMax + 1);
      }
      for (int i = 0; i < rs.lngRecordCount; ++i) {
        typIdxGroup &row = table[format][i];
        row.strGrp = orvelt::cataparam::fixedWidth(rs.text(0, i), 2);
        row.strName = rs.text(1, i);
        row.intStopWord = static_cast<short>(orvelt::cataparam::leadingNumber(rs.text(2, i)));
        row.strFields = rs.text(3, i);
      }
    }
  }

  for (int id = 0; id < 2; ++id) {
    DbStatement st = DbStatement::sql(u"SELECT marc_field FROM title_field WHERE marc_type_id = ");
    st.text(QString::number(id)).append(u" ORDER BY serial");
    if (select(st, rs) < 0) return -1;
    QStringList &list = id == 0 ? g_arrTitleFieldCN : g_arrTitleFieldUS;
    list = QStringList(rs.lngRecordCount + 1);
    for (int i = 0; i < rs.lngRecordCount; ++i) list[i] = rs.text(0, i);
  }

  for (int e = 0; e < 2; ++e) {
    DbStatement st = DbStatement::sql(
        u"SELECT marc_idx_grp, marc_field FROM marc_idx_para WHERE "
        u"use_type = ");
    // use_type 2 fills slot 0 and use_type 3 fills slot 1.
    st.text(QString::number(e + 2));
    if (select(st, rs) < 0) return -1;
    // The pattern is overwritten by each row, so the last one stays, while the group codes add up:
    // 07 and 08 give "07,08,".
    for (int i = 0; i < rs.lngRecordCount; ++i) {
      g_strAbbrevPattern[e] = rs.text(1, i);
      g_strAbbrevGroups[e] += rs.text(0, i) + u',';
    }
  }

  if (select(DbStatement::sql(u"SELECT stopword_cont, stopword_type FROM stopword ORDER BY "
                              u"stopword_type"),
             rs) < 0)
    return -1;
  // The loop below reads rows 0 to 3 without a check of its own.
  if (rs.lngRecordCount < 4) {
    LIB_WriteLogFile(
        u"intInitMarcIdxParam"_s,
        QString::fromUtf8("初始化MARC索引参数出错，请代码管理员检查marc_idx_para数据是否正确。"),
        0);
    return -1;
  }
  // A list gets its slot from its place in the stopword_type order, not from the type's value.
  for (int i = 0; i < 4; ++i) g_strStopWord[i] = rs.text(0, i);
  return 0;
}
