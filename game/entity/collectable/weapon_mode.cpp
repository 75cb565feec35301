/*
 * Walks the settings of one weapon mode through an entity stream, with the same code for files and
 * for the editors. The enable flag goes first, and its value decides whether the remaining fields
 * are visited at all. Only an editor walk gets filled choice lists, which are built once and then
 * shared by every mode. Other walks pass an empty list and a zero extent instead.
 */
#include "game/entity/collectable/weapon_mode.h"

#include <vector>

#include "engine/profile/profile.h"
#include "game/core/tables.h"
#include "game/entity/collectable/ammo.h"
#include "game/entity/unusable/weapon_light_table.h"

namespace {

// The editors' list height of the long choice lists.
std::int32_t longListExtent(const std::vector<String>& choices) {
  // Ten choices give 18 * 10 + 5 = 185; an empty list still gives 5.
  return 18 * static_cast<std::int32_t>(choices.size()) + 5;
}

// The choice lists, made on the first editor walk that needs them: reading
// and writing files never builds one.
struct ModeChoices {
  std::vector<String> skills = {"smallGuns", "bigGuns", "energyWeapons", "unarmed", "meleeWeapons",
                                "throwing",  ""};
  std::vector<String> animations = {"Single", "Burst", "Throw", "Swing", "Slash",
                                    "Thrust", "One",   "Two",   "Three", "Four"};
  std::vector<String> rangeClasses = {"Hand2Hand", "Melee", "Thrown", "Short", "Long", "Scoped"};
  std::vector<String> spreads = {"None", "Straight", "Cone", "Burst", "Spray"};
  std::vector<String> actionCosts;
  std::vector<String> lights;
  // The impact sounds the rounds choose from too.
  std::vector<String> impactSounds = Ammo::impactSoundChoices();

  ModeChoices() {
    // Member initialisers have already run, so both vectors exist and are empty when these calls
    // fill them.
    Tables::attackActionNames(actionCosts);
    weaponLightNames(lights);
  }
};

const ModeChoices& modeChoices() {
  // Built on the first call and kept for the rest of the run, so names added to the sources later
  // do not appear.
  static const ModeChoices choices;
  return choices;
}

}  // namespace

void WeaponMode::stream(EntityStream& s) {
  static Profile section("WeaponMode DM");
  ProfileScope timing(section);

  constexpr std::int32_t flags = FieldFlags::classTemplate;
  const bool editor = s.forEditor();
  // Must stay ahead of the test below, which uses the value this call may just have read.
  s.boolField("Enable this mode", enabled, false, flags);
  if (enabled || editor) {
    // Static because the lambda below hands out a reference to it.
    static const std::vector<String> none;
    const ModeChoices* lists = editor ? &modeChoices() : nullptr;
    // The explicit reference return type matters: plain deduction would copy the whole vector on
    // each call.
    const auto list = [&](std::vector<String> ModeChoices::*member) -> const std::vector<String>& {
      return lists != nullptr ? lists->*member : none;
    };
    const auto extent = [&](std::vector<String> ModeChoices::*member) {
      return lists != nullptr ? longListExtent(lists->*member) : 0;
    };
    s.textField("Display Name", displayName, "", flags);
    // Lists spelled out in ModeChoices pass 0 as their extent; the three filled from elsewhere
    // pass a computed one.
    s.choiceField("Weapon Skill", weaponSkill, "smallGuns", list(&ModeChoices::skills), 0, flags);
    s.choiceField("Animation Name", animationName, "Single", list(&ModeChoices::animations), 0, flags);
    s.choiceField("Range Class", rangeClass, "Hand2Hand", list(&ModeChoices::rangeClasses), 0, flags);
    s.realField("Maximum Range", maximumRange, 1.0f, flags);
    s.choiceField("Spread (Arc)", spread, "None", list(&ModeChoices::spreads), 0, flags);
    s.intField("Accuracy Bonus", accuracyBonus, 0, flags);
    s.realField("Damage Multiplier", damageMultiplier, 1.0f, flags);
    s.intField("Ammo Usage", ammoUsage, 0, flags);
    s.boolField("Can Call Shot", canCallShot, false, flags);
    s.intField("Critical Chance", criticalChance, 0, flags);
    s.intField("Knock Over Chance", knockOverChance, 0, flags);
    s.choiceField("Action Cost (type)", actionCost, "H2H (Jab)", list(&ModeChoices::actionCosts),
                  extent(&ModeChoices::actionCosts), flags);
    s.stringField("Impact fx", impactFx, "", StreamType::sprite, flags);
    s.boolField("Has Projectile", hasProjectile, false, flags);
    s.boolField("Destroy On Use", destroyOnUse, false, flags);
    s.choiceField("Light FX", lightFx, "None", list(&ModeChoices::lights), extent(&ModeChoices::lights),
                  flags);
    // The lower-case default matches the exact comparison after the block, so a missing key ends
    // up as empty text. The "None" of "Light FX" gets no such conversion.
    s.choiceField("Impact Sound FX", impactSoundFx, "none", list(&ModeChoices::impactSounds),
                  extent(&ModeChoices::impactSounds), flags);
  }
  // An empty sound stands for "none of the mode's own"; a file that says
  // "none" means the same.
  if (impactSoundFx == "none") impactSoundFx = String();
}
