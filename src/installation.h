#pragma once
// What the program installs at start-up into the shell's neighbours and the
// windows' hooks: the openers and services of each window folder. The
// program and the test that drives the whole program call the same
// function, so the one cannot run with joins the other lacks.

namespace orvelt {

// Installs every neighbour and hook the windows offer, and the beep and
// pointer handlers of the message boxes. The prompter is the caller's:
// message boxes for people, scripted answers in tests.
void installProgramServices();

}  // namespace orvelt
