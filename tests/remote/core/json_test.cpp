/*
 * Checks the lenient JSON reader by feeding it texts and comparing the tree and the error text
 * that come back. Tables of fixed cases pin down what the reader tolerates, what each problem
 * leaves of the tree, and how numbers convert. Generated documents are then read both by this
 * reader and by Qt's strict one, and the two trees are walked side by side. Very long and very
 * deep inputs come last, to show that nesting and error text stay bounded. Most tests use
 * jsonParse, whose result carries its own error text; objJsonParse returns the bare root and
 * leaves its error text to strJsonErrorText.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <cmath>

#include "common/u8.h"
#include "remote/core/json.h"

namespace {

// The tree as text: keys and texts in double quotes (control characters
// escaped), numbers as read, the empty value as <empty>.
QString treeText(const JsonValue &v) {
  switch (v.kind()) {
    case JsonValue::Kind::Empty:
      return QStringLiteral("<empty>");
    case JsonValue::Kind::Null:
      return QStringLiteral("null");
    case JsonValue::Kind::Boolean:
      return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case JsonValue::Kind::Number:
      return v.string();
    case JsonValue::Kind::Text: {
      QString out = QStringLiteral("\"");
      for (QChar c : v.string()) {
        // Escaping quotes and backslashes keeps a text that contains them from looking like the
        // end of a text in the expected tree.
        if (c == u'"' || c == u'\\')
          out += QString(QChar(u'\\')) + c;
        else if (c.unicode() < 0x20)
          out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        else
          out += c;
      }
      return out + u'"';
    }
    case JsonValue::Kind::Object: {
      QStringList members;
      const JsonObject *o = v.asObject();
      // Object positions count from 0, list positions below from 1. Each key is wrapped as a text
      // value so that it gets the same quotes and escapes as any other text.
      for (int i = 0; i < o->count(); ++i)
        members << treeText(JsonValue::text(o->keyAt(i))) + u':' + treeText(o->valueAt(i));
      return u'{' + members.join(u',') + u'}';
    }
    case JsonValue::Kind::List: {
      QStringList items;
      const JsonList *l = v.asList();
      for (int i = 1; i <= l->count(); ++i) items << treeText(l->item(i));
      return u'[' + items.join(u',') + u']';
    }
  }
  // Reached only by a kind that the switch does not name.
  return QString();
}

// Ends each recorded problem line. "Invalid JSON", given when there is no root at all, comes
// without it.
const QString kEnd = QStringLiteral("\r\n");

TEST(JsonReader, LenientTextsAndTheirErrorLines) {
  struct Case {
    const char *what;
    QString text;
    QString tree;  // "" for no root
    QString error;
  };
  // This holds 100000 brackets, not 513. The 513th is the first one refused, so the expected tree
  // has 512 lists and the error names position 513.
  const QString nested513 = QString(100000, u'[');
  // Positions in the error lines count from 1: in "[tru, 1]" the bad word is at 2. A problem
  // seldom discards what was already read, but it can end the container: after the repeated key a,
  // the member b is not read. A bad Boolean in an object is stored as false and reading resumes at
  // the same word, so "tru}" turns into the next key, with an empty value. A number that runs into
  // the end of the text is not kept either: "[1,2" gives 1 and an empty value.
  const Case cases[] = {
      {"empty text", "", "", "Invalid JSON"},
      {"a bare string", "\"abc\"", "", "Invalid JSON"},
      {"a bare number", " 123", "", "Invalid JSON"},
      {"only a comment", "// {}", "", "Invalid JSON"},
      {"empty object", "{}", "{}", ""},
      {"empty list", "[]", "[]", ""},
      {"blanks and a line comment", " \t\r\n// {\"x\":0}\n{\"a\":1}", "{\"a\":1}", ""},
      {"a block comment", "/* [9] */{\"a\":1}", "{\"a\":1}", ""},
      {"a block comment ends at a slash after a star with none between", "/* a * b */ {}", "",
       "Invalid JSON"},
      {"the root in parentheses", "({\"a\":[1]})", "{\"a\":[1]}", ""},
      {"lone slashes and stars between tokens", "[1 / 2 * 3]", "[1,2,3]", ""},
      {"a slash ends a line comment", "[1 // c / 2\n]", "[1,2]", ""},
      {"members without commas", "{\"a\":1 \"b\":\"x\"\n\"c\":null}",
       "{\"a\":1,\"b\":\"x\",\"c\":null}", ""},
      {"elements without commas", "[1 2\t3]", "[1,2,3]", ""},
      {"apostrophe keys and texts", "{'a':'it\"s'}", "{\"a\":\"it\\\"s\"}", ""},
      {"unquoted keys", "{a:1, b c:2}", "{\"a\":1,\"bc\":2}", ""},
      {"a quoted key loses its blank", "{\"a b\":true}", "{\"ab\":true}", ""},
      {"a colon inside a quoted key", "{\"a:b\":1}", "{\"a:b\":1}", ""},
      {"escapes", "[\"\\u0041\\/\\q\\\\\\\"\\n\\t\\b\\f\\r'\"]",
       "[\"A/q\\\\\\\"\\u000a\\u0009\\u0008\\u000c\\u000d'\"]", ""},
      // An escape that is not four hexadecimal digits is said and kept as
      // written; the characters after it are read as they come.
      {"an escape of fewer than four digits", "[\"\\u41\"]", "[\"\\\\u41\"]",
       "Invalid \\u escape at position 3 : \\u41\"]" + kEnd},
      {"an escape of non-hexadecimal digits", "{\"a\":\"x\\u00zz\",\"b\":\"c\"}",
       "{\"a\":\"x\\\\u00zz\",\"b\":\"c\"}", "Invalid \\u escape at position 8 : \\u00zz" + kEnd},
      {"a short escape before the closing quote", "{\"a\":\"\\u00e\",\"b\":\"c\"}",
       "{\"a\":\"\\\\u00e\",\"b\":\"c\"}", "Invalid \\u escape at position 7 : \\u00e\"" + kEnd},
      {"an escape cut by the end of the text", "[\"\\u00", "[\"\\\\u00\"]",
       "Invalid \\u escape at position 3 : \\u00" + kEnd + "Missing ']': [\"\\u00" + kEnd},
      {"a string left open", "{\"a\":\"abc", "{\"a\":\"abc\"}", "Missing '}': {\"a\":\"abc" + kEnd},
      {"a repeated key keeps the first value", "{\"a\":1,\"a\":2,\"b\":3}", "{\"a\":1}",
       "Duplicate key: a" + kEnd},
      {"tru as a member value", "{\"a\":tru}", "{\"a\":false,\"tru}\":<empty>}",
       "Invalid Boolean at position 6 : tru}" + kEnd + "Missing '}': {\"a\":tru}" + kEnd},
      {"tru in a list stops the list", "[tru, 1]", "[]",
       "Invalid Boolean at position 2 : tru, 1]" + kEnd},
      {"nul in a list stops the list", "[1, nul]", "[1]",
       "Invalid null value at position 5 : nul]" + kEnd},
      {"a number ending the text", "{\"a\":12", "{\"a\":<empty>}", "Missing '}': {\"a\":12" + kEnd},
      {"an unclosed list", "[1,2", "[1,<empty>]", "Missing ']': [1,2" + kEnd},
      {"text after the root", "{\"a\":1} trailing [ garbage", "{\"a\":1}", ""},
      {"a quoted key without its colon", "{\"a\" 1}", "{\"a\":1}",
       "Invalid Key at position 6 : a" + kEnd},
      {"a number strict JSON refuses, in a list", "[1.2.3]", "[]",
       "Invalid number 1.2.3: ]" + kEnd},
      {"a number strict JSON refuses, in an object", "{\"n\":--1}", "{}",
       "Invalid number --1: n" + kEnd},
      {"an unexpected character", "[1,}]", "[1]", "Invalid value: }]" + kEnd},
      // The parent goes on from where the child stopped: at the same word.
      {"a nested list stops, then its parent", "[[tru] 2]", "[[]]",
       "Invalid Boolean at position 3 : tru] 2]" + kEnd +
           "Invalid Boolean at position 3 : tru] 2]" + kEnd},
      {"nesting past the limit", nested513, QString(512, u'[') + QString(512, u']'),
       "Nesting deeper than 512 at position 513" + kEnd},
      {"Chinese texts and keys", u8("{题名:\"论文\"}"), u8("{\"题名\":\"论文\"}"), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const JsonParse p = jsonParse(c.text);
    // A missing root is compared as an empty string, because treeText would write it as <empty>.
    EXPECT_EQ(p.root.isEmpty() ? QString() : treeText(p.root), c.tree);
    EXPECT_EQ(p.errorText, c.error);
    // A tree alone is not success: the repeated key case returns a usable object, yet ok() must be
    // false because a problem was recorded.
    EXPECT_EQ(p.ok(), c.error.isEmpty() && !c.tree.isEmpty());
  }
}

