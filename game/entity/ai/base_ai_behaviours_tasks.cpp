// The brain's task behaviours: a repair robot mending its squad's first
// member, an actor eating (looting) a corpse, the two trap behaviours that
// have no act yet, raising the alarm and investigating a corpse by
// following the direction its killing blow came from.
//
// Every move first asks the Controller whether the point is allowed inside
// the squad's working zone; a refused point gives the behaviour up (0), so
// that the selection lets the desire fall back. A behaviour that gives up
// because a living target turned up leaves the actor's current move
// running: the next winner stops or redirects it.

#include "engine/report/error_record.h"
#include "game/core/attribute_groups.h"
#include "game/entity/ai/base_ai.h"
#include "game/entity/ai/controller.h"
#include "game/net/command.h"
#include "game/world/player.h"
#include "game/world/world.h"

namespace {

const char* const tasksReportSource = "game/entity/ai/base_ai_behaviours_tasks";

// A handle that resolves to something real: neither stale nor the World's
// null entity.
bool namesEntity(EntityHandle handle) { return handle.isValid() && !handle.get()->nullFlag; }

// Busy: on its way somewhere or in the middle of an action.
bool isBusy(Entity& actor) { return actor.isMoving() || actor.hasPath() || !actor.isIdleAction(); }

void standIfDown(Entity& actor) {
  if (!actor.isStanding()) actor.setStandPosture(true);
}

// The player whose squad the actor belongs to, whose first member a repair
// robot mends; null when its Player Index names none.
const Player* playerOf(Entity& actor) {
  World* world = theWorld;
  return world != nullptr ? world->getPlayer(actor.playerIndex) : nullptr;
}

}  // namespace

void BaseAI::useSkillOn(EntityHandle target, const char* skill) {
  // Carried out here and now on every peer alike, never sent.
  Command command;
  command.opcode = static_cast<std::uint8_t>(CommandType::UseSkill);
  command.target = target;
  command.setValue(static_cast<std::uint32_t>(Skills::indexOf(skill)));
  attached.get()->doAction(command);
}

bool BaseAI::walkToCorpse() {
  Entity* actor = attached.get();
  Entity* corpse = taskTarget.get();
  const float stop = footprintRadius(*corpse) + footprintRadius(*actor) + 1.0f;
  const bool run = !actor->isHidden();
  if (!controller.get()->isPointAllowed(attached, corpse->position, false)) return false;
  orderMove(corpse->position, run, stop, 0.5f);
  standIfDown(*actor);
  return true;
}

// ---- MiscAssistHeal ----

float BaseAI::startAssistHeal(float) {
  if (nature != "RepairBot") {
    reportWarning(tasksReportSource, __LINE__, "AI: Non reapir bot attempting to call assist heal");
    return 0.0f;
  }
  if (const Player* player = playerOf(*attached.get())) currentTarget = player->getMember(0);
  return 1.0f;
}

float BaseAI::actAssistHeal(float) {
  Entity* actor = attached.get();
  if (isBusy(*actor)) return 1.0f;
  // The perception scans between thinks choose the Current Target afresh
  // among the robot's foes, or leave none, while the start that chose the
  // mate ran once for as long as the robot keeps to this behaviour: it
  // would repair a foe in sight, or nobody for the rest of the game. Such
  // a choice is passed over for the squad's first member, as at the
  // start; the Current Target itself stays the scan's, which tells the
  // World whether the robot still fights.
  EntityHandle mate = currentTarget;
  const Player* player = playerOf(*actor);
  if (player != nullptr && (mate.isNull() || actor->getRelationTo(mate) < 0)) mate = player->getMember(0);
  // A squad mate that has died since the behaviour chose it is past
  // mending: the repair would only be refused at its body, after the walk
  // there, on every think for as long as the robot keeps to this behaviour.
  Entity* patient = mate.get();
  if (!patient->isAlive() || patient->getWoundLevel() <= 0.0f) return 1.0f;
  useSkillOn(mate, "repair");
  return 1.0f;
}

// ---- MiscEatCorpse ----

float BaseAI::startEatCorpse(float) {
  taskTarget = controller.get()->pickCorpse(attached, itemTag);
  if (!namesEntity(taskTarget)) return 0.0f;
  attached.get()->stopActions(true);
  currentTarget = EntityHandle();
  return walkToCorpse() ? 1.0f : 0.0f;
}

