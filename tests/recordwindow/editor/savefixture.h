#pragma once
// A record window over a suite database for the save tests: field rules
// the records pass, the worker's rights, a fixed server clock, records
// stored with the status, cataloguer, copies and call numbers a case wants,
// the frmPubYear answered, and what the save wrote read back.

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "checkfixture.h"
#include "common/locations.h"
#include "common/rights.h"
#include "common/settingsregistry.h"
#include "common/u8.h"
#include "marc/marcidxparam.h"
#include "platform/dbconnection.h"
#include "recordwindow/editor/frmpubyear.h"
#include "recordwindow/editor/pinyinfields.h"
#include "recordwindow/recordwindowtest.h"

namespace savetest {

using namespace rwtest;
using orvelt::editor::FirstFieldRow;
using orvelt::editor::LeaderRow;

inline constexpr const char *kToday = "2024-05-06";
inline const QString k100 = QStringLiteral("  $a20240101d2024    em y0chiy0110    ea");

// Rules every record of these tests passes: the stamps, pinyin subfields
// and the fields the cases write.
inline const char *const kSaveRulesCn[] = {
    "001,记录标识号,Record identifier,10,,,",
    "005,处理时间,Version,10,,,",
    "010,国际标准书号,ISBN,01,_,_,a01,",
    "100,通用处理数据,General processing data,10,_,_,a10,",
    "101,作品语种,Language,01,_01,_,a11,",
    "200,题名与责任说明,Title,11,_01,_,a11,A11,f01,",
    "210,出版发行,Publication,01,_,_,a11,c11,d01,",
    "701,个人名称,Personal name,01,_,_01,a10,A10,",
    "801,记录来源,Record source,01,_,_0123,a01,b01,c01,",
    "905,馆藏信息,Holdings,01,_,_,a01,d01,",
};
inline const char *const kSaveRulesUs[] = {
    "001,控制号,Control number,10,,,",
    "005,处理时间,Version,10,,,",
    "008,定长数据元素,Fixed-length data elements,10,,,",
    "245,题名说明,Title statement,10,01,0123456789,a10,c00,",
    "260,出版发行,Publication,01,_,_,a01,b01,c01,",
};
inline const char *const kSaveRulesCnAuthority[] = {
    "001,记录标识号,Record identifier,10,,,",
    "005,处理时间,Version,00,,,",
    "200,个人名称标目,Heading,11,_,_01,a10,",
};

class SaveDb : public WindowDbTest {
 public:
  // A bibliographic record of the fields a case needs.
  static marctest::Fields fields(const QString &year = QStringLiteral("2001"),
                                 const QString &title = QString::fromUtf8("题名")) {
    return {{"100", k100},
            {"101", "0 $achi"},
            {"200", "1 $a" + title + QString::fromUtf8("$f责任者")},
            {"210", QString::fromUtf8("  $a北京$c书局$d") + year}};
  }

 protected:
  void SetUp() override {
    WindowDbTest::SetUp();
    if (HasFatalFailure()) return;
    m_rules = std::make_unique<Rules>();
    g_arrRights = checktest::codeTable({"2001", "2003", "2004", "2006"});
    g_strCatalogLevel = "2";
    orvelt::settings().set(QStringLiteral("MarcCheck"), 1);
    orvelt::settings().set(QStringLiteral("AutoSort"), 0);
    orvelt::editor::subClearPinyinRows();
    // The pinyin of the titles the cases use, and nothing polyphonic.
    run("DELETE FROM word_lst");
    run("DELETE FROM pytable");
    for (const char *r : {"题:ti", "名:ming", "责:ze", "任:ren", "者:zhe", "新:xin", "改:gai",
                          "王:wang", "五:wu", "书:shu"}) {
      const QStringList p = QString::fromUtf8(r).split(u':');
      run("INSERT INTO pytable (hz, py, counts) VALUES (" + strSqlQuote(p[0]) + "," +
          strSqlQuote(p[1]) + ",1)");
    }
    m_watcher = new QTimer;
    QObject::connect(m_watcher, &QTimer::timeout, [this] { watchPubYear(); });
    m_watcher->start(5);
  }
  void TearDown() override {
    delete m_watcher;
    m_rules.reset();
    g_arrRights = {};
    g_arrUserLocation = {};
    orvelt::editor::subClearPinyinRows();
    WindowDbTest::TearDown();
  }

  static void run(const QString &sql) {
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << " " << g_strErrText.toStdString();
  }

