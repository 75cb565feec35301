/*
 * Keeps from a requested mode only whether its depth is non-zero, which counts as full-screen.
 */
#include "engine/display/null_display.h"

bool NullDisplay::setMode(std::int32_t, std::int32_t, std::int32_t depth) {
  fullscreen_ = depth != 0;
  return true;
}
