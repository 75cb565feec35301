// Reads arbitrary bytes as a brain's tagged record, its "<baseAI>" block
// included, as the World reads a saved game, into a brain of a World of its
// own with the ten-demeanour AI table. Whatever reads must leave the brain
// with no demeanours or all ten, ranked and owned alike, and, written, read
// into another brain and written again, come out the same.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/report/error_record.h"
#include "game/core/game_data.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/estream.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/entity_fields_fuzz.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

BaseAI* readBrain(const std::string& bytes, bool& read) {
  auto* brain = BaseAI::createInWorld();
  read = fuzz::readFields(*brain, bytes);
  return brain;
}

void checkDemeanours(BaseAI& brain) {
  fuzz::check(brain.demeanours.empty() || brain.demeanours.size() == 10);
  fuzz::check(brain.rankedDemeanours.size() == brain.demeanours.size());
  for (std::size_t i = 0; i < brain.demeanours.size(); ++i)
    fuzz::check(brain.rankedDemeanours[i] == brain.demeanours[i].get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  // Reports of damaged input are expected by the thousand: dropped.
  warningRecord.handler = nullptr;
  const std::vector<String> natures = gameData.natures;
  const std::vector<String> events = gameData.events;
  const std::vector<String> demeanours = gameData.demeanours;
  const std::vector<std::int32_t> starting = gameData.startingDemeanours;
  const IntTable versusNatures = gameData.demeanoursVersusNatures;
  gameData.natures = {"Default", "Coward", "Looter", "RepairBot", "Dummy"};
  gameData.events = {"seeTarget",   "seeCorpse",    "tookDamage", "hearCombat",
                     "caughtThief", "ovverideFlee", "seeTrap"};
  gameData.demeanours = {"Attack",           "MoveFlee",       "MoveCover",   "MoveWander",
                         "MiscAssistHeal",   "MiscEatCorpse",  "MiscLayTrap", "MiscDisarmTrap",
                         "MiscTriggerAlarm", "MiscInvestigate"};
  gameData.startingDemeanours = {2, 1, 1, 3, 0, 0, 0, 0, 0, 1};
  gameData.demeanoursVersusNatures = {{5, 3, 4, 2, 2, 1, 1, 1, 2, 3}, {2, 9, 6, 2, 1, 0, 0, 0, 3, 1}};
  {
    const SavedGameScope savedGame(true);
    fuzz::ListeningWorld run;
    bool read = false;
    BaseAI* brain = readBrain(std::string(reinterpret_cast<const char*>(data), size), read);
    checkDemeanours(*brain);
    if (read) {
      const std::string first = fuzz::fieldBytes(*brain);
      bool again = false;
      BaseAI* copy = readBrain(first, again);
      fuzz::check(again);
      checkDemeanours(*copy);
      fuzz::check(copy->demeanours.size() == brain->demeanours.size());
      fuzz::check(fuzz::fieldBytes(*copy) == first);
      copy->destroy();
    }
    brain->destroy();
  }
  gameData.natures = natures;
  gameData.events = events;
  gameData.demeanours = demeanours;
  gameData.startingDemeanours = starting;
  gameData.demeanoursVersusNatures = versusNatures;
  return 0;
}
