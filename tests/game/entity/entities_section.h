#pragma once
// The World's Entities section as the entity tests compare it.

#include <gtest/gtest.h>

#include <string>

#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "game/world/world.h"
#include "tests/support/entity_fixtures.h"

namespace entity_test {

// The bytes the World writes for its Entities section; the write must succeed.
inline std::string entitiesSection(World& world) {
  Status silent;
  return written([&](BOStream& out) { EXPECT_TRUE(world.writeEntities(out, silent)); });
}

// Reads an Entities section into the World (no post-load); whether the
// read succeeded.
inline bool readEntitiesSection(World& world, const std::string& section) {
  Status silent;
  StringFile file(fromBytes(section));
  BIStream in(true, &file);
  return world.readEntities(in, false, silent);
}

}  // namespace entity_test
