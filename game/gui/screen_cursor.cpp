/*
 * Mouse moves go to the owner's display, and each present shows the whole back buffer with the
 * cursor at the display's cursorX and cursorY, after a one-time choice of who draws it.
 */
#include "game/gui/screen_cursor.h"

#include "engine/display/display.h"
#include "engine/display/rect_list.h"
#include "engine/event/event_callback.h"
#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/image/image.h"
#include "engine/style/style.h"
#include "engine/window/window.h"
#include "engine/window/window_manager.h"

Cursor* standardCursorOf(const WWindow& window) {
  Style* style = window.manager != nullptr ? window.manager->style() : nullptr;
  return style != nullptr ? style->normalCursor() : nullptr;
}

ScreenCursor::ScreenCursor(const WWindow& owner) : owner_(owner) {
  eventManager.addListener(EventCallback(this, &ScreenCursor::onMouseMove), MouseMoveEvent::staticType());
}

void ScreenCursor::onMouseMove(const MouseMoveEvent& event) {
  Display* display = owner_.manager != nullptr ? owner_.manager->display() : nullptr;
  if (display != nullptr) display->setCursorPosition(Point(event.x, event.y));
}

void ScreenCursor::show(Display& display) {
  Cursor* cursor = standardCursorOf(owner_);
  displayDrawsCursor_ = display.setHardwareCursor(cursor);
  // Exactly one side gets the cursor: a null overlay image keeps present from drawing a second one
  // over the display's own.
  overlay_.setCursor(displayDrawsCursor_ ? nullptr : cursor);
  // Set even when the cursor was null, so a style that arrives after the first present is not
  // picked up.
  shown_ = true;
}

void ScreenCursor::present(Display& display) {
  Image* back = display.getBackBuffer();
  // Returning before show leaves the choice to the first call that has a back buffer.
  if (!back) return;
  if (!shown_) show(display);
  RectList whole;
  // The full bounds also repaint the spot the cursor has left since the last flush.
  whole.addRect(back->bounds());
  const bool drawsCursor = overlay_.cursorImage() != nullptr;
  if (drawsCursor) {
    display.lockBackBuffer();
    overlay_.draw(back, Point(display.cursorX, display.cursorY));
    display.unlockBackBuffer();
  }
  display.flush(whole, nullptr);
  // Only after the flush, or the screen would miss the cursor.
  if (drawsCursor) {
    display.lockBackBuffer();
    overlay_.restoreBackground(back);
    display.unlockBackBuffer();
  }
}
