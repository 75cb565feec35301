#pragma once
// A stack of rounds of one ammunition type and variant, with the damage
// types and impact effects they give a weapon that fires them (the weapon
// loads a stack of its own from it). A stack of explosive rounds also
// answers how much it hurts when it goes off while carried.

#include <cstdint>
#include <vector>

#include "game/entity/collectable/collectable.h"

class Ammo : public Collectable {
 public:
  class ClassTypeAmmo : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Ammo"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeAmmo classType;

  Ammo();

  ClassType& getClassType() override { return classType; }
  // The Collectable defaults, then the stack's own: "2mm EC" rounds of no
  // variant that do normal damage.
  void initDefaults() override;
  bool isAmmo() override { return true; }
  // Ammunition is listed with the weapons, armour and traps.
  std::int32_t getInventoryCategory() override { return 1; }
  // Rounds whose base damage type is anything but "normal".
  bool isExplosive() override { return !isNormalDamage(); }
  bool isNormalDamage() override { return baseDamageType == "normal"; }
  // The stack's blast: Count x the type's factor x the variant's damage
  // multiplier, truncated. The stack stays as it is.
  std::int32_t getDamageRating() override;
  // The stack goes off: it is destroyed, and its blast is returned.
  std::int32_t expendExplosive() override;
  String getAmmoType() override { return ammoType; }
  String getImpactFx() override { return impactFx; }
  String getImpactSound() override { return impactSound; }
  String getDamageBaseType() override { return baseDamageType; }
  String getDamageSpecialType() override { return specialDamageType; }
  String getAmmoVariant() override { return ammoVariant; }
  // A like stack that also holds rounds of the same type, variant, damage
  // types and impact effects: a weapon's loaded rounds stay of one kind.
  bool canMergeWith(EntityHandle other) override;

  void stream(EntityStream& stream) override;

  // The blast factor of an ammunition type; 1 for a type the list does not
  // name. The list also names types no "Ammo Type" choice offers (".50mm",
  // "Chemical", "Large Energy Cell"): only stored files carry those.
  static float explosiveFactor(const String& type);

  // ---- The choice lists of the stream, shared with the weapons.
  // The 20 ammunition types, "None" first.
  static const std::vector<String>& ammoTypeChoices();
  static const std::vector<String>& baseDamageTypeChoices();
  static const std::vector<String>& specialDamageTypeChoices();
  // The 28 impact sounds, "none" first.
  static const std::vector<String>& impactSoundChoices();

  // "Ammo Type", "Ammo Variant", "Base Damage Type", "Special Damage
  // Type", "Impact fx" (a sprite) and "Impact Sound fx" ("" for none).
  String ammoType = "2mm EC";
  String ammoVariant = "None";
  String baseDamageType = "normal";
  String specialDamageType = "normal";
  String impactFx;
  String impactSound;

 private:
  // Rounds of no type, or of a damage type none of the choices: warned of
  // as they are read.
  void warnOfRoundsThatMisfire();
};
