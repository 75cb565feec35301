#pragma once
// The desktop window interface over SDL2: window classes, one SDL window per
// window handle, window longs, placement, the client rectangle, and a
// message queue per window that PeekMessageA fills from SDL's events.
//
// How SDL's events become messages:
// - window close (and a quit request of the desktop) -> WM_CLOSE;
// - focus gained / lost -> WM_ACTIVATEAPP 1 / 0;
// - minimised -> WM_SIZE SIZE_MINIMIZED; restored or resized -> WM_SIZE with
//   the client size; moved -> WM_MOVE; exposed -> WM_PAINT; pointer enters
//   the window -> WM_SETCURSOR for the client area, as does every pointer
//   motion over it, just before its WM_MOUSEMOVE;
// - keys -> WM_KEYDOWN / WM_KEYUP (WM_SYSKEY* while Alt is held, and for
//   F10) with the virtual key, bit 24 for extended keys and bit 30 for a key
//   that was already down;
// - pointer motion and buttons -> WM_MOUSEMOVE and WM_xBUTTON* with client
//   coordinates held inside the client area, a second click within the
//   double-click time -> WM_xBUTTONDBLCLK instead of WM_xBUTTONDOWN;
// - wheel -> WM_MOUSEWHEEL with 120 per notch and the pointer position in
//   screen coordinates;
// - files and texts dropped on the window -> nothing (their text is freed).
// Size, move and activation messages are only queued when the state differs
// from the last one the window was told about, so that what SetWindowPos and
// ShowWindow already sent is not repeated when SDL reports it later.
//
// Outer window rectangles equal client rectangles: SDL sizes the client
// area and the desktop draws the frame around it.

#include "platform/window/win32_types.h"

namespace plat {

// --- Classes, windows and their longs.
ATOM RegisterClassA(const WNDCLASSA* windowClass);
UINT RegisterWindowMessageA(const char* name);
// Null when the class is unknown, the window system cannot start or the
// window cannot be made. The new window is hidden; it receives WM_CREATE.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* caption, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY, then the window and its queued messages are gone.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// GWL_USERDATA holds a pointer-sized value; GWL_STYLE and GWL_EXSTYLE the
// styles (a resizable frame makes the SDL window resizable). The previous
// value is returned.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The outer rectangle equals the client rectangle (see above).
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// Moves and sizes the client area. Sends WM_GETMINMAXINFO (a resizable
// window keeps its minimum tracking size as SDL's minimum size), then
// WM_SIZE and WM_MOVE when size or position changed.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// SW_SHOWNORMAL shows (and raises) the window, sending WM_SIZE and WM_MOVE
// when not yet told and WM_ACTIVATEAPP 1 the first time; SW_HIDE,
// SW_MINIMIZE and SW_RESTORE act as named.
BOOL ShowWindow(HWND hwnd, int command);
// Sends a pending WM_PAINT at once.
BOOL UpdateWindow(HWND hwnd);
// Client rectangle at (0, 0); empty while minimised. In a full-screen mode
// the client area is the mode's size whatever the monitor's.
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
HWND GetDesktopWindow();

// --- Messages.
// Takes the oldest message of the window (any window when hwnd is null) in
// the range (0, 0 for all). Answers 1 when a message was taken.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Characters are not used: the window turns keys into text itself.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure.
LRESULT DispatchMessageA(const MSG* msg);
// Queues a message stamped with the current tick.
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// --- Painting and the pointer.
// Queues one WM_PAINT (never two).
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, void* region, UINT flags);
BOOL DrawMenuBar(HWND hwnd);
// Null hides the pointer over the windows, anything else shows it.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR LoadCursorA(HINSTANCE instance, const char* name);
HICON LoadIconA(HINSTANCE instance, const char* name);
HGDIOBJ GetStockObject(int index);

// --- Process.
// The program's own module for a null name; "ddraw.dll" (any letter case)
// while the window system can start; null otherwise.
HMODULE GetModuleHandleA(const char* name);
// The tick that stamps messages (SDL's millisecond tick).
DWORD GetTickCount();
// Negative waits nothing; 0 gives the processor away.
void Sleep(std::int32_t milliseconds);

}  // namespace plat
