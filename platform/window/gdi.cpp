/*
 * Serves a small set of Windows GDI calls from SDL surfaces, with contexts and bitmaps kept as
 * plain records behind the handles. A picture travels from the pixel memory CreateDIBSection hands
 * out, through SelectObject into a memory context, to BitBlt, which copies it onto the window's
 * screen surface and passes the changed rectangle to presentScreen. Selection counts tie the
 * records together: a bitmap can be deleted only after each context holding it has selected
 * something else or been destroyed.
 */
#include "platform/window/gdi.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/window/window_internal.h"
#include "platform/window/window_system.h"

namespace plat {

struct DeviceContextRecord {
  HWND window = nullptr;  // null: the desktop or a memory context
  bool memory = false;
  // Null in a window context until something is selected; a memory context starts with the stock
  // bitmap.
  HGDIOBJ selected = nullptr;
};

struct GdiObjectRecord {
  bool stockBitmap = false;
  void* bits = nullptr;
  int width = 0;
  int height = 0;
  // Row 0 is first in memory when true, last when false.
  bool topDown = true;
  int bitCount = 0;
  int pitch = 0;
  Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
  // The contexts that have it selected.
  int selections = 0;
};

namespace {

// Shared by every new memory context as its initial selection. It has no pixels, so BitBlt refuses
// it, and its flag keeps DeleteObject from freeing this static record.
GdiObjectRecord stockBitmap{true};

// A pretended 16-bit desktop keeps five bits of a channel (six of green on
// a 5-6-5 desktop).
COLORREF desktopColour(COLORREF colour) {
  DesktopInfo desktop = desktopInfo();
  if (desktop.bitsPerPixel != 16) return colour & 0xFFFFFF;
  // Scales to 0..31 and back, rounding down both times: 200 becomes 24, then 197, while 255 stays
  // 255.
  auto five = [](unsigned c) { return (c * 31 / 255) * 255 / 31; };
  auto six = [](unsigned c) { return (c >> 2) << 2; };
  unsigned r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  return RGB(static_cast<BYTE>(five(r)), static_cast<BYTE>(desktop.is565 ? six(g) : five(g)),
             static_cast<BYTE>(five(b)));
}

// Checks no bounds; SetPixel and GetPixel compare x and y with the surface size first.
Uint8* pixelAddress(SDL_Surface* surface, int x, int y) {
  return static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel;
}

}  // namespace

HDC GetDC(HWND hwnd) {
  auto* dc = new DeviceContextRecord;
  // When no window is found the context stands for the desktop: GetDeviceCaps still answers, but
  // pixel access and BitBlt fail.
  dc->window = findWindow(hwnd);
  return dc;
}

int ReleaseDC(HWND, HDC hdc) {
  // Memory contexts are refused here and stay alive; DeleteDC destroys them.
  if (!hdc || hdc->memory) return 0;
  if (hdc->selected) --hdc->selected->selections;
  delete hdc;
  return 1;
}

int GetDeviceCaps(HDC hdc, int index) {
  if (!hdc) return 0;
  DesktopInfo desktop = desktopInfo();
  switch (index) {
    case HORZRES:
      return desktop.width;
    case VERTRES:
      return desktop.height;
    case BITSPIXEL:
      return desktop.bitsPerPixel;
    default:
      return 0;
  }
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
  if (!hdc || !hdc->window) return CLR_INVALID;
  SDL_Surface* screen = screenSurface(hdc->window);
  if (!screen || x < 0 || y < 0 || x >= screen->w || y >= screen->h) return CLR_INVALID;
  // The caller gets back the colour as the pretended desktop would keep it, so on a 16-bit desktop
  // the answer can differ from the colour passed in.
  COLORREF kept = desktopColour(colour);
  Uint32 value = SDL_MapRGB(screen->format, kept & 0xFF, (kept >> 8) & 0xFF, (kept >> 16) & 0xFF);
  std::memcpy(pixelAddress(screen, x, y), &value, screen->format->BytesPerPixel);
  SDL_Rect changed{x, y, 1, 1};
  presentScreen(hdc->window, &changed, 1);
  return kept;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  if (!hdc || !hdc->window) return CLR_INVALID;
  const WindowFaults& faults = windowFaults();
  SDL_Surface* screen = screenSurface(hdc->window);
  if (!screen || x < 0 || y < 0 || x >= screen->w || y >= screen->h) return CLR_INVALID;
  // Comes after the bounds check, so positions outside the surface still answer CLR_INVALID.
  if (faults.overridePixelReadBack) return faults.pixelReadBack;
  // Zeroed first because a pixel narrower than four bytes fills only part of the value.
  Uint32 value = 0;
  std::memcpy(&value, pixelAddress(screen, x, y), screen->format->BytesPerPixel);
  Uint8 r, g, b;
  SDL_GetRGB(value, screen->format, &r, &g, &b);
  return RGB(r, g, b);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void*, DWORD) {
  // Cleared before any check, so every failure leaves the caller with a null pointer.
  if (bits) *bits = nullptr;
  if (!info || !bits || usage != DIB_RGB_COLORS || windowFaults().failCreateDIBSection) return nullptr;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biCompression != BI_RGB) {
    return nullptr;
  }
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN) return nullptr;
  Uint32 format;
  switch (header.biBitCount) {
    case 16:
      // Fixed at creation from the desktop's current layout; the caller must write 16-bit pixels
      // to match.
      format = desktopInfo().is565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
      break;
    case 24:
      format = SDL_PIXELFORMAT_BGR24;
      break;
    case 32:
      format = SDL_PIXELFORMAT_RGB888;
      break;
    default:
      return nullptr;
  }
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
  long long rowBytes = (static_cast<long long>(header.biWidth) * header.biBitCount / 8 + 3) & ~3LL;
  long long height = header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
  // Keeping the total within 32 bits lets BitBlt compute row offsets in int.
  if (rowBytes > INT32_MAX || rowBytes * height > INT32_MAX) return nullptr;
  void* memory = std::calloc(static_cast<std::size_t>(rowBytes * height), 1);
  if (!memory) return nullptr;
  auto* bitmap = new GdiObjectRecord;
  bitmap->bits = memory;
  bitmap->width = header.biWidth;
  bitmap->height = static_cast<int>(height);
  bitmap->topDown = header.biHeight < 0;
  bitmap->bitCount = header.biBitCount;
  bitmap->pitch = static_cast<int>(rowBytes);
  bitmap->format = format;
  *bits = memory;
  // The caller draws straight into this memory, which belongs to the bitmap and is gone after
  // DeleteObject.
  return bitmap;
}

