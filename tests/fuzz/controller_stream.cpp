// Reads arbitrary bytes as the tagged record of a squad's Controller (its
// "<controller>" and "<gameEvent>" block included), of a WayPoint or of a
// SpawnPoint, as the World reads a mission; the first byte picks the class.
// A Controller must come out with at most 10 threats and 30 events, and,
// written, read into another Controller and written again, the same; read
// once more over that Controller's memory, again within the limits.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/report/error_record.h"
#include "game/core/game_data.h"
#include "game/entity/ai/controller.h"
#include "game/entity/estream.h"
#include "game/entity/unusable/spawn_point.h"
#include "game/entity/unusable/way_point.h"
#include "game/world/world.h"
#include "tests/fuzz/entity_fields_fuzz.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/game/world/world_scope.h"

namespace {

void checkMemory(Controller& c) {
  fuzz::check(c.threats.size() <= Controller::maxThreats);
  fuzz::check(c.events.size() <= Controller::maxEvents);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  // Reports of damaged input are expected by the thousand: dropped.
  warningRecord.handler = nullptr;
  {
    WorldScope scope;
    World& world = scope.world;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
      case 0: {
        auto* c = Controller::createInWorld();
        if (fuzz::readFields(*c, bytes)) {
          checkMemory(*c);
          const std::string first = fuzz::fieldBytes(*c);
          auto* copy = Controller::createInWorld();
          fuzz::check(fuzz::readFields(*copy, first));
          checkMemory(*copy);
          fuzz::check(fuzz::fieldBytes(*copy) == first);
          // Read again over the memory it holds, as an entity file is
          // applied over a placed Controller: still within the limits.
          if (fuzz::readFields(*copy, first)) checkMemory(*copy);
          copy->destroy();
        }
        c->destroy();
        break;
      }
      case 1: {
        auto* point = static_cast<WayPoint*>(WayPoint::classType.create(true));
        if (fuzz::readFields(*point, bytes)) fuzz::check(!point->getNextWaypointList().isEmpty());
        point->destroy();
        break;
      }
      default: {
        auto* point = static_cast<SpawnPoint*>(SpawnPoint::classType.create(true));
        fuzz::readFields(*point, bytes);
        point->destroy();
        break;
      }
    }
    world.drainRemovalQueue();
  }
  return 0;
}
