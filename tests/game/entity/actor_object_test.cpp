// The Actor as a whole: creation with its brain and inventory and the
// first thinks' times drawn from the World's generator, the turn that the
// think ends, the stances a start posture gives, a corpse loaded from its
// file, the random status change, the mission's override items, what an
// actor owns, when it is alive, its sound sets and its perk conditions.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/math/random.h"
#include "game/core/game_data.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/sentry_ai.h"
#include "game/entity/collectable/armour.h"
#include "game/entity/entity_registry.h"
#include "tests/game/core/rules_fixture.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/item_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using namespace actor_test;

// The generator's raw draws after a seed, as the rules take them.
std::int32_t rawDraw(std::uint32_t& x) {
  x = x * 214013u + 2531011u;
  return static_cast<std::int32_t>((x >> 16) & 0x7fff);
}

TEST(ActorObject, ItsBrainAndInventoryAreMadeWithItAndItsFirstThinksAreDrawn) {
  for (std::uint32_t seed : {1u, 77u, 123456u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    ActorWorld w;
    w.world().tickTime = 2.5f;
    w.world().gameTime = 10000;
    w.world().random.setSeed(seed);
    Actor& actor = TestActor::make();

    // The brain is attached both ways; the inventory is the actor's own.
    Entity* brain = actor.attached.get();
    ASSERT_TRUE(actor.attached.isValid());
    EXPECT_TRUE(brain->isAI());
    EXPECT_EQ(brain->attached, actor.handle);
    ASSERT_TRUE(actor.inventory.isValid());
    EXPECT_EQ(actor.inventory.get()->className, "Inventory");
    EXPECT_TRUE(actor.ownsEntity(actor.inventory));

    // World time + 1.0 + r x 0.000030518, then game time + trunc(r' x
    // 0.030518 + 2000) ms.
    std::uint32_t x = seed;
    const std::int32_t r = rawDraw(x);
    const std::int32_t r2 = rawDraw(x);
    EXPECT_EQ(actor.nextEngineThink(), 2.5f + 1.0f + static_cast<float>(r) * 0.000030518f);
    EXPECT_EQ(actor.nextGameThink(),
              10000 + static_cast<std::int64_t>(static_cast<float>(r2) * 0.030518f + 2000.0f));
    EXPECT_GE(actor.nextEngineThink(), 3.5f);
    EXPECT_LT(actor.nextEngineThink(), 4.5f);
    EXPECT_GE(actor.nextGameThink(), 12000);
    EXPECT_LT(actor.nextGameThink(), 13000);
    EXPECT_EQ(w.world().random.seed(), x);
    EXPECT_EQ(actor.standHeight, 8);
  }
}

TEST(ActorObject, TheThinkEndsAPlayersSpentTurnOnlyInTurnBasedPlay) {
  // The game's race table (and, where the actor is loaded, the punch and
  // kick files it names), as the game always has them: without them each
  // read of the race and each load warned of the race, its punch and kick.
  rules_test::GameDataScope tables;
  struct Case {
    const char* what;
    std::int32_t turnMode;
    bool aiBrain;
    bool ends;
  };
  const Case cases[] = {
      {"real time", 0, false, false},
      {"turn based, the player's sentry", 1, false, true},
      {"turn based by team", 2, false, true},
      {"turn based, an AI", 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    TestActor& actor = w.actor();
    TestActor& other = w.actor(Vec3{20.0f, 0.0f, 20.0f}, 1);
    if (!c.aiBrain) {
      actor.attached.get()->destroy();
      SentryAI* sentry = SentryAI::create(true);
      actor.setAttached(sentry->handle);
      sentry->setAttached(actor.handle);
    }
    w.world().turnMode = c.turnMode;
    w.world().turnGroups.resize(2);
    w.world().turnGroups[0].members = {actor.handle};
    w.world().turnGroups[1].members = {other.handle};
    actor.havingTurn = 1;
    actor.status.actionPoints = 0.5f;
    actor.think();
    EXPECT_EQ(actor.havingTurn == 0, c.ends);
    EXPECT_EQ(w.world().currentTurnGroup, c.ends ? 1 : 0);
  }
}

TEST(ActorObject, TheStartPostureGivesBothStances) {
  rules_test::GameDataScope tables;
  const std::pair<const char*, std::int32_t> cases[] = {{"Stand", 0}, {"Crouch", 1}, {"Prone", 2},
                                                        {"Kneel", 2}, {"", 2},       {"stand", 2}};
  for (const auto& [name, stance] : cases) {
    SCOPED_TRACE(name);
    ActorWorld w;
    w.writeUnarmedWeapons();
    TestActor& actor = w.actor();
    actor.startPosture = name;
    actor.postLoad();
    EXPECT_EQ(actor.wantedStance, stance);
    EXPECT_EQ(actor.selectedStance, stance);
  }
  // A saved game keeps the posture the actor was in, and the stance the
  // player chose as it holds it.
  ActorWorld w;
  w.writeUnarmedWeapons();
  TestActor& actor = w.actor();
  actor.startPosture = "Prone";
  actor.posture = "Crouch";
  actor.selectedStance = 2;
  loadingSavedGame = true;
  actor.postLoad();
  loadingSavedGame = false;
  EXPECT_EQ(actor.wantedStance, 1);
  EXPECT_EQ(actor.selectedStance, 2);
}

// Whether a move was ordered as a run is not stored; a loaded game takes it
// from the action the actor was in, so that a walker does not break into a
// run at its next step. Other actions leave the flag alone.
TEST(ActorObject, ASavedGameLoadedMidWalkWalksOnAndMidRunRunsOn) {
  rules_test::GameDataScope tables;
  struct Case {
    const char* action;
    std::uint8_t storedRunning;
    bool saved;
    std::uint8_t expected;
  } cases[] = {
      {"Walk", 1, true, 0}, {"Run", 0, true, 1},   {"Idle", 1, true, 1},
      {"Idle", 0, true, 0}, {"Walk", 1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + (c.saved ? " saved" : " mission"));
    ActorWorld w;
    w.writeUnarmedWeapons();
    TestActor& actor = w.actor();
    actor.posture = "Stand";
    actor.currentAction = c.action;
    actor.running = c.storedRunning;
    loadingSavedGame = c.saved;
    actor.postLoad();
    loadingSavedGame = false;
    EXPECT_EQ(actor.running, c.expected);
    EXPECT_EQ(actor.getRunMode(), c.expected != 0);
  }
}

TEST(ActorObject, ACorpseLoadedFromItsFileLiesAtTheLastFrameOfItsDeath) {
  rules_test::GameDataScope tables;
  std::vector<SequenceLayout> layouts = standardSequences();
  std::erase_if(layouts, [](const SequenceLayout& layout) { return layout.name == "Death"; });
  layouts.push_back({"Death", {0, 1, 2}});
  layouts.push_back({"DeathFire", {2, 1, 0, 1}});
  for (const char* variant : {"", "Fire"}) {
    SCOPED_TRACE(variant);
    ActorWorld w(layouts);
    w.writeUnarmedWeapons();
    TestActor& actor = w.actor();
    actor.makeDead = 1;
    actor.deathType = variant;
    EntityHandle read = entity_test::readEntityFileBytes(entity_test::entityFileBytes(actor.handle));
    ASSERT_TRUE(read.isValid());
    auto* corpse = static_cast<Actor*>(read.get());
    EXPECT_FALSE(corpse->isAlive());
    EXPECT_EQ(corpse->getPosture(), "Death");
    EXPECT_EQ(corpse->sequenceName, String("Death") + variant);
    EXPECT_EQ(corpse->sequenceFrame, corpse->stepScript.size());
    EXPECT_EQ(corpse->animationFrame, variant[0] == 0 ? 2 : 1);
    EXPECT_EQ(corpse->deathFinished, 1);
    // Flat on the ground, its box without height.
    EXPECT_EQ(corpse->box.y1, corpse->box.y0);
    EXPECT_FLOAT_EQ(corpse->anchor.x, -0.25f);
  }
}

// A corpse placed in its armour is dressed in the armour's sprite set as
// it comes onto the map, and lies as any corpse placed from its file does:
// at the last frame of its death, flat on the ground. Dressed after its
// death had been run to its end, it took the new sprite's standing box
// laid down (two units high, where a corpse has none) and started its
// death over, dying again in front of the player as the mission began.
TEST(ActorObject, ACorpsePlacedInItsArmourLiesDressedAtTheLastFrameOfItsDeath) {
  rules_test::GameDataScope tables;
  std::vector<SequenceLayout> layouts = standardSequences();
  std::erase_if(layouts, [](const SequenceLayout& layout) { return layout.name == "Death"; });
  layouts.push_back({"Death", {0, 1, 2}});
  for (bool overridden : {false, true}) {
    SCOPED_TRACE(overridden);
    ActorWorld w(layouts);
    w.writeUnarmedWeapons();
    w.tree.write("sprites/characters/LeatherMale.spr", characterSpriteBytes(layouts));
    TestActor& corpse = w.actor();
    auto& armour = *static_cast<Armour*>(Armour::classType.create(true));
    armour.itemType = "Leather";
    Actor::HandSlot& slot = corpse.handSlots[Actor::armourSlot];
    if (overridden) {
      slot.overridden = true;
      slot.overrideItem = armour.handle;
    } else {
      slot.item = armour.handle;
    }
    corpse.makeDead = 1;
    corpse.postLoad();
    ASSERT_FALSE(corpse.isAlive());
    ASSERT_EQ(slot.item, armour.handle);
    EXPECT_TRUE(armour.beenApplied);
    EXPECT_EQ(corpse.spriteName, "sprites/characters/LeatherMale.spr");
    EXPECT_EQ(corpse.getPosture(), "Death");
    EXPECT_EQ(corpse.sequenceName, "Death");
    EXPECT_EQ(corpse.sequenceFrame, corpse.stepScript.size());
    EXPECT_EQ(corpse.animationFrame, 2);
    EXPECT_EQ(corpse.deathFinished, 1);
    EXPECT_EQ(corpse.box.y1, corpse.box.y0);
    EXPECT_FLOAT_EQ(corpse.anchor.x, -0.25f);
  }
}

TEST(ActorObject, AStatusChangeOfHitPointsGrowsWithTheHealRate) {
  rules_test::GameDataScope tables;
  struct Case {
    const char* name;
    std::int32_t healRate;
    std::int32_t low, high;
    std::int32_t wantLow, wantHigh;
  };
  // p = max(10 x healRate - 10, 0) percent, integer arithmetic.
  const Case cases[] = {
      {"hitPoints", 3, 10, 20, 12, 24}, {"hitPoints", 1, 10, 20, 10, 20}, {"hitPoints", 0, 10, 20, 10, 20},
      {"hitPoints", 6, 7, 13, 10, 19},  {"radPoints", 6, 7, 13, 7, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.healRate));
    for (std::uint32_t seed : {5u, 999u, 31337u}) {
      ActorWorld w;
      TestActor& actor = w.actor();
      ActorWorld::setMaximum(actor, Derived::healRate, c.healRate);
      ActorWorld::setMaximum(actor, Derived::maxHitPoints, 100);
      actor.status.hitPoints = 1;
      w.world().random.setSeed(seed);
      Random reference(seed);
      const float drawn =
          reference.gaussian(static_cast<float>(c.wantLow), static_cast<float>(c.wantHigh), 4.0f);
      const std::int32_t expected = std::clamp(static_cast<std::int32_t>(drawn), c.wantLow, c.wantHigh);
      const std::int32_t before = actor.status.get(c.name);
      EXPECT_EQ(actor.applyStatusChange(c.low, c.high, c.name), expected);
      EXPECT_EQ(actor.status.get(c.name), before + expected);
    }
  }
}

// A heal from an entity file too large for an int, or grown past one by a
// great heal rate, heals to the maximum: it wrapped round to a wound that
// killed, or the heal rate's bonus wrapped to none.
TEST(ActorObject, AHealNoIntHoldsHealsToTheMaximum) {
  constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int32_t healRate, amount, applied;
  } cases[] = {
      {3, 2000000000, top},
      {300000000, 10, 300000009},
      {1, top, top},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.healRate) + " " + std::to_string(c.amount));
    ActorWorld w;
    TestActor& actor = w.actor();
    ActorWorld::setMaximum(actor, Derived::healRate, c.healRate);
    ActorWorld::setMaximum(actor, Derived::maxHitPoints, 100);
    actor.status.hitPoints = 1;
    EXPECT_EQ(actor.applyStatusChange(c.amount, c.amount, "hitPoints"), c.applied);
    EXPECT_EQ(actor.status.hitPoints, 100);
    EXPECT_TRUE(actor.isAlive());
  }
}

