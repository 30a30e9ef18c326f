/*
 * Opens the attachment windows: two modal dialogs built on the stack, and one query window held by
 * a static pointer. Each gets its inputs before Form_Load, which reads them, and the dialogs are
 * run after it.
 */
#include "attachments/open.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "attachments/frmattachment.h"
#include "attachments/frmattachmentlist.h"
#include "attachments/frmcover.h"
#include "common/ui/bringforward.h"
#include "common/ui/childopener.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"

namespace orvelt::attachments {

namespace {

// The dialog's one public value no opener sets; it lasts the session.
QString &moveBatchCur() {
  static QString value;
  return value;
}

// QPointer turns null once the window is destroyed, so a closed and deleted window is not taken
// for an open one.
QPointer<frmAttachmentList> &listWindow() {
  static QPointer<frmAttachmentList> w;
  return w;
}

}  // namespace

void showAttachment(QWidget *parent, const QString &marcRecNo, const QString &moveBatch) {
  frmAttachment dialog(parent);
  dialog.m_strMarcRecNo = marcRecNo;
  dialog.m_strMoveBatch = moveBatch;
  dialog.m_strMoveBatchCur = moveBatchCur();
  dialog.Form_Load();
  subCenterForm(&dialog);
  dialog.exec();
  // Read back after the dialog closes, so the next one starts with this value.
  moveBatchCur() = dialog.m_strMoveBatchCur;
}

frmAttachmentList *openAttachmentList() {
  return ui::openOneChild(listWindow(), [](frmAttachmentList *w) -> frmAttachmentList * {
    if (QMdiSubWindow *sub = ui::addChildWindow(w)) {
      // The designed size with its frame, within the area on a small screen.
      sub->resize(sub->sizeHint().boundedTo(sub->mdiArea()->viewport()->size()));
      sub->show();
    } else {
      w->show();
    }
    // Runs after the window is shown, whether in an MDI frame or alone.
    w->Form_Load();
    return listWindow();
  });
}

void showCover(QWidget *parent, const QString &isbns) {
  frmCover dialog(parent);
  dialog.m_strISBN = isbns;
  dialog.Form_Load();
  dialog.exec();
}

}  // namespace orvelt::attachments
