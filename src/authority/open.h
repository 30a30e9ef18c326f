#pragma once
// What src/installation.cpp installs for authority control: the linking
// dialog, the two link views, the heading-change offer and the
// responsibility-name dialog, into the record window's hooks.

namespace orvelt::authority {

void installAuthorityWindows();

}  // namespace orvelt::authority
