// The edit toolbar's buttons. This first form leaves the editor, moves between
// records, checks and saves the record, opens the authority view and switches
// the holdings panel; the editing commands come with the editor.

#include "recordwindow/frmmarcbrowse.h"

void frmMarcBrowse::tbEditWindow_ButtonClick(const QString &key) {
  if (tmrSlide->isActive() && key != QLatin1String("Slide") && key != QLatin1String("Project"))
    return;
  if (key == QLatin1String("Back2Browse")) {
    MARC_EDIT_ReturnBrowse();
  } else if (key == QLatin1String("Home")) {
    GoHomeEdit();
  } else if (key == QLatin1String("Prev")) {
    GoPrevEdit();
  } else if (key == QLatin1String("Next")) {
    GoNextEdit();
  } else if (key == QLatin1String("End")) {
    GoEndEdit();
  } else if (key == QLatin1String("Slide")) {
    SlideEdit();
  } else if (key == QLatin1String("Save")) {
    subSave();
  } else if (key == QLatin1String("Audit")) {
    iSaveAudit();
  } else if (key == QLatin1String("Check")) {
    MARC_EDIT_bCheck(0);
  } else if (key == QLatin1String("Authority")) {
    MARC_EDIT_ShowAuth();
  } else if (key == QLatin1String("Project")) {
    const auto *b = tbEditWindow->button(key);
    MARC_EDIT_ShowProject(b && b->value() != 0);
  }
}
