#pragma once
// The classes whose tagged records the fuzz target periphery_stream reads:
// the first input byte picks one (modulo the table's length). The seed
// test writes one seed file per row under the row's name; new classes are
// added at the end, so that the seeds of the rows before keep their byte.

#include <cstddef>

#include "game/entity/entity.h"
#include "game/entity/unusable/ambient.h"
#include "game/entity/unusable/effect_spawn.h"
#include "game/entity/unusable/overlay.h"
#include "game/entity/unusable/scenary.h"

namespace periphery_fuzz {

struct PeripheryClass {
  const char* name;
  Entity::ClassType* type;
};

inline const PeripheryClass peripheryClasses[] = {
    // The map's decoration.
    {"ambient", &Ambient::classType},
    {"ambient_fx", &AmbientFX::classType},
    {"effect_spawn", &EffectSpawn::classType},
    {"scenary", &Scenary::classType},
    {"scenary_spawn", &ScenarySpawn::classType},
    {"scenary_move", &ScenaryMove::classType},
    {"overlay", &Overlay::classType},
};

inline constexpr std::size_t peripheryClassCount = sizeof(peripheryClasses) / sizeof(peripheryClasses[0]);

}  // namespace periphery_fuzz
