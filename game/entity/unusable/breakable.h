#pragma once
// A world object with hit points and resistances of its own, like an
// actor's: barrels, crates, machinery. Weapons, blasts and traps damage it;
// when its hit points are gone it plays "Death", lies flat and no longer
// blocks, and with a damage radius it goes off in a blast that damages
// every exposed living entity around it.

#include <cstdint>

#include "engine/math/saturating.h"
#include "game/core/actor_status.h"
#include "game/core/attributes.h"
#include "game/entity/entity.h"

class Breakable : public Entity {
 public:
  class ClassTypeBreakable : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Breakable"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeBreakable classType;

  Breakable();

  ClassType& getClassType() override { return classType; }
  // The Entity defaults, the item type "Object" with its race, the fields'
  // defaults, and drawn without a sight test.
  void initDefaults() override;
  void stream(EntityStream& stream) override;
  // A breakable that broke before it was saved comes back broken, at the
  // end of its breaking: every read sets the sprite anew, which shows
  // "default" at full height.
  void postLoad() override;
  // Only the sprite stepper.
  void think() override { stepSequence(); }
  bool isBreakable() override { return true; }
  bool isAlive() override { return status.hitPoints > 0; }
  // Loses the message's damage and shows it; the hit that ends it breaks it.
  void takeDamage(CombatMessage& message) override;
  const Attributes& getAttributes() override { return attributes; }
  const ActorStatus& getActorStatus() override { return status; }
  std::int32_t getMinDamage(EntityHandle) override { return minDamage; }
  std::int32_t getMaxDamage(EntityHandle) override { return maxDamage; }
  float getDamageRadius() override { return damageRadius; }
  String getDamageBaseType() override { return damageBaseType; }
  String getDamageSpecialType() override { return damageSpecialType; }
  String getAmmoVariant() override { return ammoVariant; }
  std::int32_t getAverageDamage() override { return halfSum(minDamage, maxDamage); }
  // "Deaths", "Alive" and "Attribute" (an ActorStatus value, or the
  // percentage of full health for "hitPoints"); any other is reported.
  std::int32_t quantity(const QuantityType& type, const Zone& zone) override;

  // Breaks it once its hit points are gone: "Death", flattened, then the
  // blast when the damage radius is above 0.
  virtual void die();

  // ---- Fields.
  Attributes attributes;
  ActorStatus status;
  std::int32_t minDamage = 0;
  std::int32_t maxDamage = 0;
  String damageBaseType = "normal";
  String damageSpecialType = "normal";
  String ammoVariant = "None";
  // World units; 0 or less: no blast.
  float damageRadius = 0.0f;

 protected:
  // Lies flat where it stands: no height left, its box offset moved back by
  // half its ground extents, and transient (searches pass over it).
  void flatten();
  // Damages every exposed living entity within the damage radius.
  void blast();
  bool zoneHolds(const Zone& zone);
  // Starts the sequence that shows a state ("Death", "off"). A sprite
  // without it goes on showing what it showed (a broken crate still looks
  // whole): the entity reports it, once for each name.
  bool showSequence(const String& name);
  // Shows one that comes onto the map broken (read back from a saved game,
  // or placed broken by its mission) as its breaking left it: played from
  // its start, the breaking would be seen again as the mission began and
  // at every load.
  void showBrokenAsLeft();

 private:
  // The sprite lacks the sequence: told once for each name.
  void reportMissingSequence(const String& name);
};
