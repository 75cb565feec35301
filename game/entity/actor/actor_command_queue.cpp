// The actor's command queue: orders that take time wait here, first in,
// first out, until the current action ends. Queueing an order adds what it
// needs first (walking up to the target, standing up to run, crouching for
// a weapon the prone sprite cannot show); running a command starts it.
// Every peer queues, drops and runs the same commands in the same ticks,
// so nothing here reads what only one screen knows.

#include <algorithm>

#include "game/core/attribute_groups.h"
#include "game/core/combat_text.h"
#include "game/core/sprite_set_rules.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/collectable/weapon_mode.h"
#include "game/world/world.h"

namespace {

using namespace ActorNames;

World* queueWorld() { return theWorld; }

std::int32_t turnMode() { return theWorld != nullptr ? theWorld->turnMode : 0; }

// A command of the opcode alone, as the queue's own stance steps are.
QueuedCommand plainCommand(CommandType type, std::uint16_t issuer) {
  QueuedCommand queued;
  queued.command.opcode = static_cast<std::uint8_t>(type);
  queued.command.issuer = issuer;
  return queued;
}

// A walk to an entity's position that ends at the given distance from it.
QueuedCommand approach(const Command& order, Entity* target, float stopDistance) {
  QueuedCommand queued;
  queued.command.opcode = static_cast<std::uint8_t>(CommandType::Move);
  queued.command.issuer = order.issuer;
  queued.command.x = target->position.x;
  queued.command.y = target->position.y;
  queued.command.z = target->position.z;
  queued.command.setFlag(0, order.flag(0));
  queued.stopDistance = stopDistance;
  return queued;
}

// The "failed" bit alone: a refusal that shows no text.
constexpr std::int32_t refusedWithoutReason = 0x001;

// The name of the skill a command's value names, empty outside the table.
String skillName(std::uint32_t value) {
  return value < Skills::count ? Skills::nameTable()[value] : String();
}

}  // namespace

// ---- Queueing ----

namespace {

// Alive, awake and not on a ladder: it can take an order.
bool ableToAct(Actor& actor) { return actor.isAlive() && actor.unconscious == 0 && !actor.isClimbing(); }

// Within reach and in sight.
bool inReach(Actor& actor, EntityHandle target) { return actor.canReach(target) && actor.canSee(target); }

}  // namespace

void Actor::queueCommand(const QueuedCommand& queued) {
  if (ableToAct(*this)) queue.push_back(queued);
}

void Actor::queueMove(const QueuedCommand& queued) {
  const Command& order = queued.command;
  const Vec3 destination{order.x, order.y, order.z};
  const bool run = order.flag(0);
  if (vehicle.isValid()) {
    Entity* ride = vehicle.get();
    if (ride->hasDriver(handle)) {
      ride->moveTo(destination, run, 0.0f, 1.0f, 0);
    } else if (ride->canEnter(handle) && currentHand == 0) {
      // A passenger in the first hand aims the mounted weapon.
      handSlots[hand1Slot].item.get()->moveTo(destination, run, 0.0f, 1.0f, 0);
    }
    return;
  }
  if (!isAlive() || unconscious != 0) return;
  // The reserve is this order's own: one left by an earlier order (one to
  // the actor's own spot walks nowhere, and one replaced mid-walk never
  // stops) would hold back a walk that asked for none.
  apReserve = order.flag(2) ? getActiveItem().get()->activate(handle) : 0;
  const bool realTime = turnMode() == 0;
  if (realTime && !isClimbing()) {
    // The stance before the move: standing to run, else the chosen one.
    if (run) {
      if (!isStanding()) queueCommand(plainCommand(CommandType::Stand, order.issuer));
    } else if (selectedStance == 0 && !isStanding()) {
      queueCommand(plainCommand(CommandType::Stand, order.issuer));
    } else if (selectedStance == 1 && !isCrouching()) {
      queueCommand(plainCommand(CommandType::Crouch, order.issuer));
    } else if (selectedStance == 2 && !isProne()) {
      queueCommand(plainCommand(CommandType::Prone, order.issuer));
    }
  }
  queue.push_back(queued);
  // Back to the chosen stance after a run.
  if (selectedStance != 0 && run && realTime)
    queueCommand(plainCommand(selectedStance == 1 ? CommandType::Crouch : CommandType::Prone, order.issuer));
}

