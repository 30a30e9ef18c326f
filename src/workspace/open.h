#pragma once
// What src/installation.cpp installs for the work-space windows, and what
// the later callers of the chooser (the attachment list) use.

#include <QString>

class QWidget;
class frmWorkSpace;

namespace orvelt::workspace {

// The work-space chooser, modal: true when a work space was chosen
// (g_blnDlgOK, g_strWsWorker and g_strWsCataNo set); Cancel and the close
// box leave g_blnDlgOK false and both names empty.
bool blnChooseWorkSpace();

// The properties dialog on the work space named, modal: iMode "1" for an
// existing one, any other value a new one. True (g_blnDlgOK) after a save.
bool blnEditWorkSpace(QWidget *parent, const QString &cataNo, const QString &iMode);

// Shows the one work-space window in the main window's area, loading it
// when it is not open; brings the open one forward.
frmWorkSpace *openWorkSpace();

// Puts the chooser into the record window's hooks.
void installWorkSpaceWindows();

}  // namespace orvelt::workspace
