#pragma once
// The spine-label designer ("书标设计"): one template shown as a label at
// its real size with its eight print items on it. The items are selected
// by clicks, moved by dragging and given other fonts; the sheet values and
// switches are edited in boxes; a save writes a new template file through
// the template writer and leaves the saved set live. Leaving writes
// nothing. Positions are kept in twips of the label, as the file keeps them.
//
// The printer and paper panel (the custom label paper) sits in the window
// hidden, as the window has always had it.

#include <QDialog>
#include <QFont>
#include <QPointF>

#include <array>
#include <functional>

#include "printing/core/cardparams.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvelt::printing {

class frmBookMarkDesign : public QDialog {
  Q_OBJECT
 public:
  explicit frmBookMarkDesign(QWidget *parent = nullptr);

  QWidget *picBack;      // 5000 x 3000 twips
  QWidget *picBookMark;  // the label, at its real size
  std::array<QLabel *, 8> lblItem{};
  QPushButton *cmdEnlargeFont, *cmdShrinkFont, *cmdFont;
  QLineEdit *txtX, *txtY;  // hidden
  QLineEdit *txtWidth, *txtHeight, *txtTop, *txtBottom, *txtLeft, *txtRight;
  QLineEdit *txtRows, *txtCols, *txtNumPerItem;
  QCheckBox *chkCenter, *chkCenterV, *chkCallNoAlign, *chkCallNoReturn1, *chkCallNoReturn2,
      *chkAttachment, *chkCallNoStop;
  std::array<QCheckBox *, 8> chkPrintItem{};
  QLineEdit *txtCustomText;
  QCheckBox *chkAutoSize;
  QPushButton *cmdOK, *cmdExit;
  // The printer and paper panel, hidden.
  QLabel *Label16, *Label17, *Label19, *Label20;
  QComboBox *ComboPrinter, *ComboPaper;
  QLineEdit *TxtPaperWidth, *TxtPaperHeight;
  QPushButton *cmdSet;

  // Fills the controls from the live template set.
  void subShowBookMarkParam();
  // Sizes the label from the width and height boxes and centres it.
  void subSizeLabelPicture();
  void subClearItemSelection();
  // The save of cmdOK: the three checks, the save dialog, the writer; the
  // window closes after a successful write. Always 0.
  int intSaveBookMarkTemplate();

  // The panel's operations, which nothing runs while the panel is hidden.
  // The panel's printer starts as the label printer; choosing another
  // affects only the panel's paper list.
  void subFillPrinterList();
  void subFillPaperList(const QString &printer);
  void subSetPaperForm(const QString &formName);
  void ComboPaper_Click();
  void ComboPrinter_Click();

  void cmdEnlargeFont_Click();
  void cmdShrinkFont_Click();
  void cmdFont_Click();

  // What the designer holds of item i: its place on the label in twips and
  // its font.
  QPointF itemPosition(int i) const {
    return {m_items[size_t(i)].dblLeft, m_items[size_t(i)].dblTop};
  }
  const typBookMarkDesignItem &item(int i) const { return m_items[size_t(i)]; }
  bool itemSelected(int i) const { return m_selected[size_t(i)]; }
  // The design the boxes and items hold now, as a save writes it.
  typBookMarkDesign design() const;

  // The font dialog: true when closed with OK, the font then holding the
  // choice. Tests replace it; null restores QFontDialog.
  using FontChooser = std::function<bool(QFont *font, QWidget *parent)>;
  static void setFontChooser(FontChooser chooser);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  void buildControls();
  void placeItem(int i);
  void paintItem(int i);
  void setItemSelected(int i, bool selected);
  void showItemPlace(int i);
  void subCallNoSample(bool first);
  void warn(const QString &text);
  int selectedCount() const;
  // The label point under a point of the background, when it lies on the
  // label or on an item; false anywhere else.
  bool dropPoint(QPoint backPixels, QPointF *labelTwips) const;
  bool itemMouse(int i, QEvent *event);
  bool labelMouse(QEvent *event);
  void applyPositionBox(bool left);

  void paperFailed(const QString &why);
  QString m_strPanelPrinter;
  std::array<typBookMarkDesignItem, 8> m_items{};
  std::array<bool, 8> m_selected{};
  QString m_strCallNoSample;
  bool m_centred = false;
  // The drag: armed by a left press on an item, running once the mouse
  // moves with the button down; the grab point in twips of the item.
  bool m_dragArmed = false;
  int m_dragItem = -1;
  QPointF m_grabTwips;
  bool m_ctrl = false;
};

}  // namespace orvelt::printing
