// A new work space filled from a MARC file, on SQLite and PostgreSQL,
// through a scripted host: how lines and terminators count, the records
// stored as new ones with their member rows, workload and logs, the import
// log, the ends (file, Stop, Cancel at SBM003, a failed member row) and the
// files that cannot be opened.

#include "workspacetest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "marc/iso2709.h"
#include "marc/marccodec.h"
#include "marc/marcload.h"
#include "support/eightbitrecords.h"
#include "workspace/core/marcfilefill.h"

using namespace wstest;
namespace ws = orvelt::workspace;
using Outcome = ws::MarcFillResult::Outcome;

namespace {

struct Host : ws::MarcFillHost {
  void events() override { ++eventCalls; }
  bool stopped() override { return stop && stop(); }
  void progress(const QString &line) override { lines << line; }
  bool goOnAfterBadRecord() override {
    ++questions;
    return questions != cancelAt;
  }
  bool goOnAsGbk(const QString &sample) override {
    samples << sample;
    return asGbk;
  }
  void summary(const QString &text, bool whole) override {
    summaries << text;
    wholes << whole;
  }
  void openLog(const QString &path) override { opened << path; }
  std::function<bool()> stop;
  bool asGbk = true;
  QStringList samples;
  int cancelAt = -1;
  int questions = 0;
  int eventCalls = 0;
  QStringList lines, summaries, opened;
  QList<bool> wholes;
};

// The tests put the record terminators where the case wants them.
QString withoutTerminator(QString iso) {
  if (iso.endsWith(QChar(MarcRecordEnd))) iso.chop(1);
  return iso;
}

// A CNMARC or USMARC record of a title, as ISO 2709 text in GBK widths.
QString recordText(const QString &title, const QString &type = QStringLiteral("C"),
                   const QString &f001 = QString()) {
  marctest::Fields f;
  if (!f001.isEmpty()) f.push_back({"001", f001});
  if (type == u"C") {
    f.push_back({"010", "  $a7-5013-0001-1"});
    f.push_back({"200", "1 $a" + title + u8("$f王五")});
    f.push_back({"101", "0 $achi"});
  } else {
    f.push_back({"008", "850101s1985    enk           000 0 fre d"});
    f.push_back({"245", "10$a" + title});
    f.push_back({"100", "1 $aSmith"});
  }
  return withoutTerminator(strBuildIso2709(marctest::record(f, 0, type)));
}

QByteArray gbkLine(const QStringList &records, const QString &after = QString()) {
  QByteArray out;
  for (const QString &r : records) out += gbk::encode(r) + '\x1D';
  return out + gbk::encode(after) + "\r\n";
}

// A record of a title in UTF-16 widths, as ISO 2709 text.
QString utf16Record(const QString &title) {
  typMarcRecord r = marctest::record({{"200", "1 $a" + title}, {"101", "0 $achi"}}, -1, "C");
  orvelt::marc::MarcCodecOptions o;
  o.units = orvelt::marc::MarcUnits::Utf16;
  orvelt::marc::MarcBuilt b;
  EXPECT_TRUE(orvelt::marc::blnBuildMarcRows(r.strLeader, orvelt::marc::marcRowsFromRecord(r), o, b));
  return b.isoText();
}

// A UTF-16 record that holds together field by field, each field within
// ISO 2709's 9999 and each start within its 99999, yet whose whole runs
// past 99999: it is read, and its GBK widths, barely fewer, do not fit a
// record either.
QString oversizedUtf16Record() {
  const QString field = QStringLiteral("1 \x1F" "a") + QString(4800, u8("汉").at(0)) +
                        QChar(MarcFieldEnd);
  const int fields = 11;
  const qsizetype length = 2 * field.size();
  QString directory;
  for (int i = 0; i < fields; ++i)
    directory += QStringLiteral("200%1%2")
                     .arg(length, 4, 10, QChar(u'0'))
                     .arg(i * length, 5, 10, QChar(u'0'));
  directory += QChar(MarcFieldEnd);
  const QString leader =
      QStringLiteral("99999nam0 22%1   450 ").arg(2 * (24 + directory.size()), 5, 10, QChar(u'0'));
  return leader + directory + field.repeated(fields) + QChar(MarcRecordEnd);
}

// Records in UTF-16 units, one a line, as a UTF-16 stream file holds them.
QByteArray utf16Lines(const QStringList &records) {
  QByteArray out("\xFF\xFE", 2);
  for (const QString &record : records) {
    const QString line = record + QStringLiteral("\r\n");
    out += QByteArray(reinterpret_cast<const char *>(line.utf16()), line.size() * 2);
  }
  return out;
}

// The records of these titles in a UTF-16 file.
QByteArray utf16File(const QStringList &titles) {
  QStringList records;
  for (const QString &t : titles) records << utf16Record(t);
  return utf16Lines(records);
}

// A file whose reading fails after its first `good` bytes, as a file on a
// failing disk or a dropped network share does.
class FailingFile final : public QIODevice {
 public:
  FailingFile(QByteArray bytes, qint64 good) : m_bytes(std::move(bytes)), m_good(good) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char *data, qint64 max) override {
    if (m_pos >= m_good) {
      setErrorString(QString::fromUtf8("输入/输出错误"));
      return -1;
    }
    const qint64 n = std::min(max, m_good - m_pos);
    memcpy(data, m_bytes.constData() + m_pos, size_t(n));
    m_pos += n;
    return n;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

 private:
  QByteArray m_bytes;
  qint64 m_good;
  qint64 m_pos = 0;
};

class MarcFill : public WorkSpaceTest {
 protected:
  QString file(const QByteArray &bytes, const char *name = "in.iso") {
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  ws::MarcFillResult run(const QString &path, bool unicode = false, const QString &type = "C",
                         const QString &name = u8("导入")) {
    ws::MarcFillRequest r;
    r.name = name;
    r.fileName = path;
    r.unicode = unicode;
    r.marcType = type;
    r.docType = QStringLiteral("01");
    r.useFlag = QStringLiteral("3");
    return ws::intCreateByMarcFile(r, host);
  }
  static QStringList members(const QString &name) {
    return cells(QStringLiteral("SELECT marc_rec_no FROM workspace_detl WHERE cata_no = %1 "
                                "ORDER BY marc_rec_no")
                     .arg(strSqlQuote(name)));
  }
  static QString logText(const QString &path, bool unicode = false) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<none>");
    QByteArray b = f.readAll();
    if (!unicode) return gbk::decode(b);
    if (b.startsWith("\xFF\xFE")) b.remove(0, 2);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData()), b.size() / 2);
  }
  QString summaryOf(int n, const QString &log) const {
    return u8("创建成功，导入 %1 条MARC 。日志文件").arg(n) + QDir::toNativeSeparators(log);
  }

  QTemporaryDir dir;
  Host host;
};

