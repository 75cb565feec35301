#pragma once
// Drawing helpers of the sample data's tiles and sprites: flat-shaded faces
// of isometric boxes in the map's own projection, and the step that turns a
// set of pictures into ZAR pictures over one shared palette (a tile's
// pictures, or one layer of every frame of a sprite animation).

#include <cstdint>
#include <vector>

#include "engine/image/color32.h"
#include "engine/image/rect.h"

class Image32;
class ImageZAR;
class Palette;

// A transparent picture.
Image32* blankPicture(std::int32_t width, std::int32_t height);

// A colour brighter or darker by change on every channel.
Color32 shadedColour(Color32 base, int change);

// Fills the quadrilateral whatever the order of its corners.
void fillQuad(Image32* picture, Point a, Point b, Point c, Point d, Color32 colour);

// The screen offset of a map point (x, y, z) from the projected origin, in
// the map's projection (ground unit 3, height scale 7.5), rounded down.
Point projectedOffset(std::int32_t x, std::int32_t y, std::int32_t z);

// A box picture of the given size in map units: the picture, where the
// box's min corner lies in it (the tile's anchor), and its three visible
// faces (top, the x = 0 side, the z = 0 side) in three shades of the
// colour.
struct BoxPicture {
  Image32* picture = nullptr;
  Point anchor;
  // The projected corner (dx, dy, dz) of the box inside the picture.
  Point corner(std::int32_t dx, std::int32_t dy, std::int32_t dz) const;
};
BoxPicture paintBox(std::int32_t sizeX, std::int32_t sizeY, std::int32_t sizeZ, Color32 colour);

// ZAR pictures of the pictures over one palette made of the colours they
// use (black first, the colour of shadows): with it in *palette (one
// reference, the caller's). Pixels of alpha 0 are left out. The pictures
// are not released.
std::vector<ImageZAR*> sharedPalettePictures(const std::vector<Image32*>& pictures, Palette** palette);
