// Pinyin of Chinese text from small word and reading tables, and the pinyin
// subfields of a grid, on SQLite and on PostgreSQL.

#include <gtest/gtest.h>

#include "aids/frmpinyin.h"
#include "aids/open.h"
#include "checkfixture.h"
#include "common/db.h"
#include "common/environment.h"
#include "common/u8.h"
#include "editorfixture.h"
#include "marc/cataparam.h"
#include "marc/marcidxparam.h"
#include "platform/dbconnection.h"
#include "recordwindow/editor/pinyinfields.h"
#include "recordwindow/editor/recordcheck.h"
#include "support/testdb.h"
#include "support/whenmodal.h"

using namespace editortest;
using namespace orvelt::editor;
using orvelt::test::Backend;

namespace {

// Twenty-five characters, each given two readings below.
const char *const kPoly25 = "一二三四五六七八九十百千万上下左右前后天地口山水火";

class Pinyin : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ASSERT_EQ(intReadEnvironment(), 0);
    db = std::make_unique<orvelt::test::TestDatabase>(GetParam());
    ASSERT_TRUE(db->ok());
    run("DELETE FROM word_lst");
    run("DELETE FROM pytable");
    for (const char *w : {"中国:zhong guo", "中国人民:zhong guo ren min", "行长:hang zhang"}) {
      const QStringList p = u8(w).split(u':');
      run("INSERT INTO word_lst (zw, py) VALUES (" + strSqlQuote(p[0]) + "," + strSqlQuote(p[1]) +
          ")");
    }
    reading("中", "zhong", 9);
    reading("国", "guo", 9);
    reading("人", "ren", 9);
    reading("民", "min", 9);
    reading("编", "bian", 9);
    reading("行", "xing", 5);
    reading("行", "hang", 3);
    reading("长", "chang", 3);
    reading("长", "zhang", 2);
    // Seven readings, the most often chosen last in the alphabet.
    const char *const seven[] = {"ga", "gb", "gc", "gd", "ge", "gf", "gg"};
    for (int i = 0; i < 7; ++i) reading("乐", seven[i], 10 + i);
    const QString poly = u8(kPoly25);
    for (int i = 0; i < poly.size(); ++i) {
      reading(poly.mid(i, 1), QStringLiteral("p%1a").arg(i), 2);
      reading(poly.mid(i, 1), QStringLiteral("p%1b").arg(i), 1);
    }
    subClearPinyinRows();
    oldStop = g_strStopWord;
  }
  void TearDown() override {
    g_strStopWord = oldStop;
    subClearPinyinRows();
    db.reset();
    g_arrPath.clear();
  }
  static void run(const QString &sql) {
    ASSERT_EQ(LIB_DB_Execute(sql), 0) << sql.toStdString() << g_strErrText.toStdString();
  }
  static void reading(const QString &hz, const QString &py, int counts) {
    run(QStringLiteral("INSERT INTO pytable (hz, py, counts) VALUES (%1,%2,%3)")
            .arg(strSqlQuote(hz), strSqlQuote(py))
            .arg(counts));
  }
  static void reading(const char *hz, const char *py, int counts) {
    reading(u8(hz), QString::fromLatin1(py), counts);
  }
  static int counts(const char *hz, const char *py) {
    orvelt::db::Rows r;
    EXPECT_TRUE(LIB_DB_Connection()->query(
        "SELECT counts FROM pytable WHERE hz = " + strSqlQuote(u8(hz)) + " AND py = '" + py + "'",
        r));
    return r.rows.isEmpty() ? -1 : r.rows[0][0].toInt();
  }

  // A chooser that records what it was offered and answers from a list.
  struct Recorder {
    int calls = 0;
    QString sentence;
    QVector<PinyinOffer> offers;
    QStringList answer;
    PinyinChooser chooser() {
      return [this](const QString &s, const QVector<PinyinOffer> &o) {
        ++calls;
        sentence = s;
        offers = o;
        return answer;
      };
    }
  };

  orvelt::test::TempHome home;
  std::unique_ptr<orvelt::test::TestDatabase> db;
  std::array<QString, 4> oldStop;
};