TEST(ActorObject, OverrideItemsReplaceTheSlotsUnlessASavedGameLoads) {
  rules_test::GameDataScope tables;
  for (bool saved : {false, true}) {
    SCOPED_TRACE(saved);
    ActorWorld w;
    w.writeUnarmedWeapons();
    TestActor& actor = w.actor();
    Collectable* held[Actor::handSlotCount];
    Collectable* overrides[Actor::handSlotCount];
    for (int i = 0; i < Actor::handSlotCount; ++i) {
      held[i] = &w.item("held");
      overrides[i] = &w.item("override");
      actor.handSlots[i] = Actor::HandSlot{held[i]->handle, overrides[i]->handle, i != 1};
    }
    loadingSavedGame = saved;
    actor.postLoad();
    loadingSavedGame = false;
    for (int i = 0; i < Actor::handSlotCount; ++i) {
      SCOPED_TRACE(i);
      const bool replaced = !saved && i != 1;
      EXPECT_EQ(actor.handSlots[i].item, replaced ? overrides[i]->handle : held[i]->handle);
      EXPECT_EQ(held[i]->pendingRemoval, replaced ? 1 : 0);
      EXPECT_EQ(overrides[i]->pendingRemoval, 0);
    }
  }
}

TEST(ActorObject, ASlotItemThatIsNoItemIsReportedAndDestroyed) {
  rules_test::GameDataScope tables;
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.displayName = "Kez";
  Entity* stone = Entity::classType.create(true);
  actor.handSlots[1].item = stone->handle;
  ReportCapture warnings;
  actor.postLoad();
  EXPECT_TRUE(actor.handSlots[1].item.isNull());
  EXPECT_EQ(stone->pendingRemoval, 1);
  bool reported = false;
  for (const std::string& text : warnings.texts())
    reported |= text.find("Actor: Kez: invalid slot item") != std::string::npos;
  EXPECT_TRUE(reported);
}

