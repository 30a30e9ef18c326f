// The edit toolbar: which command each button runs, the function keys of the
// Fn menu, the upload to the default target and the simple-cataloguing
// switch. Commands of later topics are reached by name (until they exist,
// the button says so) or through the window's hooks.

#include <functional>

#include "common/messages.h"
#include "recordwindow/frmmarcbrowse.h"
#include "recordwindow/recordwindowhooks.h"
#include "recordwindow/uploadmenu.h"

using namespace orvelt::editor;
namespace rw = orvelt::recordwindow;

namespace {

// Runs the window's command of that name; one not built yet says so.
void byName(frmMarcBrowse &w, const char *name, const char *caption) {
  // indexOfMethod wants the full signature, hence the added "()", while invokeMethod takes the
  // bare name. Only methods the Qt meta-object system knows (slots, signals, Q_INVOKABLE) are
  // found; a plain member function of that name would end in the message.
  if (w.metaObject()->indexOfMethod(QByteArray(name) + "()") >= 0)
    QMetaObject::invokeMethod(&w, name, Qt::DirectConnection);
  else
    rw::subServiceNotBuilt(QString::fromUtf8(caption));
}

// The same lookup for a command with one int. The parameter type is part of the signature, so a
// method that takes something else counts as not built. FindSame and FindAsord share one command
// this way and differ only in the argument, 0 or 1.
void byName(frmMarcBrowse &w, const char *name, int arg, const char *caption) {
  if (w.metaObject()->indexOfMethod(QByteArray(name) + "(int)") >= 0)
    QMetaObject::invokeMethod(&w, name, Qt::DirectConnection, Q_ARG(int, arg));
  else
    rw::subServiceNotBuilt(QString::fromUtf8(caption));
}

// A key without a button counts as not pressed, so callers need no null check of their own.
bool buttonDown(frmMarcBrowse &w, const char *key) {
  const auto *b = w.tbEditWindow->button(QString::fromLatin1(key));
  return b && b->value() != 0;
}

using Command = std::function<void(frmMarcBrowse &)>;

// Built once, on the first call, and shared by every window: the lambdas capture nothing and get
// the window as their argument. The keys must equal the toolbar's button keys exactly. buttonDown
// runs inside a lambda, so it reads the state at the click and not when the table is built.
const QHash<QString, Command> &editCommands() {
  static const QHash<QString, Command> table = {
      {QStringLiteral("Home"), [](frmMarcBrowse &w) { w.GoHomeEdit(); }},
      {QStringLiteral("Prev"), [](frmMarcBrowse &w) { w.GoPrevEdit(); }},
      {QStringLiteral("Next"), [](frmMarcBrowse &w) { w.GoNextEdit(); }},
      {QStringLiteral("End"), [](frmMarcBrowse &w) { w.GoEndEdit(); }},
      {QStringLiteral("Slide"), [](frmMarcBrowse &w) { w.SlideEdit(); }},
      {QStringLiteral("Insert"), [](frmMarcBrowse &w) { w.MARC_EDIT_InsertFieldBlank(); }},
      {QStringLiteral("Delete"), [](frmMarcBrowse &w) { w.MARC_EDIT_DeleteFields(QString()); }},
      {QStringLiteral("Sort"), [](frmMarcBrowse &w) { w.MARC_EDIT_Sort(); }},
      {QStringLiteral("AutoField"),
       [](frmMarcBrowse &w) { byName(w, "MARC_EDIT_ShowAutoField", "自动生成字段"); }},
      {QStringLiteral("SimpleBM"),
       [](frmMarcBrowse &w) { w.subSimpleCataloguing(buttonDown(w, "SimpleBM")); }},
      {QStringLiteral("MarcType"), [](frmMarcBrowse &w) { w.MARC_EDIT_ChangeMarcInfo(); }},
      {QStringLiteral("Authority"), [](frmMarcBrowse &w) { w.MARC_EDIT_ShowAuth(); }},
      {QStringLiteral("FindSame"),
       [](frmMarcBrowse &w) { byName(w, "MARC_BROWSE_FindSame", 0, "MARC查重"); }},
      {QStringLiteral("FindAsord"),
       [](frmMarcBrowse &w) { byName(w, "MARC_BROWSE_FindSame", 1, "MARC套录检索"); }},
      {QStringLiteral("Z39Auto"),
       [](frmMarcBrowse &w) { rw::recordWindowHooks().z39AutoSearch(w); }},
      {QStringLiteral("MarcPaste"), [](frmMarcBrowse &w) { w.subPasteLinkedMarc(); }},
      {QStringLiteral("Project"),
       [](frmMarcBrowse &w) { w.MARC_EDIT_ShowProject(buttonDown(w, "Project")); }},
      {QStringLiteral("AddItem"),
       [](frmMarcBrowse &w) { rw::recordWindowHooks().holdingsKeyDown(w, 45, 0); }},
      {QStringLiteral("DelItem"),
       [](frmMarcBrowse &w) { rw::recordWindowHooks().holdingsKeyDown(w, 46, 0); }},
      {QStringLiteral("Attachment"),
       [](frmMarcBrowse &w) { rw::recordWindowHooks().showAttachments(w); }},
      {QStringLiteral("Check"), [](frmMarcBrowse &w) { w.MARC_EDIT_bCheck(0); }},
      {QStringLiteral("Save"), [](frmMarcBrowse &w) { w.subSave(); }},
      {QStringLiteral("Audit"), [](frmMarcBrowse &w) { w.iSaveAudit(); }},
      {QStringLiteral("Upload"), [](frmMarcBrowse &w) { w.subUploadToDefaultTarget(); }},
      {QStringLiteral("Back2Browse"), [](frmMarcBrowse &w) { w.MARC_EDIT_ReturnBrowse(); }},
  };
  return table;
}

}  // namespace

