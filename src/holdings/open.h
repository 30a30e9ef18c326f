#pragma once
// What src/main.cpp installs for the copies: the holdings panel of every
// record window.

namespace orvelt::holdings {

// Puts the holdings panel into the record windows' hooks.
void installHoldingsPanel();

}  // namespace orvelt::holdings
