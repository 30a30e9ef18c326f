// The record window's uploads on both backends: over Z39.50 against the
// scripted server (accepted, refused, "简编" retried, answered without
// "提交成功", silent, gone), the record's bytes as the server received
// them, the checks before anything is sent, the time-outs; and to the
// national union catalogue against the loopback HTTP fixture (the four
// modes' bodies, the signature by the server's date, the replies, the
// failures), with nothing secret left in the daily log.

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QTest>

#include "common/sitesettings.h"
#include "marc/iso2709.h"
#include "marc/marcload.h"
#include "marc/marcxml.h"
#include "recordwindow/editor/savefixture.h"
#include "remote/core/upload.h"
#include "remote/frmnlcuploadselect.h"
#include "remote/z39download.h"
#include "remote/z39upload.h"
#include "support/httpfixture.h"
#include "support/whenmodal.h"
#include "support/z39peers.h"
#include "support/z39servers.h"

using namespace savetest;
using orvelt::test::HttpFixture;
using orvelt::test::ScriptedZ39Server;
using orvelt::test::waitUntil;
namespace z39 = orvelt::z39;

namespace {

// SetUp writes this word to the site file and the expected signatures are computed with it, so
// both sides must use this one constant.
const QString kSignWord = QStringLiteral("abcdefghijklmnopqrstu");

// Reply texts go into the server's script as the hex of their UTF-8 bytes. Script lines are split
// by line breaks and spaces, so plain text with either would break the command.
QString hex(const QString &text) {
  return ScriptedZ39Server::hex(text.toUtf8());
}

// A book that passes the check as it stands (its title's pinyin given).
marctest::Fields bookFields() {
  // The order of the fields matters: cases drop or replace them by position, 010 as the first and
  // 200 as the fourth. A field inserted ahead of them would silently change what those cases test.
  return {{"010", "  $a7-5013-0001-1"},
          {"100", k100},
          {"101", "0 $achi"},
          {"200", QString::fromUtf8("1 $a题名$ATi ming$f责任者")},
          {"210", QString::fromUtf8("  $a北京$c书局$d2001")}};
}

// Drives a real record window against two loopback peers. A case scripts a peer, opens a record
// with book(), runs upload() and then compares four places: the messages asked, the grid, the
// database tables and what the peer received. m_no ties these together, since it names the record
// that book() stored last.
class UploadTest : public SaveDb {
 protected:
  // Both peers live as long as the suite, so the SQLite and the PostgreSQL runs share them. A
  // failed start is recorded without stopping the run; the Z39.50 cases check server->port()
  // first, and that assertion ends them early.
  static void SetUpTestSuite() {
    server = new ScriptedZ39Server;
    if (!server->start()) ADD_FAILURE() << server->error().toStdString();
    http = new HttpFixture;
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
    delete http;
    http = nullptr;
  }
  void SetUp() override {
    SaveDb::SetUp();
    // A fatal assertion in the base's SetUp only returns from that function, so without this test
    // the set-up would go on without its database.
    if (HasFatalFailure()) return;
    // 2024 is the right the upload itself asks for; a case below takes it away and expects a
    // refusal.
    g_arrRights = checktest::codeTable({"2001", "2003", "2004", "2006", "2024"});
    orvelt::remote::installZ39Download();
    orvelt::remote::installZ39Upload();
    orvelt::settings().set("CALIS_delay", 2);
    orvelt::settings().set("CalisCheck", 1);
    // With "1" the save before an upload also audits, taking a record from status 3 to 4. Cases
    // that want the ordinary save set "0".
    orvelt::settings().set("BM_AutoAudit", "1");
    // The part after the comma comes back as library=0100000000 in the note of the update. The row
    // has to be changed before the parameters are loaded on the next line, or the old value would
    // be used.
    run("UPDATE sys_comm_para SET sys_para_value='654321,0100000000' WHERE sys_para_code='14'");
    ASSERT_EQ(intLoadMsgAndSysPara(), 0);
    // The peers outlive a single case, so what they heard earlier is dropped here; the counts of
    // updates and requests below rely on it.
    server->clearLog();
    http->clear();
    setSignWord(kSignWord);
    // The fields the cases add, besides the save's own rules.
    QStringList rules = checktest::lines(kSaveRulesCn);
    rules << u8("049,馆藏信息,Holdings,01,_,_,a01,b01,")
          << u8("091,统一编号,Union number,01,_,_,a01,b01,") << u8("099,本地信息,Local,01,_,_,a01,")
          << u8("910,本地馆藏,Local,01,_,_,a01,");
    checktest::loadRules(0, rules);
  }
  // CFG/Site.ini's NlcSignWord, the file's other keys kept.
  static void setSignWord(const QString &word) {
    // Rewrites the site file in place: reads the lines, leaves out the old NlcSignWord and blank
    // ones, and appends the new word. An empty word leaves the key present with no value, which
    // the last test uses to get an upload refused.
    QFile site(strSiteIniPath());
    ASSERT_TRUE(site.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QByteArray &l : site.readAll().split('\n'))
      if (!l.startsWith("NlcSignWord") && !l.trimmed().isEmpty())
        lines << QString::fromLatin1(l.trimmed());
    // The file must be closed first, because QFile refuses to open a file that is already open.
    site.close();
    lines << "NlcSignWord=" + word;
    ASSERT_TRUE(site.open(QIODevice::WriteOnly | QIODevice::Truncate));
    site.write(gbk::encode(lines.join("\r\n") + "\r\n"));
  }
  void TearDown() override {
    // The choosers set by the cases capture local variables of the test body by reference, and
    // those are gone by now. An empty function brings the real dialog back for the next case.
    orvelt::remote::setNlcModeChooser({});
    SaveDb::TearDown();
  }

