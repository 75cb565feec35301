#pragma once
// The one global record of drawing options that every ZAR draw reads: the
// software renderer sets stipple, global alpha, alpha test and shading per
// object it draws; screens set the global alpha or alternate-row dimming for
// a picture. Whoever changes it calls resetZarDrawState when done.
//
// Drawing happens on the one program thread; the record has no lock.

#include <cstdint>

#include "engine/image/color32.h"

struct ZarDrawState {
  // Opacity multiplied into every drawn pixel. The loops write the per-row
  // value here while dimming alternate rows and restore it at the end.
  std::uint8_t alpha = 255;
  // With alpha 255 and no dimming: translucent and shadow pixels are drawn
  // solid when their alpha exceeds alphaThreshold, else not at all.
  bool alphaTest = false;
  std::uint8_t alphaThreshold = 0;
  // Draw only the checkerboard squares where (x + y) & 1 == stipplePhase,
  // in destination coordinates so that abutting draws continue the pattern.
  bool stipple = false;
  // Odd destination rows use alpha, even rows (alpha × 100) >> 8.
  bool dimAlternateRows = false;
  bool stipplePhase = false;
  // ImageZAR::copyTo uses the shaded loops.
  bool shade = false;
  // Corner colours top-left, top-right, bottom-right, bottom-left; only
  // red, green and blue are used.
  Color32 shadeColours[4] = {Color32::white, Color32::white, Color32::white, Color32::white};
};

extern ZarDrawState zarDrawState;

// Stores the corner colours in that order and turns shading on.
void setZarShadeColours(Color32 topLeft, Color32 topRight, Color32 bottomRight, Color32 bottomLeft);
// Alpha 255, every switch and the threshold cleared; the corner colours are
// kept.
void resetZarDrawState();
