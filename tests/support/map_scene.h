#pragma once
// Test support: a small map with placements and entities filed into its
// grid, for the searches' tests and benchmarks. The scene owns its map, or
// fills one it is given (the World's, for the game's rules). Placements are filed into
// the sub-cells as the region reader files them; entities through
// MapManager::updateObject as a moving entity is. Sub-cell lists take new
// objects at the front, so within one sub-cell the walk meets the object
// added last first.

#include <deque>
#include <memory>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/map/map_manager.h"

// An entity whose answers to the searches' questions the test sets.
class SceneEntity : public MapEntity {
 public:
  bool isActor() override { return actor; }
  bool isDoor() override { return door; }
  bool isLocked() override { return locked; }
  bool isUsable() override { return usable; }

  bool actor = false;
  bool door = false;
  bool locked = false;
  bool usable = false;
};

class MapScene {
 public:
  // The default bounds give a grid of 2 x 2 regions.
  explicit MapScene(const MapBox& bounds = MapBox{0, 0, 0, 512, 256, 512})
      : owned_(std::make_unique<MapManager>()), map(*owned_) {
    map.setBounds(bounds);
    map.buildGrid();
  }
  MapScene(MapManager& external, const MapBox& bounds) : map(external) {
    map.setBounds(bounds);
    map.buildGrid();
  }
  ~MapScene() {
    for (auto& entity : entities) map.removeObject(entity.get());
    for (MapObject& placement : placements) map.unfileFromSubcells(&placement);
    map.clear();
  }
  MapScene(const MapScene&) = delete;
  MapScene& operator=(const MapScene&) = delete;

  // A tile placement with the given box and tile flags.
  MapObject& place(const MapBox& box, std::uint16_t flags = 0) {
    MapObject& placement = placements.emplace_back();
    placement.box = box;
    placement.flags = flags;
    placement.mapFlags = MapObjectCore::placedBit;
    map.fileInSubcells(&placement);
    return placement;
  }

  // An entity filed under box, standing at position (world units).
  SceneEntity& add(const MapBox& box, const Vec3& position = Vec3{}, std::uint16_t flags = 0) {
    auto entity = std::make_unique<SceneEntity>();
    entity->box = box;
    entity->flags = flags;
    entity->position = position;
    map.updateObject(entity.get(), box);
    entities.push_back(std::move(entity));
    return *static_cast<SceneEntity*>(entities.back().get());
  }
  SceneEntity& addActor(const MapBox& box, const Vec3& position = Vec3{}) {
    SceneEntity& entity = add(box, position);
    entity.actor = true;
    return entity;
  }

  // Before map, which may refer to it.
  std::unique_ptr<MapManager> owned_;
  MapManager& map;
  std::deque<MapObject> placements;
  std::vector<std::unique_ptr<SceneEntity>> entities;
};