  // The parts are host, port, database, user, password and, after the @, the tag that takes the
  // control number. The password is a fixed word so that the log checks can search for it.
  static QString z39Param(quint16 port, const QString &db = "CALIS") {
    return QString("127.0.0.1/%1/%2/u1/secret1/@091").arg(port).arg(db);
  }
  // The third part holds both UCS and 049, which sends the upload to the national union catalogue
  // instead of Z39.50. It is also sent as LIBRARY in the request body.
  static QString nlcParam(quint16 port) {
    return QString("127.0.0.1/%1/UCS049/cat1/pw1secret/@091").arg(port);
  }
  // A catalogue record in the editor, stored with the status.
  frmMarcBrowse *book(const QString &status = "3", marctest::Fields f = {},
                      const QString &type = "C") {
    // An empty field list stands for the default book, so a record without fields cannot be asked
    // for here.
    if (f.empty()) f = bookFields();
    // Every call stores a new record and moves m_no to it. A loop that calls book() for each case
    // therefore starts with no booked rows, although the tables keep those of the earlier cases.
    m_no = store(0, status, f, type);
    addCallNo(m_no, "I247/" + m_no.right(3));
    return editing({catalogueEntry(m_no)});
  }
  bool upload(frmMarcBrowse *w, const QString &param, int ms = 10000) {
    // Upload_CALIS can return while the exchange is still running, so the end is read from
    // m_bUploading. True means that the upload finished within ms, not that it succeeded: a
    // refusal before sending ends the same way.
    w->Upload_CALIS(param);
    return waitUntil([&] { return !w->m_bUploading; }, ms);
  }
  static bool uploadEnabled(frmMarcBrowse *w) {
    return w->tbEditWindow->button("Upload")->isEnabled();
  }
  static int rowsOfTag(frmMarcBrowse *w, const QString &tag) {
    int n = 0;
    // Row 1 holds the leader and the fields follow it. The comparison adds 1 for a match and 0
    // otherwise.
    for (int r = 1; r < w->editGrid().rows(); ++r) n += w->editGrid().varGetGridTag(r) == tag;
    return n;
  }
  int booked(const char *table) const {
    // Counts the rows of the current record only. The table name goes into the statement as it is,
    // so pass one of the two upload tables as a literal.
    return count(QString("SELECT COUNT(*) FROM %1 WHERE marc_rec_no='%2'").arg(table, m_no));
  }
  // The field of the stored record.
  QString storedField(const QString &tag) const {
    // Reads the record back from the database rather than from the grid, so a match proves that
    // the upload saved it. The result starts with the two indicators, and its subfields are marked
    // by U+001F, not by the grid's display delimiter.
    typMarcRecord r = GetMarcFromDB(m_no);
    // The search for a field goes on from a shared position, so it is rewound before looking for
    // the tag.
    subResetFieldCursor();
    return strGetNextField(r, tag);
  }
  // Everything the program home's logs hold.
  QString dailyLogs() const {
    QString all;
    QDirIterator it(home.path(), {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    // Gathers the logs of every subfolder into one text, so that a single search covers them
    // whichever part of the program wrote them.
    while (it.hasNext()) {
      QFile f(it.next());
      if (f.open(QIODevice::ReadOnly)) all += gbk::decode(f.readAll());
    }
    return all;
  }

  static ScriptedZ39Server *server;
  static HttpFixture *http;
  QString m_no;
};
ScriptedZ39Server *UploadTest::server = nullptr;
HttpFixture *UploadTest::http = nullptr;

TEST_P(UploadTest, AnAcceptedUploadWritesTheNumberBooksItAndSaves) {
  ASSERT_TRUE(server->port());
  server->setScript("update accept " + hex(u8("I0000012345提交成功")) + "\n");
  frmMarcBrowse *w = book();
  ASSERT_TRUE(w);
  // Two earlier control-number fields and an earlier failure.
  int after = 0;
  // Two old 091 fields are put in so that the count of 1 below shows both were replaced, not just
  // the first one found.
  w->editGrid().intInsertGridField(
      {"091", "  ", w->editGrid().displayDelimiter() + QString("aOLD1")}, after);
  after = 0;
  w->editGrid().intInsertGridField(
      {"091", "  ", w->editGrid().displayDelimiter() + QString("aOLD2")}, after);
  // A success must also remove the record's earlier failure, so one is booked here and
  // upload_err_lst is expected to be empty for it afterwards.
  run("INSERT INTO upload_err_lst (marc_rec_no, db_name, err_msg) VALUES ('" + m_no +
      "', 'CALIS', 'x')");
  clearWork();
  ASSERT_TRUE(upload(w, z39Param(server->port())));
  EXPECT_EQ(asked(), QStringList({u8("0000012345提交成功")})) << asked().join('|').toStdString();
  EXPECT_EQ(rowsOfTag(w, "091"), 1);
  const int row = w->editGrid().intFindGridRow("091");
  EXPECT_EQ(w->editGrid().strGetGridData(row),
            w->editGrid().displayDelimiter() + QString("a0000012345"));
  EXPECT_EQ(storedField("091"), "  " + QString(QChar(0x1F)) + "a0000012345");
  EXPECT_EQ(booked("upload_lst"), 1);
  EXPECT_EQ(booked("upload_err_lst"), 0);
  EXPECT_EQ(value("SELECT uni_marc_rec_no FROM upload_lst WHERE marc_rec_no='" + m_no + "'"),
            "0000012345");
  EXPECT_EQ(value("SELECT db_name FROM upload_lst"), "CALIS");
  EXPECT_EQ(value("SELECT wkr_no FROM upload_lst"), "0007");
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")
                  .match(value("SELECT upload_date FROM upload_lst"))
                  .hasMatch());
  EXPECT_TRUE(logs().contains("20015")) << logs().join(',').toStdString();
  EXPECT_TRUE(jobs().join(',').contains("215:0007")) << jobs().join(',').toStdString();
  // The number was written into the grid and then saved, so the window must not still count as
  // changed.
  EXPECT_FALSE(w->m_bModified);
  EXPECT_TRUE(uploadEnabled(w));
  EXPECT_EQ(w->m_strStatusText, QString());
  // What went: the init's login, the update with the library code, the
  // audited record's level and the record's bytes.
  const auto inits = server->heard("init");
  ASSERT_FALSE(inits.isEmpty());
  EXPECT_EQ(inits.last().value("user"), "u1");
  const auto updates = server->heard("update");
  ASSERT_EQ(updates.size(), 1);
  EXPECT_EQ(updates[0].value("db"), "CALIS");
  EXPECT_EQ(updates[0].value("note"), "kind=1;serial=0;level=X;check=1;library=0100000000");
  // This object identifier is the UNIMARC record syntax, used for CNMARC; USMARC records go out
  // with the one ending in 5.10.
  EXPECT_EQ(updates[0].value("syntax"), "1.2.840.10003.5.1");
  // One backend is enough for the picture, and a second run would overwrite the same file.
  if (GetParam() == Backend::SQLite) {
    // With ORVELT_SCREENSHOT_DIR set (under Xvfb) the window is kept.
    const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      w->window()->resize(1280, 800);
      // Lets the window handle the resize before it is grabbed; otherwise the picture could show
      // the old layout.
      QApplication::processEvents();
      w->window()->grab().save(dir + "/upload-accepted.png");
    }
  }
}

// The first update goes out at level X. A refusal that mentions 简编 makes the upload try once more
// at level J, and a second refusal of that kind ends it with nothing booked in either table. Other
// refusals are booked as errors, and an answer without the success words is shown but not booked.
TEST_P(UploadTest, RefusalsSimpleRecordsAndAnswersWithoutSuccess) {
  ASSERT_TRUE(server->port());
  struct Case {
    const char *name;
    QString script;
    QStringList said;
    int errorRows, doneRows;
    QStringList levels;  // the levels the server saw, in order
  };
  // The leading E is left out of the message to the user but kept in err_msg, so the two expected
  // texts differ by that letter.
  const QString refused = u8("E该记录已经存在");
  // "simple record twice" has one script line yet expects two updates, X and J: the server answers
  // the retry with the same line again.
  const Case cases[] = {
      {"refused", "update refuse 224 " + hex(refused) + "\n", {u8("该记录已经存在")}, 1, 0, {"X"}},
      {"simple record, then accepted",
       "update refuse 224 " + hex(u8("E简编记录请按J级上载")) + "\nupdate accept " +
           hex(u8("I0000099999提交成功")) + "\n",
       {u8("0000099999提交成功")},
       0,
       1,
       {"X", "J"}},
      {"simple record twice",
       "update refuse 224 " + hex(u8("E简编记录请按J级上载")) + "\n",
       {u8("Calis Marc Error E简编记录请按J级上载")},
       0,
       0,
       {"X", "J"}},
      {"answered without success",
       "update accept " + hex(u8("I已收到，待审核")) + "\n",
       {u8("已收到，待审核")},
       0,
       0,
       {"X"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server->setScript(c.script);
    server->clearLog();
    ScriptedPrompter::instance().clear();
    frmMarcBrowse *w = book();
    ASSERT_TRUE(w);
    ASSERT_TRUE(upload(w, z39Param(server->port())));
    EXPECT_EQ(asked(), c.said) << asked().join('|').toStdString();
    EXPECT_EQ(booked("upload_err_lst"), c.errorRows);
    EXPECT_EQ(booked("upload_lst"), c.doneRows);
    if (c.errorRows) {
      EXPECT_EQ(value("SELECT err_msg FROM upload_err_lst WHERE marc_rec_no='" + m_no + "'"),
                refused);
    }
    QStringList levels;
    // Takes the level out of the note. From "kind=1;serial=0;level=X;check=1;library=0100000000"
    // the first cut leaves "X;check=1;library=0100000000" and the second leaves "X".
    for (const auto &u : server->heard("update"))
      levels << QString::fromLatin1(u.value("note")).section("level=", 1).section(';', 0, 0);
    EXPECT_EQ(levels, c.levels);
    EXPECT_TRUE(uploadEnabled(w));
    // The default book has no 091, so one appears exactly when the upload was booked as done.
    EXPECT_EQ(rowsOfTag(w, "091"), c.doneRows);
  }
}

TEST_P(UploadTest, TheRecordGoesAsTheTablesSay) {
  ASSERT_TRUE(server->port());
  // This answer lacks the success words, so no number is written into the record afterwards. That
  // lets the test rebuild the sent record from the window's current one.
  server->setScript("update accept " + hex(u8("I收到")) + "\n");
  // The new type must be in the table before the codes are loaded on the next line. A record of
  // this type is expected to go out as kind=3.
  run("INSERT INTO doc_type_code VALUES ('13', '" + u8("日文图书") + "', '1', 6, '1')");
  ASSERT_EQ(intLoadBaseCodes(), 0);
  struct Case {
    const char *name;
    QString type;
    bool unicode;
    QString leaderIn;  // the grid's leader before the upload ("" as stored)
    QString docType;
    QString leaderEnd, syntax;
    int kind, serial;
  };
  // The leaders are given with the wrong ending on purpose. The first case comes in with 4500 in
  // positions 20 to 23 and must leave with "450 ", as CNMARC wants; the USMARC case goes the other
  // way. The serial is told by the s in position 7 of "00000nas0".
  const Case cases[] = {
      {"CNMARC in GBK", "C", false, "00000nam0 2200000   4500", "01", "450 ", "1.2.840.10003.5.1",
       1, 0},
      {"CNMARC in UTF-16", "C", true, "", "01", "450 ", "1.2.840.10003.5.1", 1, 0},
      {"a serial", "C", false, "00000nas0 2200000   450 ", "01", "450 ", "1.2.840.10003.5.1", 1, 1},
      {"a Japanese book", "C", false, "", "13", "450 ", "1.2.840.10003.5.1", 3, 0},
      {"USMARC", "U", false, "00000nam  2200000   450 ", "01", "4500", "1.2.840.10003.5.10", 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    orvelt::settings().set("CALIS_UNICODE", c.unicode ? 1 : 0);
    server->clearLog();
    ScriptedPrompter::instance().clear();
    marctest::Fields f;
    if (c.type == "U")
      f = {{"008", "010101s2001    cc            000 0 chi d"},
           {"245", u8("10$a中国古代史")},
           {"260", "  $aBeijing$bPress$c2001"}};
    frmMarcBrowse *w = book("3", f, c.type);
    ASSERT_TRUE(w);
    // The window has already loaded the record, so the type is changed both in the database and in
    // the window's copy to keep the two in step.
    run("UPDATE marc SET doc_type_code='" + c.docType + "' WHERE marc_rec_no='" + m_no + "'");
    w->m_typCurMarc.strDocType = c.docType;
    if (!c.leaderIn.isEmpty()) w->subSetGridData(1, c.leaderIn);
    ASSERT_TRUE(upload(w, z39Param(server->port())));
    ASSERT_EQ(server->heard("update").size(), 1) << asked().join('|').toStdString();
    const auto u = server->heard("update")[0];
    const QByteArray bytes = u.value("record");
    // Built after the upload, from the record as the upload left it, so the corrected leader is
    // part of the comparison.
    const QString sent = strBuildIso2709(w->m_typCurMarc);
    EXPECT_EQ(bytes, z39::uploadRecordBytes(sent, c.unicode));
    EXPECT_EQ(sent.mid(20, 4), c.leaderEnd);
    EXPECT_EQ(w->editGrid().strGetGridData(1).right(4), c.leaderEnd);
    EXPECT_EQ(u.value("syntax"), c.syntax.toLatin1());
    // The first two parts of the note are compared, for instance "kind=3;serial=0" for the
    // Japanese book.
    EXPECT_EQ(QString::fromLatin1(u.value("note")).section(';', 0, 1),
              QString("kind=%1;serial=%2").arg(c.kind).arg(c.serial));
    const QString title = c.type == "U" ? u8("中国古代史") : u8("题名");
    if (c.unicode) {
      // UTF-16 takes two bytes for each unit of the string. The first two bytes are the leader's
      // digit 0 followed by a zero byte, so the low byte comes first and no byte order mark
      // precedes it; the length 2 is given because the literal contains a null byte.
      EXPECT_EQ(bytes.size(), 2 * sent.size());
      EXPECT_EQ(bytes.left(2), QByteArray("0\0", 2));
      EXPECT_TRUE(bytes.contains(z39::uploadRecordBytes(title, true)));
    } else {
      EXPECT_EQ(bytes.size(), gbk::width(sent));
      EXPECT_TRUE(bytes.contains(gbk::encode(title)));
      // Each of these characters takes two bytes in GBK, so 题名 gives 4 and 中国古代史 gives 10. A
      // character replaced by a question mark would make the count too small.
      EXPECT_EQ(gbk::encode(title).size(), 2 * title.size());
    }
  }
  orvelt::settings().set("CALIS_UNICODE", 0);
  // A parameter with 049 but not UCS goes over Z39.50; with both, to the
  // national union catalogue.
  server->clearLog();
  http->on("POST", "/X", HttpFixture::Reply::text("<reply>ok</reply>"));
  frmMarcBrowse *w = book();
  ASSERT_TRUE(upload(w, z39Param(server->port(), "CALIS049")));
  EXPECT_EQ(server->heard("update").size(), 1);
  EXPECT_EQ(http->hits("/X"), 0);
  ASSERT_TRUE(upload(w, nlcParam(http->port())));
  EXPECT_EQ(http->hits("/X"), 1);
  // Still one: the second upload went to the HTTP fixture and did not reach the Z39.50 server as
  // well.
  EXPECT_EQ(server->heard("update").size(), 1);
}

TEST_P(UploadTest, BeforeSendingTheRightTheCheckTheSaveAndTheStatus) {
  ASSERT_TRUE(server->port());
  server->setScript("update accept " + hex(u8("I收到")) + "\n");
  struct Case {
    const char *name;
    QStringList rights;
    marctest::Fields fields;
    const char *status;
    const char *autoAudit;
    QStringList said;
    bool sent;
    const char *storedStatus;
  };
  marctest::Fields good = bookFields();
  marctest::Fields noTitle = good;
  // The fourth field is 200, the title; without it the check reports an error and nothing may be
  // sent.
  noTitle.erase(noTitle.begin() + 3);
  marctest::Fields badIsbn = good;
  // Only the check digit is wrong. For 7-5013-0001 the weighted sum is 70+45+0+7+18+0+0+0+2 = 142,
  // and 1 more makes 143, a multiple of 11, so the last digit must be 1 and 2 fails.
  badIsbn[0] = {"010", "  $a7-5013-0001-2"};
  marctest::Fields unfinished = good;
  unfinished.push_back({"099", "  $aab"});
  marctest::Fields badIsbnUnfinished = badIsbn;
  badIsbnUnfinished.push_back({"099", "  $aab"});
  const QStringList all = {"2001", "2003", "2004", "2006", "2024"};
  // Each row gives the rights, the record and the audit setting, then the messages in order,
  // whether an update may reach the server, and the status left in the database. A refused upload
  // must leave the status as it was; a sent one moves it from 3 to 4 only where the save audits.
  const Case cases[] = {
      {"no right 2024",
       {"2001", "2003", "2004", "2006"},
       good,
       "3",
       "1",
       {msg("ECM5042024")},
       false,
       "3"},
      {"check errors", all, noTitle, "3", "1", {msg("EBM002")}, false, "3"},
      // The warnings are said once: by the save that checks again before
      // an audit, else by the upload.
      {"check warnings only",
       all,
       badIsbn,
       "3",
       "1",
       {msg("EBM008"), u8("收到")},
       true,
       "4"},
      {"check warnings only, the ordinary save",
       all,
       badIsbnUnfinished,
       "3",
       "0",
       {msg("EBM008"), u8("收到")},
       true,
       "3"},
      {"not audited, 099 without bu: the ordinary save",
       all,
       unfinished,
       "3",
       "0",
       {u8("收到")},
       true,
       "3"},
      {"saved without copies", all, unfinished, "1", "0", {msg("EBM014")}, false, "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_arrRights = checktest::codeTable(c.rights);
    orvelt::settings().set("BM_AutoAudit", QString(c.autoAudit));
    server->clearLog();
    ScriptedPrompter::instance().clear();
    frmMarcBrowse *w = book(c.status, c.fields);
    ASSERT_TRUE(w);
    ASSERT_TRUE(upload(w, z39Param(server->port())));
    QStringList said = asked();
    // The check's own list is not a message box; what the save says of
    // the check before an audit is left aside.
    EXPECT_EQ(said, c.said) << said.join('|').toStdString();
    // Asks the server rather than the window, so a refusal that was announced but sent anyway
    // would be caught.
    EXPECT_EQ(!server->heard("update").isEmpty(), c.sent);
    EXPECT_EQ(head(m_no, "marc_use_flag"), c.storedStatus);
    EXPECT_TRUE(uploadEnabled(w));
    EXPECT_FALSE(w->m_bUploading);
  }
}

TEST_P(UploadTest, ASilentPeerTimesOutInEachPhaseAndTheNextUploadStartsAtOnce) {
  ASSERT_TRUE(server->port());
  orvelt::settings().set("CALIS_delay", 1);
  orvelt::test::SilentListener silent;
  struct Case {
    const char *name;
    quint16 port;
    QString script;
  };
  // One case for each point where the peer can fall silent: connecting, the init and the update.
  // The delayed init would answer after 10 seconds, well past the time-out.
  const Case cases[] = {
      {"no answer to the connection", silent.port(), {}},
      {"silent after the connection", server->port(), "delay init 10000\n"},
      {"silent after the update", server->port(), "update silent\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server->setScript(c.script);
    ScriptedPrompter::instance().clear();
    frmMarcBrowse *w = book();
    ASSERT_TRUE(w);
    QElapsedTimer t;
    t.start();
    // Called directly instead of through upload(), because the state during the exchange is
    // checked: the flag is set and the button disabled as soon as the call returns.
    w->Upload_CALIS(z39Param(c.port));
    EXPECT_TRUE(w->m_bUploading);
    EXPECT_FALSE(uploadEnabled(w));
    ASSERT_TRUE(waitUntil([&] { return !w->m_bUploading; }, 5000));
    // With the time-out set to 1, the upload has to end within 2.5 seconds in whichever phase it
    // hangs; this would fail if the phases' waiting times added up much further.
    EXPECT_LT(t.elapsed(), 2500);
    EXPECT_EQ(asked(), QStringList({u8("CALIS上载超时!")}));
    // The booked text lacks the CALIS prefix that the message box shows.
    EXPECT_EQ(value("SELECT err_msg FROM upload_err_lst WHERE marc_rec_no='" + m_no + "'"),
              u8("上载超时!"));
    EXPECT_TRUE(w->windowTitle().contains(u8("CALIS上载超时"))) << w->windowTitle().toStdString();
    EXPECT_TRUE(uploadEnabled(w));
    // The repeat is done for the first case alone. The loop variable is a reference, so its
    // address can be compared with that of the first element.
    if (&c != &cases[0]) continue;
    // Again at once: it starts.
    w->Upload_CALIS(z39Param(c.port));
    EXPECT_TRUE(w->m_bUploading);
    ASSERT_TRUE(waitUntil([&] { return !w->m_bUploading; }, 5000));
    // Failures add up as separate rows; a new one does not replace the last. A success is what
    // clears them.
    EXPECT_EQ(booked("upload_err_lst"), 2);
  }
  // A dropped connection during the update is a refusal, said and booked.
  server->setScript("update drop\n");
  ScriptedPrompter::instance().clear();
  frmMarcBrowse *w = book();
  ASSERT_TRUE(upload(w, z39Param(server->port())));
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].startsWith("Error")) << asked()[0].toStdString();
  EXPECT_EQ(booked("upload_err_lst"), 1);
  EXPECT_EQ(booked("upload_lst"), 0);
  // An address that names no target fails as a connection does.
  ScriptedPrompter::instance().clear();
  // The port is not a number. The same window and record are used as for the dropped connection,
  // which is why two failures are booked below.
  ASSERT_TRUE(upload(w, "127.0.0.1/x/CALIS/u1/secret1/@091"));
  ASSERT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].endsWith(u8("CALIS连接失败"))) << asked()[0].toStdString();
  EXPECT_EQ(booked("upload_err_lst"), 2);
  EXPECT_TRUE(uploadEnabled(w));
  const QString logs = dailyLogs();
  EXPECT_FALSE(logs.contains("secret1"));
  EXPECT_FALSE(logs.contains("u1/secret1"));
}

TEST_P(UploadTest, AFailingBookingIsReportedAndTheUploadStands) {
  ASSERT_TRUE(server->port());
  server->setScript("update accept " + hex(u8("I0000012345提交成功")) + "\n");
  frmMarcBrowse *w = book();
  ASSERT_TRUE(w);
  // Dropped after the record is stored and before the upload, so that the exchange succeeds and
  // only the booking can fail. The success message must still come first, then the database error.
  run("DROP TABLE upload_lst");
  ASSERT_TRUE(upload(w, z39Param(server->port())));
  const QStringList said = asked();
  ASSERT_GE(said.size(), 2) << said.join('|').toStdString();
  EXPECT_EQ(said[0], u8("0000012345提交成功"));
  EXPECT_EQ(said[1], u8("数据库操作失败，详细情况已写入日志文件。"));
  // The number stays in the record, which is saved; the log says why.
  EXPECT_EQ(storedField("091"), "  " + QString(QChar(0x1F)) + "a0000012345");
  EXPECT_TRUE(logs().contains("20015"));
  EXPECT_TRUE(dailyLogs().contains("upload_lst"));
  EXPECT_FALSE(dailyLogs().contains("secret1"));
  EXPECT_TRUE(uploadEnabled(w));
}

// --- the national union catalogue ---------------------------------------------

TEST_P(UploadTest, TheFourModesBodiesAndTheSignatureByTheServersDate) {
  http->on("POST", "/X", HttpFixture::Reply::text("<reply>ok</reply>"));
  marctest::Fields f = bookFields();
  f.push_back({"049", "  $aA1$bB1"});
  f.push_back({"049", "  $aA2$bB2"});
  f.push_back({"905", "  $aX$dI247/1"});
  f.push_back({"910", "  $aLocal"});
  int chooser = 0;
  QString mode;
  // Stands in for the dialog: it counts how often the choice is asked for and returns the mode of
  // the current case. It captures both variables by reference, so the loop can change the mode
  // without setting it again.
  orvelt::remote::setNlcModeChooser([&](frmMarcBrowse &) {
    ++chooser;
    return mode;
  });
  struct Case {
    const char *mode;
    bool holdings;
    const char *op, *action;
  };
  // The first letter tells what is sent, m the whole record and l the local fields; the second
  // gives the ACTION, N, U or D. Mode mn is reached without asking, when no 049 has a $b; the
  // other three come from the chooser.
  for (const Case &c :
       {Case{"mn", false, "update-doc-ucs", "N"}, Case{"mu", true, "update-doc-ucs", "U"},
        Case{"lu", true, "update-hol-ucs", "U"}, Case{"ld", true, "update-hol-ucs", "D"}}) {
    SCOPED_TRACE(c.mode);
    http->clear();
    http->on("POST", "/X", HttpFixture::Reply::text("<reply>ok</reply>"));
    chooser = 0;
    mode = c.mode;
    marctest::Fields g = f;
    // Both 049 fields with $b are taken out and one without it is added, which shows that the $b
    // decides and not the field's mere presence.
    if (!c.holdings) {
      g.erase(std::remove_if(g.begin(), g.end(), [](auto &x) { return x.first == "049"; }),
              g.end());
      g.push_back({"049", "  $aA3"});  // 049 without $b: no chooser
    }
    frmMarcBrowse *w = book("3", g);
    ASSERT_TRUE(w);
    ASSERT_TRUE(upload(w, nlcParam(http->port())));
    EXPECT_EQ(chooser, c.holdings ? 1 : 0);
    ASSERT_EQ(http->requests().size(), 1) << asked().join('|').toStdString();
    const auto req = http->requests()[0];
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/X");
    MarcXmlFaults faults;
    const QString xml = QString(c.mode).startsWith('m')
                            ? strBuildMarcXml(w->m_typCurMarc, faults)
                            : strMarcXmlLocalFields(w->m_typCurMarc, faults);
    // The date comes from the database through varGetSysValue, as the signature under test must
    // take it too.
    const QString sn = z39::strNlcSignature("cat1", kSignWord, varGetSysValue(1).toString());
    ASSERT_EQ(sn.size(), 32);
    // The whole body is compared, so the order of the parameters counts as well. The values are
    // passed in a single arg call, which replaces them in one pass; chained calls could take a
    // percent sign and digit inside the XML for a placeholder.
    const QString body =
        QString(
            "op=%1&LIBRARY=UCS049&CON_LNG=chi&USER_NAME=cat1&USER_PASSWORD="
            "pw1secret&ACTION=%2&XML_SCHEMA=MARCXML%3&SN=%4&XML_FULL_REQ=%5")
            .arg(c.op, c.action, QString(c.mode).startsWith('m') ? "&DOC_FORMAT=BK" : "", sn, xml);
    EXPECT_EQ(req.body, body.toUtf8());
    EXPECT_EQ(asked(), QStringList({u8("联编中心上载成功")}));
    EXPECT_EQ(booked("upload_lst"), 1);
    EXPECT_TRUE(uploadEnabled(w));
  }
  // The signature follows the database server's date, not the
  // workstation's: on PostgreSQL the server's zone moves its date.
  if (GetParam() == Backend::PostgreSQL) {
    QStringList sns;
    // The signs in these zone names are reversed: Etc/GMT-14 is 14 hours ahead of UTC and
    // Etc/GMT+12 is 12 hours behind. They lie 26 hours apart, so their dates differ at any moment
    // and the two signatures must differ too.
    for (const char *zone : {"Etc/GMT-14", "Etc/GMT+12"}) {
      run(QString("SET TIME ZONE '%1'").arg(zone));
      http->clear();
      http->on("POST", "/X", HttpFixture::Reply::text("<reply>ok</reply>"));
      mode = "lu";
      frmMarcBrowse *w = book("3", f);
      ASSERT_TRUE(upload(w, nlcParam(http->port())));
      ASSERT_EQ(http->requests().size(), 1);
      // Cuts the 32 characters that follow &SN= out of the body, leaving the XML behind them.
      const QString sent = QString::fromUtf8(http->requests()[0].body).section("&SN=", 1).left(32);
      EXPECT_EQ(sent, z39::strNlcSignature("cat1", kSignWord, varGetSysValue(1).toString()));
      sns << sent;
    }
    run("SET TIME ZONE DEFAULT");
    EXPECT_NE(sns[0], sns[1]);
  }
}

TEST_P(UploadTest, RepliesAsATable) {
  orvelt::remote::setNlcModeChooser([](frmMarcBrowse &) { return QString("lu"); });
  struct Case {
    const char *name;
    QByteArray reply;
    bool holdings;  // the record has a 049 $b: mode lu
    QStringList said;
    int doneRows, errorRows;
    QString field091;  // in the grid afterwards ("" none)
    QString uniNo;
  };
  const QString d = QString(QChar(0x1F));
  // An error element wins even when an olcc follows it. In mode mn an olcc replaces field 091, its
  // $$a and $$b becoming subfields and the $b value the booked number; after lu the old 091 stays.
  // An empty answer with status 200 counts as success, while unknown text is shown as an error
  // word for word.
  const Case cases[] = {
      {"an error",
       "<html><error>ISBN重复</error></html>",
       false,
       {u8("联编中心 错误ISBN重复")},
       0,
       1,
       {},
       {}},
      {"olcc after mn",
       "<olcc>$$aNLC$$b0012345678</olcc>",
       false,
       {u8("联编中心上载成功")},
       1,
       0,
       "  $aNLC$b0012345678",
       "0012345678"},
      {"olcc after lu",
       "<olcc>$$aNLC$$b0012345678</olcc>",
       true,
       {u8("联编中心上载成功")},
       1,
       0,
       "OLD",
       {}},
      {"error and olcc",
       "<error>bad</error><olcc>$$b1</olcc>",
       false,
       {u8("联编中心 错误bad")},
       0,
       1,
       {},
       {}},
      {"ok", "<reply>ok</reply>", false, {u8("联编中心上载成功")}, 1, 0, {}, {}},
      {"an empty 200", "", false, {u8("联编中心上载成功")}, 1, 0, {}, {}},
      {"anything else",
       "<html>busy</html>",
       false,
       {u8("联编中心 错误<html>busy</html>")},
       0,
       1,
       {},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    http->clear();
    http->on("POST", "/X", HttpFixture::Reply::text(c.reply));
    ScriptedPrompter::instance().clear();
    marctest::Fields f = bookFields();
    f.erase(f.begin());
    // The old 091 is added after 210. Where a number comes back, the new field is expected in tag
    // order and the old one gone.
    f.push_back({"091", "  $aOLD"});
    if (c.holdings) f.push_back({"049", "  $aA1$bB1"});
    frmMarcBrowse *w = book("3", f);
    ASSERT_TRUE(w);
    ASSERT_TRUE(upload(w, nlcParam(http->port())));
    EXPECT_EQ(asked(), c.said) << asked().join('|').toStdString();
    EXPECT_EQ(booked("upload_lst"), c.doneRows);
    EXPECT_EQ(booked("upload_err_lst"), c.errorRows);
    const int row = w->editGrid().intFindGridRow("091");
    if (c.field091.isEmpty() || c.field091 == "OLD") {
      EXPECT_EQ(rowsOfTag(w, "091"), 1);
      EXPECT_TRUE(w->editGrid().strGetGridData(row).endsWith("aOLD"));
    } else {
      EXPECT_EQ(rowsOfTag(w, "091"), 1);
      QString want = c.field091;
      // The table writes subfields with a dollar sign; the grid uses its own delimiter. The first
      // two characters are the indicators, which the grid keeps apart from the data, so the two
      // are joined before comparing.
      want.replace('$', w->editGrid().displayDelimiter());
      EXPECT_EQ(w->editGrid().varGetGridInd(row) + w->editGrid().strGetGridData(row), want);
      EXPECT_EQ(value("SELECT uni_marc_rec_no FROM upload_lst WHERE marc_rec_no='" + m_no + "'"),
                c.uniNo);
      // In tag order.
      EXPECT_LT(w->editGrid().varGetGridTag(row - 1), "091");
      EXPECT_GT(w->editGrid().varGetGridTag(row + 1), "091");
    }
    EXPECT_TRUE(uploadEnabled(w));
  }
}

TEST_P(UploadTest, FailuresOfTheExchangeAreSaidAndBookedAndLeaveNoSecretInTheLog) {
  orvelt::settings().set("CALIS_delay", 1);
  struct Case {
    const char *name;
    HttpFixture::Reply reply;
    bool closedPort;
  };
  // The HTTP 500 case carries the body of a success, so the status alone must make it fail. The
  // truncated and reset cases stop after 5 bytes of that body, and the oversized one sends 2 << 20
  // bytes, that is 2097152.
  const Case cases[] = {
      {"refused connection", HttpFixture::Reply::text("x"), true},
      {"time-out", HttpFixture::Reply::never(), false},
      {"HTTP 500", HttpFixture::Reply::text("<reply>ok</reply>", 500), false},
      {"truncated", HttpFixture::Reply::truncated("<reply>ok</reply>", 5), false},
      {"reset mid-body", HttpFixture::Reply::reset("<reply>ok</reply>", 5), false},
      {"oversized", HttpFixture::Reply::oversized(2 << 20), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    http->clear();
    http->on("POST", "/X", c.reply);
    ScriptedPrompter::instance().clear();
    frmMarcBrowse *w = book();
    ASSERT_TRUE(w);
    // Nothing listens on a free port, so the connection is refused at once.
    const quint16 port = c.closedPort ? orvelt::test::freeLoopbackPort() : http->port();
    ASSERT_TRUE(upload(w, nlcParam(port), 15000));
    ASSERT_EQ(asked().size(), 1);
    EXPECT_TRUE(asked()[0].startsWith(u8("联编中心 错误"))) << asked()[0].toStdString();
    // Both broken transfers must be reported as incomplete data, so that the part received is not
    // judged as if it were the whole reply.
    if (QByteArray(c.name).contains("cut") || QByteArray(c.name).startsWith("truncated") ||
        QByteArray(c.name).startsWith("reset")) {
      EXPECT_EQ(asked()[0], u8("联编中心 错误返回数据不完整"));
    }
    EXPECT_EQ(booked("upload_err_lst"), 1);
    EXPECT_EQ(booked("upload_lst"), 0);
    EXPECT_TRUE(uploadEnabled(w));
  }
  // Read after all the failures, since error paths are where a request is most likely to be
  // logged. The three searches look for the password, for the form's password key, which would
  // betray a body logged whole, and for the start of the upload parameter.
  const QString logs = dailyLogs();
  EXPECT_FALSE(logs.contains("pw1secret"));
  EXPECT_FALSE(logs.contains("USER_PASSWORD"));
  EXPECT_FALSE(logs.contains("UCS049/cat1"));
}

TEST_P(UploadTest, TheChooserCancelledSavesAndSendsNothingAndASignatureItCannotMakeIsRefused) {
  http->on("POST", "/X", HttpFixture::Reply::text("<reply>ok</reply>"));
  marctest::Fields f = bookFields();
  f.push_back({"049", "  $aA1$bB1"});
  // The real chooser, answered by its keys: Esc cancels.
  orvelt::test::whenModalShown<frmNLCUploadSelect>([this](frmNLCUploadSelect *d) {
    EXPECT_TRUE(d->optUp[1]->isChecked());
    EXPECT_EQ(d->windowTitle(), u8("上载方式选择"));
    const QString dir = qEnvironmentVariable("ORVELT_SCREENSHOT_DIR");
    if (!dir.isEmpty() && GetParam() == Backend::SQLite)
      d->grab().save(dir + "/frmNLCUploadSelect.png");
    QTest::keyClick(d, Qt::Key_Escape);
  });
  frmMarcBrowse *w = book("3", f);
  ASSERT_TRUE(w);
  w->subSetGridData(1, w->editGrid().strGetGridData(1).left(20) + "4500");
  // Set by hand so that a save would show: saving clears the flag, and after the cancel it must
  // still be set.
  w->m_bModified = true;
  ASSERT_TRUE(upload(w, nlcParam(http->port())));
  EXPECT_EQ(http->requests().size(), 0);
  EXPECT_TRUE(w->m_bModified);  // not saved
  EXPECT_TRUE(uploadEnabled(w));
  // The real chooser, OK on 删除馆藏.
  orvelt::test::whenModalShown<frmNLCUploadSelect>([](frmNLCUploadSelect *d) {
    // The third option sends the record's holdings as a deletion, which the body shows as
    // ACTION=D.
    d->optUp[2]->setChecked(true);
    QTest::keyClick(d, Qt::Key_Return);
  });
  ASSERT_TRUE(upload(w, nlcParam(http->port())));
  ASSERT_EQ(http->requests().size(), 1);
  EXPECT_TRUE(http->requests()[0].body.contains("&ACTION=D&"));

  // A user name of two-byte characters cannot be signed; no word, none.
  http->clear();
  ScriptedPrompter::instance().clear();
  // The upload just before saved the record and cleared the flag, so it is set again to show that
  // the refusal does not save.
  w->m_bModified = true;
  ASSERT_TRUE(
      upload(w, QString("127.0.0.1/%1/UCS049/%2/pw/@091").arg(http->port()).arg(u8("编目"))));
  EXPECT_EQ(asked().size(), 1);
  EXPECT_TRUE(asked()[0].contains(u8("不能签名"))) << asked().join('|').toStdString();
  EXPECT_TRUE(w->m_bModified);
  setSignWord(QString());
  ScriptedPrompter::instance().clear();
  ASSERT_TRUE(upload(w, nlcParam(http->port())));
  // value(0) gives an empty text when no message came, so the check fails cleanly instead of
  // reading past the end of the list.
  EXPECT_TRUE(asked().value(0).contains("NlcSignWord")) << asked().join('|').toStdString();
  // The fixture was cleared before the first of these two refusals, so zero here covers both.
  EXPECT_EQ(http->requests().size(), 0);
  EXPECT_TRUE(w->m_bModified);
}

// Runs every case of the suite once on each backend, with the backend's name in the name of the
// test.
INSTANTIATE_TEST_SUITE_P(Backends, UploadTest,
                         testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
