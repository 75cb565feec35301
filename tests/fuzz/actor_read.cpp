// Reads arbitrary bytes as an Actor's tagged record, its "<actor>" extra
// record included, into an actor of a World of its own. Whatever reads must
// leave one kill count per race of the race table, action points that are
// a number, an attack direction that is finite and a time out cold of
// seconds or -1, and, written, read into another actor and written again,
// come out the same.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file/string_file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "game/core/game_data.h"
#include "game/entity/actor/actor.h"
#include "game/entity/estream.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/support/entity_fixtures.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

std::string recordBytes(Actor& actor) {
  return entity_test::written([&](BOStream& out) { writeEntityFields(actor, out, false); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  // Reports of damaged input are expected by the thousand: dropped.
  warningRecord.handler = nullptr;
  const std::vector<String> races = gameData.raceTypes;
  gameData.raceTypes = {"KEZ", "Tribal", "Mutant"};
  {
    fuzz::ListeningWorld run;
    World& world = run.world;
    world.mapManager().setBounds(MapBox{0, 0, 0, 256, 128, 256});
    world.mapManager().buildGrid();
    world.mapManager().mapReady = 1;
    auto* actor = static_cast<Actor*>(Actor::classType.create(true));
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    StringFile file(entity_test::fromBytes(bytes));
    BIStream in(true, &file);
    if (readEntityFields(*actor, in, false)) {
      check(actor->killsByRace.size() == gameData.raceTypes.size());
      check(!std::isnan(actor->status.actionPoints));
      check(isFinite(actor->getAttackDirection()));
      check(actor->unconsciousTime == -1.0f ||
            (actor->unconsciousTime >= 0.0f && std::isfinite(actor->unconsciousTime)));
      const std::string first = recordBytes(*actor);
      auto* copy = static_cast<Actor*>(Actor::classType.create(true));
      StringFile again(entity_test::fromBytes(first));
      BIStream in2(true, &again);
      check(readEntityFields(*copy, in2, false));
      const std::string second = recordBytes(*copy);
      // The actor's own part, from its equipment on, is what this record
      // carries; the base fields before it are the entity reader's.
      const std::size_t mine = first.find("Hand1");
      check(mine == second.find("Hand1"));
      if (mine != std::string::npos) check(first.substr(mine) == second.substr(mine));
    }
    world.mapManager().clear();
  }
  gameData.raceTypes = races;
  return 0;
}
