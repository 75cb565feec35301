#include "platform/dialog/error_box.h"

#include <SDL2/SDL_messagebox.h>

#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != 0;
}

}  // namespace

bool hasDesktop() {
  if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
    if (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) return false;
  }
  return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

bool showErrorBox(const char* title, const char* text) {
  if (title == nullptr) title = "";
  if (text == nullptr) text = "";
  // SDL allows the box before SDL_Init; it answers non-zero when it could
  // not show one.
  return hasDesktop() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0;
}

}  // namespace plat
