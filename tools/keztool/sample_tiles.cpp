/*
 * Turns a table of box designs into finished tile files. For each design the frames are painted as
 * boxes, converted to images under one shared palette, gathered in a TileData, and written to
 * bytes together with a Tile record. The picture data is let go afterwards, while the Tile stays
 * alive beside its bytes in the SampleTile. Whoever takes the list can look tiles up by path and
 * must hand it to releaseSampleTiles when done.
 */
#include "tools/keztool/sample_tiles.h"

#include <functional>

#include "engine/image/image32.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "engine/map/tile.h"
#include "engine/stream/binary_stream.h"
#include "tools/keztool/sample_art.h"
#include "tools/keztool/sample_paint.h"

namespace {

// The tile writers answer nothing: the stream's state tells a refusal.
std::string tileFileBytes(const char* path, const Tile& tile, const TileData& data) {
  return writtenBytes(path, [&](BOStream& out) {
    // The record goes before the picture data in the same stream.
    tile.write(out);
    data.write(out);
    return true;
  });
}

// A tile of the given box: its pictures drawn by paint on the box's
// picture, one per frame.
struct TileDesign {
  const char* path;
  // makeTile narrows these to eight bits, so each must stay within 0 to 255.
  std::int32_t sizeX, sizeY, sizeZ;
  Color32 colour;
  std::uint16_t flags;
  std::uint8_t kind;
  std::uint8_t surface;
  // At least 1: the tile's anchor and picture size come from the last frame painted.
  int frames;
  // Draws details over the faces of frame f.
  std::function<void(BoxPicture&, int f)> detail;
  bool loose;
};

SampleTile makeTile(const TileDesign& design) {
  std::vector<Image32*> pictures;
  BoxPicture shape;
  for (int f = 0; f < design.frames; ++f) {
    BoxPicture box = paintBox(design.sizeX, design.sizeY, design.sizeZ, design.colour);
    // The post has no detail, and calling an empty std::function would throw.
    if (design.detail) design.detail(box, f);
    pictures.push_back(box.picture);
    // Any frame would do for the anchor and size, as all are painted from the same box; the last
    // one is kept.
    shape = box;
  }
  Palette* palette = nullptr;
  auto* data = new TileData;
  // Frames are converted in one call so that they share a palette, which comes back through the
  // pointer.
  for (ImageZAR* image : sharedPalettePictures(pictures, &palette)) {
    data->images.push_back(image);
    data->offsets.emplace_back();
  }
  data->setPalette(palette);
  // Gives up the reference from the conversion, only after data has been given the palette.
  palette->release();

  auto* tile = new Tile;
  tile->setSize(static_cast<std::uint8_t>(design.sizeX), static_cast<std::uint8_t>(design.sizeY),
                static_cast<std::uint8_t>(design.sizeZ));
  tile->anchorX = shape.anchor.x;
  tile->anchorY = shape.anchor.y;
  tile->width = shape.picture->width();
  tile->height = shape.picture->height();
  tile->flags = design.flags;
  tile->kind = design.kind;
  tile->surface = design.surface;
  // The bytes are taken here, so the tile's fields must all be set before and data released only
  // after.
  SampleTile out{design.path, tile, tileFileBytes(design.path, *tile, *data), design.loose};
  data->release();
  for (Image32* picture : pictures) picture->release();
  return out;
}

// Lines across the top face from the x = 0 edge to the far one, every step
// units: paving joints, planks, rungs.
void topLines(BoxPicture& box, std::int32_t sizeX, std::int32_t sizeY, std::int32_t sizeZ, std::int32_t step,
              bool alongX, Color32 colour) {
  // Starting at step and stopping short of the far edge leaves the border clear: size 8 with step
  // 2 draws at 2, 4 and 6. A step of 0 would never end.
  for (std::int32_t v = step; v < (alongX ? sizeZ : sizeX); v += step) {
    const Point a = alongX ? box.corner(0, sizeY, v) : box.corner(v, sizeY, 0);
    const Point b = alongX ? box.corner(sizeX, sizeY, v) : box.corner(v, sizeY, sizeZ);
    box.picture->line(a, b, colour);
  }
}

}  // namespace

