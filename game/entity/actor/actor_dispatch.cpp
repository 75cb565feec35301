// The command dispatch: what an actor does with each game command when its
// frame runs. Orders that take time go into the command queue and start
// after a short reaction delay drawn on the World's generator; inventory
// moves, equipment, trap and sentry settings and the turn commands act at
// once. A command names its items and targets by handle, and any peer may
// send any handle: the item commands act only on what this actor holds.

#include "engine/math/random.h"
#include "engine/report/error_record.h"
#include "game/core/attribute_groups.h"
#include "game/core/combat_text.h"
#include "game/core/sprite_set_rules.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/world/world.h"

namespace {

using namespace ActorNames;

bool isSneakSkill(const Command& order) {
  return order.type() == CommandType::UseSkill && order.value() < Skills::count &&
         Skills::nameTable()[order.value()] == "sneak";
}

// Whether a weapon takes ammunition at all.
bool takesAmmunition(Entity* weapon) {
  const String type = weapon->getAmmoType();
  return !type.isEmpty() && type != None;
}

// What the loot window's commands may take from and put into: an open
// container or a body. The window shows a container only while it stands
// open; a closed one, locked or not, is opened first, by key, lock pick or
// hand, and gives nothing to an order that names it meanwhile.
bool opensForLooting(EntityHandle target) {
  Entity* holder = target.get();
  return (holder->isContainer() && holder->isOpen()) || (holder->isActor() && holder->isDead());
}

// How many of an offered stack an order moves: the loot and steal windows
// list the part its holder lets go, but a right click asks for the whole
// stack, and a count past it (or below none, the whole stack to the
// holder) would take the part held back as well.
std::int32_t offeredCount(EntityHandle item, std::int32_t count) {
  const std::int32_t offered = Actor::offeredPart(*item.get());
  return count < 0 || count > offered ? offered : count;
}

// The sentry modes: a player's buttons set 0 to 2 (hold fire, guard,
// engage); 3 is a robot guard's, which the mission gives a computer side's
// guards.
constexpr std::uint32_t robotGuardSentryMode = 3;

// Why every peer drops a command whole, before it replaces anything, or
// null when it is taken. These are records no screen of the game makes (a
// hostile peer's, a damaged replay's), and the answer comes from the World
// alone, the same on every peer at the same tick.
const char* refusalOf(const Command& order, const Entity& actor, World& world) {
  if (!order.pointIsFinite()) return "with a point that is not a number";
  switch (order.type()) {
    case CommandType::SetSentryMode: {
      const Player* side = world.getPlayer(actor.playerIndex);
      const bool human = side != nullptr && side->isHuman();
      const std::uint32_t mode = order.value();
      if (mode > robotGuardSentryMode || (mode == robotGuardSentryMode && human))
        return "with a sentry mode that no player sets";
      return nullptr;
    }
    case CommandType::StartCombat:
      // Only a single-player game starts combat on demand. A network game
      // fights in turns from its start or never, as its settings say, and
      // never leaves them: one peer's order would hold every other player
      // in turns for the rest of the game.
      if (world.multiplayer != 0) return "that starts combat in a network game";
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

void Actor::doAction(const Command& order) {
  World* world = theWorld;
  if (world == nullptr) return;
  // Turn-based play and not this actor's turn: the command is dropped. All
  // but the release of a held turn: the loot screen sends it when it is
  // left, which may be after the looter's turn has passed on, and a hold
  // left set would keep its later turns from ending by themselves. Out of
  // turn it releases the holds and touches nothing else of the actor.
  if (!canTakeTurn()) {
    if (order.type() == CommandType::ReleaseHold)
      if (Player* player = world->getPlayer(playerIndex)) player->clearMemberActorFlag();
    return;
  }
  // Every peer drops the same record alike, so the peers stay in step.
  if (const char* refusal = refusalOf(order, *this, *world)) {
    reportWarning("game/entity/actor/actor-dispatch", __LINE__, "Command %d %s dropped",
                  static_cast<int>(order.opcode), refusal);
    return;
  }
  // A new command replaces whatever was queued, a pending skill use too.
  clearQueuedCommands(true);

  ActionResult result;
  result.flags = 0;
  LineOfFireResult attackResult;
  attackResult.failFlags = 0;
  bool noticeable = false;
  bool sentryOverride = false;
  bool delayed = false;
  const QueuedCommand queued{order, 0.0f};
  EntityHandle item = order.item;
  EntityHandle target = order.target;
  const std::uint32_t value = order.value();

  // What the actor holds, its own unarmed attacks included (an empty hand
  // cycles the modes of its punches and kicks).
  const auto holds = [this](EntityHandle thing) {
    return hasItem(thing) || (thing.isValid() && (thing == unarmedSlot1 || thing == unarmedSlot2));
  };
  // A body moves no item: what it held went into its pack for the looting,
  // and an order its owner still sends would put it back into a hand, out
  // of every looter's reach, or move things in and out. An actor knocked
  // out reaches into no other holder either (what it pays for in action
  // points it cannot pay).
  const auto cannotHandleItems = [this](bool reaching) {
    return !isAlive() || (reaching && unconscious != 0);
  };
  // An action paid for and then refused for what the order names (an item
  // the actor does not hold, a slot it lacks) was not done: its points go
  // back, so a refused order costs nothing.
  const auto payFor = [this](const char* action, const auto& act) {
    const float before = status.actionPoints;
    if (!spendActionPoints(action, EntityHandle())) return ActionResult::failure(ActionResult::BadAP);
    ActionResult done = act();
    if (done.flags != 0) status.actionPoints = before;
    return done;
  };
  // A container's contents are reached only past the trap laid on it: one
  // that stands open (always open, or opened by a script) was never used,
  // so no use met the trap. A container without a trap draws nothing.
  const auto meetContainerTrap = [this](EntityHandle holder) {
    return holder.get()->isContainer() ? checkBoobyTrap(holder) : ActionResult::success();
  };
  // A weapon equipped by an actor that may not call shots stops calling
  // them.
  const auto dropCalledShot = [this](EntityHandle weapon) {
    if (weapon.get()->isWeapon() && attributes.effective.oTraits[OTraits::fastShot])
      weapon.get()->setTargeted(false);
  };

  switch (order.type()) {
    case CommandType::Move:
      queueMove(queued);
      noticeable = sentryOverride = delayed = true;
      break;
    case CommandType::Stop:
      stopActions(true);
      break;
    case CommandType::Attack:
      queueAttack(queued);
      delayed = true;
      break;
    case CommandType::PickUp:
      queuePickUp(queued);
      noticeable = sentryOverride = delayed = true;
      break;
    case CommandType::UseOn:
      // Only an item the actor holds is used: one named anywhere else,
      // in another's pack or out on the map, is not this actor's to work.
      if (item.isValid() && !holds(item)) {
        result = ActionResult::failure(ActionResult::BadItem);
        break;
      }
      result = queueUse(queued);
      noticeable = delayed = true;
      break;
    case CommandType::Drop:
      if (cannotHandleItems(false)) {
        result = ActionResult::failure(ActionResult::CannotDoThat);
      } else {
        result = payFor("drop", [&] {
          noticeable = true;
          EntityHandle dropped;
          return dropItem(item, dropped, static_cast<std::int32_t>(value));
        });
      }
      break;
    case CommandType::Equip: {
      const auto slot = static_cast<std::int32_t>(value);
      if (cannotHandleItems(false)) {
        result = ActionResult::failure(ActionResult::CannotDoThat);
      } else if (containsItem(item)) {
        Entity* hand = getHandItem(slot).get();
        if (item.get()->isAmmo() && hand->isWeapon() && takesAmmunition(hand)) {
          result = reload(slot, item);
        } else {
          result = payFor("equip", [&] {
            dropCalledShot(item);
            EntityHandle out;
            return equipItem(item, out, slot);
          });
        }
      } else if (isEquipped(item)) {
        // Only between this actor's own slots: an item anywhere else is
        // not this actor's to take.
        dropCalledShot(item);
        result = moveItemToSlot(item, slot);
      } else {
        result = ActionResult::failure(ActionResult::BadItem);
      }
      break;
    }
    case CommandType::Unequip:
      if (cannotHandleItems(false)) {
        result = ActionResult::failure(ActionResult::CannotDoThat);
      } else {
        result = payFor("unEquip", [&] {
          // Only what one of its slots holds is taken off.
          if (!isEquipped(item)) return ActionResult::failure(ActionResult::BadItem);
          EntityHandle out;
          ActionResult unequipped = unequipToInventory(item, out);
          createUnarmedWeapons();
          return unequipped;
        });
      }
      break;
    case CommandType::Prone:
    case CommandType::Crouch: {
      const bool prone = order.type() == CommandType::Prone;
      if (spriteSetHasPosture(itemType, prone ? Prone : Crouch)) {
        selectedStance = prone ? 2 : 1;
        queueCommand(queued);
        noticeable = delayed = true;
      }
      break;
    }
    case CommandType::Stand:
      selectedStance = 0;
      queueCommand(queued);
      noticeable = delayed = true;
      break;
    case CommandType::SwapHands:
      swapActiveHand();
      break;
    case CommandType::CycleFireMode:
    case CommandType::SetCalledShot:
      if (holds(item)) {
        item.get()->doAction(order);
      } else {
        result = ActionResult::failure(ActionResult::BadItem);
      }
      break;
    case CommandType::EndActorTurn:
      // Only a turn ends: in real time the points kept as armour would stay
      // for good, for no turn of the member's comes to take them off.
      if (world->isTurnBased() && canTakeTurn()) {
        keepUnspentActionPoints();
        world->endEntityTurn(handle);
      }
      break;
    case CommandType::SetSentryMode:
      brain()->setSentryMode(static_cast<std::int32_t>(value));
      break;
    case CommandType::SetSentryAccuracy:
      brain()->setSentryAccuracy(static_cast<std::int32_t>(value));
      break;
    case CommandType::AttackLocation: {
      // Sent for a body still selected: with the punch it keeps, a place
      // beside it passes every check of the attack, which would turn the
      // body where it lies and prepare a blow never struck.
      if (!isAlive()) break;
      result = canEquip(getActiveItem());
      if (result.flags != 0) break;
      const Vec3 point{order.x, order.y, order.z};
      if (vehicle.isValid() && vehicle.get()->canExit(handle) && currentHand == 0) {
        attackResult = handSlots[hand1Slot].item.get()->attackPoint(point);
      } else {
        attackResult = attackPoint(point);
      }
      break;
    }
    case CommandType::Reload:
      result = reloadActiveWeapon();
      noticeable = true;
      break;
    case CommandType::PutItem:
    case CommandType::TakeItem: {
      if (cannotHandleItems(true)) {
        result = ActionResult::failure(ActionResult::CannotDoThat);
        break;
      }
      result = checkReach(target);
      if (result.flags != 0) break;
      // A container, a body or a character of the actor's own side (an
      // item handed over): out of anyone else's pockets, or into them, an
      // item goes by stealing or planting, with its roll.
      const bool looting = opensForLooting(target);
      const bool ownSide = target.get()->isActor() && target.get()->playerIndex == playerIndex;
      if (!looting && !ownSide) {
        result = ActionResult::failure(ActionResult::InvalidTarget);
        break;
      }
      noticeable = true;
      result = meetContainerTrap(target);
      if (result.flags != 0) break;
      const auto count = static_cast<std::int32_t>(value);
      Entity* container = target.get();
      EntityHandle moved;
      EntityHandle held;
      if (order.type() == CommandType::PutItem) {
        // Out of the pack, or a slot's whole item (a hand's item handed
        // over from the game bar). Out of the pack goes only what the
        // actor's own pane lists: the part of a stack it holds back stays.
        const bool fromPack = containsItem(item);
        if (fromPack && offeredPart(*item.get()) < 1) {
          result = ActionResult::failure(ActionResult::BadItem);
          break;
        }
        const std::int32_t slot = fromPack ? -1 : slotHolding(item);
        // Nothing taken out (an item that may not leave its hand, one the
        // actor does not hold) is said as such, not passed over as done.
        result = transferItem(item, moved, fromPack ? offeredCount(item, count) : count);
        if (result.flags != 0) break;
        result = container->addItem(moved, held, moved.get()->getCount(), false);
        // Refused: back where it came from, whatever the actor's limits.
        if (result.flags != 0) {
          if (slot >= 0) {
            equipFromSlot(moved, held, slot, true);
          } else {
            addItem(moved, held, moved.get()->getCount(), true);
          }
        }
      } else {
        // From a container or a body, only what the loot window offers (an
        // item its holder keeps is not taken, whoever names it); a squad
        // mate hands over whatever it holds.
        if (looting && offeredPart(*item.get()) < 1) {
          result = ActionResult::failure(ActionResult::BadItem);
          break;
        }
        result = container->removeItem(item, moved, looting ? offeredCount(item, count) : count);
        if (result.flags != 0) break;
        result = addItem(moved, held, moved.get()->getCount(), false);
        if (result.flags != 0) container->addItem(moved, held, moved.get()->getCount(), true);
      }
      break;
    }
    case CommandType::TakeAll:
      if (cannotHandleItems(true)) {
        result = ActionResult::failure(ActionResult::CannotDoThat);
        break;
      }
      result = checkReach(target);
      if (result.flags != 0) break;
      // Only an open container or a body: a living actor's things are not
      // there for the taking.
      if (opensForLooting(target)) {
        result = meetContainerTrap(target);
        if (result.flags == 0) result = takeAll(target);
      } else {
        result = ActionResult::failure(ActionResult::InvalidTarget);
      }
      break;
    case CommandType::UseSkill:
    case CommandType::Talk:
      // A skill's tool too must be the actor's own.
      if (order.type() == CommandType::UseSkill && item.isValid() && !holds(item)) {
        result = ActionResult::failure(ActionResult::BadItem);
        break;
      }
      result = queueWithApproach(queued);
      noticeable = sentryOverride = delayed = true;
      break;
    case CommandType::PlantItem:
    case CommandType::StealItem: {
      if (cannotHandleItems(false)) {
        result = ActionResult::failure(ActionResult::CannotDoThat);
        break;
      }
      result = checkReach(target);
      if (result.flags != 0) break;
      // Only a living character is robbed or planted on: a container is
      // opened and looted, a body looted, each by the loot window's rules.
      if (!target.get()->isActor() || !target.get()->isAlive()) {
        result = ActionResult::failure(ActionResult::InvalidTarget);
        break;
      }
      // Stolen is only what the steal window offers, the part a stack in
      // the victim's pack lets go (what it holds in its hands or wears is
      // out of a pickpocket's reach), and a refused order costs nothing.
      // Planted out of the thief's pack is likewise only what its own pane
      // lists; a hand's item goes whole. What the thief does not hold at all
      // (the victim's own, an item on the ground) is no plant: refused only
      // at the hand-over, it would have cost the points and the roll, and
      // could have had the thief caught.
      const bool planting = order.type() == CommandType::PlantItem;
      const bool fromPack = planting ? containsItem(item) : target.get()->containsItem(item);
      const bool offered = planting ? hasItem(item) : fromPack;
      if (!offered || (fromPack && offeredPart(*item.get()) < 1)) {
        result = ActionResult::failure(ActionResult::BadItem);
        break;
      }
      if (!spendActionPoints("steal", EntityHandle())) {
        result = ActionResult::failure(ActionResult::BadAP);
      } else {
        noticeable = true;
        const auto count = static_cast<std::int32_t>(value);
        result = stealItem(target, item, fromPack ? offeredCount(item, count) : count, planting);
      }
      break;
    }
    case CommandType::SetTrapTimer:
      if (holds(item)) {
        item.get()->setTimer(handle, static_cast<float>(value));
      } else {
        result = ActionResult::failure(ActionResult::BadItem);
      }
      break;
    case CommandType::SetTrapFrequency:
      if (holds(item)) {
        item.get()->setCounter(handle, static_cast<std::int32_t>(value));
        // The frequency dialog offers it next time.
        if (Player* player = world->getPlayer(playerIndex))
          player->lastTrapFrequency = static_cast<std::int32_t>(value);
      } else {
        result = ActionResult::failure(ActionResult::BadItem);
      }
      break;
    case CommandType::EndCombat:
      world->tryEndCombat(handle);
      break;
    case CommandType::StartCombat:
      world->startCombat(handle, true);
      break;
    case CommandType::Overwatch:
      // Only a turn is ended on overwatch: in real time nothing would take
      // the actor off it again, and a player's sentry holding its fire
      // would engage for as long.
      if (!world->isTurnBased()) break;
      // An attack under way spends points of this turn, at its release.
      if (getActionPointFraction() < 1.0f || pointsOfAttackUnderWay() > 0.0f) {
        result.flags = 0x001;
        result.key = "overwatchRequiresAP";
      } else {
        // Armed before the turn ends: when nobody else can act the turn
        // comes straight back, and its start takes the actor off overwatch
        // as every turn of its own does. Armed after, it would sit out that
        // turn unable to act or to end it.
        setOverwatch(true);
        world->endEntityTurn(handle);
        result.key = "overwatchEnabled";
      }
      break;
    case CommandType::ReleaseHold:
      if (Player* player = world->getPlayer(playerIndex)) player->clearMemberActorFlag();
      break;
    case CommandType::EndTurn:
      if (world->isTurnBased() && canTakeTurn()) {
        keepUnspentActionPoints();
        world->nextTurn();
      }
      break;
    case CommandType::Rotate:
      // Sent for every selected member, a body still selected or one lying
      // knocked out among them: neither turns where it lies.
      if (!isAlive() || isUnconscious()) break;
      if (value == 0) {
        stepRotationBack();
      } else {
        stepRotationForward();
      }
      break;
    default:
      break;
  }
  if (delayed) startReactionDelay();

  // The tail, in this order.
  if (sneakLink.isValid() && noticeable && result.flags == 0 && !isSneakSkill(order)) {
    if (sneakCheck(order).flags != 0) {
      setSneaking(false);
      result.key = "sneakRevealed";
      brain()->reactToSneak();
    }
  }
  if (sentryOverride && brain()->isSentryAI()) brain()->clearSentryTargets();
  if (result.flags != 0 || !result.key.isEmpty()) {
    result.report(handle);
  } else if (attackResult.failFlags != 0) {
    CombatResultMessage(handle, attackResult).display();
  }
  // Computer-run actors do not wait.
  if (brain()->isAI() && !queue.empty()) runQueuedCommand();
  if (nextEngineThink() == 0.0f) chooseNextAction();
}

void Actor::startReactionDelay() {
  World* world = theWorld;
  if (world == nullptr || queuedCommandDelay > 0.0f) return;
  const float maximum = static_cast<float>(attributes.effective.derived[Derived::maxActionPoints]);
  const float r = world->random.range(0.0f, 0.1f + 0.04f * (15.0f - maximum));
  if (r <= world->tickLength) {
    runQueuedCommand();
  } else {
    queuedCommandDelay = world->tickTime + r;
  }
}
