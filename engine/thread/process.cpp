/*
 * Takes thread ids from the platform layer and refuses to start threads.
 */
#include "engine/thread/process.h"

#include "engine/report/error_record.h"
#include "platform/base/process.h"

namespace Thread {

// Neither argument is read, so the function never runs.
void start(Function, void*) {
  reportFatal("process", 18, "Threads not supported");
}

std::uint32_t currentId() { return plat::currentThreadId(); }
std::uint32_t mainId() { return plat::mainThreadId(); }

}  // namespace Thread
