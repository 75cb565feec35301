#pragma once
// One way of using a weapon (single shot, burst, throw, a kind of blow):
// the skill it rolls, its range, the spread of the attack, what it costs,
// how it hits and how its user is animated. A weapon holds six and uses its
// current one. So far the fields the attack rules, the action costs and the
// actors read, with the defaults a new mode has, and the stream of those
// fields; the editor's choices and the effect fields grow here.

#include <cstdint>
#include <vector>

#include "engine/string/string.h"
#include "game/entity/estream.h"

class WeaponMode : public EntityStreamStruct {
 public:
  // "Enable this mode": a disabled mode cannot fire.
  bool enabled = false;
  // "Weapon Skill": the skill the attack rolls ("smallGuns", "unarmed" ...).
  String weaponSkill = "smallGuns";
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
  // "Ammo Usage": rounds one attack takes; 0 fires without ammunition.
  std::int32_t ammoUsage = 0;
  // "Action Cost (type)": the action of the action-cost table an attack
  // spends.
  String actionCost = "H2H (Jab)";
  // "Can Call Shot": the mode allows a called (targeted) shot.
  bool canCallShot = false;
  // "Critical Chance": added to the critical-hit chance.
  std::int32_t criticalChance = 0;
  // "Has Projectile": each shot flies as a projectile.
  bool hasProjectile = false;
  // "Animation Name": the last part of the user's sequence names while the
  // mode is in use ("Throw" for a thrown mode).
  String animationName = "Single";
  // "Destroy On Use": the weapon is gone once used.
  bool destroyOnUse = false;
  // "Light FX": the row of the weapon light table a shot lights.
  String lightFx = "None";
  // ---- What a hit shows and sounds like when the loaded rounds name
  // nothing of their own: "Impact fx" (a sprite) and "Impact Sound FX"
  // ("" for no sound).
  String impactFx;
  String impactSound;

  // "Enable this mode", then the other fields, which a disabled mode read
  // from a file keeps as they were (the editors see them all).
  void stream(EntityStream& s) override {
    constexpr std::int32_t flags = FieldFlags::classTemplate;
    static const std::vector<String> none;
    s.boolField("Enable this mode", enabled, false, flags);
    if (!enabled && s.mode != StreamMode::copy && s.mode != StreamMode::describe) return;
    s.choiceField("Weapon Skill", weaponSkill, "smallGuns", none, 0, flags);
    s.choiceField("Animation Name", animationName, "Single", none, 0, flags);
    s.choiceField("Range Class", rangeClass, "Hand2Hand", none, 0, flags);
    s.realField("Maximum Range", maximumRange, 1.0f, flags);
    s.choiceField("Spread (Arc)", spread, "None", none, 0, flags);
    s.intField("Accuracy Bonus", accuracyBonus, 0, flags);
    s.intField("Ammo Usage", ammoUsage, 0, flags);
    s.boolField("Can Call Shot", canCallShot, false, flags);
    s.intField("Critical Chance", criticalChance, 0, flags);
    s.choiceField("Action Cost (type)", actionCost, "H2H (Jab)", none, 0, flags);
    s.boolField("Has Projectile", hasProjectile, false, flags);
    s.boolField("Destroy On Use", destroyOnUse, false, flags);
    s.choiceField("Light FX", lightFx, "None", none, 0, flags);
  }
};
