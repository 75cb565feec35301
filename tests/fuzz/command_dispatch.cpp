// Runs arbitrary 27-byte game commands through the actors' command
// dispatch, in a World with two players' actors (one of them dead), items
// in their hands and inventories, a container with items and items lying
// on the ground, with a World tick after each command. Whatever the
// commands name, afterwards every live item is in exactly one place (one
// inventory, one hand, or the map) and every inventory has one holder:
// nothing is held twice and nothing is lost.
//
// The command's issuer picks one of the three actors; its target and item
// handles pick among the World's actors, the container and the items (an
// index of 0 names nothing), so that the fuzzer reaches them without
// guessing serials.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/report/error_record.h"
#include "game/entity/actor/actor.h"
#include "game/entity/collectable/collectable.h"
#include "game/entity/collectable/inventory.h"
#include "game/entity/collectable/weapon.h"
#include "game/net/command.h"
#include "game/world/frame_source.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::check;

// A box with an inventory of its own, standing open.
class Crate : public Entity {
 public:
  static Crate* make() {
    auto* crate = static_cast<Crate*>(finishCreate(new Crate, true));
    crate->inventory = Inventory::create()->handle;
    return crate;
  }
  bool isContainer() override { return true; }
  bool isOpen() override { return true; }
  ActionResult addItem(EntityHandle item, EntityHandle& out, std::int32_t count, bool flag) override {
    return inventory.get()->addItem(item, out, count, flag);
  }
  ActionResult removeItem(EntityHandle item, EntityHandle& out, std::int32_t count) override {
    return inventory.get()->removeItem(item, out, count);
  }
  bool containsItem(EntityHandle item) override { return inventory.get()->containsItem(item); }
  void getOwnedEntities(EntityHandleList& owned) override {
    Entity::getOwnedEntities(owned);
    if (inventory.isValid()) owned.push_back(inventory);
  }
  EntityHandle inventory;
};

class Frames : public FrameClient {
 public:
  Frames() { acceptCommands = 1; }
  bool update() override { return true; }
  bool runFrames() override { return true; }
};

void place(Entity* entity, float x, float z) {
  entity->position = Vec3{x, 0.0f, z};
  entity->box.x1 = entity->box.x0 + 2;
  entity->box.y1 = entity->box.y0 + 8;
  entity->box.z1 = entity->box.z0 + 2;
  entity->anchor = Vec3{-0.25f, 0.0f, -0.25f};
  entity->updateMapPosition();
}

Collectable* item(const char* name, std::int32_t count) {
  auto* made = static_cast<Collectable*>(Collectable::classType.create(true));
  made->displayName = name;
  made->count = count;
  return made;
}

Weapon* weapon(const char* type) {
  auto* made = static_cast<Weapon*>(Weapon::classType.create(true));
  made->itemType = type;
  made->modes[0].enabled = true;
  made->modes[1].enabled = true;
  made->modes[0].canCallShot = true;
  return made;
}

Actor* actor(std::int32_t player, float x, float z) {
  auto* made = static_cast<Actor*>(Actor::classType.create(true));
  made->playerIndex = player;
  place(made, x, z);
  made->attributes.base.derived[Derived::maxActionPoints] = 10;
  made->attributes.base.derived[Derived::maxHitPoints] = 30;
  made->attributes.recompute();
  made->status.hitPoints = 30;
  made->status.actionPoints = 10.0f;
  return made;
}

void give(Actor* holder, Entity* thing, std::int32_t count) {
  EntityHandle held;
  holder->addItem(thing->handle, held, count, false);
}

