/*
 * Creates six items from their class records, fills in what is particular to each kind, and lays
 * them in a row through one helper that sets the name, weight, sprite and position they all need.
 * The place number passed to the helper runs from 0 to 5 and must differ for each item, or two
 * would lie on the same spot.
 */
#include "tools/keztool/sample_usable_items.h"

#include "game/entity/collectable/book.h"
#include "game/entity/collectable/consumable.h"
#include "game/entity/collectable/geiger.h"
#include "game/entity/collectable/skill_tools.h"
#include "game/world/world.h"
#include "tools/keztool/sample_entities.h"

namespace {

// Lays the item on the room's floor, a step east of the one before.
void layInRow(Entity& item, const char* name, float weight, int place) {
  // Unchecked cast: the item passed must be a Collectable.
  auto& carried = static_cast<Collectable&>(item);
  carried.displayName = name;
  carried.weight = weight;
  carried.setSprite(sampleAmmoSprite);
  // One unit of x for each place: 0 lies at 61.5, 5 at 66.5.
  carried.position = Vec3{61.5f + static_cast<float>(place), 0.25f, 65.0f};
  carried.updateMapPosition();
}

}  // namespace

void placeSampleUsableItems(World&) {
  auto* pick = static_cast<Lockpick*>(Lockpick::classType.create(true));
  layInRow(*pick, "Lockpick", 0.2f, 0);

  auto* wrench = static_cast<RepairObject*>(RepairObject::classType.create(true));
  wrench->difficulty = 20;
  layInRow(*wrench, "Tool Kit", 2.0f, 1);

  auto* kit = static_cast<SkillConsumable*>(SkillConsumable::classType.create(true));
  kit->itemType = "firstAid";
  kit->numberOfUses = 3;
  // Equal to numberOfUses, so the kit starts unused.
  kit->remainingUses = 3;
  layInRow(*kit, "First Aid Kit", 1.0f, 2);

  // Ten to twenty hit points at once, and two points of strength for half
  // an hour.
  auto* stimpack = static_cast<Consumable*>(Consumable::classType.create(true));
  stimpack->effectedAttribute = "hitPoints";
  stimpack->randomMin = 10;
  stimpack->randomMax = 20;
  stimpack->overdosePoints = 5;
  ConsumableEffect& primary = stimpack->effects[Consumable::primaryEffect];
  primary.attributes.stats[Stats::strength] = 2;
  primary.duration = 30;
  primary.durationType = "Minutes";
  // Turns off the effects from the secondary one on, leaving the primary one set above.
  for (std::int32_t i = Consumable::secondaryEffect; i < Consumable::effectCount; ++i)
    stimpack->effects[static_cast<std::size_t>(i)].enabled = false;
  layInRow(*stimpack, "Stimpack", 0.1f, 3);

  auto* book = static_cast<Book*>(Book::classType.create(true));
  book->skillEffected = "firstAid";
  layInRow(*book, "Field Medicine", 0.5f, 4);

  auto* counter = static_cast<Geiger*>(Geiger::classType.create(true));
  layInRow(*counter, "Geiger Counter", 1.0f, 5);
}
