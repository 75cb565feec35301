#pragma once
// The thread module. The program runs one thread: starting another is a fatal
// error, and the current and main thread are the same.

#include <cstdint>

namespace Thread {

using Function = void (*)(void* argument);

// Reports the fatal error "Threads not supported".
void start(Function function, void* argument);
std::uint32_t currentId();
std::uint32_t mainId();

}  // namespace Thread
