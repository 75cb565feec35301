/*
 * Turns the outcome of an attack into lines of text and shows them. A key is put together from the
 * outcome, findCombatString swaps it for a text of the language tables, and the tokens in that
 * text are then replaced by gender words, names, amounts and further texts found the same way. A
 * line that still holds a "<" after this is reported instead of shown. Two pieces of state outlive
 * a message: the generator that picks among wordings and the cache of gender words, both filled on
 * first use.
 */
#include "game/core/combat_text.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "common/language.h"
#include "engine/math/random.h"
#include "engine/report/error_record.h"
#include "engine/text/text_input_stream.h"
#include "game/core/attributes.h"
#include "game/core/combat_geometry.h"
#include "game/core/game_data.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

// The tokens, built once.
const String attackerToken = "<attacker>";
const String targetToken = "<target>";
const String amountStringToken = "<amount_string>";
const String locationStringToken = "<location_string>";
const String criticalStringToken = "<critical_string>";
const String amountToken = "<amount>";
const String personToken = "<person>";
// The common start of all twelve gender tokens, so one search tells whether any is left.
const String sexMark = "<sex";
const String lessThan = "<";

// In the order of genderOf's results, which index the loaded words.
constexpr const char* genderNames[3] = {"Male", "Female", "Thing"};
// In the order of the columns of sexTokens: both are indexed by the same form number.
constexpr const char* genderForms[6] = {"He", "Him", "Himself", "His", "Other1", "Other2"};

// Kept apart from the World's generator, so that picking a wording takes no draw from the sequence
// the attack rules use.
struct VariantRandom {
  Random random;
  bool seeded = false;
};

VariantRandom& variantRandom() {
  static VariantRandom state;
  return state;
}

struct GenderWords {
  bool loaded = false;
  // By gender (Male, Female, Thing), then form.
  std::array<std::array<String, 6>, 3> words;
};

GenderWords& genderWords() {
  static GenderWords state;
  return state;
}

const GenderWords& loadedGenderWords() {
  GenderWords& state = genderWords();
  if (!state.loaded) {
    // The words are looked up once: one missing from the table stays an empty string, and one with
    // several variants keeps the variant drawn here, until forgetGenderWords.
    state.loaded = true;
    for (std::size_t g = 0; g < 3; ++g) {
      for (std::size_t f = 0; f < 6; ++f) {
        // For example "CombatSexMaleHe"; the lookup then overwrites the key with its text.
        String key = String("CombatSex") + genderNames[g] + genderForms[f];
        findCombatString(language.combatTable, key, -1.0f);
        state.words[g][f] = key;
      }
    }
  }
  return state;
}

std::size_t genderOf(EntityHandle handle) {
  const String name = handle.get()->getGenderName();
  if (name == "Male") return 0;
  if (name == "Female") return 1;
  return 2;
}

bool contains(const String& text, const String& what) { return text.find(what) >= 0; }

// The gender tokens by person (first, second), then form.
const String sexTokens[2][6] = {
    {"<sex1_he>", "<sex1_him>", "<sex1_himself>", "<sex1_his>", "<sex1_other1>", "<sex1_other2>"},
    {"<sex2_he>", "<sex2_him>", "<sex2_himself>", "<sex2_his>", "<sex2_other1>", "<sex2_other2>"},
};

// Replaces the person's tokens of the forms firstForm..lastForm by the
// gender's words.
void replaceForms(String& text, std::size_t person, std::size_t gender, std::size_t firstForm,
                  std::size_t lastForm) {
  const GenderWords& words = loadedGenderWords();
  for (std::size_t f = firstForm; f <= lastForm; ++f)
    replaceToken(text, sexTokens[person][f], words.words[gender][f]);
}

String decimal(std::int32_t value) {
  String text;
  String::format(text, "%d", value);
  return text;
}

bool isLiveEntity(EntityHandle handle) { return handle.isValid(); }

String physicalTypeOf(Entity& entity) {
  return gameData.getPhysicalType(entity.getAttributes().traits[Traits::race]);
}

// The same player record owns both (an index outside the list is no
// player at all).
bool sameOwner(Entity& a, Entity& b) {
  if (theWorld == nullptr) return false;
  const Player* pa = theWorld->getPlayer(a.playerIndex);
  return pa != nullptr && pa == theWorld->getPlayer(b.playerIndex);
}

}  // namespace

Random& combatTextRandom() {
  VariantRandom& state = variantRandom();
  // The clock seeds the generator only if seedCombatTextRandom has not done so before the first
  // use.
  if (!state.seeded) {
    state.seeded = true;
    // Scaled in wrapping 32-bit arithmetic, so that starts one second apart get seeds kMultiplier
    // apart instead of neighbouring ones.
    state.random.setSeed(static_cast<std::uint32_t>(std::time(nullptr)) * Random::kMultiplier +
                         Random::kIncrement);
  }
  return state.random;
}

