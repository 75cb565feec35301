// The window's picture: in a window the SDL window's own surface, in a
// full-screen mode a picture of the mode's size shown scaled (aspect kept,
// black bands beside it) over the desktop-wide window.

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/window/window_internal.h"
#include "platform/window/window_system.h"

namespace plat {

// Where a full-screen mode's picture lands on the desktop-wide window:
// scaled to fit, centred, aspect kept.
SDL_Rect modeViewport(const WindowRecord* w) {
  int width = 0, height = 0;
  SDL_GetWindowSize(w->window, &width, &height);
  if (w->modeWidth <= 0 || w->modeHeight <= 0 || width <= 0 || height <= 0) return SDL_Rect{0, 0, width, height};
  double scale = std::min(static_cast<double>(width) / w->modeWidth, static_cast<double>(height) / w->modeHeight);
  int shownWidth = std::max(1, static_cast<int>(w->modeWidth * scale));
  int shownHeight = std::max(1, static_cast<int>(w->modeHeight * scale));
  return SDL_Rect{(width - shownWidth) / 2, (height - shownHeight) / 2, shownWidth, shownHeight};
}

std::uint32_t shownPixel(HWND hwnd, int x, int y) {
  WindowRecord* w = findWindow(hwnd);
  if (!w || !w->window) return 0;
  SDL_Surface* surface = SDL_GetWindowSurface(w->window);
  if (!surface) return 0;
  if (w->fullscreen) {
    if (x < 0 || y < 0 || x >= w->modeWidth || y >= w->modeHeight) return 0;
    SDL_Rect view = modeViewport(w);
    x = view.x + static_cast<int>((static_cast<long long>(x) * view.w + view.w / 2) / w->modeWidth);
    y = view.y + static_cast<int>((static_cast<long long>(y) * view.h + view.h / 2) / w->modeHeight);
  }
  if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
  const Uint8* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel;
  Uint32 value = 0;
  std::memcpy(&value, p, surface->format->BytesPerPixel);
  Uint8 r, g, b;
  SDL_GetRGB(value, surface->format, &r, &g, &b);
  return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b;
}

// --- The picture.

SDL_Surface* screenSurface(HWND hwnd) {
  WindowRecord* w = findWindow(hwnd);
  if (!w || !w->window) return nullptr;
  if (!w->fullscreen) return SDL_GetWindowSurface(w->window);
  if (w->modeScreen && (w->modeScreen->w != w->modeWidth || w->modeScreen->h != w->modeHeight)) {
    SDL_FreeSurface(w->modeScreen);
    w->modeScreen = nullptr;
  }
  if (!w->modeScreen) {
    w->modeScreen = SDL_CreateRGBSurfaceWithFormat(0, w->modeWidth, w->modeHeight, 32, SDL_PIXELFORMAT_RGB888);
  }
  return w->modeScreen;
}

void presentScreen(HWND hwnd, const SDL_Rect* rects, int count) {
  WindowRecord* w = findWindow(hwnd);
  if (!w || !w->window) return;
  ++w->presents;
  if (!w->fullscreen) {
    if (rects && count > 0) {
      SDL_UpdateWindowSurfaceRects(w->window, rects, count);
    } else {
      SDL_UpdateWindowSurface(w->window);
    }
    return;
  }
  SDL_Surface* shown = SDL_GetWindowSurface(w->window);
  if (!shown || !w->modeScreen) return;
  SDL_Rect view = modeViewport(w);
  // The bands beside a picture of another shape stay black.
  SDL_Rect bands[4] = {{0, 0, shown->w, view.y},
                       {0, view.y + view.h, shown->w, shown->h - view.y - view.h},
                       {0, view.y, view.x, view.h},
                       {view.x + view.w, view.y, shown->w - view.x - view.w, view.h}};
  for (const SDL_Rect& band : bands) {
    if (band.w > 0 && band.h > 0) SDL_FillRect(shown, &band, 0);
  }
  SDL_BlitScaled(w->modeScreen, nullptr, shown, &view);
  SDL_UpdateWindowSurface(w->window);
}

void enterFullscreen(HWND hwnd, int width, int height) {
  WindowRecord* w = findWindow(hwnd);
  if (!w || !w->window) return;
  w->fullscreen = true;
  w->modeWidth = width;
  w->modeHeight = height;
  SDL_SetWindowFullscreen(w->window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  // A full-screen game keeps the screen saver away, as its window swallows
  // the screen-saver commands.
  SDL_DisableScreenSaver();
}

void leaveFullscreen(HWND hwnd) {
  WindowRecord* w = findWindow(hwnd);
  if (!w || !w->fullscreen) return;
  w->fullscreen = false;
  SDL_EnableScreenSaver();
  if (w->window) {
    SDL_SetWindowFullscreen(w->window, 0);
    SDL_SetWindowSize(w->window, w->modeWidth, w->modeHeight);
  }
  if (w->modeScreen) SDL_FreeSurface(w->modeScreen);
  w->modeScreen = nullptr;
}

}  // namespace plat
