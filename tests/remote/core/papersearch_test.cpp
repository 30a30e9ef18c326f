/*
 * Exercises the thesis search without a window or a network, along the path its data takes: a
 * keyword becomes a request address, the raw reply is sorted into an outcome with its message and
 * hit count, and a JSON thesis is turned into subfield values by the rows of a field map. The last
 * test feeds key presses to the keyword box and checks what becomes of them. The tests are tables
 * run in a loop, with a trace naming the case where the label alone would not show it. They build
 * their own data, but the key rules keep state between calls, so the order of the calls at the end
 * of the last test matters.
 */
#include <gtest/gtest.h>

#include "common/u8.h"
#include "marc/marcrecord.h"
#include "marc/minoritykeys.h"
#include "remote/core/papersearch.h"
#include "search/core/valueboxkeys.h"

using namespace orvelt::remote;

namespace {

// A string and not a QChar, so that expected values can be joined from it and text with "+".
const QString kSub = QString(QChar(MarcSubfieldDelim));

// Letters that a URL could carry as they are get encoded too: "a b" is the bytes 61 20 62 and
// becomes %61%20%62. A character outside ASCII gives one group for each of its UTF-8 bytes, so "中"
// gives three.
TEST(PaperSearch, TheAddressCarriesEveryByteOfTheKeywordEncoded) {
  struct Case {
    QString keyword;
    const char *encoded;
  };
  const Case cases[] = {
      {"a b", "%61%20%62"},
      {u8("中"), "%E4%B8%AD"},
      {"a\tb", "%61%09%62"},
      {"&=?#+%", "%26%3D%3F%23%2B%25"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(strPaperSearchAddress("http://host:8080/paper", c.keyword),
              QStringLiteral("http://host:8080/paper/searchpaper.action?sfield=all&keyword=") +
                  QLatin1String(c.encoded) + QStringLiteral("&curpage=1&pagesize=20&isobj=1"))
        << c.keyword.toStdString();
}

// The count is judged before the message. 21 hits without a message is TooMany and a missing
// totalnum counts as 0 hits, while 3 hits without a message gets as far as the message check and
// is a ServiceError.
TEST(PaperSearch, RepliesAreCheckedInTheWindowsOrder) {
  const QString ok = u8("检索成功");
  // The fragment goes in unchanged, so a case can pass a list, broken JSON or loosely written JSON
  // as the value of paperinfo.
  auto reply = [&](const QString &info) { return u8("{\"paperinfo\":") + info + u'}'; };
  const QString html = QStringLiteral("<html><body>500 Internal Server Error</body></html>");
  struct Case {
    const char *what;
    QString text;
    PaperReplyCheck::Outcome outcome;
    QString message;  // the box; "\n+" stands for CR LF and the reply
    // True where the reply itself could not be understood. A ServiceError shows the reply in its
    // message but is not logged, because the reply was well formed and the service merely said no.
    bool log;
    // Stays 0 unless the outcome is Hits: a refused count such as 21 or 70000 is not passed on.
    int hits;
  };
  const Case cases[] = {
      {"an empty reply", "", PaperReplyCheck::Empty, "", false, 0},
      {"an HTML error page", html, PaperReplyCheck::NotJson, u8("E返回值解析错误\n+"), true, 0},
      {"JSON read with problems", reply("{\"totalnum\":1,\"message\":tru}"),
       PaperReplyCheck::ReadWithProblems, u8("E返回值解析错误 \n+"), true, 0},
      {"a root list", "[{\"paperinfo\":{}}]", PaperReplyCheck::NoPaperInfo,
       u8("E返回值中没有paperinfo对象\n+"), true, 0},
      {"paperinfo not an object", reply("[1]"), PaperReplyCheck::NoPaperInfo,
       u8("E返回值中没有paperinfo对象\n+"), true, 0},
      {"no paperinfo", "{\"paper\":{}}", PaperReplyCheck::NoPaperInfo,
       u8("E返回值中没有paperinfo对象\n+"), true, 0},
      {"0 hits", reply(u8("{\"totalnum\":0,\"message\":\"检索成功\"}")), PaperReplyCheck::NoHits,
       u8("I检索结果为0，请重新检索"), false, 0},
      {"no totalnum", reply(u8("{\"message\":\"检索成功\"}")), PaperReplyCheck::NoHits,
       u8("I检索结果为0，请重新检索"), false, 0},
      {"21 hits", reply("{\"totalnum\":21}"), PaperReplyCheck::TooMany,
       u8("I检索结果过多，请重新检索"), false, 0},
      {"70000 hits, beyond 16 bits", reply("{\"totalnum\":70000}"), PaperReplyCheck::TooMany,
       u8("I检索结果过多，请重新检索"), false, 0},
      {"hits beyond 64 bits", reply("{\"totalnum\":1e30}"), PaperReplyCheck::TooMany,
       u8("I检索结果过多，请重新检索"), false, 0},
      {"a negative count", reply("{\"totalnum\":-1}"), PaperReplyCheck::BadCount,
       u8("E返回值中的totalnum不是检索结果数\n+"), true, 0},
      {"a fractional count", reply("{\"totalnum\":2.5}"), PaperReplyCheck::BadCount,
       u8("E返回值中的totalnum不是检索结果数\n+"), true, 0},
      {"a null count", reply("{\"totalnum\":null}"), PaperReplyCheck::BadCount,
       u8("E返回值中的totalnum不是检索结果数\n+"), true, 0},
      {"a count as text", reply(u8("{\"totalnum\":\"3\",\"message\":\"检索成功\"}")),
       PaperReplyCheck::Hits, "", false, 3},
      {"another message", reply(u8("{\"totalnum\":3,\"message\":\"检索失败\"}")),
       PaperReplyCheck::ServiceError, u8("E检索返回错误 \n+"), false, 0},
      {"a null message", reply("{\"totalnum\":3,\"message\":null}"), PaperReplyCheck::ServiceError,
       u8("E检索返回错误 \n+"), false, 0},
      {"no message", reply("{\"totalnum\":3}"), PaperReplyCheck::ServiceError,
       u8("E检索返回错误 \n+"), false, 0},
      {"20 hits", reply(u8("{'totalnum':20 message:'检索成功'}")), PaperReplyCheck::Hits, "", false,
       20},
      {"1 hit", reply(u8("{\"totalnum\":1,\"message\":\"检索成功\",\"paperlist\":[]}")),
       PaperReplyCheck::Hits, "", false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const PaperReplyCheck r = checkPaperReply(c.text);
    EXPECT_EQ(r.outcome, c.outcome);
    QString message = c.message;
    // A message without the marker comes through unchanged, so this one line serves the plain
    // messages as well as those that end with CR LF and the whole reply.
    message.replace(QStringLiteral("\n+"), QStringLiteral("\r\n") + c.text);
    EXPECT_EQ(r.message, message);
    EXPECT_EQ(r.log, c.log);
    EXPECT_EQ(r.hits, c.hits);
    // The parsed root is handed back as soon as there was JSON to read, also when the reply is
    // then refused for its count, its message or a missing paperinfo.
    EXPECT_EQ(r.root.isEmpty(),
              c.outcome == PaperReplyCheck::Empty || c.outcome == PaperReplyCheck::NotJson);
  }
  // A reply too long for a message box is cut in the message.
  const QString longPage = QStringLiteral("<html>") + QString(100000, u'x');
  const PaperReplyCheck cut = checkPaperReply(longPage);
  // The limit of 4000 counts characters of the reply, not of the message: the heading and CR LF
  // come on top, and the ellipsis marks the cut. Here that is "<html>" and 3994 times "x".
  EXPECT_EQ(cut.message, u8("E返回值解析错误\r\n") + longPage.left(4000) + u8("……"));
}

// Builds map rows from "spec|key|suffix" lines. The lines are read as UTF-8 because suffixes and
// quoted literals may be Chinese.
QVector<typPaperFieldMap> map(std::initializer_list<const char *> lines) {
  QVector<typPaperFieldMap> rows;
  for (const char *l : lines) {
    QStringList parts = QString::fromUtf8(l).split(u'|');
    typPaperFieldMap row;
    row.strSpec = parts.value(0);
    row.strKey = parts.value(1);
    // Everything after the second bar belongs to the suffix, so "200c|school|a|b" has the suffix
    // "a|b" and not "a".
    row.strSuffix = parts.mid(2).join(u'|');
    rows << row;
  }
  return rows;
}

TEST(PaperSearch, TheMapTurnsAThesisIntoSubfields) {
  // In a raw string the backslash of "\/" reaches the JSON parser, which reads it as "/". The
  // abstract therefore holds closing markers in both spellings, and both must be gone from the
  // result.
  const JsonValue thesis = objJsonParse(u8(
      R"({"title":"lt;pgt;题名 ","abstract":" 摘要lt;pgt;一lt;\/pgt;二lt;/pgt;lt;emgt;三lt;/emgt;lt;\/emgt;lt;stronggt;四lt;/stronggt;lt;\/stronggt; ",)"
      R"("kw":"古籍；文字识别;深度学习","author":" 张三 ","school":"某大学","year":2001,)"
      R"("score":1.50e1,"none":null,"empty":"","open":true,"obj":{"a":1},"pages":"300"})"));
  ASSERT_TRUE(thesis.isObject()) << strJsonErrorText().toStdString();
  struct Case {
    const char *what;
    const char *row;
    const char *spec;  // "" no entry
    QString value;
  };
  // The key column is a sum: names fetch members, quoted pieces stand for themselves, and "+"
  // joins them after the blanks around a member are trimmed, so " 张三 " and "某大学" give "张三，某大学".
  // Keywords are split at the full-width and the ASCII semicolon, and the second and later ones
  // get the delimiter and the subfield letter in front. The first has none, as its letter is in
  // the spec.
  const Case cases[] = {
      {"three keywords split by both semicolons", "610a|kw|", "610a",
       u8("古籍") + kSub + u8("a文字识别") + kSub + u8("a深度学习")},
      {"markers removed from 330a", "330a|abstract|", "330a", u8("摘要一二三四")},
      {"and from 300a", "300a|abstract|", "300a", u8("摘要一二三四")},
      {"but kept in 200a", "200a|title|", "200a", u8("lt;pgt;题名")},
      {"a missing member without a suffix", "200e|subtitle|", "", ""},
      {"a missing member with a suffix", "200b|subtitle|专著", "200b", u8("专著")},
      {"an empty member", "200d|empty|", "", ""},
      {"a null member is empty", "200h|none|", "", ""},
      {"a null member with a suffix", "200h|none|x", "200h", "x"},
      {"two members joined by a quoted literal", "701a|author+\"，\"+school|", "701a",
       u8("张三，某大学")},
      {"a literal alone, its blanks trimmed", "701c|+\" 著 \"|", "701c", u8("著")},
      {"a quoted source without \"+\" is a key", "701e|\"author\"|", "", ""},
      {"empty parts are skipped", "701b|++author++|", "701b", u8("张三")},
      {"a number in decimal", "210d|year|", "210d", "2001"},
      {"a number written out", "215a|score|", "215a", "15"},
      {"a number as text", "215c|pages|", "215c", "300"},
      {"a truth value", "215d|open|", "215d", "True"},
      {"a suffix with bars", "200c|school|a|b", "200c", u8("某大学a|b")},
      {"a long spec is cut", "610ab|kw|", "610a",
       u8("古籍") + kSub + u8("a文字识别") + kSub + u8("a深度学习")},
      {"a short spec is padded", "20|school|", "20  ", u8("某大学")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QVector<typSubFieldValue> fields;
    QString reason;
    // A row that yields nothing is no failure: the call still returns true and leaves the list
    // empty, which the next check relies on.
    ASSERT_TRUE(blnPaperItemFields(thesis, map({c.row}), fields, reason)) << reason.toStdString();
    if (!*c.spec) {
      EXPECT_TRUE(fields.isEmpty());
      continue;
    }
    // Must be an ASSERT, since the lines below index the first entry.
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].strSpec, QString::fromLatin1(c.spec));
    EXPECT_EQ(fields[0].strValue, c.value);
  }
  // Rows keep the map's order.
  QVector<typSubFieldValue> fields;
  QString reason;
  ASSERT_TRUE(blnPaperItemFields(thesis, map({"701a|author|", "200a|school|", "701b|year|"}),
                                 fields, reason));
  ASSERT_EQ(fields.size(), 3);
  // 701a stays before 200a: the entries are not sorted by tag.
  EXPECT_EQ(fields[0].strSpec + fields[1].strSpec + fields[2].strSpec, "701a200a701b");

  // What cannot be read as text says what it was.
  EXPECT_FALSE(blnPaperItemFields(thesis, map({"200a|obj|"}), fields, reason));
  EXPECT_EQ(reason, u8("成员“obj”不是文本或数字"));
  // An item that is not an object is refused as a whole, so the reason names no member.
  EXPECT_FALSE(blnPaperItemFields(JsonValue::text("x"), map({"200a|a|"}), fields, reason));
  EXPECT_EQ(reason, u8("不是对象"));
}

TEST(PaperSearch, TheKeywordBoxKeepsEnterTheMinorityKeysAndTheirQuestionMarkRule) {
  using orvelt::search::ValueBoxContext;
  using orvelt::search::ValueBoxDialog;
  using orvelt::search::ValueBoxKey;
  using orvelt::search::valueBoxKey;
  // The two contexts differ in their last value alone. Key 65 passes under the empty one and is
  // replaced under the other.
  const ValueBoxContext paper{ValueBoxDialog::PaperSearch, {"P0", "P1"}, "00000850"};
  const ValueBoxContext plain{ValueBoxDialog::PaperSearch, {"P0", "P1"}, QString()};
  struct Case {
    const char *what;
    int key, shift;
    QChar typed;
    ValueBoxKey::Action action;
  };
  const Case cases[] = {
      {"Enter searches", 13, 0, QChar(u'\r'), ValueBoxKey::Search},
      {"no phrases", 49, 2, QChar(), ValueBoxKey::Pass},
      {"no special characters", 119, 0, QChar(), ValueBoxKey::Pass},
      {"a letter types", 65, 0, QChar(u'a'), ValueBoxKey::Pass},
      {"Alt with a key is the menus'", 70, 4, QChar(u'f'), ValueBoxKey::Drop},
  };
  for (const Case &c : cases)
    EXPECT_EQ(valueBoxKey({"x", 1, 0}, c.key, c.shift, c.typed, plain).action, c.action) << c.what;
  // A minority-script key types its character; the "?" echo after it is
  // dropped until the layout is asked again.
  EXPECT_EQ(valueBoxKey({"", 0, 0}, 65, 0, u'a', paper).action, ValueBoxKey::Replace);
  // Dropped even though this call uses the plain context: the mark left by the replaced key is
  // kept outside the context and outlives the call.
  EXPECT_EQ(valueBoxKey({"x", 1, 0}, 191, 1, u'?', plain).action, ValueBoxKey::Drop);
  // This key goes through the layout again and types itself, which takes the mark away. Without
  // this step the next "?" would be dropped too.
  EXPECT_EQ(valueBoxKey({"x", 1, 0}, 49, 0, u'1', paper).action, ValueBoxKey::Pass);
  // The same call as two lines above with the other result, which shows that the mark is gone.
  EXPECT_EQ(valueBoxKey({"x", 1, 0}, 191, 1, u'?', plain).action, ValueBoxKey::Pass);
  strMinorityKeyChar(QString(), 0, 0);
}

}  // namespace
