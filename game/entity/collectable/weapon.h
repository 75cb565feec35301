#pragma once
// A weapon: a carried item that attacks through the current one of its six
// modes. So far the least of it that the attack rules and the actors read:
// its modes, damage, blast radius, damage types, ammunition, sound and
// perk, with the answers the rules ask of a weapon, and the two commands a
// player gives a weapon (the next fire mode, the called shot). Its stream,
// the ammunition it loads and unloads and the equipment hooks come with
// the items.

#include <array>
#include <cstdint>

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
  bool isWeapon() override { return true; }
  // Weapons are listed with the armour, ammunition and traps.
  std::int32_t getInventoryCategory() override { return 1; }
  // A weapon of the item type "Unarmed" (the punches and kicks of the
  // races' files), or one marked so in memory.
  bool isUnarmed() override { return unarmed || itemType == "Unarmed"; }
  String getSoundType() override { return soundType; }
  String getAmmoType() override { return ammoType; }
  std::int32_t getMagazineSize() override { return magazineCapacity; }
  // The next (or, backwards, the previous) enabled mode, round the end.
  void cycleWeaponMode(bool backwards) override;
  // The called shot is on, the mode allows it and the holder may call
  // shots (the optional trait "fastShot" forbids them).
  bool isAimedShot(EntityHandle holder) override;
  // CycleFireMode (flag bit 0: backwards) and SetCalledShot (value not 0:
  // on); every other command is ignored.
  void doAction(const Command& command) override;

  // The Collectable's fields, then the weapon's and its six modes
  // ("Mode[0]" to "Mode[5]").
  void stream(EntityStream& stream) override;

  std::int32_t getMinDamage(EntityHandle) override { return minDamage; }
  std::int32_t getMaxDamage(EntityHandle) override { return maxDamage; }
  // Out-of-range indices are ignored.
  void setWeaponMode(std::int32_t index) override;
  std::int32_t getWeaponModeCount() override;
  const WeaponMode& getWeaponMode() override { return modes[static_cast<std::size_t>(currentMode)]; }
  bool setTargeted(bool on) override;
  bool canCallShot() override { return getWeaponMode().canCallShot; }
  // The action points the current mode's attack costs the user, plus those
  // of "targeted" for a called shot.
  std::int32_t activate(EntityHandle user) override;
  String getWeaponPerk() override { return weaponPerk; }
  float getDamageRadius() override { return damageRadius; }
  // The current mode's "Maximum Range"; a throw reaches no further than
  // the user can throw.
  float getModeRange(EntityHandle user) override;

  // ---- What a broken weapon gives off (critical effects): its rating,
  // (radius x 0.5 + 1) x the maximum damage, truncated.
  std::int32_t getDamageRating() override;

  // ---- Ammunition: the weapon's own loaded stack, an Ammo entity it owns,
  // and what the rounds give it (weapon_ammo.cpp).
  // The first of the items that is ammunition of the weapon's type and
  // would merge with the rounds loaded; null for a weapon that takes none.
  EntityHandle getAmmoHandle(const EntityHandleList& items) override;
  // Loads as many rounds of the user's stack as there is room for: they
  // leave the user first, and only then join the weapon, so no round is
  // ever in both. Rounds of another kind go back to the user first.
  // "wrongAmmo" and "weaponFull" carry flag 1, a stack that is not
  // ammunition flag 32; a failed removal's result is returned as it is.
  ActionResult loadAmmo(EntityHandle user, EntityHandle stack) override;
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
  // The defaults for a weapon that takes no ammunition, else the loaded
  // rounds' (empty with nothing loaded; the variant then is the default).
  String getDamageBaseType() override;
  String getDamageSpecialType() override;
  String getAmmoVariant() override;
  // The loaded rounds' effect, else the current mode's.
  String getImpactFx() override;
  String getImpactSound() override;
  // A grenade: no magazine and a default base damage type other than
  // "normal". Normal damage is the exact opposite.
  bool isExplosive() override;
  bool isNormalDamage() override { return !isExplosive(); }
  // The weapon goes off: it is destroyed and answers its damage rating.
  std::int32_t expendExplosive() override;
  // The Effect as for any item; a weapon whose Effect was lent loads from
  // the actor's items, and gives its rounds back when taken off.
  void onEquip(EntityHandle actor, std::int32_t slot) override;
  void onUnequip(EntityHandle actor) override;
  // The Entity's owned entities, then the loaded stack.
  void getOwnedEntities(EntityHandleList& owned) override;
  // "Ammo": the loaded stack.
  EntityHandle ammo;

  // ---- Fields.
  std::array<WeaponMode, modeCount> modes;
  std::int32_t currentMode = 0;
  std::int32_t minDamage = 0;
  std::int32_t maxDamage = 0;
  // World units; 0 for a weapon that hits only what it aims at.
  float damageRadius = 0.0f;
  // The damage type whose thresholds and resistances apply ("normal",
  // "energy", "fire" ...), and what else a hit does ("radiation",
  // "poison", "knockover", "stun", or "normal" for nothing).
  String damageBaseType = "normal";
  String damageSpecialType = "normal";
  // The loaded ammunition's type, which scales damage and armour.
  String ammoVariant;
  // "None" or "Night Scope".
  String weaponPerk = "None";
  bool unarmed = false;
  // The called shot is switched on.
  bool targeted = false;
  // "Sound Type": the weapon's sound set.
  String soundType = "None";
  // "Type of ammo": "None" for a weapon that takes none.
  String ammoType = "None";
  // "Magazine capacity".
  std::int32_t magazineCapacity = 0;

 private:
  // The action-cost table's index of each mode's action, kept with the
  // text it was found for.
  struct ModeAction {
    String name;
    std::int32_t index = -1;
  };
  std::array<ModeAction, modeCount> modeActions;
};
