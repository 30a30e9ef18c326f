#pragma once
// What src/installation.cpp installs for authority control: the linking
// dialog, the two link views, the heading-change offer, the
// responsibility-name dialog, the subject lookup and the MeSH window, into
// the record window's hooks; and the subject table's window for the main
// window's command.

class frmSubjectMan;

namespace orvelt::authority {

void installAuthorityWindows();

// Shows the one subject-table window in the main window's area, loading it
// when it is not open; brings the open one forward.
frmSubjectMan *openSubjectManager();

}  // namespace orvelt::authority