void Actor::queueAttack(const QueuedCommand& queued) {
  const Command& order = queued.command;
  EntityHandle target = order.target;
  const std::int32_t location = static_cast<std::int32_t>(order.value());
  const bool calledShot = order.flag(1);
  if (!ableToAct(*this)) return;
  if (turnMode() == 0 && brain()->isSentryAI())
    brain()->setSentryUserTarget(target, Tables::hitLocationName(location));
  if (vehicle.isValid() && vehicle.get()->canEnter(handle) && currentHand == 0) {
    vehicle.get()->attack(target, Tables::hitLocationName(location), calledShot);
    return;
  }
  EntityHandle item = getActiveItem();
  Entity* weapon = item.get();
  // A close-combat mode walks up to a target out of its reach first. A
  // target that is gone is no place to walk to: its handle names the null
  // entity at the map's origin.
  const float range = weapon->getWeaponMode().maximumRange;
  if (range > 0.5f && range < 3.0f && target.isValid()) {
    Entity* victim = target.get();
    const float distance = length(victim->position - position);
    const float gap = gapTo(target);
    if (range < std::max(distance - gap, 0.001f))
      queueMove(approach(order, victim, gap + weapon->getModeRange(handle)));
  }
  const String itemTypeName = item.isValid() ? weapon->itemType : None;
  if (isProne() && !hasWeaponAnimation(itemType, itemTypeName, Prone))
    queueCommand(plainCommand(CommandType::Crouch, order.issuer));
  queue.push_back(queued);
}

void Actor::queuePickUp(const QueuedCommand& queued) {
  const Command& order = queued.command;
  if (!isAlive() || unconscious != 0) return;
  EntityHandle item = order.item;
  if (item.isValid() && !inReach(*this, item)) queueMove(approach(order, item.get(), gapTo(item) + 1.0f));
  queue.push_back(queued);
}

ActionResult Actor::queueWithApproach(const QueuedCommand& queued) {
  const Command& order = queued.command;
  ActionResult result;
  if (!ableToAct(*this)) {
    result.flags = ActionResult::CannotDoThat;
    return result;
  }
  EntityHandle target = order.target;
  if (target != handle && target.isValid() && !inReach(*this, target))
    queueMove(approach(order, target.get(), gapTo(target) + 1.0f));
  queue.push_back(queued);
  result.flags = 0;
  return result;
}

ActionResult Actor::queueUse(const QueuedCommand& queued) {
  const Command& order = queued.command;
  ActionResult result;
  if (!isAlive() || isClimbing() || unconscious != 0) {
    result.flags = ActionResult::CannotDoThat;
    return result;
  }
  EntityHandle item = order.item;
  EntityHandle target = order.target;
  if (!item.isValid()) {
    // Without an item only something usable, an actor or a body can be used.
    Entity* object = target.get();
    if (!object->isUsable() && !object->isActor() && !object->isDead()) {
      result.flags = ActionResult::DoesNothing;
      return result;
    }
  }
  result = canEquip(item);
  if (result.flags != 0) return result;
  if (target != handle && target.isValid() && !inReach(*this, target))
    queueMove(approach(order, target.get(), gapTo(target) + 1.0f));
  queue.push_back(queued);
  return result;
}

// ---- Running ----

