// Switching the edit tools on and off together with their twins in the
// main window's menu. A menu item that mirrors a button is enabled only
// while the window edits (edit mode 1) and the button is enabled.

#include "common/ui/mainwindowservices.h"
#include "recordwindow/frmmarcbrowse.h"

namespace {

struct Mirror {
  const char *button;
  const char *menuItem;
};

const Mirror kMirrors[] = {
    {"Sort", "mnuMarcEditSortField"},     {"Goto", "mnuMarcEditGotoField"},
    {"Insert", "mnuMarcEditInsertField"}, {"Delete", "mnuMarcEditDeleteField"},
    {"Check", "mnuMarcEditCheckMarc"},    {"Authority", "mnuMarcEditCrit"},
    {"Save", "mnuMarcEditSave"},          {"Audit", "mnuMarcEditAuditSave"},
};

}  // namespace

void frmMarcBrowse::subSetEditToolState(const QString &strKey, bool blnEnabled) {
  orvelt::ui::MainWindowServices &main = orvelt::ui::mainWindowServices();
  const bool editing = m_iEditMode == 1;
  auto button = [this](const QString &key) { return tbEditWindow->button(key); };
  auto setButton = [&](const QString &key, bool on) {
    if (auto *b = button(key)) b->setEnabled(on);
  };
  auto mirror = [&](const QString &key) {
    for (const Mirror &m : kMirrors)
      if (key == QLatin1String(m.button)) {
        const auto *b = button(key);
        main.setMenuItemEnabled(QString::fromLatin1(m.menuItem), editing && b && b->isEnabled());
      }
  };

  if (strKey.isEmpty()) {
    for (const char *key : {"Sort", "Goto", "Insert", "Delete", "Check", "Authority", "AutoField",
                            "MarcType", "FindSame", "FindAsord", "Back2Browse"})
      setButton(QString::fromLatin1(key), blnEnabled);
    setButton(QStringLiteral("Upload"),
              blnEnabled && m_typCurMarc.intKind == MarcKindBiblio && !m_bUploading);
    for (const Mirror &m : kMirrors) mirror(QString::fromLatin1(m.button));
    main.setMenuItemEnabled(QStringLiteral("mnuMarcEditSelField"), editing && blnEnabled);
    main.setMenuItemEnabled(QStringLiteral("mnuMarcEditPasteMarc"), editing && blnEnabled);
    return;
  }
  const bool saveKey = strKey == QLatin1String("Save") || strKey == QLatin1String("Audit");
  const bool browseKey =
      strKey == QLatin1String("SaveEditBrowse") || strKey == QLatin1String("AuditEditBrowse");
  if (saveKey || browseKey) {
    // A record that could not be read is never saved: the grid holds none
    // of it, and saving would store an empty record over the real one.
    if (m_bCurUnread) blnEnabled = false;
    const QString key =
        strKey.startsWith(QLatin1String("Save")) ? QStringLiteral("Save") : QStringLiteral("Audit");
    setButton(key, blnEnabled);
    mirror(key);
    if (saveKey) m_bModified = blnEnabled;
    if (saveKey && !blnEnabled) blnKeepRecovery();
  } else if (strKey == QLatin1String("AddItem") || strKey == QLatin1String("DelItem")) {
    setButton(strKey, blnEnabled);
  }
}
