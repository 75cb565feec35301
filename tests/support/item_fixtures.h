#pragma once
// Test support for the carried items, shared by the item tests, their fuzz
// target and their benchmark: the real World made current with a data tree
// as its search path, and items, inventories and actors made in it in code;
// a test item whose loaded rounds, armed state and armour kind the test
// sets; an actor that answers what items ask of an actor with values the
// test sets and logs what items do to it; and item entity files written
// with the engine's own entity-file writer (the one the sample-data maker
// uses).

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "game/core/attributes.h"
#include "game/entity/collectable/collectable.h"
#include "game/entity/collectable/inventory.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/entity_fixtures.h"

namespace item_test {

// A carried item whose loaded rounds (getAmmoCount), armed state (isArmed)
// and armour kind (isArmour) the test sets. They are stored, so that split
// copies and entity files keep them.
class TestItem : public Collectable {
 public:
  class ClassTypeTestItem : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override { return finishCreate(new TestItem, addToWorld); }
    String getName() const override { return "TestItem"; }
    std::uint32_t getFlags() const override { return 0; }
  };
  static inline ClassTypeTestItem classType;

  TestItem() { className = "TestItem"; }
  ClassType& getClassType() override { return classType; }
  void initDefaults() override {
    Collectable::initDefaults();
    rounds = 0;
    armed = false;
    armour = false;
  }
  std::int32_t getAmmoCount() override { return rounds; }
  bool isArmed() override { return armed; }
  bool isArmour() override { return armour; }
  void stream(EntityStream& s) override {
    Collectable::stream(s);
    s.group("TestItem");
    s.intField("TestRounds", rounds, 0, 0);
    s.boolField("TestArmed", armed, false, 0);
    s.boolField("TestArmour", armour, false, 0);
  }

  std::int32_t rounds = 0;
  bool armed = false;
  bool armour = false;
};