TEST(ActorObject, ItOwnsItsInventoryEquipmentSneakMarkerUnarmedAttacksAndEffects) {
  ActorWorld w;
  TestActor& actor = w.actor();
  const auto make = [] { return Entity::classType.create(true)->handle; };
  std::vector<EntityHandle> expected = {actor.inventory};
  for (Actor::HandSlot& slot : actor.handSlots) {
    slot.overrideItem = make();
    slot.item = make();
    expected.push_back(slot.overrideItem);
    expected.push_back(slot.item);
  }
  actor.sneakLink = make();
  actor.unarmedSlot1 = make();
  actor.unarmedSlot2 = make();
  expected.insert(expected.end(), {actor.sneakLink, actor.unarmedSlot1, actor.unarmedSlot2});
  for (int i = 0; i < 2; ++i) {
    actor.effectLinks.push_back(make());
    expected.push_back(actor.effectLinks.back());
  }
  EntityHandleList owned;
  actor.getOwnedEntities(owned);
  EXPECT_EQ(std::vector<EntityHandle>(owned.begin(), owned.end()), expected);

  // Destroyed, it takes all of them along, and its brain.
  const EntityHandle brain = actor.attached;
  actor.destroy();
  for (EntityHandle handle : expected) EXPECT_FALSE(handle.isValid());
  EXPECT_FALSE(brain.isValid());
}

