#include "game/entity/ai/base_ai.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/core/game_data.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

BaseAI::ClassTypeBaseAI BaseAI::classType;

namespace {

// Brains travel inside their actors' records, which name their class.
const ClassRegistration baseAIRegistration(BaseAI::classType);

const char* const extraTag = "<baseAI>";
constexpr std::int32_t extraVersion = 0;

// Streamed flags: an editor field of the placement and of the class file.
constexpr std::int32_t placedAndTemplate = FieldFlags::instance | FieldFlags::classTemplate;

// Maps one 15-bit draw onto 0 up to just below 2 seconds.
constexpr float perceptionUnit = 6.1036e-05f;

}  // namespace

extern "C" const int kezBaseAIClassLinked = 1;

Entity* BaseAI::ClassTypeBaseAI::create(bool addToWorld) const {
  return finishCreate(new BaseAI, addToWorld);
}

std::uint32_t BaseAI::ClassTypeBaseAI::getFlags() const { return entityClassFlags("BaseAI"); }

BaseAI* BaseAI::create() { return static_cast<BaseAI*>(classType.create(false)); }

BaseAI* BaseAI::createInWorld() { return static_cast<BaseAI*>(classType.create(true)); }

BaseAI::BaseAI() { className = "BaseAI"; }

BaseAI::~BaseAI() = default;

void BaseAI::initDefaults() {
  Entity::initDefaults();
  internalName = "BaseAI";
  demeanours.clear();
  rankedDemeanours.clear();
  currentDemeanour = String();
  nature = "Default";
  tacticIndex = 0;
  tactic = "Hold";
  natureIndex = -1;
  useCover = true;
  useSneak = false;
  sleeping = false;
  itemTag = String();
  taunts = "Racial";
  currentTarget = EntityHandle();
  taskTarget = EntityHandle();
  controller = EntityHandle();
  nextPerceptionTime = 2.0f;
  thinkRate = 1.5f;
  waitUntil = -1.0f;
  pathAttempts = 0;
  highestDesire = 0.5f;
  // "Target Rating" keeps what it holds: only a read sets it.
  lastActionPoints = 0.0f;
  readyForTurn = true;
  moveGoal = Vec3{};
  holdPosition = true;
  attackSettled = true;
  homeFacing = Vec3{};
  examined = false;
  idleThinks = 0;
  repeatedMoves = 0;
  lastWeaponCheck = 0.0f;
  supressed = false;
  attemptSupressed = false;
  historyRecords.clear();
  visibleList.clear();
  const float now = theWorld != nullptr ? theWorld->tickTime : 0.0f;
  lastThink = now;
  setNextEngineThink(now + 1.5f);
}

void BaseAI::destroy() {
  if (offMap != 0 || destroying != 0) return;
  historyRecords.clear();
  rankedDemeanours.clear();
  demeanours.clear();
  Entity::destroy();
}

bool BaseAI::isInactive() {
  if (!currentTarget.get()->isAlive()) return true;
  return !attached.get()->isAlive();
}

bool BaseAI::wantsToAct() {
  if (!checkActorAlive()) return false;
  if (!controller.isValid() || !attached.get()->isOnMap() || !currentTarget.isValid()) return false;
  return hasStrongDesire() || controller.get()->getMoveTypePriority() >= 6;
}

void BaseAI::decideNow() { setNextDecisionTime(theWorld != nullptr ? theWorld->tickTime : 0.0f); }

void BaseAI::reactToSneak() {
  if (hasStrongDesire()) attached.get()->stopActions(true);
}

// ---- Fields ----