// An actor as the items, brains and world objects see one: it answers the
// actor operations they call (under the Entity table's names) with values
// the test sets, and logs the calls that ask it to do something, one text
// each: the operation's name, then its telling argument where it has one
// ("moveTo", "setSequence Magic", "addExperience 15", "kill Explode").
// It carries an Inventory of its own.
class RulesActor : public Entity {
 public:
  class ClassTypeRulesActor : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override { return finishCreate(new RulesActor, addToWorld); }
    String getName() const override { return "TestRulesActor"; }
    std::uint32_t getFlags() const override { return EntityClassFlags::Placeable; }
  };
  static inline ClassTypeRulesActor classType;

  RulesActor() { className = "TestRulesActor"; }
  ClassType& getClassType() override { return classType; }
  void onCreated() override { inventory = Inventory::create()->handle; }
  void stream(EntityStream& s) override {
    Entity::stream(s);
    s.group("RulesActor");
    s.entityField("Inventory", inventory, true);
  }
  void getOwnedEntities(EntityHandleList& owned) override {
    Entity::getOwnedEntities(owned);
    if (inventory.isValid()) owned.push_back(inventory);
  }

  // ---- State tests.
  bool isActor() override { return true; }
  bool isTurret() override { return turret; }
  bool isActivated() override { return activated; }
  bool isAIControlled() override { return aiControlled; }
  bool isAlive() override { return hitPoints > 0; }
  bool canTakeTurn() override { return hasTurn; }
  bool canAct() override { return mayAct; }
  bool hasPath() override { return pathing; }
  bool isIdleAction() override { return idle; }
  bool isMoving() override { return walking; }
  String getCurrentAction() override { return action; }
  bool isStanding() override { return posture == "Stand"; }
  bool isCrouching() override { return posture == "Crouch"; }
  bool isProne() override { return posture == "Prone"; }
  bool isFallen() override { return fallen; }
  bool isUnconscious() override { return unconscious; }
  bool isHidden() override { return hidden; }
  bool isOverdosed() override { return overdosed; }
  String getGenderName() override { return gender; }
  String getRace() override { return race; }
  std::int32_t getHitPoints() override { return hitPoints; }
  float getWoundLevel() override { return woundLevel; }
  Vec3 getAttackDirection() override { return attackDirection; }
  bool skillCheck(const String& stat, std::int32_t minimum) override {
    calls.push_back("skillCheck " + std::string(stat.text()) + " " + std::to_string(minimum));
    return skillCheckAnswer;
  }

  // ---- Action points and turns.
  float getActionPoints() override { return actionPoints; }
  float getActionPointFraction() override { return actionPoints / 10.0f; }
  void resetActionPoints(bool refill) override {
    calls.push_back(refill ? "resetActionPoints 1" : "resetActionPoints 0");
  }
  void refundActionPoints(float delta) override {
    calls.emplace_back("refundActionPoints");
    actionPoints += delta;
  }
  void setOverwatch(bool on) override { overwatch = on; }
  bool isOnOverwatch() override { return overwatch; }
  void onTurnEnd() override { calls.emplace_back("onTurnEnd"); }
  void setMemberFlag(bool on) override { holdTurn = on; }

  // ---- Movement and posture.
  void moveTo(const Vec3& goal, bool, float, float, std::int32_t) override {
    calls.emplace_back("moveTo");
    moveGoals.push_back(goal);
  }
  void stopActions(bool clearAction) override {
    calls.push_back(clearAction ? "stopActions 1" : "stopActions 0");
  }
  bool fitsStandingAt(const Vec3&, bool) override { return fits; }
  bool fitsCrouchingAt(const Vec3&, bool) override { return fits; }
  bool fitsProneAt(const Vec3&, bool) override { return fits; }
  ActionResult checkReach(EntityHandle) override { return reachAnswer; }
  Vec3 getGuardPoint() override { return guardPoint; }
  void setGuardPoint(const Vec3& point) override { guardPoint = point; }
  std::int32_t getWaypointIndex() override { return waypointIndex; }
  void setWaypointIndex(std::int32_t index) override { waypointIndex = index; }
  void setStandPosture(bool) override { calls.emplace_back("setStandPosture"); }
  void setPronePosture(bool) override { calls.emplace_back("setPronePosture"); }
  void setSequence(const String& name, const String&) override {
    calls.push_back("setSequence " + std::string(name.text()));
  }

  // ---- Items.
  EntityHandle getHandItem(std::int32_t slot) override {
    return slot >= 0 && slot < 3 ? hands[slot] : EntityHandle();
  }
  EntityHandle getActiveItem() override { return hands[activeHand]; }
  EntityHandle getOffHandItem() override { return hands[1 - activeHand]; }
  bool isHand2Active() override { return activeHand == 1; }
  bool isHand1Active() override { return activeHand == 0; }
  void swapActiveHand() override { activeHand = 1 - activeHand; }
  bool isEquipped(EntityHandle item) override {
    return item.isValid() && (hands[0] == item || hands[1] == item || hands[2] == item);
  }
  bool holdsItem(EntityHandle item) override { return isEquipped(item); }
  bool holdsItemTagged(const String& tag) override {
    if (tag.isEmpty()) return false;
    for (EntityHandle& item : hands)
      if (item.isValid() && item.get()->getTagName() == tag) return true;
    return false;
  }
  ActionResult canEquip(EntityHandle) override {
    calls.emplace_back("canEquip");
    return equipAnswer;
  }
  EntityHandle getInventoryHandle() override { return inventory; }
  EntityHandleList getItems() override { return inventory.get()->getItems(); }
  ActionResult addItem(EntityHandle item, EntityHandle& out, std::int32_t count, bool flag) override {
    calls.emplace_back("addItem");
    return inventory.get()->addItem(item, out, count, flag);
  }
  ActionResult removeItem(EntityHandle item, EntityHandle& out, std::int32_t count) override {
    calls.emplace_back("removeItem");
    return inventory.get()->removeItem(item, out, count);
  }
  bool containsItem(EntityHandle item) override { return inventory.get()->containsItem(item); }
  bool findItemTagged(const String& tag) override { return inventory.get()->findItemTagged(tag); }
  ActionResult useItemOn(EntityHandle, EntityHandle, bool) override {
    calls.emplace_back("useItemOn");
    return ActionResult::success();
  }

  // ---- Attributes and status.
  const Attributes& getAttributes() override { return attributes; }
  const Attributes& getBaseAttributes() override { return attributes; }
  void setAttributes(const Attributes& record) override {
    calls.emplace_back("setAttributes");
    attributes = record;
  }
  void applyModifiers(const Attributes&) override { calls.emplace_back("applyModifiers"); }
  void removeModifiers(const Attributes&) override { calls.emplace_back("removeModifiers"); }
  void applyConsumable(const ActorStatus&) override { calls.emplace_back("applyConsumable"); }
  std::int32_t applyStatusChange(std::int32_t, std::int32_t, const String& field) override {
    calls.push_back("applyStatusChange " + std::string(field.text()));
    return 0;
  }
  void addRadiation(float amount) override {
    calls.push_back("addRadiation " + std::to_string(amount));
  }
  void addPoison(float amount) override { calls.push_back("addPoison " + std::to_string(amount)); }
  void addOverdose(float amount) override { calls.push_back("addOverdose " + std::to_string(amount)); }
  void addTimedEffect(EntityHandle) override { calls.emplace_back("addTimedEffect"); }
  void removeTimedEffect(EntityHandle) override { calls.emplace_back("removeTimedEffect"); }
  bool addExperience(std::int32_t amount) override {
    calls.push_back("addExperience " + std::to_string(amount));
    return false;
  }

  // ---- Combat and commands.
  LineOfFireResult attack(EntityHandle, const String&, bool) override {
    calls.emplace_back("attack");
    return attackAnswer;
  }
  void takeDamage(CombatMessage&) override { calls.emplace_back("takeDamage"); }
  void kill(const String& how) override {
    calls.push_back("kill " + std::string(how.text()));
    hitPoints = 0;
  }
  void playSound(std::int32_t code) override { calls.push_back("playSound " + std::to_string(code)); }
  void doAction(const Command&) override { calls.emplace_back("doAction"); }

  // Settable answers.
  bool turret = false;
  bool activated = false;
  bool aiControlled = false;
  bool hasTurn = true;
  bool mayAct = true;
  bool pathing = false;
  bool idle = true;
  bool walking = false;
  String action = "Breathe";
  String posture = "Stand";
  bool fallen = false;
  bool unconscious = false;
  bool hidden = false;
  bool overdosed = false;
  String gender = "Male";
  String race = "KEZ";
  std::int32_t hitPoints = 10;
  float woundLevel = 0.0f;
  Vec3 attackDirection{};
  bool skillCheckAnswer = false;
  float actionPoints = 10.0f;
  bool overwatch = false;
  bool holdTurn = false;
  bool fits = true;
  ActionResult reachAnswer = ActionResult::success();
  Vec3 guardPoint{};
  std::int32_t waypointIndex = -1;
  Attributes attributes;
  ActionResult equipAnswer = ActionResult::success();
  LineOfFireResult attackAnswer;
  EntityHandle hands[3];
  std::int32_t activeHand = 0;

  EntityHandle inventory;
  // What the actor was asked to do, in order.
  std::vector<std::string> calls;
  std::vector<Vec3> moveGoals;
};

