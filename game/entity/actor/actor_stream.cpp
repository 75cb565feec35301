// The Actor's streamed fields: what mission files, saved games, entity
// files, copies and the editors carry of an actor, in their fixed order.
// The running path and the kill records, which travel as a binary record of
// their own, come with the actor's persistence.
//
// Keys are taken exactly ("Unconcious" included); "Injured %s" is formed
// with each hit location's name (the first, empty, gives "Injured " with
// one space); a 64-bit time is two int keys, "Lo" and "Hi".

#include <cmath>

#include "engine/math/saturating.h"
#include "game/core/game_data.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/collectable/inventory.h"
#include "game/entity/unusable/sneak.h"
#include "game/world/world.h"

namespace {

constexpr std::int32_t instance = FieldFlags::instance;
constexpr std::int32_t classTemplate = FieldFlags::classTemplate;
constexpr std::int32_t both = FieldFlags::instance | FieldFlags::classTemplate;

// The height of a choice list in the editors: 18 a line and 5.
std::int32_t choiceExtent(std::size_t lines) { return 18 * static_cast<std::int32_t>(lines) + 5; }

const std::vector<String>& genderNames() {
  static const std::vector<String> names = {"male", "female", "androgynous"};
  return names;
}

const std::vector<String>& deathTypeNames() {
  static const std::vector<String> names = {"Normal", "Explode", "Cutinhalf", "Electrify",
                                            "Melt",   "Fire",    "Riddled",   "Bighole"};
  return names;
}

const std::vector<String>& postureNames() {
  static const std::vector<String> names = {ActorNames::Stand, ActorNames::Crouch, ActorNames::Prone};
  return names;
}

// "None", the empty text, then every speech node of the World.
std::vector<String> speechChoices() {
  std::vector<String> choices = {ActorNames::None, String()};
  if (theWorld != nullptr)
    for (const SpeechNode& node : theWorld->speechNodes) choices.push_back(node.name);
  return choices;
}

// The kinds of entity an actor's links hold.
bool isItem(Entity& linked) { return linked.isCollectable(); }
bool isSneakMarker(Entity& linked) { return &linked.getClassType() == &Sneak::classType; }

void flagField(EntityStream& s, const char* name, std::uint8_t& flag, std::int32_t flags) {
  bool value = flag != 0;
  s.boolField(name, value, false, flags);
  flag = value ? 1 : 0;
}

}  // namespace

