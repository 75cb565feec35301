/*
 * Gives a stack of rounds its type, variant, damage types and impact effects, tells which stacks
 * may merge and works out the blast of a stack that goes off. One stream method serves both files
 * and the editor: it passes Ammo's texts, then hands over to Collectable, and after a read checks
 * the texts and warns of those that will not work. The choice lists feed the editor, and two of
 * them also serve that check. The texts are compared as they stand, so their spelling matters
 * throughout.
 */
#include "game/entity/collectable/ammo.h"

#include <algorithm>

#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "game/core/tables.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Ammo::ClassTypeAmmo Ammo::classType;

namespace {

// Must stay below classType: objects at file level are built in the order they are defined, and
// the registration takes a reference to that one.
const ClassRegistration ammoRegistration(Ammo::classType);

// The editor's list height for a choice of n lines.
std::int32_t choiceExtent(std::size_t lines) { return 18 * static_cast<std::int32_t>(lines) + 5; }

struct TypeFactor {
  const char* type;
  float factor;
};
// Looked up by the exact text of the ammunition type; a misspelt name here is not reported, its
// rounds simply count with factor 1.
constexpr TypeFactor explosiveFactors[] = {
    {"12 gauge", 2.0f},          {".50mm", 1.5f},  {"Flamer Fuel", 4.5f},
    {"Chemical", 1.5f},          {"Rocket", 5.5f}, {"Small Energy Cell", 1.8f},
    {"Large Energy Cell", 2.3f},
};

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the items.
extern "C" const int kezAmmoClassLinked = 1;

Entity* Ammo::ClassTypeAmmo::create(bool addToWorld) const { return finishCreate(new Ammo, addToWorld); }

std::uint32_t Ammo::ClassTypeAmmo::getFlags() const { return entityClassFlags("Ammo"); }

Ammo::Ammo() { className = "Ammo"; }

void Ammo::initDefaults() {
  // Runs first so that the stack's own values below are not overwritten by the general ones.
  Collectable::initDefaults();
  ammoType = "2mm EC";
  ammoVariant = "None";
  baseDamageType = "normal";
  specialDamageType = "normal";
  impactFx = String();
  // Empty, not "none": stream turns "none" into the same empty text, so a fresh stack and one read
  // from a file compare alike in canMergeWith.
  impactSound = String();
}

// Built on the first call and kept for the rest of the program, so the reference stays valid; the
// other lists work the same way. A type read from a file is not checked against this list, only
// for being "None".
const std::vector<String>& Ammo::ammoTypeChoices() {
  static const std::vector<String> choices = {"None",
                                              "Needle",
                                              "2mm EC",
                                              "9mm",
                                              ".45",
                                              ".44 Mag",
                                              "5.56mm",
                                              "7.62mm",
                                              ".303",
                                              "30.06",
                                              "50 cal",
                                              "12 gauge",
                                              "Bolt",
                                              "Flamer Fuel",
                                              "HCL Acid",
                                              "Rocket",
                                              "40mm Grenade",
                                              "75mm Tank Shell",
                                              "Micro Fusion Cell",
                                              "Small Energy Cell"};
  return choices;
}

// Also the measure for warnOfRoundsThatMisfire, whose message spells the six names out again: a
// new type has to be added in both places.
const std::vector<String>& Ammo::baseDamageTypeChoices() {
  static const std::vector<String> choices = {"normal", "energy", "fire", "gas", "explode", "electrical"};
  return choices;
}

// The warning for special damage types repeats these names too, so the two have to change
// together.
const std::vector<String>& Ammo::specialDamageTypeChoices() {
  static const std::vector<String> choices = {"normal", "knockover", "stun", "poison", "radiation"};
  return choices;
}

// Unlike the damage types, the sound is not tested against its list after a read.
const std::vector<String>& Ammo::impactSoundChoices() {
  static const std::vector<String> choices = {"none",
                                              "punch",
                                              "powerFist",
                                              "baton",
                                              "club",
                                              "prod",
                                              "knife",
                                              "ripper",
                                              "spear",
                                              "rock",
                                              "molotovExplode",
                                              "grenadeExplode",
                                              "plasmaExplode",
                                              "empExplode",
                                              "tangelExplode",
                                              "smokeExplode",
                                              "chemicalExplode",
                                              "flashExplode",
                                              "bulletHit",
                                              "pistolLaserHit",
                                              "pistolPlasmaHit",
                                              "spasm",
                                              "spearGun",
                                              "laserHit",
                                              "plasmaHit",
                                              "empBigExplode",
                                              "minigunLaser",
                                              "rocketExplode"};
  return choices;
}

float Ammo::explosiveFactor(const String& type) {
  for (const TypeFactor& entry : explosiveFactors)
    if (type == entry.type) return entry.factor;
  return 1.0f;
}

std::int32_t Ammo::getDamageRating() {
  const float multiplier = Tables::ammoDamageMultiplier(ammoVariant);
  const float factor = explosiveFactor(ammoType);
  // Cut to a whole number only at the end, so that fractions add up over the stack. With a
  // multiplier of 1, three "12 gauge" rounds give 6 and three "Chemical" ones 4.5, so 4. Whether
  // the rounds are explosive is not asked here.
  return truncateSaturated(static_cast<float>(count) * factor * multiplier);
}

std::int32_t Ammo::expendExplosive() {
  // Worked out before the stack is destroyed, as it depends on the stack's count, type and
  // variant. The caller should not use the stack after this call.
  const std::int32_t blast = getDamageRating();
  destroy();
  return blast;
}

bool Ammo::canMergeWith(EntityHandle other) {
  // Has to come first: the code below uses the other entity without a null test of its own.
  if (!Collectable::canMergeWith(other)) return false;
  Entity* rounds = other.get();
  // isAmmo is asked before the texts are compared. A merged stack has room for only one set of
  // texts, so a single difference, such as two variants of "9mm", keeps the stacks apart.
  return rounds->isAmmo() && rounds->getAmmoType() == ammoType && rounds->getAmmoVariant() == ammoVariant &&
         rounds->getDamageBaseType() == baseDamageType &&
         rounds->getDamageSpecialType() == specialDamageType && rounds->getImpactFx() == impactFx &&
         rounds->getImpactSound() == impactSound;
}

void Ammo::stream(EntityStream& s) {
  constexpr std::int32_t flags = FieldFlags::classTemplate;
  // The lists are built for the editors only; files need the texts alone.
  const bool editor = s.forEditor();
  // Static because the lambda below returns a reference to it, which must outlive the call.
  static const std::vector<String> none;
  // Stays empty for files. Unlike the fixed lists, the variants are fetched from the tables each
  // time the editor asks.
  std::vector<String> variants;
  if (editor) Tables::ammoTypeNames(variants);
  // The return type is spelled out so that the list is passed on by reference rather than copied.
  const auto choices = [&](const std::vector<String>& list) -> const std::vector<String>& {
    return editor ? list : none;
  };
  // For the editor the 20 ammunition types come to 18 x 20 + 5 = 365; files get 0.
  const auto extent = [&](const std::vector<String>& list) { return editor ? choiceExtent(list.size()) : 0; };

  s.classMarker("Ammo");
  s.group("Ammo");
  s.choiceField("Ammo Type", ammoType, "2mm EC", choices(ammoTypeChoices()), extent(ammoTypeChoices()),
                flags);
  s.choiceField("Ammo Variant", ammoVariant, "None", variants, extent(variants), flags);
  s.choiceField("Base Damage Type", baseDamageType, "normal", choices(baseDamageTypeChoices()),
                extent(baseDamageTypeChoices()), flags);
  s.choiceField("Special Damage Type", specialDamageType, "normal", choices(specialDamageTypeChoices()),
                extent(specialDamageTypeChoices()), flags);
  s.stringField("Impact fx", impactFx, "", StreamType::sprite, flags);
  // The default is the text "none", which the step below turns into the empty text used in memory.
  s.choiceField("Impact Sound fx", impactSound, "none", choices(impactSoundChoices()),
                extent(impactSoundChoices()), flags);
  // "none" is how files and the editor name no sound; in memory it is "".
  if (impactSound == "none") impactSound = String();
  // The check below waits for this call because its warnings name the stack by displayName, which
  // is not among the fields passed above.
  Collectable::stream(s);
  if (s.mode == StreamMode::read) warnOfRoundsThatMisfire();
}

// Only reports: the texts are left as read, and the three tests are independent, so one stack can
// draw several warnings.
void Ammo::warnOfRoundsThatMisfire() {
  // Each leaves the rounds doing otherwise than their file meant, with no
  // word of why: no weapon loads rounds of no type; a base damage type
  // none of the six has no threshold or resistance to meet, so every armour
  // lets it through, and anything but "normal" counts as explosive; a
  // special damage type none of the four (or "normal") adds nothing to a
  // hit. The modder hears of it as the rounds are read in.
  constexpr const char* source = "game/entity/collectable/ammo";
  const auto among = [](const std::vector<String>& choices, const String& value) {
    return std::find(choices.begin(), choices.end(), value) != choices.end();
  };
  if (ammoType == "None")
    reportWarning(source, __LINE__, "Ammo %s: Ammo Type \"None\": no weapon loads these rounds",
                  displayName.text());
  // An empty base damage type is reported as well, since the list holds no empty text.
  if (!among(baseDamageTypeChoices(), baseDamageType))
    reportWarning(
        source, __LINE__,
        "Ammo %s: Base Damage Type \"%s\" is none of normal, energy, fire, gas, explode and electrical: "
        "no armour holds it back, and the rounds count as explosive",
        displayName.text(), baseDamageType.text());
  // Here an empty text passes without a warning, unlike for the base damage type.
  if (!specialDamageType.isEmpty() && !among(specialDamageTypeChoices(), specialDamageType))
    reportWarning(source, __LINE__,
                  "Ammo %s: Special Damage Type \"%s\" is none of normal, knockover, stun, poison and "
                  "radiation: a hit does nothing special",
                  displayName.text(), specialDamageType.text());
}
