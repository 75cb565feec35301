// The skill tools: a use passes the tool's skill to the target, which
// answers for itself; a user that is neither an actor nor alive cannot use
// one; the skill consumable counts its uses down and the repair object
// reports itself used up. With the real Actor, first aid spends one item
// of the healer's stack: used up, it is destroyed; otherwise it goes back
// into the healer's backpack.

#include "game/entity/collectable/skill_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/entity/actor_care_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using item_test::ItemWorld;

// A target that records the skill uses asked of it and answers with a
// result of its own.
class SkillTarget : public Collectable {
 public:
  static SkillTarget& make() { return *static_cast<SkillTarget*>(finishCreate(new SkillTarget, true)); }
  ActionResult applySkill(const String& skill, EntityHandle user, EntityHandle item) override {
    asked.push_back({skill.text(), user, item});
    ActionResult answer = ActionResult::failure(0x001, "targetsOwnAnswer");
    answer.thing = handle;
    answer.experience = 7;
    return answer;
  }
  struct Asked {
    std::string skill;
    EntityHandle user;
    EntityHandle item;
  };
  std::vector<Asked> asked;
};

SkillConsumable& skillKit(const char* skill, std::int32_t uses, std::int32_t count = 1) {
  auto& kit = *static_cast<SkillConsumable*>(SkillConsumable::classType.create(true));
  kit.displayName = "Kit";
  kit.itemType = skill;
  kit.numberOfUses = uses;
  kit.remainingUses = uses;
  kit.count = count;
  return kit;
}

struct ToolCase {
  const char* name;
  Entity::ClassType& type;
  const char* itemType;
  const char* skill;
  std::int32_t group;
};

const ToolCase toolCases[] = {
    {"lockpick", Lockpick::classType, "", "lockpick", 2},
    {"repair object", RepairObject::classType, "", "repair", 0},
    {"first-aid kit", SkillConsumable::classType, "firstAid", "firstAid", 2},
    {"doctor's bag", SkillConsumable::classType, "doctor", "doctor", 2},
    {"untyped consumable", SkillConsumable::classType, "None", "None", 2},
};

TEST(SkillTool, AUsePassesTheToolsSkillToTheTargetWhoseAnswerComesBackUnchanged) {
  ItemWorld w;
  for (const ToolCase& c : toolCases) {
    SCOPED_TRACE(c.name);
    Entity& tool = *c.type.create(true);
    tool.itemType = c.itemType;
    item_test::RulesActor& user = w.actor();
    SkillTarget& target = SkillTarget::make();

    const ActionResult result = tool.use(user.handle, target.handle);
    ASSERT_EQ(target.asked.size(), 1u);
    EXPECT_EQ(target.asked[0].skill, c.skill);
    EXPECT_EQ(target.asked[0].user, user.handle);
    EXPECT_EQ(target.asked[0].item, tool.handle);
    EXPECT_EQ(result.flags, 0x001);
    EXPECT_EQ(result.key, String("targetsOwnAnswer"));
    EXPECT_EQ(result.thing, target.handle);
    EXPECT_EQ(result.experience, 7);
    // The use does not spend the tool.
    EXPECT_EQ(tool.pendingRemoval, 0);
    EXPECT_EQ(tool.getAmmoCount(), c.type.getName() == "SkillConsumable" ? 1 : 0);

    EXPECT_TRUE(tool.providesSkill(c.skill));
    EXPECT_FALSE(tool.providesSkill("steal"));
    EXPECT_EQ(tool.getInventoryCategory(), c.group);
    EXPECT_EQ(tool.getUseAction(), String("useOn"));
    EXPECT_TRUE(tool.needsUseTarget());
    EXPECT_TRUE(tool.isUsable());
    EXPECT_FALSE(tool.isSingleUse());

    // A user that is neither an actor nor alive: cannotDoThat, the target
    // is not asked.
    Collectable& stone = w.item("stone");
    const ActionResult refused = tool.use(stone.handle, target.handle);
    EXPECT_EQ(refused.flags, ActionResult::CannotDoThat);
    EXPECT_EQ(refused.thing, tool.handle);
    EXPECT_EQ(refused.key, String());
    EXPECT_EQ(target.asked.size(), 1u);
  }
}

