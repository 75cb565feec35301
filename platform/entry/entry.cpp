#include "platform/entry/entry.h"

#include <signal.h>

namespace plat {

void comInitialize() {}
void comUninitialize() {}
void postQuitMessage(int) {}

void ignoreBrokenPipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace plat
