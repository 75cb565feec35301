#pragma once
// Fixtures of the actor's tests: a World made current with a map and a data
// tree whose character sprite ("sprites/characters/TribalMale.spr", where
// the sprite-set rules look for a male of the race "KEZ") has the
// sequences the test names; an actor whose placement tests, sneak check and
// moves the test controls and records (or whose own sneak test runs); a container; items; a listener of
// what the players are told; and the language's reason texts.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "common/language.h"
#include "engine/map/map_manager.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_animation.h"
#include "game/core/combat_text.h"
#include "game/entity/actor/actor.h"
#include "game/entity/collectable/collectable.h"
#include "game/entity/collectable/inventory.h"
#include "game/entity/collectable/weapon.h"
#include "game/world/frame_source.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/game/core/gender_words.h"
#include "tests/game/core/rules_fixture.h"
#include "tests/game/entity/unarmed_weapons.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/entity_fixtures.h"
#include "tests/support/map_data_tree.h"
#include "tests/support/sprite_parts.h"

// Strings print as their text in the tests' messages.
inline std::ostream& operator<<(std::ostream& out, const String& text) {
  return out << '"' << text.text() << '"';
}

namespace actor_test {

// A sequence of the test sprite: its name and its step script (frames of
// an animation of three steps, and the player's commands).
struct SequenceLayout {
  std::string name;
  std::vector<std::int16_t> steps = {0, 1};
};

// The names the actor plays in the tests, two frames each.
inline std::vector<SequenceLayout> standardSequences() {
  std::vector<SequenceLayout> layouts;
  for (const char* name : {"default",
                           "Stand",
                           "Crouch",
                           "Prone",
                           "StandBreathe",
                           "CrouchBreathe",
                           "ProneBreathe",
                           "StandFidget",
                           "StandCrouch",
                           "CrouchStand",
                           "CrouchProne",
                           "ProneCrouch",
                           "StandWalk",
                           "StandRun",
                           "CrouchWalk",
                           "ProneWalk",
                           "StandPickup",
                           "StandMagichigh",
                           "StandMagiclow",
                           "StandFallback",
                           "StandFallforward",
                           "StandFallenback",
                           "StandFallenforward",
                           "StandGetupback",
                           "StandGetupforward",
                           "StandAttack",
                           "Death"})
    layouts.push_back({name});
  return layouts;
}

// The sprite file of the given sequences: a 2 x 8 x 2 box, one animation
// of three steps in eight directions.
inline std::string characterSpriteBytes(const std::vector<SequenceLayout>& layouts) {
  Sprite sprite("sprites/characters/TribalMale.spr");
  sprite.sizeX = 2;
  sprite.sizeY = 8;
  sprite.sizeZ = 2;
  sprite.originX = 16;
  sprite.originY = 60;
  sprite.animations = {sprite_parts::blankAnimation(3, 8, 32, 64)};
  for (const SequenceLayout& layout : layouts)
    sprite.infos.push_back(sprite_parts::record(layout.name.c_str(), 0, layout.steps));
  return map_data::spriteFileBytes(sprite);
}

// What the players are told: entity log lines and texts, and world lines.
class Listener : public WorldHandler {
 public:
  void onEntityMessage(EntityHandle, std::int32_t, const String& text, std::uint8_t, std::uint32_t) override {
    lines.emplace_back(text.text());
  }
  bool onEntitySpeech(EntityHandle, const String& text, std::uint32_t) override {
    worldLines.emplace_back(text.text());
    return true;
  }
  void onLoot(EntityHandle actor, EntityHandle container) override { loots.emplace_back(actor, container); }

  std::vector<std::string> lines;
  std::vector<std::string> worldLines;
  std::vector<std::pair<EntityHandle, EntityHandle>> loots;
};

using ::GenderWords;

// The reason texts of the keys the tests look for: "log_<key>" is the key
// itself, so a log line names what was reported, filled with the gender
// words.
class ReasonTexts {
 public:
  ReasonTexts() {
    std::string text;
    for (const char* key : {"doesNothing",         "badItem",        "badAP",        "cannotDoThat",
                            "invalidTarget",       "badReachRange",  "outOfRange",   "overwatchEnabled",
                            "overwatchRequiresAP", "sneakRevealed",  "badCount",     "encumbered",
                            "encumberedNot",       "invalidSlot",    "cannotRemove", "sneakFailed",
                            "stealCaught",         "trapFound",      "trapBooby",    "brokenItem",
                            "leftArmBroken",       "rightArmBroken", "legBroken"})
      text += std::string("log_") + key + " = \"" + key + "\"\n";
    language.reasonTable.clear();
    language.reasonTable.parse(text.c_str(), text.size(), "test");
    forgetGenderWords();
  }
  ~ReasonTexts() {
    language.reasonTable.clear();
    forgetGenderWords();
  }
  ReasonTexts(const ReasonTexts&) = delete;
  ReasonTexts& operator=(const ReasonTexts&) = delete;

