#pragma once
// Process-level calls: ending the process at once, and thread identity.

#include <cstdint>

namespace plat {

// Exit codes of the program, kept distinct so scripts can tell them apart.
enum ExitCode : int {
  exitOk = 0,
  exitStartupFailed = 1,
  exitFatal = 3,  // after a fatal report
};

// Ends the process at once with the given code: no static destructors, no
// atexit handlers. Standard output and standard error are flushed first.
[[noreturn]] void exitNow(int code);

// The engine runs one thread; both identities are 0.
std::uint32_t currentThreadId();
std::uint32_t mainThreadId();

}  // namespace plat