TEST_P(MarcFill, LinesAndTerminatorsCountAndEachRecordBecomesANewMember) {
  QByteArray bytes;
  bytes += gbkLine({recordText(u8("甲")), recordText(u8("乙"))});            // two on a line
  bytes += gbkLine({QString(), recordText(u8("不算"))});                     // starts with 0x1D
  bytes += "\r\n";                                                           // empty line
  bytes += gbkLine({recordText(u8("丙"), "C", "0000099999")}, u8("尾巴"));   // 001 given; a tail
  bytes += gbk::encode(recordText(u8("无终止符"))) + "\r\n";                 // no terminator
  const ws::MarcFillResult r = run(file(bytes));
  ASSERT_EQ(r.outcome, Outcome::Done) << g_strErrText.toStdString();
  EXPECT_EQ(r.found, 4);
  EXPECT_EQ(r.imported, 3);
  EXPECT_EQ(host.questions, 0);

  const QStringList nos = members(u8("导入"));
  ASSERT_EQ(nos.size(), 3);
  QStringList titles;
  for (const QString &no : nos) {
    SCOPED_TRACE(no.toStdString());
    const typMarcRecord m = GetMarcFromDB(no);
    subResetFieldCursor();
    EXPECT_EQ(strGetNextField(m, "001"), no);  // a new number, whatever 001 held
    subResetFieldCursor();
    titles << strGetNextSubField(m, "200a");
    EXPECT_EQ(m.strUseFlag, "3");
    EXPECT_EQ(m.strDocType, "01");
    EXPECT_EQ(m.strMarcType, "C");
  }
  EXPECT_EQ(titles, (QStringList{u8("甲"), u8("乙"), u8("丙")}));
  EXPECT_NE(nos.last(), "0000099999");
  EXPECT_EQ(jobTitles("203"), 3);
  EXPECT_EQ(logRows("20003").size(), 3);
  QStringList joined;
  for (const QString &no : nos) joined << no + u8("|导入|~");
  EXPECT_EQ(logRows("20024"), joined);
  EXPECT_EQ(logRows("20021"), QStringList{u8("~|导入|~")});
  // The log search joins every row with its type: none of these is left out.
  EXPECT_EQ(cells("SELECT b.log_name, count(*) FROM log_detl a, log_type b WHERE a.log_type = "
                  "b.log_type GROUP BY b.log_name ORDER BY b.log_name"),
            (QStringList{u8("书目套录|3"), u8("工作区新建|1"), u8("工作区记录转入|3")}));

  // The log: named by the day and the name, the start line only.
  const QString expectedLog = QDir(varGetSysValue(15).toString())
                                  .filePath(QDate::currentDate().toString("yyyy-MM-dd") +
                                            u8("导入.log"));
  EXPECT_EQ(r.logPath, expectedLog);
  const QStringList logLines = logText(r.logPath).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(logLines.size(), 1);
  EXPECT_TRUE(logLines[0].startsWith(u8("日志  "))) << logLines[0].toStdString();
  EXPECT_TRUE(logLines[0].endsWith(u8(" 导入") + dir.filePath("in.iso") + u8("文件")));
  EXPECT_EQ(host.summaries, QStringList{summaryOf(3, r.logPath)});
  EXPECT_EQ(host.opened, QStringList{r.logPath});
  EXPECT_EQ(host.lines.last(), u8("正在导入第4条记录，已导入 3 条MARC "));
}

