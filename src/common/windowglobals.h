#pragma once
// Values several windows share: what an opener leaves for the record window
// it opens, the shared dialog result, the selection last reported to the
// main window and the retrospective switch. Plain values only; the record
// hand-over buffer is in marc/recordbuffer.h, the current record window in
// common/ui/currentwindow.h.

#include <QString>
#include <QStringList>

struct typSelectResult;  // common/dbresult.h

// Opener inputs, read by a record window when it loads: its title, the
// record numbers of a search (load mode 0; column 0, an empty result when
// the search was cancelled), and the MARC stream file (load mode 2) with its
// kind code ("C01", "u00", ...) and whether it is UTF-16 text (false: GBK).
extern QString g_strMarcWinTitle;
extern typSelectResult g_varResultList;
extern QString g_strMarcFileName;
extern QString g_strMarcFileKind;
extern bool g_blnMarcFileUnicode;
// The file's 8-bit USMARC character set, which g_blnMarcFileUnicode then
// does not decide: 0 none, 1 MARC-8, 2 Latin-1.
extern int g_intMarcFileCharset;
// The file-type choices of a dialog that opens a MARC stream file, and
// what the one chosen (1-based filter index) sets of the two above.
QString strMarcFileOpenFilter();
void subChooseMarcFileCharset(int filterIndex);

// The retrospective-status switch: off at start, toggled by the main
// window's command, read by the holdings panel and its copy buttons.
extern bool g_blnRetroMode;

// The selection last reported to the main window (SetStatus): its id and
// content.
extern short g_intStatusId;
extern QString g_strStatusText;

// True while the main window closes its children at the program's end: a
// child window that only hides when it is closed unloads then, so that the
// program can be left.
extern bool g_blnMainUnloading;

// The shared result of the modal dialogs (true when confirmed, and the
// result text, "" when cancelled); the login window's success flag.
extern bool g_blnDlgOK;
extern QString g_strDlgResult;

// What the record editor hands to and takes back from the fixed-field
// editors: the tag of the field worked on ("HDR" for the leader) and the
// field's text (blanks shown as "#" on the way in).
extern QString g_strCurFieldTag;
extern QString g_strEditBuffer;

// The values of the record a search box serves, one entry per Z39.50
// search attribute (several values of one attribute joined by character
// 31) and one spare, with their count: written by the record window
// (MARC_BROWSE_GetSearchCond and the linked search), read by the search box.
extern QStringList g_arrSearchCondValue;
extern int g_intSearchCondCount;

// The work space chosen last in the work-space chooser: its owner and its
// name (cata_no), kept while the program runs for every record window; both
// empty while none is chosen.
extern QString g_strWsWorker;
extern QString g_strWsCataNo;
