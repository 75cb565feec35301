#pragma once
// The program's one top-level window and its only source of keyboard and
// mouse input. Every display embeds one, opens it at the size of the mode
// in one of three styles (full-screen popup, fixed frame, resizable frame)
// and asks it for its client rectangle in screen coordinates. As an event
// device it drains the window's messages each frame, turning them into
// input events ("key press", "mouse move", ...), "display close", window
// state (activation, minimising, resizing) and calls back into the owning
// display (rebuilding buffers, repainting, showing the desktop surface).

#include <cstdint>

#include "engine/event/event_device.h"
#include "engine/image/rect.h"
#include "engine/string/string.h"
#include "platform/window/win32_types.h"

class Win32WindowDisplay;

class Win32Window : public EventDevice {
 public:
  // No title: the caption is defaultCaption. Registers with the event
  // manager.
  explicit Win32Window(const String* title = nullptr);
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  String className() const override { return "Win32Window"; }

  // Opens (or reuses) the window with a client area of the size in the
  // style (0 full screen, 1 fixed frame, 2 resizable frame) for the
  // display. A window that cannot be made is a fatal error; false.
  bool openWindow(Point size, Win32WindowDisplay* display, std::int32_t styleKind, bool hideCursor);
  // Applies style and size to the open window and shows it; false without
  // a window.
  bool placeWindow(Point size, std::int32_t styleKind);
  void closeWindow();
  // The client rectangle in screen coordinates; kept in screenRect only
  // when not empty. Answers screenRect.
  Rect getScreenRect();
  // The paused state used in full screen while the system menu has the
  // keyboard; nests.
  void setPaused(bool paused);
  plat::LRESULT handleMessage(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam,
                              std::uint32_t time);
  // The window class's procedure: the Win32Window stored in the window's
  // user data handles the message (with time 0).
  static plat::LRESULT windowProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);

  // The message pump: true when at least one message was handled.
  bool processEvents() override;
  virtual void repaint();
  virtual void onResize(std::int32_t width, std::int32_t height);
  virtual void onMove(std::int32_t x, std::int32_t y);
  virtual void setActive(bool active);

  // The engine key code of a virtual key, with the key's flags: 0x1000 for
  // an extended key, plus the modifier bit some keys carry. keyFlags comes
  // in with 0x2000 for a repeated key.
  static std::uint8_t mapVirtualKey(plat::UINT vk, std::uint16_t& keyFlags, plat::LPARAM keyData);

  // The caption of windows made without a title: the title text, ".  ",
  // the version and ", " the build date. Set by start-up.
  static String defaultCaption;
  // The screen rectangle of the last resize for which the display rebuilt
  // its buffers.
  static Rect lastGoodRect;
  // The registered "MSWHEEL_ROLLMSG" message.
  static plat::UINT wheelMessage;

  plat::HWND hwnd = nullptr;
  String title;
  Rect screenRect;
  // While false no input is posted and the displays do not flush.
  bool active = false;
  bool hideCursor = false;
  Win32WindowDisplay* owner = nullptr;
  // The modifier flags of every input event, plus 0x1000 (extended) and
  // 0x2000 (repeated) of the last key.
  std::uint16_t modifiers = 0;
  // Set while the window or its display changes the window or the
  // exclusive mode: size, activation and paint messages then leave the
  // display alone.
  bool busy = false;
  bool inSystemMenu = false;
  std::int32_t styleKind = 0;
  std::int32_t pauseCount = 0;

 private:
  void keyEvent(plat::WPARAM vk, plat::LPARAM keyData, bool down, std::uint32_t time);
  void mouseEvent(plat::UINT message, plat::LPARAM position, std::uint32_t time);
  void wheelEvent(plat::WPARAM wParam, plat::LPARAM position, std::uint32_t time);
};

// The window of the GDI display: the same window under its own type.
class GDIWindow : public Win32Window {
 public:
  using Win32Window::Win32Window;
};