TEST_P(MarcFill, BadRecordsAskAndAreLoggedAndCancelOrStopEndWithTheSummary) {
  // A UTF-16 file read as GBK: each record a bad piece.
  ws::MarcFillResult r = run(file(utf16File({u8("一"), u8("二"), u8("三")})));
  ASSERT_EQ(r.outcome, Outcome::Done);
  EXPECT_EQ(r.found, 3);
  EXPECT_EQ(r.imported, 0);
  EXPECT_EQ(host.questions, 3);
  EXPECT_EQ(logText(r.logPath).count(u8("marc错误|")), 3);
  EXPECT_EQ(host.summaries, QStringList{summaryOf(0, r.logPath)});
  EXPECT_TRUE(members(u8("导入")).isEmpty());
  EXPECT_EQ(workSpaceRows().size(), 1);  // the work space stays, empty

  // Cancel at the second question ends the import as Stop does.
  host = Host();
  host.cancelAt = 2;
  QByteArray bytes = gbkLine({recordText(u8("好一"))}) + gbkLine({QStringLiteral("00099bad")}) +
                     gbkLine({recordText(u8("好二"))}) + gbkLine({QStringLiteral("bad again")}) +
                     gbkLine({recordText(u8("好三"))});
  r = run(file(bytes, "cancel.iso"), false, "C", u8("取消"));
  EXPECT_EQ(r.outcome, Outcome::Done);
  EXPECT_EQ(host.questions, 2);
  EXPECT_EQ(r.imported, 2);
  EXPECT_EQ(members(u8("取消")).size(), 2);
  EXPECT_EQ(host.summaries, QStringList{summaryOf(2, r.logPath)});
  EXPECT_EQ(host.opened, QStringList{r.logPath});

  // Stop after 3 of 10.
  host = Host();
  // Stop pressed once three are in.
  host.stop = [] { return count(u8("SELECT count(*) FROM workspace_detl WHERE cata_no = '停止'")) >= 3; };
  bytes.clear();
  for (int i = 0; i < 10; ++i) bytes += gbkLine({recordText(u8("第%1本").arg(i))});
  r = run(file(bytes, "ten.iso"), false, "C", u8("停止"));
  EXPECT_EQ(r.imported, 3);
  EXPECT_EQ(members(u8("停止")).size(), 3);
  EXPECT_EQ(host.summaries, QStringList{summaryOf(3, r.logPath)});
}