TEST(JsonReader, TheErrorTextBelongsToItsParse) {
  // Both texts are parsed before either error is looked at. If the two parses shared one error
  // text, the good one would have wiped the bad one's.
  const JsonParse bad = jsonParse(QStringLiteral("[tru]"));
  const JsonParse good = jsonParse(QStringLiteral("[true]"));
  EXPECT_FALSE(bad.errorText.isEmpty());
  EXPECT_TRUE(good.errorText.isEmpty());
  // The free function keeps the last parse's text, and each parse starts afresh.
  EXPECT_TRUE(objJsonParse(QStringLiteral("x")).isEmpty());
  EXPECT_EQ(strJsonErrorText(), QStringLiteral("Invalid JSON"));
  const JsonValue root = objJsonParse(QStringLiteral("{\"a\":[1,2]}"));
  EXPECT_EQ(strJsonErrorText(), QString());
  EXPECT_EQ(root.member("a").item(2).toInt64(), 2);
}

TEST(JsonReader, ObjectsAndListsAsTheirReadersExpect) {
  const JsonValue root =
      objJsonParse(QStringLiteral("{\"b\":1,\"A\":2,\"a\":3,\"list\":[\"x\",{\"k\":null}]}"));
  ASSERT_TRUE(root.isObject());
  const JsonObject *o = root.asObject();
  ASSERT_EQ(o->count(), 4);
  // Insertion order, keys compared exactly.
  EXPECT_EQ(o->keyAt(0), "b");
  // A and a are two members here, not a repeated key, so both values survive.
  EXPECT_EQ(o->keyAt(1), "A");
  EXPECT_EQ(o->keyAt(2), "a");
  EXPECT_EQ(root.member("A").toInt64(), 2);
  EXPECT_EQ(root.member("a").toInt64(), 3);
  // A key that is absent gives the empty value, and so does asking a list for a member, as on the
  // next line. Lookups can therefore be chained without checking each step.
  EXPECT_TRUE(root.member("B").isEmpty());
  EXPECT_TRUE(root.member("list").member("x").isEmpty());
  // Lists from 1.
  const JsonValue list = root.member("list");
  EXPECT_EQ(list.asList()->count(), 2);
  // Index 0 and index 3 lie just outside this list of two; both give the empty value instead of
  // failing.
  EXPECT_TRUE(list.item(0).isEmpty());
  EXPECT_EQ(list.item(1).string(), "x");
  EXPECT_TRUE(list.item(2).member("k").isNull());
  EXPECT_TRUE(list.item(3).isEmpty());
  // A copy shares the object.
  const JsonValue copy = root;
  // Compares the two pointers, not the contents: equal members in a separate object would not
  // pass.
  EXPECT_EQ(copy.asObject(), root.asObject());
}

