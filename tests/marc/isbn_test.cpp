// ISBN check digits and hyphenation over real ISBNs of several groups.

#include "marc/isbn.h"

#include <gtest/gtest.h>

namespace {

struct Isbn {
  const char *plain10, *hyphen10, *hyphen13;
};
// Check digits worked out by hand from ISO 2108 and EAN-13.
const Isbn kIsbns[] = {
    {"0306406152", "0-306-40615-2", "978-0-306-40615-7"},
    {"0198534531", "0-19-853453-1", "978-0-19-853453-2"},
    {"0851310419", "0-85131-041-9", "978-0-85131-041-1"},
    {"097522980X", "0-9752298-0-X", "978-0-9752298-0-4"},
    {"155860832X", "1-55860-832-X", "978-1-55860-832-0"},
    {"7020028381", "7-02-002838-1", "978-7-02-002838-2"},
    {"7111077075", "7-111-07707-5", "978-7-111-07707-7"},
    {"7532712346", "7-5327-1234-6", "978-7-5327-1234-2"},
    {"7800681203", "7-80068-120-3", "978-7-80068-120-2"},
    {"7960012342", "7-960012-34-2", "978-7-960012-34-2"},
};

QString s(const char *t) {
  return QString::fromUtf8(t);
}
QString plain(const char *t) {
  return s(t).remove(u'-');
}

}  // namespace

TEST(Isbn, RealIsbnsCheckAndHyphenate) {
  for (const Isbn &i : kIsbns) {
    SCOPED_TRACE(i.plain10);
    EXPECT_TRUE(bCheckIsbn(s(i.plain10)));
    EXPECT_TRUE(bCheckIsbn(s(i.hyphen10)));
    EXPECT_TRUE(bCheckIsbn(s(i.hyphen13)));
    EXPECT_TRUE(bCheckIsbn(plain(i.hyphen13)));
    EXPECT_EQ(strIsbnCheckDigit(s(i.plain10).left(9)), s(i.plain10).right(1));
    EXPECT_EQ(strIsbnCheckDigit(s(i.plain10)), s(i.plain10).right(1));
    EXPECT_EQ(strIsbnCheckDigit(plain(i.hyphen13).left(12)), plain(i.hyphen13).right(1));
    EXPECT_EQ(strHyphenateIsbn(s(i.plain10)), s(i.hyphen10));
    EXPECT_EQ(strHyphenateIsbn(plain(i.hyphen13)), s(i.hyphen13));
    // A wrong check character is caught in either length.
    QString bad10 = s(i.plain10), bad13 = plain(i.hyphen13);
    bad10[9] = bad10[9] == u'1' ? u'2' : u'1';
    bad13[12] = bad13[12] == u'1' ? u'2' : u'1';
    EXPECT_FALSE(bCheckIsbn(bad10));
    EXPECT_FALSE(bCheckIsbn(bad13));
  }
}

TEST(Isbn, CheckEdges) {
  struct Case {
    const char *text;
    bool ok;
  };
  for (const Case &c : {
           Case{"155860832x", false},        // only an upper-case X
           Case{" 7532712346", false},       // the blank stays in the ten characters
           Case{"7532712346 (精装)", true},  // text after the number is ignored
           Case{"9787532712342(pbk.)", true},
           Case{"1234567890123", false},  // not 97...: tested as ISBN-10 of its head
           Case{"753271234", false},
           Case{"", false},
       })
    EXPECT_EQ(bCheckIsbn(s(c.text)), c.ok) << c.text;
  EXPECT_EQ(strIsbnCheckDigit(s("97875327123")), "");   // 11 characters beginning 97
  EXPECT_EQ(strIsbnCheckDigit(s("75327123456")), "6");  // cut to ten
  EXPECT_EQ(strIsbnCheckDigit(s("75a271234")), "");
}

TEST(Isbn, HyphenationLeavesOthersAlone) {
  struct Case {
    const char *in, *out;
  };
  for (const Case &c : {
           Case{"1402894627", "1402894627"},         // group 1 below 5500
           Case{"9781402894626", "978-1402894626"},  // its 13-digit form keeps the prefix only
           Case{"2266111566", "2266111566"},         // group 2
           Case{"7-5327-1234-6", "7-5327-1234-6"},   // already hyphenated
           Case{"7532", "7-532--"},                  // short texts give empty pieces
       })
    EXPECT_EQ(strHyphenateIsbn(s(c.in)), s(c.out)) << c.in;
  // The Chinese rule applies the group-7 lengths to any group.
  EXPECT_EQ(strHyphenateIsbnCN(s("9787532712342")), "978-7-5327-1234-2");
  EXPECT_EQ(strHyphenateIsbnCN(s("2266111566")), "2-266-11156-6");
}

// The editor writes what comes back into the field, so hyphenating a
// hyphenated number must give it back as it is; 979 numbers are outside the
// 978 group rules.
TEST(Isbn, HyphenationIsIdempotentAndLeaves979Alone) {
  const char *hyphenated[] = {"978-7-02-000220-7", "7-02-002838-1",     "978-7-5327-1234-2",
                              "0-306-40615-2",     "978-1-55860-832-0", "979-11-86194-12-6"};
  for (const char *h : hyphenated) {
    EXPECT_EQ(strHyphenateIsbn(s(h)), s(h)) << h;
    EXPECT_EQ(strHyphenateIsbnCN(s(h)), s(h)) << h;
  }
  for (const Isbn &i : kIsbns) {
    const QString once = strHyphenateIsbn(s(i.plain10));
    EXPECT_EQ(strHyphenateIsbn(once), once);
    const QString cn = strHyphenateIsbnCN(plain(i.hyphen13));
    EXPECT_EQ(strHyphenateIsbnCN(cn), cn);
  }
  EXPECT_EQ(strHyphenateIsbnCN(s("9787020002207")), "978-7-02-000220-7");
  // 979-11 (not group 1), 979-10 (not group 1 either), 979-8.
  for (const char *in : {"9791186194126", "9791032305690", "9798886450013"}) {
    EXPECT_EQ(strHyphenateIsbn(s(in)), s(in)) << in;
    EXPECT_EQ(strHyphenateIsbnCN(s(in)), s(in)) << in;
  }
}
