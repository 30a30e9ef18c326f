// A batch of record saves under one prompter scope: failing records raise one
// collected message at the end, and the good ones are stored.

#include <gtest/gtest.h>

#include "common/db.h"
#include "common/session.h"
#include "marc/marcidxparam.h"
#include "marc/marcload.h"
#include "marc/marcsave.h"
#include "marcfixture.h"
#include "platform/prompter.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

using namespace orvelt::test;
using namespace marctest;

namespace {

class MarcBatch : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok());
    ASSERT_EQ(intInitMarcIdxParam(), 0);
    g_strWorkerNo = "0007";
    g_strCatalogLevel = "2";
    ScriptedPrompter::instance().clear();
  }
  void TearDown() override { ScriptedPrompter::instance().clear(); }
  TestDatabase db{GetParam()};
};

// The 330 field takes abstractUnits units in all: two indicators, two for $a and one terminator
// leave abstractUnits - 5 letters. So 10000 gives 9995 letters, one unit more than the 9999 a
// field may hold.
typMarcRecord bookRecord(const QString &title, int abstractUnits) {
  typMarcRecord r = record({{"101", "0 $achi"},
                            {"200", "1 $a" + title},
                            {"330", "  $a" + QString(abstractUnits - 5, u'a')}});
  r.intKind = MarcKindBiblio;
  r.strMarcType = "C";
  r.strDocType = "01";
  r.strUseFlag = "1";
  return r;
}

}  // namespace

TEST_P(MarcBatch, AThousandFailingRecordsRaiseOneCollectedMessage) {
  auto &p = ScriptedPrompter::instance();
  QStringList saved;
  int failed = 0;
  {
    orvelt::PromptScope scope(QString::fromUtf8("批量保存"));
    // The good indexes are 0, 334, 668 and 1002, which leaves exactly 1000 of the 1004 saves to
    // fail.
    for (int i = 0; i < 1004; ++i) {
      // Every 334th record is a good one; the others carry an abstract
      // field too long for ISO 2709.
      const bool good = i % 334 == 0;
      typMarcRecord r = bookRecord(QStringLiteral("Title %1").arg(i), good ? 200 : 10000);
      // bookRecord sets no record number, so strMarcNo is read only after a successful save.
      if (intSaveMarc(r, 0) == 0)
        saved << r.strMarcNo;
      else
        ++failed;
    }
    // While the scope is open, failures are counted but nothing is asked; the summary comes when
    // the block closes it.
    EXPECT_TRUE(p.asked.isEmpty());
    EXPECT_EQ(scope.count(), 1000);
  }
  EXPECT_EQ(failed, 1000);
  ASSERT_EQ(saved.size(), 4);
  // The size must hold before p.asked[0] is read.
  ASSERT_EQ(p.asked.size(), 1);
  const orvelt::PromptRequest &summary = p.asked[0].request;
  EXPECT_EQ(summary.title, QString::fromUtf8("批量保存"));
  EXPECT_EQ(summary.icon, orvelt::PromptIcon::Error);
  EXPECT_EQ(summary.text,
            QString::fromUtf8("处理过程中共有 1000 条提示：\n"
                              "字段330的长度超过9999字节，记录不能保存！（1000 次）"));
  for (const QString &no : saved) {
    // Starting at -1 makes a load that leaves the result unset fail the check.
    int result = -1;
    const typMarcRecord back = GetMarcFromDB(no, &result);
    EXPECT_EQ(result, 0) << no.toStdString();
    // Subfield reads go on from a shared cursor, so without the reset the next record would be
    // searched from where the last search stopped.
    subResetFieldCursor();
    EXPECT_TRUE(strGetNextSubField(back, "200a").startsWith("Title ")) << no.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, MarcBatch, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);
