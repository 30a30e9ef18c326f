/*
 * Opens the printing windows for the rest of the program, prints cards without showing them, and
 * installs the callbacks that lead back into these windows. Dialogs are local objects that run
 * modally and vanish on return. Card windows are created on the heap and tracked by one shared
 * pointer, so showing or printing a record first closes the card window still open.
 */
#include "printing/open.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "common/messages.h"
#include "common/ui/filedialog.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "marc/marcrecord.h"
#include "platform/ui/printer.h"
#include "printing/core/cardparams.h"
#include "printing/core/cardtext.h"
#include "printing/core/textmeasurer.h"
#include "printing/frmbookmarkdesign.h"
#include "printing/frmcardbaseparam.h"
#include "printing/frmcarddesign.h"
#include "printing/frmcardfieldparam.h"
#include "printing/frmcommonarray.h"
#include "printing/frmlabelselect.h"
#include "printing/frmprintqueue.h"

namespace orvelt::printing {

void showCardBaseParam(QWidget *parent) {
  frmCardBaseParam dialog(parent);
  dialog.exec();
}

void showCardFieldParam(QWidget *parent) {
  frmCardFieldParam dialog(parent);
  dialog.exec();
}

void showBookMarkDesign(QWidget *parent) {
  frmBookMarkDesign dialog(parent);
  dialog.exec();
}

int loadComposeParam() {
  return intLoadComposeParam();
}

// Only the name and the boldness are passed on to the font lookup; the middle value is always 0.
void installCardFontFallback() {
  setCardFontFallback([](const QString &name, bool bold) {
    return fontForChoice(FontChoice{name, 0, bold});
  });
}

namespace {

// The one card window of the program.
QPointer<frmCardDesign> &openCardWindow() {
  // Returned by reference so that newCardWindow can store into it. It turns null when the window
  // is deleted, also by the user's closing it.
  static QPointer<frmCardDesign> w;
  return w;
}

// Inside the main window's area the card sits in a sub-window, which must go as a whole and takes
// the card with it. The delete follows even if close is refused, so the shared pointer is null on
// return.
void closeCardWindow() {
  QPointer<frmCardDesign> &w = openCardWindow();
  if (!w) return;
  auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
  QWidget *outer = sub ? static_cast<QWidget *>(sub) : w.data();
  outer->close();
  delete outer;
}

// A new card window over the record's card text, loaded; null after a
// message when the record gives none.
frmCardDesign *newCardWindow(const typMarcRecord &record, const QString &docTypeName) {
  // Done before the text is built: the old window is gone even when the new record gives no card.
  closeCardWindow();
  const CardText text = subBuildCardText(record);
  if (text.intStatus < 0) {
    intShowMsg(QString::fromUtf8("E不能生成卡片：") + text.strError);
    return nullptr;
  }
  auto *w = new frmCardDesign(text);
  w->m_strMarcNo = record.strMarcNo;
  w->m_iMarcType = text.intFormat;
  w->m_strDocTypeName = docTypeName;
  openCardWindow() = w;
  return w;
}

}  // namespace

QWidget *showRecordCards(const typMarcRecord &record, const QString &docTypeName) {
  frmCardDesign *w = newCardWindow(record, docTypeName);
  if (!w) return nullptr;
  w->Form_Load();
  QMdiArea *area = orvelt::ui::mainWindowServices().mdiArea();
  if (!area) {
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
  }
  // A fixed frame without minimise and maximise boxes.
  QMdiSubWindow *sub =
      area->addSubWindow(w, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->show();
  // The size is fitted to the content first and then frozen; the other way round, the fixed size
  // would block the fitting.
  sub->adjustSize();
  sub->setFixedSize(sub->size());
  w->Form_Activate();
  return w;
}

// The window is constructed with nothing but its parent, so mode and source have to be in
// bookMarkShared() beforehand. They stay there after it closes.
void showBookMark(short mode, SpineLabelSource source, QWidget *parent) {
  BookMarkShared &s = bookMarkShared();
  s.m_iMode = mode;
  s.source = std::move(source);
  frmBookMark window(parent);
  window.setWindowState(Qt::WindowMaximized);
  window.exec();
}

void showPrintQueue() {
  openPrintQueue();
}

void loadCommonArray() {
  commonArray();
}

// The constructor already reads the copies and reports a failure, so the dialog is dropped here
// without a second message.
void showBatchLabels(const QString &strMoveBatch, int iMode, QWidget *parent) {
  frmBookMarkPrintSel d(strMoveBatch, iMode, parent);
  if (!d.blnLoaded()) return;
  d.exec();
}

void installPrintQueue() {
  setPrintQueueOpener([] { openPrintQueue(); });
}

// Returns -1 when there is no card text, otherwise the result of AutoPrintOut. The guarded pointer
// makes the delete harmless if the window is already gone by then.
int printRecordCards(const typMarcRecord &record, const QString &docTypeName) {
  QPointer<frmCardDesign> w = newCardWindow(record, docTypeName);
  if (!w) return -1;
  // Nothing is taken from the screen: the window prints without showing.
  w->Form_Load();
  const int r = w->AutoPrintOut();
  delete w.data();
  return r;
}

// Returns 0 when no card window is open. The result is saved before the window is closed.
int printShownCards() {
  QPointer<frmCardDesign> &w = openCardWindow();
  if (!w) return 0;
  const int r = w->AutoPrintOut();
  closeCardWindow();
  return r;
}

// The suggested path is split for the dialog: /tmp/a.pdf gives the folder /tmp and the name a.pdf.
// A relative path is resolved against the current directory.
void installPdfFileAsker() {
  orvelt::ui::setPdfFileAsker([](QWidget *parent, const QString &suggested) {
    orvelt::ui::FileDialogRequest r;
    r.title = QString::fromUtf8("打印到PDF文件");
    r.filter = QString::fromUtf8("PDF文件(*.pdf)|*.pdf");
    r.folder = QFileInfo(suggested).absolutePath();
    r.fileName = QFileInfo(suggested).fileName();
    r.save = true;
    r.defaultSuffix = QStringLiteral("pdf");
    return orvelt::ui::runFileDialog(parent, r).fileName;
  });
}

}  // namespace orvelt::printing