TEST(JsonReader, NumbersAreExactDecimalsWithCheckedConversions) {
  struct Case {
    const char *text;
    // Read as a number: strict JSON's grammar, and a point without digits
    // after it or before it, which Qt's reader also takes.
    bool number;
    // The value written out with its exponent applied: 2.5e-3 moves the point three places to give
    // 0.0025. Negative zero loses its sign, and 1e99999 stays as written instead of being
    // expanded.
    const char *decimal;
    // Holds nothing when the value has a fraction or does not fit. The spelling does not decide
    // it: 2.0E+1 is the whole number 20 and converts, 20.5 does not. 9223372036854775807 is the
    // largest that fits, and one more gives nothing.
    std::optional<qint64> int64;
    // The same rule with a narrower range: -32768 converts, while 32768 fits only the 64-bit
    // conversion.
    std::optional<qint16> int16;
  };
  const Case cases[] = {
      {"0", true, "0", 0, 0},
      {"20", true, "20", 20, 20},
      {"-32768", true, "-32768", -32768, qint16(-32768)},
      {"32768", true, "32768", 32768, std::nullopt},
      {"70000", true, "70000", 70000, std::nullopt},
      {"2e1", true, "20", 20, 20},
      {"2.0E+1", true, "20", 20, 20},
      {"1.50e3", true, "1500", 1500, 1500},
      {"20.5", true, "20.5", std::nullopt, std::nullopt},
      {"-0.0", true, "0", 0, 0},
      {"2.5e-3", true, "0.0025", std::nullopt, std::nullopt},
      {"123456789012345678901234567890", true, "123456789012345678901234567890", std::nullopt,
       std::nullopt},
      {"9223372036854775807", true, "9223372036854775807", qint64(9223372036854775807LL),
       std::nullopt},
      {"9223372036854775808", true, "9223372036854775808", std::nullopt, std::nullopt},
      {"1e99999", true, "1e99999", std::nullopt, std::nullopt},
      {"1.2.3", false, "", std::nullopt, std::nullopt},
      {"--1", false, "", std::nullopt, std::nullopt},
      {"+1", false, "", std::nullopt, std::nullopt},
      {"01", false, "", std::nullopt, std::nullopt},
      {".5", true, "0.5", std::nullopt, std::nullopt},
      {"-.5", true, "-0.5", std::nullopt, std::nullopt},
      {".", false, "", std::nullopt, std::nullopt},
      {".e1", false, "", std::nullopt, std::nullopt},
      {"1.", true, "1", 1, 1},
      {"1.e5", true, "100000", 100000, std::nullopt},
      {"-2.e1", true, "-20", -20, -20},
      {"1.e", false, "", std::nullopt, std::nullopt},
      {"1e", false, "", std::nullopt, std::nullopt},
      {"e5", false, "", std::nullopt, std::nullopt},
      {"-", false, "", std::nullopt, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromLatin1(c.text);
    EXPECT_EQ(blnJsonNumberText(text), c.number);
    // What Qt's reader takes, this one takes too (the fuzz target's oracle;
    // Qt refuses a number too large for a double, this one keeps it).
    if (!QJsonDocument::fromJson('[' + text.toLatin1() + ']').isNull()) {
      EXPECT_TRUE(c.number);
    }
    // The number is wrapped in a list because a bare number is refused as a root, and because the
    // closing bracket marks where the number ends.
    const JsonParse p = jsonParse(u'[' + text + u']');
    EXPECT_EQ(p.errorText.isEmpty(), c.number) << p.errorText.toStdString();
    // A refused number leaves the list without an element, so there is nothing further to convert.
    if (!c.number) continue;
    const JsonValue v = p.root.item(1);
    ASSERT_TRUE(v.isNumber());
    // string() keeps the spelling of the source, such as 2e1, while toDecimalText() gives 20 for
    // it.
    EXPECT_EQ(v.string(), text);
    EXPECT_EQ(v.toDecimalText(), QString::fromLatin1(c.decimal));
    EXPECT_EQ(v.toInt64(), c.int64);
    EXPECT_EQ(v.toInt16(), c.int16);
  }
  // Other kinds convert to nothing.
  EXPECT_EQ(JsonValue::text(QStringLiteral("20")).toInt16(), std::nullopt);
  // The empty value and null convert to nothing, not to 0, so a caller can tell a missing number
  // from a real zero.
  EXPECT_EQ(JsonValue().toInt64(), std::nullopt);
  EXPECT_EQ(JsonValue::null().toDouble(), std::nullopt);
}

// Whether the tree holds what Qt's strict reader makes of the same text.
::testing::AssertionResult sameAsQt(const JsonValue &v, const QJsonValue &q, const QString &at) {
  // Puts the path of the differing value in front of the reason, for example "$.c[1]: not null",
  // so that a mismatch deep in a generated document can be found.
  auto fail = [&](const char *why) {
    return ::testing::AssertionFailure() << at.toStdString() << ": " << why;
  };
  switch (q.type()) {
    case QJsonValue::Null:
      return v.isNull() ? ::testing::AssertionSuccess() : fail("not null");
    case QJsonValue::Bool:
      return v.isBoolean() && v.toBool() == q.toBool() ? ::testing::AssertionSuccess()
                                                       : fail("boolean differs");
    case QJsonValue::Double: {
      if (!v.isNumber()) return fail("not a number");
      const std::optional<double> d = v.toDouble();
      if (!d) return fail("number does not convert");
      // Whole numbers are compared as 64-bit integers, since a double cannot tell neighbours apart
      // beyond 2 to the 53rd: -9007199254740993 would also match a value ending in 992. For 0.1,
      // toInteger(0) gives its default 0, which is not equal to 0.1, so the comparison falls
      // through to doubles.
      if (q.isDouble() && q.toInteger(0) == q.toDouble() && v.toInt64())
        return *v.toInt64() == q.toInteger() ? ::testing::AssertionSuccess()
                                             : fail("integer differs");
      return *d == q.toDouble() ? ::testing::AssertionSuccess() : fail("number differs");
    }
    case QJsonValue::String:
      return v.isText() && v.string() == q.toString() ? ::testing::AssertionSuccess()
                                                      : fail("text differs");
    case QJsonValue::Array: {
      const QJsonArray a = q.toArray();
      // The sizes are compared first, so the loop cannot miss extra elements at the end of this
      // reader's list.
      if (!v.isList() || v.asList()->count() != a.size()) return fail("list differs");
      for (int i = 0; i < a.size(); ++i) {
        // Item i + 1 here is element i in Qt's array. The path shows Qt's index, counted from 0.
        auto r = sameAsQt(v.item(i + 1), a[i], at + QStringLiteral("[%1]").arg(i));
        if (!r) return r;
      }
      return ::testing::AssertionSuccess();
    }
    case QJsonValue::Object: {
      const QJsonObject o = q.toObject();
      // With equal counts, finding each of Qt's keys also proves that there are no extra ones.
      // Members are looked up by key because Qt's object sorts its keys and this reader keeps them
      // in the order read.
      if (!v.isObject() || v.asObject()->count() != o.size()) return fail("object differs");
      for (auto it = o.begin(); it != o.end(); ++it) {
        auto r = sameAsQt(v.member(it.key()), it.value(), at + u'.' + it.key());
        if (!r) return r;
      }
      return ::testing::AssertionSuccess();
    }
    default:
      return fail("unexpected kind");
  }
}

// A random strict document: nested objects and lists of every kind of value.
QJsonValue randomValue(QRandomGenerator &g, int depth) {
  // Below depth 5 all seven kinds can come up; from depth 5 on only kinds 0 to 4, which hold no
  // other values. This is what ends the recursion.
  const int kind = int(g.bounded(depth > 4 ? 5 : 7));
  switch (kind) {
    case 0:
      return QJsonValue();
    case 1:
      return g.bounded(2) == 1;
    case 2:
      // Whole numbers from -1000000 to 999999.
      return double(qint64(g.bounded(2000000)) - 1000000);
    case 3:
      // A fraction from 0 up to 1, scaled by a power of ten from -20 to 19, so that very small and
      // very large values both occur.
      return g.generateDouble() * std::pow(10.0, double(g.bounded(40)) - 20);
    case 4: {
      QString s;
      const int n = int(g.bounded(12));
      for (int i = 0; i < n; ++i) {
        static const char16_t pool[] = u"ab \"\\/\n\t\x01中文é\U0001F600";
        // The size of the array includes its closing zero, and bounded() excludes its upper limit,
        // so subtracting 1 keeps that zero from being drawn.
        s += QChar(pool[g.bounded(int(std::size(pool)) - 1)]);
      }
      return s;
    }
    case 5: {
      QJsonArray a;
      const int n = int(g.bounded(6));
      for (int i = 0; i < n; ++i) a.append(randomValue(g, depth + 1));
      return a;
    }
    default: {
      QJsonObject o;
      const int n = int(g.bounded(6));
      // The index in each key, as in k0b or k1a, keeps the keys of one object distinct. The letter
      // only varies them.
      for (int i = 0; i < n; ++i)
        o.insert(QStringLiteral("k%1%2").arg(i).arg(QChar(u'a' + int(g.bounded(3)))),
                 randomValue(g, depth + 1));
      return o;
    }
  }
}

TEST(JsonReader, ValidDocumentsGiveQtsTree) {
  // The fixed texts cover what chance may miss: an escaped surrogate pair, an integer too long for
  // a double, blanks around every token, and an empty key with an empty text.
  QStringList texts = {
      QStringLiteral(
          "{\"paperinfo\":{\"totalnum\":2,\"message\":\"ok\",\"paperlist\":[{\"a\":1.5e2},"
          "{\"b\":-0.25,\"c\":[true,false,null,\"\\u4e2d\\ud83d\\ude00\"]}]}}"),
      QStringLiteral("[1e-7, 12345678901234, -9007199254740993, 0.1, \"\"]"),
      QStringLiteral(" [ { } , [ ] , { \"\" : \"\" } ] "),
  };
  // The fixed seed gives the same documents on each run, so a failure can be repeated.
  QRandomGenerator g(20240506);
  for (int i = 0; i < 300; ++i) {
    const QJsonValue v = randomValue(g, 0);
    // A document can only have an array or an object at its root, so any other value is put under
    // the key root. Objects are wrapped too, which does no harm.
    const QJsonDocument doc =
        v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(QJsonObject{{"root", v}});
    // Odd rounds are written compactly and even ones indented, so the reader meets both spacings.
    texts << QString::fromUtf8(
        doc.toJson(i % 2 ? QJsonDocument::Compact : QJsonDocument::Indented));
  }
  for (const QString &text : texts) {
    QJsonParseError err;
    const QJsonDocument qt = QJsonDocument::fromJson(text.toUtf8(), &err);
    // A text that Qt refuses would leave nothing to compare with, so the test stops here.
    ASSERT_EQ(err.error, QJsonParseError::NoError) << text.toStdString();
    // Both readers get this same text. The generated value itself is not compared, so whatever
    // Qt's writer did to it cannot cause a mismatch.
    const JsonParse p = jsonParse(text);
    EXPECT_TRUE(p.ok()) << text.toStdString() << "\n" << p.errorText.toStdString();
    const QJsonValue root = qt.isArray() ? QJsonValue(qt.array()) : QJsonValue(qt.object());
    EXPECT_TRUE(sameAsQt(p.root, root, QStringLiteral("$"))) << text.toStdString();
  }
}

TEST(JsonReader, EndsOnEveryInput) {
  // Deep nesting of both kinds, each stopped by the limit with one line.
  for (const QString &text : {QString(100000, u'['), QStringLiteral("{\"a\":").repeated(50000),
                              QStringLiteral("[{\"a\":").repeated(40000)}) {
    // The third text opens a list and an object in each repeat, which shows that both kinds count
    // towards one shared limit.
    const JsonParse p = jsonParse(text);
    EXPECT_FALSE(p.ok());
    EXPECT_TRUE(p.errorText.startsWith(QStringLiteral("Nesting deeper than 512")))
        << p.errorText.left(200).toStdString();
    // One line ending means one problem: the 512 levels still open do not each add a line about
    // their missing bracket.
    EXPECT_EQ(p.errorText.count(kEnd), 1);
  }
  // Braces alone are one long unquoted key.
  EXPECT_EQ(jsonParse(QString(100000, u'{')).errorText, "Missing '}': " + QString(20, u'{') + kEnd);
  // A problem in every member: the error text stops growing.
  QString many = QStringLiteral("{");
  // The numbers keep the keys distinct; a repeated key would end the object at once and leave only
  // one problem.
  for (int i = 0; i < 20000; ++i) many += QStringLiteral("k%1:t ").arg(i);
  const JsonParse p = jsonParse(many + u'}');
  EXPECT_FALSE(p.ok());
  // The bound is 3145728 characters. It is an upper limit for the test, not the exact size at
  // which recording stops.
  EXPECT_LT(p.errorText.size(), 3 * (1 << 20));
  // The closing line lets a reader of the error text see that the list of problems is incomplete.
  EXPECT_TRUE(p.errorText.endsWith(QStringLiteral("More problems were not recorded") + kEnd));
}

}  // namespace
