#pragma once
// One way of using a weapon (single shot, burst, throw, a kind of blow):
// the skill it rolls, its range, the spread of the attack, the rounds it
// takes, what it costs, how it hits, what it lights and sounds like, and how
// its user is animated. A weapon holds six and uses its current one.
//
// A new mode and a mode read from a file without a key differ in two
// fields: construction leaves "Range Class" and "Spread (Arc)" empty, while
// the stream's defaults are "Hand2Hand" and "None".

#include <cstdint>

#include "engine/string/string.h"
#include "game/entity/estream.h"

class WeaponMode : public EntityStreamStruct {
 public:
  // "Enable this mode": the weapon's modes count from the first up to the
  // first disabled one; a disabled mode cannot fire.
  bool enabled = false;
  // "Display Name": the mode's name, also the weapon's use-action text.
  String displayName;
  // "Weapon Skill": the skill the attack rolls ("smallGuns", "unarmed" ...).
  // "unarmed", "meleeWeapons" and "throwing" add the user's melee damage.
  String weaponSkill = "smallGuns";
  // "Animation Name": the last part of the user's sequence names while the
  // mode is in use ("Throw" for a thrown mode).
  String animationName = "Single";
  // "Range Class": "Hand2Hand", "Melee", "Thrown", "Short", "Long" or
  // "Scoped".
  String rangeClass;
  // "Maximum Range" in world units; for "Thrown" the user's throwing range
  // may be shorter.
  float maximumRange = 1.0f;
  // "Spread (Arc)": "None", "Straight", "Cone", "Burst" or "Spray".
  String spread;
  // "Accuracy Bonus": added to the hit chance.
  std::int32_t accuracyBonus = 0;
  // "Damage Multiplier": scales the weapon's minimum and maximum damage.
  float damageMultiplier = 1.0f;
  // "Ammo Usage": rounds one attack takes (and shots it fires); 0 fires
  // without ammunition.
  std::int32_t ammoUsage = 0;
  // "Action Cost (type)": the action of the action-cost table an attack
  // spends.
  String actionCost = "H2H (Jab)";
  // "Can Call Shot": the mode allows a called (targeted) shot.
  bool canCallShot = false;
  // "Critical Chance": added to the critical-hit chance.
  std::int32_t criticalChance = 0;
  // "Knock Over Chance": the chance of knocking the target over.
  std::int32_t knockOverChance = 0;
  // "Impact fx": the impact sprite when the loaded rounds name none.
  String impactFx;
  // "Impact Sound FX": the impact sound when the loaded rounds name none;
  // empty for none (a stored "none" reads as empty).
  String impactSoundFx;
  // "Has Projectile": each shot flies as a projectile.
  bool hasProjectile = false;
  // "Destroy On Use": the weapon is gone once used.
  bool destroyOnUse = false;
  // "Light FX": the row of the weapon light table a shot lights.
  String lightFx = "None";

  // "Enable this mode", then the other fields, which a disabled mode read
  // from a file keeps as they were and a disabled mode does not write (the
  // editors see them all). Timed as "WeaponMode DM".
  void stream(EntityStream& s) override;
};