TEST(SkillTool, ATargetWithoutTheSkillAnswersForItself) {
  ItemWorld w;
  item_test::RulesActor& user = w.actor();
  auto& pick = *static_cast<Lockpick*>(Lockpick::classType.create(true));
  // An item takes only "repair": a lockpick on it does nothing.
  Collectable& crate = w.item("crate");
  const ActionResult onItem = pick.use(user.handle, crate.handle);
  EXPECT_EQ(onItem.flags, ActionResult::DoesNothing);
  EXPECT_EQ(onItem.thing, crate.handle);
  // A repair object on an intact item: the item's own "repairDoesntNeed".
  auto& wrench = *static_cast<RepairObject*>(RepairObject::classType.create(true));
  const ActionResult intact = wrench.use(user.handle, crate.handle);
  EXPECT_EQ(intact.key, String("repairDoesntNeed"));
  EXPECT_EQ(intact.flags, 0x001);
  // The null entity takes no skill at all.
  EXPECT_EQ(pick.use(user.handle, EntityHandle()).flags, ActionResult::DoesNothing);
}

// A tool used where it lies names itself as its target: it works on
// nothing and spends nothing.
TEST(SkillTool, AToolUsedOnItselfDoesNothingAndSpendsNothing) {
  ItemWorld w;
  for (const ToolCase& c : toolCases) {
    SCOPED_TRACE(c.name);
    Entity& tool = *c.type.create(true);
    tool.itemType = c.itemType;
    item_test::RulesActor& user = w.actor();
    const std::int32_t uses = tool.getAmmoCount();
    const ActionResult result = tool.use(user.handle, tool.handle);
    EXPECT_EQ(result.flags, ActionResult::DoesNothing);
    EXPECT_EQ(result.key, String());
    EXPECT_EQ(result.thing, tool.handle);
    EXPECT_EQ(tool.getAmmoCount(), uses);
  }
}

TEST(SkillConsumable, EachAskSpendsAUseAndTheLastReportsItUsedUp) {
  ItemWorld w;
  item_test::RulesActor& user = w.actor();
  SkillConsumable& kit = skillKit("firstAid", 3);
  const char* keys[] = {"", "", "itemUsedUp", "itemUsedUp"};
  const std::int32_t left[] = {2, 1, 0, -1};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Whatever the arguments: no skill, another skill, no user.
    const ActionResult result = kit.applySkill(i == 1 ? String("repair") : String(),
                                               i == 2 ? EntityHandle() : user.handle, kit.handle);
    EXPECT_EQ(result.flags, 0);
    EXPECT_EQ(result.key, String(keys[i]));
    EXPECT_EQ(result.thing, kit.handle);
    EXPECT_EQ(kit.getAmmoCount(), left[i]);
    EXPECT_EQ(kit.getMagazineSize(), 3);
  }
  // The defaults: one use of one, used up at once.
  auto& plain = *static_cast<SkillConsumable*>(SkillConsumable::classType.create(true));
  EXPECT_EQ(plain.itemType, String("None"));
  EXPECT_EQ(plain.applySkill(String(), user.handle, EntityHandle()).key, String("itemUsedUp"));

  // The repair object reports itself used up and keeps nothing to count.
  auto& wrench = *static_cast<RepairObject*>(RepairObject::classType.create(true));
  wrench.difficulty = 40;
  const ActionResult spent = wrench.applySkill("repair", user.handle, wrench.handle);
  EXPECT_EQ(spent.flags, 0);
  EXPECT_EQ(spent.key, String("itemUsedUp"));
  EXPECT_EQ(spent.thing, wrench.handle);
  EXPECT_EQ(wrench.getRepairAmount(), 40);

  // Kits with different uses left never stack.
  SkillConsumable& fresh = skillKit("firstAid", 3);
  SkillConsumable& same = skillKit("firstAid", 3);
  EXPECT_TRUE(fresh.canMergeWith(same.handle));
  EXPECT_FALSE(fresh.canMergeWith(kit.handle));
}

