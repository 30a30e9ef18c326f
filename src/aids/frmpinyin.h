#pragma once
// The reading chooser frmPinyin ("拼音选择"): the whole text and, for each
// polyphonic character offered, a frame with the character and its
// readings (at most five) as option buttons, the first selected. OK and
// the close box both answer: g_strPinyinChoice holds the selected reading
// of every frame, each followed by "|". The chooser raises no counts: the
// caller raises the counts of what was chosen, once.

#include <QDialog>

#include <array>

#include "marc/pinyin.h"

class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;

extern QString g_strPinyinChoice;

class frmPinyin : public QDialog {
  Q_OBJECT
 public:
  explicit frmPinyin(QWidget *parent = nullptr);

  QLabel *lblSentense = nullptr;
  std::array<QFrame *, kPinyinMaxOffers> fraPinyin{};
  std::array<QLabel *, kPinyinMaxOffers> lblHZ{};
  std::array<QRadioButton *, kPinyinMaxOffers * kPinyinMaxReadings> optPinyin{};
  QPushButton *cmdOK = nullptr;
  QLabel *lblRuler = nullptr;
  // The last frame in use, -1 while none is.
  int m_iMultiPY = -1;

  // What the caller fills: the next frame with the character and its
  // readings (the first selected); false when all twenty are in use.
  bool blnAddOffer(const PinyinOffer &offer);
  void subSetSentence(const QString &text);

  void cmdOK_Click();
  // However the dialog closes: g_strPinyinChoice from the frames.
  void subCollectPinyinChoice();
  // After it closed: the reading of each frame in use, "" for a frame
  // without one, so the answer stays in step with the offers.
  const QStringList &arrChosenReadings() const { return m_arrChosen; }
  void done(int result) override;

 protected:
  void showEvent(QShowEvent *event) override;
  bool event(QEvent *event) override;

 private:
  void subLayout();

  QWidget *m_body = nullptr;
  QScrollArea *m_scroll = nullptr;
  std::array<QButtonGroup *, kPinyinMaxOffers> m_groups{};
  bool m_collected = false;
  QStringList m_arrChosen;
};

// Asks the cataloguer through frmPinyin, modally over parent: one reading
// per offer, in offer order (the first twenty offers, five readings each).
QStringList arrChoosePinyin(QWidget *parent, const QString &strSentence,
                            const QVector<PinyinOffer> &offers);