// A read error midway: what came before is imported, and the end says the
// file was cut short and how many records were taken, never "创建成功".
TEST_P(MarcFill, AFileThatFailsMidwaySaysItWasCutShortAndHowManyWereTaken) {
  const QByteArray bytes =
      gbkLine({recordText(u8("甲"))}) + gbkLine({recordText(u8("乙"))}) +
      gbkLine({recordText(u8("丙"))});
  // The third record is cut in the middle.
  FailingFile source(bytes, bytes.size() - 40);
  ws::MarcFillRequest req;
  req.name = u8("中断");
  req.fileName = dir.filePath("failing.iso");
  req.source = &source;
  req.docType = QStringLiteral("01");
  req.useFlag = QStringLiteral("3");
  const ws::MarcFillResult r = ws::intCreateByMarcFile(req, host);
  EXPECT_EQ(r.outcome, Outcome::Done);
  EXPECT_EQ(r.found, 2);
  EXPECT_EQ(r.imported, 2);
  EXPECT_EQ(members(u8("中断")).size(), 2);
  EXPECT_TRUE(r.readError.contains(u8("输入/输出错误"))) << r.readError.toStdString();
  ASSERT_EQ(host.summaries.size(), 1);
  EXPECT_EQ(host.wholes, QList<bool>{false});
  const QString &said = host.summaries[0];
  EXPECT_FALSE(said.contains(u8("创建成功"))) << said.toStdString();
  EXPECT_TRUE(said.startsWith(u8("MARC文件未能读完"))) << said.toStdString();
  EXPECT_TRUE(said.contains(u8("读到第 2 条记录，已导入 2 条MARC"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QDir::toNativeSeparators(req.fileName)));
  EXPECT_TRUE(logText(r.logPath).contains(u8("文件读取错误|")));
}

// Unicode records that cannot be rebuilt in GBK widths (a field twice as
// long there) are not imported, and are named together in the end's one
// message: no box per record.
TEST_P(MarcFill, UnicodeRecordsThatCannotBeRebuiltAreListedOnceAtTheEnd) {
  const QString tooLong = oversizedUtf16Record();
  typMarcRecord parsed;
  ASSERT_EQ(intParseIso2709(u8("U") + tooLong, parsed), 0) << strMarcLastError().toStdString();
  ScriptedPrompter::instance().asked.clear();
  const ws::MarcFillResult r = run(
      file(utf16Lines({utf16Record(u8("一")), tooLong, utf16Record(u8("三")), tooLong}), "u2.iso"),
      true);
  EXPECT_EQ(r.outcome, Outcome::Done);
  EXPECT_EQ(r.found, 4);
  EXPECT_EQ(r.imported, 2);
  EXPECT_EQ(r.unconverted.size(), 2);
  EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('|').toStdString();
  ASSERT_EQ(host.summaries.size(), 1);
  EXPECT_EQ(host.wholes, QList<bool>{true});
  const QStringList lines = host.summaries[0].split('\n');
  ASSERT_EQ(lines.size(), 4) << host.summaries[0].toStdString();
  EXPECT_EQ(lines[0], summaryOf(2, r.logPath));
  EXPECT_EQ(lines[1], u8("以下 2 条记录无法转换，未导入："));
  EXPECT_TRUE(lines[2].startsWith(u8("第2条："))) << lines[2].toStdString();
  EXPECT_TRUE(lines[3].startsWith(u8("第4条："))) << lines[3].toStdString();
}

TEST_P(MarcFill, Utf16AndUsmarcRecordsAreStoredInGbkWidthsWithTheirQuestionMarksRepaired) {
  // UTF-16: rebuilt in GBK widths; the log is UTF-16 too.
  ws::MarcFillResult r = run(file(utf16File({u8("统一码书")}), "u.iso"), true);
  ASSERT_EQ(r.imported, 1) << g_strErrText.toStdString();
  const typMarcRecord m = GetMarcFromDB(members(u8("导入")).value(0));
  EXPECT_EQ(m.intUnicode, 0);
  EXPECT_TRUE(blnMarcDirMatchesData(m));
  subResetFieldCursor();
  EXPECT_EQ(strGetNextSubField(m, "200a"), u8("统一码书"));
  QFile log(r.logPath);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.read(2) == QByteArray("\xFF\xFE", 2));

  // USMARC: a "?" that took the place of a double-byte character in 010
  // (the record does not parse as it stands) gets "+0" back; 020's gets
  // two blanks.
  QString text = withoutTerminator(strBuildIso2709(marctest::record(
      {{"008", "850101s1985    enk           000 0 eng d"},
       {"010", u8("  $a中12345")},
       {"020", u8("  $a国0-19-1")},
       {"245", "10$aOxford"}},
      0, "U")));
  text.replace(u8("中"), QStringLiteral("?")).replace(u8("国"), QStringLiteral("?"));
  host = Host();
  r = run(file(gbkLine({text}), "us.iso"), false, "U", u8("美国"));
  ASSERT_EQ(r.imported, 1) << host.questions;
  const typMarcRecord us = GetMarcFromDB(members(u8("美国")).value(0));
  subResetFieldCursor();
  EXPECT_EQ(strGetNextSubField(us, "010a"), "+012345");
  subResetFieldCursor();
  EXPECT_EQ(strGetNextSubField(us, "020a"), "  0-19-1");
  EXPECT_EQ(us.strMarcType, "U");
  EXPECT_EQ(us.strLangCode, "ENG");
}

