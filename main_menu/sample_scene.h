#pragma once
// What the menu root shows until the real menus exist: a stand-in for the
// game's map view over the sample map section ("maps/sample.map", read
// with MapManager::read). Each frame it runs the map view's two calls,
// MapManager::preRender and MapManager::render, with the World as the
// light manager and its view centred on a focus under the sample room's
// roof, which the roof popping takes away: a walled room lit by the sample
// light ("entities/sample_light.ent") over the beacon, the sample character
// ("entities/sample_tribal.ent") beside it, water that animates outside,
// and the title and a hint in the style's fonts. Read into the World's
// map, the scene runs the World's frame step each frame (standing in for
// the game session's client). With a renderer that does not redraw the
// whole view (the software renderer) only the dirty rectangles of a frame
// are drawn again. Missing files are simply not drawn (a section that does
// not read is reported once).

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/math/vec3.h"
#include "engine/string/string.h"
#include "game/gui/map_view_pass.h"
#include "game/world/entity_handle.h"
#include "game/world/frame_source.h"

class Display;
class Font;
class Image;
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
  // "font_large" (the default style file's for an empty name); none when
  // the file or the key is missing. The section is
  // read into the given map (the World's, whose renderer is attached), or
  // into one of the scene's own when none is given.
  SampleScene(const String& styleFile, MapManager* map);
  SampleScene(const SampleScene&) = delete;
  SampleScene& operator=(const SampleScene&) = delete;
  ~SampleScene();

  // Draws a frame of the scene into the display's back buffer with the
  // renderer, which is attached to the scene's map first when it is not:
  // everything on the first frame and after the back buffer changed its
  // size, else the map's dirty rectangles. The section is read on the
  // first draw. Nothing without a back buffer.
  void draw(Render& render, Display& display);

  // Whether the section was read.
  bool mapLoaded() const { return loaded_; }
  // Whether the scene runs from frame to frame (the map view's frames):
  // then every frame is drawn.
  bool animates() const { return loaded_; }
  // Where the view looks: the focus point under the room's roof.
  static Vec3 focusPoint();
  // The sample entities, once loaded (null handles before, or without
  // them).
  EntityHandle character() const { return character_; }
  EntityHandle light() const { return light_; }
  MapManager& map() const { return *map_; }
  Font* normalFont() const { return normalFont_; }
  Font* largeFont() const { return largeFont_; }

 private:
  // A sprite standing on the map: an entity of the map's own, filed like
  // any other, that draws one frame of its sprite.
  class Standing : public MapEntity {
   public:
    void getDrawInfo(Render* render, SpriteDrawRecord& record) override;
    std::uint16_t sprite = 0;
    std::uint16_t direction = 0;
  };

  // The World's frame step as the scene runs it: every tick may run.
  class SceneFrames : public FrameClient {
   public:
    SceneFrames() { acceptCommands = 1; }
    bool update() override { return true; }
    bool runFrames() override { return true; }
  };

  // Reads the section and the sprites, places them and pops the roof above
  // the beacon.
  void loadMap();
  // Loads the sample entities into the World and stands them on its map.
  void loadEntities();
  // Loads a sprite and stands it with its footprint centred on (x, z).
  void stand(const char* path, std::int32_t x, std::int32_t z, std::uint16_t direction);
  // The map view's frame: the preparation, then the draw pass into the
  // back buffer where it is dirty (and the text over it).
  void drawFrame(Render& render, Image& back);

  std::unique_ptr<MapManager> ownMap_;
  MapManager* map_;
  bool tried_ = false;
  bool loaded_ = false;
  std::vector<std::unique_ptr<Standing>> standing_;
  EntityHandle character_;
  EntityHandle light_;
  SceneFrames frames_;
  MapViewPass pass_;
  Font* normalFont_ = nullptr;
  Font* largeFont_ = nullptr;
};
