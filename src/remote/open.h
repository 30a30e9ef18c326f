#pragma once
// What the program installs of the remote sources (src/installation.cpp):
// the thesis search window the main window's mnuPaper opens, and the
// record window's load mode 5, which lists the theses of its reply.

class QWidget;
class frmMarcBrowse;

namespace orvelt::remote {

// Installs load mode 5 (intLoadListFromPaperSearch) into the record
// window's loaders.
void installRemoteSources();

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
