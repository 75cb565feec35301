// Items changing hands, as a property: two characters, an open container
// and a few kinds of items (a stack of rounds, pistols that take them, a
// stack of pills, a unique idol) go through a long run of the moves the
// game offers, chosen by the World's own generator from a fixed seed. After
// every move each item is in exactly one place (on the map, in a pack, a
// hand, the container or a pistol's magazine), and the items of each kind
// add up to what the move should leave: as many as before, or one pill
// fewer after a pill was taken.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/entity/collectable/ammo.h"
#include "game/entity/collectable/consumable.h"
#include "game/entity/usable/container.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/support/report_capture.h"

namespace {

using namespace actor_test;

struct Tally {
  std::map<std::string, std::int32_t> counts;
  std::vector<std::string> faults;
};

class Conservation {
 public:
  Conservation() : a(w.actor(Vec3{10.0f, 0.0f, 10.0f})), b(w.actor(Vec3{10.5f, 0.0f, 10.0f})) {
    a.displayName = "a";
    b.displayName = "b";
    // A race whose sprites hold a pistol: equipped, it loads itself from
    // the pack, and it gives its rounds back when it is taken off.
    a.itemType = "Tribal";
    b.itemType = "Tribal";
    chest = static_cast<Container*>(Container::classType.create(true));
    chest->alwaysOpen = true;
    chest->maximumWeight = 8;
    chest->position = Vec3{10.0f, 0.0f, 10.5f};
    chest->updateMapPosition();

    Ammo& rounds = *static_cast<Ammo*>(Ammo::classType.create(true));
    rounds.displayName = "rounds";
    rounds.ammoType = "9mm";
    rounds.count = 20;
    rounds.weight = 0.1f;
    place(rounds, Vec3{10.2f, 0.0f, 10.0f});
    for (int i = 0; i < 2; ++i) {
      Weapon& pistol = w.weapon("Pistol", 10.0f);
      pistol.displayName = "pistol";
      pistol.ammoType = "9mm";
      pistol.magazineCapacity = 6;
      pistol.weight = 2.0f;
      place(pistol, Vec3{10.3f, 0.0f, 10.1f});
    }
    Consumable& pills = *static_cast<Consumable*>(Consumable::classType.create(true));
    pills.displayName = "pill";
    pills.count = 5;
    pills.weight = 0.5f;
    place(pills, Vec3{10.1f, 0.0f, 10.2f});
    Collectable& idol = w.item("idol", 3, Vec3{10.4f, 0.0f, 10.2f});
    idol.unique = true;
    idol.weight = 3.0f;
  }

  static void place(Entity& item, const Vec3& at) {
    item.position = at;
    item.updateMapPosition();
  }

  // Every item where it lies, with the place's name; a weapon's loaded
  // rounds are in its magazine.
  Tally tally() {
    std::map<std::uint32_t, std::string> seen;
    Tally t;
    auto note = [&](EntityHandle item, const std::string& where, bool counted = true) {
      if (!item.isValid() || item.isNull()) return;
      const std::uint32_t key = item.index;
      auto found = seen.find(key);
      if (found != seen.end()) {
        t.faults.push_back(std::string(item.get()->displayName.text()) + " in " + found->second + " and " +
                           where);
        return;
      }
      seen[key] = where;
      if (!counted) return;
      t.counts[item.get()->displayName.text()] += item.get()->getCount();
      if (auto* weapon = dynamic_cast<Weapon*>(item.get()))
        if (weapon->ammo.isValid()) {
          const std::string magazine = "the magazine of " + where;
          if (seen.count(weapon->ammo.index) != 0) {
            t.faults.push_back("rounds in " + seen[weapon->ammo.index] + " and " + magazine);
          } else {
            seen[weapon->ammo.index] = magazine;
            // Like weapons stack only with as many rounds loaded in each:
            // every weapon of the stack holds the loaded count.
            t.counts[weapon->ammo.get()->displayName.text()] +=
                weapon->ammo.get()->getCount() * item.get()->getCount();
          }
        }
    };
    std::vector<EntityHandle> all;
    w.world().getAllEntities(all);
    for (EntityHandle h : all)
      if (h.get()->isCollectable() && h.get()->isOnMap()) note(h, "the map");
    for (TestActor* actor : {&a, &b}) {
      const std::string who = actor->displayName.text();
      for (EntityHandle item : actor->getItems()) note(item, "the pack of " + who);
      for (std::int32_t slot = 0; slot < Actor::handSlotCount; ++slot)
        note(actor->handSlots[slot].item, "slot " + std::to_string(slot) + " of " + who);
      // A dose whose effect runs is spent: it is the character's effect now.
      for (EntityHandle effect : actor->effectLinks) note(effect, "the effects of " + who, false);
    }
    for (EntityHandle item : chest->getItems()) note(item, "the chest");
    for (EntityHandle h : all) {
      if (!h.isValid() || !h.get()->isCollectable() || h == a.unarmedSlot1 || h == a.unarmedSlot2 ||
          h == b.unarmedSlot1 || h == b.unarmedSlot2)
        continue;
      if (seen.count(h.index) == 0) t.faults.push_back(std::string(h.get()->displayName.text()) + " nowhere");
    }
    return t;
  }

  std::int32_t pick(std::int32_t n) { return n <= 0 ? 0 : w.world().random.draw() % n; }

  // A random item the actor holds, in its pack or a hand.
  EntityHandle carried(TestActor& actor) {
    EntityHandleList items = actor.getItems();
    std::vector<EntityHandle> all(items.begin(), items.end());
    for (const auto& slot : actor.handSlots)
      if (slot.item.isValid()) all.push_back(slot.item);
    return all.empty() ? EntityHandle()
                       : all[static_cast<std::size_t>(pick(static_cast<std::int32_t>(all.size())))];
  }

