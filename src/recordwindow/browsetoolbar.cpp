// The browse toolbar: which command each button runs. Commands of later
// topics are reached by name (until they exist, the button says so) or
// through the window's hooks.

#include <functional>

#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"

namespace rw = orvelt::recordwindow;

namespace {

// Runs the window's command of that name; one not built yet says so.
void byName(frmMarcBrowse &w, const char *name, const char *caption) {
  // The lookup goes through Qt's meta-object, so it finds just methods declared as slots or
  // invokable, with exactly this name and an empty parameter list. Renaming such a method still
  // compiles, but its button then falls to the message below. The direct connection runs the
  // command before this returns.
  if (w.metaObject()->indexOfMethod(QByteArray(name) + "()") >= 0)
    QMetaObject::invokeMethod(&w, name, Qt::DirectConnection);
  else
    rw::subServiceNotBuilt(QString::fromUtf8(caption));
}

// Looks for the signature with a single int, which is separate from the one without parameters; a
// command that has only the other form is not found here.
void byName(frmMarcBrowse &w, const char *name, int arg, const char *caption) {
  if (w.metaObject()->indexOfMethod(QByteArray(name) + "(int)") >= 0)
    QMetaObject::invokeMethod(&w, name, Qt::DirectConnection, Q_ARG(int, arg));
  else
    rw::subServiceNotBuilt(QString::fromUtf8(caption));
}

using Command = std::function<void(frmMarcBrowse &)>;

// The table is built on the first call and shared by all record windows. That works because the
// entries capture nothing and receive the window as an argument.
const QHash<QString, Command> &browseCommands() {
  static const QHash<QString, Command> table = {
      {QStringLiteral("Home"), [](frmMarcBrowse &w) { w.GoHome(); }},
      {QStringLiteral("Prev"), [](frmMarcBrowse &w) { w.GoPrev(); }},
      {QStringLiteral("Next"), [](frmMarcBrowse &w) { w.GoNext(); }},
      {QStringLiteral("End"), [](frmMarcBrowse &w) { w.GoEnd(); }},
      {QStringLiteral("Slide"), [](frmMarcBrowse &w) { w.Slide(); }},
      {QStringLiteral("SheetMode"),
       [](frmMarcBrowse &w) {
         // While the busy check holds, the click is dropped, not queued.
         if (!frmMarcBrowse::blnBusy()) w.MARC_BROWSE_ChangeMarcBrowseMode();
       }},
      {QStringLiteral("Project"),
       [](frmMarcBrowse &w) {
         // The button's value says whether the panel is to be shown; a missing button counts as
         // released.
         const auto *b = w.tbBrowseWindow->button(QStringLiteral("Project"));
         w.MARC_BROWSE_ShowProject(b && b->value() != 0);
       }},
      {QStringLiteral("AddItem"),
       [](frmMarcBrowse &w) { rw::recordWindowHooks().holdingsKeyDown(w, 45, 0); }},
      {QStringLiteral("DelItem"),
       [](frmMarcBrowse &w) { rw::recordWindowHooks().holdingsKeyDown(w, 46, 0); }},
      {QStringLiteral("Print"), [](frmMarcBrowse &w) { rw::recordWindowHooks().printMarcList(w); }},
      {QStringLiteral("Modify"),
       [](frmMarcBrowse &w) {
         // The order matters: the edit command sets the edit state from which the caption is then
         // composed. The guarded pointer skips the caption if the window was destroyed in between.
         QPointer<frmMarcBrowse> self(&w);
         w.MARC_BROWSE_Edit();
         if (self) w.MARC_Edit_ShowSrc();
       }},
      {QStringLiteral("ModifyNew"), [](frmMarcBrowse &w) { w.subEditInNewWindows(); }},
      {QStringLiteral("Delete"),
       [](frmMarcBrowse &w) { byName(w, "MARC_BROWSE_iDeleteMarc", "删除该条MARC"); }},
      {QStringLiteral("Off"),
       [](frmMarcBrowse &w) { byName(w, "subWithdrawRecord", "下架该条MARC"); }},
      {QStringLiteral("SearchAgain"),
       [](frmMarcBrowse &w) { byName(w, "MARC_BROWSE_SearchAgain", "重新检索"); }},
      {QStringLiteral("FindSame"),
       [](frmMarcBrowse &w) { byName(w, "MARC_BROWSE_FindSame", 0, "MARC查重"); }},
      {QStringLiteral("CallNoCheck"),
       [](frmMarcBrowse &w) { rw::recordWindowHooks().callNoCheck(w); }},
      {QStringLiteral("GetFullMarc"), [](frmMarcBrowse &w) { w.subGetFullMarc(); }},
      {QStringLiteral("Stop"), [](frmMarcBrowse &) {}},
      {QStringLiteral("Z39Auto"),
       [](frmMarcBrowse &w) { rw::recordWindowHooks().z39AutoSearch(w); }},
      {QStringLiteral("OpenFile"), [](frmMarcBrowse &w) { w.subOpenMarcFileWindow(); }},
      {QStringLiteral("Attachment"),
       [](frmMarcBrowse &w) { rw::recordWindowHooks().showAttachments(w); }},
  };
  return table;
}

}  // namespace

void frmMarcBrowse::tbBrowseWindow_ButtonClick(const QString &key) {
  // Automatic browsing leaves only its own button and the holdings panel.
  if (tmrSlide->isActive() && key != QLatin1String("Slide") && key != QLatin1String("Project"))
    return;
  // A key without an entry is ignored. Running the command is the last step because it may close
  // the window, after which its members must not be touched.
  const auto it = browseCommands().constFind(key);
  if (it != browseCommands().constEnd()) it.value()(*this);
}
