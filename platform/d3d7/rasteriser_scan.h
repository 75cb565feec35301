#pragma once
// Turning pre-transformed triangles and lines into pixels for the
// rasteriser's pipeline.
//
// Pixel centres lie on whole coordinates: the pixel (3, 5) is sampled at
// x = 3.0, y = 5.0. A triangle covers the pixels whose centres lie inside
// it; a centre exactly on an edge belongs to the triangle only when that
// edge is a top edge (horizontal, with the triangle below it) or a left
// edge, so two triangles sharing an edge never both draw a pixel and never
// leave one out. Positions are snapped to 1/16 pixel and tested exactly.
// Corners far outside the screen (beyond a guard band of 2^23 pixels) are
// cut off before snapping; corners that are not finite, or so far out that
// the triangle's area overflows, drop the triangle.
//
// Colours, depth and texture coordinates are interpolated linearly over
// the screen from the unsnapped corners (texture coordinates through rhw
// when perspective correction is on and every rhw is positive).

#include "platform/d3d7/rasteriser_pipeline.h"

namespace d3d7 {

struct RasterVertex {
  double x = 0;
  double y = 0;
  double z = 0;
  double rhw = 1;
  RasterColour diffuse;
  // Coordinates for each texture stage (already chosen by the stage's
  // coordinate set index).
  double u[kStageCount] = {};
  double v[kStageCount] = {};
};

// Draws the triangle a, b, c. With flat shading a gives the colour.
void scanTriangle(RasteriserPipeline& pipeline, const RasterVertex& a, const RasterVertex& b,
                  const RasterVertex& c);

// Draws the line from a to b: one pixel per column for lines wider than
// high (per row otherwise), the pixel whose centre is nearest the line
// (halves rounding up). The columns run from the one nearest a to the one
// nearest b; the last one is drawn only with lastPixel set.
void scanLine(RasteriserPipeline& pipeline, const RasterVertex& a, const RasterVertex& b);

// Draws the pixel whose centre is nearest the point (halves rounding up).
void scanPoint(RasteriserPipeline& pipeline, const RasterVertex& a);

}  // namespace d3d7
