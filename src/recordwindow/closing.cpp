// Closing the record window: unsaved edits and simple cataloguing are
// asked about first; then the list widths and the window size are kept,
// the windows linked to this one are let go (an owner takes its linked
// windows with it) and the Z39.50 clients are asked to close, which puts
// the close off until they have (at the program's end they are dropped).

#include "common/messages.h"
#include "common/settingsregistry.h"
#include "common/ui/formhelpers.h"
#include "common/ui/mainwindowservices.h"
#include "common/windowglobals.h"
#include "marc/searchpath.h"
#include "platform/settings.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowglobals.h"
#include "recordwindow/recordwindowhooks.h"

namespace rw = orvelt::recordwindow;

namespace {

// Clears the reference and closes the partner it named.
void closePartner(QPointer<frmMarcBrowse> &partner) {
  QPointer<QWidget> w(partner.data());
  subUnloadForm(w);
}

}  // namespace

void frmMarcBrowse::Form_QueryUnload(int &Cancel, int UnloadMode) {
  (void)UnloadMode;
  if (m_iEditMode == 2) {
    intShowMsg(QString::fromUtf8("I请先退出简单编目!"));
    Cancel = 1;
    return;
  }
  if (m_iEditMode == 1 && !tbEditWindow->isHidden() && m_bModified) {
    if (intShowMsg(QStringLiteral("WCM000")) != 1) Cancel = 1;
  }
}

void frmMarcBrowse::Form_Unload(int &Cancel) {
  // One write of the store for all of them.
  {
    auto store = orvelt::userSettings();
    store->beginGroup(orvelt::settingsSection());
    static const char *const kWidthKeys[] = {"CallNoWidth", "TitleWidth", "AuthorWidth", "PubWidth",
                                             "ISBNWidth"};
    for (int c = 4; c <= 8; ++c)
      if (c < spdMarcLine->cols())
        store->setValue(QString::fromLatin1(kWidthKeys[c - 4]), QString::number(colWidthChars(c)));
    const QWidget *outer = outerWindow();
    if (!outer->isMinimized() && !outer->isMaximized()) {
      store->setValue(QStringLiteral("MarcWindowWidth"), QString::number(outerWidthTwips()));
      store->setValue(QStringLiteral("MarcWindowHeight"), QString::number(outerHeightTwips()));
    }
  }

  g_frmCallerMarc = nullptr;
  for (int i = 0; i < g_intDupStrategyCount && i < g_arrDupStrategyUse.size(); ++i)
    g_arrDupStrategyUse[i].clear();

  // A closed partner reads as none, so a reference never names another
  // window that happens to take its place.
  QPointer<frmMarcBrowse> self(this);
  if (g_frmZ39LinkOwner.data() == this) {
    g_frmZ39LinkOwner = nullptr;
    if (g_frmZ39LinkWindow.data() != this) closePartner(g_frmZ39LinkWindow);
  }
  if (!self) return;
  if (g_frmZ39LinkWindow.data() == this) g_frmZ39LinkWindow = nullptr;
  if (g_frmFileLinkOwner.data() == this) {
    g_frmFileLinkOwner = nullptr;
    if (g_frmFileLinkWindow.data() != this) closePartner(g_frmFileLinkWindow);
  }
  if (!self) return;
  if (g_frmFileLinkWindow.data() == this) g_frmFileLinkWindow = nullptr;

  if (rw::recordWindowHooks().closeZ3950Clients(*this) > 0) {
    // At the program's end nothing waits for the targets' answers: the
    // connections are dropped and the window goes with the main window.
    if (g_blnMainUnloading)
      rw::recordWindowHooks().dropZ3950Clients(*this);
    else
      Cancel = 1;
  }
  if (!self) return;
  tmrClose->stop();
  tmrClose->start();

  g_strStatusText.clear();
  if (!m_bLoadFailed)
    orvelt::ui::mainWindowServices().setMenuItemEnabled(QStringLiteral("mnuMarcBrowse"), false);
}

void frmMarcBrowse::subCloseZ39() {
  rw::recordWindowHooks().closeZ3950Clients(*this);
}
