#pragma once
// A weapon: a carried item that attacks through the current one of its six
// modes (a knife, a pistol, a rocket launcher, a grenade, a fist). It holds
// its damage range, the modes with the current one, the called-shot
// switch, the kind of ammunition it takes and the names of its sounds and
// effects. Actors ask it for damage, ranges, costs and the current mode;
// the attack rules read its mode, damage types and rounds; the AI asks it
// to pick modes; two player commands change its mode and called shot.

#include <array>
#include <cstdint>

#include "game/core/attributes.h"
#include "game/entity/collectable/collectable.h"
#include "game/entity/collectable/weapon_mode.h"

class Weapon : public Collectable {
 public:
  class ClassTypeWeapon : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Weapon"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeWeapon classType;

  static constexpr std::int32_t modeCount = 6;

  Weapon();

  ClassType& getClassType() override { return classType; }
  // The Collectable's defaults, then the Internal Name "Unnamed Weapon" and
  // the weapon's own; the Item Type keeps the Entity's.
  void initDefaults() override;
  String getSoundType() override { return soundType; }
  // The current mode's name.
  String getUseAction() override { return getWeaponMode().displayName; }
  bool needsUseTarget() override { return true; }
  bool isWeapon() override { return true; }
  // A weapon of the item type "Unarmed" (the punches and kicks of the
  // races' files), or one marked so in memory.
  bool isUnarmed() override { return unarmed || itemType == "Unarmed"; }
  // Weapons are listed with the armour, ammunition and traps.
  std::int32_t getInventoryCategory() override { return 1; }

  // ---- Modes.
  // The current mode's damage for the user (see weapon.cpp).
  std::int32_t getMinDamage(EntityHandle user) override;
  std::int32_t getMaxDamage(EntityHandle user) override;
  // The index held to the counted modes (0 when there are none).
  void setWeaponMode(std::int32_t index) override;
  // The modes from the first up to the first disabled one, at most six.
  std::int32_t getWeaponModeCount() override;
  // The current mode. A current index outside the counted modes (a stored
  // one, or one that a disabled mode left behind) is reported and becomes
  // 0; a weapon without an enabled mode answers its first mode.
  const WeaponMode& getWeaponMode() override;
  // The next (or, backwards, the previous) counted mode, round the end; 0
  // when no mode is enabled.
  void cycleWeaponMode(bool backwards) override;
  // Switches the called shot on (if the current mode allows it) or off;
  // false only when it was asked for and refused.
  bool setTargeted(bool on) override;
  bool canCallShot() override { return getWeaponMode().canCallShot; }
  // The called shot is on, the mode allows it and the holder may call
  // shots (the optional trait "fastShot" forbids them).
  bool isAimedShot(EntityHandle holder) override;
  // The action points the current mode's attack costs the user, plus those
  // of "targeted" for a called shot the mode allows; in a disabled mode,
  // those of "reload".
  std::int32_t activate(EntityHandle user) override;
  // The distance of the current mode's range class.
  float getRange() override;
  // The current mode's "Maximum Range"; a throw reaches no further than
  // the user can throw.
  float getModeRange(EntityHandle user) override;
  // (maximum + minimum damage) x the current mode's rounds (at least 1) / 2.
  std::int32_t getAverageDamage() override;
  // The mode that deals most (multiplier x rounds) becomes current; true
  // when it hits an area (more than two rounds, or a cone).
  bool selectStrongestMode() override;
  // The mode that takes fewest rounds becomes current; true when it aims
  // at one target (fewer than two rounds, or no cone).
  bool selectConeMode() override;
  // The last mode the user can afford with fewer points than the budget
  // becomes current (mode 0 when none); always true.
  bool selectModeForRange(float budget, EntityHandle user) override;
  // CycleFireMode (flag bit 0: backwards) and SetCalledShot (value not 0:
  // on); every other command is ignored. The actor's dispatch hands on only
  // commands whose weapon it holds.
  void doAction(const Command& command) override;

  // ---- The weapon's own answers.
  String getAmmoType() override { return ammoType; }
  String getWeaponPerk() override { return weaponPerk; }
  float getDamageRadius() override { return damageRadius; }
  String getProjectileSprite() override { return projectileSprite; }
  std::int32_t getMagazineSize() override { return magazineCapacity; }
  bool destroysUser() override { return destroyUser; }

  // ---- Explosives: a weapon without a magazine whose damage is not
  // "normal" is its own charge (a grenade). Whoever asks whether an item
  // is explosive asks isExplosive; isNormalDamage is its exact negation
  // here.
  bool isExplosive() override;
  bool isNormalDamage() override { return !isExplosive(); }
  // (radius x 0.5 + 1) x the maximum damage, truncated.
  std::int32_t getDamageRating() override;
  // The weapon goes off: it is destroyed and its rating returned.
  std::int32_t expendExplosive() override;

  // The weapon's fields ("Weapon DM"), then the Collectable's, the
  // modifiers and the six modes ("Mode[0]" to "Mode[5]").
  void stream(EntityStream& stream) override;

