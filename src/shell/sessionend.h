#pragma once
// A session can end without the questions of a close: the signal to end
// (SIGTERM, SIGHUP, SIGINT, as a log-out, a stop of the service or Ctrl+C
// sends it) or the desktop's request to save before it logs out. Each keeps
// the record windows' unsaved records first; a signal then ends the program
// with the desktop's endProgram.

namespace orvelt::shell {

// Installs the handlers once per process; later calls do nothing.
void installSessionEnd();

// What a caught signal runs, from the event loop (the handler only wakes
// it): keep what must outlive the session, then end.
void subEndSession(int signal);

}  // namespace orvelt::shell