ActionResult Actor::runQueuedCommand() {
  queuedCommandDelay = 0.0f;
  ActionResult result;
  result.flags = 0;
  LineOfFireResult check;
  check.failFlags = 0;
  // Killed or knocked out while its orders waited: a body carries out
  // nothing, and one knocked out does not take up old orders when it wakes.
  if (!isAlive() || unconscious != 0) {
    clearQueuedCommands(false);
    return result;
  }
  if (queue.empty()) {
    chooseNextAction();
    return result;
  }
  const QueuedCommand queued = queue.front();
  queue.pop_front();
  const Command& order = queued.command;
  switch (order.type()) {
    case CommandType::Move:
      moveTo(Vec3{order.x, order.y, order.z}, order.flag(0), queued.stopDistance, 1.0f, 0);
      break;
    case CommandType::Attack:
      check = attack(order.target, Tables::hitLocationName(static_cast<std::int32_t>(order.value())),
                     order.flag(1));
      break;
    case CommandType::PickUp:
      result = pickUp(order.item, static_cast<std::int32_t>(order.value()));
      break;
    case CommandType::UseOn:
      result = startUse(order);
      break;
    case CommandType::Prone:
      result = changePosture(Prone);
      break;
    case CommandType::Crouch:
      result = changePosture(Crouch);
      break;
    case CommandType::Stand:
      result = changePosture(Stand);
      break;
    case CommandType::UseSkill:
      result = startSkillUse(order);
      break;
    case CommandType::Talk:
      result = talkTo(order);
      break;
    default:
      chooseNextAction();
      break;
  }
  // A move still queued while a walk is under way was ordered after that
  // walk began, and replaces it: a stance step ahead of the move (the new
  // order's own, or one of the walk's) ends the walk, else the move would
  // wait for its end, the actor walking on to where it was sent before.
  const bool stanceStep = order.type() == CommandType::Prone || order.type() == CommandType::Crouch ||
                          order.type() == CommandType::Stand;
  if (stanceStep && hasPathFinder() && !queue.empty() && queue.front().command.type() == CommandType::Move)
    stopActions(false);
  if (result.flags != 0 || !result.key.isEmpty()) {
    result.report(handle);
  } else if (check.failFlags != 0) {
    CombatResultMessage(handle, check).display();
  }
  // Nothing started that will think again: an idle animation does.
  if (nextEngineThink() == 0.0f) chooseNextAction();
  return result;
}

void Actor::clearQueuedCommands(bool withSkill) {
  queue.clear();
  useTarget.clear();
  useItem.clear();
  if (withSkill) {
    pendingTarget.clear();
    pendingItem.clear();
    pendingIndex = -1;
  }
}

bool Actor::canTakeTurn() {
  World* w = queueWorld();
  if (w == nullptr || !w->isTurnBased()) return true;
  if (havingTurn == 0) return false;
  Player* turnPlayer = w->getTurnPlayer();
  return turnPlayer != nullptr && w->getPlayer(playerIndex) == turnPlayer;
}

void Actor::faceEntity(EntityHandle target) {
  if (!target.isValid() || target == handle) return;
  Vec3 direction = target.get()->position - position;
  direction.y = 0.0f;
  face(direction);
}

// ---- Executors ----

