// What a GBK file cannot hold: each character once, in the order met, as
// the GBK writer would write the text; the euro sign is one of them, since
// the code page writes it as a lone byte.

#include <gtest/gtest.h>

#include "common/gbklacks.h"
#include "common/u8.h"
#include "platform/gbk.h"

namespace {

TEST(GbkLacks, TheCharactersAGbkFileCannotHoldInTheOrderMet) {
  struct Case {
    QString text, lacking;
  } cases[] = {
      {QString(), QString()},
      {u8("中文图书 ABC 2024 · ü é"), QString()},
      {u8("乙书𠀀"), u8("𠀀")},                     // outside the BMP: a surrogate pair
      {u8("CNY39.00€"), u8("€")},                  // the code page's lone byte 0x80
      {u8("ཀ文ཀ件€𠀀ཀ"), u8("ཀ€𠀀")},              // each once
      {u8("e\u0301"), QString()},                  // composed, GBK has é
      {u8("a\u0302"), u8("â")},                    // composed, GBK has no â
      {QString(QChar(0xD840)), QString(QChar(0xD840))},  // a lone surrogate half
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(strGbkLacking(c.text), c.lacking);
    EXPECT_EQ(blnGbkHolds(c.text), c.lacking.isEmpty());
  }
}

TEST(GbkLacks, TheFileTextHasNoLoneByteAndKeepsItsWidth) {
  const QString text = u8("定价€39，𠀀书");
  const QString file = strGbkFileText(text);
  EXPECT_EQ(file, u8("定价?39，𠀀书"));
  EXPECT_EQ(gbk::width(file), gbk::width(text));
  const QByteArray bytes = gbk::encode(file);
  // Every byte above ASCII is half of a double-byte code.
  EXPECT_EQ(bytes.indexOf('\x80'), -1);
  EXPECT_EQ(gbk::decode(bytes), u8("定价?39，?书"));
}

}  // namespace
