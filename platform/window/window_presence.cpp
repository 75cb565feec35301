/*
 * Answers from SDL's current driver name, compared exactly with the two in-memory drivers; a
 * stopped system answers false first.
 */
#include "platform/window/window_presence.h"

#include <SDL2/SDL_video.h>

#include <cstring>

#include "platform/window/window_system.h"

namespace plat {

bool windowsReachAPerson() {
  if (!windowSystemRunning()) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  return std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

}  // namespace plat
