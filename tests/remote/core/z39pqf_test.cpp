/*
 * Checks how a postfix query, quoted terms followed by slash-separated attributes and joined by
 * trailing operators, is turned into prefix notation. Each text goes through pqfFromPostfix, whose
 * second argument tells whether terms are written in hexadecimal, and the tests compare the
 * resulting bytes or look at the error.
 */
#include <gtest/gtest.h>

#include "platform/gbk.h"
#include "remote/core/z39pqf.h"

using namespace orvelt::z39;

namespace {

TEST(Z39Pqf, PostfixBecomesPrefix) {
  struct Case {
    const char *postfix;
    const char *pqf;
  };
  // The slots between the slashes are attribute types 1 to 5 in order, and an empty slot writes no
  // @attr: /4////1/ gives 1=4 and 5=1. In the third case the first operator joins "b" and "c" and
  // the second joins "a" to that pair.
  const Case cases[] = {
      {R"("ABC"/4////1/ "XYZ"/1003////101/ and)",
       R"(@and @attr 1=4 @attr 5=1 "ABC" @attr 1=1003 @attr 5=101 "XYZ")"},
      {R"("7-5600-1234-"/7////1/ "978-7-5600-1234-"/7////1/ or)",
       R"(@or @attr 1=7 @attr 5=1 "7-5600-1234-" @attr 1=7 @attr 5=1 "978-7-5600-1234-")"},
      {R"("a"/4////1/ "b"/4////1/ "c"/21////100/ and and)",
       R"(@and @attr 1=4 @attr 5=1 "a" @and @attr 1=4 @attr 5=1 "b" @attr 1=21 @attr 5=100 "c")"},
      {R"("a"/4/3/1/2/100/)", R"(@attr 1=4 @attr 2=3 @attr 3=1 @attr 4=2 @attr 5=100 "a")"},
      {R"("a\"b\\c"/4////100/)", R"(@attr 1=4 @attr 5=100 "a\"b\\c")"},
  };
  for (const Case &c : cases) {
    const PqfQuery q = pqfFromPostfix(QString::fromUtf8(c.postfix), false);
    EXPECT_TRUE(q.ok()) << c.postfix << ": " << q.error.toStdString();
    EXPECT_EQ(q.pqf, QByteArray(c.pqf)) << c.postfix;
  }
}

TEST(Z39Pqf, TermsGoAsGbkOrAsTheUtf8OfTheirHexadecimal) {
  const QString title = QString::fromUtf8("中国");
  const PqfQuery gbkQuery = pqfFromPostfix('"' + title + R"("/4////1/)", false);
  EXPECT_EQ(gbkQuery.pqf, "@attr 1=4 @attr 5=1 \"" + gbk::encode(title) + '"');
  QString hex;
  // The uchar cast keeps bytes from 0x80 up from turning negative. Each byte of these characters
  // is that high, so it yields two digits without padding.
  for (const char b : title.toUtf8()) hex += QString::number(uchar(b), 16);
  const PqfQuery u = pqfFromPostfix('"' + hex + R"("/4////1/)", true);
  EXPECT_EQ(u.pqf, "@attr 1=4 @attr 5=1 \"" + title.toUtf8() + '"');
}

TEST(Z39Pqf, MalformedTextsAreRefusedWithTheReason) {
  const char *bad[] = {
      R"("a"/4////1/ and)", R"(and)", R"("a"/4////1/ "b"/4////1/)",     R"("a/4////1/)",
      R"("a"/x////1/)",     R"("a")", R"("a"/4////1/ "b"/4////1/ not)", "",
  };
  for (const char *t : bad) {
    const PqfQuery q = pqfFromPostfix(QString::fromUtf8(t), false);
    EXPECT_FALSE(q.ok()) << t;
    // A refused text must leave no half-built query behind for a caller to send.
    EXPECT_TRUE(q.pqf.isEmpty()) << t;
  }
  EXPECT_FALSE(pqfFromPostfix(R"("e4b"/4////1/)", true).ok());  // odd digits
  EXPECT_FALSE(pqfFromPostfix(R"("zz"/4////1/)", true).ok());   // no hexadecimal
}

}  // namespace