  EntityHandle lyingItem() {
    std::vector<EntityHandle> all;
    w.world().getAllEntities(all);
    std::vector<EntityHandle> lying;
    for (EntityHandle h : all)
      if (h.get()->isCollectable() && h.get()->isOnMap()) lying.push_back(h);
    return lying.empty() ? EntityHandle()
                         : lying[static_cast<std::size_t>(pick(static_cast<std::int32_t>(lying.size())))];
  }

  Command order(TestActor& actor, CommandType type, EntityHandle target, EntityHandle item,
                std::uint32_t value) {
    Command made = command(actor, type, value);
    made.target = target;
    made.item = item;
    return made;
  }

  // One move of the actor; answers the pills it used up.
  std::int32_t step(TestActor& actor, std::string& told) {
    TestActor& other = &actor == &a ? b : a;
    actor.status.actionPoints = 10.0f;
    actor.refuseItems = pick(5) == 0;
    other.refuseItems = pick(5) == 0;
    EntityHandle out;
    const std::int32_t move = pick(14);
    const std::int32_t count = pick(8) - 1;
    told = "move " + std::to_string(move) + " of " + actor.displayName.text() + " count " +
           std::to_string(count);
    switch (move) {
      case 0: {
        EntityHandle item = lyingItem();
        if (item.isValid()) actor.pickUpItem(item, out, count, true);
        break;
      }
      case 1: {
        EntityHandle item = lyingItem();
        if (item.isValid()) actor.pickUpAndEquip(item, out, pick(3), true);
        break;
      }
      case 2:
        if (EntityHandle item = carried(actor); item.isValid()) actor.dropItem(item, out, count);
        break;
      case 3:
        if (EntityHandle item = carried(actor); item.isValid())
          actor.doAction(
              order(actor, CommandType::Equip, EntityHandle(), item, static_cast<std::uint32_t>(pick(3))));
        break;
      case 4:
        actor.unequipHand(pick(3), out);
        break;
      case 5:
        actor.swapActiveHand();
        break;
      case 6:
        // A pistol from the pack into the active hand first.
        for (EntityHandle item : actor.getItems())
          if (item.get()->isWeapon()) {
            actor.doAction(order(actor, CommandType::Equip, EntityHandle(), item, actor.currentHand));
            break;
          }
        actor.reloadActiveWeapon();
        break;
      case 7:
        if (auto* weapon = dynamic_cast<Weapon*>(actor.getHandItem(pick(2)).get()))
          weapon->unloadAmmo(actor.handle, true);
        break;
      case 8:
        if (EntityHandle item = carried(actor); item.isValid())
          actor.doAction(
              order(actor, CommandType::PutItem, chest->handle, item, static_cast<std::uint32_t>(count)));
        break;
      case 9: {
        Entity* from = pick(2) == 0 ? static_cast<Entity*>(chest) : &other;
        EntityHandleList items = from->getItems();
        if (!items.empty()) {
          EntityHandle item = *std::next(items.begin(), pick(static_cast<std::int32_t>(items.size())));
          actor.doAction(
              order(actor, CommandType::TakeItem, from->handle, item, static_cast<std::uint32_t>(count)));
        }
        break;
      }
      case 10:
        actor.doAction(order(actor, CommandType::TakeAll, pick(2) == 0 ? chest->handle : other.handle,
                             EntityHandle(), 0));
        break;
      case 11:
        if (EntityHandle item = carried(pick(2) == 0 ? actor : other); item.isValid()) {
          const bool planting = actor.hasItem(item);
          actor.stealItem(other.handle, item, count, planting);
        }
        break;
      case 12:
        if (EntityHandle item = carried(actor); item.isValid())
          actor.doAction(
              order(actor, CommandType::PutItem, other.handle, item, static_cast<std::uint32_t>(count)));
        break;
      case 13: {
        // A pill the actor carries, used on itself or the other.
        EntityHandle pill;
        for (int tries = 0; tries < 4 && !pill.isValid(); ++tries)
          if (EntityHandle item = carried(actor); item.get()->displayName == String("pill")) pill = item;
        if (!pill.isValid()) break;
        return actor.applyUse(pick(2) == 0 ? actor.handle : other.handle, pill).flags == 0 ? 1 : 0;
      }
    }
    return 0;
  }

  ActorWorld w;
  ReasonTexts reasons;
  TestActor& a;
  TestActor& b;
  Container* chest = nullptr;
};

TEST(ItemConservation, NoItemIsLostOrDoubledByAnyMove) {
  ReportCapture warnings;
  Conservation c;
  c.w.world().random.setSeed(29);
  Tally start = c.tally();
  ASSERT_TRUE(start.faults.empty());
  std::map<std::string, std::int32_t> expected = start.counts;
  ASSERT_EQ(expected["rounds"], 20);
  ASSERT_EQ(expected["pill"], 5);
  for (int i = 0; i < 600; ++i) {
    TestActor& actor = c.b.isAlive() && c.pick(2) == 1 ? c.b : c.a;
    std::string told;
    expected["pill"] -= c.step(actor, told);
    if (i == 400) {
      c.b.kill(String());
      told += ", then b dies";
    }
    // What was destroyed goes from the table, as after every tick.
    c.w.world().drainRemovalQueue();
    const Tally now = c.tally();
    SCOPED_TRACE("step " + std::to_string(i) + ": " + told);
    ASSERT_TRUE(now.faults.empty()) << now.faults.front();
    for (const auto& [kind, n] : expected)
      ASSERT_EQ(now.counts.count(kind) ? now.counts.at(kind) : 0, n) << kind;
  }
}

}  // namespace