// Every place an item can be: counted per entity index.
void countPlaces(World& world, std::map<std::uint16_t, int>& places) {
  for (std::size_t i = 1; i < world.entities.size(); ++i) {
    Entity* entity = world.entities[i].entity;
    if (entity == world.nullEntity || entity->pendingRemoval != 0) continue;
    if (auto* inventory = dynamic_cast<Inventory*>(entity)) {
      for (const EntityHandle& stack : inventory->items)
        if (stack.isValid()) ++places[stack.index];
    }
    if (auto* holder = dynamic_cast<Actor*>(entity)) {
      for (const Actor::HandSlot& slot : holder->handSlots) {
        if (slot.item.isValid()) ++places[slot.item.index];
        if (slot.overrideItem.isValid()) ++places[slot.overrideItem.index];
      }
    }
    if (entity->isCollectable() && entity->isOnMap()) ++places[static_cast<std::uint16_t>(i)];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > Command::recordSize * 400) return 0;
  // Refusals are reported by the hundred: dropped.
  warningRecord.handler = nullptr;
  {
    fuzz::ListeningWorld run;
    World& world = run.world;
    world.mapManager().setBounds(MapBox{0, 0, 0, 256, 128, 256});
    world.mapManager().buildGrid();
    world.mapManager().mapReady = 1;
    world.players.resize(3);
    world.players[2].setTypeAI();

    Actor* actors[] = {actor(1, 10.0f, 10.0f), actor(2, 11.0f, 10.0f), actor(1, 12.0f, 11.0f)};
    actors[2]->makeDead = 1;
    Crate* crate = Crate::make();
    place(crate, 10.5f, 11.0f);

    std::vector<EntityHandle> named = {actors[0]->handle, actors[1]->handle, actors[2]->handle,
                                       crate->handle};
    for (std::size_t a = 0; a < 3; ++a) {
      Weapon* gun = weapon(a == 0 ? "Rifle" : "Knife");
      actors[a]->handSlots[a % 2].item = gun->handle;
      named.push_back(gun->handle);
      give(actors[a], item("coins", 7), 7);
      give(actors[a], weapon("Pistol"), 1);
      for (EntityHandle held : actors[a]->getItems()) named.push_back(held);
    }
    EntityHandle stored;
    crate->addItem(item("gems", 4)->handle, stored, 4, false);
    named.push_back(stored);
    crate->addItem(weapon("Club")->handle, stored, 1, false);
    named.push_back(stored);
    Collectable* ground = item("coins", 5);
    place(ground, 10.0f, 10.5f);
    named.push_back(ground->handle);

    // A handle of the command: index 0 names nothing, any other picks.
    const auto pick = [&named](EntityHandle raw) {
      if (raw.index == 0) return EntityHandle();
      return named[raw.index % named.size()];
    };
    Frames frames;
    std::int64_t now = world.lastRealTime;
    for (std::size_t at = 0; at + Command::recordSize <= size; at += Command::recordSize) {
      Command command = Command::read(data + at);
      Actor* issuer = actors[command.issuer % 3];
      command.issuer = issuer->entryIndex;
      command.target = pick(command.target);
      command.item = pick(command.item);
      // Commands of a removed player never reach an actor.
      if (command.type() == CommandType::RemovePlayer) continue;
      world.entities[command.issuer].entity->doAction(command);
      now += 70;
      world.frame(now, &frames, nullptr);
    }

    // Nothing held twice, nothing lost.
    std::map<std::uint16_t, int> places;
    countPlaces(world, places);
    for (std::size_t i = 1; i < world.entities.size(); ++i) {
      Entity* entity = world.entities[i].entity;
      if (entity == world.nullEntity || entity->pendingRemoval != 0 || !entity->isCollectable()) continue;
      check(places[static_cast<std::uint16_t>(i)] == 1);
    }
    for (const auto& [index, count] : places)
      check(count == 1 && world.entities[index].entity->isCollectable());
    // Every inventory has its holder.
    int inventories = 0;
    for (std::size_t i = 1; i < world.entities.size(); ++i) {
      Entity* entity = world.entities[i].entity;
      if (entity->pendingRemoval == 0 && dynamic_cast<Inventory*>(entity) != nullptr) ++inventories;
    }
    check(inventories == 4);
    for (Actor* holder : actors) check(holder->inventory.isValid());
    check(crate->inventory.isValid());
  }
  return 0;
}