void frmMarcBrowse::tbEditWindow_ButtonClick(const QString &key) {
  // Automatic browsing leaves only its own button and the holdings panel.
  if (tmrSlide->isActive() && key != QLatin1String("Slide") && key != QLatin1String("Project"))
    return;
  // A key that is not in the table is ignored without a message, so a new button does nothing
  // until it has an entry there.
  const auto it = editCommands().constFind(key);
  if (it != editCommands().constEnd()) it.value()(*this);
}

// The simple view is refused before the grid is touched, and the caller gets 0; otherwise the
// grid's own result is passed on.
int frmMarcBrowse::MARC_EDIT_InsertFieldBlank() {
  if (blnRefuseInSimpleView()) return 0;
  return editGrid().MARC_EDIT_InsertFieldBlank();
}

int frmMarcBrowse::MARC_EDIT_DeleteFields(const QString &strField) {
  if (blnRefuseInSimpleView()) return 0;
  return editGrid().MARC_EDIT_DeleteFields(strField);
}

// ---------------------------------------------------------------------------
// Function keys from the Fn menu

void frmMarcBrowse::mnuFnClick(int Index) {
  // The range is checked first because the index is later turned into a key code by plain
  // addition.
  if (Index < 1 || Index > 12) return;
  // An edit still open is the last edit: its place is where the key goes.
  if (orvelt::ui::OGridCellEdit *e = vsfBM->cellEdit())
    if (e->row() >= 0) vsfBM_AfterEdit(e->row(), e->col());
  // The remembered place is read only from here on, after an open edit has been closed above;
  // testing it earlier would use the place of the edit before.
  EditorGrid &g = editGrid();
  // No cell edited yet (or its row gone): nothing to run the key in.
  if (m_iEditRow < LeaderRow || m_iEditRow >= g.rows() || m_iEditCol < ColTag ||
      m_iEditCol > ColData)
    return;
  // Copied before the cell is moved and the editor reopened, so that the key still goes to the
  // remembered place if those calls change the members.
  const int row = m_iEditRow, col = m_iEditCol, caret = m_iEditSelStart;
  vsfBM->setCurrentCell(row, col);
  // The key handler works on an open cell editor; if none can be opened, the key is dropped.
  if (!subOpenCellEditor(row, col, -1)) return;
  // A negative caret means that no position is remembered, and the caret stays where opening the
  // editor put it.
  if (caret >= 0) subSetEditorDataPosition(caret);
  // Items 1 to 12 become 112 to 123, the Windows virtual-key codes of F1 to F12; item 3, for
  // example, gives 114, which is F3.
  int keyCode = Index + 111;
  vsfBM_KeyDownEdit(row, col, keyCode, 0);
}

// ---------------------------------------------------------------------------
// Upload to the default target

void frmMarcBrowse::subUploadToDefaultTarget() {
  // -1 means that the record type has no default target. Type "C" asks for target 0 and "U" for
  // target 1; any other type, such as "N", ends here silently, whereas a known type with no target
  // set gets a message.
  int index = -1;
  if (m_typCurMarc.strMarcType == QLatin1String("C"))
    index = 0;
  else if (m_typCurMarc.strMarcType == QLatin1String("U"))
    index = 1;
  if (index < 0) return;
  const QString target = rw::strDefaultUploadTarget(index);
  if (target.isEmpty()) {
    intShowMsg(QString::fromUtf8("W默认上载服务器未设置"));
    return;
  }
  Upload_CALIS(target);
}

// ---------------------------------------------------------------------------
// Simple cataloguing on and off

void frmMarcBrowse::subSimpleCataloguing(bool on) {
  if (on) {
    // Each direction works from one mode only, on from 1 and off from 2, so a repeated click or a
    // call in another mode changes nothing.
    if (m_iEditMode != 1) return;
    // The grid is read back into the record before the simple view is filled from that record;
    // otherwise fields just typed in the grid would be missing there.
    intGridToRecord(m_typCurMarc, 1);
    subEnterSimpleView(m_typCurMarc);
    // The empty key switches the general group of tools, which leaves out Save and Audit, so these
    // two need calls of their own. Switching them off also clears m_bModified and calls
    // blnKeepRecovery.
    subSetEditToolState(QString(), false);
    subSetEditToolState(QStringLiteral("Save"), false);
    subSetEditToolState(QStringLiteral("Audit"), false);
    return;
  }
  if (m_iEditMode != 2) return;
  subLeaveSimpleView(m_typCurMarc);
  // The mode must be back at 1 before the tools are switched on, because subSetEditToolState
  // enables the menu items only in edit mode 1.
  m_iEditMode = 1;
  subRecordToGrid(m_typCurMarc);
  subSetEditToolState(QString(), true);
  // A record with use flag "4" gets Audit back, any other gets Save. Either call also sets
  // m_bModified, unless the record could not be read, in which case the button stays off.
  if (m_typCurMarc.strUseFlag != QLatin1String("4"))
    subSetEditToolState(QStringLiteral("Save"), true);
  else
    subSetEditToolState(QStringLiteral("Audit"), true);
}
