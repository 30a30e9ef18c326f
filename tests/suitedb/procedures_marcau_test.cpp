// The authority-link procedures, called as the record window writes them,
// and the whole-record delete that takes a record's links with it, on
// SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include "common/db.h"
#include "common/environment.h"
#include "platform/dbconnection.h"
#include "support/testdb.h"
#include "support/testenv.h"

#include <memory>

using orvelt::test::Backend;
using namespace orvelt;

namespace {

class MarcAuProcedures : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    for (const char *no : {"0000000001", "0000000002"})
      ASSERT_EQ(LIB_DB_Execute(QStringLiteral("INSERT INTO marc (marc_rec_no, marc_type) VALUES "
                                              "('%1', 'C')")
                                   .arg(QLatin1String(no))),
                0)
          << g_strErrText.toStdString();
  }
  void TearDown() override { db.reset(); }

  static int call(const char *text) { return LIB_DB_CallProc(QString::fromUtf8(text)); }
  // The links in the order they were written: record|authority|field.
  static QStringList links() {
    db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(
        QStringLiteral("SELECT marc_rec_no, au_marc_rec_no, field FROM marc_au ORDER BY "
                       "link_serial"),
        r));
    QStringList out;
    for (const auto &row : r.rows) {
      QStringList cells;
      for (const QVariant &v : row) cells << (v.isNull() ? QStringLiteral("~") : v.toString());
      out << cells.join(u'|');
    }
    return out;
  }

  test::TempHome home;
  std::unique_ptr<test::TestDatabase> db;
};

TEST_P(MarcAuProcedures, LinksAreWrittenInOrderAndOncePerAuthority) {
  ASSERT_EQ(call("insert_marc_au 'A9','0000000001','701'"), 0) << g_strErrText.toStdString();
  ASSERT_EQ(call("insert_marc_au 'A2','0000000002','606'"), 0);
  ASSERT_EQ(call("insert_marc_au 'A5','0000000001','702'"), 0);
  // The same authority again, for another field: the first link stays.
  ASSERT_EQ(call("insert_marc_au 'A9','0000000001','711'"), 0);
  EXPECT_EQ(links(), (QStringList{"0000000001|A9|701", "0000000002|A2|606", "0000000001|A5|702"}));

  // A link without its authority record is refused and stores nothing.
  EXPECT_EQ(call("insert_marc_au '','0000000001','701'"), -1);
  EXPECT_TRUE(g_strErrText.startsWith("ORA-01400")) << g_strErrText.toStdString();

  ASSERT_EQ(call("delete01_marc_au '0000000001'"), 0);
  EXPECT_EQ(links(), QStringList{"0000000002|A2|606"});
  // Written again after the delete: behind the link that stayed.
  ASSERT_EQ(call("insert_marc_au 'A9','0000000001','701'"), 0);
  EXPECT_EQ(links(), (QStringList{"0000000002|A2|606", "0000000001|A9|701"}));
}

TEST_P(MarcAuProcedures, TheWholeRecordDeleteTakesItsLinks) {
  ASSERT_EQ(call("insert_marc_au 'A1','0000000001','701'"), 0);
  ASSERT_EQ(call("insert_marc_au 'A1','0000000002','701'"), 0);
  ASSERT_EQ(call("BM_DeleteWholeMarc '0000000001'"), 0) << g_strErrText.toStdString();
  EXPECT_EQ(links(), QStringList{"0000000002|A1|701"});
}

INSTANTIATE_TEST_SUITE_P(Backends, MarcAuProcedures,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
