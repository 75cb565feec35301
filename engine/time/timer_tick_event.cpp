/*
 * Pairs the header's EVENT_TYPE_DECLARE with its definition, under the text "timer tick".
 */
#include "engine/time/timer_tick_event.h"

EVENT_TYPE_DEFINE(TimerTickEvent, "timer tick")
