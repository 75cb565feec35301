// A test build of the game whose window manager throws from the first
// frame's tick, for the process-level test of an exception escaping the
// loop. Everything else is the game as it ships.

#include "engine/report/exception.h"
#include "engine/window/window_manager.h"
#include "main/entry.h"
#include "std_app/application_services.h"
#include "std_app/std_app.h"

namespace {

class ThrowingWindowManager : public WWindowManager {
 public:
  using WWindowManager::WWindowManager;
  void tick() override { throw XRuntime("escaped the loop at 100%s"); }
};

}  // namespace

int main(int argc, char** argv) {
  defaultApplicationServices().newWindowManager = [](StandardApplication& application,
                                                     Style* style) -> WWindowManager* {
    return new ThrowingWindowManager(application, style);
  };
  return runProgram(argc, argv);
}