TEST(ActorObject, AliveWithHitPointsNotMadeDeadAndNotInTheDeathPosture) {
  ActorWorld w;
  TestActor& actor = w.actor();
  EXPECT_TRUE(actor.isAlive());
  actor.status.hitPoints = 1;
  EXPECT_TRUE(actor.isAlive());
  actor.status.hitPoints = 0;
  EXPECT_FALSE(actor.isAlive());
  EXPECT_TRUE(actor.isDead());
  actor.status.hitPoints = 5;
  actor.makeDead = 1;
  EXPECT_FALSE(actor.isAlive());
  actor.makeDead = 0;
  actor.posture = "Death";
  EXPECT_FALSE(actor.isAlive());
}

TEST(ActorObject, SoundSetsComeFromTheRaceTable) {
  rules_test::GameDataScope data;
  ASSERT_TRUE(data.created);
  struct Case {
    const char* race;
    std::int32_t sex;
    const char* soundSet;
    const char* category;
  };
  const Case cases[] = {
      {"KEZ", 0, "NormalMale", "Human"},
      {"KEZ", 1, "NormalFemale", "Human"},
      {"KEZScribe", 2, "LightThing", "Human"},
      {"TribalLarge", 0, "HeavyMale", "Human"},
      {"Dog", 0, "Dog", "Critter"},
      {"Tank", 0, "Tank", "Tank"},
      {"Wasp", 1, "Wasp", "Critter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.race);
    ActorWorld w;
    TestActor& actor = w.actor();
    actor.itemType = c.race;
    actor.attributes.base.traits[Traits::sex] = c.sex;
    actor.attributes.changeRace(c.race, false);
    EXPECT_EQ(actor.soundSetName(), c.soundSet);
    EXPECT_EQ(actor.soundCategory(), c.category);
  }
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.attributes.effective.traits[Traits::race] = -1;
  EXPECT_EQ(actor.soundSetName(), "");
  EXPECT_EQ(actor.soundCategory(), "");
}

TEST(ActorObject, PerkConditionsFollowHitPointsAndAnUnarmedHand) {
  rules_test::GameDataScope tables;
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.attributes.base.perks[Perks::adrenalineRush] = 1;
  actor.attributes.base.perks[Perks::dieHard] = 1;
  actor.attributes.base.perks[Perks::hthEvade] = 1;
  ActorWorld::setMaximum(actor, Derived::maxHitPoints, 40);
  const std::pair<std::int32_t, std::int32_t> cases[] = {{40, 0}, {20, 0}, {19, 1}, {8, 1}, {7, 3}};
  for (const auto& [hitPoints, bits] : cases) {
    SCOPED_TRACE(hitPoints);
    actor.status.hitPoints = hitPoints;
    actor.updatePerkConditions();
    EXPECT_EQ(actor.perkConditions, bits);
    EXPECT_EQ(actor.attributes.base.oTraits[OTraits::doAdrenalineRush], (bits & 1) != 0);
    EXPECT_EQ(actor.attributes.base.oTraits[OTraits::doDieHard], (bits & 2) != 0);
  }
  Weapon& fists = w.weapon("Unarmed", 1.0f);
  fists.unarmed = true;
  actor.unarmedSlot1 = fists.handle;
  actor.updatePerkConditions();
  EXPECT_EQ(actor.perkConditions, 3 | 4);
  EXPECT_TRUE(actor.attributes.base.oTraits[OTraits::doHthEvade]);
}

// A character file may give a maximum of hit points in the hundreds of
// millions, or at the top of the int range: half and a fifth of it are
// still the thresholds, max x 50 / 100 and max x 20 / 100.
TEST(ActorObject, PerkConditionsTakeAnyMaximumOfHitPoints) {
  rules_test::GameDataScope tables;
  const struct {
    std::int32_t maximum;
    std::int32_t hitPoints;
    std::int32_t bits;
  } cases[] = {
      {100000000, 50000000, 0},  {100000000, 49999999, 1},   {100000000, 20000000, 1},
      {100000000, 19999999, 3},  {INT32_MAX, 1073741823, 0}, {INT32_MAX, 1073741822, 1},
      {INT32_MAX, 429496729, 1}, {INT32_MAX, 429496728, 3},
  };
  ActorWorld w;
  TestActor& actor = w.actor();
  actor.attributes.base.perks[Perks::adrenalineRush] = 1;
  actor.attributes.base.perks[Perks::dieHard] = 1;
  actor.attributes.recompute();
  // What the stats add to the base layer's maximum.
  const std::int64_t added = std::int64_t{actor.attributes.effective.derived[Derived::maxHitPoints]} -
                             actor.attributes.base.derived[Derived::maxHitPoints];
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maximum << " " << c.hitPoints);
    actor.attributes.base.derived[Derived::maxHitPoints] = static_cast<std::int32_t>(c.maximum - added);
    actor.attributes.recompute();
    ASSERT_EQ(actor.attributes.effective.derived[Derived::maxHitPoints], c.maximum);
    actor.status.hitPoints = c.hitPoints;
    actor.updatePerkConditions();
    EXPECT_EQ(actor.perkConditions, c.bits);
  }
}

