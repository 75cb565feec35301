#pragma once
// The process entry's calls to system services: the component-object
// library (needed on the original system only by the network layer) and the
// message-queue quit notice, which have no counterpart here and do nothing,
// and the handling of broken pipes.

namespace plat {

void comInitialize();
void comUninitialize();
void postQuitMessage(int code);

// A write to a pipe or socket whose reader is gone fails with an error
// instead of ending the process: the game's log on standard error may go to
// a launcher or pager that ends before the game does.
void ignoreBrokenPipes();

}  // namespace plat
