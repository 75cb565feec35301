#pragma once
// A trap: a collectable that is laid, armed and set off. Its kind is the
// Entity's Item Type, one of five:
//   "Pressure Mine"  laid on the ground; goes off under an unfriendly
//                    live entity that walks onto it (its think scans);
//   "Timer Mine"     armed by setting its clock; goes off when the World's
//                    millisecond clock passes its detonation time;
//   "Trigger Mine"   laid on the ground with a radio frequency; a trigger
//                    fired on that frequency sets it off;
//   "Item Trap"      laid on an item, container or door; the next user who
//                    fails to notice it sets it off;
//   "Deadboy"        armed while held in a hand; goes off when it leaves
//                    the hand of an owner who is dead.
// Any armed trap also goes off when damage gets through to it, when it is
// switched on (setActivated(true)) and after a critical failure of the
// traps skill. Every random draw comes from the World's generator in a
// fixed order, so that every peer of a network game sees the same blast.

#include <cstdint>

#include "engine/math/saturating.h"
#include "game/core/skill_roll.h"
#include "game/entity/collectable/collectable.h"

struct BlastSettings;

class Trap : public Collectable {
 public:
  class ClassTypeTrap : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Trap"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeTrap classType;

  // The kinds, in the order of the "Trap Type" choice list.
  static const std::vector<String>& trapTypeChoices();

  Trap();

  ClassType& getClassType() override { return classType; }
  // The Collectable defaults, then "Unnamed Trap", a "Pressure Mine", and
  // the trap's own defaults (which differ from the stream's).
  void initDefaults() override;
  // Holder from "Attached" when its own link is gone, a misplaced kind
  // reported, and an armed trap armed again (its think, the trigger-mine
  // list, the item it is laid on).
  void postLoad() override;
  // The pressure-mine scan (trap_encounters.cpp).
  void think() override;
  // The timer: goes off once the clock is strictly past detonation time.
  void gameThink() override;

  String getUseAction() override;
  bool needsUseTarget() override { return !activated && itemType == "Item Trap"; }
  bool hasTimer() override { return !activated && itemType == "Timer Mine"; }
  bool hasFrequency() override { return !activated && itemType == "Trigger Mine"; }
  // It cannot be picked up while it lies armed on the map.
  bool isCollectable() override { return !(isOnMap() && activated); }
  bool isSingleUse() override { return true; }
  bool isUsable() override { return !activated && itemType != "Deadboy"; }
  bool isTrap() override { return true; }
  // Traps are listed with the weapons, armour and ammunition.
  std::int32_t getInventoryCategory() override { return 1; }
  // Laying (user, target): see trap.cpp.
  ActionResult use(EntityHandle user, EntityHandle target) override;
  EntityHandle split(std::int32_t count) override;
  void onEquip(EntityHandle actor, std::int32_t slot) override;
  void onUnequip(EntityHandle actor) override;
  void onAddedToInventory(EntityHandle newHolder) override { holder = newHolder; }
  void onRemovedFromInventory(EntityHandle) override { holder = EntityHandle(); }
  // The laying margin makes a trap harder to hit, spot and disarm. Its
  // sums with the difficulty, and the chances taken of them, are held to
  // the int range: both come from files and may lie at either end of it.
  std::int32_t getTargetDifficulty() override { return addSaturated(difficulty, skillRoll); }
  // Not yet spotted by anyone.
  bool isHidden() override { return trapHidden; }
  // The traps and science skills (trap_encounters.cpp).
  ActionResult applySkill(const String& skill, EntityHandle user, EntityHandle item) override;
  bool acceptsSkill(const String& skill) override {
    return skill == "traps" || (skill == "science" && itemType == "Trigger Mine");
  }
  // Whether the user may lay it on the target (or on the ground): the
  // laying's target and spacing rules without the roll.
  bool canBeUsedBy(EntityHandle user, EntityHandle target) override;
  // An armed trap counts as alive: blasts and scans treat it as a victim.
  bool isAlive() override { return activated; }
  // A chance of going off (trap_encounters.cpp).
  void takeDamage(CombatMessage& message) override;
  // Kills of the blast count for whoever laid the trap.
  void addKillCredit(EntityHandle victim) override;
  std::int32_t getMinDamage(EntityHandle) override { return minDamage; }
  std::int32_t getMaxDamage(EntityHandle) override { return maxDamage; }
  bool isNormalDamage() override { return damageBaseType == "normal"; }
  bool isExplosive() override { return damageBaseType != "normal"; }
  // (radius x 0.5 + 1) x greatest damage, truncated.
  std::int32_t getDamageRating() override;
  // Destroys the trap and answers its damage rating.
  std::int32_t expendExplosive() override;
  // The action points of "Set Trap" for the user.
  std::int32_t activate(EntityHandle user) override;
  float getDamageRadius() override { return damageRadius; }
  String getImpactFx() override { return impactFx; }
  String getDamageBaseType() override { return damageBaseType; }
  String getDamageSpecialType() override { return damageSpecialType; }
  String getAmmoVariant() override { return ammoVariant; }
  std::int32_t getAverageDamage() override { return halfSum(minDamage, maxDamage); }
  bool isArmed() override { return activated; }
  // The frequency truncated toward zero.
  std::int32_t getFrequency() override;
  // Timer Mines only: the clock set with a traps roll (trap.cpp).
  void setTimer(EntityHandle user, float seconds) override;
  // Trigger Mines only: the frequency.
  void setCounter(EntityHandle user, std::int32_t value) override;
  // The blast (trap_encounters.cpp).
  void detonate() override;
  // Arms the trap for the owner, laid on holder when it is an Item Trap.
  // A null owner keeps the one the trap has: the entity a trap is laid on
  // re-arms it after loading without knowing who laid it.
  void setTrapOwner(EntityHandle newOwner, EntityHandle newHolder) override;
  // Whether the user notices the trap; a user who does not sets it off.
  bool spotTrap(EntityHandle user) override;
  // Back to the unarmed state; the owner, and the carrier of a carried
  // trap, stay.
  void disarm() override;
  // Only while armed: on sets it off, off disarms it.
  void setActivated(bool on) override;
  bool isActivated() override { return activated; }
  EntityHandle getOwner() override { return owner; }

