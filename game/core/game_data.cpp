#include "game/core/game_data.h"

#include "engine/report/error_record.h"
#include "engine/text/dictionary.h"

GameData gameData;

namespace {

// The reports of the game rules name their file with its folder.
constexpr const char* source = "game/core/game_data";

}  // namespace

bool GameData::create() {
  Dictionary ai;
  if (!ai.Load("tables/aitable.txt")) {
    reportWarning(source, __LINE__, "Couldnt find file aitables.txt");
    return false;
  }
  Dictionary races;
  if (!races.Load("tables/races.txt")) {
    reportWarning(source, __LINE__, "Couldnt find file races.txt");
    return false;
  }
  return true;
}