void replaceToken(String& text, const String& token, const String& with) {
  // A text already longer than maxMessageLength is measured against its own length, so a
  // replacement that does not lengthen it is not refused for that.
  const std::uint32_t limit = std::max(text.length(), maxMessageLength);
  if (!text.replaceAllWithin(token, with, limit))
    reportWarning("game/core/combat_text", __LINE__,
                  "Replacing %s would make a message longer than %u characters; it is left out", token.text(),
                  static_cast<unsigned>(limit));
}

void seedCombatTextRandom(std::uint32_t seed) {
  VariantRandom& state = variantRandom();
  // Marks the generator as seeded, or its first use would replace this seed with the clock's. The
  // same seed gives the same run of choices.
  state.seeded = true;
  state.random.setSeed(seed);
}

void forgetGenderWords() { genderWords() = GenderWords(); }

// Key is both input and result: it comes back as the text found, or empty when there is none. A
// selector from 0 up picks the variant in proportion, with 1 and above meaning the last; a
// negative one leaves the choice to chance.
void findCombatString(const Dictionary& table, String& key, float selector) {
  if (selector >= 1.0f) selector = 1.0f;
  // Stays -1 when the "_Size" entry is missing or unreadable; any count below 1 means the plain
  // key is looked up without a suffix.
  std::int32_t count = -1;
  const String sizeText = table.Find(key + "_Size");
  if (!sizeText.isEmpty()) {
    TIStringStream input(sizeText);
    int value = -1;
    input >> value;
    if (!input.failed()) count = value;
  }
  String suffix;
  if (count > 0) {
    // In 64 bits: a count from the table may be as large as 32 bits allow.
    std::int64_t variant = 0;
    // Rounded to the nearest variant, counted from 1: of five, selector 0 gives 1, 0.5 gives 1 +
    // trunc(2.5) = 3, and 1 gives 5. The random choice rounds too, so the first and last variants
    // come up about half as often as those between: of three, about 25, 50 and 25 percent.
    if (selector >= 0.0f)
      variant = 1 + static_cast<std::int64_t>(combatTrunc(selector * static_cast<float>(count - 1) + 0.5f));
    else
      variant = combatTrunc(combatTextRandom().range(1.0f, static_cast<float>(count)) + 0.5f);
    String::format(suffix, "_%lld", static_cast<long long>(variant));
  }
  String text = table.Find(key + suffix);
  // A numbered variant that is missing falls back to the plain key before the lookup counts as
  // failed.
  if (text.isEmpty() && !suffix.isEmpty()) text = table.Find(key);
  if (text.isEmpty()) worldMessage("Could not find combat string: %s", (key + suffix).text());
  key = text;
}

// The first entity fills the "<sex1_" tokens, the second the "<sex2_" ones. Callers whose text
// speaks of one person pass an empty second handle, which requires that the text holds no "<sex2_"
// token. The search between the steps ends the work as soon as no token is left.
void replaceSexTokens(EntityHandle first, EntityHandle second, String& text) {
  // Comes before the early return, so the first call loads the words, with any random draws this
  // takes, whatever its text holds.
  loadedGenderWords();
  if (!contains(text, sexMark)) return;
  const std::size_t g1 = genderOf(first);
  replaceForms(text, 0, g1, 0, 3);
  if (!contains(text, sexMark)) return;
  replaceForms(text, 0, g1, 4, 5);
  if (!contains(text, sexMark)) return;
  if (!isLiveEntity(second)) worldMessage("Remaining sex strings and no second person in: %s", text.text());
  const std::size_t g2 = genderOf(second);
  replaceForms(text, 1, g2, 0, 3);
  if (contains(text, sexMark)) replaceForms(text, 1, g2, 4, 5);
  if (contains(text, sexMark)) worldMessage("Remaining sex strings in: %s", text.text());
}

// The key grows by outcome, target and location. Two hits for 40 damage on location 3 of another
// live entity, without critical effects, give "CombatHitTargetLocation". Names and amounts are not
// filled in here; compose does that on the returned text.
String combatMainText(CombatMessage& message) {
  String key = "Combat";
  float selector = -1.0f;
  if (message.shots > 0) {
    key += message.critical.hitEffects() != 0 ? "CriticalHit" : "Hit";
    // The damage picks the wording: 40 gives 0.5, the middle of the variants, and 80 or more the
    // last. A miss keeps -1 and draws one at random.
    selector = static_cast<float>(message.damage) * 0.0125f;
  } else {
    key += message.critical.fumbleFlags != 0 ? "CriticalMiss" : "Miss";
  }
  // An attack on a point has no valid target and gets neither word.
  if (isLiveEntity(message.target)) key += message.target == message.attacker ? "Self" : "Target";
  if (message.location > 0 && message.shots > 0) key += "Location";
  findCombatString(language.combatTable, key, selector);
  replaceSexTokens(message.attacker, message.target, key);
  return key;
}

