#pragma once
// The Actor: a character or creature that stands on the map, carries items
// in its hands and takes part in combat. So far the least of it that the
// entity framework and the combat rules use: its class, its three hand
// slots, and plain answers to the operations that combat calls, which the
// tests set. The movement, posture, inventory and attribute upkeep come
// with the actors themselves.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/entity/entity.h"

class Actor : public Entity {
 public:
  class ClassTypeActor : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Actor"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeActor classType;

  // The hands: right, left, and the third slot; each holds an item and the
  // slot's flags.
  static constexpr int handSlotCount = 3;
  struct HandSlot {
    EntityHandle item;
    std::uint32_t flags = 0;
  };

  Actor();

  ClassType& getClassType() override { return classType; }
  bool isActor() override { return true; }
  // Its animation steps on its think clock.
  void think() override { stepSequence(); }
  bool isAlive() override { return alive; }
  bool isDead() override { return !alive; }
  void getOwnedEntities(EntityHandleList& owned) override;
  // Destroys the three slots' items (a stale handle resolves to the null
  // entity) and clears the slots.
  void releaseHandSlots() override;

  // ---- What combat asks of an actor.
  // Keeps the message's damage; the critical effects come with the rules.
  void takeDamage(CombatMessage& message) override;
  // Body locations 0 to 9: "badLocation" outside them, "alreadyDone" for a
  // crippled one; otherwise the location is crippled (code 0).
  ActionResult crippleLocation(std::int32_t location, std::int32_t value) override;
  ActionResult knockOut(std::int32_t extraDamage, bool forced, bool permanent) override;
  // Hand 1 right, 0 left.
  ActionResult dropHandWeapon(std::int32_t hand, std::int32_t value) override;
  // "alreadyDone" while the answer says the weapon cannot be damaged.
  ActionResult damageHandWeapon(std::int32_t hand, std::int32_t extra) override;
  // While alive: stunned until the later of now and the current end, plus
  // the seconds (milliseconds of the World's clock).
  void stun(float seconds) override;
  float getKnockDownChance() override { return knockDownChance; }
  // While it sneaks or is burrowed.
  bool isHidden() override { return sneaking || burrowed; }
  // False when the named value is below the threshold; otherwise one draw
  // of the World's generator in 0..10, true when it does not exceed the
  // value.
  bool skillCheck(const String& name, std::int32_t threshold) override;

  HandSlot handSlots[handSlotCount];

  // The answers combat reads, and what it did; tests set and read them.
  bool alive = true;
  bool sneaking = false;
  bool burrowed = false;
  float knockDownChance = 0.1f;
  bool weaponCannotBeDamaged = false;
  // Values by name for skillCheck (0 when absent).
  std::map<std::string, std::int32_t> skillValues;
  std::uint16_t crippledLocations = 0;
  bool knockedOut = false;
  bool stunned = false;
  std::int64_t stunEnd = 0;
  std::vector<std::int32_t> damageTaken;
  std::vector<std::int32_t> droppedHands;
  std::vector<std::int32_t> damagedHands;
};