std::vector<SampleTile> sampleTiles() {
  const Color32 stone = Color32::rgb(150, 144, 132), grass = Color32::rgb(84, 140, 70),
                plaster = Color32::rgb(196, 180, 150), timber = Color32::rgb(128, 92, 60),
                slate = Color32::rgb(90, 96, 120), water = Color32::rgb(50, 100, 180),
                crate = Color32::rgb(170, 130, 70), marker = Color32::rgb(230, 0, 200),
                warning = Color32::rgb(220, 40, 30);
  const TileDesign designs[] = {
      {"tiles/floor_stone.til", 8, 1, 8, stone, 0, Tile::floorKind, 1, 1,
       [](BoxPicture& b, int) {
         // These lambdas capture nothing, so the stone colour is spelled out again and must be
         // changed together with stone above. Step 4 on a side of 8 gives one joint each way, four
         // slabs in all.
         topLines(b, 8, 1, 8, 4, true, shadedColour(Color32::rgb(150, 144, 132), -35));
         topLines(b, 8, 1, 8, 4, false, shadedColour(Color32::rgb(150, 144, 132), -35));
       },
       false},
      {"tiles/floor_grass.til", 8, 1, 8, grass, 0, Tile::floorKind, 2, 1,
       [](BoxPicture& b, int) {
         for (int i = 0; i < 12; ++i) {
           // The remainder keeps x and z within 1 to 7: i = 1 gives x 6 and z 4.
           const Point p = b.corner(1 + (i * 5) % 7, 1, 1 + (i * 3) % 7);
           b.picture->setPixel(Point(p.x, p.y - 1), Color32::rgb(120, 180, 90));
         }
       },
       false},
      {"tiles/wall_x.til", 8, 16, 2, plaster, 0, 0, 0, 1,
       [](BoxPicture& b, int) {
         b.picture->line(b.corner(0, 4, 0), b.corner(8, 4, 0), Color32::rgb(150, 130, 100));
       },
       false},
      {"tiles/wall_z.til", 2, 16, 8, plaster, 0, 0, 0, 1,
       [](BoxPicture& b, int) {
         b.picture->line(b.corner(0, 4, 0), b.corner(0, 4, 8), Color32::rgb(150, 130, 100));
       },
       false},
      {"tiles/post.til", 2, 18, 2, timber, 0, 0, 0, 1, nullptr, false},
      {"tiles/roof.til", 8, 2, 8, slate, 0, 0, 0, 1,
       [](BoxPicture& b, int) { topLines(b, 8, 2, 8, 2, true, Color32::rgb(60, 64, 90)); }, false},
      {"tiles/ladder.til", 2, 16, 4, timber, Tile::ladderFlag, 0, 0, 1,
       [](BoxPicture& b, int) {
         // Rungs at heights 2, 5, 8, 11 and 14.
         for (int y = 2; y < 16; y += 3)
           b.picture->line(b.corner(0, y, 0), b.corner(0, y, 4), Color32::rgb(200, 160, 100));
       },
       false},
      {"tiles/water.til", 8, 1, 8, water, Tile::animatedFlag, Tile::floorKind, 3, 4,
       [](BoxPicture& b, int f) {
         for (int i = 0; i < 4; ++i) {
           // Each frame moves the lines one unit along x, and the remainder wraps them back onto
           // the tile: in frame 2 the line i = 3 goes from 8 to 0.
           const int v = (2 * i + f) % 8;
           b.picture->line(b.corner(v, 1, 1), b.corner(v, 1, 7), Color32::rgb(140, 190, 240));
         }
       },
       false},
      {"tiles/crate.til", 6, 6, 6, crate, Tile::noShadowFlag, 0, 0, 1,
       [](BoxPicture& b, int) {
         b.picture->line(b.corner(0, 0, 0), b.corner(6, 6, 0), Color32::rgb(110, 80, 40));
         b.picture->line(b.corner(0, 0, 0), b.corner(0, 6, 6), Color32::rgb(110, 80, 40));
       },
       false},
      {"tiles/door.til", 8, 15, 2, timber, 0, 0, 0, 1,
       [](BoxPicture& b, int) {
         b.picture->line(b.corner(1, 1, 0), b.corner(1, 14, 0), Color32::rgb(90, 60, 40));
         b.picture->line(b.corner(7, 1, 0), b.corner(7, 14, 0), Color32::rgb(90, 60, 40));
         b.picture->setPixel(b.corner(6, 7, 0), Color32::rgb(230, 200, 90));
       },
       false},
      {"tiles/exit_grid.til", 8, 1, 8, Color32::rgb(120, 130, 60), MapObjectCore::exitGridFlag,
       Tile::floorKind, 1, 1,
       [](BoxPicture& b, int) {
         b.picture->line(b.corner(1, 1, 1), b.corner(7, 1, 7), Color32::rgb(240, 220, 40));
         b.picture->line(b.corner(7, 1, 1), b.corner(1, 1, 7), Color32::rgb(240, 220, 40));
       },
       false},
      {MapManager::noTilePath, 8, 8, 8, marker, 0, 0, 0, 1,
       [](BoxPicture& b, int) {
         b.picture->line(b.corner(0, 8, 0), b.corner(8, 8, 8), Color32::rgb(0, 0, 0));
         b.picture->line(b.corner(8, 8, 0), b.corner(0, 8, 8), Color32::rgb(0, 0, 0));
       },
       true},
      {MapManager::corruptTilePath, 8, 8, 8, warning, 0, 0, 0, 1,
       [](BoxPicture& b, int) {
         b.picture->line(b.corner(0, 0, 0), b.corner(0, 8, 8), Color32::rgb(255, 230, 0));
         b.picture->line(b.corner(0, 8, 0), b.corner(0, 0, 8), Color32::rgb(255, 230, 0));
       },
       true},
  };
  std::vector<SampleTile> tiles;
  for (const TileDesign& design : designs) tiles.push_back(makeTile(design));
  return tiles;
}

void releaseSampleTiles(std::vector<SampleTile>& tiles) {
  for (SampleTile& tile : tiles) {
    // Clearing the pointer lets a second call pass over the tile; the path and bytes stay usable.
    if (tile.tile) tile.tile->release();
    tile.tile = nullptr;
  }
}

// The pointer is borrowed, with no reference added, and null also comes back for a tile already
// released.
const Tile* findSampleTile(const std::vector<SampleTile>& tiles, const std::string& path) {
  for (const SampleTile& tile : tiles)
    if (tile.path == path) return tile.tile;
  return nullptr;
}