// A kit whose skill is none of the three, or that has no use left, heals
// (or repairs) nothing, unexplained: it is warned of as it is read in, by
// name and value. A file that names the skill only as the Entity's "Item
// Type" reads "None", for "skillType" comes after it; a kit that can work
// reads in silently.
TEST(SkillConsumable, AKitThatCanDoNothingIsWarnedOfAsItIsReadIn) {
  struct Case {
    const char* skill;
    std::int32_t uses;
    // The "skillType" record renamed away: only "Item Type" names the skill.
    bool itemTypeOnly;
    const char* warning;
  };
  const Case cases[] = {
      {"firstAid", 3, false, nullptr},
      {"doctor", 1, false, nullptr},
      {"repair", 2, false, nullptr},
      {"None", 1, false, "\"None\""},
      {"first aid", 1, false, "\"first aid\""},
      {"firstAid", 3, true, "\"None\""},
      {"firstAid", 0, false, "Remaining uses 0"},
      {"doctor", -2, false, "Remaining uses -2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.skill) + " " + std::to_string(c.uses) + (c.itemTypeOnly ? " item type only" : ""));
    ItemWorld w;
    SkillConsumable& kit = skillKit(c.skill, 3);
    kit.remainingUses = c.uses;
    std::string bytes = entity_test::entityFileBytes(kit.handle);
    if (c.itemTypeOnly) {
      const std::size_t at = bytes.find("skillType");
      ASSERT_NE(at, std::string::npos);
      bytes.replace(at, 9, "skillTypX");
    }
    ReportCapture warnings;
    auto* copy = dynamic_cast<SkillConsumable*>(entity_test::readEntityFileBytes(bytes).get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAmmoCount(), c.uses);
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.last();
      EXPECT_EQ(copy->itemType, String(c.skill));
      continue;
    }
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find("Kit"), std::string::npos) << warnings.last();
    EXPECT_NE(warnings.last().find(c.warning), std::string::npos) << warnings.last();
  }
}

// First aid with the real Actor: the healer's kit is used on the patient.
class FirstAidKitTest : public ::testing::Test {
 protected:
  FirstAidKitTest()
      : healer(care_test::careActor(w, Vec3{10.0f, 0.0f, 10.0f})),
        patient(care_test::careActor(w, Vec3{11.0f, 0.0f, 10.0f})) {
    care_test::setEffective(healer, &Attributes::skills, Skills::firstAid, 60);
    patient.status.hitPoints = 40;
  }
  // The kit stacks the healer carries, as (count, uses left), in order.
  std::vector<std::pair<std::int32_t, std::int32_t>> carried() {
    std::vector<std::pair<std::int32_t, std::int32_t>> stacks;
    for (EntityHandle item : healer.getItems())
      stacks.emplace_back(item.get()->getCount(), item.get()->getAmmoCount());
    std::sort(stacks.begin(), stacks.end());
    return stacks;
  }
  // The carried stack with that many uses left.
  EntityHandle kitWith(std::int32_t uses) {
    for (EntityHandle item : healer.getItems())
      if (item.get()->getAmmoCount() == uses) return item;
    return EntityHandle();
  }
  // The patient wounded again, its bandages off.
  void woundAgain() {
    patient.status.hitPoints = 40;
    patient.status.bandageLevel = 0;
  }

  care_test::CareTexts texts;
  rules_test::GameDataScope data;
  care_test::ActorWorld w;
  care_test::CareActor& healer;
  care_test::CareActor& patient;
};

TEST_F(FirstAidKitTest, OneItemOfTheStackIsSpentAndAKitWithUsesLeftGoesBack) {
  SkillConsumable& kits = skillKit("firstAid", 3, 2);
  EntityHandle held;
  ASSERT_EQ(healer.addItem(kits.handle, held, 2, false).flags, 0);

  const ActionResult first = held.get()->use(healer.handle, patient.handle);
  EXPECT_NE(first.key, String("healRequiresFirstAid"));
  // One kit left untouched, one with a use spent back in the backpack:
  // they no longer stack.
  using Stacks = std::vector<std::pair<std::int32_t, std::int32_t>>;
  EXPECT_EQ(carried(), (Stacks{{1, 2}, {1, 3}}));

  // The used kit's last two uses; the second of them uses it up.
  woundAgain();
  kitWith(2).get()->use(healer.handle, patient.handle);
  EXPECT_EQ(carried(), (Stacks{{1, 1}, {1, 3}}));
  woundAgain();
  kitWith(1).get()->use(healer.handle, patient.handle);
  EXPECT_EQ(carried(), (Stacks{{1, 3}}));
  EXPECT_EQ(care_test::countLines(w.listener.lines, "itemUsedUp"), 1);
  // A kit that comes back to the uses of a stack joins it.
  SkillConsumable& spare = skillKit("firstAid", 4);
  ASSERT_EQ(healer.addItem(spare.handle, held, 1, false).flags, 0);
  woundAgain();
  kitWith(4).get()->use(healer.handle, patient.handle);
  EXPECT_EQ(carried(), (Stacks{{2, 3}}));
}

