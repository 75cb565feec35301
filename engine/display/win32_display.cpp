/*
 * Shows the program's picture in an ordinary window through GDI. Setting a mode closes the window,
 * opens a resizable one and builds a DIB section of the client size, with an image given the
 * section's memory to draw into. A flush copies the listed rectangles from the section to the
 * window. Image and section are made and dropped as a pair, and a rebuild, asked for by a mode set
 * or by the window, drops the old pair first, so a back buffer pointer must not be used past one.
 */
#include "engine/display/win32_display.h"

#include "engine/display/display_manager.h"
#include "engine/display/gdi_image.h"
#include "engine/event/display_events.h"
#include "engine/event/event_manager.h"
#include "engine/report/error_record.h"
#include "platform/window/gdi.h"
#include "platform/window/window_system.h"

using namespace plat;

Display* Win32DisplayDevice::createDisplay() { return new Win32Display; }

bool initGdi() {
  if (!windowSystemStart()) return false;
  auto* device = new Win32DisplayDevice;
  displayManager.addDevice(device);
  device->release();
  return true;
}

Win32Display::Win32Display() : Win32WindowDisplay(new GDIWindow) {}

Win32Display::~Win32Display() { releaseBuffers(); }

void Win32Display::destroy() {
  releaseBuffers();
  window().closeWindow();
}

bool Win32Display::setMode(const DisplayMode& mode) { return setMode(mode.width, mode.height, mode.depth); }

bool Win32Display::setMode(std::int32_t modeWidth, std::int32_t modeHeight, std::int32_t) {
  destroy();
  if (!window().openWindow(Point(modeWidth, modeHeight), this, 2, true)) return false;
  return recreateBuffersForMode();
}

void Win32Display::getModes(std::vector<DisplayMode*>& out) {
  windowedMode = DisplayMode();
  windowedMode.name = "Windowed";
  windowedMode.flags = DisplayMode::windowedFlag;
  // The entry points into this display, so it is valid only while the display lives, and the next
  // call resets the same object.
  out.assign(1, &windowedMode);
}

Image* Win32Display::getBackBuffer() { return backImage; }

void Win32Display::releaseBuffers() {
  if (!backImage) return;
  // The image goes first because its pixels lie in the section that DeleteObject frees.
  backImage->release();
  backImage = nullptr;
  DeleteObject(dib);
  dib = nullptr;
}

bool Win32Display::detectPixelFormat(HDC hdc, PixelFormat& out) {
  out = PixelFormat();
  switch (GetDeviceCaps(hdc, BITSPIXEL)) {
    case 16: {
      COLORREF kept = GetPixel(hdc, 0, 0);
      // A grey of 8 in each channel tells the two layouts apart by what can be read back. Zero is
      // taken as 5-5-5. 0x000800 means only green, which COLORREF keeps in bits 8 to 15, held its
      // value, and is taken as 5-6-5 with its finer green. The old pixel is put back before either
      // answer is given.
      SetPixel(hdc, 0, 0, RGB(8, 8, 8));
      COLORREF seen = GetPixel(hdc, 0, 0) & 0xFFFFFF;
      SetPixel(hdc, 0, 0, kept);
      if (seen == 0) {
        out.bitsPerPixel = 16;
        out.setMasks(0x7C00, 0x03E0, 0x001F);
        return true;
      }
      if (seen == 0x000800) {
        out.bitsPerPixel = 16;
        out.setMasks(0xF800, 0x07E0, 0x001F);
        return true;
      }
      return false;
    }
    case 24:
      out = PixelFormat::bits24();
      return true;
    case 32:
      out.bitsPerPixel = 32;
      out.setMasks(0xFF0000, 0x00FF00, 0x0000FF);
      return true;
    default:
      return false;
  }
}

bool Win32Display::failRebuild() {
  if (settingMode()) window().closeWindow();
  return false;
}

bool Win32Display::recreateBuffers() {
  releaseBuffers();
  // A rebuild after the display was closed would make buffers nobody sees
  // and report a working display.
  if (!window().hwnd) return false;
  // Once a non-empty rectangle has been read, getScreenRect keeps answering it while the client
  // area is empty, so such a moment does not ask for a section of size 0.
  Rect client = window().getScreenRect();
  width = static_cast<std::int32_t>(client.width());
  height = static_cast<std::int32_t>(client.height());
  HWND hwnd = window().hwnd;
  HDC hdc = GetDC(hwnd);
  PixelFormat format;
  // A failed detection leaves depth 0, which the section refuses.
  detectPixelFormat(hdc, format);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the section top-down: bits points at the top row and the pitch is
  // positive.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = format.bitsPerPixel;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 2;
  void* bits = nullptr;
  dib = CreateDIBSection(hdc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(hwnd, hdc);
  if (!dib) {
    reportWarning("win32_display", 309, "CreateDIBSection failed");
    return failRebuild();
  }
  // Section rows are padded to 4 bytes: a width of 801 at 16 bits takes 1602 bytes, and (1602 + 3)
  // & ~3 gives 1604.
  std::int32_t pitch = (width * (format.bitsPerPixel / 8) + 3) & ~3;
  auto* pixels = static_cast<std::uint8_t*>(bits);
  if (format.bitsPerPixel == 16) {
    backImage = new GDIImage16(Point(width, height), format, pixels, pitch);
  } else if (format.bitsPerPixel == 32) {
    backImage = new GDIImage32(Point(width, height), pixels, pitch);
  }
  if (!backImage) {
    // A display that could never draw must not report success: the mode
    // fallbacks of start-up then get their turn.
    reportWarning("win32_display", 331, "No back buffer on a %d-bit desktop", format.bitsPerPixel);
    DeleteObject(dib);
    dib = nullptr;
    return failRebuild();
  }
  eventManager.postEvent(DisplayChangeEvent(this));
  return true;
}

void Win32Display::flush(RectList dirty, const RectList* extra) {
  if (!window().active || !backImage) return;
  RectList list = dirty;
  if (extra) list.addList(*extra);
  HWND hwnd = window().hwnd;
  HDC hdc = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(hdc);
  HGDIOBJ kept = SelectObject(memory, dib);
  for (const Rect& r : list) {
    BitBlt(hdc, r.left, r.top, clampToInt32(r.width()), clampToInt32(r.height()), memory, r.left, r.top,
           SRCCOPY);
  }
  // The section must leave the memory context here, since DeleteObject cannot free a bitmap that
  // is still selected into one.
  SelectObject(memory, kept);
  DeleteDC(memory);
  ReleaseDC(hwnd, hdc);
}

void Win32Display::refreshWindow() {
  RectList whole;
  whole.addRect(Rect(0, 0, width, height));
  flush(whole, nullptr);
}
