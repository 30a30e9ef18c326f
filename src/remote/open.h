#pragma once
// What the program installs of the remote sources (src/installation.cpp):
// the thesis search window the main window's mnuPaper opens, and the
// record window's load mode 5, which lists the theses of its reply.

class QWidget;
class frmMarcBrowse;

namespace orvelt::remote {

// Installs load mode 5 (intLoadListFromPaperSearch) into the record
// window's loaders, and the Z39.50 sites and attributes (z39Targets,
// derivedWindows.z39Attributes) from the configuration tables.
void installRemoteSources();

// The linked-search conditions window, loaded hidden after the first
// login; shown by the main window's mnuZ39AutoCond.
void loadZ39AutoCond();
void showZ39AutoCond();

// The site and database dialogs of the options dialog's sites page, modal;
// true when confirmed (the table entry then holds what was typed).
bool blnShowZ3950Host(short host, QWidget *parent);
bool blnShowZ3950Database(short host, short db, QWidget *parent);

// Shows the thesis search in the main window's area (a window of its own
// when there is none), or brings the open one forward: there is one.
QWidget *showPaperSearch();

// Load mode 5: one CNMARC record (kind 3, type "C", the window's document
// type) per thesis of g_objPaperReply through g_typPaperFieldMap, listed
// and the first shown; the count. A reply without its list of theses, or
// a thesis that cannot be read, is said and closes the window; no thesis
// closes it; a record the builder refuses shows "E生成MARC错误" and leaves
// the window empty. 0 in each of these cases.
int intLoadListFromPaperSearch(frmMarcBrowse &window);

}  // namespace orvelt::remote
