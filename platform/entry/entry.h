#pragma once
// The process entry's calls to system services that have no counterpart
// here: the component-object library (needed on the original system only by
// the network layer) and the message-queue quit notice. They do nothing.

namespace plat {

void comInitialize();
void comUninitialize();
void postQuitMessage(int code);

}  // namespace plat