  void stream(EntityStream& stream) override;

  // The World's line of sight from the trap to the entity.
  bool canSee(EntityHandle target);
  // The traps skill on the trap: disarming, with its warning, its bonus and
  // the chance of setting it off.
  ActionResult attemptDisarm(EntityHandle user);
  // The blast as the shared victim routine takes it: from the trap's
  // place, mines hitting legs, criticals for the owner's perks.
  BlastSettings blastSettings();
  // One victim's message of the blast: location, critical and damage.
  void fillBlastMessage(CombatMessage& message, Entity& victim);

  // ---- Fields, in their stored order.
  // The laying roll's margin (100 for a demolition expert).
  std::int32_t skillRoll = 0;
  // Who laid or armed it; kills are credited to it.
  EntityHandle owner;
  // What carries it: the inventory's owner, the equipping actor, or the
  // target an Item Trap is laid on.
  EntityHandle holder;
  bool activated = false;
  // Not yet spotted; set when armed.
  bool trapHidden = false;
  // The World's millisecond clock at which a Timer Mine goes off; -1
  // never, 0 not set.
  std::int64_t detonationTime = -1;
  // A Trigger Mine's frequency, set from a whole number.
  float frequency = 0.0f;
  // The World's clock (seconds) at the last spotting test; not stored.
  float lastSpotCheck = 0.0f;
  // Stays in the World, unarmed, after its blast.
  bool reusable = false;
  std::int32_t difficulty = 0;
  std::int32_t criticalChance = 3;
  std::int32_t minDamage = 1;
  std::int32_t maxDamage = 1;
  String damageBaseType = "normal";
  String damageSpecialType = "normal";
  String ammoVariant = "None";
  float damageRadius = 1.5f;
  String impactFx;

 private:
  // Takes the other entity's orientation and position and files itself
  // there on the map.
  void moveToEntity(Entity& other);
  // Out of the user's hand (or, failing that or not held, out of its
  // pack): the final result code counts. left is the trap that came out:
  // this one, or the copy a pack gives up for it.
  ActionResult leaveUser(Entity& user, Trap*& left);
  // Splits all but one item off a stack, to be armed alone.
  EntityHandle takeRestOfStack();
  // The rest of the stack back to this trap, if it is still unarmed, else
  // to the user's pack, else to the user's feet.
  void giveBackRest(Entity& user, EntityHandle rest);
  // Warns of a kind none of the five, a blast that reaches or hurts
  // nobody, and a placement's delay below nothing (read in with delay).
  void warnOfHarmlessSettings(float delay);
  // The radius of the laying's spacing search: half the footprint.
  float spacingRadius() const;
  // Whether another trap lies within the spacing radius of a point.
  bool trapNearby(const Vec3& point);
};

// The user's traps skill and perks as the trap reads them.
namespace trap_rules {
std::int32_t trapsSkill(Entity& user);
bool hasPerk(Entity& user, const char* perk);
// A failure that is critical.
inline bool criticalFailure(const SkillRoll& roll) {
  return (roll.flags & SkillRoll::success) == 0 && (roll.flags & SkillRoll::critical) != 0;
}
}  // namespace trap_rules
