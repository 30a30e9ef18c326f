// The reading chooser: one frame per offered character, the first reading
// selected, the answer for OK and for the close box, at most five readings,
// and the window's height from its frames.

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "aids/frmpinyin.h"
#include "aids/open.h"
#include "aidstest.h"
#include "platform/ui/twips.h"
#include "support/whenmodal.h"

using namespace aidstest;
using orvelt::test::whenModalShown;

namespace {

// Opens the reading chooser through choosePinyin and works it as a person would. The call does not
// return while the window is open, so each test first hands whenModalShown a callback that makes
// its checks and then closes the window. The answer comes out twice, as the returned list and as
// g_strPinyinChoice, where a bar follows each reading. The two helpers build the offers and count
// the readings a frame shows.
QVector<PinyinOffer> offers(std::initializer_list<std::pair<const char *, QStringList>> list) {
  QVector<PinyinOffer> out;
  for (const auto &[c, readings] : list) out.append({u8(c), readings});
  return out;
}

// The options lie in one flat array, kPinyinMaxReadings to a frame: with five, frame 1 owns
// options 5 to 9. Hidden ones exist too, so visibility is what counts an offer.
int shownOptions(const frmPinyin *d, int frame) {
  int n = 0;
  for (int k = 0; k < kPinyinMaxReadings; ++k)
    if (d->optPinyin[size_t(frame * kPinyinMaxReadings + k)]->isVisibleTo(d)) ++n;
  return n;
}

TEST(PinyinChoice, TwoCharactersTwoFramesAndTheChosenReadings) {
  const auto o = offers({{"行", {"xing", "hang", "heng"}}, {"长", {"chang", "zhang"}}});
  whenModalShown<frmPinyin>([&](frmPinyin *d) {
    EXPECT_EQ(d->windowTitle(), u8("拼音选择"));
    EXPECT_EQ(d->lblSentense->text(), u8("行长的话"));
    // This is the index of the last frame in use, not a count: two characters give 1.
    EXPECT_EQ(d->m_iMultiPY, 1);
    EXPECT_TRUE(d->fraPinyin[0]->isVisibleTo(d));
    EXPECT_TRUE(d->fraPinyin[1]->isVisibleTo(d));
    EXPECT_FALSE(d->fraPinyin[2]->isVisibleTo(d));
    EXPECT_EQ(d->lblHZ[1]->text(), u8("长"));
    EXPECT_EQ(shownOptions(d, 0), 3);
    EXPECT_EQ(shownOptions(d, 1), 2);
    EXPECT_TRUE(d->optPinyin[0]->isChecked());
    EXPECT_TRUE(d->optPinyin[5]->isChecked());
    // Readings stand 1300 twips apart.
    EXPECT_NEAR(d->optPinyin[1]->x() - d->optPinyin[0]->x(), 1300 / 15.0, 1);
    // Frames do not share their readings.
    QTest::mouseClick(d->optPinyin[1], Qt::LeftButton);
    // Option 6 is 1 * 5 + 1, the second reading of the second frame: "zhang".
    QTest::mouseClick(d->optPinyin[6], Qt::LeftButton);
    EXPECT_TRUE(d->optPinyin[1]->isChecked());
    EXPECT_FALSE(d->optPinyin[0]->isChecked());
    EXPECT_TRUE(d->optPinyin[6]->isChecked());
    d->cmdOK->click();
  });
  EXPECT_EQ(orvelt::aids::choosePinyin(nullptr, u8("行长的话"), o), (QStringList{"hang", "zhang"}));
  EXPECT_EQ(g_strPinyinChoice, "hang|zhang|");
}

TEST(PinyinChoice, ClosedUntouchedItAnswersTheFirstReadings) {
  const auto o = offers({{"行", {"xing", "hang"}}, {"长", {"chang", "zhang"}}});
  whenModalShown<frmPinyin>([&](frmPinyin *d) { d->close(); });
  EXPECT_EQ(orvelt::aids::choosePinyin(nullptr, u8("行长"), o), (QStringList{"xing", "chang"}));
  EXPECT_EQ(g_strPinyinChoice, "xing|chang|");
  // Esc answers too: there is no cancel.
  whenModalShown<frmPinyin>([&](frmPinyin *d) { QTest::keyClick(d, Qt::Key_Escape); });
  EXPECT_EQ(orvelt::aids::choosePinyin(nullptr, u8("行长"), o), (QStringList{"xing", "chang"}));
}

TEST(PinyinChoice, SixReadingsOfferFiveAndTwentyOneCharactersTwenty) {
  QVector<PinyinOffer> many;
  // One more than each limit: 21 characters against twenty frames, six readings against five.
  for (int i = 0; i < 21; ++i)
    many.append({QString(QChar(0x4E00 + i)), {"a1", "a2", "a3", "a4", "a5", "a6"}});
  int lastFrame = -1;
  whenModalShown<frmPinyin>([&](frmPinyin *d) {
    lastFrame = d->m_iMultiPY;
    EXPECT_EQ(shownOptions(d, 0), 5);
    // Twenty frames stay inside the screen.
    EXPECT_LE(d->frameGeometry().height(), d->screen()->availableGeometry().height());
    d->cmdOK->click();
  });
  const QStringList answer = orvelt::aids::choosePinyin(nullptr, "x", many);
  EXPECT_EQ(lastFrame, 19);
  EXPECT_EQ(answer, QStringList(20, "a1"));
}

TEST(PinyinChoice, EachFrameMakesTheWindow500TwipsTaller) {
  auto height = [](int frames) {
    QVector<PinyinOffer> o;
    for (int i = 0; i < frames; ++i) o.append({QString(QChar(0x4E00 + i)), {"a", "b"}});
    int h = 0;
    whenModalShown<frmPinyin>([&](frmPinyin *d) {
      h = d->height();
      d->cmdOK->click();
    });
    // The callback fills h by reference, so h holds the height only once this call has returned.
    orvelt::aids::choosePinyin(nullptr, u8("一二三"), o);
    return h;
  };
  const int one = height(1);
  const int three = height(3);
  // Two more frames are 2 * 500 = 1000 twips, at 15 twips to the pixel about 66.7 pixels; the
  // tolerance of 1 covers the rounding to whole pixels.
  EXPECT_NEAR(three - one, 1000 / 15.0, 1);
}

}  // namespace
