#pragma once
// The World's Entities section as the entity tests compare it.

#include <gtest/gtest.h>

#include <string>

#include "engine/gui/status.h"
#include "game/world/world.h"
#include "tests/support/entity_fixtures.h"

namespace entity_test {

// The bytes the World writes for its Entities section; the write must succeed.
inline std::string entitiesSection(World& world) {
  Status silent;
  return written([&](BOStream& out) { EXPECT_TRUE(world.writeEntities(out, silent)); });
}

}  // namespace entity_test
