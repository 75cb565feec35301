#pragma once
// Fills polygons straight into 16-bit and 32-bit images, row by row with
// integer edge stepping. The vertices must run clockwise on the screen (y
// grows downward); in the other order nothing is drawn. Each row is filled
// from the left edge (inclusive) to the right edge (exclusive), and the
// row of the bottom vertex is left out, so polygons that share an edge
// cover each pixel once. Not re-entrant: the drawing thread only.

#include <cstdint>
#include <vector>

#include "engine/image/color32.h"
#include "engine/image/rect.h"

class Image;

// The clip is the image's bounds, cut further by the rectangle when one is
// given (a rectangle of four zeros clips everything away).
void drawPolygonVector(Image* image, const std::vector<Point>& vertices, Color32 colour,
                       const Rect* clip = nullptr);
// The fill itself, for a clip already inside the image.
void DrawPolygon(Image* image, const Point* vertices, std::int32_t count, Color32 colour, const Rect& clip);
