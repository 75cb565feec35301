/*
 * Prints a map section, a tile file or a sprite file as text, or draws a map section into one
 * picture file. runMap parses the line, mounts the search path and hands over to runDump, which
 * picks a dump function by the file's tag, or to runRender, which takes the file as a map section.
 * Files are opened through the global fileManager, so the mount has to come first. Damage shows in
 * two ways, a reader that fails and a shared warning count that grew, so the count is noted before
 * a reader runs and compared afterwards.
 */
#include "tools/keztool/map_command.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/display/null_display.h"
#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_object.h"
#include "engine/map/map_region.h"
#include "engine/map/tile.h"
#include "engine/render/software/software_render.h"
#include "engine/report/debug_log.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "engine/sprite/sprite_data.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "tools/keztool/game_mount.h"
#include "tools/keztool/picture_writer.h"
#include "tools/keztool/quoted_text.h"

namespace {

constexpr const char* usageText =
    "usage: keztool map [-path FOLDERS]... dump FILE\n"
    "       keztool map [-path FOLDERS]... render MAPFILE OUT\n"
    "  reads FILE through the game's file manager (each -path folder, then its\n"
    "  *.kez archives, then \"core\") with the map's own readers, by the tag it\n"
    "  starts with: a map section \"<mapManager>\" (colours, limits, the tile\n"
    "  table with its records, each region's placements, the groups), a tile\n"
    "  file \"<tile>\" or a sprite file \"<sprite>\", and prints it as text on\n"
    "  standard output; the readers' warnings go to standard error, and a file\n"
    "  that does not read, or that a reader warned about, ends with a non-zero\n"
    "  exit code (render then writes nothing)\n"
    "  render reads the map section MAPFILE the same way and draws the whole\n"
    "  map into one picture with the software renderer (the game's lighting,\n"
    "  shadows and drawing switches at their defaults), written to the file OUT\n"
    "  (relative to the current folder) in the format of its extension: .bmp,\n"
    "  .pcx, .tga, .zar, .jpg or .jpeg; a map drawing a tile file that does\n"
    "  not open (each is named) is not drawn, and nothing is written\n";

// Exit code 2 keeps a wrong command line apart from a file that failed, which gives 1.
int usage() {
  std::fputs(usageText, stderr);
  return 2;
}

// Names from the file, quoted and escaped: no byte of them reaches the
// terminal raw.
std::string text(const String& s) { return quoted(s); }

// The indent lets one layout serve both a tile in the map's table and a tile file's own record.
// Flags are padded to four hex digits: 0x12 prints as 0x0012.
void printTile(const char* indent, const Tile& t) {
  std::printf("%ssize %u %u %u shape %d anchor %d %d picture %d %d kind %u surface %u flags 0x%04x\n", indent,
              t.sizeX, t.sizeY, t.sizeZ, t.shapeClass, t.anchorX, t.anchorY, t.width, t.height, t.kind,
              t.surface, t.flags);
}

// Ends without a newline so that the caller can go on with the line: a placement adds its extents
// after the box.
void printBox(const char* name, const MapBox& b) {
  std::printf("%s %d %d %d %d %d %d", name, b.x0, b.y0, b.z0, b.x1, b.y1, b.z1);
}

// Starts with a space and ends without a newline, so that lists can follow each other on a line.
// The list 3, 5 named "aux" prints as " aux [3 5]", an empty one as " aux []".
void printList(const char* name, const std::vector<std::int32_t>& list) {
  std::printf(" %s [", name);
  for (std::size_t i = 0; i < list.size(); ++i) std::printf(i == 0 ? "%d" : " %d", list[i]);
  std::printf("]");
}

void printGroup(const char* kind, std::size_t index, const MapGroup& g) {
  std::printf("  %s %zu %s", kind, index, text(g.name).c_str());
  printList("children", g.children);
  printList("aux", g.auxList);
  std::printf("\n");
}

// Prints only after the whole section has been read, so one that does not read leaves nothing on
// standard output.
bool dumpSection(BIStream& stream) {
  MapManager map;
  // runRender reads with the same arguments. Change both together, or the dump may no longer
  // describe the map that render draws.
  const bool read = map.read(stream, nullptr, 0, 200, 1000);
  if (!read) return false;
  std::printf("<mapManager>\n");
  std::printf("ambient %g %g %g\n", map.ambient.r, map.ambient.g, map.ambient.b);
  std::printf("sun %g %g %g\n", map.sunColour.r, map.sunColour.g, map.sunColour.b);
  std::printf("limits %g %g %g %g\n", map.limits.x0, map.limits.z0, map.limits.x1, map.limits.z1);
  printBox("bounds", map.bounds);
  std::printf("\ntiles %zu\n", map.tileNames.size());
  for (std::size_t i = 0; i < map.tileNames.size(); ++i) {
    std::printf("  tile %zu %s\n", i, text(map.tileNames[i]).c_str());
    // Entry 0 is listed by name only; missingTileFiles passes over index 0 too. Other entries may
    // have no record, hence the test before it is dereferenced. tiles is indexed by the position
    // in tileNames, so the two must stay in step.
    if (i > 0 && map.tiles[i]) printTile("    ", *map.tiles[i]);
  }
  std::printf("regions %zu\n", map.grid.size());
  for (std::size_t r = 0; r < map.grid.size(); ++r) {
    const MapRegion* region = map.grid[r];
    std::printf("  region %zu origin %d %d %d placements %zu\n", r, region->origin.x, region->origin.y,
                region->origin.z, region->placements.size());
    for (const MapObjectCore* p : region->placements) {
      std::printf("    tile %u flags 0x%04x ", p->tileIndex, p->flags);
      printBox("box", p->box);
      std::printf(" extents %d %d %d %d aux %u groupA %u groupB %u groupC %u order %d\n",
                  p->screenExtents.left, p->screenExtents.top, p->screenExtents.right,
                  p->screenExtents.bottom, p->auxValue, p->groupA, p->groupB, p->groupC, p->drawOrder);
    }
  }
  std::printf("groups %zu\n", map.groups.size());
  for (std::size_t i = 0; i < map.groups.size(); ++i) printGroup("group", i, map.groups[i]);
  std::printf("slots %zu\n", map.groupSlots.size());
  // Slot 0 is part of the count above but is not listed: a count of 3 is followed by slots 1 and
  // 2.
  for (std::size_t i = 1; i < map.groupSlots.size(); ++i) printGroup("slot", i, map.groupSlots[i]);
  return true;
}

// A tile file holds two records in a row, the tile and then its picture data, and the second read
// goes on where the first stopped. Both must succeed before anything is printed.
bool dumpTile(BIStream& stream) {
  Tile tile;
  const std::int32_t version = tile.read(stream);
  if (stream.failed()) return false;
  TileData data;
  data.read(stream);
  if (stream.failed()) return false;
  std::printf("<tile> %d\n", version);
  printTile("", tile);
  std::printf("<tiledata> pictures %zu palette %u\n", data.images.size(),
              data.palette ? data.palette->count() : 0);
  // offsets runs parallel to images: entry i of one belongs to entry i of the other.
  for (std::size_t i = 0; i < data.images.size(); ++i)
    std::printf("  picture %zu size %d %d offset %d %d\n", i, data.images[i]->width(),
                data.images[i]->height(), data.offsets[i].x, data.offsets[i].y);
  return true;
}

// Unlike the other two dumps this one prints while it still reads, since the pictures are loaded
// one animation at a time. When the third animation fails, the text of the first two is already
// out, and the result is still false.
bool dumpSprite(BIStream& stream, const char* path) {
  Sprite sprite(path);
  sprite.read(stream);
  if (stream.failed()) return false;
  std::printf("<sprite>\n");
  std::printf("size %u %u %u origin %d %d aux %u %u\n", sprite.sizeX, sprite.sizeY, sprite.sizeZ,
              sprite.originX, sprite.originY, sprite.auxWord, sprite.auxByte);
  std::printf("records %zu\n", sprite.infos.size());
  for (std::size_t i = 0; i < sprite.infos.size(); ++i) {
    const AnimationInfo& info = sprite.infos[i];
    std::printf("  record %zu %s animation %u steps [", i, text(info.name).c_str(), info.animationIndex);
    // steps and stepValues are parallel lists, printed as pairs: steps 0, 1 with values 0.5, 2
    // give "0:0.5 1:2".
    for (std::size_t s = 0; s < info.steps.size(); ++s)
      std::printf(s == 0 ? "%d:%g" : " %d:%g", info.steps[s], info.stepValues[s]);
    std::printf("]\n");
  }
  std::printf("animations %zu\n", sprite.animations.size());
  bool pictures = true;
  for (std::size_t a = 0; a < sprite.animations.size(); ++a) {
    const SpriteAnimation& geometry = *sprite.animations[a];
    std::printf("  animation %zu %s steps %zu directions %zu pictures at %d\n", a,
                text(geometry.name).c_str(), geometry.stepCount(), geometry.directionCount(),
                geometry.imageOffset);
    // The pictures, read as a render cache reads them.
    stream.seek(geometry.imageOffset);
    // A second animation, made from the geometry, takes the pictures. It is released at the end of
    // each pass, so the pictures of a large sprite do not pile up.
    SpriteAnimation* images = SpriteData::createAnimation(geometry);
    SpriteData::readImages(*images, stream);
    // A failure is noted rather than returned at once, so that the release below is still reached;
    // the loop stops after it.
    if (stream.failed()) pictures = false;
    std::printf("    palettes %u %u %u %u\n", images->palettes[0]->count(), images->palettes[1]->count(),
                images->palettes[2]->count(), images->palettes[3]->count());
    for (std::size_t s = 0; s < images->frames.size(); ++s)
      for (std::size_t d = 0; d < images->frames[s].size(); ++d) {
        const SpriteFrame& frame = images->frames[s][d];
        std::printf("    frame %zu %zu rect %d %d %d %d", s, d, frame.left, frame.top, frame.right,
                    frame.bottom);
        for (int l = 0; l < SpriteFrame::layerCount; ++l) {
          const SpriteFrame::Layer& layer = frame.layers[l];
          // Layers without an image are left out but the others keep their numbers, so layer0 may
          // be followed by layer2.
          if (layer.image)
            std::printf(" layer%d %d,%d %dx%d", l, layer.x, layer.y, layer.image->width(),
                        layer.image->height());
        }
        std::printf("\n");
      }
    images->release();
    if (!pictures) break;
  }
  return pictures;
}

int runDump(const char* path) {
  File* file = fileManager.open(path, 1);
  if (!file) {
    std::fprintf(stderr, "keztool map: cannot open %s\n", path);
    return 1;
  }
  BIStream stream(false, file);
  BinaryHeader header;
  header.read(stream);
  // The header was read only to learn the tag; the readers below start at the file's first byte. A
  // file too short for a header may have left the stream failed, and that state must not be
  // carried into the reader.
  stream.clearState();
  stream.seek(0);
  bool read = false;
  // Taken after the look at the header, so that only warnings from the reader proper count.
  const int warningsBefore = reportedWarnings();
  if (header.tag == "<tile>") {
    read = dumpTile(stream);
  } else if (header.tag == "<sprite>") {
    read = dumpSprite(stream, path);
  } else {
    // The map section's reader, which tells any other tag.
    read = dumpSection(stream);
  }
  // Flushed before any closing message, so that the dump's text goes out ahead of it. The result
  // is kept until last: a file that did not read, or read with warnings, is the more useful thing
  // to report.
  const bool delivered = streamDelivered(stdout);
  if (!read) {
    std::fprintf(stderr, "keztool map: %s did not read\n", path);
    return 1;
  }
  // The readers leave out what they warn about and read on: what was shown
  // is not all the file holds.
  if (toldShownWithWarnings("map", path, warningsBefore)) return 1;
  if (!delivered) {
    std::fprintf(stderr, "keztool map: cannot write standard output for %s\n", path);
    return 1;
  }
  return 0;
}

// The tile files the map's placements draw that do not open, each told on
// standard error. The renderer draws nothing for such a tile, so a map
// read without its tiles (a -path folder left out) would come out blank.
int missingTileFiles(const MapManager& map) {
  // One mark per tile name, so a tile placed 500 times is opened once and told at most once.
  std::vector<bool> checked(map.tileNames.size(), false);
  int missing = 0;
  for (const MapRegion* region : map.grid) {
    if (region == nullptr) continue;
    for (const MapObjectCore* p : region->placements) {
      const std::size_t index = p->tileIndex;
      // Index 0 and indexes past the table name no file to open. With 4 names, only 1 to 3 are
      // looked at.
      if (index == 0 || index >= checked.size() || checked[index]) continue;
      checked[index] = true;
      // The file is opened only as a test: the returned stream is a temporary and is gone once the
      // condition has been evaluated.
      if (!map.openTileFile(static_cast<std::uint32_t>(index)).failed()) continue;
      std::fprintf(stderr, "keztool map: the tile file %s cannot be opened\n",
                   escapedText(map.tileNames[index].text(), map.tileNames[index].length()).c_str());
      ++missing;
    }
  }
  return missing;
}

// The whole map of a section as one picture, through the software
// renderer over a display that shows nothing.
int runRender(const char* path, const char* output) {
  // Checked before any reading, so that a mistyped extension is told at once and not after the
  // whole map has been drawn.
  if (!hasPictureWriter(output)) {
    std::fprintf(stderr, "keztool map: no writer for the extension of %s (%s)\n", output, pictureExtensions);
    return 1;
  }
  File* file = fileManager.open(path, 1);
  if (!file) {
    std::fprintf(stderr, "keztool map: cannot open %s\n", path);
    return 1;
  }
  MapManager map;
  {
    const int warningsBefore = reportedWarnings();
    // The inner block ends the stream's life before the tile files are tried and the map is drawn.
    BIStream stream(false, file);
    if (!map.read(stream, nullptr, 0, 200, 1000)) {
      std::fprintf(stderr, "keztool map: %s did not read\n", path);
      return 1;
    }
    // The reader left out what it warned about: the picture would not be
    // the map's.
    if (reportedWarnings() != warningsBefore) {
      std::fprintf(stderr, "keztool map: %s read with warnings, nothing written\n", path);
      return 1;
    }
  }
  if (const int missing = missingTileFiles(map); missing > 0) {
    std::fprintf(stderr, "keztool map: %d tile files of %s cannot be opened, nothing written\n", missing,
                 path);
    return 1;
  }
  // Each made with one reference, which is let go at the end.
  auto* display = new NullDisplay;
  auto* render = new SoftwareRender(display, nullptr);
  map.setRender(render);
  // A fresh count for the drawing alone: when no picture comes back, it decides between "cannot be
  // drawn whole" and "nothing to draw".
  const int warningsBeforeDrawing = reportedWarnings();
  Image* picture = map.preRenderMap(render, nullptr);
  // The map lives until the function returns, longer than the renderer and the display. It is
  // emptied and detached while both still exist, so that it keeps no pointer to a released
  // renderer.
  map.clear();
  map.setRender(nullptr);
  render->release();
  display->release();
  if (picture == nullptr) {
    // The drawing warns when the map's objects lie further apart than one
    // picture can hold.
    if (reportedWarnings() != warningsBeforeDrawing)
      std::fprintf(stderr, "keztool map: %s cannot be drawn whole in one picture, nothing written\n", path);
    else
      std::fprintf(stderr, "keztool map: %s has nothing to draw\n", path);
    return 1;
  }
  // OUT lies below the current folder, not below the data folders the map
  // was read from.
  bool opened = false;
  // render has no quality switch; 80 is the same default as that of "img convert". opened tells a
  // file that could not be created from one that failed while being written.
  const bool written = writePictureFile(*picture, output, 80, &opened);
  picture->release();
  if (!written) {
    std::fprintf(stderr, "keztool map: cannot %s %s\n", opened ? "write" : "create", output);
    return 1;
  }
  return 0;
}

}  // namespace

int runMap(std::span<char*> args) {
  std::string searchPath;
  // The count of arguments taken is also the index of the subcommand: "-path data render m.map
  // o.png" takes 2, so args[2] is "render" and 3 arguments are left.
  const int taken = readSearchPathSwitches(args, searchPath);
  if (taken < 0) return usage();
  const std::size_t next = static_cast<std::size_t>(taken);
  const std::size_t left = args.size() - next;
  // The count is tested first, so args[next] is not touched when nothing follows the switches. An
  // exact count also turns extra arguments into a usage error.
  const bool dump = left == 2 && std::strcmp(args[next], "dump") == 0;
  const bool render = left == 3 && std::strcmp(args[next], "render") == 0;
  if (!dump && !render) return usage();
  mountLikeTheGame(searchPath);
  const int status = dump ? runDump(args[next + 1]) : runRender(args[next + 1], args[next + 2]);
  // Reached after success and failure alike, so that log lines about a file that did not read are
  // written out too.
  DebugLog::stream()->flush();
  return status;
}