TEST_F(FirstAidKitTest, AUniqueKitWithUsesLeftStaysInTheBackpack) {
  // A unique item never splits: the kit taken out for the use is the
  // carried item itself, and it must come back.
  SkillConsumable& kit = skillKit("firstAid", 3);
  kit.setUnique(true);
  EntityHandle held;
  ASSERT_EQ(healer.addItem(kit.handle, held, 1, false).flags, 0);
  held.get()->use(healer.handle, patient.handle);
  using Stacks = std::vector<std::pair<std::int32_t, std::int32_t>>;
  EXPECT_EQ(carried(), (Stacks{{1, 2}}));
  EXPECT_TRUE(healer.containsItem(kit.handle));
  // Its last use destroys it.
  woundAgain();
  kit.use(healer.handle, patient.handle);
  woundAgain();
  kit.use(healer.handle, patient.handle);
  EXPECT_TRUE(healer.getItems().empty());
  EXPECT_EQ(kit.pendingRemoval, 1);
}

// A first aid that completes after its kit was stolen from the healer's
// pack: the kit, now in the thief's pack, is not used from there, and the
// healer is refused as one without a kit. Left with the healer, the kit
// gives one of its uses.
TEST_F(FirstAidKitTest, ACompletedFirstAidUsesNoKitAThiefHasTaken) {
  for (bool stolen : {false, true}) {
    SCOPED_TRACE(stolen);
    care_test::CareActor& thief = care_test::careActor(w, Vec3{12.0f, 0.0f, 10.0f}, 2);
    woundAgain();
    // A unique kit keeps its handle through the theft: the pending use
    // still names it.
    SkillConsumable& kit = skillKit("firstAid", 3);
    kit.setUnique(true);
    EntityHandle held;
    ASSERT_EQ(healer.addItem(kit.handle, held, 1, false).flags, 0);
    healer.pendingIndex = static_cast<std::int32_t>(Skills::firstAid);
    healer.pendingTarget = patient.handle;
    healer.pendingItem = held;
    healer.skillBank = 0.0f;
    EntityHandle taken = held;
    if (stolen) {
      EntityHandle out;
      ASSERT_EQ(healer.removeItem(held, out, 1).flags, 0);
      ASSERT_EQ(thief.addItem(out, taken, 1, false).flags, 0);
      ASSERT_EQ(taken, held);
      ASSERT_TRUE(thief.containsItem(taken));
    }
    const ActionResult result = healer.continueSkillUse();
    EXPECT_EQ(healer.pendingIndex, -1);
    if (stolen) {
      EXPECT_EQ(result.key, String("healRequiresFirstAid"));
      EXPECT_EQ(patient.status.hitPoints, 40);
      EXPECT_TRUE(healer.getItems().empty());
      ASSERT_EQ(thief.getItems().size(), 1u);
      EXPECT_EQ(thief.getItems().front().get()->getCount(), 1);
      EXPECT_EQ(thief.getItems().front().get()->getAmmoCount(), 3);
    } else {
      EXPECT_NE(result.key, String("healRequiresFirstAid"));
      using Stacks = std::vector<std::pair<std::int32_t, std::int32_t>>;
      EXPECT_EQ(carried(), (Stacks{{1, 2}}));
      EXPECT_TRUE(thief.getItems().empty());
    }
    for (EntityHandle item : healer.getItems()) item.get()->destroy();
    thief.destroy();
  }
}

