// Reads arbitrary bytes as the tagged record of one of the usable items
// (the first byte picks the class: lockpick, repair object, skill
// consumable, consumable, book, geiger) in a World of its own, then uses
// the item on a test actor and lets a consumable's chain run out. Whatever
// is read, a use must not crash, a running consumable's state names a link
// of its chain, and the chain ends within its four links.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/map/map_manager.h"
#include "engine/report/error_record.h"
#include "game/entity/collectable/book.h"
#include "game/entity/collectable/consumable.h"
#include "game/entity/collectable/geiger.h"
#include "game/entity/collectable/skill_tools.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/entity_fields_fuzz.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/item_fixtures.h"

namespace {

Entity::ClassType* const consumableStreamClasses[] = {
    &Lockpick::classType,   &RepairObject::classType, &SkillConsumable::classType,
    &Consumable::classType, &Book::classType,         &Geiger::classType};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  warningRecord.handler = fuzz::quiet;
  {
    fuzz::ListeningWorld run;
    World& world = run.world;
    world.mapManager().setBounds(MapBox{0, 0, 0, 256, 128, 256});
    world.mapManager().buildGrid();
    world.random.setSeed(7);

    Entity::ClassType& type = *consumableStreamClasses[data[0] % 6];
    Entity* item = type.create(true);
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzz::readFields(*item, rest, true);
    fuzz::check((item->flags & 1u) != 0);
    item->getWeight();
    item->getAmmoCount();

    auto* actor = static_cast<item_test::RulesActor*>(item_test::RulesActor::classType.create(true));
    actor->hands[0] = item->handle;
    item->getHealValue(actor->handle);
    item->getRadCureValue(actor->handle);
    item->getBoostValue(actor->handle);
    item->getCureValue(actor->handle);
    EntityHandle own = item->handle;
    item->use(actor->handle, actor->handle);
    item->applySkill("repair", actor->handle, own);
    // A consumable left running advances to its end: at most its four
    // links, whatever the durations read.
    auto* dose = dynamic_cast<Consumable*>(own.get());
    for (int step = 0; dose != nullptr && own.isValid() && dose->pendingRemoval == 0 && step < 5; ++step) {
      if (dose->nextGameThink() == 0) break;
      fuzz::check(dose->state >= 0 && dose->state <= 3);
      world.gameTime = dose->nextGameThink();
      dose->updateThinks();
    }
    if (dose != nullptr && own.isValid())
      fuzz::check(dose->pendingRemoval != 0 || dose->nextGameThink() == 0);
    world.mapManager().clear();
  }
  return 0;
}
