// A death trap of explosive damage breaks a breakable door that overlaps
// it; a door that cannot break, or a trap of another damage type, leaves
// it shut.

#include <gtest/gtest.h>

#include "game/entity/unusable/deathtrap.h"
#include "tests/game/entity/usable/door_fixture.h"

namespace {

using namespace door_test;

TEST(DoorDeathtrap, ExplosiveTrapBreaksABreakableDoor) {
  struct Case {
    bool canBreak;
    const char* damageType;
    bool breaks;
  };
  for (const Case& c :
       {Case{true, "explode", true}, Case{true, "fire", false}, Case{false, "explode", false}}) {
    SCOPED_TRACE(testing::Message() << c.canBreak << " " << c.damageType);
    DoorWorld w;
    auto& door = w.door();
    door.canBreak = c.canBreak;
    auto& trap = *static_cast<Deathtrap*>(Deathtrap::classType.create(true));
    trap.position = door.position;
    trap.box = door.box;
    trap.anchor = door.anchor;
    trap.updateMapPosition();
    trap.damageType = c.damageType;
    trap.repeatDamage = false;
    trap.setActivated(true);
    EXPECT_EQ(door.state, String(c.breaks ? "Death" : "Closed"));
  }
}

}  // namespace
