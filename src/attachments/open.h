#pragma once
// What src/installation.cpp installs for the attachment windows: the
// attachment dialog, the attachment query window and the cover dialog.

#include <QString>

class QWidget;
class frmAttachmentList;

namespace orvelt::attachments {

// The attachment dialog of a record, modal: the batches offered joined by
// "|" (the first preselected for a new row).
void showAttachment(QWidget *parent, const QString &marcRecNo, const QString &moveBatch);

// The one attachment query window in the main window's area, loaded when
// it is not open; the open one is brought forward.
frmAttachmentList *openAttachmentList();

// The cover dialog, modal, on ISBNs each followed by "|".
void showCover(QWidget *parent, const QString &isbns);

}  // namespace orvelt::attachments
