/*
 * Arms a side's living actors, then turns draws from one random generator into client orders, one
 * per call. equip belongs before the first order, so that orders to reload, drop or swap find
 * items to act on. randomOrder reads the actor only to choose arguments and changes nothing on it;
 * the client's queue calls take it from there. Every choice comes from the generator passed in, so
 * a draw added, removed or moved changes the orders that follow for the same seed.
 */
#pragma once
// The orders of a player who clicks everything, for the sample mission:
// the Wardens' kit, and one order of any kind sent through the client as
// the game window sends it.

#include <cstdint>
#include <vector>

#include "engine/math/random.h"
#include "game/entity/actor/actor.h"
#include "game/entity/collectable/weapon.h"
#include "game/entity/entity_registry.h"
#include "game/net/client.h"
#include "game/world/player.h"
#include "tests/support/weapon_rounds.h"
#include "tests/tools/keztool/sample_turn_orders.h"
#include "tools/keztool/sample_entities.h"

namespace sample_run {

// The Wardens' kit: a pistol with a few rounds in the hand, grenades, both
// kinds of rounds and armour in the pack.
inline void equip(const Player& local) {
  for (Actor* warden : sample_run::livingActors(local)) {
    if (auto* pistol = dynamic_cast<Weapon*>(loadEntityFile(samplePistol).get());
        pistol != nullptr && !warden->handSlots[Actor::hand1Slot].item.isValid()) {
      setLoadedRounds(*pistol, 3);
      warden->handSlots[Actor::hand1Slot].item = pistol->handle;
      warden->currentHand = 0;
    }
    // The grenade's path stands twice because each pass loads one entity: every Warden is offered
    // two grenades.
    for (const char* path :
         {sampleGrenade, sampleGrenade, sampleBallRounds, samplePiercingRounds, sampleLeatherArmour}) {
      EntityHandle item = loadEntityFile(path);
      EntityHandle stack;
      // A path that gives no valid entity is passed over and the rest of the kit still goes in.
      // The item is offered with its whole count, not as a single piece.
      if (item.isValid()) warden->addItem(item, stack, item.get()->getCount(), false);
    }
  }
}

// One order of any kind for the actor, its objects drawn from the
// entities given and its own items.
inline void randomOrder(Client& client, Random& random, Actor& actor, const std::vector<EntityHandle>& objects) {
  // A remainder by n, so draw(3) picks among 0, 1 and 2. n must be above 0, which is why the
  // helpers below test for an empty list before they draw from its size.
  const auto draw = [&](std::int32_t n) { return static_cast<std::uint32_t>(random.draw() % n); };
  const auto anything = [&] {
    return objects.empty() ? EntityHandle() : objects[draw(static_cast<std::int32_t>(objects.size()))];
  };
  const auto ownItem = [&] {
    std::vector<EntityHandle> items;
    for (EntityHandle item : actor.getItems()) items.push_back(item);
    for (const Actor::HandSlot& slot : actor.handSlots)
      if (!slot.item.isNull()) items.push_back(slot.item);
    // An actor with nothing of its own falls back to any object, so an order may name an item the
    // actor does not hold.
    return items.empty() ? anything() : items[draw(static_cast<std::int32_t>(items.size()))];
  };
  const auto firstItemOf = [&](EntityHandle holder) {
    EntityHandleList items = holder.get()->getItems();
    return items.empty() ? anything() : items.front();
  };
  // Braces evaluate left to right, so x is always drawn before z.
  const auto point = [&] { return Vec3{random.range(-5.0f, 135.0f), 0.25f, random.range(-5.0f, 135.0f)}; };
  const EntityHandle me = actor.handle;
  // Draws 0 to 25; the labels stop at 24, so default is reached by 25 alone. Repeated labels are
  // weights: a move comes up 3 times in 26, an attack on an entity 2 in 26. A new case needs the
  // 26 raised with it.
  switch (draw(26)) {
    case 0:
    case 1:
    case 2:
      client.queueMove(me, point(), draw(8));
      break;
    case 3:
    case 4:
      client.queueAttack(me, anything(), draw(2) != 0, draw(10), draw(4) == 0);
      break;
    case 5:
      client.queueReload(me, draw(2) != 0 ? actor.getActiveItem() : ownItem());
      break;
    case 6:
      client.queueEquip(me, ownItem(), draw(4));
      break;
    case 7:
      client.queueUnequip(me, ownItem());
      break;
    case 8:
      client.queueDrop(me, ownItem(), 1 + draw(3));
      break;
    case 9:
      client.queuePickUp(me, anything(), draw(3), draw(2) != 0);
      break;
    case 10:
      client.queueUseSkill(me, anything(), draw(19), draw(2) != 0);
      break;
    case 11:
      client.queueSimpleCommand(me, CommandType::Prone);
      break;
    case 12:
      client.queueSimpleCommand(me, CommandType::Crouch);
      break;
    case 13:
      client.queueSimpleCommand(me, CommandType::Stand);
      break;
    case 14:
      client.queueSimpleCommand(me, draw(2) != 0 ? CommandType::EndTurn : CommandType::EndActorTurn);
      break;
    case 15:
      // Two draws in three start combat and one ends it.
      client.queueSimpleCommand(me, draw(3) != 0 ? CommandType::StartCombat : CommandType::EndCombat);
      break;
    case 16:
      client.queueSimpleCommand(me, CommandType::SwapHands);
      break;
    case 17:
      client.queueCycleFireMode(me, actor.getActiveItem(), draw(2) != 0);
      break;
    case 18:
      client.queueOverwatch(me);
      break;
    case 19:
      // Half the time the item is a null handle, so use with no item is tried too.
      client.queueUseOn(me, draw(2) != 0 ? ownItem() : EntityHandle(), anything(), draw(2) != 0);
      break;
    case 20:
      client.queuePutItem(me, anything(), ownItem(), 1 + draw(2));
      break;
    case 21: {
      const EntityHandle holder = anything();
      if (draw(2) != 0)
        client.queueTakeItem(me, holder, firstItemOf(holder), 1 + draw(2));
      else
        client.queueTakeAll(me, holder);
      break;
    }
    case 22: {
      const EntityHandle victim = anything();
      if (draw(2) != 0)
        client.queueStealItem(me, victim, firstItemOf(victim), 1);
      else
        client.queuePlantItem(me, victim, ownItem(), 1);
      break;
    }
    case 23:
      client.queueAttackLocation(me, point(), draw(2) != 0);
      break;
    case 24:
      client.queueSetCalledShot(me, actor.getActiveItem(), draw(2) != 0);
      break;
    default:
      client.queueSimpleCommand(me, CommandType::Stop);
      break;
  }
}

}  // namespace sample_run
