// Items changing hands, as a property: two characters of one side, a
// character of another side (knocked out now and then), a body, an open
// container and a few kinds of items (a stack of rounds, pistols that take
// them, a stack of pills, a unique idol, coins near the top of the count,
// vests) go through long runs of the moves the game offers, chosen by the
// World's own generator from fixed seeds, some with the entity table full.
// After every move each item is in exactly one place (on the map, in a
// pack, a hand, the container or a pistol's magazine), and the items of
// each kind add up to what the move should leave: as many as before, or one
// pill fewer after a pill was taken. What a held item lends its holder is
// lent once while it is held and taken back when it leaves the slot.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/entity/collectable/ammo.h"
#include "game/entity/collectable/armour.h"
#include "game/entity/collectable/consumable.h"
#include "game/entity/usable/container.h"
#include "tests/game/entity/actor_fixture.h"
#include "tests/game/world/world_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using namespace actor_test;

struct Tally {
  // Wide: the coins alone come near the top of an int.
  std::map<std::string, std::int64_t> counts;
  std::vector<std::string> faults;
};

class Conservation {
 public:
  Conservation()
      : a(w.actor(Vec3{10.0f, 0.0f, 10.0f})),
        b(w.actor(Vec3{10.5f, 0.0f, 10.0f})),
        rival(w.actor(Vec3{10.0f, 0.0f, 10.4f}, 2)),
        body(w.actor(Vec3{10.4f, 0.0f, 10.4f}, 2)) {
    a.displayName = "a";
    b.displayName = "b";
    rival.displayName = "rival";
    body.displayName = "body";
    // A race whose sprites hold a pistol: equipped, it loads itself from
    // the pack, and it gives its rounds back when it is taken off.
    for (TestActor* actor : everyone()) actor->itemType = "Tribal";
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
      pistol.effect.stats[Stats::luck] = 1;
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

    Armour& vest = *static_cast<Armour*>(Armour::classType.create(true));
    vest.displayName = "vest";
    vest.weight = 4.0f;
    vest.count = 2;
    vest.effect.stats[Stats::luck] = 1;
    place(vest, Vec3{10.3f, 0.0f, 10.3f});
    // Coins in two packs, that join only while the count holds them both.
    give(a, w.item("coins", 2147483600), 0);
    give(b, w.item("coins", 100), 0);
    // The other side carries gold, some of it held back from looters; the
    // body carries gold too.
    give(rival, w.item("gold", 6), 4);
    give(body, w.item("gold", 9), 0);
    body.kill(String());
    w.world().drainRemovalQueue();
  }

  static void give(TestActor& holder, Collectable& stack, std::int32_t heldBack) {
    stack.nonLootableCount = heldBack;
    stack.takeOffMap();
    EntityHandle held;
    holder.addItem(stack.handle, held, stack.count, true);
  }

