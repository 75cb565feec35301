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

// An actor as the items see one: it answers the actor operations that
// items call with the values the test sets, and logs the calls that change
// it ("canEquip", "applyModifiers", "removeModifiers", "addExperience 15",
// "addItem", "removeItem"). It carries an Inventory of its own.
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

  bool isActor() override { return true; }
  bool isAlive() override { return hitPoints > 0; }
  std::int32_t getHitPoints() override { return hitPoints; }
  float getActionPoints() override { return actionPoints; }
  const Attributes& getAttributes() override { return attributes; }
  ActionResult canEquip(EntityHandle) override {
    calls.emplace_back("canEquip");
    return equipAnswer;
  }
  void applyModifiers(const Attributes&) override { calls.emplace_back("applyModifiers"); }
  void removeModifiers(const Attributes&) override { calls.emplace_back("removeModifiers"); }
  bool addExperience(std::int32_t amount) override {
    calls.push_back("addExperience " + std::to_string(amount));
    return false;
  }
  EntityHandle getHandItem(std::int32_t slot) override {
    return slot >= 0 && slot < 3 ? hands[slot] : EntityHandle();
  }
  EntityHandle getActiveItem() override { return hands[activeHand]; }
  bool isEquipped(EntityHandle item) override {
    return item.isValid() && (hands[0] == item || hands[1] == item || hands[2] == item);
  }
  bool holdsItem(EntityHandle item) override { return isEquipped(item); }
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

  // Settable answers.
  std::int32_t hitPoints = 10;
  float actionPoints = 10.0f;
  Attributes attributes;
  ActionResult equipAnswer = ActionResult::success();
  EntityHandle hands[3];
  std::int32_t activeHand = 0;

  EntityHandle inventory;
  std::vector<std::string> calls;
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

}  // namespace item_test