  // ---- Ammunition: the weapon's own loaded stack, an Ammo entity it owns,
  // and what the rounds give it (weapon_ammo.cpp).
  // The first of the items that is ammunition of the weapon's type and
  // would merge with the rounds loaded; null for a weapon that takes none.
  EntityHandle getAmmoHandle(const EntityHandleList& items) override;
  // Loads as many rounds of the user's stack as there is room for: they
  // leave the user first, and only then join the weapon, so no round is
  // ever in both. Rounds of another kind go back to the user first.
  // "wrongAmmo" and "weaponFull" carry flag 1, a stack that is not
  // ammunition or a unique stack that does not fit whole flag 32; a failed
  // removal's result is returned as it is.
  ActionResult loadAmmo(EntityHandle user, EntityHandle stack) override;
  // Whether loadAmmo would take rounds of the stack, asked of the weapon
  // alone: nothing moves. A user that cannot give them is not asked.
  bool canLoadAmmo(EntityHandle stack) override;
  // Gives the loaded rounds back to the user (backToUser) or leaves them;
  // answers the loaded stack's handle, which no longer resolves once the
  // rounds have gone. An emptied stack is destroyed.
  EntityHandle unloadAmmo(EntityHandle user, bool backToUser) override;
  // The current mode is enabled and uses no rounds, or some are loaded
  // (fewer than it uses will do).
  bool isModeReady() override;
  // Spends the current mode's rounds, down to 0 at the least.
  bool useAmmo() override;
  std::int32_t getAmmoCount() override;
  // The weapon's own items and the rounds loaded in it.
  float getWeight() override;
  // The defaults for a weapon that takes no ammunition, else the loaded
  // rounds' (empty with nothing loaded; the variant then is the default).
  String getDamageBaseType() override;
  String getDamageSpecialType() override;
  String getAmmoVariant() override;
  // The loaded rounds' effect, else the current mode's.
  String getImpactFx() override;
  String getImpactSound() override;
  // The Effect as for any item; a weapon whose Effect was lent loads from
  // the actor's items, and gives its rounds back when taken off.
  void onEquip(EntityHandle actor, std::int32_t slot) override;
  void onUnequip(EntityHandle actor) override;
  // The Entity's owned entities, then the loaded stack.
  void getOwnedEntities(EntityHandleList& owned) override;
  // A damaged file may give the loaded stack to another holder too (a
  // pack, a second weapon): a holder loaded before the weapon keeps it,
  // and the weapon forgets its link with an error.
  void postLoad() override;
  // A like weapon whose loaded rounds would merge with these: every weapon
  // of a stack holds rounds of one kind, so equal counts of other rounds
  // (another variant) do not stack. Weapons with no rounds loaded stack
  // whatever emptied stacks they keep.
  bool canMergeWith(EntityHandle other) override;
  // "Ammo": the loaded stack.
  EntityHandle ammo;

  // ---- Fields.
  std::array<WeaponMode, modeCount> modes;
  // "Mode": the current mode's index, as stored (checked where it is used).
  std::int32_t currentMode = 0;
  // "Minimum Damage", "MaximumDamage".
  std::int32_t minDamage = 1;
  std::int32_t maxDamage = 1;
  // "Damage radius": the blast radius in world units; 0 for a weapon that
  // hits only what it aims at.
  float damageRadius = 0.0f;
  // "Default Base Damage Type": the damage type whose thresholds and
  // resistances apply ("normal", "energy", "fire", "gas", "explode",
  // "electrical"), and "Default Special Damage Type": what else a hit does
  // ("knockover", "stun", "poison", "radiation", or "normal" for nothing).
  String damageBaseType = "normal";
  String damageSpecialType = "normal";
  // "Default Ammo Variant": the kind of rounds, which scales damage and
  // armour.
  String ammoVariant = "None";
  // "Weapon Perk": "None" or "Night Scope".
  String weaponPerk = "None";
  bool unarmed = false;
  // "Targeted": the called shot is switched on.
  bool targeted = false;
  // "Sound Type": the weapon's sound set.
  String soundType = "None";
  // "Type of ammo": "None" for a weapon that takes none.
  String ammoType = "None";
  // "Magazine capacity": 0 for a weapon without a magazine.
  std::int32_t magazineCapacity = 0;
  // "Projectile sprite name".
  String projectileSprite;
  // "Destroy User": the attack destroys its user.
  bool destroyUser = false;
  // "Modifiers": carried and stored with the weapon; nothing reads them.
  Attributes modifiers;

 private:
  // A counted mode of no reach, or taking a count of rounds below 0:
  // warned of as it is read.
  void warnOfUselessModes();
  // The action-cost table's index of each mode's action, kept with the
  // text it was found for.
  struct ModeAction {
    String name;
    std::int32_t index = -1;
  };
  std::array<ModeAction, modeCount> modeActions;
  // The damage of the current mode for the user, from a stored damage.
  std::int32_t modeDamage(std::int32_t base, EntityHandle user);
  // loadAmmo's refusal of the rounds, or no flags and the count it would
  // take of them; the one place loading and asking about it decide.
  ActionResult checkLoad(Entity& rounds, std::int32_t& take);
};