// A saved game keeps the perk switches of the base layer; once loaded they
// follow the hit points as before: a character saved near death and healed
// after the load loses the toughness it had only while near death.
TEST(ActorObject, PerkSwitchesSavedOnFollowTheHitPointsAfterALoad) {
  rules_test::GameDataScope tables;
  for (bool saved : {false, true}) {
    SCOPED_TRACE(saved);
    ActorWorld w;
    w.writeUnarmedWeapons();
    TestActor& actor = w.actor();
    actor.attributes.base.perks[Perks::dieHard] = 1;
    ActorWorld::setMaximum(actor, Derived::maxHitPoints, 40);
    const std::int32_t resist = actor.attributes.effective.derived[Derived::normalResist];
    actor.status.hitPoints = 5;
    actor.updatePerkConditions();
    ASSERT_EQ(actor.attributes.effective.derived[Derived::normalResist], resist + 10);

    // What a load leaves: the switches as the file holds them.
    loadingSavedGame = saved;
    actor.postLoad();
    loadingSavedGame = false;
    EXPECT_EQ(actor.perkConditions, 2);
    EXPECT_EQ(actor.attributes.effective.derived[Derived::normalResist], resist + 10);

    actor.status.hitPoints = 40;
    actor.updatePerkConditions();
    EXPECT_EQ(actor.perkConditions, 0);
    EXPECT_FALSE(actor.attributes.base.oTraits[OTraits::doDieHard]);
    EXPECT_EQ(actor.attributes.effective.derived[Derived::normalResist], resist);
  }
}

