/*
 * Supplies the default behaviour that displays share. The back-buffer helpers ask getBackBuffer
 * anew on each call and do nothing when it returns null.
 */
#include "engine/display/display.h"

#include "engine/display/draw_context.h"
#include "engine/image/image.h"
#include "engine/render/render_device.h"

bool Display::setMode(const DisplayMode& mode) {
  // A windowed entry of 800 x 600 is passed on as (800, 600, 0), whatever depth it holds.
  return setMode(mode.width, mode.height, mode.isWindowed() ? 0 : mode.depth);
}

String& Display::getPreferredRenderName(String& out, bool) {
  out = "software";
  return out;
}

bool Display::acceptsRenderDevice(bool, RenderDevice* device) { return device && !device->isHardware(); }

DrawContext* Display::createDrawContext(Image* target, const RectList& clip, Point origin) {
  return new DrawContext(target, clip, origin);
}

void Display::lockBackBuffer() {
  if (Image* back = getBackBuffer()) back->beginPixelAccess();
}

void Display::unlockBackBuffer() {
  Image* back = getBackBuffer();
  // The count test makes an unlock without a matching lock harmless, as when there was no back
  // buffer yet at the time of the lock.
  if (back && back->lockCount() > 0) back->endPixelAccess();
}

void Display::moveRect(Point to, const Rect& from, const Rect* clip) {
  if (Image* back = getBackBuffer()) back->moveRect(to, from, clip);
}