String combatAmountText(std::int32_t amount) {
  String text = "CombatAmount";
  text += amount == 0 ? "NoDamage" : amount == 1 ? "SingleDamage" : "MultipleDamage";
  findCombatString(language.combatTable, text, -1.0f);
  if (amount > 1) replaceToken(text, amountToken, decimal(amount));
  return text;
}

String combatLocationText(EntityHandle target, std::int32_t location) {
  if (location < 1) return String();
  // The zero makes the location two digits, as in the keys of the extra lines; this holds for
  // locations up to 9.
  String text = String("CombatLocation") + physicalTypeOf(*target.get()) + "0" + decimal(location);
  findCombatString(language.combatTable, text, -1.0f);
  replaceSexTokens(target, EntityHandle(), text);
  return text;
}

// Fumble effects go before hit effects: with any fumble flag set, the hit effects are not told.
// The gender tokens refer to the attacker for a fumble and to the target for a hit.
String combatCriticalText(const CriticalResult& effects, EntityHandle attacker, EntityHandle target) {
  if (effects.fumbleFlags != 0) {
    static constexpr const char* missNames[8] = {"Fumble",     "LoseAmmo", "DropAmmo",     "LoseAP",
                                                 "DropWeapon", "HitSelf",  "WeaponDamage", "CriticalSelf"};
    // Only the lowest flag set is told: 0x14 gives bit 2, "DropAmmo", and leaves out "DropWeapon".
    // The search ends because the flags are not zero.
    std::size_t bit = 0;
    while ((effects.fumbleFlags & (1u << bit)) == 0) ++bit;
    String text = String("CriticalMiss") + missNames[bit];
    findCombatString(language.combatTable, text, -1.0f);
    replaceSexTokens(attacker, EntityHandle(), text);
    return text;
  }
  const std::uint16_t hits = effects.hitEffects();
  if (hits == 0) return String();
  String joiner = "CriticalHitMultiple";
  findCombatString(language.combatTable, joiner, -1.0f);
  // Both weapon-drop bits share one entry, so losing both weapons is told once. 0x100 is
  // MegaDamage, which hitEffects moves above the eight hit flags. CrippleLocation has no entry:
  // alone it gives an empty text, and crippled locations get lines of their own from crippledMask.
  static constexpr struct {
    std::uint16_t bits;
    const char* name;
  } hitNames[] = {
      {0x001, "BypassArmour"}, {0x002, "DoubleDamage"}, {0x004, "KnockOver"},  {0x030, "DropWeapon"},
      {0x040, "Knockout"},     {0x080, "WeaponDamage"}, {0x100, "MegaDamage"},
  };
  String text;
  bool told = false;
  for (const auto& effect : hitNames) {
    if ((hits & effect.bits) == 0) continue;
    // The joiner goes only between pieces: effects 0x06 give the double damage text, the joiner,
    // then the knock-over text.
    if (told) text += joiner;
    String piece = String("CriticalHit") + effect.name;
    findCombatString(language.combatTable, piece, -1.0f);
    text += piece;
    told = true;
  }
  replaceSexTokens(target, EntityHandle(), text);
  return text;
}

