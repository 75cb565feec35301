#include "platform/base/close_request.h"

#include <signal.h>

#include <initializer_list>

namespace plat {

namespace {

volatile sig_atomic_t requested = 0;

void onCloseSignal(int) { requested = 1; }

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

bool takeCloseRequest() {
  if (requested == 0) return false;
  requested = 0;
  return true;
}

void requestClose() { requested = 1; }

}  // namespace plat
