#include "platform/entry/entry.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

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

bool openStandardStreams(ClosedStandardStreams* closed) {
  bool allOpen = true;
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    if (closed != nullptr)
      (descriptor == 0 ? closed->input : descriptor == 1 ? closed->output : closed->error) = true;
    // The lowest free descriptor is taken, and the ones below this are open
    // by now, so the null device lands on this one.
    int opened = ::open("/dev/null", O_RDWR);
    if (opened < 0) {
      allOpen = false;
    } else if (opened != descriptor) {
      allOpen = ::dup2(opened, descriptor) == descriptor && allOpen;
      ::close(opened);
    }
  }
  return allOpen;
}

}  // namespace plat
