// Kept apart: the window-system header brings the desktop's own names with
// it (macros among them).
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include "platform/window/window_internal.h"
#include "platform/window/window_system.h"

namespace plat {

std::uint64_t nativeWindowId(HWND hwnd) {
  WindowRecord* w = findWindow(hwnd);
  if (!w || !w->window) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w->window, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<std::uint64_t>(info.info.x11.window);
#endif
  return 0;
}

}  // namespace plat
