#pragma once
// The call-number frame of the two copy dialogs (frmCreateItem for new
// copies, frmItemEdit the copy editor), without its widgets: the keys of the
// call-number box, the class-serial drawing they make, and the confirmation
// that stores the call number and raises the class maximum. The dialog
// hands its controls in through CallNumberFrameHost and calls the handlers
// below from its own.
//
// A drawing (F1, F5 to F12, Ctrl+0 to Ctrl+9) reads the class maximum and
// proposes the next serial. On PostgreSQL it keeps the class-serial row
// locked until the confirmation commits, on a connection of its own
// (common/dbdrawing.h); it is rolled back when the dialog closes, an
// operation button is clicked, another drawing starts or the class-serial
// chooser opens. Whatever happens to the lock, the confirmation raises the
// maximum only from the value it read: a number taken elsewhere meanwhile is
// refused, never handed out twice.

#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

#include "common/dbresult.h"

class QLineEdit;
class QWidget;

namespace orvelt::callno {

enum class CopyDialog { CreateItem, ItemEdit };

// The dialog's controls as the frame uses them.
class CallNumberFrameHost {
 public:
  virtual ~CallNumberFrameHost() = default;
  // txtCallNoEdit; setting it puts the caret after the last character.
  virtual QString callNoText() const = 0;
  virtual void setCallNoText(const QString &text) = 0;
  // The rows chosen in cboCls (its code, cls_id, and its text), cboGrd and
  // cboCirc.
  virtual QString schemeId() const = 0;
  virtual QString schemeText() const = 0;
  virtual QString lendGrade() const = 0;
  virtual QString circType() const = 0;
  virtual void setCircTypeRow(int row) = 0;
  // optMode: 0 add, 1 modify, 2 delete.
  virtual int operationMode() const = 0;
  // cboCallNoEdit: whether an entry is chosen, and its text.
  virtual bool callNoEditChosen() const = 0;
  virtual QString callNoEditText() const = 0;
  virtual void setCaption(const QString &caption) = 0;
  // cmdCallNoOK.
  virtual void setConfirmEnabled(bool enabled) = 0;
  // subLoadRecordCallNos: the record's call numbers listed afresh, the box
  // emptied, the confirm button disabled.
  virtual void reloadRecordCallNos() = 0;
  // The window the frame's own windows open over.
  virtual QWidget *window() const = 0;
};

// Opens the call-number browser modally, on a search mode (0 the call-number
// prefix, k the k-th duplicate-check strategy) and a search text.
using AuthorBrowserOpener = std::function<void(QWidget *parent, const QString &callNo,
                                               int searchMode, const QString &text)>;

class CallNumberFrameController {
 public:
  CallNumberFrameController(CopyDialog dialog, CallNumberFrameHost *host);
  ~CallNumberFrameController();
  CallNumberFrameController(const CallNumberFrameController &) = delete;
  CallNumberFrameController &operator=(const CallNumberFrameController &) = delete;

  // Set by the dialog's opener.
  QString m_strDocType, m_strMarcNo, m_strCallNo;
  QString strAuthor, strAuthorPY, strCNCart, strMarcType;
  // The class number the keys took from the box.
  QString strCls;

  // The drawing state: the class-serial row read (doc_type_code, cls_id,
  // cls_no, class_prefix, max_serial, postfix), its maximum as read, the
  // group of the last serial key, and whether a drawn serial waits for the
  // confirmation to raise the maximum (the copy dialogs' "serial
  // generated" flag).
  typSelectResult m_varSerialRow;
  QString m_strMaxSerial;
  QString m_strSerialGroup;
  bool m_blnSerialDrawn = false;

  // The dialog's handlers. Key codes and shift states as the box reports
  // them (13 Enter, 112 F1 ... 123 F12, 48 to 57 the main keyboard's
  // digits; shift 1 Shift, 2 Ctrl, 4 Alt). Returns true for the keys of
  // the frame (Enter, the function keys, Ctrl+digit), which the box then
  // does not handle itself.
  bool txtCallNoEdit_KeyDown(int keyCode, int shift);
  void txtCallNoEdit_Change();
  void txtCallNoEdit_LostFocus();
  // Item F(n) of the function-key menu.
  void F_Click(int n);
  void cmdCallNoOK_Click();
  // Form_Load and optMode_Click end any drawing and clear the flag; the
  // dialog's unloading ends any drawing.
  void Form_Load();
  void optMode_Click();
  void Form_Unload();
  // "种次号管理(&M)": the class-serial chooser on the box's class, which
  // puts a chosen call number into the box.
  void cmdClsMan_Click();
  // "作者号管理(&Z)": the browser on the box's text.
  void cmdAuthMan_Click();

  // Whether this frame's drawing still holds its row (PostgreSQL).
  bool blnDrawingHeld() const;

  // How the browser is opened (tests record it); the default shows
  // frmClsManAuthorModal.
  void setAuthorBrowserOpener(AuthorBrowserOpener opener) { m_openBrowser = std::move(opener); }
  // How the chooser is opened; the default shows frmClsManModal and returns
  // the chosen call number ("" for none).
  using ChooserOpener = std::function<QString(QWidget *parent, const QString &callNoText,
                                              const QString &docType, const QString &clsId)>;
  void setChooserOpener(ChooserOpener opener) { m_openChooser = std::move(opener); }

 private:
  bool takeClassNumber(bool lastSeparator);
  // afterAdding: the class was just added to the table; it is not offered again.
  void drawSerial(const QString &group, bool isF1, bool afterAdding = false);
  // True when the class was added.
  bool subAskAddClassSerial();
  void authorNumber();
  void cutterNumber();
  void perAuthorSerial();
  void endDrawing();
  QString captionForGroup(bool isF1) const;

  CopyDialog m_dialog;
  CallNumberFrameHost *m_host;
  qint64 m_drawing = 0;
  // The group the row of m_varSerialRow was drawn in: a later group key
  // may change m_strSerialGroup without drawing.
  QString m_strDrawnGroup;
  AuthorBrowserOpener m_openBrowser;
  ChooserOpener m_openChooser;
};

// The call-number separator: the first character of system parameter 20
// (a blank where the parameter is empty or "_").
QString strCallNoSeparator();
// The per-author serial separator, setting BM_AuthDiv ("-").
QString strAuthorSerialSeparator();

// The per-author serial: the first candidate (base, then base, separator
// and 1, 2 ...) that no listed call number begins with; the list need not
// be sorted. startAtOne leaves the base itself out.
QString strFreeAuthorSerial(const QString &base, const QString &separator, QStringList callNumbers,
                            bool startAtOne);

// The key code and shift state of a key event, as the frame's handlers
// take them (keypad digits are 96 to 105, so they are not the Ctrl keys).
int intKeyCodeOf(int qtKey, Qt::KeyboardModifiers modifiers);
int intShiftOf(Qt::KeyboardModifiers modifiers);

// Connects a call-number box to the controller: the frame's keys go to the
// key handler before any shortcut of the window or the main window can take
// them, and the box's changes and focus loss to their handlers.
void connectCallNumberBox(QLineEdit *box, CallNumberFrameController *controller);

}  // namespace orvelt::callno