 private:
  GenderWords genderWords_;
};

// An actor whose placement tests answer `fits` (the standing box also
// `standFits`, as under a low roof), whose sneak check fails
// while `sneakFails`, whose inventory refuses while `refuseItems`, and
// which records its move orders and sneak checks.
class TestActor : public Actor {
 public:
  static TestActor& make() { return *static_cast<TestActor*>(finishCreate(new TestActor, true)); }

  bool fitsStandingAt(const Vec3&, bool) override { return fits && standFits; }
  bool fitsCrouchingAt(const Vec3&, bool) override { return fits; }
  bool fitsProneAt(const Vec3&, bool) override { return fits; }
  void moveTo(const Vec3& goal, bool run, float tolerance, float effort, std::int32_t) override {
    moves.push_back(Move{goal, run, tolerance, effort});
  }
  ActionResult sneakCheck(const Command& command) override {
    if (realSneakCheck) return Actor::sneakCheck(command);
    sneakChecks.push_back(command.opcode);
    ActionResult result;
    result.flags = sneakFails ? 0x001 : 0;
    if (sneakFails) result.key = "sneakFailed";
    return result;
  }
  ActionResult addItem(EntityHandle item, EntityHandle& out, std::int32_t count, bool flag) override {
    if (refuseItems && !flag) {
      ActionResult refused;
      refused.flags = 0x001;
      refused.key = "cannotDoThat";
      return refused;
    }
    return Actor::addItem(item, out, count, flag);
  }

  struct Move {
    Vec3 goal;
    bool run;
    float tolerance;
    float effort;
  };
  bool fits = true;
  bool standFits = true;
  // The actor's own sneak test instead of the scripted answer.
  bool realSneakCheck = false;
  bool sneakFails = false;
  bool refuseItems = false;
  std::vector<Move> moves;
  std::vector<std::uint8_t> sneakChecks;
};

// Gives the actor another brain (a test double); the one it was made with
// goes.
inline void replaceBrain(Actor& actor, Entity& brain) {
  actor.attached.get()->destroy();
  actor.setAttached(brain.handle);
  brain.setAttached(actor.handle);
}

// A box that holds items in an inventory of its own; while `full` it takes
// nothing more unless the caller skips its limit, as a container over its
// weight limit does.
class Crate : public Entity {
 public:
  static Crate& make(const Vec3& at = Vec3{11.0f, 0.0f, 10.0f}) {
    auto& crate = *static_cast<Crate*>(finishCreate(new Crate, true));
    crate.inventory = Inventory::create()->handle;
    crate.position = at;
    crate.box.x1 = crate.box.x0 + 2;
    crate.box.y1 = crate.box.y0 + 4;
    crate.box.z1 = crate.box.z0 + 2;
    crate.anchor = Vec3{-0.25f, 0.0f, -0.25f};
    crate.updateMapPosition();
    return crate;
  }
  bool isContainer() override { return true; }
  bool isOpen() override { return open; }
  ActionResult addItem(EntityHandle item, EntityHandle& out, std::int32_t count, bool flag) override {
    if (full && !flag) return ActionResult::failure(0x001, "tooHeavy");
    return inventory.get()->addItem(item, out, count, flag);
  }
  ActionResult removeItem(EntityHandle item, EntityHandle& out, std::int32_t count) override {
    return inventory.get()->removeItem(item, out, count);
  }
  ActionResult transferItem(EntityHandle item, EntityHandle& out, std::int32_t count) override {
    if (!containsItem(item)) return ActionResult::failure(ActionResult::BadItem);
    return removeItem(item, out, count);
  }
  bool containsItem(EntityHandle item) override { return inventory.get()->containsItem(item); }
  EntityHandleList getItems() override { return inventory.get()->getItems(); }
  bool acceptsSkill(const String& skill) override { return skill == accepted; }
  void getOwnedEntities(EntityHandleList& owned) override {
    Entity::getOwnedEntities(owned);
    if (inventory.isValid()) owned.push_back(inventory);
  }
  EntityHandle inventory;
  // The skill it takes ("lockpick" for a locked one).
  String accepted;
  bool full = false;
  // Standing open, its contents within reach.
  bool open = true;
};

// An item whose type names the skill it provides.
class SkillProvidingItem : public Collectable {
 public:
  static SkillProvidingItem& make(const char* skill) {
    auto& tool = *static_cast<SkillProvidingItem*>(finishCreate(new SkillProvidingItem, true));
    tool.itemType = skill;
    return tool;
  }
  bool providesSkill(const String& skill) override { return skill == itemType; }
};

// A World current for the test with a 128 x 128 world-unit map and the
// character sprite of the given sequences in its data tree.
class ActorWorld {
 public:
  explicit ActorWorld(const std::vector<SequenceLayout>& layouts = standardSequences()) {
    tree.write("sprites/characters/TribalMale.spr", characterSpriteBytes(layouts));
    MapManager& map = world().mapManager();
    map.setBounds(MapBox{0, 0, 0, 512, 256, 512});
    map.buildGrid();
    map.mapReady = 1;
    // The frame step's clock starts where the World's real time stands.
    now = world().lastRealTime;
    world().worldHandler = &listener;
    world().random.setSeed(1);
  }
  ~ActorWorld() { world().worldHandler = nullptr; }
  ActorWorld(const ActorWorld&) = delete;
  ActorWorld& operator=(const ActorWorld&) = delete;