ActionResult Actor::startUse(const Command& order) {
  ActionResult result;
  result.flags = 0;
  EntityHandle target = order.target;
  EntityHandle item = order.item;
  // The item may have gone while the use waited in the queue: the use is
  // refused rather than made without it.
  if (!item.isNull() && !item.isValid()) {
    chooseNextAction();
    return ActionResult::failure(ActionResult::BadItem);
  }
  faceEntity(target);

  // An item that provides the skill its type names is used as that skill.
  Entity* tool = item.get();
  if (item.isValid() && Skills::indexOf(tool->itemType) >= 0 && tool->providesSkill(tool->itemType)) {
    QueuedCommand skill;
    skill.command.opcode = static_cast<std::uint8_t>(CommandType::UseSkill);
    skill.command.issuer = order.issuer;
    skill.command.target = target;
    skill.command.item = item;
    skill.command.setValue(static_cast<std::uint32_t>(Skills::indexOf(tool->itemType)));
    result = queueWithApproach(skill);
    onSequenceEnd();
    return result;
  }
  // An item that changed hands while the use waited (a squad mate took it
  // over, a thief stole it) is no longer the actor's to use: the use itself
  // would refuse it, so it is refused before the hands are paid for.
  if (item.isValid() && tool->isCollectable() && !hasItem(item)) {
    chooseNextAction();
    return ActionResult::failure(ActionResult::BadItem);
  }
  // A use that cannot go on is refused without a reason of its own: the
  // player is shown nothing, but a caller that runs the use at once (an AI
  // opening a door in its way) learns that nothing started.
  const auto giveUp = [this] {
    useTarget.clear();
    useItem.clear();
    chooseNextAction();
    return ActionResult::failure(refusedWithoutReason);
  };
  if (target != handle && !inReach(*this, target)) {
    chooseNextAction();
    return ActionResult::failure(refusedWithoutReason);
  }
  if (target == handle && !tool->isUsable()) return giveUp();
  if ((tool->isCollectable() || tool->isUsable()) && !tool->canBeUsedBy(handle, target)) return giveUp();
  if (!spendActionPoints("activate", item)) return giveUp();
  if (isMoving()) stopActions(true);
  if (vehicle.isValid() && target == vehicle) {
    result = vehicle.get()->use(handle, EntityHandle());
    useTarget.clear();
    useItem.clear();
    setSequence(Magic, String());
    return result;
  }
  useTarget = target;
  useItem = item;
  // The use itself happens when the manipulation's sequence ends.
  setSequence(Magic, String());
  return result;
}

ActionResult Actor::startSkillUse(const Command& order) {
  ActionResult result;
  result.flags = 0;
  EntityHandle target = order.target;
  const std::uint32_t value = order.value();
  const String skill = skillName(value);
  World* w = queueWorld();

  if (skill == "sneak") {
    if (w != nullptr) changeStamp = w->nextFrameStamp();
    if (sneakLink.isValid()) {
      setSneaking(false);
    } else if (!spendActionPoints("sneak", EntityHandle())) {
      result.flags = ActionResult::BadAP;
    } else {
      result = sneakCheck(order);
      if (result.flags == 0) setSneaking(true);
    }
    if (scriptEventsEnabled() && w != nullptr) w->triggers.notifySkillUse(handle, target, skill);
    return result;
  }

  if (!inReach(*this, target)) {
    chooseNextAction();
    return result;
  }
  faceEntity(target);
  const auto clearPending = [this] {
    pendingTarget.clear();
    pendingItem.clear();
    pendingIndex = -1;
  };
  pendingTarget = target;
  pendingIndex = static_cast<std::int32_t>(value);
  pendingItem = order.item;
  if (!pendingItem.isValid()) {
    pendingItem = getActiveItem();
    if (!pendingItem.get()->providesSkill(skill)) {
      pendingItem = getOffHandItem();
      if (!pendingItem.get()->providesSkill(skill)) pendingItem.clear();
    }
  }
  if (!target.get()->acceptsSkill(skill) && skill != "traps") {
    clearPending();
    chooseNextAction();
    return result;
  }
  skillBank = Tables::isSkillAction(skill) ? static_cast<float>(Tables::getActionCost(skill, handle)) : 0.0f;
  if (!spendActionPoints(skill, EntityHandle())) {
    clearPending();
    chooseNextAction();
    return result;
  }
  // The skill takes effect when the manipulation's sequence ends.
  endWalkForAction();
  setSequence(Magic, String());
  return result;
}

ActionResult Actor::talkTo(const Command& order) {
  ActionResult result;
  EntityHandle target = order.target;
  if (!inReach(*this, target)) {
    result.flags = ActionResult::CannotDoThat;
    return result;
  }
  setSneaking(false);
  faceEntity(target);
  chooseNextAction();
  hearClickSpeech(target);
  result.flags = 0;
  return result;
}
