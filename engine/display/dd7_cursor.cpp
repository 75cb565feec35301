#include "engine/display/dd7_cursor.h"

#include "engine/display/dd7_display.h"
#include "engine/display/dd7_image.h"
#include "engine/image/image.h"

void DD7Cursor::draw(Point mouse) { CursorOverlay::draw(display_.getBackBuffer(), mouse); }

void DD7Cursor::restoreBackground() { CursorOverlay::restoreBackground(display_.getBackBuffer()); }

Image* DD7Cursor::createSaveImage(Image*, Point size) {
  // Video memory first; the surface maker falls back to system memory.
  plat::IDirectDrawSurface7* surface = display_.createSurface(size.x, size.y, 1, nullptr);
  if (!surface) return nullptr;
  Image* image = createDD7SurfaceImage(surface);
  // The image holds its own reference to the surface.
  surface->Release();
  return image;
}
