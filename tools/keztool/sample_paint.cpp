/*
 * Paints flat-shaded isometric boxes and packs finished pictures into palettised ones. paintBox
 * sizes a blank picture from the projection, so that corner can place every box corner relative to
 * the anchor, then fills the visible faces through fillQuad. sharedPalettePictures works in two
 * passes: the first gathers colours from all the pictures, the second encodes each picture against
 * the finished palette.
 */
#include "tools/keztool/sample_paint.h"

#include <cmath>
#include <map>

#include "engine/image/draw_polygon.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"

namespace {

// Clamping before the cast keeps a dark channel from wrapping: 30 shaded by -45 is -15, which
// gives 0 here and not 241.
std::uint8_t clampByte(int value) {
  return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Alpha is left out of the key, so pixels that differ only in alpha share one palette entry.
std::uint32_t rgbKey(Color32 c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

}  // namespace

Image32* blankPicture(std::int32_t width, std::int32_t height) {
  return Image32::create(Point(width, height));
}

Color32 shadedColour(Color32 base, int change) {
  return Color32::rgb(clampByte(base.r + change), clampByte(base.g + change), clampByte(base.b + change));
}

void fillQuad(Image32* picture, Point a, Point b, Point c, Point d, Color32 colour) {
  std::vector<Point> corners{a, b, c, d};
  // The fill takes clockwise corners on the screen: a positive area with y
  // growing downward.
  std::int64_t area = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const Point& p = corners[i];
    const Point& q = corners[(i + 1) % 4];
    area += std::int64_t{p.x} * q.y - std::int64_t{q.x} * p.y;
  }
  // The sum is twice the signed area. Swapping the second and fourth corners reverses the winding
  // but keeps a opposite c, so the outline stays the same.
  if (area < 0) std::swap(corners[1], corners[3]);
  drawPolygonVector(picture, corners, colour);
}

Point projectedOffset(std::int32_t x, std::int32_t y, std::int32_t z) {
  return Point(6 * (x - z), static_cast<std::int32_t>(std::floor(-3.0 * (x + z) - 7.5 * y)));
}

Point BoxPicture::corner(std::int32_t dx, std::int32_t dy, std::int32_t dz) const {
  const Point p = projectedOffset(dx, dy, dz);
  return Point(anchor.x + p.x, anchor.y + p.y);
}

BoxPicture paintBox(std::int32_t sizeX, std::int32_t sizeY, std::int32_t sizeZ, Color32 colour) {
  BoxPicture box;
  // The top corner (sx, sy, sz) is the highest point, the min corner the
  // lowest; the x ends are the (sx, 0) and (0, sz) corners.
  const std::int32_t top = -projectedOffset(sizeX, sizeY, sizeZ).y;
  // A 2 x 1 x 1 box has top 17, so the anchor is (6, 17) in a 19 x 18 picture: columns 0 to 18,
  // rows 0 to 17. The extra 1 in each size makes room for the far corner's own pixel.
  box.anchor = Point(6 * sizeZ, top);
  box.picture = blankPicture(6 * (sizeX + sizeZ) + 1, top + 1);
  const Point o = box.corner(0, 0, 0), x = box.corner(sizeX, 0, 0), z = box.corner(0, 0, sizeZ);
  const Point oy = box.corner(0, sizeY, 0), xy = box.corner(sizeX, sizeY, 0),
              zy = box.corner(0, sizeY, sizeZ), xzy = box.corner(sizeX, sizeY, sizeZ);
  // At height 0 the upper corners coincide with the lower ones and both sides have no area, so
  // only the top is drawn.
  if (sizeY > 0) {
    fillQuad(box.picture, o, oy, zy, z, shadedColour(colour, -45));
    fillQuad(box.picture, o, x, xy, oy, shadedColour(colour, -20));
  }
  fillQuad(box.picture, oy, xy, xzy, zy, colour);
  return box;
}

std::vector<ImageZAR*> sharedPalettePictures(const std::vector<Image32*>& pictures, Palette** palette) {
  // Black first: a picture stored without its own palette reads its shadow
  // index as 0.
  std::map<std::uint32_t, std::uint8_t> indexOf{{0, 0}};
  std::vector<Color32> colours{Color32::rgb(0, 0, 0)};
  for (Image32* picture : pictures)
    for (std::int32_t y = 0; y < picture->height(); ++y)
      for (std::int32_t x = 0; x < picture->width(); ++x) {
        const Color32 c = picture->getPixel(Point(x, y));
        // The limit keeps indexes within a byte: the last colour taken gets 255. Later new colours
        // get no entry and fall back to index 0 in the second pass.
        if (c.a == 0 || indexOf.count(rgbKey(c)) != 0 || colours.size() >= 256) continue;
        indexOf[rgbKey(c)] = static_cast<std::uint8_t>(colours.size());
        colours.push_back(Color32::rgb(c.r, c.g, c.b));
      }
  auto* shared = new Palette;
  shared->setEntries(colours.data(), static_cast<std::uint32_t>(colours.size()));
  std::vector<ImageZAR*> out;
  for (Image32* picture : pictures) {
    Image8Pal* indexes = Image8Pal::create(picture->size(), shared);
    Image8Gray* alpha = Image8Gray::create(picture->size());
    for (std::int32_t y = 0; y < picture->height(); ++y)
      for (std::int32_t x = 0; x < picture->width(); ++x) {
        const Color32 c = picture->getPixel(Point(x, y));
        const auto found = indexOf.find(rgbKey(c));
        // Rows are stepped by each image's own pitch, which need not equal the width or match the
        // other image's.
        indexes->pixels()[y * indexes->pitch() + x] = found != indexOf.end() ? found->second : 0;
        alpha->pixels()[y * alpha->pitch() + x] = c.a;
      }
    auto* zar = new ImageZAR;
    zar->encodePalettised(indexes, alpha);
    indexes->release();
    alpha->release();
    out.push_back(zar);
  }
  *palette = shared;
  return out;
}
