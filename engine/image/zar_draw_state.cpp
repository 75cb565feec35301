/*
 * Defines the shared drawing options that the ZAR pixel loops read at each call, and the functions
 * that set its shading and reset it.
 */
#include "engine/image/zar_draw_state.h"

ZarDrawState zarDrawState;

void setZarShadeColours(Color32 topLeft, Color32 topRight, Color32 bottomRight, Color32 bottomLeft) {
  zarDrawState.shadeColours[0] = topLeft;
  zarDrawState.shadeColours[1] = topRight;
  zarDrawState.shadeColours[2] = bottomRight;
  zarDrawState.shadeColours[3] = bottomLeft;
  zarDrawState.shade = true;
}

void resetZarDrawState() {
  // Together these values bring runLoop back to its plain path.
  zarDrawState.alpha = 255;
  zarDrawState.alphaTest = false;
  zarDrawState.alphaThreshold = 0;
  zarDrawState.stipple = false;
  zarDrawState.dimAlternateRows = false;
  zarDrawState.stipplePhase = false;
  zarDrawState.shade = false;
}