  // One text of the database, "" when there is no row.
  static QString value(const QString &sql) {
    orvelt::db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(sql, r)) << sql.toStdString();
    return r.rows.isEmpty() ? QString() : r.rows[0][0].toString();
  }
  static int count(const QString &sql) { return value(sql).toInt(); }
  static QString head(const QString &no, const char *column) {
    return value(QStringLiteral("SELECT %1 FROM marc WHERE marc_rec_no = '%2'")
                     .arg(QLatin1String(column), no));
  }
  // The log types and jobs written, in the order written.
  static QStringList logs() {
    orvelt::db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query("SELECT log_type FROM log_detl", r));
    QStringList out;
    for (const auto &row : r.rows) out << row[0].toString();
    return out;
  }
  static QStringList jobs() {
    orvelt::db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(
        "SELECT job_type, wkr_no_f, kind FROM wkr_job_qty ORDER BY job_type", r));
    QStringList out;
    for (const auto &row : r.rows)
      out << row[0].toString() + u':' + row[1].toString() + u':' + row[2].toString();
    return out;
  }
  static void clearWork() {
    run("DELETE FROM log_detl");
    run("DELETE FROM wkr_job_qty");
  }

  // Stores a catalogue (0), pool (1) or authority (2) record and gives it
  // the head a case wants; its number.
  static QString store(int kind, const QString &status, const marctest::Fields &f = fields(),
                       const QString &type = QStringLiteral("C"),
                       const QString &cataOper = QStringLiteral("0001"),
                       const QString &cataDate = QStringLiteral("2020-01-01"),
                       const QString &level = QStringLiteral("1")) {
    typMarcRecord r = marctest::record(f, 0, type);
    r.intKind = kind;
    r.strDocType = kind == 2 ? QStringLiteral("00") : QStringLiteral("01");
    r.strUseFlag = status;
    EXPECT_EQ(intSaveMarc(r, 0), 0) << g_strErrText.toStdString();
    if (kind == 0)
      run(QStringLiteral("UPDATE marc SET cata_oper = '%1', cata_date = '%2', catalog_level = "
                         "'%3', pub_year = 'OLD', create_oper = '0001', create_date = "
                         "'2019-01-01' WHERE marc_rec_no = '%4'")
              .arg(cataOper, cataDate, level, r.strMarcNo));
    return r.strMarcNo;
  }
  static void addCopy(const QString &no, const QString &prop, const QString &location = "A01") {
    run(QStringLiteral("INSERT INTO indi_acct (marc_rec_no, prop_no, location, dis_location) "
                       "VALUES ('%1', '%2', '%3', '%3')")
            .arg(no, prop, location));
  }
  static void addCallNo(const QString &no, const QString &callNo) {
    run(QStringLiteral("INSERT INTO call_no_lst (call_no, cls_id, marc_rec_no) VALUES ('%1', '1', "
                       "'%2')")
            .arg(callNo, no));
  }

  // A window editing the entries, shown from the first, on the fixed clock.
  frmMarcBrowse *editing(const QVector<typMarcRecord> &entries,
                         const QString &title = QString::fromUtf8("【MARC】书目数据")) {
    frmMarcBrowse *w = open(entries, 0, title);
    if (!w) return nullptr;
    if (w->m_iEditMode != 1) w->MARC_BROWSE_Edit();
    setClock(w, QString::fromLatin1(kToday) + "12:00:00");
    ScriptedPrompter::instance().clear();
    return w;
  }
  static void setClock(frmMarcBrowse *w, const QString &dateTime) {
    w->editGrid().setStampSource({[dateTime] { return dateTime; }, [] { return QString("0007"); },
                                  [] { return QString("654321"); }});
  }
  static typMarcRecord catalogueEntry(const QString &no) { return numberOnly(MarcKindBiblio, no); }

  // What frmPubYear is answered with, and how often it was shown.
  enum class YearAnswer { Ignore, Edit };
  YearAnswer yearAnswer = YearAnswer::Ignore;
  int pubYearShown = 0;
  std::function<void()> whilePubYearShown;

  // The messages asked, their texts as the message table gives them.
  static QString msg(const char *code) { return strGetMsgText(QString::fromLatin1(code)); }

 private:
  struct Rules {
    checktest::RulesScope base;
    Rules() {
      checktest::loadRules(0, checktest::lines(kSaveRulesCn));
      checktest::loadRules(1, checktest::lines(kSaveRulesUs));
      checktest::loadRules(2, checktest::lines(kSaveRulesCnAuthority));
    }
  };
  void watchPubYear() {
    auto *d = qobject_cast<frmPubYear *>(QApplication::activeModalWidget());
    if (!d || !d->isVisible()) return;
    ++pubYearShown;
    if (whilePubYearShown) whilePubYearShown();
    (yearAnswer == YearAnswer::Edit ? d->cmdMarc : d->cmdNoYear)->click();
  }
  std::unique_ptr<Rules> m_rules;
  QTimer *m_watcher = nullptr;
};

}  // namespace savetest
