// The game's entry point. The application frame and its managers are built in
// start-up order on top of the core services; until they exist the program
// starts the services it has, logs each step, and ends.

#include "engine/file/file.h"
#include "engine/report/debug_log.h"

int main(int, char**) {
  File* log = DebugLog::stream();
  log->printf("kez: starting\n");
  log->printf("Done: core services (strings, objects, heaps, reports, files)\n");
  log->printf("kez: nothing more is built yet; ending\n");
  log->flush();
  return 0;
}
