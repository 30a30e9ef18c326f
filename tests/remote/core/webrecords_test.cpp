// Records from the web without windows: the browser's MARC pages and
// capture rules, the data centre's request, hit list and record, the web
// server list file, and the ISBN search's request, answer and run rules.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "common/environment.h"
#include "common/u8.h"
#include "marc/iso2709.h"
#include "marc/marccodec.h"
#include "marc/marctextfile.h"
#include "platform/gbk.h"
#include "remote/core/datacentre.h"
#include "remote/core/isbnsearch.h"
#include "remote/core/webpages.h"
#include "remote/core/websites.h"
#include "support/readonlypath.h"
#include "support/testenv.h"

using namespace orvelt::remote;

namespace {

// A single character here, so an expected value has to start with QString(kSub) before text can be
// added to it.
const QChar kSub(MarcSubfieldDelim);

// ---------------------------------------------------------------------------
// The browser

TEST(WebPages, DetailPagesOfTheTwoLayoutsGiveTheirMarcPages) {
  struct Case {
    const char *what, *address, *text, *html, *marcPage;
  };
  // The address decides the layout, and the layout decides where the identifier is looked for: in
  // the page text for the first, in the HTML for the second. The first takes MONO and the ten
  // digits after it, so MONO2011000123456 gives MONO2011000123. The second takes the second
  // argument of OpenMarc without its blanks. With no identifier the first layout gives no address,
  // while the second still gives one with an empty rec_key. The last case holds both markers and
  // gives nothing, because its address fits neither layout.
  const Case cases[] = {
      {"layout 1", "http://opac.example/lib/dl/DetailView.php?x=1", "书名 MONO2011000123456 其他",
       "", "http://opac.example/lib/dl/MarcView.php?cn=MONO2011000123&dbList_selected=MONO"},
      {"layout 2", "https://kol.example:8080/search/web_search/search/detail_test.php?k=9", "",
       "<a href=\"JavaScript:OpenMarc(1, 123456 )\">MARC</a>",
       "https://kol.example:8080/search/web_search/search/MarcViewTotal.php?rec_key=123456"
       "&mat_class=1"},
      {"layout 2 without its marker", "http://k.example/search/web_search/search/detail_test.php",
       "", "<a href=\"x\">MARC</a>",
       "http://k.example/search/web_search/search/MarcViewTotal.php?rec_key=&mat_class=1"},
      {"an identifier cannot add a parameter", "http://k.example/search/web_search/search/detail_test.php",
       "", "JavaScript:OpenMarc(1,7&x=1)",
       "http://k.example/search/web_search/search/MarcViewTotal.php?rec_key=7%26x%3D1&mat_class=1"},
      {"layout 1 without MONO", "http://opac.example/dl/DetailView.php", "no identifier", "", ""},
      {"another page", "http://opac.example/index.php", "MONO123", "JavaScript:OpenMarc(1,2)", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(strBuildMarcPageUrl({u8(c.address), u8(c.text), u8(c.html)}), u8(c.marcPage))
        << c.what;
}

TEST(WebPages, TheCaptureFlagFollowsTheCommandsAndTheNextCompletedPage) {
  const WebPageState detail{"http://o.example/dl/DetailView.php", "MONO2011000123456", ""};
  const WebPageState other{"http://o.example/list.php", "some text", ""};
  // A first-layout address without an identifier, for which no MARC page can be built.
  const WebPageState bare{"http://o.example/dl/DetailView.php", "no id", ""};
  // One object runs through the whole test, so every step starts with the flag the step before it
  // left behind.
  MarcCapture c;
  // Capture on a page of neither layout: nothing, and the flag stays clear.
  MarcCapture::Step s = c.capture(other);
  EXPECT_TRUE(s.navigateTo.isEmpty());
  EXPECT_FALSE(s.handOver);
  EXPECT_FALSE(c.pending());
  // With no capture pending, a page that finishes loading is ordinary browsing and is not handed
  // over.
  EXPECT_FALSE(c.documentComplete());
  // Capture on a detail page: the MARC page, and the next completed page
  // is handed over whatever it is, once.
  s = c.capture(detail);
  EXPECT_FALSE(s.navigateTo.isEmpty());
  EXPECT_TRUE(c.pending());
  EXPECT_TRUE(c.documentComplete());
  // The call above used up the flag. If it stayed set, every page opened later would be handed
  // over as well.
  EXPECT_FALSE(c.documentComplete());
  // Paste on another page hands it over now and clears a pending capture.
  c.capture(detail);
  s = c.paste(other);
  EXPECT_TRUE(s.handOver);
  EXPECT_TRUE(s.navigateTo.isEmpty());
  // The page has already been handed over, so a flag left set would hand over the next page too.
  EXPECT_FALSE(c.pending());
  // Paste on a detail page goes through its MARC page.
  s = c.paste(detail);
  EXPECT_FALSE(s.handOver);
  // The page on show is not the MARC page yet: paste sends the browser there and leaves the flag
  // set, so that the handing over happens when that page completes.
  EXPECT_EQ(s.navigateTo, strBuildMarcPageUrl(detail));
  EXPECT_TRUE(c.pending());
  // A detail page without its identifier: capture does nothing, paste
  // hands the page over.
  c.capture(bare);
  // The paste above had left the flag set. A capture that finds no MARC page clears it and so does
  // not let an older request catch a later page.
  EXPECT_FALSE(c.pending());
  s = c.paste(bare);
  EXPECT_TRUE(s.handOver);
  EXPECT_FALSE(c.pending());
}

TEST(WebPages, OnlyWebAddressesAndTheBlankPageOpen) {
  struct Case {
    const char *typed, *opened;
  };
  const Case cases[] = {
      {"", "about:blank"},
      {"  about:blank ", "about:blank"},
      {"http://opac.example/a?b=1", "http://opac.example/a?b=1"},
      {"https://opac.example", "https://opac.example"},
      {"opac.example/x", "http://opac.example/x"},
      {"localhost:8080/opac", "http://localhost:8080/opac"},
      {"file:///etc/passwd", ""},
      {"/etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"JavaScript:alert(1)", ""},
      {"ftp://files.example/", ""},
      {"about:config", ""},
      {"data:text/html,<b>x</b>", ""},
  };
  for (const Case &c : cases) {
    const QUrl url = urlWebAddress(u8(c.typed));
    // A refused address is an invalid QUrl. Turning it into an empty string lets refusals and
    // accepted addresses share one comparison.
    EXPECT_EQ(url.isValid() ? url.toString() : QString(), u8(c.opened)) << c.typed;
  }
}

// ---------------------------------------------------------------------------
// The data centre

TEST(DataCentre, TheSearchAddressEncodesEveryValue) {
  const QString base = QStringLiteral("http://dc.example/ucat.php");
  struct Case {
    const char *type, *text;
    bool gbk;
    const char *address;
  };
  // The text is trimmed first, and a search for nothing gives no address, as does a search type
  // that is not accepted, here "21" and "". The encoding changes the bytes and so the address:
  // "中文" is six groups in UTF-8 and four in GBK.
  const Case cases[] = {
      {"02", "three words here", false,
       "http://dc.example/ucat.php?search_type=02&search_cont=three%20words%20here"},
      {"02", "  a b  ", false, "http://dc.example/ucat.php?search_type=02&search_cont=a%20b"},
      {"03", "A&B#C+D%E", false,
       "http://dc.example/ucat.php?search_type=03&search_cont=A%26B%23C%2BD%25E"},
      {"02", "中文", false, "http://dc.example/ucat.php?search_type=02&search_cont=%E4%B8%AD%E6%96%87"},
      {"02", "中文", true, "http://dc.example/ucat.php?search_type=02&search_cont=%D6%D0%CE%C4"},
      {"02", "   ", false, ""},
      {"21", "x", false, ""},
      {"", "x", false, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(strDataCentreSearchUrl(base, u8(c.type), u8(c.text), c.gbk), u8(c.address))
        << c.text;
  // The record number and the library both come from the centre's own list, and they are encoded
  // like typed text: a "&" inside the number would otherwise start a new parameter.
  EXPECT_EQ(strDataCentreRecordUrl("http://dc.example/get.php", "0001&x", "L 1", false),
            "http://dc.example/get.php?marc_no=0001%26x&lib_id=L%201");
}

TEST(DataCentre, OnlyAReplyWhoseFirstLineIsTheMarkerCounts) {
  struct Case {
    const char *reply;
    bool ok;
    const char *data;
  };
  // The marker has to fill the first line exactly: another case, a leading blank or a CR before
  // the LF makes it a foreign reply. The data starts after the first LF, and a reply that ends
  // with the marker is accepted with empty data.
  const Case cases[] = {
      {"[OrVelt]\nhttp://x/get\n5\n", true, "http://x/get\n5\n"},
      {"[OrVelt]", true, ""},
      {"[OrVelt]\n", true, ""},
      {"[OrVelt]\r\nhttp://x\n", false, ""},
      {"[orvelt]\nx", false, ""},
      {" [OrVelt]\nx", false, ""},
      {"<html>error</html>", false, ""},
  };
  for (const Case &c : cases) {
    QString data;
    EXPECT_EQ(blnDataCentreReply(u8(c.reply), data), c.ok) << c.reply;
    // Nothing is checked about the data of a refused reply, so a caller should look at the result
    // first.
    if (c.ok) {
      EXPECT_EQ(data, u8(c.data)) << c.reply;
    }
  }
}

// Builds a reply body: the record address, the number of values in a row, then one value a line.
// The number is filled in before the rows are added, so a "%" in a value stays as it is.
QString listReply(int n, const QStringList &rows) {
  return QStringLiteral("http://dc.example/get.php\n%1\n").arg(n) + rows.join(u'\n');
}

TEST(DataCentre, TheHitListTakesItsColumnsFromTheRows) {
  // N = 5, a title row and three hits.
  const QStringList rows{
      u8("馆代码"), u8("记录号"), u8("题名/责任者"), u8("出版"), u8("索书号"),
      "L1", "0001", u8("书一 / 作者一"), u8("北京：出版社，2001"), "I247.5/12",
      "L2", "0002", u8("书二 没有责任者"), "", u8("K825"),
      "L3", "0003", u8("书三/紧贴 / 作者 三 "), "x", "/A",
  };
  DataCentreList list;
  QString error;
  ASSERT_TRUE(blnParseDataCentreList(listReply(5, rows), list, error));
  EXPECT_EQ(list.strUrl, "http://dc.example/get.php");
  EXPECT_EQ(list.intFields, 5);
  // 20 values at 5 a row make 4 rows, and the first of them is the title row.
  ASSERT_EQ(list.hits(), 3);
  // Columns 1..N+2 (7 of them) and the row header's 0.
  EXPECT_EQ(list.rows[0].size(), 8);
  // The third value is split in two, so five values fill six columns. The title row is split like
  // the others, and its last entry is renamed, since the column shows the class and not the whole
  // call number.
  EXPECT_EQ(list.rows[0].mid(1, 6),
            (QStringList{u8("馆代码"), u8("记录号"), u8("题名"), u8("责任者"), u8("出版"),
                         u8("分类号")}));
  // The call number is cut at its slash: "I247.5/12" leaves "I247.5".
  EXPECT_EQ(list.rows[1].mid(1, 6), (QStringList{"L1", "0001", u8("书一"), u8("作者一"),
                                                 u8("北京：出版社，2001"), "I247.5"}));
  // Without a separator the whole value is the title and the author stays empty. The publisher of
  // this hit is an empty line, which has to count as a value: skipping it would shift everything
  // after it by one.
  EXPECT_EQ(list.rows[2].mid(1, 6),
            (QStringList{"L2", "0002", u8("书二 没有责任者"), "", "", "K825"}));
  // A slash parts title and author when it has blanks around it, so the one in "书三/紧贴" stays.
  // Blanks at the ends go, those inside stay. A call number that begins with the slash has an
  // empty class.
  EXPECT_EQ(list.rows[3].mid(1, 6), (QStringList{"L3", "0003", u8("书三/紧贴"), u8("作者 三"), "x", ""}));

  // Fields past the fifth change nothing; a reply cut inside a row gives
  // its missing fields empty.
  const QStringList seven{"T1", "T2", "T3", "T4", "T5", "T6", "T7",
                          "L1", "0001", "A / B", "P", "C/1", "six", "seven", "L2", "0002"};
  ASSERT_TRUE(blnParseDataCentreList(listReply(7, seven), list, error));
  ASSERT_EQ(list.hits(), 2);
  // 1 for the row header, 7 values and 2 more columns. The width follows the count in the reply.
  EXPECT_EQ(list.rows[1].size(), 10);
  EXPECT_EQ(list.rows[1].mid(1, 6), (QStringList{"L1", "0001", "A", "B", "P", "C"}));
  // The sixth and seventh values were read, which keeps the rows in step, but they do not appear
  // in the list.
  EXPECT_EQ(list.rows[1].mid(7), (QStringList{"", "", ""}));
  EXPECT_EQ(list.rows[2].mid(1, 6), (QStringList{"L2", "0002", "", "", "", ""}));
  // Trailing line breaks add no hit; no hit at all is an empty list.
  ASSERT_TRUE(blnParseDataCentreList(listReply(5, rows.mid(0, 10)) + "\n\n", list, error));
  // 10 values are the title row and one hit. The empty lines behind them must not be taken for the
  // start of a second hit.
  EXPECT_EQ(list.hits(), 1);
  ASSERT_TRUE(blnParseDataCentreList(listReply(5, rows.mid(0, 5)), list, error));
  // Still a good reply, so a caller tells "nothing found" from a failure by the result and not by
  // the number of hits. The list is reused, so the zero also shows that the earlier hit is gone.
  EXPECT_EQ(list.hits(), 0);
}

TEST(DataCentre, ALineCountOutsideFiveToTwoHundredRefusesTheReply) {
  // Beside the values just outside the limits, the list has one too large for 32 bits, an empty
  // line and digits followed by a letter, none of which may be read as some other number.
  for (const char *n : {"4", "0", "201", "-5", "abc", "99999999999", "", "5x"}) {
    DataCentreList list;
    QString error;
    EXPECT_FALSE(blnParseDataCentreList(QStringLiteral("http://x\n") + n + "\na\nb\nc\nd\ne", list,
                                        error))
        << n;
    EXPECT_TRUE(error.startsWith(u'E')) << n;
  }
  // Both limits themselves are accepted, and blanks around the number are ignored. One value where
  // a whole title row is due is no error.
  for (const char *n : {"5", "200", " 12 "}) {
    DataCentreList list;
    QString error;
    EXPECT_TRUE(blnParseDataCentreList(QStringLiteral("http://x\n") + n + "\na", list, error)) << n;
  }
}

// Lists the tags in the order of the record, so that one comparison shows both which fields were
// dropped and that the rest kept their order.
QStringList tagsOf(const DataCentreRecord &r) {
  QStringList out;
  for (const auto &row : r.rows) out << row.strTag;
  return out;
}

TEST(DataCentre, ARecordLosesTheLocalFieldsOfItsFormat) {
  const QString us = QStringLiteral(
      "\n\n   \n00000nam  2200000   4500\n001ocm1\n005200101\n008010101s2001    cc\n"
      "040  $aDLC\n090  $aQA76\n091  $ax\n092  $ax\n093  $ax\n094  $ax\n095  $ax\n096  $ax\n"
      "097  $ax\n098  $ax\n099  $ax\n245 0$aTitle$bsub\n801 0$aUS\n905  $ax\n999  $ax\n"
      "END OF RECORD\n\nnot read\n");
  DataCentreRecord r;
  // Lines that are empty or blank before the leader are skipped. The last line with text, "END OF
  // RECORD" here, closes the record and is not a field.
  ASSERT_TRUE(blnParseDataCentreRecord(us, r));
  EXPECT_EQ(r.strLeader, "00000nam  2200000   4500");
  EXPECT_EQ(r.strMarcType, "U");
  EXPECT_EQ(r.strDocType, "02");
  // Of the fields from 090 to 099, four survive in this format: 091, 093, 097 and 098. The others
  // go, as do 001, 005, 040, 905 and 999.
  EXPECT_EQ(tagsOf(r), (QStringList{"008", "091", "093", "097", "098", "245", "801"}));
  // A control field has no indicators: its data starts straight after the tag.
  EXPECT_EQ(r.rows[0].strInd, "");
  EXPECT_EQ(r.rows[0].strData, "010101s2001    cc");
  // The two characters after the tag are the indicators, so "245 0$aTitle" has a blank and a 0.
  // Each "$" of the data becomes the subfield delimiter.
  EXPECT_EQ(r.rows[5].strInd, " 0");
  EXPECT_EQ(r.rows[5].strData, QString(kSub) + "aTitle" + kSub + "bsub");

  const QString cn = QStringLiteral(
      "00000nam0 2200000   450 \r\n001012345\r\n005x\r\n010  $a7-5600\r\n040  $ax\r\n090  $ax\r\n"
      "092  $ax\r\n098  $ax\r\n099  $ax\r\n200 1$a书名\r\n801 0$aCN\r\n920  $ax\r\nlast line");
  // Reads into the record used above, so fields left over from the first reply would show in the
  // tags below.
  ASSERT_TRUE(blnParseDataCentreRecord(cn, r));
  EXPECT_EQ(r.strMarcType, "C");
  EXPECT_EQ(r.strDocType, "01");
  // The CR of the line end is gone, but the blank before it stays, since it is the last position
  // of the leader.
  EXPECT_EQ(r.strLeader, "00000nam0 2200000   450 ");
  // The format decides what is local: here 040 and 090 stay and 098 and 801 go, the reverse of the
  // list above. The final line is left out again.
  EXPECT_EQ(tagsOf(r), (QStringList{"010", "040", "090", "200"}));
  EXPECT_EQ(r.rows[3].strData, QString(kSub) + u8("a书名"));

  // With no line of text there is no leader, and the reply is refused.
  EXPECT_FALSE(blnParseDataCentreRecord("\n \n", r));
}

// ---------------------------------------------------------------------------
// The web server list

TEST(WebSites, LinesAreReadByTheirRules) {
  struct Case {
    const char *line;
    bool enabled;
    const char *name, *address, *written;
  };
  // The flag is read as a number, with anything but 0 meaning on, or as the words True and False;
  // other text means off. It is written back as 1 or 0, so "2|n|a" returns as "1|n|a". Missing
  // parts are empty and are written with their bars, parts after the third are lost, and blanks
  // are kept.
  const Case cases[] = {
      {"1|国图|http://a.example", true, "国图", "http://a.example", "1|国图|http://a.example"},
      {"2|n|a", true, "n", "a", "1|n|a"},
      {"-1|n|a", true, "n", "a", "1|n|a"},
      {"x|n|a", false, "n", "a", "0|n|a"},
      {"True|n|a", true, "n", "a", "1|n|a"},
      {"False|n|a", false, "n", "a", "0|n|a"},
      {"0|n|a", false, "n", "a", "0|n|a"},
      {"1|", true, "", "", "1||"},
      {"0", false, "", "", "0||"},
      {"1|n|a|fourth|fifth", true, "n", "a", "1|n|a"},
      {"1| n | a ", true, " n ", " a ", "1| n | a "},
  };
  for (const Case &c : cases) {
    const typWebSite s = typParseWebSiteLine(u8(c.line));
    EXPECT_EQ(s.blnEnabled, c.enabled) << c.line;
    EXPECT_EQ(s.strName, u8(c.name)) << c.line;
    EXPECT_EQ(s.strAddress, u8(c.address)) << c.line;
    // Active is a separate matter from enabled: a server switched off in the file still starts out
    // active.
    EXPECT_TRUE(s.blnActive);
    EXPECT_EQ(strWebSiteLine(s), u8(c.written)) << c.line;
  }
  // Gives the character that would break the file if it stood in a name or address: the bar parts
  // the fields and the line break parts the servers. A null character means that the text can be
  // stored.
  EXPECT_EQ(chWebSiteReserved(u8("国图")), QChar());
  EXPECT_EQ(chWebSiteReserved("a|b"), QChar(u'|'));
  EXPECT_EQ(chWebSiteReserved("a\nb"), QChar(u'\n'));
}

TEST(WebSites, TheFileIsReadPastEmptyLinesAndWrittenWholeOrNotAtAll) {
  g_arrPath.clear();
  EXPECT_EQ(strWebSiteIniPath(), "");
  QString error;
  // With no folder configured the path is empty, and writing has to fail. Otherwise a file could
  // turn up in the working folder, which the next line rules out.
  EXPECT_FALSE(blnWriteWebSites(strWebSiteIniPath(), {typWebSite()}, &error));
  EXPECT_FALSE(QFile::exists("WebSite.ini"));
  orvelt::test::TempHome home;
  // Has to come after the checks above, which need the list of paths empty: from here on the path
  // leads into the temporary home.
  ASSERT_EQ(intReadEnvironment(), 0);
  const QString path = strWebSiteIniPath();
  EXPECT_TRUE(path.endsWith("/CFG/BM/BaseParam/WebSite.ini")) << path.toStdString();
  EXPECT_TRUE(arrReadWebSites(path).isEmpty());  // no file: no servers, nothing said
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is GBK with CR LF. The block around this closes it, so that its content is on disk
    // before it is read.
    f.write(gbk::encode(u8("1|甲|http://a\r\n0|乙|http://b\r\n\r\n1|丙|http://c\r\n")));
  }
  QVector<typWebSite> sites = arrReadWebSites(path);
  // The empty line is no server, but the switched-off one is: dropping it on reading would delete
  // it from the file at the next save.
  ASSERT_EQ(sites.size(), 3);
  EXPECT_EQ(sites[2].strName, u8("丙"));
  sites.removeAt(1);
  ASSERT_TRUE(blnWriteWebSites(path, sites, &error));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file is written anew from the list: the removed server and the empty line are gone, and
  // the last line ends with CR LF like the others.
  EXPECT_EQ(f.readAll(), gbk::encode(u8("1|甲|http://a\r\n1|丙|http://c\r\n")));
  f.close();
  ASSERT_TRUE(blnWriteWebSites(path, {}, &error));
  // An empty list leaves an empty file, not a missing one.
  EXPECT_EQ(QFileInfo(path).size(), 0);

  // A folder that takes no writes: said, naming the file; the old file stays.
  ASSERT_TRUE(blnWriteWebSites(path, sites, &error));
  {
    // It is the folder that is locked, not the file. The guard lives until the end of this block,
    // and the file is read back after that.
    orvelt::test::ReadOnlyPath locked(QFileInfo(path).absolutePath());
    EXPECT_FALSE(blnWriteWebSites(path, {}, &error));
  }
  EXPECT_TRUE(error.contains(path)) << error.toStdString();
  EXPECT_EQ(arrReadWebSites(path).size(), 2);
}

// ---------------------------------------------------------------------------
// The ISBN search

TEST(IsbnSearch, TheIsbnTravelsAsTheHexCodesOfItsScrambledForm) {
  struct Case {
    QString text;
    const char *hex;
  };
  // The codes are those of the GBK bytes, joined without leading zeros or separators: 15 and 16
  // give "F" and "10". A Chinese character adds its two bytes as one code, and the euro sign is
  // the single byte 80.
  const Case cases[] = {
      {QString(QChar(5)), "5"},
      {QString(QChar(15)) + QChar(16), "F10"},
      {"A7-", "41372D"},
      {u8("中"), "D6D0"},
      {u8("a中b"), "61D6D062"},
      {QString(QChar(0x20AC)), "80"},
  };
  for (const Case &c : cases) EXPECT_EQ(strHexAnsiCodes(c.text), u8(c.hex)) << c.hex;

  orvelt::test::TempHome home;
  const QString isbn = "978-7-5600-1234-5";
  const QString scrambled = strScrambleText(isbn);
  ASSERT_FALSE(scrambled.isEmpty());
  EXPECT_NE(scrambled, isbn);
  // The scrambling can be undone, so the server is able to get the number back from the codes.
  EXPECT_EQ(strUnscrambleText(scrambled), isbn);
  EXPECT_EQ(strIsbnSearchUrl("http://o.example:81/lib", isbn),
            "http://o.example:81/lib/test/reader/opac_search.php?isbn=" + strHexAnsiCodes(scrambled));
}

TEST(IsbnSearch, AnswersDecodeTokenByToken) {
  struct Case {
    const char *answer;
    bool ok;
    QString decoded;
  };
  // Tokens are parted by semicolons, and the last four characters of a token are its hex code:
  // "ff0042" is "B". A shorter token, an empty one in the middle or a wrong digit spoils the whole
  // answer. A final "<br>" is dropped, but in capitals it counts as a bad token. Codes 001E and
  // 001D must survive as they are, since MARC uses them as field and record ends.
  const Case cases[] = {
      {"0041;0042;<br>", true, "AB"},
      {"0041;0042;", true, "AB"},
      {"0041; 0042;  <br>", true, "AB"},
      {"0041;0042", true, "AB"},
      {"xx0041;ff0042;", true, "AB"},
      {"4E2D;6587;", true, u8("中文")},
      {"001E;001D;", true, QString(QChar(0x1E)) + QChar(0x1D)},
      {"0041;00G2;", false, ""},
      {"0041;;0042", false, ""},
      {"41;42;", false, ""},
      {"0041;<BR>", false, ""},
  };
  for (const Case &c : cases) {
    // Starts with other text to show that a refused answer empties the result instead of leaving
    // what was there.
    QString decoded = "stale";
    EXPECT_EQ(blnDecodeAnswer(u8(c.answer), decoded), c.ok) << c.answer;
    EXPECT_EQ(decoded, c.decoded) << c.answer;
    EXPECT_EQ(strDecodeAnswer(u8(c.answer)), c.decoded) << c.answer;
  }
  EXPECT_EQ(isbnAnswerKind(""), IsbnAnswer::None);
  EXPECT_EQ(isbnAnswerKind("<html><body>404</body></html>"), IsbnAnswer::None);
  EXPECT_EQ(isbnAnswerKind("null"), IsbnAnswer::NoRecord);
  // The word is compared by case. In capitals it counts as a record here, and it is left to the
  // decoding to refuse it, as the kind does not look at the tokens.
  EXPECT_EQ(isbnAnswerKind("NULL"), IsbnAnswer::Record);
  EXPECT_EQ(isbnAnswerKind("0041;"), IsbnAnswer::Record);
}

// A list of servers answering from a table by address; every request
// recorded.
struct Catalogues {
  QHash<QString, QStringList> answers;  // address -> answers in turn (the last repeats)
  // Addresses in the order they were asked, repeats included, from which the tests count the
  // attempts.
  QStringList asked;
  // The index of a server in the list and whether it answered, as reported by the search.
  QVector<QPair<int, bool>> states;
  bool endAfterFirst = false;
  // The hooks hold a pointer to this object, so they must not outlive it. A fresh set for each
  // ISBN goes on with the same answers and records.
  IsbnSearchHooks hooks() {
    IsbnSearchHooks h;
    // An answer "!why" is a request that failed for that reason.
    h.get = [this](const QString &url) {
      // The search asks for "a/test/reader/opac_search.php?isbn=...", and the part before "/test/"
      // is the server's address again.
      const QString address = url.section(QStringLiteral("/test/"), 0, 0);
      asked << address;
      QStringList &list = answers[address];
      // An answer is used up while others are left behind it, so {"", "0042;"} is silent once and
      // then answers for good. An address without an entry gives an empty answer.
      const QString a = list.size() > 1 ? list.takeFirst() : list.value(0);
      return a.startsWith(u'!') ? IsbnFetch{QString(), a.mid(1)} : IsbnFetch{a, QString()};
    };
    // Says stop from the first request on, so a test can see that no second one follows.
    h.yield = [this] { return !(endAfterFirst && !asked.isEmpty()); };
    h.isbn = [] { return QStringLiteral("7-5600"); };
    h.asking = [](int) {};
    h.connection = [this](int site, bool answered) { states.append({site, answered}); };
    return h;
  }
};

QVector<typWebSite> sitesOf(std::initializer_list<std::pair<const char *, bool>> list) {
  QVector<typWebSite> out;
  // Failure count and active flag keep the values of a new entry, so each list starts with servers
  // that have missed nothing.
  for (auto [address, enabled] : list) {
    typWebSite s;
    s.strAddress = QString::fromLatin1(address);
    s.strName = s.strAddress.toUpper();
    s.blnEnabled = enabled;
    out << s;
  }
  return out;
}

TEST(IsbnSearch, TheLongestAnswerWinsAndTheFirstServerAmongEquals) {
  orvelt::test::TempHome home;
  Catalogues c;
  c.answers["a"] = {"0041;0042;<br>"};
  c.answers["b"] = {"0043;0044;0045;"};
  c.answers["c"] = {"0046;0047;0048;"};
  c.answers["d"] = {"null"};
  c.answers["e"] = {"0041;zz;"};  // does not decode: no record from it
  QVector<typWebSite> sites = sitesOf({{"a", true}, {"b", true}, {"c", true}, {"d", true}, {"e", true}});
  IsbnSearchResult r = isbnSearchOne(sites, c.hooks());
  EXPECT_FALSE(r.ended);
  // "b" and "c" both decode to three characters, and "b" stands first. The length that counts is
  // the decoded one.
  EXPECT_EQ(r.site, 1);
  EXPECT_EQ(r.record, "CDE");
  // Every server keeps its own decoded answer, also when another one wins. "null" and an answer
  // that does not decode leave it empty.
  EXPECT_EQ(sites[2].strAnswer, "FGH");
  EXPECT_EQ(sites[3].strAnswer, "");
  EXPECT_EQ(sites[4].strAnswer, "");
  // Five servers, five requests: "null" and the broken answer are answers, so neither is asked for
  // again.
  EXPECT_EQ(c.asked, (QStringList{"a", "b", "c", "d", "e"}));
  // Every server that answered has its connection state set.
  EXPECT_EQ(c.states, (QVector<QPair<int, bool>>{{0, true}, {1, true}, {2, true}, {3, true}, {4, true}}));

  // Only "null" everywhere: a miss, the states set all the same.
  c.asked.clear();
  c.states.clear();
  QVector<typWebSite> two = sitesOf({{"d", true}, {"d", true}});
  r = isbnSearchOne(two, c.hooks());
  // -1 stands for no record, and a caller must check it before using it as an index.
  EXPECT_EQ(r.site, -1);
  EXPECT_EQ(c.states.size(), 2);
}

TEST(IsbnSearch, ADeadServerCostsThreeAttemptsUntilItsThirdMissAndAnUntickedOneIsNeverAsked) {
  orvelt::test::TempHome home;
  Catalogues c;
  c.answers["live"] = {"0041;"};
  c.answers["dead"] = {""};
  c.answers["error"] = {"<HTML><Body>500</Body></HTML>"};
  // Made once outside the loop, because the failures are counted in these entries from one ISBN to
  // the next.
  QVector<typWebSite> sites = sitesOf({{"dead", true}, {"off", false}, {"live", true}});
  for (int isbn = 1; isbn <= 4; ++isbn) {
    c.asked.clear();
    const IsbnSearchResult r = isbnSearchOne(sites, c.hooks());
    EXPECT_EQ(r.site, 2) << isbn;
    const int dead = int(c.asked.count("dead"));
    // Three attempts for each of the first three ISBNs, nine in all. The third miss makes the
    // server inactive, so the fourth ISBN does not wait for it.
    EXPECT_EQ(dead, isbn <= 3 ? 3 : 0) << isbn;
    EXPECT_EQ(c.asked.count("off"), 0);
    EXPECT_EQ(c.asked.count("live"), 1);
  }
  EXPECT_FALSE(sites[0].blnActive);
  // Counts ISBNs, not requests, and stops growing once the server is no longer asked.
  EXPECT_EQ(sites[0].intFailures, 3);
  EXPECT_TRUE(c.states.contains(QPair<int, bool>{0, false}));
  // An error page is no answer either; an answer at the second attempt is taken.
  QVector<typWebSite> one = sitesOf({{"error", true}});
  c.asked.clear();
  isbnSearchOne(one, c.hooks());
  EXPECT_EQ(c.asked.size(), 3);
  // Three requests went out, but they were for one ISBN and count as one failure.
  EXPECT_EQ(one[0].intFailures, 1);
  c.answers["late"] = {"", "0042;"};
  QVector<typWebSite> late = sitesOf({{"late", true}});
  c.asked.clear();
  EXPECT_EQ(isbnSearchOne(late, c.hooks()).record, "B");
  EXPECT_EQ(c.asked.size(), 2);
  // An empty answer followed by a good one within the same ISBN is no failure.
  EXPECT_EQ(late[0].intFailures, 0);

  // A yield that says stop ends the ISBN at once without a result.
  c.endAfterFirst = true;
  c.asked.clear();
  QVector<typWebSite> both = sitesOf({{"live", true}, {"live", true}});
  const IsbnSearchResult r = isbnSearchOne(both, c.hooks());
  EXPECT_TRUE(r.ended);
  // The first server had already answered with a record, but a search that was stopped reports
  // none, so a caller has to look at ended before it treats -1 as a miss.
  EXPECT_EQ(r.site, -1);
  EXPECT_EQ(c.asked.size(), 1);
}

// A request that fails (a dead, dripping or cut-short server) is not
// made again for the ISBN: one request an ISBN, each within the time-out,
// until the third failed ISBN drops the server with the reason kept.
TEST(IsbnSearch, AFailedRequestIsMadeOnceAnIsbn) {
  orvelt::test::TempHome home;
  Catalogues c;
  c.answers["drip"] = {u8("!连接超时")};
  c.answers["live"] = {"0041;"};
  QVector<typWebSite> sites = sitesOf({{"drip", true}, {"live", true}});
  for (int isbn = 1; isbn <= 4; ++isbn) {
    c.asked.clear();
    EXPECT_EQ(isbnSearchOne(sites, c.hooks()).site, 1) << isbn;
    // A request that fails outright is not repeated, in contrast to an empty answer, which is
    // asked for three times. The third failed ISBN still drops the server.
    EXPECT_EQ(c.asked.count("drip"), isbn <= 3 ? 1 : 0) << isbn;
  }
  EXPECT_FALSE(sites[0].blnActive);
  EXPECT_EQ(sites[0].intFailures, 3);
  EXPECT_EQ(sites[0].strFailure, u8("连接超时"));
  EXPECT_TRUE(c.states.contains(QPair<int, bool>{0, false}));
  // An answer after a failed ISBN clears the reason, not the count.
  c.answers["late"] = {u8("!返回数据不完整"), "0042;"};
  QVector<typWebSite> late = sitesOf({{"late", true}});
  // The good answer is next in line, but a failed request is not repeated for the same ISBN. The
  // second ISBN below gets it.
  EXPECT_EQ(isbnSearchOne(late, c.hooks()).site, -1);
  EXPECT_EQ(late[0].strFailure, u8("返回数据不完整"));
  EXPECT_EQ(isbnSearchOne(late, c.hooks()).record, "B");
  // The count is not reset by a success, so misses add up over a run even with answers in between.
  EXPECT_EQ(late[0].intFailures, 1);
  EXPECT_EQ(late[0].strFailure, "");
}

TEST(IsbnSearch, AUnicodeLineIsTheRecordRebuiltInUtf16) {
  // A GBK record with a Chinese title, counted in GBK bytes.
  typMarcRecord r;
  r.strMarcType = "C";
  ASSERT_EQ(orvelt::marc::intMarcRowsToRecord(
                "00000nam0 2200000   450 ",
                {{"001", "", "012345"}, {"200", "1 ", QString(kSub) + u8("a中文书名")}},
                {}, r),
            0);
  const QString gbkIso = strBuildIso2709(r);
  ASSERT_FALSE(gbkIso.isEmpty());
  // Without the Unicode option the text passes through unchanged.
  EXPECT_EQ(strIsbnRecordLine(gbkIso, false, 0), gbkIso);
  bool parsed = false;
  const QString line = strIsbnRecordLine(gbkIso, true, 0, &parsed);
  EXPECT_TRUE(parsed);
  typMarcRecord back;
  // The "U" in front tells the parser that the text is Unicode. It is not part of the line itself,
  // as the length check below shows.
  ASSERT_EQ(intParseIso2709(QStringLiteral("U") + line, back), 0);
  EXPECT_EQ(back.intUnicode, -1);
  EXPECT_EQ(back.strData, r.strData);
  // The first 20 positions are left out because they hold the record length and the base address,
  // which change when the record is counted in UTF-16.
  EXPECT_EQ(back.strLeader.mid(20), r.strLeader.mid(20));
  // The length in the leader is in bytes, and each UTF-16 unit takes two.
  EXPECT_EQ(orvelt::marc::lngLeaderRecordLength(line), line.size() * 2);
  // A text that is no record is written as it came.
  EXPECT_EQ(strIsbnRecordLine("not a record", true, 0, &parsed), "not a record");
  // Was true from the call above, so the function itself has to set it to false.
  EXPECT_FALSE(parsed);
}

}  // namespace
