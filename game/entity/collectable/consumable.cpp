#include "game/entity/collectable/consumable.h"

#include <algorithm>

#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Consumable::ClassTypeConsumable Consumable::classType;

namespace {

const ClassRegistration consumableRegistration(Consumable::classType);

// The groups of the four effects in files: the key of each field is the
// group's name followed by the field's.
struct EffectKeys {
  const char* group;
  const char* enabled;
  const char* duration;
  const char* durationType;
  const char* marker;
  const char* attributes;
  const char* status;
};
constexpr EffectKeys consumableEffectKeys[Consumable::effectCount] = {
    {"Effect[0]", "Effect[0] Enabled", "Effect[0] Duration", "Effect[0] Duration Type", "Primary Effect",
     "Primary Effect", "Primary Status Effect"},
    {"Effect[1]", "Effect[1] Enabled", "Effect[1] Duration", "Effect[1] Duration Type", "Secondary Effect",
     "Secondary Effect", "Secondary Status Effect"},
    {"Effect[2]", "Effect[2] Enabled", "Effect[2] Duration", "Effect[2] Duration Type", "Final Effect",
     "Final Effect", "Final Status Effect"},
    {"Addiction", "Addiction Enabled", "Addiction Duration", "Addiction Duration Type", "Addiction Effect",
     "Addiction Effect", "Addiction Status Effect"},
};

// The editor's list height for a choice of n lines.
std::int32_t consumableChoiceExtent(std::size_t lines) { return 18 * static_cast<std::int32_t>(lines) + 5; }

bool hasPerk(const Attributes& attributes, const char* name) { return attributes.perks.getRank(name) > 0; }

}  // namespace

// Referenced by the linker so that the class registers in every program
// that links the items.
extern "C" const int kezConsumableClassLinked = 1;

Entity* Consumable::ClassTypeConsumable::create(bool addToWorld) const {
  return finishCreate(new Consumable, addToWorld);
}

std::uint32_t Consumable::ClassTypeConsumable::getFlags() const { return entityClassFlags("Consumable"); }

Consumable::Consumable() { className = "Consumable"; }

void Consumable::initDefaults() {
  Collectable::initDefaults();
  effectedAttribute = "hitPoints";
  randomMin = 0;
  randomMax = 0;
  overdosePoints = 0;
  for (ConsumableEffect& effect : effects) effect = ConsumableEffect();
  chanceOfAddiction = 0;
  addicted = false;
  state = 0;
}

const std::vector<String>& Consumable::effectedAttributeChoices() {
  static const std::vector<String> choices = [] {
    std::vector<String> names;
    ActorStatus::getNames(names);
    return names;
  }();
  return choices;
}

const std::vector<String>& Consumable::durationTypeChoices() {
  static const std::vector<String> choices = {"Minutes", "Hours"};
  return choices;
}

// ---- The use ----

ActionResult Consumable::use(EntityHandle user, EntityHandle target) {
  ActionResult result = ActionResult::success();
  result.thing = handle;
  Entity* taker = user.get();
  Entity* patient = target.get();
  // Both must be characters: a dose given to a door would be lost.
  if ((!taker->isActor() && !taker->isAlive()) || (!patient->isActor() && !patient->isAlive())) {
    result.flags |= ActionResult::InvalidTarget;
    return result;
  }
  if (taker->getAttributes().oTraits[OTraits::rabid]) {
    destroy();
    result.flags |= ActionResult::DoesNothing;
    return result;
  }
  patient->addOverdose(static_cast<float>(overdosePoints));
  // The overdose is the target's business; the dose does nothing more.
  if (patient->isOverdosed()) {
    destroy();
    return result;
  }
  setAttached(target);
  // A name that is no status value (a misspelt file) changes none: the
  // draw is made as for any other, and the designer is told which.
  const std::vector<String>& statusNames = effectedAttributeChoices();
  if (std::find(statusNames.begin(), statusNames.end(), effectedAttribute) == statusNames.end())
    reportError("\"Effected Attribute\" %s is no status value: the use changes none at once",
                effectedAttribute.text());
  patient->applyStatusChange(randomMin, randomMax, effectedAttribute);

  World* world = theWorld;
  const std::int32_t roll = world != nullptr ? world->random.draw() % 100 : 0;
  const Attributes& traits = patient->getAttributes();
  std::int64_t chance = chanceOfAddiction;
  if (hasPerk(traits, "flowerChild")) chance /= 2;
  if (traits.oTraits[OTraits::chemReliant]) chance *= 2;
  if (traits.oTraits[OTraits::chemResistant]) chance /= 2;
  addicted = roll < chance;
  if (addicted) result.key = "addicted";

  const std::int32_t first = nextEnabledEffect(primaryEffect);
  bool started = false;
  if (first >= 0) {
    state = first;
    applyEffect(first, *patient);
    started = true;
  } else if (addicted && effects[addictionEffect].enabled) {
    state = addictionEffect;
    applyEffect(addictionEffect, *patient);
    started = true;
  }
  if (started) {
    patient->addTimedEffect(handle);
  } else {
    destroy();
  }
  return result;
}

