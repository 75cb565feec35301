#pragma once
// The root of the window tree for one application: it binds the windows to
// the display, ticks them each frame, redraws what changed and runs modal
// windows in nested main loops of the application. So far it keeps only
// the stack of modal windows; there is no tree to draw.

#include <cstdint>
#include <vector>

#include "engine/math/saturating.h"
#include "engine/string/string.h"

class Application;
class Display;
class Style;
class WWindow;

class WWindowManager {
 public:
  // The manager of the application's windows, drawn in the style.
  WWindowManager(Application& application, Style* style) : application_(application), style_(style) {}
  WWindowManager(const WWindowManager&) = delete;
  WWindowManager& operator=(const WWindowManager&) = delete;
  virtual ~WWindowManager();

  // Binds the manager to the display (style, root size, input listeners).
  virtual void openDisplay(Display* display) { display_ = display; }
  // "software", "hardware" or "threaded".
  virtual void setCursorMode(const String& mode) { cursorMode_ = mode; }
  // Deletes the windows closed outside a modal loop.
  virtual void purgeClosedWindows() {}
  // One frame of window work: the whole tree under the root ticks (each
  // window's onTick, parents first), then the top modal window's modal
  // ticks.
  virtual void tick();
  // The window whose tree ticks every frame, whatever modal window runs
  // above it (a game session's client under the menu root runs the World
  // so); none unless set. The caller clears it before the window goes.
  void setRoot(WWindow* root) { root_ = root; }
  WWindow* root() const { return root_; }
  // Redraws the dirty regions through the renderer and counts the frame.
  virtual void refresh() { frames_ = nextWrapped(frames_); }

  // The operations of a display mode change.
  virtual void invalidateAll() {}
  virtual void resizeRoot(std::int32_t width, std::int32_t height) {
    rootWidth_ = width;
    rootHeight_ = height;
  }
  virtual void clearPendingRedraws() {}

  // Runs the application's main loop, with the window on top of the modal
  // stack and its modalRunning flag set, until the window's run ends (it
  // closes, or is deleted) or the application quits. Answers the window's
  // close code: the one it had when deleted, if it was.
  virtual std::int32_t runModalLoop(WWindow& window);
  // Ends the window's modal run: its loop stops after the current frame and
  // it leaves the modal stack.
  virtual void endModal(WWindow* window);
  // A window deleted while a modal loop runs for it: its runs end as by
  // endModal, and the loops no longer refer to it.
  void forgetWindow(WWindow* window);

  Application& application() const { return application_; }
  Style* style() const { return style_; }
  Display* display() const { return display_; }
  const String& cursorMode() const { return cursorMode_; }
  // The top modal window, or null.
  WWindow* modalWindow() const;
  // Frames refreshed so far; past the largest value the count comes round
  // to the smallest (it is only compared for equality).
  std::int32_t frames() const { return frames_; }
  // Starts the count elsewhere, as a run of weeks would leave it (tests).
  void setFrames(std::int32_t frames) { frames_ = frames; }

 private:
  Application& application_;
  Style* style_;
  Display* display_ = nullptr;
  WWindow* root_ = nullptr;
  String cursorMode_;
  // One modal loop. It runs on a flag of its own rather than the window's,
  // so that a window deleted during its run ends the loop instead of being
  // read by it.
  struct ModalRun {
    WWindow* window;  // null once the window is deleted
    bool running;     // on the modal stack and looping
    std::int32_t closeCode;
  };
  // Every loop still running, the innermost last; those still running form
  // the modal stack.
  std::vector<ModalRun*> runs_;
  std::int32_t frames_ = 0;
  std::int32_t rootWidth_ = 0;
  std::int32_t rootHeight_ = 0;
};
