#pragma once
// What the map's scene render asks of the World about the entities it
// draws: whether the local player's characters see an entity (the fog of
// war), whether an entity belongs to the local player, and whether an
// entity moved or changed its picture in the last World frame. The World
// implements it; a map without one (the editors' previews, tests of the
// map alone) sees everything, owns nothing and learns of moves only
// through invalidateObject.

#include <cstdint>
#include <vector>

class MapEntity;
class Player;

class MapWorldView {
 public:
  MapWorldView() = default;
  MapWorldView(const MapWorldView&) = default;
  MapWorldView& operator=(const MapWorldView&) = default;
  virtual ~MapWorldView() = default;

  // 0 not seen, 1 seen, 2 partly seen by any of the viewers; 1 for a null
  // player.
  virtual std::int32_t canAnySee(const Player* player, const std::vector<MapEntity*>& viewers,
                                 MapEntity* target) = 0;
  // Whether the entity's owning player is the player.
  virtual bool isOwnedBy(const MapEntity* entity, const Player* player) = 0;
  // Whether the entity moved or changed its picture during the last World
  // frame (its change stamp is the World's frame counter).
  virtual bool changedLastFrame(const MapEntity* entity) = 0;
};