// A USMARC file of Latin-1 filled as GBK would store changed letters:
// asked once, at its first record; Cancel stores none, OK reads on as GBK.
TEST_P(MarcFill, AnEightBitUsmarcFileReadAsGbkIsAskedAboutBeforeItsFirstRecordIsStored) {
  QByteArray bytes;
  for (int n = 1; n <= 3; ++n) bytes += eightbit::book(n, eightbit::kTitleLatin1) + "\r\n";
  const QString path = file(bytes, "latin1.iso");
  host.asGbk = false;
  ws::MarcFillResult r = run(path, false, "U", u8("拒绝"));
  EXPECT_EQ(r.outcome, Outcome::Done);
  ASSERT_EQ(host.samples.size(), 1);
  EXPECT_TRUE(host.samples[0].contains(gbk::decode(eightbit::kTitleLatin1)))
      << host.samples[0].toStdString();
  EXPECT_EQ(r.imported, 0);
  EXPECT_TRUE(members(u8("拒绝")).isEmpty());

  host = Host();
  r = run(path, false, "U", u8("照读"));
  EXPECT_EQ(host.samples.size(), 1);
  EXPECT_EQ(r.imported, 3);
  // CNMARC files and UTF-16 ones are not asked about.
  host = Host();
  r = run(file(gbkLine({recordText(u8("中文"))}), "cn.iso"), false, "C", u8("中文"));
  EXPECT_EQ(r.imported, 1);
  EXPECT_TRUE(host.samples.isEmpty());
}

