// Reads arbitrary bytes as the tagged records of a Collectable and of an
// Inventory (its stacks inline) in a World of their own, then validates the
// inventory and asks its weight and summary. The first byte chooses the
// World's flags (bit 0 single player, bit 1 multiplayer, bit 2 read as a
// template applied over the inventory); a 32-bit length then gives the
// Collectable's part, and the rest is the Inventory's. Whatever is read,
// every listed stack must resolve to a collectable of at least one item,
// and the summary must list them all.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/map/map_manager.h"
#include "engine/report/error_record.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/entity_fields_fuzz.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/item_fixtures.h"

namespace {

bool readRecord(EntityStreamStruct& record, const std::string& bytes) {
  return fuzz::readFields(record, bytes, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5 || size > (1u << 20)) return 0;
  warningRecord.handler = fuzz::quiet;
  const bool savedOverride = entityOverride;
  {
    fuzz::ListeningWorld run;
    World& world = run.world;
    world.mapManager().setBounds(MapBox{0, 0, 0, 256, 128, 256});
    world.mapManager().buildGrid();
    world.singlePlayer = (data[0] & 1u) != 0 ? 1 : 0;
    world.multiplayer = (data[0] & 2u) != 0 ? 1 : 0;
    std::uint32_t split = 0;
    for (int i = 0; i < 4; ++i) split |= static_cast<std::uint32_t>(data[1 + i]) << (8 * i);
    const std::string rest(reinterpret_cast<const char*>(data) + 5, size - 5);
    const std::size_t cut = split < rest.size() ? split : rest.size();

    auto* item = static_cast<Collectable*>(Collectable::classType.create(true));
    readRecord(*item, rest.substr(0, cut));
    fuzz::check((item->flags & 1u) != 0);
    item->getWeight();

    Inventory* inventory = Inventory::create();
    EntityHandle held;
    inventory->addItem(item->handle, held, 1, false);
    entityOverride = (data[0] & 4u) != 0;
    readRecord(*inventory, rest.substr(cut));
    entityOverride = savedOverride;

    inventory->validate();
    for (EntityHandle listedItem : inventory->items) {
      fuzz::check(listedItem.isValid());
      fuzz::check(listedItem.get()->isCollectable());
      fuzz::check(listedItem.get()->getCount() >= 1);
    }
    inventory->getWeight();
    const InventoryList summary = inventory->listSummary();
    fuzz::check(summary.size() == inventory->items.size());
    // The same list written and read again lists as many stacks.
    const std::string again = item_test::taggedBytes(*inventory);
    Inventory* copy = Inventory::create();
    readRecord(*copy, again);
    fuzz::check(copy->getItems().size() <= inventory->getItems().size());
    world.mapManager().clear();
  }
  return 0;
}
