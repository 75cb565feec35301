#pragma once
// Termination signals as a close request. Ctrl+C in the terminal (SIGINT),
// a polite kill or a system shutdown (SIGTERM) and a closed terminal
// (SIGHUP) ask the game to end the way closing its window does: the window
// layer hands the request to the game's window as its close message, so the
// game leaves its loop, saves its configuration, writes its log and ends
// with its usual exit code.

namespace plat {

// Installs the handlers. A signal the process was started with ignored (as
// nohup does for SIGHUP) stays ignored. Each handler acts once: the signal's
// default action is back after it, so a second Ctrl+C ends a process that no
// longer answers at once.
void installCloseRequestSignals();

// True when a close request has arrived that nobody has taken yet; taking it
// clears it.
bool takeCloseRequest();

// Makes a request as a signal would (for tests).
void requestClose();

}  // namespace plat