float BaseAI::actEatCorpse(float amount) {
  Entity* actor = attached.get();
  chooseTarget();
  if (currentTarget.get()->isAlive() && targetRating > 0.2f && actor->getWoundLevel() > 0.0f) return 0.0f;
  standIfDown(*actor);
  const EntityHandle corpse = controller.get()->pickCorpse(attached, itemTag);
  if (!namesEntity(corpse)) return 0.0f;
  if (corpse != taskTarget) return startEatCorpse(amount);
  if (isBusy(*actor)) return 1.0f;
  if (actor->checkReach(taskTarget).flags != 0) {
    const float restarted = startEatCorpse(amount);
    // Still out of reach where the last walk there ended, and the same
    // walk from the same spot refused: the corpse cannot be reached from
    // here. Carrying on would stand the actor idle by it for good, as
    // every think asks for that refused walk again.
    return repeatedMoves > 0 ? 0.0f : restarted;
  }
  // Once per corpse: a later corpse is not looted either until an
  // investigation starts afresh.
  if (examined) return 1.0f;
  actor->setSequence("Magiclow", String());
  examined = true;
  actor->takeAll(taskTarget);
  return 0.0f;
}

// ---- MiscLayTrap, MiscDisarmTrap: no behaviour yet; they yield at once.

float BaseAI::startLayTrap(float) {
  attached.get()->stopActions(true);
  currentTarget = EntityHandle();
  return 0.0f;
}

float BaseAI::actLayTrap(float) { return 0.0f; }

float BaseAI::startDisarmTrap(float) {
  attached.get()->stopActions(true);
  currentTarget = EntityHandle();
  return 0.0f;
}

float BaseAI::actDisarmTrap(float) { return 0.0f; }

// ---- MiscTriggerAlarm ----

float BaseAI::startTriggerAlarm(float) {
  const EntityHandle alarm = findNearestAlarm();
  if (!alarm.isValid()) return 0.0f;
  Entity* actor = attached.get();
  actor->stopActions(true);
  return actor->useItemOn(alarm, EntityHandle(), true).flags == 0 ? 1.0f : 0.0f;
}

float BaseAI::actTriggerAlarm(float) {
  Entity* actor = attached.get();
  return actor->isMoving() || actor->hasPath() ? 1.0f : 0.0f;
}

// ---- MiscInvestigate ----

float BaseAI::startInvestigate(float) {
  examined = false;
  taskTarget = controller.get()->pickCorpse(attached, String());
  if (!namesEntity(taskTarget)) return 0.0f;
  return walkToCorpse() ? 1.0f : 0.0f;
}

float BaseAI::actInvestigate(float) {
  Entity* actor = attached.get();
  chooseTarget();
  if (currentTarget.get()->isAlive() && targetRating > 0.2f) return 0.0f;
  standIfDown(*actor);
  if (isBusy(*actor)) return 1.0f;
  // A corpse that has left the World since (eaten up, blown apart) leaves
  // nothing to examine and no trail: its handle would answer the null
  // entity, and the actor would examine the ground wherever that stands.
  if (!namesEntity(taskTarget)) return 0.0f;
  Entity* corpse = taskTarget.get();
  // The more alarmed the brain, the farther it follows a trail.
  if (length(corpse->position - actor->position) > highestDesire * 50.0f) return 0.0f;
  if (!examined) {
    actor->setSequence("Magiclow", String());
    examined = true;
    return 1.0f;
  }
  // Follow the trail: the way the killing blow came from.
  const Vec3 direction = corpse->getAttackDirection();
  if (direction == Vec3{}) return 0.0f;
  Vec3 destination = actor->position + normalised(direction) * 10.0f;
  Entity* group = controller.get();
  group->planMemberMove(attached, destination);
  if (!group->isPointAllowed(attached, destination, false)) return 0.0f;
  // The same walk from the same spot refused: the last one came to nothing
  // (no way along the trail). Going on would stand the actor idle here for
  // good, as every think asks for that refused walk again.
  if (!orderMove(destination, false, 3.0f, 0.5f)) return 0.0f;
  return 1.0f;
}