std::int64_t Consumable::effectSeconds(std::int32_t index) const {
  const ConsumableEffect& effect = effects[static_cast<std::size_t>(index)];
  return std::int64_t{effect.duration} * (effect.durationType == "Minutes" ? 60 : 3600);
}

std::int64_t Consumable::effectEnd(std::int64_t now, std::int64_t seconds) {
  // A think time of 0 means none: an effect of no (or negative) length
  // ends at the next tick instead of never. Held to the clock's range: a
  // clock from a saved game may stand anywhere in it, and an end that
  // wrapped round would lie long past.
  return std::max(saturatedAdd(now, seconds * 1000), std::max<std::int64_t>(now, 1));
}

std::int32_t Consumable::nextEnabledEffect(std::int32_t first) const {
  for (std::int32_t i = std::max(first, 0); i <= finalEffect; ++i)
    if (effects[static_cast<std::size_t>(i)].enabled) return i;
  return -1;
}

void Consumable::applyEffect(std::int32_t index, Entity& target) {
  ConsumableEffect& effect = effects[static_cast<std::size_t>(index)];
  const EffectKeys& keys = consumableEffectKeys[static_cast<std::size_t>(index)];
  // Any type but "Minutes" counts hours: a misspelt "minutes" makes the
  // effect sixty times as long, which the designer would not see.
  if (effect.durationType != "Minutes" && effect.durationType != "Hours")
    reportError("\"%s\" %s is neither Minutes nor Hours: its %d count as hours", keys.durationType,
                effect.durationType.text(), static_cast<int>(effect.duration));
  // A length below nothing (a slipped sign) ends the effect at the next
  // tick: what it lends comes and goes at once.
  if (effect.duration < 0)
    reportError("\"%s\" %d is less than nothing: the effect ends at once", keys.duration,
                static_cast<int>(effect.duration));
  std::int64_t seconds = effectSeconds(index);
  const Attributes& traits = target.getAttributes();
  if (index == addictionEffect) {
    if (hasPerk(traits, "flowerChild")) seconds /= 2;
    if (traits.oTraits[OTraits::chemReliant]) seconds /= 2;
    if (traits.oTraits[OTraits::chemResistant]) seconds /= 2;
  } else if (traits.oTraits[OTraits::chemResistant]) {
    seconds /= 2;
  }
  const std::int64_t now = theWorld != nullptr ? theWorld->gameTime : 0;
  setNextGameThink(effectEnd(now, seconds));
  target.applyModifiers(effect.attributes);
  target.applyConsumable(effect.status);
}

void Consumable::gameThink() {
  Entity* target = attached.get();
  // A state read from a damaged file names no link: the chain ends.
  if (state < primaryEffect || state > addictionEffect) {
    reportError("state %d is not an effect of the chain", static_cast<int>(state));
    target->removeTimedEffect(handle);
    destroy();
    return;
  }
  const ConsumableEffect& running = effects[static_cast<std::size_t>(state)];
  if (running.enabled && running.attributes.temporaryEffect) target->removeModifiers(running.attributes);
  const std::int32_t next = state < finalEffect ? nextEnabledEffect(state + 1) : -1;
  if (next >= 0) {
    state = next;
    applyEffect(next, *target);
    return;
  }
  if (addicted && effects[addictionEffect].enabled && state != addictionEffect) {
    state = addictionEffect;
    applyEffect(addictionEffect, *target);
    return;
  }
  target->removeTimedEffect(handle);
  destroy();
}

// ---- Values ----

std::int64_t Consumable::meanChange() const { return (std::int64_t{randomMin} + randomMax) / 2; }

float Consumable::getHealValue(EntityHandle user) {
  if (effectedAttribute != "hitPoints") return 0.0f;
  Entity* person = user.get();
  const std::int64_t maximum = person->getAttributes().derived[Derived::maxHitPoints];
  if (maximum <= 0) return 0.0f;
  const std::int64_t current = person->getActorStatus().hitPoints;
  const std::int64_t m = meanChange();
  const std::int64_t need = maximum - current;
  if (need >= m) return static_cast<float>(current + m) / static_cast<float>(maximum);
  return 1.0f - std::min(static_cast<float>(m - need) / static_cast<float>(maximum), 0.1f);
}

