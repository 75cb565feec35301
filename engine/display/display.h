#pragma once
// The abstract screen: a back-buffer image that the window toolkit and the
// renderers draw into, opened in a mode (width, height, depth; depth 0 asks
// for a window on the desktop), a flush that puts changed rectangles on the
// screen, and the factory that makes displays of one kind.
//
// Coordinates are window client coordinates, which equal back-buffer
// coordinates.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/display/rect_list.h"
#include "engine/image/rect.h"
#include "engine/object/object.h"
#include "engine/string/string.h"

class Cursor;
class DrawContext;
class Image;
class Render;
class RenderDevice;

// One entry of a device's mode list, copied by value.
struct DisplayMode {
  static constexpr std::uint8_t windowedFlag = 1;

  bool isWindowed() const { return (flags & windowedFlag) != 0; }

  // "Windowed", or "<width> x <height> x <depth>".
  String name;
  // Bit 0: the windowed entry.
  std::uint8_t flags = 0;
  // 0 in the windowed entry until a mode is set with it.
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Bits per pixel; 0 in the windowed entry (the desktop's depth is used).
  std::int32_t depth = 0;
  std::uint32_t redMask = 0;
  std::uint32_t greenMask = 0;
  std::uint32_t blueMask = 0;
};

class Display : public Object {
 public:
  String className() const override { return "Display"; }

  // Releases every buffer and the window; the display stays usable for a
  // later setMode.
  virtual void destroy() = 0;
  // Opens the window and buffers for one entry of the device's mode list.
  // Displays without a mode list take the entry's size and depth.
  virtual bool setMode(const DisplayMode& mode);
  // The mode request: depth 0 asks for a resizable window with a client
  // area of that size on the desktop's depth, any other depth for that
  // full-screen mode. False (the display left reusable) when it cannot be
  // had.
  virtual bool setMode(std::int32_t width, std::int32_t height, std::int32_t depth) = 0;
  // Replaces out with the offered modes, the windowed entry first.
  virtual void getModes(std::vector<DisplayMode*>& out) { out.clear(); }
  virtual bool canRenderD3D() { return false; }
  // True only while a hardware renderer draws into this display.
  virtual bool isHardwareRendering() { return false; }
  // The render device the render manager tries first.
  virtual String& getPreferredRenderName(String& out, bool preferHardware);
  // Whether the device may render here: every display takes the devices
  // that need no hardware 3D device.
  virtual bool acceptsRenderDevice(bool preferHardware, RenderDevice* device);
  // True when the attached hardware renderer can no longer draw here.
  virtual bool needsNewRenderer() { return false; }
  // The mouse position the window manager last handed over.
  virtual void setCursorPosition(Point position) {
    cursorX = position.x;
    cursorY = position.y;
  }
  // A display that draws the cursor itself takes it (null hides it) and
  // answers true.
  virtual bool setHardwareCursor(Cursor* cursor) {
    (void)cursor;
    return false;
  }
  virtual void setCursorThreaded(bool threaded) { (void)threaded; }
  virtual bool supportsHardwareCursor() { return false; }
  // Renderers announce themselves when made and pass null when destroyed.
  virtual void setRender(Render* render) { (void)render; }
  // The image all drawing goes to, or null while there are no buffers. No
  // reference is added.
  virtual Image* getBackBuffer() = 0;
  // True when a frame may be drawn and flushed now; may restore lost
  // surfaces first.
  virtual bool canDraw() = 0;
  // Puts every rectangle of dirty, and of extra when given, from the back
  // buffer on the screen. Nothing while the window is inactive or there
  // are no buffers.
  virtual void flush(RectList dirty, const RectList* extra) {
    (void)dirty;
    (void)extra;
  }
  // True when the screen is a flip chain whose back surface is the back
  // buffer.
  virtual bool isFlipping() { return false; }
  virtual bool isFullscreen() = 0;
  virtual String getName() { return "unknown"; }
  // A new draw context over the target; the caller deletes it.
  virtual DrawContext* createDrawContext(Image* target, const RectList& clip, Point origin);
  // Counted lock of the back buffer: only the first locks the image.
  virtual void lockBackBuffer();
  virtual void unlockBackBuffer();
  // Copies the from rectangle of the back buffer so that its top-left
  // corner lands on to, cut to the back buffer and to clip when given.
  // Nothing without a back buffer.
  virtual void moveRect(Point to, const Rect& from, const Rect* clip);

  // The last mouse position handed over by the window manager.
  std::int32_t cursorX = 0;
  std::int32_t cursorY = 0;
};

// A name the device lists report (adapter, driver, device) copied into a
// record's fixed field, cut to fit; none gives an empty name.
inline void copyDeviceName(char (&to)[40], const char* from) {
  std::snprintf(to, sizeof to, "%s", from ? from : "");
}

class DisplayDevice : public Object {
 public:
  String className() const override { return "DisplayDevice"; }

  // A new display holding one reference, with no window and no buffers
  // yet; null when none can be made.
  virtual Display* createDisplay() = 0;
  virtual String getDescription() { return "Unknown Display Device"; }
  virtual String getName() { return "unknown"; }
  virtual bool isPreferred() { return false; }
};
