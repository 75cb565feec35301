#include "platform/base/close_request.h"

#include <signal.h>

#include <atomic>
#include <initializer_list>

namespace plat {

namespace {

// A process-directed signal runs its handler on any thread that does not
// block it (a movie's decoder threads block none), not only on the main
// thread that takes the request: the flag is a lock-free atomic, which a
// handler may set.
std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

void onCloseSignal(int) { requested.store(1); }

}  // namespace

void installCloseRequestSignals() {
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction wanted {};
    wanted.sa_handler = onCloseSignal;
    sigemptyset(&wanted.sa_mask);
    // SA_RESTART: a read or write under way goes on rather than fail.
    wanted.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(signalNumber, &wanted, nullptr);
  }
}

bool takeCloseRequest() { return requested.exchange(0) != 0; }

void requestClose() { requested.store(1); }

}  // namespace plat