// A healer whose inventory link names another character (a damaged
// file) has no pack of its own: a kit in that character's hand is held by
// another, and a first aid completing with it is refused as one without a
// kit, the kit left where it is.
TEST_F(FirstAidKitTest, ACompletedFirstAidUsesNoKitInTheHandOfTheCharacterItsLinkNames) {
  care_test::CareActor& other = care_test::careActor(w, Vec3{12.0f, 0.0f, 10.0f}, 2);
  woundAgain();
  SkillConsumable& kit = skillKit("firstAid", 3);
  kit.setUnique(true);
  EntityHandle displaced;
  ASSERT_EQ(other.equipFromSlot(kit.handle, displaced, Actor::hand1Slot, false).flags, 0);
  const EntityHandle held = kit.handle;
  ASSERT_TRUE(other.isEquipped(held));
  const EntityHandle ownPack = healer.inventory;
  healer.inventory = other.handle;
  healer.pendingIndex = static_cast<std::int32_t>(Skills::firstAid);
  healer.pendingTarget = patient.handle;
  healer.pendingItem = held;
  healer.skillBank = 0.0f;
  const ActionResult result = healer.continueSkillUse();
  healer.inventory = ownPack;
  EXPECT_EQ(result.key, String("healRequiresFirstAid"));
  EXPECT_EQ(patient.status.hitPoints, 40);
  EXPECT_TRUE(other.isEquipped(held));
  EXPECT_EQ(kit.getAmmoCount(), 3);
  EXPECT_TRUE(healer.getItems().empty());
}

TEST_F(FirstAidKitTest, ASingleKitWithItsLastUseIsDestroyed) {
  SkillConsumable& kit = skillKit("firstAid", 1);
  EntityHandle held;
  ASSERT_EQ(healer.addItem(kit.handle, held, 1, false).flags, 0);
  held.get()->use(healer.handle, patient.handle);
  EXPECT_TRUE(healer.getItems().empty());
  EXPECT_EQ(care_test::countLines(w.listener.lines, "itemUsedUp"), 1);
  // A kit in a hand is used where it is, and goes once used up.
  SkillConsumable& inHand = skillKit("firstAid", 2);
  EntityHandle previous;
  ASSERT_EQ(healer.equipFromSlot(inHand.handle, previous, Actor::hand1Slot, false).flags, 0);
  woundAgain();
  inHand.use(healer.handle, patient.handle);
  EXPECT_EQ(healer.getHandItem(Actor::hand1Slot), inHand.handle);
  EXPECT_EQ(inHand.remainingUses, 1);
  woundAgain();
  inHand.use(healer.handle, patient.handle);
  EXPECT_EQ(inHand.pendingRemoval, 1);
}

// A kit used up in a hand lets go of the hand, and what it lent while held
// goes with it.
TEST_F(FirstAidKitTest, AKitUsedUpInAHandTakesBackWhatItLent) {
  const std::int32_t before = healer.attributes.effective.skills[Skills::doctor];
  SkillConsumable& inHand = skillKit("firstAid", 1);
  inHand.effect.skills[Skills::doctor] = 10;
  EntityHandle previous;
  ASSERT_EQ(healer.equipFromSlot(inHand.handle, previous, Actor::hand1Slot, false).flags, 0);
  ASSERT_EQ(healer.attributes.effective.skills[Skills::doctor], before + 10);
  inHand.use(healer.handle, patient.handle);
  EXPECT_EQ(inHand.pendingRemoval, 1);
  EXPECT_FALSE(healer.getHandItem(Actor::hand1Slot).isValid());
  EXPECT_EQ(healer.attributes.effective.skills[Skills::doctor], before);
}

}  // namespace

namespace {

// A kit whose uses are gone (an edited file, or one asked so often that it
// counts below zero) is no kit: it heals nobody and stays where it is. One
// with a use left still works.
TEST_F(FirstAidKitTest, AKitWithNoUsesLeftHealsNobody) {
  const std::int32_t leftCases[] = {0, -3, 1};
  for (std::int32_t left : leftCases) {
    SCOPED_TRACE(left);
    woundAgain();
    SkillConsumable& kit = skillKit("firstAid", 5);
    kit.remainingUses = left;
    kit.setUnique(true);
    EntityHandle held;
    ASSERT_EQ(healer.addItem(kit.handle, held, 1, false).flags, 0);
    EXPECT_EQ(kit.providesSkill("firstAid"), left > 0);
    const ActionResult result = kit.use(healer.handle, patient.handle);
    if (left > 0) {
      EXPECT_NE(result.key, String("healRequiresFirstAid"));
      EXPECT_EQ(kit.pendingRemoval, 1);
      continue;
    }
    EXPECT_EQ(result.key, String("healRequiresFirstAid"));
    EXPECT_EQ(patient.status.hitPoints, 40);
    EXPECT_EQ(kit.remainingUses, left);
    EXPECT_EQ(kit.pendingRemoval, 0);
    EXPECT_TRUE(healer.containsItem(kit.handle));
    for (EntityHandle item : healer.getItems()) item.get()->destroy();
  }
}

}  // namespace
