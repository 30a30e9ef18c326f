// Records added to a work space by a file of numbers and by search
// values, on SQLite and PostgreSQL: lines trimmed and skipped, a refused
// row reported and passed, Cancel keeping what went in; values and terms
// split as typed, terms in their key form, matched in one key or one data
// row, case kept only in the whole-text scope.

#include "workspacetest.h"

#include <QFile>
#include <QTemporaryDir>

#include "workspace/core/memberadders.h"

using namespace wstest;
namespace ws = orvelt::workspace;
using Scope = ws::ConditionScope;

namespace {

TEST(ConditionValues, LinesValuesAndTermsSplitAsTyped) {
  QStringList values;
  for (const QString &line : ws::conditionLines(u8("  中国+年鉴，南京+史 \r\n\r\n物理\n化学,\r")))
    values << ws::conditionValues(line);
  EXPECT_EQ(values, (QStringList{u8("中国+年鉴"), u8("南京+史"), u8("物理"), u8("化学")}));
  EXPECT_EQ(ws::conditionTerms(u8("中国+年鉴"), Scope::Title), (QStringList{u8("中国"), u8("年鉴")}));
  // Index scopes: the key form, upper case; the whole text: as typed.
  EXPECT_EQ(ws::conditionTerms(" physics + Lab", Scope::Author), (QStringList{"PHYSICS", "LAB"}));
  EXPECT_EQ(ws::conditionTerms(" physics + Lab", Scope::AllData),
            (QStringList{" physics ", " Lab"}));
  // Nothing left: no term at all.
  EXPECT_TRUE(ws::conditionTerms("+", Scope::Title).isEmpty());
  EXPECT_TRUE(ws::conditionTerms(" + ", Scope::Title).isEmpty());
  EXPECT_EQ(ws::conditionTerms(" + ", Scope::AllData), (QStringList{" ", " "}));
  // Cut to the key length in GBK bytes.
  EXPECT_EQ(ws::strTermKeyForm(QString(40, u'长')), QString(30, u'长'));
}

struct NumberHost : ws::NumberImportHost {
  void events() override {}
  bool cancelled() override { return cancel && cancel(); }
  void advance(int lines) override { advanced += lines; }
  std::function<bool()> cancel;
  int advanced = 0;
};

class MemberAdders : public WorkSpaceTest {
 protected:
  void SetUp() override {
    WorkSpaceTest::SetUp();
    if (HasFatalFailure()) return;
    workSpace(u8("目标"), kA, 0, "1");
  }
  QString file(const QByteArray &bytes) {
    const QString path = dir.filePath(QStringLiteral("f%1.txt").arg(++files));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  static QStringList members() {
    return cells(
        u8("SELECT marc_rec_no FROM workspace_detl WHERE cata_no = '目标' ORDER BY marc_rec_no"));
  }
  static void head(const QString &no) {
    sql(QStringLiteral("INSERT INTO marc (marc_rec_no) VALUES ('%1')").arg(no));
  }
  static void key(const QString &no, const char *group, const QString &content) {
    sql(QStringLiteral("INSERT INTO marc_idx (marc_rec_no, marc_idx_grp, marc_data_code, "
                       "marc_idx_cont) VALUES ('%1', '%2', '200a', %3)")
            .arg(no, QLatin1String(group), strSqlQuote(content)));
  }
  static void data(const QString &no, int serial, const QString &piece) {
    sql(QStringLiteral("INSERT INTO marc_data (marc_rec_no, data_serial, marc01) VALUES ('%1', "
                       "%2, %3)")
            .arg(no)
            .arg(serial)
            .arg(strSqlQuote(piece)));
  }
  static QStringList add(Scope scope, const QString &text) {
    sql(u8("DELETE FROM workspace_detl WHERE cata_no = '目标'"));
    for (const QString &line : ws::conditionLines(text))
      for (const QString &value : ws::conditionValues(line)) {
        qint64 added = 0;
        EXPECT_GE(ws::intAddMembersByCondition(u8("目标"), scope, value, &added), 0)
            << g_strErrText.toStdString();
      }
    return members();
  }

  QTemporaryDir dir;
  int files = 0;
};

TEST_P(MemberAdders, NumberListLinesAreTrimmedSkippedRefusedOrCancelled) {
  const QString path = file("  0000000001  \r\n\r\n   \r\n0000000002\r\nBAD\r\n0000000009\n");
  QString error;
  EXPECT_EQ(ws::intCountNumberLines(path, &error), 4);
  // A row the database refuses is reported, and the next line follows.
  fault("INSERT", "workspace_detl", "NEW.marc_rec_no = 'BAD'");
  NumberHost host;
  ws::NumberImportResult r = ws::importMarcNumbers(u8("目标"), path, host);
  clearFault();
  EXPECT_EQ(r.outcome, ws::NumberImportResult::Outcome::Done);
  EXPECT_EQ(r.inserted, 3);
  EXPECT_EQ(r.failed, 1);
  EXPECT_EQ(shownTexts().size(), 1);
  // Every line advances, the empty ones too; numbers are not looked up.
  EXPECT_EQ(host.advanced, 6);
  EXPECT_EQ(members(), (QStringList{"0000000001", "0000000002", "0000000009"}));

  // Cancel after the second number: the two stay.
  sql("DELETE FROM workspace_detl");
  host = NumberHost();
  host.cancel = [] { return count("SELECT count(*) FROM workspace_detl") >= 2; };
  r = ws::importMarcNumbers(u8("目标"), file("1\r\n2\r\n3\r\n4\r\n"), host);
  EXPECT_EQ(r.outcome, ws::NumberImportResult::Outcome::Cancelled);
  EXPECT_EQ(members(), (QStringList{"1", "2"}));

  EXPECT_EQ(ws::intCountNumberLines(dir.filePath("none.txt"), &error), -1);
  EXPECT_TRUE(error.contains("none.txt"));
  EXPECT_EQ(ws::importMarcNumbers(u8("目标"), dir.filePath("none.txt"), host).outcome,
            ws::NumberImportResult::Outcome::Unreadable);
}

TEST_P(MemberAdders, ValuesMatchEveryTermInOneKeyOrOneDataRow) {
  for (int i = 1; i <= 6; ++i) head(QStringLiteral("000000000%1").arg(i));
  key("0000000001", "02", u8("中国统计年鉴"));
  key("0000000002", "02", u8("南京地方史"));
  key("0000000003", "02", u8("大学物理"));
  // Both terms, but in two keys of the record: no match.
  key("0000000004", "02", u8("中国"));
  key("0000000004", "02", u8("年鉴汇编"));
  key("0000000005", "03", u8("物理学会"));
  key("0000000006", "02", "PHYSICS FOR ALL");
  data("0000000006", 0, "Physics for all");
  data("0000000005", 0, "physics");
  data("0000000005", 1, "lab");

  const QString typed = u8("中国+年鉴，南京+史\r\n物理");
  EXPECT_EQ(add(Scope::Title, typed), (QStringList{"0000000001", "0000000002", "0000000003"}));
  EXPECT_EQ(add(Scope::Author, typed), (QStringList{"0000000005"}));
  // Lower case meets the upper-case keys; the stored text keeps its case.
  EXPECT_EQ(add(Scope::Title, "physics"), (QStringList{"0000000006"}));
  EXPECT_EQ(add(Scope::AllData, "Physics"), (QStringList{"0000000006"}));
  EXPECT_EQ(add(Scope::AllData, "physics"), (QStringList{"0000000005"}));
  // Terms of one value in one data row.
  EXPECT_TRUE(add(Scope::AllData, "physics+lab").isEmpty());
  // A value with no term left is not run: it would take the whole group.
  qint64 added = -1;
  EXPECT_EQ(ws::intAddMembersByCondition(u8("目标"), Scope::Title, " + ", &added), 1);
  EXPECT_EQ(added, 0);
  EXPECT_TRUE(members().isEmpty());
  // A record already a member is added again; readers take each once.
  add(Scope::Title, "physics,all");
  EXPECT_EQ(members(), (QStringList{"0000000006", "0000000006"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, MemberAdders,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
