#pragma once
// What the menu root shows until the real menus exist: the sample map
// section ("maps/sample.map") read into a map with MapManager::read and
// drawn through the map's tile and sprite tables (far-depth order, white
// corner lights): a walled room with its roof popped over the beacon that
// stands in it, and the title and a hint in the style's fonts. Read into
// the World's map, the scene also loads the sample entity files, a
// character ("entities/sample_tribal.ent") beside the beacon and a light
// ("entities/sample_light.ent") at it, runs the World's frame step each
// frame (standing in for the game session's client) and draws the
// character through its own draw record as its default sequence plays. It stands in
// for the map view, so that a started game shows that its display,
// renderer, fonts, data tree and map files work. Missing files are simply
// not drawn (a section that does not read is reported once).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/map/map_object.h"
#include "engine/string/string.h"
#include "game/world/entity_handle.h"
#include "game/world/frame_source.h"

class Display;
class Font;
class MapManager;
class Render;

class SampleScene {
 public:
  static constexpr const char* mapPath = "maps/sample.map";
  static constexpr const char* beaconPath = "sprites/beacon.spr";
  static constexpr const char* characterPath = "sprites/characters/TribalMale.spr";
  static constexpr const char* characterEntityPath = "entities/sample_tribal.ent";
  static constexpr const char* lightEntityPath = "entities/sample_light.ent";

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
  // Whether the scene changes from frame to frame (a character plays its
  // sequence): then every frame is drawn.
  bool animates() { return character_.isValid(); }
  // The sample entities, once loaded (null handles before, or without
  // them).
  EntityHandle character() const { return character_; }
  EntityHandle light() const { return light_; }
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

  // The World's frame step as the scene runs it: every tick may run.
  class SceneFrames : public FrameClient {
   public:
    SceneFrames() { acceptCommands = 1; }
    bool update() override { return true; }
    void runFrames() override {}
  };

  // Reads the section and the sprites, places them and pops the roof above
  // the beacon.
  void loadMap();
  // Loads the sample entities into the World and stands them on its map.
  void loadEntities();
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
  EntityHandle character_;
  EntityHandle light_;
  SceneFrames frames_;
  // The placements' screen boxes' centre: the view centres on it.
  Point centre_;
  Font* normalFont_ = nullptr;
  Font* largeFont_ = nullptr;
};
