#pragma once
// The process entry's calls to system services: the component-object
// library (needed on the original system only by the network layer) and the
// message-queue quit notice, which have no counterpart here and do nothing,
// the handling of broken pipes and of standard streams started closed.

namespace plat {

void comInitialize();
void comUninitialize();
void postQuitMessage(int code);

// A write to a pipe or socket whose reader is gone fails with an error
// instead of ending the process: the game's log on standard error may go to
// a launcher or pager that ends before the game does.
void ignoreBrokenPipes();

// Which of standard input, output and error the process was started
// without.
struct ClosedStandardStreams {
  bool input = false;
  bool output = false;
  bool error = false;
};

// Opens the null device on any of standard input, output and error that the
// process was started without. Called first thing at process start: a closed
// one would be taken by the next file the program opens, and the log and
// warnings written to standard error would then land in a data file or a
// saved game. Answers false when one could not be opened. closed, where
// given, tells which ones were found closed: a program whose output is its
// work can then tell that it reached no one.
bool openStandardStreams(ClosedStandardStreams* closed = nullptr);

}  // namespace plat
