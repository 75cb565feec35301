#pragma once
// The input events the window posts: keys, mouse motion, buttons and the
// wheel. Times are the engine's millisecond clock at the moment of the input;
// positions are window client coordinates; modifiers are the 16-bit flags of
// keys.h.

#include <cstdint>

#include "engine/event/event.h"

// "key press": character 0 when the key gives none.
class KeyPressEvent : public Event {
  EVENT_TYPE_DECLARE(KeyPressEvent)

 public:
  KeyPressEvent() = default;
  KeyPressEvent(std::uint64_t time, char character, std::uint8_t key, std::uint16_t modifiers)
      : time(time), character(character), key(key), modifiers(modifiers) {}

  std::uint64_t time = 0;
  char character = 0;
  std::uint8_t key = 0;
  std::uint16_t modifiers = 0;
};

// "key release": as "key press".
class KeyReleaseEvent : public Event {
  EVENT_TYPE_DECLARE(KeyReleaseEvent)

 public:
  KeyReleaseEvent() = default;
  KeyReleaseEvent(std::uint64_t time, char character, std::uint8_t key, std::uint16_t modifiers)
      : time(time), character(character), key(key), modifiers(modifiers) {}

  std::uint64_t time = 0;
  char character = 0;
  std::uint8_t key = 0;
  std::uint16_t modifiers = 0;
};

// "mouse move".
class MouseMoveEvent : public Event {
  EVENT_TYPE_DECLARE(MouseMoveEvent)

 public:
  MouseMoveEvent() = default;
  MouseMoveEvent(std::uint64_t time, std::uint16_t modifiers, std::int32_t x, std::int32_t y)
      : time(time), modifiers(modifiers), x(x), y(y) {}

  std::uint64_t time = 0;
  std::uint16_t modifiers = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// The payload of the button events: the button is 1 left, 2 right, 3 middle
// (the key codes of the buttons).
struct MouseButtonPayload {
  std::uint64_t time = 0;
  std::uint8_t button = 0;
  std::uint16_t modifiers = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// "mouse press".
class MousePressEvent : public Event, public MouseButtonPayload {
  EVENT_TYPE_DECLARE(MousePressEvent)

 public:
  MousePressEvent() = default;
  explicit MousePressEvent(const MouseButtonPayload& payload) : MouseButtonPayload(payload) {}
};

// "mouse release".
class MouseReleaseEvent : public Event, public MouseButtonPayload {
  EVENT_TYPE_DECLARE(MouseReleaseEvent)

 public:
  MouseReleaseEvent() = default;
  explicit MouseReleaseEvent(const MouseButtonPayload& payload) : MouseButtonPayload(payload) {}
};

// "mouse double".
class MouseDoubleEvent : public Event, public MouseButtonPayload {
  EVENT_TYPE_DECLARE(MouseDoubleEvent)

 public:
  MouseDoubleEvent() = default;
  explicit MouseDoubleEvent(const MouseButtonPayload& payload) : MouseButtonPayload(payload) {}
};

// "mouse wheel": the amount is in notches (one notch = 1.0).
class MouseWheelEvent : public Event {
  EVENT_TYPE_DECLARE(MouseWheelEvent)

 public:
  // The factor from the window system's wheel delta to notches.
  static constexpr float notchesPerDelta = 0.008333334f;

  MouseWheelEvent() = default;
  MouseWheelEvent(std::uint64_t time, float amount, std::uint16_t modifiers, std::int32_t x, std::int32_t y)
      : time(time), amount(amount), modifiers(modifiers), x(x), y(y) {}

  std::uint64_t time = 0;
  float amount = 0;
  std::uint16_t modifiers = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};
