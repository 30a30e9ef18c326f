// The uploads' rules that need no window: the update's package and the
// reading of its answers, the record's values by the Part's tables, and the
// national request's parts.

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "common/u8.h"
#include "platform/gbk.h"
#include "remote/core/upload.h"
#include "remote/core/z39update.h"

using namespace orvelt::z39;

namespace {

TEST(Z39UpdateAdapter, ThePackageCarriesTheValuesAndTheAnswersMapToMessageAndStatus) {
  Z39UpdateRequest r;
  r.database = "CALIS";
  r.syntaxOid = "1.2.840.10003.5.1";
  // The length is given because the record holds a zero byte. Built from the literal alone, the
  // array would end after "a", and the check below could not show that the package carries all
  // three bytes.
  r.record = QByteArray("a\0b", 3);
  r.kind = 3;
  r.serial = 1;
  r.level = "J";
  r.check = 1;
  r.libraryCode = "0100000000";
  const auto options = z39UpdatePackageOptions(r);
  QHash<QByteArray, QByteArray> o;
  // Looked up by name from here on, so the order of the options in the package is left open.
  for (const auto &[k, v] : options) o.insert(k, v);
  EXPECT_EQ(o["record"], QByteArray("a\0b", 3));
  EXPECT_EQ(o["syntax"], "1.2.840.10003.5.1");
  EXPECT_EQ(o["databaseName"], "CALIS");
  EXPECT_EQ(o["action"], "specialUpdate");
  // Five values of the request travel in this one note, written as name=value and parted by
  // semicolons.
  EXPECT_EQ(o["correlationInfo.note"], "kind=3;serial=1;level=J;check=1;library=0100000000");

  struct Case {
    const char *name;
    int code;
    QByteArray addInfo, op, reply;
    short status;
    QString message, errorText;
  };
  // Code 0 takes its text from the reply, a refusal takes it from addInfo, and a code from 10000
  // up is a connection error whose message is built from the code and the error text. The text may
  // come in UTF-8 or GBK. Code 224 with "failure" leads to two different statuses, and for the
  // simple record the text goes to errorText while message stays empty.
  const Case cases[] = {
      {"accepted",
       0,
       {},
       "done",
       u8("I0000012345提交成功").toUtf8(),
       0,
       u8("I0000012345提交成功"),
       {}},
      {"accepted in GBK", 0, {}, "done", gbk::encode(u8("I已收到")), 0, u8("I已收到"), {}},
      {"accepted, no text", 0, {}, "done", {}, 0, u8("I书目中心未返回信息"), {}},
      {"refused",
       224,
       u8("E记录重复").toUtf8(),
       "failure",
       {},
       kUpdateRefused,
       u8("E记录重复"),
       {}},
      {"refused as a simple record",
       224,
       gbk::encode(u8("E该记录为简编")),
       "failure",
       {},
       kUpdateNotSent,
       {},
       u8("E该记录为简编")},
      {"connection lost", 10004, {}, {}, {}, kUpdateRefused, "EError10004 lost", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The error text is supplied for connection codes alone: 10004 with "lost" becomes
    // "EError10004 lost".
    const Z39UpdateReply a =
        z39UpdateReply(c.code, c.code >= 10000 ? "lost" : "", c.addInfo, c.op, c.reply);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.message, c.message);
    EXPECT_EQ(a.errorText, c.errorText);
  }
}

TEST(UploadValues, LevelKindSerialAndBytesFollowTheTables) {
  const std::pair<const char *, const char *> levels[] = {
      {"0", "S"}, {"1", "S"}, {"2", "J"}, {"3", "X"}, {"4", "X"}, {" ", ""}, {"", ""}};
  for (const auto &[flag, level] : levels) EXPECT_EQ(strUploadLevel(flag), level) << flag;
  EXPECT_EQ(intUploadKind("C", u8("中文图书")), 1);
  EXPECT_EQ(intUploadKind("U", u8("外文图书")), 2);
  // Japanese in the type's name outweighs the format: both C and U give 3 here, whereas the lines
  // above give 1 and 2.
  EXPECT_EQ(intUploadKind("C", u8("日文图书")), 3);
  EXPECT_EQ(intUploadKind("U", u8("日文期刊")), 3);
  // The flag looks at the eighth character of the leader, in either case: "00000nas" has its "s"
  // there. A leader too short to have one counts as not serial.
  EXPECT_EQ(intSerialFlag("00000nas0 22"), 1);
  EXPECT_EQ(intSerialFlag("00000naS0 22"), 1);
  EXPECT_EQ(intSerialFlag("00000nam0 22"), 0);
  EXPECT_EQ(intSerialFlag("0000"), 0);
  const QString text = u8("A中");
  // UTF-16 with the low byte first and no byte order mark: "A" is 41 00 and "中", U+4E2D, is 2D 4E.
  // In GBK the same text takes one byte and two.
  EXPECT_EQ(uploadRecordBytes(text, true), QByteArray("A\0\x2d\x4e", 4));
  EXPECT_EQ(uploadRecordBytes(text, false), "A" + gbk::encode(u8("中")));
  EXPECT_EQ(uploadRecordBytes(text, false).size(), 3);
}

TEST(NlcRequest, ItemsBodySignatureAndPercentEncoding) {
  // The "@" signs are taken out of the sixth item, so "@@0@91" becomes "091".
  EXPECT_EQ(nlcItems("h/80/LIB/user/pw/@@0@91"),
            QStringList({"h", "80", "LIB", "user", "pw", "091"}));
  // Missing items come back empty, so the list has its six entries and can be indexed without a
  // check.
  EXPECT_EQ(nlcItems("h/80"), QStringList({"h", "80", "", "", "", ""}));
  const QStringList items = {"nlc.example", "8080", "LIB01", "cat1", "p&w", "091"};
  const QString xml = "<record><leader>x</leader></record>";
  struct Mode {
    const char *mode, *op, *action;
    bool docFormat;
  };
  // The first letter of the mode picks the operation, document or holdings, and the second picks
  // the action. DOC_FORMAT goes with the document operation alone.
  for (const Mode &m :
       {Mode{"mn", "update-doc-ucs", "N", true}, Mode{"mu", "update-doc-ucs", "U", true},
        Mode{"lu", "update-hol-ucs", "U", false}, Mode{"ld", "update-hol-ucs", "D", false}}) {
    const NlcRequest r = nlcRequest(items, m.mode, "SIG", xml);
    EXPECT_EQ(r.url, "http://nlc.example:8080/X?");
    // This form of arg fills all places in one pass, so a "%" followed by a digit inside an
    // inserted value would not be taken for another place.
    EXPECT_EQ(r.body, QString("op=%1&LIBRARY=LIB01&CON_LNG=chi&USER_NAME=cat1&USER_PASSWORD=p&w"
                              "&ACTION=%2&XML_SCHEMA=MARCXML%3&SN=SIG&XML_FULL_REQ=%4")
                          .arg(m.op, m.action, m.docFormat ? "&DOC_FORMAT=BK" : "", xml))
        << m.mode;
  }
  const QString word = "abcdefghijklmnopqrstu";
  // The signature is the MD5 of user name, word and date without its hyphens, as capital hex
  // digits: "2024-05-06" goes in as "20240506".
  EXPECT_EQ(strNlcSignature("cat1", word, "2024-05-06"),
            QString::fromLatin1(QCryptographicHash::hash("cat1" + word.toLatin1() + "20240506",
                                                         QCryptographicHash::Md5)
                                    .toHex()
                                    .toUpper()));
  // A Chinese user name gets no signature at all, so a caller has to expect an empty result.
  EXPECT_TRUE(strNlcSignature(u8("编目员"), word, "2024-05-06").isEmpty());
  // Works on the GBK bytes, writes a blank as %20 and leaves letters alone, unlike the address of
  // the paper search, which encodes every byte in UTF-8.
  EXPECT_EQ(URLEncode(u8("中 a")), "%D6%D0%20a");
}

}  // namespace
