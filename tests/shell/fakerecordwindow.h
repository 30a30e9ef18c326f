/*
 * Notes each command sent to a record window as text, such as MARC_BROWSE_FindSame(2), in the
 * order of arrival. The commands are in the meta-object, so they can be called by name on a plain
 * QWidget pointer. They do nothing but add to one list, and those with a result give a fixed value
 * or the answer a test has set. A test therefore sets the answer first, sends the command and then
 * compares the list.
 */
#pragma once
// A stand-in for the record window as the main window sees it: a widget
// named frmMarcBrowse whose public commands record how they were called.

#include <QStringList>
#include <QWidget>

// Calls by name are matched at run time by method name and argument types. A changed name or type
// here still compiles, but the call is no longer found.
class FakeRecordWindow : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString m_strSelSubFieldContent MEMBER m_strSelSubFieldContent)
 public:
  explicit FakeRecordWindow(QWidget *parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMarcBrowse"));
  }

  // Grows until a test clears it, so a test that sends several commands compares the whole
  // sequence.
  QStringList calls;
  // MEMBER makes it readable and writable through property() and setProperty(), while a test uses
  // the field directly.
  QString m_strSelSubFieldContent;
  // Used by iSaveAudit() and MARC_BROWSE_CopyMarcToClipboard(); the other commands with a result
  // give a fixed one.
  int answer = 0;  // what the commands with an answer give

  Q_INVOKABLE void MARC_BROWSE_SearchAgain() { calls << "MARC_BROWSE_SearchAgain()"; }
  Q_INVOKABLE void MARC_BROWSE_FindSame(int iLibKind) {
    calls << QString("MARC_BROWSE_FindSame(%1)").arg(iLibKind);
  }
  Q_INVOKABLE void MARC_BROWSE_ShowCard() { calls << "MARC_BROWSE_ShowCard()"; }
  Q_INVOKABLE void MARC_BROWSE_PrintBookMark() { calls << "MARC_BROWSE_PrintBookMark()"; }
  Q_INVOKABLE QString MARC_BROWSE_strAddMarcFile() {
    calls << "MARC_BROWSE_strAddMarcFile()";
    return {};
  }
  Q_INVOKABLE void MarcSaveToFile() { calls << "MarcSaveToFile()"; }
  Q_INVOKABLE int MARC_EDIT_iSaveTemplate() {
    calls << "MARC_EDIT_iSaveTemplate()";
    return 0;
  }
  // Optional arguments: the left-out form and the full one.
  Q_INVOKABLE void MARC_BROWSE_PrintCards(int iMode = 0) {
    // The default adds a second entry without an argument to the meta-object. Called that way it
    // records 0, the same text as a call with 0.
    calls << QString("MARC_BROWSE_PrintCards(%1)").arg(iMode);
  }
  // The argument is a short, and a call by name has to pass that type, not an int.
  Q_INVOKABLE void MARC_BROWSE_SaveMarcFile(short iMode = 0) {
    calls << QString("MARC_BROWSE_SaveMarcFile(%1)").arg(iMode);
  }
  // Declared without a default: the left-out argument is the default 0.
  Q_INVOKABLE void MARC_BROWSE_SaveISBN(int iMode) {
    // Has just the one form in the meta-object, so a caller by name has to pass the 0 itself.
    calls << QString("MARC_BROWSE_SaveISBN(%1)").arg(iMode);
  }
  Q_INVOKABLE void MARC_BROWSE_AddWorkSpace(int iMode) {
    calls << QString("MARC_BROWSE_AddWorkSpace(%1)").arg(iMode);
  }
  Q_INVOKABLE void MARC_BROWSE_AddOneToWorkSpace(int iMode) {
    calls << QString("MARC_BROWSE_AddOneToWorkSpace(%1)").arg(iMode);
  }
  Q_INVOKABLE void MARC_EDIT_PrintWorkList() { calls << "MARC_EDIT_PrintWorkList()"; }
  Q_INVOKABLE void MARC_EDIT_GotoField() { calls << "MARC_EDIT_GotoField()"; }
  Q_INVOKABLE void MARC_EDIT_Select() { calls << "MARC_EDIT_Select()"; }
  Q_INVOKABLE void MARC_EDIT_InsertFieldBlank() { calls << "MARC_EDIT_InsertFieldBlank()"; }
  Q_INVOKABLE void MARC_EDIT_DeleteFields(int iField = 0) {
    calls << QString("MARC_EDIT_DeleteFields(%1)").arg(iField);
  }
  Q_INVOKABLE void MARC_EDIT_Sort() { calls << "MARC_EDIT_Sort()"; }
  // The check passes whatever the mode, so a command that goes on only after a good check does go
  // on.
  Q_INVOKABLE bool MARC_EDIT_bCheck(int iMode = 0) {
    calls << QString("MARC_EDIT_bCheck(%1)").arg(iMode);
    return true;
  }
  Q_INVOKABLE void MARC_EDIT_ShowAuth() { calls << "MARC_EDIT_ShowAuth()"; }
  Q_INVOKABLE void subSave() { calls << "subSave()"; }
  // Records the call before it gives the answer, so the entry is there whichever value a test
  // chose.
  Q_INVOKABLE int iSaveAudit() {
    calls << "iSaveAudit()";
    return answer;
  }
  Q_INVOKABLE void MARC_BROWSE_AddMarc() { calls << "MARC_BROWSE_AddMarc()"; }
  Q_INVOKABLE void MARC_BROWSE_AddBookMark() { calls << "MARC_BROWSE_AddBookMark()"; }
  Q_INVOKABLE void Undo() { calls << "Undo()"; }
  Q_INVOKABLE int MARC_EDIT_iCutClipBoard() {
    calls << "MARC_EDIT_iCutClipBoard()";
    return 0;
  }
  Q_INVOKABLE int MARC_EDIT_iCopyClipboard() {
    calls << "MARC_EDIT_iCopyClipboard()";
    return 0;
  }
  // No default here either: the mode has to be passed, and the entry shows which one the command
  // chose.
  Q_INVOKABLE int MARC_EDIT_iPasteClipboard(int iMode) {
    calls << QString("MARC_EDIT_iPasteClipboard(%1)").arg(iMode);
    return 0;
  }
  Q_INVOKABLE void SelectAll() { calls << "SelectAll()"; }
  Q_INVOKABLE void DeselectAll() { calls << "DeselectAll()"; }
  Q_INVOKABLE void MARC_EDIT_PasteMarc() { calls << "MARC_EDIT_PasteMarc()"; }
  Q_INVOKABLE int MARC_BROWSE_CopyMarcToClipboard() {
    calls << "MARC_BROWSE_CopyMarcToClipboard()";
    return answer;
  }
  Q_INVOKABLE void MARC_BROWSE_CreateMarcString() { calls << "MARC_BROWSE_CreateMarcString()"; }
  // Recorded under its own name, so a test can tell it from the call without Unicode in its name.
  Q_INVOKABLE void MARC_BROWSE_CreateMarcStringUnicode() {
    calls << "MARC_BROWSE_CreateMarcStringUnicode()";
  }
  Q_INVOKABLE void CheckCreateItem() { calls << "CheckCreateItem()"; }
  Q_INVOKABLE void MARC_BROWSE_Z39AutoSearch() { calls << "MARC_BROWSE_Z39AutoSearch()"; }
};
