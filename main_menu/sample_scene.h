#pragma once
// What the menu root shows until the real menus exist: the sample map
// section ("maps/sample.map") read into a map with MapManager::read and
// drawn through the map's tile and sprite tables (far-depth order, white
// corner lights): a walled room with its roof popped over the beacon that
// stands in it beside a character, and the title and a hint in the style's
// fonts. It stands in
// for the map view, so that a started game shows that its display,
// renderer, fonts, data tree and map files work. Missing files are simply
// not drawn (a section that does not read is reported once).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/map/map_object.h"
#include "engine/string/string.h"

class Display;
class Font;
class MapManager;
class Render;

class SampleScene {
 public:
  static constexpr const char* mapPath = "maps/sample.map";
  static constexpr const char* beaconPath = "sprites/beacon.spr";
  static constexpr const char* characterPath = "sprites/characters/TribalMale.spr";

  // The fonts are those the style file names for "font_normal" and
  // "font_large"; none when the file or the key is missing. The section is
  // read into the given map (the World's, whose renderer is attached), or
  // into one of the scene's own when none is given.
  SampleScene(const String& styleFile, MapManager* map);
  SampleScene(const SampleScene&) = delete;
  SampleScene& operator=(const SampleScene&) = delete;
  ~SampleScene();

  // Draws the whole scene into the display's back buffer with the renderer,
  // which is attached to the scene's map first when it is not. The section
  // is read on the first draw. Nothing without a back buffer.
  void draw(Render& render, Display& display);

  // Whether the section was read.
  bool mapLoaded() const { return loaded_; }
  MapManager& map() const { return *map_; }
  Font* normalFont() const { return normalFont_; }
  Font* largeFont() const { return largeFont_; }

 private:
  // A sprite standing on the map: its sprite, the frame it shows, and its
  // box as a map object, whose screen box is where the frame draws.
  struct Standing {
    std::uint16_t sprite = 0;
    std::uint16_t direction = 0;
    MapObjectCore object;
  };

  // Reads the section and the sprites, places them and pops the roof above
  // the beacon.
  void loadMap();
  // Loads a sprite and stands it with its footprint centred on (x, z).
  void stand(const char* path, std::int32_t x, std::int32_t z, std::uint16_t direction);
  void drawMap(Render& render);
  // Whether the roof popping leaves a placement visible.
  bool shown(const MapObjectCore& placement) const;

  std::unique_ptr<MapManager> ownMap_;
  MapManager* map_;
  bool tried_ = false;
  bool loaded_ = false;
  std::vector<Standing> standing_;
  // The placements' screen boxes' centre: the view centres on it.
  Point centre_;
  Font* normalFont_ = nullptr;
  Font* largeFont_ = nullptr;
};
