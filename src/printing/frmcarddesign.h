#pragma once
// The card window: the catalogue cards of one bibliographic record at their
// printed size, kind by kind, heading by heading and page by page; labels of
// the card face touched up before the card shown is printed; every ticked
// card kind printed as often as asked, with a print preview first, or
// unattended for the batch printers.
//
// The window keeps its own copy of the card text, so a record composed while
// it is open changes nothing it shows or prints. Printed pages are painted
// by the card-face painter on the card printer's 5 by 3 inch paper, never
// taken from the screen. A child window of the main window; it makes itself
// the current window, and the main window's record-window commands find
// none of theirs on it.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <array>
#include <vector>

#include "printing/core/cardlayout.h"
#include "printing/core/cardtext.h"

class CardFaceWidget;
class QMdiSubWindow;

class frmCardDesign : public QWidget {
  Q_OBJECT
 public:
  explicit frmCardDesign(const CardText &text, QWidget *parent = nullptr);
  ~frmCardDesign() override;

  // Set by the opener before the load.
  QString m_strMarcNo;
  int m_iMarcType = 0;  // 0 CNMARC, 1 USMARC
  QString m_strDocTypeName;

  // Unattended printing: narrows the window, takes the card parameters the
  // window started from, compresses blank lines as the parameters say and
  // prints. 0, or -1 after a failure was reported (the window is then
  // closed).
  Q_INVOKABLE int AutoPrintOut();
  // Shows the first page of card kind `kind`.
  Q_INVOKABLE void ShowTypeCard(int kind);
  // Prints every ticked card kind as often as its count says (the values in
  // the card parameters), straight to the card printer, and writes the
  // workload and the log once the pages reached it. 0, or -1 after a
  // failure was reported (the window is then closed).
  Q_INVOKABLE int PrintOut();

  // The set-up, which the first show runs when the opener has not.
  void Form_Load();
  void Form_Activate();
  void vsfCardType_Click();
  void chkCompress_Click();
  void lblPage_Click();
  void cmdPrint_Click();
  void cmdPrintOne_Click();
  void cmdEnlarge_Click();
  void cmdShrink_Click();
  // The arrow keys move the selected labels; the key goes on to the control.
  void Form_KeyDown(int keyCode);
  // A click and a double-click on the card face, at a point in twips.
  void cardFace_Click(QPoint twips);
  void cardFace_DblClick(QPoint twips);

  // The layout state of the window: the card kind and page shown, the
  // composition state and the card face.
  CardLayout &layout() { return m_layout; }
  const CardLayout &layout() const { return m_layout; }
  bool blnLoaded() const { return m_blnLoaded; }

  CardFaceWidget *picCard;
  QWidget *picControl;
  QTreeWidget *vsfCardType;
  std::array<QCheckBox *, 5> chkHeading{};
  std::array<QLineEdit *, 5> txtNumber{};
  std::array<QLabel *, 5> lblzhang{};
  QCheckBox *chkCompress;
  QToolButton *cmdEnlarge, *cmdShrink, *cmdPrintOne, *cmdPrint;
  QComboBox *cboFont;

 protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void subSetCardWindowTexts();
  void subApplyCardFont();
  void subAddCardKindRow(const QString &text, const QString &key, int level);
  void subRefreshCard();
  void subShowFace();
  // Card-window widths: the card face alone, or with the control panel.
  void subNarrowWindow();
  void subWidenWindow();
  void subSetClientWidth(int pixels);
  void subDeselectCardFace();
  void subTakeOverChoices();
  // Lays out and keeps every page of one card, as printing sends them.
  void subCollectOneCard(std::vector<CardPage> &pages);
  // Every page of a print-all run.
  std::vector<CardPage> arrCollectRunPages();
  // Sends the pages to the card printer, through the preview when asked:
  // 1 printed, 0 nothing sent (no pages, or the preview closed unprinted),
  // -1 the printer failed (reported).
  int intSendPages(const std::vector<CardPage> &pages, bool preview);
  int intPrintAll(bool preview);
  void subWriteWorkAndLog();
  void subUnloadWindow();
  void subMoveSelectedLabels(int dx, int dy);
  void subZoomSelectedLabels(int step);
  void subQuickEdit(CardLabel &label);
  void attachToOuterWindow();

  CardLayout m_layout;
  struct KeySeen {
    const void *event = nullptr;
    quint64 timestamp = 0;
    int key = 0;
    bool operator==(const KeySeen &) const = default;
  };
  KeySeen m_lastKey;
  bool m_blnLoaded = false;
  bool m_blnUnloading = false;
  QMdiSubWindow *m_outer = nullptr;
};
