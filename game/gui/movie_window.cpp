#include "game/gui/movie_window.h"

#include "engine/display/display.h"
#include "engine/event/event_callback.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "engine/image/image.h"
#include "engine/window/window_manager.h"
#include "game/gui/screen_cursor.h"

WMovieWindow::WMovieWindow(Display* display) : display_(display) {
  // The window manager routes no input to windows: without these the
  // player could not skip a movie.
  eventManager.addListener(EventCallback(this, &WMovieWindow::onKeyPressEvent), KeyPressEvent::staticType());
  eventManager.addListener(EventCallback(this, &WMovieWindow::onMousePressEvent),
                           MousePressEvent::staticType());
}

WMovieWindow::~WMovieWindow() {
  if (playing_) player_.close();
  // A run ended from outside (the program quitting, or the screen above
  // closing and ending every run below it) deletes the window unclosed: the
  // display's cursor comes back with it, as the screens after it hand theirs
  // over only once.
  showCursor();
}

Display* WMovieWindow::targetDisplay() const {
  // A window made without a display (the campaign's, made before it joins
  // the client) plays on the display of the manager that runs it.
  if (display_ != nullptr) return display_;
  return manager != nullptr ? manager->display() : nullptr;
}

void WMovieWindow::blackOut(Display* display) {
  Image* back = display != nullptr ? display->getBackBuffer() : nullptr;
  if (back == nullptr) return;
  // The window's rectangle on the screen: the root's corner is the
  // screen's, every other ancestor's moves it.
  Rect area = rect();
  for (const WWindow* w = parent(); w != nullptr && w->parent() != nullptr; w = w->parent())
    area = area.translated(w->rect().topLeft());
  area = area.intersect(back->bounds());
  if (area.isEmpty()) return;
  display->lockBackBuffer();
  back->rect(area, Color32::black, true);
  display->unlockBackBuffer();
  dirty_.addRect(area);
}

void WMovieWindow::present() {
  if (dirty_.empty()) return;
  Display* display = targetDisplay();
  if (display == nullptr || !display->canDraw()) return;
  display->flush(takeDirtyRegion(), nullptr);
}

void WMovieWindow::draw() {
  // Told to stop before it started: the tick closes it, nothing is opened
  // (opening stops every sound).
  if (playing_ || closed_ || stopRequested_) return;
  playing_ = true;
  Display* display = targetDisplay();
  hideCursor(display);
  blackOut(display);
  if (!player_.start(display, movies_)) {
    // Nothing to play: the caller goes on as after the movies.
    playing_ = false;
    doClose(closeCancel);
    return;
  }
  player_.drawFrame(dirty_);
}

void WMovieWindow::onTick() {
  ticked_ = true;
  step();
}

void WMovieWindow::onModalTick() {
  draw();
  if (!ticked_) step();
  ticked_ = false;
  present();
}

void WMovieWindow::step() {
  if (closed_) return;
  // However playback ends, the window closes with the cancel code: the
  // callers go on the same way after a stop (also one before the first
  // draw) as after the last movie.
  if (stopRequested_) {
    close(closeCancel);
    return;
  }
  if (!playing_) return;
  player_.drawFrame(dirty_);
  if (player_.isFinished()) close(closeCancel);
}

void WMovieWindow::onKeyPress(std::int32_t key) {
  // Only the keys that answer a screen skip; the others are swallowed.
  const bool skips = key == keyReturn || key == keyEscape || key == keySpace || key == keyNumpadEnter;
  if (skips && playing_ && !closed_) player_.nextFile();
}

void WMovieWindow::onMousePress() {
  if (playing_ && !closed_) player_.nextFile();
}

void WMovieWindow::onKeyPressEvent(const KeyPressEvent& event) { onKeyPress(event.key); }

void WMovieWindow::onMousePressEvent(const MousePressEvent&) { onMousePress(); }

void WMovieWindow::onClose() {
  if (playing_) player_.close();
  playing_ = false;
  closed_ = true;
  // The step that ends the list drew its last frame: it stays on the screen.
  present();
  showCursor();
}

void WMovieWindow::hideCursor(Display* display) {
  if (display != nullptr && !cursorHidden_) cursorHidden_ = display->setHardwareCursor(nullptr);
}

void WMovieWindow::showCursor() {
  if (!cursorHidden_) return;
  cursorHidden_ = false;
  if (Display* display = targetDisplay()) display->setHardwareCursor(standardCursorOf(*this));
}

RectList WMovieWindow::takeDirtyRegion() {
  RectList out = dirty_;
  dirty_.clear();
  return out;
}
