#include "platform/dialog/error_box.h"

#include <SDL2/SDL_messagebox.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != 0;
}

void writeToStandardError(const char* title, const char* text) {
  std::fputs(title, stderr);
  std::fputc('\n', stderr);
  std::fputs(text, stderr);
  std::size_t length = std::strlen(text);
  if (length == 0 || text[length - 1] != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace

bool hasDesktop() {
  if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
    if (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) return false;
  }
  return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
}

void showErrorBox(const char* title, const char* text) {
  if (title == nullptr) title = "";
  if (text == nullptr) text = "";
  // SDL allows the box before SDL_Init; it answers non-zero when it could
  // not show one.
  if (hasDesktop() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0) return;
  writeToStandardError(title, text);
}

}  // namespace plat
