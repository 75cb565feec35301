// The post-load that follows a mission read: every entity the read leaves
// in the World is post-loaded once, also those that entity files made
// while the read applied each entity's own file over it, and none that the
// read destroyed. A second post-load registers the entity's tag twice, and
// a switch then acts twice on it (a door toggled back, an alarm set twice).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/status.h"
#include "game/world/world.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/little_endian.h"
#include "tests/support/mission_fixtures.h"
#include "tests/support/report_capture.h"

namespace entity_test {
namespace {

using little_endian::ByteBuilder;

// The mission's Entities section as the World writes it for the entities
// the build makes.
template <typename Build>
std::string entitiesSection(Build&& build) {
  WorldScope scope;
  build();
  Status silent;
  return written([&](BOStream& out) { scope.world.writeEntities(out, silent); });
}

TEST(MissionPostLoad, AnEntityThatAnEntityFileMakesDuringTheReadIsPostLoadedOnce) {
  DataTree tree;
  ReportCapture warnings;
  // The holder's own file owns an "Inventory" whose embedded file does not
  // read: the override takes the owned entity from the file the mission's
  // pouch names instead, a tagged pouch.
  const std::string notAnEntity = ByteBuilder().header("<entitx>", 2).bytes();
  tree.write("entities/holder.ent", ByteBuilder()
                                        .header("<entity>", 2)
                                        .string("TestHolder")
                                        .header("<esh>", 1)
                                        .u32(1)
                                        .string("Inventory")
                                        .i32(4)
                                        .u32(static_cast<std::uint32_t>(notAnEntity.size() + 4))
                                        .string(notAnEntity)
                                        .bytes());
  const std::string gate = [] {
    WorldScope scope;
    Entity* pouch = Pouch::classType.create(true);
    pouch->tagName = "gate";
    return entityFileBytes(pouch->handle);
  }();
  tree.write("entities/gate.ent", gate);

  mission_fixture::Fixture f;
  f.entities = entitiesSection([] {
    Holder& holder = makeHolder();
    holder.entPath = "entities/holder.ent";
    holder.inventory.get()->entPath = "entities/gate.ent";
    holder.inventory.get()->tagName = "gate";
  });

  WorldScope scope;
  World& world = scope.world;
  tree.write("missions/sample.mission", mission_fixture::missionFile(f));
  world.loadMission("missions/sample.mission", true, nullptr, false, nullptr);

  std::vector<EntityHandle> all;
  world.getAllEntities(all);
  Holder* holder = nullptr;
  for (EntityHandle& handle : all)
    if (handle.get()->getClassType().getName() == "TestHolder") holder = static_cast<Holder*>(handle.get());
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(holder->inventory.isValid());
  ASSERT_EQ(holder->inventory.get()->tagName, "gate");

  // One pair for the pouch the holder owns now, and none for the one the
  // override destroyed.
  std::vector<EntityHandle> tagged;
  world.tags.findAll("gate", tagged);
  EXPECT_EQ(tagged, std::vector<EntityHandle>{holder->inventory});
}

}  // namespace
}  // namespace entity_test