inline const ClassRegistration testItemRegistration(TestItem::classType);
inline const ClassRegistration rulesActorRegistration(RulesActor::classType);

// The real World, current while alive, with a temporary data folder as the
// search path and the generator seeded; the game counts as started in
// single-player play, as it is when a player carries items.
class ItemWorld {
 public:
  explicit ItemWorld(std::uint32_t seed = 1) {
    world().random.setSeed(seed);
    world().singlePlayer = 1;
  }
  // The items, inventories and actors a test makes lie nowhere on the map.
  ~ItemWorld() { giveBackEntities(world()); }
  ItemWorld(const ItemWorld&) = delete;
  ItemWorld& operator=(const ItemWorld&) = delete;
  World& world() { return scope.world; }

  // A stack of count items of the name, weighing weight each.
  Collectable& item(const char* name, std::int32_t count = 1, float weight = 0.0f) {
    auto& made = *static_cast<Collectable*>(Collectable::classType.create(true));
    made.displayName = name;
    made.count = count;
    made.weight = weight;
    return made;
  }
  TestItem& testItem(const char* name, std::int32_t count = 1) {
    auto& made = *static_cast<TestItem*>(TestItem::classType.create(true));
    made.displayName = name;
    made.count = count;
    return made;
  }
  Inventory& inventory() { return *Inventory::create(); }
  RulesActor& actor() { return *static_cast<RulesActor*>(RulesActor::classType.create(true)); }

  // Writes the entity's file at the path of the data folder with the
  // engine's writer and makes it the entity's EntPath.
  bool writeItemFile(const char* path, Entity& entity) {
    std::error_code ignored;
    std::filesystem::create_directories((tree.root() / path).parent_path(), ignored);
    entity.entPath = path;
    return saveEntityFile(path, entity.handle);
  }

  entity_test::DataTree tree;
  WorldScope scope;
};

// The entity file of the entity, and the entity it reads back as.
inline std::string itemFileBytes(EntityHandle handle) { return entity_test::entityFileBytes(handle); }
inline EntityHandle readItemFile(const std::string& bytes) { return entity_test::readEntityFileBytes(bytes); }

// The tagged record of a record on its own, owned entities inline, and the
// record read from such bytes.
inline std::string taggedBytes(EntityStreamStruct& record) {
  return entity_test::written([&](BOStream& out) { writeEntityFields(record, out, true); });
}
inline bool readTagged(EntityStreamStruct& record, const std::string& bytes) {
  StringFile file(entity_test::fromBytes(bytes));
  BIStream in(true, &file);
  return readEntityFields(record, in, true);
}

// Whether tagged bytes hold a record of the name (a String: its 32-bit
// length, then the characters).
inline bool hasRecord(const std::string& bytes, const std::string& name) {
  std::string key(4, '\0');
  const auto n = static_cast<std::uint32_t>(name.size());
  for (int i = 0; i < 4; ++i) key[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xffu);
  return bytes.find(key + name) != std::string::npos;
}

// How many entities of the World go by the name and are neither being
// destroyed nor waiting for deletion.
inline std::size_t liveNamed(const World& world, const char* name) {
  std::size_t n = 0;
  for (std::size_t i = 1; i < world.entities.size(); ++i) {
    const Entity* e = world.entities[i].entity;
    if (e != world.nullEntity && e->pendingRemoval == 0 && e->destroying == 0 && e->displayName == name) ++n;
  }
  return n;
}

}  // namespace item_test