// The switches change only with the hit points, so a character may carry
// one that its state no longer asks for, until its next hit: a draught
// raising its maximum, a perk taken near death. A saved game loads them as
// they stood, and the game goes on as the one that was never saved.
TEST(ActorObject, ASavedGameLoadsThePerkSwitchesAsThePlayLeftThem) {
  rules_test::GameDataScope tables;
  struct Case {
    const char* what;
    std::function<void(TestActor&)> change;
  };
  const Case cases[] = {
      {"a draught raising the maximum",
       [](TestActor& actor) {
         Attributes draught;
         draught.derived[Derived::maxHitPoints] = 10;
         actor.applyModifiers(draught);
       }},
      {"die hard taken near death",
       [](TestActor& actor) {
         actor.attributes.base.perks[Perks::dieHard] = 0;
         actor.attributes.recompute();
         actor.status.hitPoints = 7;
         actor.updatePerkConditions();
         actor.attributes.base.addPerk(Perks::dieHard);
         actor.attributes.recompute();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActorWorld w;
    w.writeUnarmedWeapons();
    TestActor& played = w.actor();
    // As the mission brought it onto the map.
    played.postLoad();
    played.attributes.base.perks[Perks::dieHard] = 1;
    ActorWorld::setMaximum(played, Derived::maxHitPoints, 40);
    // Not below a fifth of 40, but below a fifth of 50.
    played.status.hitPoints = 9;
    played.updatePerkConditions();
    c.change(played);
    const std::int32_t switches = played.perkConditions;

    const SavedGameScope form(true);
    TestActor& loaded = w.actor();
    ASSERT_TRUE(item_test::readTagged(loaded, item_test::taggedBytes(played)));
    loadingSavedGame = true;
    loaded.postLoad();
    loadingSavedGame = false;
    EXPECT_EQ(loaded.perkConditions, switches);
    EXPECT_TRUE(loaded.attributes.effective == played.attributes.effective);

    // The next hit works them out in both alike.
    for (TestActor* actor : {&played, &loaded}) {
      actor->status.hitPoints = 3;
      actor->updatePerkConditions();
    }
    EXPECT_EQ(loaded.perkConditions, 2);
    EXPECT_EQ(played.perkConditions, 2);
    EXPECT_TRUE(loaded.attributes.effective == played.attributes.effective);
  }
}

TEST(ActorObject, APercentRollIsTheMarginCappedAt95LessARollOfTheGenerator) {
  rules_test::GameDataScope tables;
  ActorWorld w;
  TestActor& actor = w.actor();
  for (std::uint32_t seed : {3u, 4u, 5u}) {
    for (const auto& [a, b] : {std::pair{150, 20}, std::pair{60, 40}, std::pair{10, 30}}) {
      w.world().random.setSeed(seed);
      std::uint32_t x = seed;
      const std::int32_t roll =
          static_cast<std::int32_t>(static_cast<float>(rawDraw(x)) * 0.000030518f * 100.0f);
      EXPECT_EQ(actor.rollPercent(a, b), std::min(a - b, 95) - roll);
    }
  }
}

}  // namespace

// A damaged file may link an actor to itself, or two actors to each other,
// through "Attached". An actor is no brain: what the actor passes on to its
// brain answers as for an actor without one, and ends.
TEST(ActorObject, AnActorLinkedToAnActorInPlaceOfABrainHasNoBrain) {
  for (bool pair : {false, true}) {
    SCOPED_TRACE(pair);
    ActorWorld w;
    TestActor& actor = w.actor();
    TestActor& other = TestActor::make();
    actor.attached.get()->destroy();
    other.attached.get()->destroy();
    actor.attached = pair ? other.handle : actor.handle;
    other.attached = pair ? actor.handle : other.handle;
    actor.setNature("Looter");
    EXPECT_EQ(actor.getNature(), String());
    EXPECT_FALSE(actor.isSleeping());
    EXPECT_FALSE(actor.isIncapacitated());
    EXPECT_FALSE(actor.isAIControlled());
    EXPECT_FALSE(actor.wantsToAct());
    EXPECT_FALSE(actor.hasStrongDesire());
    DesireList desires;
    actor.getDesireList(desires);
    EXPECT_TRUE(desires.empty());
  }
}

// A real brain still answers for its actor.
TEST(ActorObject, TheBrainAnswersForItsActor) {
  ActorWorld w;
  TestActor& actor = w.actor();
  Entity* brain = actor.attached.get();
  brain->setSleeping(true);
  actor.setNature("Looter");
  EXPECT_TRUE(actor.isSleeping());
  EXPECT_TRUE(actor.isAIControlled());
  EXPECT_EQ(brain->getNature(), String("Looter"));
  EXPECT_EQ(actor.getNature(), String("Looter"));
}

// A saved game or mission that lists an item in a hand, a hand's override
// or the pack and also as lying on the map: once loaded, the item is only
// where the actor keeps it, and nobody can pick it up from the map.
TEST(ActorObject, AHeldItemIsNotOnTheMapOnceLoaded) {
  rules_test::GameDataScope tables;
  for (bool saved : {true, false}) {
    SCOPED_TRACE(saved);
    ActorWorld w;
    w.writeUnarmedWeapons();
    TestActor& actor = w.actor();
    TestActor& other = w.actor(Vec3{11.0f, 0.0f, 10.0f}, 2);
    Collectable& inHand = w.item("in hand");
    Collectable& spare = w.item("override");
    Collectable& inPack = w.item("in pack");
    EntityHandle packed;
    ASSERT_EQ(actor.addItem(inPack.handle, packed, 1, true).flags, 0);
    // The pack's copy lies on the map as well.
    packed.get()->position = actor.position;
    packed.get()->updateMapPosition();
    actor.handSlots[Actor::hand1Slot].item = inHand.handle;
    actor.handSlots[Actor::hand2Slot].overrideItem = spare.handle;
    for (EntityHandle item : {inHand.handle, spare.handle, packed}) ASSERT_TRUE(item.get()->isOnMap());
    loadingSavedGame = saved;
    actor.postLoad();
    loadingSavedGame = false;
    for (EntityHandle item : {inHand.handle, spare.handle, packed}) {
      EntityHandle taken;
      EXPECT_FALSE(item.get()->isOnMap());
      EXPECT_EQ(other.pickUpItem(item, taken, 1, true).flags, ActionResult::BadItem);
    }
    EXPECT_EQ(actor.handSlots[Actor::hand1Slot].item, inHand.handle);
    EXPECT_TRUE(actor.containsItem(packed));
    EXPECT_TRUE(other.getItems().empty());
  }
}