TEST_P(MarcFill, FilesThatCannotBeOpenedCreateNothingAndAFailedMemberEndsTheImport) {
  // A file that is not there, a log that cannot be written: nothing made.
  ws::MarcFillResult r = run(dir.filePath("missing.iso"));
  EXPECT_EQ(r.outcome, Outcome::NotStarted);
  EXPECT_TRUE(r.refusal.startsWith(u8("E无法打开MARC文件"))) << r.refusal.toStdString();
  const QString logDir = varGetSysValue(15).toString();
  QDir().mkpath(logDir);
  const QString blocked = QDir(logDir).filePath(
      QDate::currentDate().toString("yyyy-MM-dd") + u8("目录.log"));
  ASSERT_TRUE(QDir().mkpath(blocked));  // a folder where the log would go
  r = run(file(gbkLine({recordText(u8("甲"))})), false, "C", u8("目录"));
  EXPECT_EQ(r.outcome, Outcome::NotStarted);
  EXPECT_TRUE(r.refusal.startsWith(u8("E无法写入日志文件"))) << r.refusal.toStdString();
  EXPECT_TRUE(workSpaceRows().isEmpty());
  EXPECT_TRUE(host.summaries.isEmpty());

  // A taken name: the database's refusal for the caller to report.
  workSpace(u8("已有"), kA, 0, "1");
  r = run(file(gbkLine({recordText(u8("甲"))})), false, "C", u8("已有"));
  EXPECT_EQ(r.outcome, Outcome::NotStarted);
  EXPECT_TRUE(r.refusal.isEmpty());
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 0);

  // A record the save refuses is logged and the next one follows.
  fault("INSERT", "marc_data", "NEW.marc01 LIKE '%" + u8("坏") + "%'");
  r = run(file(gbkLine({recordText(u8("坏书"))}) + gbkLine({recordText(u8("好书"))})), false, "C",
          u8("存不下"));
  clearFault();
  EXPECT_EQ(r.outcome, Outcome::Done);
  EXPECT_EQ(r.imported, 1);
  EXPECT_EQ(members(u8("存不下")).size(), 1);
  EXPECT_EQ(logText(r.logPath).count(u8("MARC 错误|题名：坏书|责任者：王五|Marc：")), 1);
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 1);
  sql("DELETE FROM workspace_detl");
  sql("DELETE FROM marc_idx");
  sql("DELETE FROM marc_data");
  sql("DELETE FROM marc");
  sql("DELETE FROM log_detl");
  host = Host();

  // The member row refused: its record goes with it, the import ends with
  // its summary.
  fault("INSERT", "workspace_detl");
  const QString path = file(gbkLine({recordText(u8("甲"))}) + gbkLine({recordText(u8("乙"))}));
  r = run(path, false, "C", u8("失败"));
  clearFault();
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_EQ(r.imported, 0);
  EXPECT_EQ(count("SELECT count(*) FROM marc"), 0);
  EXPECT_TRUE(logRows("20003").isEmpty());
  EXPECT_EQ(host.summaries, QStringList{summaryOf(0, r.logPath)});
  EXPECT_EQ(logText(r.logPath).count(u8("MARC 错误|题名：甲|责任者：王五|Marc：")), 1);
  EXPECT_FALSE(shownTexts().isEmpty());
}

TEST(MarcFillLogName, ControlAndPathCharactersBecomeUnderscores) {
  const struct {
    const char *name, *file;
  } cases[] = {{"普通", "2024-01-02普通.log"},
               {"a/b\\c", "2024-01-02a_b_c.log"},
               {"x\ty\x01z", "2024-01-02x_y_z.log"},
               {"..", "2024-01-02...log"}};
  for (const auto &c : cases)
    EXPECT_EQ(ws::strMarcFillLogName("2024-01-02", u8(c.name)), u8(c.file)) << c.name;
  EXPECT_EQ(ws::strMarcFillLogName("2024-01-02", QString(QChar(0)) + "n"), "2024-01-02_n.log");
}

INSTANTIATE_TEST_SUITE_P(Backends, MarcFill, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
