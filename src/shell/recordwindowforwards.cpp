// Menu commands the main window hands to the active record window: spine
// labels for its records, its holdings panel, and entering or leaving its
// editor. The window is reached by member name and by the object names of
// its toolbars; without an active record window nothing happens.

#include "platform/ui/keyedbars.h"
#include "shell/frmmain.h"

namespace {

orvelt::ui::KeyedToolBar *toolBar(QWidget *window, const char *name) {
  return window->findChild<orvelt::ui::KeyedToolBar *>(QString::fromLatin1(name));
}

bool shown(const orvelt::ui::KeyedToolBar *bar) {
  return bar && !bar->isHidden();
}

void call(QWidget *window, const char *member) {
  if (window) QMetaObject::invokeMethod(window, member, Qt::DirectConnection);
}

}  // namespace

void frmMain::mnuMarcBrowsePrintBookMarksAll_Click() {
  call(activeRecordWindow(), "MARC_BROWSE_PrintBookMarksAll");
}

void frmMain::mnuMarcBrowsePrintBookMarksSelect_Click() {
  call(activeRecordWindow(), "MARC_BROWSE_PrintBookMarksSelect");
}

void frmMain::mnuMarcEditProject_Click() {
  QWidget *w = activeRecordWindow();
  if (!w) return;
  orvelt::ui::KeyedToolBar *browse = toolBar(w, "tbBrowseWindow");
  orvelt::ui::KeyedToolBar *bar = shown(browse) ? browse : toolBar(w, "tbEditWindow");
  orvelt::ui::KeyedToolButton *project = bar ? bar->button(QStringLiteral("Project")) : nullptr;
  if (!project) return;
  const int value = project->value() == 1 ? 0 : 1;
  project->setValue(value);
  QMetaObject::invokeMethod(w, "MARC_EDIT_ShowProject", Qt::DirectConnection,
                            Q_ARG(bool, value != 0));
}

void frmMain::mnuMarcEditExitEdit_Click() {
  QWidget *w = activeRecordWindow();
  if (w && shown(toolBar(w, "tbEditWindow"))) call(w, "MARC_EDIT_ReturnBrowse");
}

void frmMain::mnuMarcEditEdit_Click() {
  QPointer<QWidget> w = activeRecordWindow();
  if (!w || !shown(toolBar(w, "tbBrowseWindow"))) return;
  call(w, "MARC_BROWSE_Edit");
  call(w, "MARC_Edit_ShowSrc");
}
