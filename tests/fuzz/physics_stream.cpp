// Reads arbitrary bytes as the tagged records of an item and of the physics
// entity that moves it, as a saved game holds a fall under way, in a World
// of their own with a map and a floor; then both are loaded (postLoad) and
// the fall is stepped tick by tick as the World steps it. The first byte
// chooses whether the physics entity moves the item whatever its record
// names (bit 0); a 32-bit length then gives the item's part, and the rest
// is the physics entity's. Whatever was read, a step never leaves the item
// at a position that is no number, nor takes it below the map's bottom
// unless it stood lower already.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/map/map_manager.h"
#include "engine/report/error_record.h"
#include "game/entity/actor/physics.h"
#include "game/entity/collectable/collectable.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/entity_fields_fuzz.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool finite(const Vec3& v) {
  return v.x - v.x == 0.0f && v.y - v.y == 0.0f && v.z - v.z == 0.0f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5 || size > (1u << 20)) return 0;
  warningRecord.handler = fuzz::quiet;
  {
    fuzz::ListeningWorld run;
    World& world = run.world;
    world.mapManager().setBounds(MapBox{0, 0, 0, 256, 128, 256});
    world.mapManager().buildGrid();
    std::uint32_t split = 0;
    for (int i = 0; i < 4; ++i) split |= static_cast<std::uint32_t>(data[1 + i]) << (8 * i);
    const std::string rest(reinterpret_cast<const char*>(data) + 5, size - 5);
    const std::size_t cut = split < rest.size() ? split : rest.size();

    // A floor of 16 by 16 cells, one cell thick, at the map's middle.
    Entity* floor = Entity::classType.create(true);
    floor->anchor = Vec3{-2.0f, 0.0f, -2.0f};
    floor->box = MapBox{0, 0, 0, 16, 1, 16};
    floor->position = Vec3{32.0f, 4.0f, 32.0f};
    floor->updateMapPosition();

    Entity* item = Collectable::classType.create(true);
    fuzz::readFields(*item, rest.substr(0, cut), true);
    auto* body = static_cast<Physics*>(Physics::classType.create(true));
    fuzz::readFields(*body, rest.substr(cut), true);
    if ((data[0] & 1u) != 0) body->setAttached(item->handle);
    item->postLoad();
    body->postLoad();

    EntityHandle moved = body->attached;
    EntityHandle fall = body->handle;
    const float start = moved.isValid() ? moved.get()->position.y : 0.0f;
    const bool startFinite = moved.isValid() && finite(moved.get()->position);
    for (int step = 0; step < 64 && fall.isValid() && fall.get()->destroying == 0; ++step) {
      world.tickTime += world.tickLength;
      body->think();
      if (!moved.isValid() || !startFinite) continue;
      const Vec3 at = moved.get()->position;
      fuzz::check(finite(at));
      fuzz::check(at.y >= std::min(0.0f, start));
    }
    world.mapManager().clear();
  }
  return 0;
}