// Shows every line in the list, including those the caller had already put there, so the list
// should come in empty, as display passes it.
void CombatMessage::compose(std::vector<String>& lines) {
  Entity& attackerEntity = *attacker.get();
  Entity& targetEntity = *target.get();
  const String attackerType = physicalTypeOf(attackerEntity);
  const String targetType = target == attacker ? attackerType : physicalTypeOf(targetEntity);

  String main = combatMainText(*this);
  const String attackerName = language.entityName(attackerEntity);
  const String targetName = language.entityName(targetEntity);
  const String amountText = combatAmountText(damage);
  const String locationText = location >= 1 ? combatLocationText(target, location) : String();
  const String criticalText = combatCriticalText(critical, attacker, target);
  // An empty name or text leaves its token standing, so the check for "<" below stops the line
  // from being shown with a gap.
  if (!attackerName.isEmpty()) replaceToken(main, attackerToken, attackerName);
  if (!targetName.isEmpty()) replaceToken(main, targetToken, targetName);
  if (!amountText.isEmpty()) replaceToken(main, amountStringToken, amountText);
  if (!locationText.isEmpty()) replaceToken(main, locationStringToken, locationText);
  // Replaced even by an empty text, since an attack without critical effects is ordinary and its
  // token must vanish.
  replaceToken(main, criticalStringToken, criticalText);
  lines.push_back(main);

  // A fumble strikes the attacker, so the extra lines and the death check are about the attacker
  // then.
  const bool victimIsAttacker = critical.fumbleFlags != 0;
  EntityHandle victim = victimIsAttacker ? attacker : target;
  const String victimType = victimIsAttacker ? attackerType : targetType;
  // Stored in the message itself and judged at this moment, so the damage must have been applied
  // before composing. It must also come before extraEffects, which counts a death.
  if (isLiveEntity(victim)) critical.victimDied = victim.get()->isAlive() ? 0 : 1;
  const bool extra = critical.extraEffects() != 0;
  if (extra) addExtraLines(victim, victimType, lines);

  // Level 1 goes with extra effects, 3 with an attack that did no damage and had no critical
  // effect, and 2 with the rest, such as a plain hit for 12.
  std::int32_t level = 2;
  if (extra)
    level = 1;
  else if (critical.hitEffects() == 0 && critical.fumbleFlags == 0 && damage <= 0)
    level = 3;
  for (const String& line : lines) {
    if (contains(line, lessThan)) {
      victim.get()->reportError("Error, didnt replace tokens in string.");
      continue;
    }
    // After a death all the lines go to the log, the main one included, and neither entity is sent
    // any.
    if (critical.victimDied != 0) {
      if (theWorld != nullptr) theWorld->showLogMessage(line, 1, 0, combatTextColour);
      continue;
    }
    target.get()->postMessage(line, level, 0, combatTextColour);
    // An entity that hit itself has been told as the target, whether or not
    // a player owns it.
    if (target != attacker && !sameOwner(*attacker.get(), *target.get()))
      attacker.get()->postMessage(line, level, 0, combatTextColour);
  }
}

void CombatMessage::addExtraLines(EntityHandle victim, const String& physicalType,
                                  std::vector<String>& lines) {
  if (critical.extraEffects() == 0) return;
  const String person = language.entityName(*victim.get());
  const std::int32_t n = critical.effectValue;
  String amountText;
  if (n != 0) {
    amountText = combatAmountText(n);
    replaceSexTokens(victim, EntityHandle(), amountText);
  }
  const String base = String("Extra") + physicalType;
  // A crippledMask of 0x05 with an effectValue of 3 gives the base with "01", "03" and "10": 01 to
  // 08 are crippled locations, 09 an effect value of one, 10 a larger one. A death adds a key that
  // depends on the victim's current action.
  std::vector<String> keys;
  for (std::int32_t bit = 0; bit < 8; ++bit) {
    if ((critical.crippledMask & (1u << bit)) == 0) continue;
    String key;
    String::format(key, "%s%02d", base.text(), bit + 1);
    keys.push_back(key);
  }
  if (n == 1) keys.push_back(base + "09");
  if (n >= 2) keys.push_back(base + "10");
  if (critical.victimDied != 0) keys.push_back(base + "Death" + victim.get()->getCurrentAction());
  // Each key is overwritten in place by its text.
  for (String& text : keys) {
    findCombatString(language.combatTable, text, -1.0f);
    replaceToken(text, personToken, person);
    if (!amountText.isEmpty()) replaceToken(text, amountStringToken, amountText);
    replaceSexTokens(victim, EntityHandle(), text);
    lines.push_back(text);
  }
}

// The lowest flag set decides, so the order of the keys is their priority: 0x0A gives bit 1,
// "CombatFailIsDead". Null when none of the low ten bits is set.
const char* combatFailureKey(std::uint16_t failFlags) {
  static constexpr const char* keys[10] = {
      "CombatFailIsBlocked", "CombatFailIsDead",    "CombatBadWeapon",       "CombatFailBadAmmo",
      "CombatFailBadRange",  "CombatFailBadTarget", "CombatFailBadSequence", "CombatFailBadAP",
      "CombatBadStats",      "CombatTooInjured"};
  for (std::size_t bit = 0; bit < 10; ++bit)
    if (failFlags & (1u << bit)) return keys[bit];
  return nullptr;
}

// Only the attacker is told, and the text comes from the reason table instead of the combat table.
// Without a fail flag nothing is added or shown.
void CombatResultMessage::compose(std::vector<String>& lines) {
  if (result.failFlags == 0) return;
  String key;
  if (const char* name = combatFailureKey(result.failFlags))
    key = name;
  else
    worldMessage("Error missing message for CombatResultMessage");
  findCombatString(language.reasonTable, key, -1.0f);
  replaceSexTokens(attacker, EntityHandle(), key);
  lines.push_back(key);
  for (const String& line : lines) {
    if (contains(line, lessThan))
      attacker.get()->reportError("Error, didnt replace tokens in string.");
    else
      attacker.get()->postMessage(line, 1, 0, combatTextColour);
  }
}