void BaseAI::stream(EntityStream& s) {
  s.group("BaseAI");
  s.textField("Item Type", itemType, "None", 0);
  s.intField("Player Index", playerIndex, 0, 0);
  streamNextEngineThink(s, "nextEngineThink", 1.0f, 0);
  s.entityField("Attached", attached, false);
  const std::vector<String>& natures = gameData.natures;
  s.choiceField("Nature", nature, "Default", natures, 18 * static_cast<std::int32_t>(natures.size()) + 5,
                placedAndTemplate);
  static const std::vector<String> tactics = {"Advance", "Hold", "Retreat", "Flank"};
  s.choiceField("Tactic", tactic, "Hold", tactics, 3, placedAndTemplate);
  s.boolField("Use Cover", useCover, true, placedAndTemplate);
  s.boolField("Use Sneak", useSneak, false, placedAndTemplate);
  s.boolField("Sleeping", sleeping, false, placedAndTemplate);
  s.textField("Item Tag", itemTag, "", FieldFlags::instance);
  // The editors list the two choices; the other walks need no list.
  static const std::vector<String> tauntChoices = {"Racial", "None"};
  static const std::vector<String> noChoices;
  const bool editor = s.forEditor();
  s.choiceField("Taunts", taunts, "Racial", editor ? tauntChoices : noChoices, 41, placedAndTemplate);
  s.entityField("Current Target", currentTarget, false);
  s.realField("Target Rating", targetRating, 0.0f, 0);
  s.entityField("Controller", controller, false);
  s.realField("Think Rate", thinkRate, 1.5f, 0);
  s.realField("Highest Desire", highestDesire, 0.5f, 0);
  s.intField("Path Attempts", pathAttempts, 0, 0);
  s.realField("Last Think", lastThink, 0.0f, 0);
  s.boolField("Supressed", supressed, false, 0);
  s.boolField("AttemptSupressed", attemptSupressed, false, 0);

  // The visible list travels in the tagged forms only. A read appends to
  // the list as it is.
  if (s.mode == StreamMode::write) {
    std::int32_t size = static_cast<std::int32_t>(visibleList.size());
    s.intField("VisListSz", size, 0, 0);
    std::int32_t i = 0;
    char key[32];
    for (EntityHandle& seen : visibleList) {
      std::snprintf(key, sizeof key, "Link_%d", i++);
      s.entityField(key, seen, false);
    }
  } else if (s.mode == StreamMode::read) {
    std::int32_t size = 0;
    s.intField("VisListSz", size, 0, 0);
    // Each link is a record of its own: a count beyond the records read
    // names links that are not there, which would only add empty entries.
    if (size > static_cast<std::int32_t>(s.tagMap.size())) size = static_cast<std::int32_t>(s.tagMap.size());
    char key[32];
    for (std::int32_t i = 0; i < size; ++i) {
      std::snprintf(key, sizeof key, "Link_%d", i);
      EntityHandle seen;
      s.entityField(key, seen, false);
      visibleList.push_back(seen);
    }
  }

  // Every pass, whatever its mode, moves the World's generator one step.
  if (World* world = theWorld) nextPerceptionTime = static_cast<float>(world->random.draw()) * perceptionUnit;
}

// ---- The "<baseAI>" block ----

bool BaseAI::writeExtra(BOStream& output) {
  if (!savedGameStream) return false;
  BinaryHeader(extraTag, extraVersion).write(output);
  output << static_cast<std::uint32_t>(demeanours.size());
  for (const std::unique_ptr<Demeanour>& line : demeanours) output << line->desire;
  return true;
}

bool BaseAI::readExtra(BIStream& input) {
  if (demeanours.empty()) bindReactionTable();
  if (!savedGameStream) return false;
  BinaryHeader header;
  // No block: the bytes belong to whatever follows.
  if (!header.readExpected(input, extraTag)) return false;
  std::uint32_t count = 0;
  input >> count;
  if (input.failed()) return false;
  if (count > demeanours.size()) {
    reportError("Error reading in AI reaction table");
    // The desires are not taken, but they are passed over so that what
    // follows the block still reads from its own first byte.
    std::int64_t skip = static_cast<std::int64_t>(count) * 4;
    const std::int64_t left = input.bytesLeft();
    if (left >= 0 && skip > left) skip = left;
    if (skip > INT32_MAX) skip = INT32_MAX;
    input.seekRelative(static_cast<std::int32_t>(skip));
    return false;
  }
  bool refused = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    float desire = 0.0f;
    input >> desire;
    if (input.failed()) break;
    // A desire that is no number (a damaged saved game) would stay so for
    // good: no event or decay moves it, and the ranking never passes it.
    // It keeps its bound value.
    if (!std::isfinite(desire)) {
      refused = true;
      continue;
    }
    demeanours[i]->desire = desire;
  }
  if (refused) reportError("Error reading in AI reaction table");
  return true;
}
