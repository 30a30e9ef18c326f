// The quick fit of Qt's measurer: never a text wider than the width, and
// the plain texts that fit by far found without shaping them.

#include <gtest/gtest.h>

#include "printing/core/textmeasurer.h"

namespace {

TEST(QtTextMeasurer, AQuickFitNeverTakesATextWiderThanTheWidth) {
  const QtTextMeasurer m;
  const QStringList texts = {
      QStringLiteral("AV To WAVY"), QStringLiteral("fi fl ffi"), QString::fromUtf8("题名12-3"),
      QString::fromUtf8("中文图书，北京：出版社"), QString::fromUtf8("Ｆｕｌｌ"),
      QString::fromUtf8("Émile Zola"), QString::fromUtf8("e\u0301"), QString::fromUtf8("مرحبا"),
      QString::fromUtf8("한국어")};
  for (const CardFont &f : {CardFont{}, CardFont{QStringLiteral("黑体"), 14, true}}) {
    for (const QString &t : texts) {
      const double exact = m.dblTextWidth(t, f);
      for (double w = exact * 0.8; w < exact * 1.4; w += exact / 50)
        if (m.blnFitsSurely(t, f, w)) {
          EXPECT_LE(exact, w) << t.toStdString() << " at " << w;
        }
    }
  }
  // Plain texts with room to spare need no shaping; other scripts always do
  // until measured once.
  const QtTextMeasurer fresh;
  EXPECT_TRUE(fresh.blnFitsSurely(QString::fromUtf8("题名12-3"), CardFont{}, 20000));
  EXPECT_TRUE(fresh.blnFitsSurely(QStringLiteral("Smith, John"), CardFont{}, 20000));
  EXPECT_FALSE(fresh.blnFitsSurely(QString::fromUtf8("مرحبا"), CardFont{}, 20000));
  EXPECT_FALSE(fresh.blnFitsSurely(QString::fromUtf8("e\u0301"), CardFont{}, 20000));
}

}  // namespace
