#pragma once
// What the program installs of the remote sources (src/installation.cpp):
// the thesis search window the main window's mnuPaper opens, and the
// record window's load mode 5, which lists the theses of its reply.

#include <QString>

class QWidget;
class frmMarcBrowse;
class frmNetSearch;
class frmInternetBrowser;

namespace orvelt::remote {

// Installs load modes 4 (intLoadListFromDataCentre, with
// intDownloadDataCentreMarc as downloadDataCentreMarc) and 5
// (intLoadListFromPaperSearch) into the record window's hooks, and the
// Z39.50 sites and attributes (z39Targets, derivedWindows.z39Attributes)
// from the configuration tables.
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

// Load mode 4: the hits of the data-centre reply in m_strHtml (N + 2
// columns, 1, 2, 10, 11 and the last hidden), each an entry of kind 5
// fetched when first shown; the count (0 for none, and for a reply whose
// line count is refused, which is said).
int intLoadListFromDataCentre(frmMarcBrowse &window);
// The full record of data-centre entry index (0-based) into the entry: 0,
// or -1 with the failure said and the entry left unread (showing it again
// tries again). Up to ten requests answered empty, events let run before
// each; a failed transfer is not tried again.
int intDownloadDataCentreMarc(frmMarcBrowse &window, int index);

// The main window's data-centre search: nothing without the setting
// OrVeltOpac; else frmOrveltOpac, one GET of the search, and with a reply
// under the "[OrVelt]" marker a record window of load mode 4 on the rest.
// Every other end is silent, as the command always was.
void subDataCentreSearch(QWidget *parent, const QString &quickSearchText);
// The network ISBN search window, and the built-in browser at an address;
// each brings the open one forward.
frmNetSearch *showNetSearch();
frmInternetBrowser *showInternetBrowser(const QString &startingAddress);

}  // namespace orvelt::remote
