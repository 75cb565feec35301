/*
 * Registers the seven input event types by name at program start, or sooner if staticType() is
 * called earlier.
 */
#include "engine/event/input_events.h"

EVENT_TYPE_DEFINE(KeyPressEvent, "key press")
EVENT_TYPE_DEFINE(KeyReleaseEvent, "key release")
EVENT_TYPE_DEFINE(MouseMoveEvent, "mouse move")
EVENT_TYPE_DEFINE(MousePressEvent, "mouse press")
EVENT_TYPE_DEFINE(MouseReleaseEvent, "mouse release")
EVENT_TYPE_DEFINE(MouseDoubleEvent, "mouse double")
EVENT_TYPE_DEFINE(MouseWheelEvent, "mouse wheel")
