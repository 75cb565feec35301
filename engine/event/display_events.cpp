/*
 * Registers the display's two event types by name at program start.
 */
#include "engine/event/display_events.h"

EVENT_TYPE_DEFINE(DisplayChangeEvent, "display change")
EVENT_TYPE_DEFINE(DisplayCloseEvent, "display close")