void Actor::stream(EntityStream& s) {
  s.classMarker("Actor");
  s.group("Race");
  s.intField("Level", level, 0, both);
  s.choiceField("Race Type", itemType, "KEZ", gameData.raceTypes, choiceExtent(gameData.raceTypes.size()),
                both);
  flagField(s, "Turret Armed", turretArmed, both);
  s.realField("Knock Down Chance", knockDownChance, 0.1f, classTemplate);

  const std::int32_t sex = attributes.base.traits[Traits::sex];
  String gender = sex >= 0 && sex < 3 ? genderNames()[static_cast<std::size_t>(sex)] : genderNames()[0];
  s.choiceField("Gender", gender, "male", genderNames(), choiceExtent(3), both);
  std::int32_t newSex = sex;
  for (std::size_t i = 0; i < genderNames().size(); ++i)
    if (gender == genderNames()[i]) newSex = static_cast<std::int32_t>(i);

  s.group("NPC Speech");
  // A placed actor keeps its own posture and speech when its entity file is
  // applied over it.
  if (!(s.mode == StreamMode::read && s.skipInstanceFields)) {
    s.textField("Start Posture", startPosture, "Stand", classTemplate);
    s.textField("Random Speech", randomSpeech, "None", classTemplate);
    s.textField("Click Speech", clickSpeech, "None", classTemplate);
  }
  if (s.forEditor()) {
    s.choiceField("Start Posture", startPosture, "Stand", postureNames(), choiceExtent(3), instance);
    const std::vector<String> speech = speechChoices();
    s.choiceField("Random Speech", randomSpeech, "None", speech, choiceExtent(speech.size()), instance);
    s.choiceField("Click Speech", clickSpeech, "None", speech, choiceExtent(speech.size()), instance);
  }
  flagField(s, "Enable Script Events", enableScriptEvents, both);
  flagField(s, "Is RecruitMaster", isRecruitMasterFlag, both);
  flagField(s, "Is QuarterMaster", isQuarterMasterFlag, both);
  flagField(s, "Can Barter", canBarterFlag, both);
  flagField(s, "Can Gamble", canGambleFlag, both);

  Entity::stream(s);

  s.intField("GuiSlot", guiSlot, 0, FieldFlags::noChecksum);
  flagField(s, "Always Friend", alwaysFriend, instance);
  bool selected = (entityFlags & 0x40) != 0;
  s.boolField("Selected", selected, false, FieldFlags::noChecksum);
  if (s.bringsValuesIn()) {
    const std::uint8_t wanted = selected ? static_cast<std::uint8_t>(entityFlags | 0x40)
                                         : static_cast<std::uint8_t>(entityFlags & ~0x40);
    if (wanted != entityFlags) {
      entityFlags = wanted;
      if (theWorld != nullptr) changeStamp = theWorld->nextFrameStamp();
    }
  }

  s.group("Corpse");
  flagField(s, "Make Dead", makeDead, both);
  flagField(s, "Start Burrowed", startBurrowed, instance);
  // An ordinary death is stored as "Normal", kept as the empty text.
  String death = deathType.isEmpty() ? String("Normal") : deathType;
  s.choiceField("Death Type", death, "Normal", deathTypeNames(), choiceExtent(deathTypeNames().size()), both);
  deathType = death == "Normal" ? String() : death;
  flagField(s, "Unconcious", unconscious, both);
  s.realField("UnconciousTime", unconsciousTime, 0.0f, both);
  // The time out cold is seconds left, or -1 for out until woken. Any other
  // (a damaged file) is no time: one that is not a number or is infinite
  // never runs out, and one below zero stays there when a knock-out adds to
  // it, so the actor would never wake by itself.
  if (s.mode == StreamMode::read && unconsciousTime != -1.0f &&
      !(unconsciousTime >= 0.0f && std::isfinite(unconsciousTime)))
    unconsciousTime = 0.0f;
  s.boolField("Stunned", stunned, false, 0);
  s.int64Field("FinishStun", stunEnd, 0);
  flagField(s, "ImmuneFriendly", immuneFriendly, instance);
  flagField(s, "havingTurn", havingTurn, 0);
  flagField(s, "overwatch", overwatch, 0);
  for (std::int32_t location = 0; location < bodyLocationCount; ++location) {
    const String key = String("Injured ") + Tables::hitLocationName(location);
    const auto bit = static_cast<std::uint16_t>(1u << location);
    bool injured = (crippledLocations & bit) != 0;
    s.boolField(key.text(), injured, false, location == 0 ? 0 : both);
    crippledLocations = injured ? static_cast<std::uint16_t>(crippledLocations | bit)
                                : static_cast<std::uint16_t>(crippledLocations & ~bit);
  }
  s.int64Field("NextPoisonThink", nextPoisonThink, 0);

  s.group("Equipped");
  s.equipmentField("Hand1", handSlots[hand1Slot].item, classTemplate);
  s.equipmentField("Hand2", handSlots[hand2Slot].item, classTemplate);
  s.equipmentField("Armour", handSlots[armourSlot].item, classTemplate);
  const char* const overrideFlags[] = {"Hand1_override", "Hand2_override", "Armour_override"};
  const char* const overrideItems[] = {"Hand1_", "Hand2_", "Armour_"};
  for (int slot = 0; slot < handSlotCount; ++slot) {
    s.boolField(overrideFlags[slot], handSlots[slot].overridden, false, instance);
    s.equipmentField(overrideItems[slot], handSlots[slot].overrideItem, instance);
  }
  std::int32_t hand = currentHand;
  s.intField("CurrentHand", hand, 0, 0);
  currentHand = hand == 0 ? 0 : 1;
  Inventory::holderField(s, inventory);
  s.entityField("unarmedSlot1", unarmedSlot1, false);
  s.entityField("unarmedSlot2", unarmedSlot2, false);
  // An unarmed attack is an item (see forgetLinksToOthers).
  for (EntityHandle* attack : {&unarmedSlot1, &unarmedSlot2}) s.dropEmbedded(*attack, isItem);
  s.textField("Posture", posture, "Stand", 0);
  s.textField("CurrentAction", currentAction, "", 0);
  s.entityField("SneakLink", sneakLink, false);
  // An entity file carries the marker embedded, made for this link alone,
  // and cannot name the actor it was attached to: the marker is this
  // actor's. Anything else embedded there (a damaged file) is dropped. An
  // override leaves the link as it was.
  if (!entityOverride && !s.dropEmbedded(sneakLink, isSneakMarker) && s.mode == StreamMode::read &&
      s.inlineEntities && sneakLink.isValid())
    sneakLink.get()->setAttached(handle);
  flagField(s, "deactivated", deactivated, 0);
  s.intField("selectedStance", selectedStance, 0, 0);
  s.intField("wantedStance", wantedStance, 0, 0);
  s.intField("Stand Height", standHeight, 9, 0);
  s.int64Field("TimeSinceRun", timeSinceRun, -10);

  s.classMarker("Attributes");
  s.structField("Attributes", attributes.base, false);
  s.classMarker("Modifiers");
  s.structField("Modifiers", attributes.modifiers, false);
  s.classMarker("Current Attributes");
  s.structField("Current Attributes", status, false);

  flagField(s, "Loner", loner, 0);
  flagField(s, "Leader", leader, 0);
  flagField(s, "Team", team, 0);
  flagField(s, "AllyTrait", allyTrait, 0);
  s.int64Field("Next Check", nextCheck, 0);
  s.realField("AttackDirx", attackDirection.x, 0.0f, 0);
  s.realField("AttackDiry", attackDirection.y, 0.0f, 0);
  s.realField("AttackDirz", attackDirection.z, 0.0f, 0);
  // A blow from no place (a damaged file) leaves no trail: a brain that
  // followed it would walk toward a point that is no place.
  if (s.mode == StreamMode::read && !isFinite(attackDirection)) attackDirection = Vec3{};

  // The timed effects travel in the tagged forms only.
  if (s.mode == StreamMode::write) {
    std::int32_t count = static_cast<std::int32_t>(effectLinks.size());
    s.intField("effectsSz", count, 0, 0);
    std::int32_t i = 0;
    for (EntityHandle& effect : effectLinks) {
      String key;
      String::format(key, "effectLink_%d", i++);
      s.entityField(key.text(), effect, false);
    }
  } else if (s.mode == StreamMode::read && !entityOverride) {
    // An override takes no effect links from the file: the doses running
    // on the actor stay its own.
    std::int32_t count = 0;
    s.intField("effectsSz", count, 0, 0);
    // The count is stored data: no more links than the block has records.
    effectLinks.clear();
    const auto records = static_cast<std::int64_t>(s.tagMap.size());
    for (std::int32_t i = 0; i < count && i < records; ++i) {
      String key;
      String::format(key, "effectLink_%d", i);
      // Read in its place in the list: an effect embedded in an entity file
      // is taken only as one the actor owns.
      effectLinks.emplace_back();
      EntityHandle& effect = effectLinks.back();
      s.entityField(key.text(), effect, false);
      // An entity file carries the dose embedded and cannot name the actor
      // it runs on: it runs on this one, which would otherwise forget it
      // and keep what it lent for good. Anything but an item embedded there
      // (a damaged file) is dropped.
      if (!s.dropEmbedded(effect, isItem) && s.inlineEntities && !oldEntityFormat && effect.isValid())
        effect.get()->setAttached(handle);
    }
  }

  if (newSex != attributes.base.traits[Traits::sex]) {
    attributes.base.traits[Traits::sex] = newSex;
    attributes.recompute();
  }
  if (s.mode == StreamMode::read) keepStoredTimesWithinReach();
}

// A running game sets the ally check one interval ahead of the clock at
// most, and the actor's game think (its poison steps, its first think) the
// longest poison period ahead at most; a stun that is over ended before
// now. A damaged file may hold any time: one far ahead would hold the ally
// effects or the poison back as long, and the next stun would last from it.
// Times behind the clock come due at once, as they would have. A running
// stun keeps its end: stuns add up to any length.
void Actor::keepStoredTimesWithinReach() {
  if (theWorld == nullptr) return;
  const std::int64_t now = theWorld->gameTime;
  nextCheck = gameTimeWithinReach(nextCheck, saturatedAdd(now, allyCheckInterval));
  if (!stunned) stunEnd = gameTimeWithinReach(stunEnd, now);
  keepGameThinkWithin(saturatedAdd(now, poisonPeriod(1)));
}
