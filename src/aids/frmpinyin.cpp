/*
 * Shows a text and lets the user pick one reading for each character offered, then returns the
 * picks in the order of the offers. The constructor creates the frames and option buttons hidden;
 * blnAddOffer fills and reveals the next frame, and subLayout recomputes positions and window size
 * after each change. Closing runs through done, which collects the checked readings into
 * g_strPinyinChoice and m_arrChosen before the dialog hides. arrChoosePinyin adds the offers
 * first, then runs the dialog and takes the list.
 */
#include "aids/frmpinyin.h"

#include <algorithm>

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "common/ui/formhelpers.h"
#include "platform/ui/twips.h"

QString g_strPinyinChoice;

namespace {

// Geometry in twips.
constexpr int kLeft = 240;
constexpr int kTop = 120;
constexpr int kWidth = 7800;
constexpr int kFrameStep = 500;  // from one frame's top to the next
constexpr int kFrameHeight = 450;
constexpr int kOptionLeft = 900;
constexpr int kOptionStep = 1300;  // from one reading's left edge to the next
// Less than kOptionStep, so neighbours keep a gap of 50; the fifth reading starts at 900 + 4 *
// 1300 = 6100 and ends at 7350, inside the frame's 7800.
constexpr int kOptionWidth = 1250;
constexpr int kButtonWidth = 1100;
constexpr int kButtonHeight = 375;
// Under the OK button: what the window's height adds to its top.
constexpr int kBelowButton = 600;

int px(int twips) {
  return orvelt::ui::twipsToPixels(twips);
}

}  // namespace

frmPinyin::frmPinyin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmPinyin"));
  setWindowTitle(QString::fromUtf8("拼音选择"));
  setModal(true);
  // The frames scroll only when the screen is too small for all of them.
  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_body = new QWidget;
  m_scroll->setWidget(m_body);
  m_scroll->setWidgetResizable(false);

  lblSentense = new QLabel(m_body);
  lblSentense->setObjectName(QStringLiteral("lblSentense"));
  lblSentense->setWordWrap(true);
  lblRuler = new QLabel(m_body);
  lblRuler->setObjectName(QStringLiteral("lblRuler"));
  lblRuler->setWordWrap(true);
  lblRuler->hide();
  for (int i = 0; i < kPinyinMaxOffers; ++i) {
    auto *f = new QFrame(m_body);
    f->setObjectName(QStringLiteral("fraPinyin"));
    f->setProperty("index", i);
    f->setFrameShape(QFrame::StyledPanel);
    f->hide();
    fraPinyin[size_t(i)] = f;
    auto *hz = new QLabel(f);
    hz->setObjectName(QStringLiteral("lblHZ"));
    hz->setProperty("index", i);
    hz->setGeometry(px(120), px(60), px(600), px(330));
    hz->hide();
    lblHZ[size_t(i)] = hz;
    // The readings of one frame exclude each other, not those of another.
    m_groups[size_t(i)] = new QButtonGroup(this);
    for (int k = 0; k < kPinyinMaxReadings; ++k) {
      // One flat index serves all frames: with five readings each, reading 3 of frame 2 is button
      // 2 * 5 + 3 = 13. blnAddOffer and subCollectPinyinChoice use the same formula.
      const int n = i * kPinyinMaxReadings + k;
      auto *o = new QRadioButton(f);
      o->setObjectName(QStringLiteral("optPinyin"));
      o->setProperty("index", n);
      o->setGeometry(px(kOptionLeft + kOptionStep * k), px(60), px(kOptionWidth), px(330));
      o->hide();
      m_groups[size_t(i)]->addButton(o, k);
      optPinyin[size_t(n)] = o;
    }
  }
  cmdOK = new QPushButton(QString::fromUtf8("确定(&O)"), m_body);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  connect(cmdOK, &QPushButton::clicked, this, &frmPinyin::cmdOK_Click);
  subLayout();
}

// m_iMultiPY is the last index in use, so once it reaches 19 the call changes nothing and returns
// false. Readings past the fifth are dropped, and an offer without readings still takes a frame,
// with no option checked.
bool frmPinyin::blnAddOffer(const PinyinOffer &offer) {
  if (m_iMultiPY + 1 >= kPinyinMaxOffers) return false;
  const int i = ++m_iMultiPY;
  fraPinyin[size_t(i)]->show();
  lblHZ[size_t(i)]->setText(offer.strChar);
  lblHZ[size_t(i)]->show();
  for (int k = 0; k < kPinyinMaxReadings && k < offer.arrReadings.size(); ++k) {
    QRadioButton *o = optPinyin[size_t(i * kPinyinMaxReadings + k)];
    o->setText(offer.arrReadings[k]);
    o->show();
  }
  if (!offer.arrReadings.isEmpty()) optPinyin[size_t(i * kPinyinMaxReadings)]->setChecked(true);
  subLayout();
  return true;
}

