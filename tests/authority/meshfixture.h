/*
 * Fills the thesaurus tables from the text fixture, one INSERT per line. The letter in the first
 * column picks the table and the remaining columns are bound as text, in the order of that table's
 * column list.
 */
#pragma once
// The MeSH subset and the subject-table rows of
// tests/fixtures/authority/mesh.txt stored in the test database.

#include <gtest/gtest.h>

#include <QFile>

#include "common/db.h"
#include "common/dbstatement.h"

namespace authtest {

inline void loadMeshFixture() {
  const QString path = QStringLiteral(ORVELT_SOURCE_DIR "/tests/fixtures/authority/mesh.txt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  for (const QString &line : QString::fromUtf8(f.readAll()).split(u'\n')) {
    if (line.startsWith(u'#') || line.trimmed().isEmpty()) continue;
    const QStringList c = line.split(u'|');
    DbStatement st;
    if (c[0] == u"S")
      st = DbStatement::sql(u"INSERT INTO mesh_subject (id, cn, en, items, vice) VALUES (");
    else if (c[0] == u"T")
      st = DbStatement::sql(u"INSERT INTO mesh_tree (id, cn, en, tree) VALUES (");
    else if (c[0] == u"V")
      st = DbStatement::sql(u"INSERT INTO mesh_vice (value, cn, en) VALUES (");
    else
      st = DbStatement::sql(u"INSERT INTO subject (cls_no, cont) VALUES (");
    // Column 0 is the letter, so binding starts at 1: a V line needs three more columns.
    for (qsizetype i = 1; i < c.size(); ++i) {
      if (i > 1) st.append(u", ");
      st.text(c[i]);
    }
    st.append(u")");
    // A failed ASSERT leaves this function, not the calling SetUp.
    ASSERT_EQ(LIB_DB_Run(st), 0) << g_strErrText.toStdString() << " " << line.toStdString();
  }
}

}  // namespace authtest