HDC CreateCompatibleDC(HDC) {
  auto* dc = new DeviceContextRecord;
  dc->memory = true;
  dc->selected = &stockBitmap;
  ++stockBitmap.selections;
  return dc;
}

// Answers the earlier selection so that the caller can put it back, which releases its bitmap for
// DeleteObject.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  if (!hdc || !object) return nullptr;
  HGDIOBJ previous = hdc->selected;
  ++object->selections;
  if (previous) --previous->selections;
  hdc->selected = object;
  return previous;
}

BOOL DeleteDC(HDC hdc) {
  if (!hdc) return FALSE;
  if (hdc->selected) --hdc->selected->selections;
  delete hdc;
  return TRUE;
}

BOOL DeleteObject(HGDIOBJ object) {
  // A bitmap a context still draws from stays, as the system keeps it.
  if (!object || object->stockBitmap || object->selections > 0) return FALSE;
  std::free(object->bits);
  delete object;
  return TRUE;
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
  if (!destination || !destination->window || !source || rop != SRCCOPY) return FALSE;
  GdiObjectRecord* bitmap = source->selected;
  if (!bitmap || bitmap->stockBitmap || !bitmap->bits) return FALSE;
  SDL_Surface* screen = screenSurface(destination->window);
  if (!screen) return FALSE;
  // Cut to the bitmap, then to the window, moving both corners alike. Wide:
  // a caller's corners may lie at the ends of the 32-bit range, where their
  // sums and distances do not fit it; what is left after the cut does.
  const std::int64_t fromX = sourceX, fromY = sourceY, toX = x, toY = y;
  // fromX - toX is the bitmap column that lands on window column 0. Copying 100 columns from 0 to
  // x = -10, with a 64-wide bitmap and a 640-wide window, gives left 10 and right 64, so 54
  // columns land at x = 0.
  const std::int64_t wideLeft = std::max({std::int64_t{0}, fromX, fromX - toX});
  const std::int64_t wideTop = std::max({std::int64_t{0}, fromY, fromY - toY});
  const std::int64_t wideRight =
      std::min({std::int64_t{bitmap->width}, fromX + width, fromX - toX + screen->w});
  const std::int64_t wideBottom =
      std::min({std::int64_t{bitmap->height}, fromY + height, fromY - toY + screen->h});
  // A copy cut away entirely, or one with no positive size, counts as success.
  if (wideLeft >= wideRight || wideTop >= wideBottom) return TRUE;
  const int left = static_cast<int>(wideLeft), top = static_cast<int>(wideTop);
  const int right = static_cast<int>(wideRight), bottom = static_cast<int>(wideBottom);
  SDL_Rect to{static_cast<int>(toX + (wideLeft - fromX)), static_cast<int>(toY + (wideTop - fromY)),
              right - left, bottom - top};
  int bytes = bitmap->bitCount / 8;
  if (bitmap->topDown) {
    // The surface only borrows the bitmap's memory, so freeing it leaves the pixels in place.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
        static_cast<Uint8*>(bitmap->bits) + top * bitmap->pitch + left * bytes, right - left, bottom - top,
        bitmap->bitCount, bitmap->pitch, bitmap->format);
    if (!picture) return FALSE;
    // SDL_BlitSurface writes the clipped rectangle back, so a copy protects the one presented
    // below.
    SDL_Rect at = to;
    SDL_BlitSurface(picture, nullptr, screen, &at);
    SDL_FreeSurface(picture);
  } else {
    for (int row = top; row < bottom; ++row) {
      Uint8* line = static_cast<Uint8*>(bitmap->bits) + (bitmap->height - 1 - row) * bitmap->pitch + left * bytes;
      SDL_Surface* picture =
          SDL_CreateRGBSurfaceWithFormatFrom(line, right - left, 1, bitmap->bitCount, bitmap->pitch, bitmap->format);
      if (!picture) return FALSE;
      SDL_Rect at{to.x, to.y + (row - top), to.w, 1};
      SDL_BlitSurface(picture, nullptr, screen, &at);
      SDL_FreeSurface(picture);
    }
  }
  presentScreen(destination->window, &to, 1);
  return TRUE;
}

}  // namespace plat
