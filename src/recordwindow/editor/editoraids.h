#pragma once
// What the editor's keys and commands open of other topics: the cataloguing
// aids (field hint, fixed-field editors, phrases, the two small dialogs), the
// print queues, the script conversion, the work space and the derived
// fields. Part of RecordWindowHooks (recordWindowHooks().editorAids); each
// default does the least: a window not built says so, and a command the
// record window gets from another topic is called by name on the window
// when the window has it.

#include <QString>

#include <functional>
#include <optional>

class frmMarcBrowse;

namespace orvelt::recordwindow {

struct EditorAids {
  // frmBMHint, modeless: whether it is shown; shows the hint of a tag for a
  // format (showing the window); hides it.
  std::function<bool(frmMarcBrowse &window)> fieldHintVisible;
  std::function<void(frmMarcBrowse &window, int marcFormat, const QString &tag)> showFieldHint;
  std::function<void(frmMarcBrowse &window)> hideFieldHint;

  // The fixed-field editors, modal. The field is g_strCurFieldTag ("HDR" the
  // leader), its text g_strEditBuffer with every blank as "#"; OK leaves the
  // edited text there, Cancel the empty text. frmCNFixFieldInput for
  // formats 0 and 2; frmUSFixFieldInput for 1 and 3, with the document-type
  // group and leader characters 7-8 in lower case.
  std::function<void(frmMarcBrowse &window, int iMarcType)> cnFixFieldInput;
  std::function<void(frmMarcBrowse &window, int iMarcType, int iDocType,
                     const QString &strRecType)>
      usFixFieldInput;

  // Phrase n (0-9) of the phrase window as it is inserted: trimmed, "$"
  // written as the display delimiter. Default: the phrase file.
  std::function<QString(int n)> phrase;

  // F5: the chosen copies of the holdings panel into the spine-label queue.
  std::function<void(frmMarcBrowse &window)> holdingsToPrintQueue;
  // F6: a record number into the card queue (frmPrintQueue, tab 1: its call
  // numbers looked up, the queue marked unsaved, the buttons updated).
  std::function<void(frmMarcBrowse &window, const QString &strMarcNo)> addToCardQueue;
  // F7: the shown record into a work space (MARC_BROWSE_AddOneToWorkSpace 0).
  std::function<void(frmMarcBrowse &window)> addOneToWorkSpace;
  // F9, F10: the text in traditional (toTraditional) or simplified
  // characters; nullopt when there is no conversion.
  std::function<std::optional<QString>(frmMarcBrowse &window, const QString &text,
                                       bool toTraditional)>
      convertScript;
  // F2: the pinyin of a text (it may ask for readings); nullopt when there
  // is none to be had.
  std::function<std::optional<QString>(frmMarcBrowse &window, const QString &text)> pinyin;
  // F3: the automatic fields of a tag for the field at that index (row - 1);
  // F12: subjects and class numbers of the tag; F11: the MeSH heading.
  std::function<void(frmMarcBrowse &window, const QString &tag, int fieldIndex)> autoFieldByTag;
  std::function<void(frmMarcBrowse &window, const QString &tag)> linkSubjectClass;
  std::function<void(frmMarcBrowse &window, const QString &tag)> meshHeading;

  // frmGotoField ("字段定位") and frmChangeMarcInfo, modal; each answers in
  // g_strDlgResult, "" when cancelled. The header dialog reads there the
  // type letter, the two-character document type and the OPAC flag.
  std::function<void(frmMarcBrowse &window)> gotoFieldDialog;
  std::function<void(frmMarcBrowse &window)> changeMarcInfoDialog;
};

// The defaults.
EditorAids defaultEditorAids();

}  // namespace orvelt::recordwindow