void frmPinyin::subSetSentence(const QString &text) {
  lblSentense->setText(text);
  subLayout();
}

// Label heights come in pixels, are added up in twips and go back to pixels when set. With three
// frames (m_iMultiPY 2) the last one starts 1000 twips below the sentence, the button 1500 below,
// and the body ends at 2100.
void frmPinyin::subLayout() {
  // The ruler, in the label's font and width, measures the text's height.
  lblRuler->setFont(lblSentense->font());
  lblRuler->setText(lblSentense->text());
  const int width = px(kWidth);
  const int sentenceHeight =
      std::max(lblRuler->heightForWidth(width), lblRuler->fontMetrics().height());
  lblSentense->setGeometry(px(kLeft), px(kTop), width, sentenceHeight);
  const int sentenceBottom = orvelt::ui::pixelsToTwips(px(kTop) + sentenceHeight);
  for (int i = 0; i <= m_iMultiPY; ++i)
    fraPinyin[size_t(i)]->setGeometry(px(kLeft), px(sentenceBottom + kFrameStep * i), width,
                                      px(kFrameHeight));
  // The max keeps room for one frame while none is in use and m_iMultiPY is -1.
  const int lastTop = sentenceBottom + kFrameStep * std::max(m_iMultiPY, 0);
  const int buttonTop = lastTop + kFrameStep;
  cmdOK->setGeometry(px(kLeft + kWidth - kButtonWidth), px(buttonTop), px(kButtonWidth),
                     px(kButtonHeight));
  const QSize body(px(kLeft * 2 + kWidth), px(buttonTop + kBelowButton));
  m_body->resize(body);
  QSize window = body;
  if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    const int room = s->availableGeometry().height() - px(900);
    if (window.height() > room) {
      window.setHeight(std::max(room, px(2000)));
      // The vertical bar takes its width from the view and the horizontal bar is off, so without
      // this the body's right edge would be cut off.
      window.setWidth(window.width() + m_scroll->verticalScrollBar()->sizeHint().width());
    }
  }
  m_scroll->setGeometry(0, 0, window.width(), window.height());
  setFixedSize(window);
}

void frmPinyin::showEvent(QShowEvent *event) {
  // Sized first, so that subCenterForm works on the final window.
  subLayout();
  QDialog::showEvent(event);
  subCenterForm(this);
  cmdOK->setFocus();
}

bool frmPinyin::event(QEvent *event) {
  if (event->type() == QEvent::WindowActivate) subLayout();
  return QDialog::event(event);
}

void frmPinyin::cmdOK_Click() {
  accept();
}

void frmPinyin::subCollectPinyinChoice() {
  g_strPinyinChoice.clear();
  m_arrChosen.clear();
  for (int i = 0; i <= m_iMultiPY; ++i) {
    QString chosen;
    for (int k = 0; k < kPinyinMaxReadings; ++k) {
      const QRadioButton *o = optPinyin[size_t(i * kPinyinMaxReadings + k)];
      if (o->isChecked()) {
        chosen = o->text();
        // Two frames answered "zhong" and "hang" give "zhong|hang|". A frame with nothing checked
        // adds no part here but an empty entry to m_arrChosen, so the list is what matches the
        // offers by index.
        g_strPinyinChoice += chosen + QLatin1Char('|');
        break;
      }
    }
    m_arrChosen << chosen;
  }
  m_collected = true;
}

// accept and reject both end here, the close box by way of reject.
void frmPinyin::done(int result) {
  // There is no cancel: every way out answers.
  if (!m_collected) subCollectPinyinChoice();
  QDialog::done(result);
}

QStringList arrChoosePinyin(QWidget *parent, const QString &strSentence,
                            const QVector<PinyinOffer> &offers) {
  frmPinyin dialog(parent);
  // A refused offer means the frames are used up, so the rest are skipped and get no entry in the
  // answer.
  for (const PinyinOffer &o : offers)
    if (!dialog.blnAddOffer(o)) break;
  dialog.subSetSentence(strSentence);
  g_strPinyinChoice.clear();
  dialog.exec();
  return dialog.arrChosenReadings();
}