  World& world() { return scope.world; }

  // A living actor of the player, standing at the point in the sample
  // sprite, with 30 hit points and its action points full at the maximum.
  TestActor& actor(const Vec3& at = Vec3{10.0f, 0.0f, 10.0f}, std::int32_t player = 1,
                   std::int32_t maxActionPoints = 10) {
    TestActor& made = TestActor::make();
    made.playerIndex = player;
    made.position = at;
    made.setSprite(String());
    made.updateMapPosition();
    setMaximum(made, Derived::maxActionPoints, maxActionPoints);
    setMaximum(made, Derived::maxHitPoints, 30);
    made.status.hitPoints = 30;
    made.status.actionPoints = static_cast<float>(maxActionPoints);
    return made;
  }
  // Makes the effective derived value what the test wants, through the
  // base layer, so that it survives the layers' recomputation.
  static void setMaximum(Actor& actor, std::size_t derived, std::int32_t value) {
    actor.attributes.recompute();
    actor.attributes.base.derived[derived] += value - actor.attributes.effective.derived[derived];
    actor.attributes.recompute();
  }
  // An item of a stack of count, lying on the map at the point.
  Collectable& item(const char* name, std::int32_t count = 1, const Vec3& at = Vec3{10.0f, 0.0f, 10.0f}) {
    auto& made = *static_cast<Collectable*>(Collectable::classType.create(true));
    made.displayName = name;
    made.count = count;
    made.position = at;
    made.updateMapPosition();
    return made;
  }
  Weapon& weapon(const char* type, float range) {
    auto& made = *static_cast<Weapon*>(Weapon::classType.create(true));
    made.itemType = type;
    made.modes[0].enabled = true;
    made.modes[0].maximumRange = range;
    return made;
  }
  // The rules fixture's punch and kick files written to the data tree.
  void writeUnarmedWeapons(const std::function<void(Weapon&)>& shape = nullptr) {
    entity_test::writeUnarmedWeapons(tree, shape);
  }
  // Runs ticks through the World's frame step, one a frame; before each
  // tick the frame's commands (onFrame, with the tick about to run) run as
  // the session's client runs them.
  void ticks(int count) {
    for (int i = 0; i < count; ++i) {
      now += 70;
      world().frame(now, &frames, nullptr);
    }
  }

  // The session as the frame step sees it: a frame for every tick.
  class Frames : public FrameClient {
   public:
    Frames() { acceptCommands = 1; }
    bool update() override { return true; }
    bool runFrames() override {
      if (onFrame) onFrame(theWorld->tickCount);
      return true;
    }
    std::function<void(std::int32_t tick)> onFrame;
  };

  map_data::MountedTree tree;
  WorldScope scope;
  Listener listener;
  Frames frames;
  std::int64_t now = 0;
};

// A command of the issuing actor.
inline Command command(const Actor& issuer, CommandType type, std::uint32_t value = 0) {
  Command made;
  made.opcode = static_cast<std::uint8_t>(type);
  made.issuer = issuer.entryIndex;
  made.setValue(value);
  return made;
}

// The issuing actor's order to walk to the point.
inline Command moveCommand(const Actor& issuer, const Vec3& at) {
  Command made = command(issuer, CommandType::Move);
  made.x = at.x;
  made.y = at.y;
  made.z = at.z;
  return made;
}

// The opcodes of the actor's queue, in order.
inline std::vector<CommandType> queued(const Actor& actor) {
  std::vector<CommandType> types;
  for (const QueuedCommand& q : actor.queue) types.push_back(q.command.type());
  return types;
}

}  // namespace actor_test
