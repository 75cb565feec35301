#pragma once
// Device contexts, DIB sections and rectangle copies onto a window.
//
// A window's device context draws into the window's picture; the desktop's
// (GetDC of null or of the desktop window) only answers its capabilities.
// GetDeviceCaps(BITSPIXEL) is the desktop depth as bytes per pixel x 8
// (see window_system.h for pretending 16- or 24-bit desktops). On a
// pretended 16-bit desktop, pixels set on a window keep only what the
// desktop could hold: five bits of a channel (six of green on a 5-6-5
// desktop).
//
// DIB sections are plain memory, rows padded to 4 bytes. A 16-bit section
// is read in the desktop's 16-bit layout (5-6-5 or 5-5-5), a 32-bit one as
// 0x00RRGGBB words, a 24-bit one as blue, green, red bytes.

#include "platform/window/win32_types.h"

namespace plat {

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
// The colour actually set, or CLR_INVALID outside the window.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);
// CLR_INVALID outside the window.
COLORREF GetPixel(HDC hdc, int x, int y);
// Null (and *bits null) unless the header asks for an uncompressed 16-, 24-
// or 32-bit picture of positive width and non-zero height that can be
// allocated. A negative height gives rows top-down.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset);
HDC CreateCompatibleDC(HDC hdc);
// The object the context held before (a stand-in bitmap for a new memory
// context).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteDC(HDC hdc);
// FALSE, and nothing deleted, for a bitmap still selected into a context.
BOOL DeleteObject(HGDIOBJ object);
// Copies a rectangle of the bitmap selected into the source context onto
// the destination window and shows it. Only SRCCOPY.
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);

}  // namespace plat
