// Reloading and the unarmed weapons: the action points of "reload" are
// paid only for a load the weapon took; too few points, no weapon, a
// weapon that takes no ammunition and an inventory without a fitting stack
// each answer without touching anything (the last with the empty click);
// the punch and kick come from the race's rows of the unarmed tables,
// rebuilt over the old ones, never removable, and a race without a punch
// row reports it and still kicks.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/core/game_data.h"
#include "game/entity/collectable/ammo.h"
#include "game/entity/collectable/inventory.h"
#include "game/entity/entity_registry.h"
#include "tests/game/core/rules_fixture.h"
#include "tests/game/entity/actor_sound_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/report_capture.h"
#include "tests/support/weapon_rounds.h"

namespace actor_reload_test {

using actor_sound_test::ListeningActor;
using actor_sound_test::PlayedSound;
using actor_test::ActorWorld;

// A gun whose loading the test answers and records: it finds the first
// stack of its ammunition type among the items it is shown.
class TestGun : public Weapon {
 public:
  static TestGun& make(const char* ammo, const char* sound = "SMGLight") {
    auto& gun = *static_cast<TestGun*>(finishCreate(new TestGun, true));
    gun.ammoType = ammo;
    gun.soundType = sound;
    gun.modes[0].enabled = true;
    return gun;
  }
  EntityHandle getAmmoHandle(const EntityHandleList& items) override {
    for (EntityHandle item : items)
      if (item.isValid() && item.get()->itemType == ammoType) return item;
    return EntityHandle();
  }
  ActionResult loadAmmo(EntityHandle user, EntityHandle stack) override {
    loads.emplace_back(user, stack);
    return answer;
  }
  ActionResult answer = ActionResult::success();
  std::vector<std::pair<EntityHandle, EntityHandle>> loads;
};

class Reloading : public ::testing::Test {
 protected:
  // A stack of the ammunition type in the actor's inventory.
  EntityHandle carry(const char* ammo) {
    Collectable& stack = w.item("Rounds", 20);
    stack.itemType = ammo;
    EntityHandle out;
    EXPECT_EQ(actor.addItem(stack.handle, out, 20, false).flags, 0);
    return out.isValid() ? out : stack.handle;
  }

