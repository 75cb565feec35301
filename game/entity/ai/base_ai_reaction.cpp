// The brain's reaction tables: its ten demeanours bound from the AI table
// for its nature, their rise on game events, their decay over game time and
// the ranking that picks the demeanour to run.

#include <cmath>
#include <functional>

#include "game/core/game_data.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/game_event.h"
#include "game/world/world.h"

namespace {

// The AI table lists exactly these demeanours; each has its behaviour.
constexpr std::size_t demeanourCount = 10;

struct DemeanourBinding {
  const char* name;
  float (BaseAI::*start)(float);
  float (BaseAI::*act)(float);
};

const DemeanourBinding bindings[demeanourCount] = {
    {"Attack", &BaseAI::startAttack, &BaseAI::actAttack},
    {"MoveFlee", &BaseAI::startMoveFlee, &BaseAI::actMoveFlee},
    {"MoveCover", &BaseAI::startMoveCover, &BaseAI::actMoveCover},
    {"MoveWander", &BaseAI::startMoveWander, &BaseAI::actMoveWander},
    {"MiscAssistHeal", &BaseAI::startAssistHeal, &BaseAI::actAssistHeal},
    {"MiscEatCorpse", &BaseAI::startEatCorpse, &BaseAI::actEatCorpse},
    {"MiscLayTrap", &BaseAI::startLayTrap, &BaseAI::actLayTrap},
    {"MiscDisarmTrap", &BaseAI::startDisarmTrap, &BaseAI::actDisarmTrap},
    {"MiscTriggerAlarm", &BaseAI::startTriggerAlarm, &BaseAI::actTriggerAlarm},
    {"MiscInvestigate", &BaseAI::startInvestigate, &BaseAI::actInvestigate},
};

// The AI table's cells are tenths.
float tenths(std::int32_t cell) { return static_cast<float>(cell) * 0.1f; }

}  // namespace

bool BaseAI::findDemeanourFunctions(const String& name, DemeanourFunction& start, DemeanourFunction& act) {
  for (const DemeanourBinding& binding : bindings) {
    if (name == binding.name) {
      start = std::mem_fn(binding.start);
      act = std::mem_fn(binding.act);
      return true;
    }
  }
  return false;
}

bool BaseAI::bindReactionTable() {
  natureIndex = gameData.getNatureIndex(nature);
  if (natureIndex < 0) {
    reportError("Failed to find nature: %s, in AI Table", nature.text());
    return false;
  }
  const std::vector<String>& names = gameData.demeanours;
  if (names.size() != demeanourCount) {
    reportError("Only %d of %d listed in AI Table", static_cast<int>(names.size()),
                static_cast<int>(demeanourCount));
    return false;
  }
  for (std::size_t i = 0; i < demeanourCount; ++i) {
    auto line = std::make_unique<Demeanour>();
    line->name = names[i];
    const std::int32_t column = static_cast<std::int32_t>(i);
    // A row shorter than the list reads -1, as any cell outside the table.
    line->startingDesire =
        tenths(i < gameData.startingDemeanours.size() ? gameData.startingDemeanours[i] : -1);
    line->susceptibility = tenths(gameData.getDemeanourVersusNature(column, natureIndex));
    if (!findDemeanourFunctions(line->name, line->start, line->act)) {
      reportError("Could not find demeanour function to handle: %s", line->name.text());
      return false;
    }
    // A repair robot is always ready to mend.
    if (line->name == "MiscAssistHeal" && nature == "RepairBot") line->startingDesire = 1.0f;
    line->desire = line->startingDesire;
    rankedDemeanours.push_back(line.get());
    demeanours.push_back(std::move(line));
  }
  return true;
}

void BaseAI::decayDemeanours(float elapsedSeconds) {
  // A time that is no number (from a "Last Think" a damaged saved game
  // left so) counts as none: relaxed by it, every desire would turn into
  // no number for good. So does a time below 0 (a "Last Think" ahead of
  // the clock, as an entity file written after the editor's clock ran on
  // holds it): relaxed backwards, every desire away from its start would
  // rise to 1.
  if (!(elapsedSeconds > 0.0f)) elapsedSeconds = 0.0f;
  const float rate = elapsedSeconds * 0.04f / turnLength;
  for (const std::unique_ptr<Demeanour>& line : demeanours) line->relax(rate, controller, 1.0f);
}

void BaseAI::selectDemeanour() {
  if (demeanours.empty()) return;
  // A stable insertion sort, highest desire first: equal desires keep the
  // order of the last ranking, so the winner does not flicker between them.
  for (std::size_t i = 1; i < rankedDemeanours.size(); ++i) {
    Demeanour* line = rankedDemeanours[i];
    std::size_t j = i;
    while (j > 0 && rankedDemeanours[j - 1]->desire < line->desire) {
      rankedDemeanours[j] = rankedDemeanours[j - 1];
      --j;
    }
    rankedDemeanours[j] = line;
  }
  Demeanour* winner = rankedDemeanours.front();
  highestDesire = winner->desire;
  if (winner->name != currentDemeanour) {
    currentDemeanour = winner->name;
    const float started = winner->start ? winner->start(*this, 1.0f) : 0.0f;
    if (started > 0.0f) {
      winner->raise(0.3f);
      moveGoal = Vec3{};
      pathAttempts = 0;
    } else {
      // Back to its start, so that another demeanour may win later; it
      // stays the current one, so its start does not run again meanwhile.
      winner->relax(0.0f, controller, 0.0f);
    }
  }
  const float acted = winner->act ? winner->act(*this, 1.0f) : 0.0f;
  if (acted == 0.0f) winner->relax(0.0f, controller, 0.0f);
}

void BaseAI::raiseDemeanour(const String& name) {
  for (const std::unique_ptr<Demeanour>& line : demeanours) {
    if (line->name == name) {
      line->raise(1.0f);
      return;
    }
  }
}

void BaseAI::notifyEvent(const GameEvent& event) {
  if (supressed) return;
  World* world = theWorld;
  float best = 0.0f;
  for (std::size_t i = 0; i < demeanours.size(); ++i) {
    const std::int32_t cell = gameData.getDemeanourVersusEvent(static_cast<std::int32_t>(i), event.index);
    if (cell <= 0) continue;
    const float desire = demeanours[i]->raise(static_cast<float>(cell) * event.value * 0.1f);
    if (desire > best) best = desire;
    // What the event is about may be worth remembering as seen; the draw
    // is made only then, once per demeanour that answers the event.
    if (rateTarget(event.subject) != 0.0f && attached.get()->canSee(event.subject) && world != nullptr &&
        static_cast<float>(world->random.draw()) / 32768.0f < 0.8f)
      visibleList.push_back(event.subject);
  }
  highestDesire = best;
  // The stronger the reaction, the sooner the next think; nothing to react
  // to leaves the schedule exactly as it was.
  if (world != nullptr && best != 0.0f) {
    const float now = world->tickTime;
    setNextEngineThink(now + (nextEngineThink() - now) * (1.0f - best));
  }
}

void BaseAI::getDesireList(DesireList& out) {
  for (const std::unique_ptr<Demeanour>& line : demeanours) out.emplace_back(line->name, line->desire);
}