  std::vector<TestActor*> everyone() { return {&a, &b, &rival, &body}; }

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
    for (TestActor* actor : everyone()) {
      const std::string who = actor->displayName.text();
      for (EntityHandle item : actor->getItems()) note(item, "the pack of " + who);
      for (std::int32_t slot = 0; slot < Actor::handSlotCount; ++slot)
        note(actor->handSlots[slot].item, "slot " + std::to_string(slot) + " of " + who);
      // A dose whose effect runs is spent: it is the character's effect now.
      for (EntityHandle effect : actor->effectLinks) note(effect, "the effects of " + who, false);
    }
    for (EntityHandle item : chest->getItems()) note(item, "the chest");
    for (EntityHandle h : all) {
      if (!h.isValid() || !h.get()->isCollectable() || unarmed(h)) continue;
      if (seen.count(h.index) == 0) t.faults.push_back(std::string(h.get()->displayName.text()) + " nowhere");
      if (h.get()->getCount() < 1)
        t.faults.push_back(std::string(h.get()->displayName.text()) + " of no count");
    }
    lentOnce(all, t);
    return t;
  }

  bool unarmed(EntityHandle item) {
    for (TestActor* actor : everyone())
      if (item == actor->unarmedSlot1 || item == actor->unarmedSlot2) return true;
    return false;
  }

  // Each holder carries the luck its slots' items say they lend, and no
  // item out of a slot says it lends anything.
  void lentOnce(const std::vector<EntityHandle>& all, Tally& t) {
    std::map<std::uint32_t, bool> inSlot;
    for (TestActor* actor : everyone()) {
      std::int32_t lent = 0;
      for (auto& slot : actor->handSlots) {
        auto* held = dynamic_cast<Collectable*>(slot.item.get());
        if (held == nullptr || !slot.item.isValid()) continue;
        inSlot[slot.item.index] = true;
        if (held->beenApplied) lent += held->effect.stats[Stats::luck];
      }
      if (actor->attributes.modifiers.stats[Stats::luck] != lent)
        t.faults.push_back(std::string("the luck lent to ") + actor->displayName.text());
    }
    for (EntityHandle h : all) {
      auto* item = dynamic_cast<Collectable*>(h.get());
      if (item != nullptr && h.isValid() && item->beenApplied && inSlot.count(h.index) == 0)
        t.faults.push_back(std::string(item->displayName.text()) + " lending out of a slot");
    }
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
    // Mostly the squad mate; now and then the other side's character or
    // the body.
    TestActor* other = &actor == &a ? &b : &a;
    if (const std::int32_t stranger = pick(4); stranger >= 2 && &actor != everyone()[stranger])
      other = everyone()[stranger];
    actor.status.actionPoints = 10.0f;
    actor.refuseItems = pick(5) == 0;
    other->refuseItems = pick(5) == 0;
    EntityHandle out;
    const std::int32_t move = pick(17);
    // Now and then a count at an edge: none, the whole stack, the most a
    // command carries, the most an int holds.
    const std::int32_t edges[] = {0, 1, 0x1FFFFFFF, 2147483647};
    const std::int32_t count = pick(4) == 0 ? edges[pick(4)] : pick(8) - 1;
    told += "move " + std::to_string(move) + " of " + actor.displayName.text() + " count " +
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
        Entity* from = pick(2) == 0 ? static_cast<Entity*>(chest) : other;
        EntityHandleList items = from->getItems();
        if (!items.empty()) {
          EntityHandle item = *std::next(items.begin(), pick(static_cast<std::int32_t>(items.size())));
          actor.doAction(
              order(actor, CommandType::TakeItem, from->handle, item, static_cast<std::uint32_t>(count)));
        }
        break;
      }
      case 10:
        actor.doAction(order(actor, CommandType::TakeAll, pick(2) == 0 ? chest->handle : other->handle,
                             EntityHandle(), 0));
        break;
      case 11:
        if (EntityHandle item = carried(pick(2) == 0 ? actor : *other); item.isValid()) {
          const bool planting = actor.hasItem(item);
          actor.stealItem(other->handle, item, count, planting);
        }
        break;
      case 12:
        if (EntityHandle item = carried(actor); item.isValid())
          actor.doAction(
              order(actor, CommandType::PutItem, other->handle, item, static_cast<std::uint32_t>(count)));
        break;
      case 13: {
        // A pill the actor carries, used on itself or the other.
        EntityHandle pill;
        for (int tries = 0; tries < 4 && !pill.isValid(); ++tries)
          if (EntityHandle item = carried(actor); item.get()->displayName == String("pill")) pill = item;
        if (!pill.isValid()) break;
        return actor.applyUse(pick(2) == 0 ? actor.handle : other->handle, pill).flags == 0 ? 1 : 0;
      }
      case 14:
        if (EntityHandle item = carried(actor); item.isValid())
          actor.doAction(
              order(actor, CommandType::Drop, EntityHandle(), item, static_cast<std::uint32_t>(count)));
        break;
      case 15:
        if (EntityHandle item = carried(actor); item.isValid())
          actor.doAction(order(actor, CommandType::Unequip, EntityHandle(), item, 0));
        break;
      case 16:
        // Stolen or planted by the order, with its roll and its refusals.
        if (EntityHandle item = carried(pick(2) == 0 ? actor : *other); item.isValid())
          actor.doAction(order(actor, pick(2) == 0 ? CommandType::StealItem : CommandType::PlantItem,
                               other->handle, item, static_cast<std::uint32_t>(count)));
        break;
    }
    return 0;
  }

  ActorWorld w;
  ReasonTexts reasons;
  TestActor& a;
  TestActor& b;
  TestActor& rival;
  TestActor& body;
  Container* chest = nullptr;
};

// A run of moves from the seed.
void runMoves(std::uint32_t seed) {
  ReportCapture warnings;
  Conservation c;
  c.w.world().random.setSeed(seed);
  Tally start = c.tally();
  ASSERT_TRUE(start.faults.empty()) << start.faults.front();
  std::map<std::string, std::int64_t> expected = start.counts;
  ASSERT_EQ(expected["rounds"], 20);
  ASSERT_EQ(expected["pill"], 5);
  for (int i = 0; i < 600; ++i) {
    const std::int32_t who = c.pick(4);
    TestActor& actor = who == 3 ? c.rival : c.b.isAlive() && who >= 1 ? c.b : c.a;
    std::string told;
    // A few moves find no entry of the entity table left for a copy, or
    // only one.
    std::unique_ptr<FullEntityTable> full;
    if (c.pick(25) == 0) {
      const std::int32_t room = c.pick(2);
      full = std::make_unique<FullEntityTable>(c.w.world(), static_cast<std::size_t>(room));
      told += "with room for " + std::to_string(room) + " entities, ";
    }
    expected["pill"] -= c.step(actor, told);
    full.reset();
    if (i == 400) {
      c.b.kill(String());
      told += ", then b dies";
    }
    // The rival is knocked out for a while now and then: robbed lying
    // there, it takes and gives nothing itself.
    if (i % 100 == 50) {
      c.rival.unconscious = c.rival.unconscious != 0 ? 0 : 1;
      told += c.rival.unconscious != 0 ? ", then the rival is knocked out" : ", then the rival wakes";
    }
    // What was destroyed goes from the table, as after every tick.
    c.w.world().drainRemovalQueue();
    const Tally now = c.tally();
    SCOPED_TRACE("step " + std::to_string(i) + ": " + told);
    ASSERT_TRUE(now.faults.empty()) << now.faults.front();
    for (const auto& [kind, n] : expected)
      ASSERT_EQ(now.counts.count(kind) ? now.counts.at(kind) : std::int64_t{0}, n) << kind;
  }
}

TEST(ItemConservation, NoItemIsLostOrDoubledByAnyMove) {
  // A few seeds: the two stacks of coins meet in one holder only in some
  // runs.
  for (const std::uint32_t seed : {29u, 1u, 9u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    runMoves(seed);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
