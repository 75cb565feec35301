// Skill tools on world objects: the object answers for itself. A lockpick
// on a switch, which takes no skill, gets the Entity's "does nothing"; on a
// science switch it gets the switch's own refusal, which names the switch;
// a tool whose skill the switch takes works it as the skill would.

#include <gtest/gtest.h>

#include "game/entity/collectable/skill_tools.h"
#include "tests/game/entity/usable/usable_fixture.h"

namespace usable_test {
namespace {

TEST(SkillToolTargets, TheSwitchAnswersForItself) {
  UsableWorld w;
  UsingActor& user = UsingActor::make(1);
  user.attributes.skills[Skills::science] = 100;
  auto& pick = *static_cast<Lockpick*>(Lockpick::classType.create(true));

  Switch& lever = w.makeSwitch("gate");
  UseRecorder& door = UseRecorder::make("gate");
  const ActionResult plain = pick.use(user.handle, lever.handle);
  EXPECT_EQ(plain.flags, ActionResult::DoesNothing);
  EXPECT_FALSE(plain.thing.isValid());
  EXPECT_TRUE(door.received.empty());

  ScienceSwitch& panel = w.makeScienceSwitch("lab");
  const ActionResult refused = pick.use(user.handle, panel.handle);
  EXPECT_EQ(refused.flags, ActionResult::DoesNothing);
  EXPECT_EQ(refused.thing, panel.handle);

  // A kit of the science skill is passed on as that skill: the switch
  // rolls, which draws on the World's generator.
  auto& kit = *static_cast<SkillConsumable*>(SkillConsumable::classType.create(true));
  kit.itemType = "science";
  const std::uint32_t seed = w.world().random.seed();
  const ActionResult worked = kit.use(user.handle, panel.handle);
  EXPECT_NE(w.world().random.seed(), seed);
  EXPECT_EQ(worked.thing, panel.handle);
  EXPECT_EQ(worked.flags & ActionResult::DoesNothing, 0);
  // The use does not spend the kit.
  EXPECT_EQ(kit.remainingUses, 1);
}

}  // namespace
}  // namespace usable_test