float Consumable::cureValue(std::int32_t current) const {
  if (current <= 0) return 0.0f;
  const std::int64_t m = meanChange();
  const std::int64_t cur = current;
  if (cur >= m) return static_cast<float>(cur - m) / static_cast<float>(cur);
  return 1.0f - std::min(static_cast<float>(m - cur) / static_cast<float>(cur), 0.1f);
}

float Consumable::getRadCureValue(EntityHandle user) {
  if (effectedAttribute != "radPoints") return 0.0f;
  return cureValue(user.get()->getActorStatus().radPoints);
}

float Consumable::poisonCureValue(EntityHandle user) {
  if (effectedAttribute != "poisonPoints") return 0.0f;
  return cureValue(user.get()->getActorStatus().poisonPoints);
}

float Consumable::getCureValue(EntityHandle) {
  const Attributes& primary = effects[primaryEffect].attributes;
  if (!primary.temporaryEffect) return 0.0f;
  const std::int64_t sum = std::int64_t{primary.stats[Stats::strength]} + primary.stats[Stats::perception] +
                           primary.stats[Stats::endurance] + primary.stats[Stats::agility] +
                           primary.stats[Stats::luck];
  return sum > 0 ? 1.0f : 0.0f;
}

// ---- Stream ----

void Consumable::stream(EntityStream& s) {
  constexpr std::int32_t flags = FieldFlags::classTemplate;
  // The lists are built for the editors only; files need the texts alone.
  const bool editor = s.forEditor();
  static const std::vector<String> none;
  const auto choices = [&](const std::vector<String>& list) -> const std::vector<String>& {
    return editor ? list : none;
  };
  const auto extent = [&](const std::vector<String>& list) {
    return editor ? consumableChoiceExtent(list.size()) : 0;
  };

  s.classMarker("Consumable");
  s.group("Random Effects");
  s.intField("Minimum", randomMin, 0, flags);
  s.intField("Maximum", randomMax, 0, flags);
  s.choiceField("Effected Attribute", effectedAttribute, "hitPoints", choices(effectedAttributeChoices()),
                extent(effectedAttributeChoices()), flags);
  s.group("Consumable");
  s.intField("State", state, 0, 0);
  // A chain saved between its effects must still end with the addiction
  // the use rolled. Written only when it holds, so that every other
  // consumable's record stays as it was.
  s.boolField("Addicted", addicted, false, 0);
  s.intField("Overdose Points", overdosePoints, 0, flags);
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const EffectKeys& keys = consumableEffectKeys[i];
    ConsumableEffect& effect = effects[i];
    s.group(keys.group);
    s.boolField(keys.enabled, effect.enabled, true, flags);
    s.intField(keys.duration, effect.duration, 0, flags);
    s.choiceField(keys.durationType, effect.durationType, "Minutes", choices(durationTypeChoices()),
                  extent(durationTypeChoices()), flags);
  }
  s.intField("ChanceOfAddiction", chanceOfAddiction, 0, flags);
  Collectable::stream(s);
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const EffectKeys& keys = consumableEffectKeys[i];
    s.classMarker(keys.marker);
    s.structField(keys.attributes, effects[i].attributes, false);
    s.structField(keys.status, effects[i].status, false);
  }
  // A running effect ends its full length after it began at most (the
  // target's traits only shorten it): an end read further ahead (a damaged
  // file) would keep what it lends as long. A state that names no effect
  // ends the chain at its next think, which comes at once.
  if (s.mode == StreamMode::read && theWorld != nullptr) {
    const bool running = state >= primaryEffect && state <= addictionEffect;
    keepGameThinkWithin(effectEnd(theWorld->gameTime, running ? effectSeconds(state) : 0));
  }
  if (s.mode == StreamMode::read) warnOfEffectsLentForNoTime();
}

void Consumable::warnOfEffectsLentForNoTime() {
  // An effect of no length ends at the next tick of game time: modifiers it
  // lends and takes back at its end come and go at once, and the dose seems
  // to do nothing of what its file gives it, with no word of why. Status
  // changes, applied once, and modifiers kept for good need no length. The
  // addiction effect runs only for a dose that can addict. The modder hears
  // of it as the dose is read in.
  for (std::int32_t i = primaryEffect; i < effectCount; ++i) {
    const ConsumableEffect& effect = effects[static_cast<std::size_t>(i)];
    if (!effect.enabled || effect.duration != 0 || !effect.attributes.temporaryEffect) continue;
    if (i == addictionEffect && chanceOfAddiction <= 0 && !addicted) continue;
    Attributes none;
    if (effect.attributes == none) continue;
    const EffectKeys& keys = consumableEffectKeys[static_cast<std::size_t>(i)];
    reportWarning("game/entity/collectable/consumable", __LINE__,
                  "Consumable %s: \"%s\" 0: what \"%s\" lends is taken back at the next tick",
                  displayName.text(), keys.duration, keys.attributes);
  }
}
