#pragma once
// The game's skinned widgets, its message boxes and its wait screen. So far
// the least the game session needs of them: the exception box, the wait
// screen's progress, and the texts and button an end screen is built of.
// Their pictures and drawing come with the window toolkit's styles.

#include <cstdint>

#include "engine/gui/status.h"
#include "engine/string/string.h"
#include "engine/window/window.h"

class Exception;

// Shows the text of the exception (an error key is looked up in the error
// texts) in the game's error box over the parent. Until the box can be
// drawn the text is logged as a warning, which is also how tests see it.
void showException(WWindow* parent, const Exception& error);

// The full-screen wait screen of long operations: it keeps the message and
// the progress fraction it is given.
class WKEZStatus : public Status, public WWindow {
 public:
  explicit WKEZStatus(WWindow* parent) : WWindow(parent) {}

  using Status::setProgress;
  void setMessage(const String& text) override { message = text; }
  void setProgress(float fraction) override { progress = fraction; }

  String message;
  float progress = 0.0f;
};

// A line of text in the skin's large or medium font.
class WKEZText : public WWindow {
 public:
  WKEZText(WWindow* parent, const Rect& rect, const String& text) : WWindow(parent, rect), text(text) {}
  String text;
};

class WKEZLargeText : public WKEZText {
 public:
  using WKEZText::WKEZText;
};

class WKEZMediumText : public WKEZText {
 public:
  using WKEZText::WKEZText;
};

// A skinned push button; pressing it closes its parent with the button's
// close code.
class WKEZButton : public WWindow {
 public:
  WKEZButton(WWindow* parent, const Rect& rect, const String& text, std::int32_t closeCode)
      : WWindow(parent, rect), text(text), parentCloseCode(closeCode) {}

  void press() {
    if (WWindow* owner = parent()) owner->close(parentCloseCode);
  }

  String text;
  std::int32_t parentCloseCode;
};
