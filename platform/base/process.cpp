/*
 * Ends the process without cleanup, flushing stdio first because _Exit need not do so.
 */
#include "platform/base/process.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

void exitNow(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

std::uint32_t currentThreadId() { return 0; }
std::uint32_t mainThreadId() { return 0; }

}  // namespace plat
