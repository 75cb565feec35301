#pragma once
// The punch and kick files the rules fixture's race table names, written to
// a data tree: an actor of its race then gets its bare-handed attacks as the
// game's data gives them.

#include <functional>

#include "game/entity/collectable/weapon.h"
#include "tests/game/core/rules_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/map_data_tree.h"

namespace entity_test {

// Each file an unarmed weapon of the current World that the test may shape
// further; the weapon itself goes once written.
inline void writeUnarmedWeapons(const map_data::MountedTree& tree,
                                const std::function<void(Weapon&)>& shape = nullptr) {
  for (const char* path : rules_test::unarmedFiles) {
    auto& unarmed = *static_cast<Weapon*>(Weapon::classType.create(true));
    unarmed.itemType = "Unarmed";
    unarmed.modes[0].enabled = true;
    unarmed.modes[0].maximumRange = 1.0f;
    if (shape) shape(unarmed);
    tree.write(path, entityFileBytes(unarmed.handle));
    unarmed.destroy();
  }
}

}  // namespace entity_test