  ActorWorld w;
  ListeningActor& actor = ListeningActor::make(w);
};

TEST_F(Reloading, TheActiveWeaponLoadsFromTheInventoryAndPaysReload) {
  TestGun& gun = TestGun::make("9mm");
  actor.handSlots[0].item = gun.handle;
  carry("5mm");
  const EntityHandle rounds = carry("9mm");
  const ActionResult result = actor.reloadActiveWeapon();
  EXPECT_EQ(result.flags, 0);
  ASSERT_EQ(gun.loads.size(), 1u);
  EXPECT_EQ(gun.loads[0].first, actor.handle);
  EXPECT_EQ(gun.loads[0].second, rounds);
  // "reload" costs 2.
  EXPECT_EQ(actor.status.actionPoints, 8.0f);
  EXPECT_TRUE(actor.played.empty());

  // The other hand, with a given stack.
  TestGun& second = TestGun::make("9mm");
  actor.handSlots[1].item = second.handle;
  EXPECT_EQ(actor.reload(1, rounds).flags, 0);
  ASSERT_EQ(second.loads.size(), 1u);
  EXPECT_EQ(actor.status.actionPoints, 6.0f);
}

TEST_F(Reloading, WhatCannotReloadChangesNothing) {
  TestGun& gun = TestGun::make("9mm");
  actor.handSlots[0].item = gun.handle;
  const EntityHandle rounds = carry("9mm");
  const struct {
    const char* name;
    float actionPoints;
    ActionResult answer;
    std::int32_t flags;
    const char* key;
    std::size_t loads;
  } cases[] = {
      // Too few points: the weapon is not even asked.
      {"too few points", 1.0f, ActionResult::success(), ActionResult::BadAP, "", 0},
      // A refused load is the weapon's answer and is not paid.
      {"wrong ammunition", 10.0f, ActionResult::failure(0x001, "wrongAmmo"), 0x001, "wrongAmmo", 1},
      {"full", 10.0f, ActionResult::failure(0x001, "weaponFull"), 0x001, "weaponFull", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gun.loads.clear();
    gun.answer = c.answer;
    actor.status.actionPoints = c.actionPoints;
    const ActionResult result = actor.reload(0, rounds);
    EXPECT_EQ(result.flags, c.flags);
    EXPECT_EQ(result.key, c.key);
    EXPECT_EQ(gun.loads.size(), c.loads);
    EXPECT_EQ(actor.status.actionPoints, c.actionPoints);
  }
}

// An actor knocked out keeps the points it had, but pays nothing with them
// until it wakes: it does not reload, from its pack or with a given stack.
TEST_F(Reloading, AnActorKnockedOutDoesNotReload) {
  TestGun& gun = TestGun::make("9mm");
  actor.handSlots[0].item = gun.handle;
  const EntityHandle rounds = carry("9mm");
  for (const float time : {5.0f, -1.0f}) {
    SCOPED_TRACE(time);
    actor.unconscious = 1;
    actor.unconsciousTime = time;
    actor.status.actionPoints = 10.0f;
    EXPECT_EQ(actor.reloadActiveWeapon().flags, ActionResult::BadAP);
    EXPECT_EQ(actor.reload(0, rounds).flags, ActionResult::BadAP);
    EXPECT_TRUE(gun.loads.empty());
    EXPECT_EQ(actor.status.actionPoints, 10.0f);
  }
}

TEST_F(Reloading, NoWeaponNoAmmunitionTypeOrNoFittingStack) {
  // Nothing in the hand and no unarmed weapon: no weapon.
  EXPECT_EQ(actor.reloadActiveWeapon().flags, ActionResult::BadItem);
  Collectable& rock = w.item("Rock");
  actor.handSlots[0].item = rock.handle;
  EXPECT_EQ(actor.reloadActiveWeapon().flags, ActionResult::BadItem);
  EXPECT_EQ(actor.reload(0, EntityHandle()).flags, ActionResult::BadItem);

  // A weapon that takes none has nothing to do.
  TestGun& spear = TestGun::make("None");
  actor.handSlots[0].item = spear.handle;
  carry("None");
  const ActionResult nothing = actor.reloadActiveWeapon();
  EXPECT_EQ(nothing.flags, ActionResult::DoesNothing);
  EXPECT_TRUE(spear.loads.empty());
  EXPECT_EQ(actor.status.actionPoints, 10.0f);

  // No stack fits: the empty click of the weapon's sound type.
  TestGun& gun = TestGun::make("9mm", "pistolLight");
  actor.handSlots[0].item = gun.handle;
  carry("5mm");
  EXPECT_EQ(actor.reloadActiveWeapon().flags, ActionResult::NoAmmoLeft);
  EXPECT_TRUE(gun.loads.empty());
  EXPECT_EQ(actor.status.actionPoints, 10.0f);
  ASSERT_EQ(actor.played.size(), 1u);
  EXPECT_EQ(actor.played[0], (PlayedSound{actor.entryIndex, "sound/pistolLightOutofAmmo.wav", 3}));
}

TEST_F(Reloading, AUsableWeaponIsTheActiveItemsModeBeingReady) {
  EXPECT_FALSE(actor.hasUsableWeapon());
  TestGun& gun = TestGun::make("9mm");
  actor.handSlots[0].item = gun.handle;
  gun.modes[0].ammoUsage = 1;
  setLoadedRounds(gun, 0);
  EXPECT_FALSE(actor.hasUsableWeapon());
  setLoadedRounds(gun, 5);
  EXPECT_TRUE(actor.hasUsableWeapon());
  gun.modes[0].enabled = false;
  EXPECT_FALSE(actor.hasUsableWeapon());
}

// Rounds dropped onto a hand whose weapon takes them (the Equip order the
// inventory screen sends) load that hand's weapon as a reload: paid as
// one, refused with too few points, and rounds of another kind send those
// loaded back to the pack first. The rounds never go into the hand.
TEST_F(Reloading, RoundsEquippedOntoAWeaponsHandLoadItAsAReload) {
  auto& pistol = *static_cast<Weapon*>(Weapon::classType.create(true));
  pistol.ammoType = "9mm";
  pistol.magazineCapacity = 12;
  pistol.modes[0].enabled = true;
  pistol.modes[0].ammoUsage = 1;
  actor.handSlots[1].item = pistol.handle;
  const auto carried = [&](const char* variant, std::int32_t count) {
    auto& rounds = *static_cast<Ammo*>(Ammo::classType.create(true));
    rounds.displayName = "9mm rounds";
    rounds.ammoType = "9mm";
    rounds.ammoVariant = variant;
    rounds.count = count;
    EntityHandle out;
    EXPECT_EQ(actor.addItem(rounds.handle, out, count, false).flags, 0);
    return out;
  };
  const EntityHandle ball = carried("Ball", 20);
  const EntityHandle piercing = carried("Armour Piercing", 5);
  const auto equip = [&](EntityHandle rounds) {
    Command order = actor_test::command(actor, CommandType::Equip, 1);
    order.item = rounds;
    actor.doAction(order);
  };
  const auto packRounds = [&](const char* variant) {
    std::int32_t total = 0;
    for (EntityHandle item : actor.getItems())
      if (item.get()->isAmmo() && item.get()->getAmmoVariant() == variant) total += item.get()->getCount();
    return total;
  };

  actor.status.actionPoints = 1.0f;
  equip(ball);
  EXPECT_EQ(pistol.getAmmoCount(), 0);
  EXPECT_EQ(packRounds("Ball"), 20);
  EXPECT_EQ(actor.status.actionPoints, 1.0f);

  actor.status.actionPoints = 10.0f;
  equip(ball);
  EXPECT_EQ(pistol.getAmmoCount(), 12);
  EXPECT_EQ(pistol.getAmmoVariant(), "Ball");
  EXPECT_EQ(packRounds("Ball"), 8);
  // "reload" costs 2.
  EXPECT_EQ(actor.status.actionPoints, 8.0f);

  equip(piercing);
  EXPECT_EQ(pistol.getAmmoCount(), 5);
  EXPECT_EQ(pistol.getAmmoVariant(), "Armour Piercing");
  EXPECT_EQ(packRounds("Ball"), 20);
  EXPECT_EQ(packRounds("Armour Piercing"), 0);
  EXPECT_EQ(actor.status.actionPoints, 6.0f);

  EXPECT_EQ(actor.handSlots[1].item, pistol.handle);
  EXPECT_FALSE(actor.handSlots[0].item.isValid());
}

// The unarmed weapon files of the rules fixture's race table: the row of
// race 0 (KEZ) gives "jab" from level 0 and "hook" from level 5, and
// "kick".
class UnarmedWeapons : public ::testing::Test {
 protected:
  UnarmedWeapons() {
    writeWeapon("entities/weapons/Punches/jab.ent", "Jab");
    writeWeapon("entities/weapons/Punches/hook.ent", "Hook");
    writeWeapon("entities/weapons/Kicks/kick.ent", "Kick");
  }
  void writeWeapon(const char* path, const char* name) {
    Weapon& weapon = w.weapon("Unarmed", 1.0f);
    weapon.displayName = name;
    w.tree.write(path, entity_test::entityFileBytes(weapon.handle));
    weapon.destroy();
  }

  ActorWorld w;
  rules_test::GameDataScope tables;
  ListeningActor& actor = ListeningActor::make(w);
};

TEST_F(UnarmedWeapons, TheRaceRowsGiveAPunchAndAKickThatCannotBeRemoved) {
  ASSERT_TRUE(tables.created);
  actor.createUnarmedWeapons();
  ASSERT_TRUE(actor.unarmedSlot1.isValid());
  ASSERT_TRUE(actor.unarmedSlot2.isValid());
  EXPECT_EQ(actor.unarmedSlot1.get()->displayName, "Jab");
  EXPECT_EQ(actor.unarmedSlot2.get()->displayName, "Kick");
  EXPECT_EQ(actor.unarmedSlot1.get()->entPath, "entities/weapons/Punches/jab.ent");
  EXPECT_FALSE(actor.unarmedSlot1.get()->canBeRemoved());
  EXPECT_FALSE(actor.unarmedSlot2.get()->canBeRemoved());
  // An empty hand answers the punch.
  EXPECT_EQ(actor.getActiveItem(), actor.unarmedSlot1);

  // Rebuilt at level 5: the old punch and kick are destroyed first.
  const EntityHandle oldPunch = actor.unarmedSlot1, oldKick = actor.unarmedSlot2;
  actor.attributes.base.traits[Traits::experience] = experienceForLevel(5);
  actor.attributes.recompute();
  ASSERT_EQ(actor.getExperienceLevel(), 5);
  actor.createUnarmedWeapons();
  EXPECT_FALSE(oldPunch.isValid());
  EXPECT_FALSE(oldKick.isValid());
  EXPECT_EQ(actor.unarmedSlot1.get()->displayName, "Hook");
  EXPECT_EQ(actor.unarmedSlot2.get()->displayName, "Kick");
}

TEST_F(UnarmedWeapons, ARaceWithAKickAndNoPunchReportsItAndStillKicks) {
  std::string races = rules_test::raceTable;
  const std::string punchRows = "punch_table = { { 0 0 0 0 0 0 } { 0 1 5 0 0 0 } }";
  races.replace(races.find(punchRows), punchRows.size(), "punch_table = { { 2 0 0 0 0 0 } }");
  rules_test::GameDataScope otherTables(&rules_test::aiTable, &races);
  ASSERT_TRUE(otherTables.created);
  actor.displayName = "Tester";
  ReportCapture warnings;
  actor.createUnarmedWeapons();
  EXPECT_EQ(warnings.countContaining("Incorrect punch entity returned for Tester, race KEZ"), 1u);
  EXPECT_EQ(warnings.countContaining("kick"), 0u);
  EXPECT_FALSE(actor.unarmedSlot1.isValid());
  ASSERT_TRUE(actor.unarmedSlot2.isValid());
  EXPECT_EQ(actor.unarmedSlot2.get()->displayName, "Kick");
}

// An actor's file carries its punch and kick as ordinary items (the mark
// that they cannot be removed is not stored): the rebuild replaces them,
// leaving no old attack behind in the World.
TEST_F(UnarmedWeapons, AnAttackReadWithTheActorIsReplacedNotLeftBehind) {
  ASSERT_TRUE(tables.created);
  EntityHandle read = w.weapon("Unarmed", 1.0f).handle;
  ASSERT_TRUE(read.get()->canBeRemoved());
  actor.unarmedSlot1 = read;
  actor.createUnarmedWeapons();
  EXPECT_FALSE(read.isValid());
  ASSERT_TRUE(actor.unarmedSlot1.isValid());
  EXPECT_EQ(actor.unarmedSlot1.get()->displayName, "Jab");
}

// A modder who adds a name to the race table and misspells its file (or
// leaves the file out) is told which file did not load, on every rebuild.
TEST_F(UnarmedWeapons, AMissingFileLeavesTheSlotEmptyAndNamesTheFile) {
  std::filesystem::remove_all(w.tree.root() / "entities/weapons/Kicks");
  actor.displayName = "Tester";
  ReportCapture warnings;
  actor.createUnarmedWeapons();
  EXPECT_TRUE(actor.unarmedSlot1.isValid());
  EXPECT_FALSE(actor.unarmedSlot2.isValid());
  EXPECT_EQ(warnings.countContaining(
                "The kick entity file entities/weapons/Kicks/kick.ent did not load for Tester, race KEZ"),
            1u);
  EXPECT_EQ(warnings.countContaining("punch"), 0u);
  actor.createUnarmedWeapons();
  EXPECT_EQ(warnings.countContaining("entities/weapons/Kicks/kick.ent did not load"), 2u);
}

// A saved game names the unarmed weapons by handle, and a damaged or
// edited one may name anything there: another actor, a gun the actor
// carries. Loading the actor and rebuilding its punch and kick destroys
// only its own unarmed weapons; a link to anything else is let go and
// what it named is left as it was, also for a race without a row.
TEST_F(UnarmedWeapons, LoadingDestroysOnlyTheActorsOwnUnarmedWeapons) {
  struct Case {
    const char* what;
    bool punchRow;
  };
  const Case cases[] = {{"a race with both rows", true}, {"a race without a punch row", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string races = rules_test::raceTable;
    if (!c.punchRow) {
      const std::string punchRows = "punch_table = { { 0 0 0 0 0 0 } { 0 1 5 0 0 0 } }";
      races.replace(races.find(punchRows), punchRows.size(), "punch_table = { { 2 0 0 0 0 0 } }");
    }
    rules_test::GameDataScope raceTables(&rules_test::aiTable, &races);
    ASSERT_TRUE(raceTables.created);
    ListeningActor& other = ListeningActor::make(w);
    Weapon& carried = w.weapon("Pistol", 10.0f);
    EntityHandle listed;
    ASSERT_EQ(actor.addItem(carried.handle, listed, 1, false).flags, 0);
    actor.unarmedSlot1 = other.handle;
    actor.unarmedSlot2 = listed;
    ReportCapture warnings;
    actor.postLoad();
    EXPECT_TRUE(other.handle.isValid());
    EXPECT_TRUE(listed.isValid());
    EXPECT_TRUE(listed.get()->canBeRemoved());
    EXPECT_TRUE(actor.containsItem(listed));
    EXPECT_NE(actor.unarmedSlot1, other.handle);
    ASSERT_TRUE(actor.unarmedSlot2.isValid());
    EXPECT_EQ(actor.unarmedSlot2.get()->displayName, "Kick");
    if (c.punchRow) {
      ASSERT_TRUE(actor.unarmedSlot1.isValid());
      EXPECT_EQ(actor.unarmedSlot1.get()->displayName, "Jab");
    } else {
      EXPECT_FALSE(actor.unarmedSlot1.isValid());
    }
    // What the actor would destroy with itself holds no other entity.
    EntityHandleList owned;
    actor.getOwnedEntities(owned);
    EXPECT_EQ(std::find(owned.begin(), owned.end(), other.handle), owned.end());
    actor.unarmedSlot1.get()->destroy();
    actor.unarmedSlot2.get()->destroy();
    actor.unarmedSlot1.clear();
    actor.unarmedSlot2.clear();
  }
}

// A punch file that holds no item at all cannot be marked as the actor's
// own: it is refused with the race's error line, and the entity it made
// goes, rather than be let go at the next rebuild and live on unowned.
TEST_F(UnarmedWeapons, APunchFileThatIsNoItemIsRefused) {
  Inventory* bag = Inventory::create();
  ASSERT_NE(bag, nullptr);
  w.tree.write("entities/weapons/Punches/jab.ent", entity_test::entityFileBytes(bag->handle));
  bag->destroy();
  const auto liveBags = [&] {
    std::size_t found = 0;
    for (std::size_t i = 1; i < w.world().entities.size(); ++i) {
      Entity* entity = w.world().entities[i].entity;
      if (entity != nullptr && entity->handle.isValid() && Inventory::of(entity->handle) != nullptr) ++found;
    }
    return found;
  };
  const std::size_t bagsBefore = liveBags();
  actor.displayName = "Tester";
  ReportCapture warnings;
  for (int rebuild = 0; rebuild < 3; ++rebuild) actor.createUnarmedWeapons();
  EXPECT_FALSE(actor.unarmedSlot1.isValid());
  EXPECT_EQ(liveBags(), bagsBefore);
  EXPECT_EQ(warnings.countContaining("Incorrect punch entity returned for Tester, race KEZ"), 3u);
  ASSERT_TRUE(actor.unarmedSlot2.isValid());
  EXPECT_EQ(actor.unarmedSlot2.get()->displayName, "Kick");
}

}  // namespace actor_reload_test