TEST_P(Pinyin, TextsByTheWordListFirstThenTheCharacters) {
  struct Case {
    const char *text;
    int firstChar;
    int editMode;
    const char *stop;  // stop characters of the third list
    const char *expected;
    bool asks;
  };
  const Case cases[] = {
      {"", 1, 0, "", "", false},
      {"中国", 1, 0, "", "Zhong Guo", false},
      {"中国ABC", 1, 0, "", "Zhong Guo Abc", false},
      {"中国ABC", 0, 0, "", "zhong guo ABC", false},
      // The longest listed word wins over its beginning.
      {"中国人民", 1, 0, "", "Zhong Guo Ren Min", false},
      // A listed word settles polyphonic characters: nothing is asked.
      {"行长", 1, 0, "", "Hang Zhang", false},
      {"行", 1, 0, "", "Xing", true},
      // A character of neither table stays; a stop character keeps its
      // place in front of the capital.
      {"＃中", 1, 0, "", "＃zhong", false},
      {"《中国》", 1, 0, "", "《zhong Guo》", false},
      {"《中国》", 1, 0, "《", "《Zhong Guo》", false},
      {"中国 \r\nABC", 1, 1, "", "Zhong Guo\r\nabc", false},
      {"中国 \r\nABC", 1, 0, "", "Zhong Guo \r\nabc", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    g_strStopWord[2] = u8(c.stop);
    g_strStopWord[3].clear();
    PinyinSettings s;
    s.intPyFirstChar = c.firstChar;
    s.intEditMode = c.editMode;
    Recorder r;
    EXPECT_EQ(strPinyin(u8(c.text), s, r.chooser()), u8(c.expected));
    EXPECT_EQ(r.calls, c.asks ? 1 : 0);
  }
}

TEST_P(Pinyin, AtMostTwentyCharactersOfFiveReadingsAreOffered) {
  const QString poly = u8(kPoly25);
  Recorder r;
  const QString out = strPinyin(u8("中") + poly, PinyinSettings(), r.chooser());
  ASSERT_EQ(r.calls, 1);
  EXPECT_EQ(r.sentence, u8("中") + poly);
  ASSERT_EQ(r.offers.size(), kPinyinMaxOffers);
  for (int i = 0; i < r.offers.size(); ++i) {
    EXPECT_EQ(r.offers[i].strChar, poly.mid(i, 1));
    EXPECT_EQ(r.offers[i].arrReadings,
              (QStringList{QStringLiteral("p%1a").arg(i), QStringLiteral("p%1b").arg(i)}));
  }
  // The preselected readings of the twenty; the last five get none.
  QStringList words{"Zhong"};
  for (int i = 0; i < 20; ++i) words << QStringLiteral("P%1a").arg(i);
  EXPECT_EQ(out, words.join(u' '));

  Recorder seven;
  strPinyin(u8("乐"), PinyinSettings(), seven.chooser());
  ASSERT_EQ(seven.offers.size(), 1);
  EXPECT_EQ(seven.offers[0].arrReadings, (QStringList{"gg", "gf", "ge", "gd", "gc"}));
}

TEST_P(Pinyin, ChoicesGoInPlaceAndRaiseTheirCounts) {
  Recorder r;
  // The second offer is answered with its second reading; a missing answer
  // takes the preselected one.
  r.answer = QStringList{QString(), "zhang"};
  EXPECT_EQ(strPinyin(u8("行中长"), PinyinSettings(), r.chooser()), "Xing Zhong Zhang");
  ASSERT_EQ(r.offers.size(), 2);
  EXPECT_EQ(r.offers[1].arrReadings, (QStringList{"chang", "zhang"}));
  EXPECT_EQ(counts("行", "xing"), 6);
  EXPECT_EQ(counts("长", "zhang"), 3);
  EXPECT_EQ(counts("长", "chang"), 3);

  // Chosen once more, the reading comes first next time, although the
  // character's readings were looked up before.
  r.answer = QStringList{"hang", "zhang"};
  EXPECT_EQ(strPinyin(u8("行中长"), PinyinSettings(), r.chooser()), "Hang Zhong Zhang");
  r.answer.clear();
  strPinyin(u8("长"), PinyinSettings(), r.chooser());
  ASSERT_EQ(r.offers.size(), 1);
  EXPECT_EQ(r.offers[0].arrReadings, (QStringList{"zhang", "chang"}));
}

// The reading dialog as the chooser: two characters of three and two
// readings give two frames; what the cataloguer picks goes in, and each
// chosen reading counts once, also when it was the preselected one.
TEST_P(Pinyin, TheReadingDialogAnswersAndEachChosenReadingCountsOnce) {
  reading("行", "heng", 1);
  subClearPinyinRows();
  const PinyinChooser dialog = [](const QString &s, const QVector<PinyinOffer> &o) {
    return orvelt::aids::choosePinyin(nullptr, s, o);
  };
  int frames = -1;
  orvelt::test::whenModalShown<frmPinyin>([&](frmPinyin *d) {
    frames = d->m_iMultiPY + 1;
    d->optPinyin[kPinyinMaxReadings + 1]->click();  // 行: hang
    d->cmdOK->click();                               // 长: chang, preselected
  });
  const auto before = [&] {
    orvelt::db::Rows r;
    EXPECT_TRUE(
        LIB_DB_Connection()->query("SELECT hz, py, counts FROM pytable ORDER BY hz, py", r));
    QStringList out;
    for (const auto &row : r.rows)
      out << row[0].toString() + row[1].toString() + u':' + row[2].toString();
    return out;
  };
  const QStringList was = before();
  // Not the word "行长" of the word list: each character on its own.
  EXPECT_EQ(strPinyin(u8("长行"), PinyinSettings(), dialog), "Chang Hang");
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(g_strPinyinChoice, "chang|hang|");
  const QStringList now = before();
  ASSERT_EQ(now.size(), was.size());
  QStringList changed;
  for (int i = 0; i < now.size(); ++i)
    if (now[i] != was[i]) changed << now[i];
  EXPECT_EQ(changed.size(), 2);
  EXPECT_TRUE(changed.contains(u8("行hang:4"))) << changed.join(u' ').toStdString();
  EXPECT_TRUE(changed.contains(u8("长chang:4"))) << changed.join(u' ').toStdString();

  // Closed untouched: the first readings, counted.
  orvelt::test::whenModalShown<frmPinyin>([&](frmPinyin *d) { d->close(); });
  EXPECT_EQ(strPinyin(u8("长"), PinyinSettings(), dialog), "Chang");
  EXPECT_EQ(counts("长", "chang"), 5);
}

TEST_P(Pinyin, AnsweredLookupsAreKeptAndAFailedOneKeepsItsCharacter) {
  strPinyin(u8("中国人"), PinyinSettings());
  const int queries = intPinyinQueryCount();
  EXPECT_EQ(strPinyin(u8("人中国"), PinyinSettings()), "Ren Zhong Guo");
  EXPECT_EQ(intPinyinQueryCount(), queries);

  run("ALTER TABLE pytable RENAME TO pytable_gone");
  // The kept character has no blank after it: it and the next reading are
  // one word.
  EXPECT_EQ(strPinyin(u8("中国民人"), PinyinSettings()), u8("Zhong Guo民ren"));
  run("ALTER TABLE pytable_gone RENAME TO pytable");
  run("ALTER TABLE word_lst RENAME TO word_lst_gone");
  EXPECT_EQ(strPinyin(u8("编中"), PinyinSettings()), "Bian Zhong");
  // What was not answered is asked again once the tables are back.
  run("ALTER TABLE word_lst_gone RENAME TO word_lst");
  EXPECT_EQ(strPinyin(u8("民编中国"), PinyinSettings()), "Min Bian Zhong Guo");
}

TEST_P(Pinyin, SubfieldsAfterTheSubfieldsTheyRomanise) {
  struct Case {
    const char *name;
    const char *autoPinyin;
    int pyMode;
    marctest::Fields fields;
    QStringList expected;  // the field rows after the leader
  };
  const Case cases[] = {
      {"the default list",
       nullptr,
       0,
       {{"200", u8("1 $a中国$f编者")}, {"701", u8(" 0$a中国人民")}},
       {u8("200|1 |$a中国$AZhong Guo$f编者"), u8("701| 0|$a中国人民$AZhong Guo Ren Min")}},
      {"as $9",
       nullptr,
       1,
       {{"200", u8("1 $a中国$f编者")}},
       {u8("200|1 |$a中国$9Zhong Guo$f编者")}},
      {"a field with its pinyin",
       nullptr,
       0,
       {{"200", u8("1 $a中国$A Zhongguo")}},
       {u8("200|1 |$a中国$A Zhongguo")}},
      {"two $a, the first gets it",
       nullptr,
       0,
       {{"200", u8("1 $a中国$a人民")}},
       {u8("200|1 |$a中国$AZhong Guo$a人民")}},
      {"an empty $a ends its field only",
       "200a",
       0,
       {{"200", u8("1 $a$a中国")}, {"200", u8("1 $a人民")}},
       {u8("200|1 |$a$a中国"), u8("200|1 |$a人民$ARen Min")}},
      {"an empty item ends the list",
       "200a,,701a",
       0,
       {{"200", u8("1 $a中国")}, {"701", u8(" 0$a中国")}},
       {u8("200|1 |$a中国$AZhong Guo"), u8("701| 0|$a中国")}},
      {"a bare tag, a control field and a bad tag are passed over",
       "701,005a,2x0a,701a",
       0,
       {{"005", "20240101"}, {"701", u8(" 0$a人民")}},
       {"005||20240101", u8("701| 0|$a人民$ARen Min")}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EditorValues host;
    EditorGrid g(host);
    typMarcRecord rec = marctest::record(c.fields);
    host.record = &rec;
    g.subRecordToGrid(rec);
    PinyinSettings s;
    s.strAutoPinyin = c.autoPinyin ? QString::fromLatin1(c.autoPinyin)
                                   : PinyinSettings::fromSettings().strAutoPinyin;
    s.intPyMode = c.pyMode;
    subPinyinFields(g, s);
    EXPECT_EQ(allRows(g), c.expected);
    EXPECT_EQ(g.gridCursorRow(), 1);
    EXPECT_EQ(g.gridCursorPos(), 1);
  }
}

// The rules shipped in home/ take what the save adds to a CNMARC record by
// default, as $A and as $9: the check before the save does not refuse it.
TEST(PinyinShippedRules, ThePinyinSubfieldsPassTheCheck) {
  orvelt::test::TempHome home;
  ASSERT_EQ(intReadEnvironment(), 0);
  checktest::RulesScope scope;
  ASSERT_EQ(intReadFieldInfoFile(0, varGetSysValue(17).toString() + strFieldInfoFileName(0)), 0);
  const QStringList specs = PinyinSettings::fromSettings().strAutoPinyin.split(u',');
  for (const int pyMode : {0, 1}) {
    SCOPED_TRACE(pyMode);
    marctest::Fields fields;
    for (const QString &spec : specs) {
      // Tags the rules know nothing of are another matter.
      if (intFindFieldInfo(0, spec.left(3)) < 0) continue;
      fields.push_back({spec.left(3), "0 $" + spec.mid(3) + u8("中文")});
    }
    ASSERT_GT(fields.size(), 20u);
    EditorValues host;
    EditorGrid g(host);
    typMarcRecord rec = marctest::record(fields);
    host.record = &rec;
    g.subRecordToGrid(rec);
    PinyinSettings s = PinyinSettings::fromSettings();
    s.intPyMode = pyMode;
    subPinyinFields(g, s);
    QVector<orvelt::editor::CheckRow> rows;
    for (int r = FirstFieldRow; r < g.rows(); ++r) {
      ASSERT_TRUE(g.strGetGridData(r).contains(QChar(31) + QString(pyMode ? "9" : "A")));
      orvelt::editor::intCheckField(g, r, 0, rows);
    }
    for (const auto &row : rows)
      EXPECT_FALSE(row.strMessage.contains(u8("不应该存在"))) << row.strTag.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, Pinyin, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         orvelt::test::backendName);

}  // namespace
