// The browse toolbar's buttons.

#include <QApplication>

#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

namespace rw = orvelt::recordwindow;

void frmMarcBrowse::tbBrowseWindow_ButtonClick(const QString &key) {
  if (tmrSlide->isActive() && key != QLatin1String("Slide") && key != QLatin1String("Project"))
    return;
  const auto *button = tbBrowseWindow->button(key);
  if (key == QLatin1String("SheetMode")) {
    const bool busy =
        QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    if (!busy) MARC_BROWSE_ChangeMarcBrowseMode();
  } else if (key == QLatin1String("Project")) {
    MARC_BROWSE_ShowProject(button && button->value() != 0);
  } else if (key == QLatin1String("AddItem")) {
    rw::recordWindowHooks().holdingsKeyDown(*this, 45, 0);
  } else if (key == QLatin1String("DelItem")) {
    rw::recordWindowHooks().holdingsKeyDown(*this, 46, 0);
  } else if (key == QLatin1String("CallNoCheck")) {
    rw::recordWindowHooks().callNoCheck(*this);
  } else if (key == QLatin1String("GetFullMarc")) {
    subGetFullMarc();
  } else if (key == QLatin1String("Home")) {
    GoHome();
  } else if (key == QLatin1String("Prev")) {
    GoPrev();
  } else if (key == QLatin1String("Next")) {
    GoNext();
  } else if (key == QLatin1String("End")) {
    GoEnd();
  } else if (key == QLatin1String("Slide")) {
    Slide();
  } else if (key == QLatin1String("Modify")) {
    MARC_BROWSE_Edit();
    MARC_Edit_ShowSrc();
  } else if (key == QLatin1String("ModifyNew")) {
    subEditInNewWindows();
  } else if (key == QLatin1String("OpenFile")) {
    subOpenMarcFileWindow();
  }
}
