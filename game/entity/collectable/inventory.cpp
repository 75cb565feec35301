#include "game/entity/collectable/inventory.h"

#include <algorithm>
#include <typeinfo>

#include "engine/report/error_record.h"
#include "game/entity/collectable/collectable.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

Inventory::ClassTypeInventory Inventory::classType;

namespace {

const ClassRegistration inventoryRegistration(Inventory::classType);

// The warning keeps the source and line it has always been reported with.
constexpr const char* inventorySource = "game/entity/usable/inventory";
constexpr std::int32_t streamAddFailedLine = 365;

// What validate keeps, for scans that hoist the World's null entity out of
// their loop: a handle that does not resolve gives that entity, the one
// with the null flag, and comparing with it spares reading the flag of
// every held item (a line of its own in each large entity). Null without a
// World, when nothing is valid.
const Entity* nullStack() { return theWorld != nullptr ? theWorld->nullEntity : nullptr; }

inline bool isValidStack(Entity* item, const Entity* null) {
  return null != nullptr && item != null && item->isCollectable() && item->getCount() >= 1;
}

// The held stacks lie scattered over the heap, each a few lines apart in
// a large entity: the scans ask for a stack's lines a node or two before
// they test it, so that its misses overlap with the stacks in between.
// Peeks only: a stale handle is left for the walk itself to reset.
inline const Entity* peekStack(const EntityHandle& handle) {
  const World* world = theWorld;
  if (world == nullptr || handle.index >= world->entities.size()) return nullptr;
  const World::EntityEntry& entry = world->entities[handle.index];
  return entry.serial == handle.serial ? entry.entity : nullptr;
}

// The lines the validity check and the stacking test read first: the
// class (for the calls) and the names.
inline void prefetchStack(const EntityHandle& handle) {
  const Entity* stack = peekStack(handle);
  if (stack == nullptr) return;
  __builtin_prefetch(stack);
  __builtin_prefetch(&stack->displayName);
}

// Once the stack's own lines are in: the block of its display name.
inline void prefetchStackName(const EntityHandle& handle) {
  const Entity* stack = peekStack(handle);
  if (stack != nullptr) __builtin_prefetch(stack->displayName.text());
}

// Two nodes on, and the name of the next: nothing past the list's end.
inline void prefetchAhead(EntityHandleList::iterator node, EntityHandleList::iterator end) {
  auto next = std::next(node);
  if (next == end) return;
  prefetchStackName(*next);
  auto after = std::next(next);
  if (after != end) prefetchStack(*after);
}

}  // namespace

extern "C" const int kezInventoryClassLinked = 1;

Entity* Inventory::ClassTypeInventory::create(bool addToWorld) const {
  return finishCreate(new Inventory, addToWorld);
}

std::uint32_t Inventory::ClassTypeInventory::getFlags() const { return entityClassFlags("Inventory"); }

Inventory* Inventory::create() { return static_cast<Inventory*>(classType.create(true)); }

Inventory::Inventory() { className = "Inventory"; }

Inventory* Inventory::of(EntityHandle link) {
  if (!link.isValid()) return nullptr;
  return dynamic_cast<Inventory*>(link.get());
}

void Inventory::holderField(EntityStream& s, EntityHandle& link) {
  s.entityField("Inventory", link, true);
  if (!s.dropEmbedded(link, [](Entity& linked) { return dynamic_cast<Inventory*>(&linked) != nullptr; }))
    return;
  Inventory* fresh = create();
  link = fresh != nullptr ? fresh->handle : EntityHandle();
}

EntityHandle Inventory::keepFor(EntityHandle holder, EntityHandle link) {
  Inventory* held = of(link);
  if (held == nullptr) return link;
  // A claimant that is gone, or links another inventory now, holds it no
  // more.
  EntityHandle claimant = held->holder;
  if (!claimant.isValid() || claimant == holder || !(claimant.get()->getInventoryHandle() == link)) {
    held->holder = holder;
    return link;
  }
  held->reportError("inventory already held by another entity: a later holder gets an empty one");
  Inventory* fresh = create();
  if (fresh == nullptr) return EntityHandle();
  fresh->holder = holder;
  return fresh->handle;
}

void Inventory::stampChange() {
  if (theWorld != nullptr) changeStamp = theWorld->nextFrameStamp();
}

void Inventory::initDefaults() {
  stampChange();
  Entity::initDefaults();
}

void Inventory::destroy() {
  Entity::destroy();
  destroyItems();
}

void Inventory::getOwnedEntities(EntityHandleList& owned) {
  Entity::getOwnedEntities(owned);
  for (const EntityHandle& item : items)
    if (item.isValid()) owned.push_back(item);
}

void Inventory::validate() {
  for (auto node = items.begin(); node != items.end();) {
    // A stale handle resolves to the null entity (and is reset).
    Entity* item = node->get();
    bool drop = item->nullFlag != 0;
    if (!drop) {
      if (!item->isCollectable()) {
        // A link from damaged data to something that is not an item: it
        // is not this inventory's to destroy.
        reportError("inventory list item was invalid");
        drop = true;
      } else if (item->getCount() < 1) {
        reportError("inventory list item was invalid");
        item->destroy();
        drop = true;
      }
    }
    if (drop) {
      node = items.erase(node);
      stampChange();
    } else {
      ++node;
    }
  }
}

void Inventory::destroyItems() {
  const EntityHandleList held = items;
  for (EntityHandle item : held) item.get()->destroy();
  validate();
}

void Inventory::claimItems() {
  if (theWorld == nullptr) return;
  for (auto node = items.begin(); node != items.end();) {
    if (theWorld->claimHeldItem(*node)) {
      ++node;
      continue;
    }
    reportError("an item listed here is held elsewhere too: it is left to its first holder");
    node = items.erase(node);
    stampChange();
  }
}

ActionResult Inventory::addItem(EntityHandle item, EntityHandle& out, std::int32_t count, bool flag) {
  (void)flag;
  ActionResult result = ActionResult::success();
  if (!item.isValid()) {
    result.flags = ActionResult::BadItem;
    return result;
  }
  if (count < 1) {
    reportError("trying to add less than 1 item to inventory");
    result.flags = 0x001;
    result.key = "badCount";
    return result;
  }
  Entity* adding = item.get();
  if (!adding->isCollectable()) {
    reportError("trying to add non-collectable to inventory");
    result.flags = ActionResult::BadItem;
    return result;
  }
  if (!adding->isUnique()) {
    // Validation comes first, and it changes the list only where an entry
    // is bad. While none is (the usual case) one walk checks the entries
    // and finds the first stack that passes the stacking test: a merge
    // that fails is that test failing and changes nothing, so the merges
    // start at that stack.
    auto first = items.end();
    bool valid = true;
    const Entity* null = nullStack();
    for (auto node = items.begin(); node != items.end(); ++node) {
      prefetchAhead(node, items.end());
      Entity* stack = node->get();
      if (!isValidStack(stack, null)) {
        valid = false;
        break;
      }
      // Every stacking test asks for equal display names: a stack of
      // another name is passed over without the call.
      if (first == items.end() && *node != item && stack->displayName == adding->displayName &&
          stack->canMergeWith(item))
        first = node;
    }
    if (!valid) {
      validate();
      first = items.begin();
    }
    for (auto node = first; node != items.end(); ++node)
      if (*node != item && node->get()->merge(item, count)) {
        out = *node;
        stampChange();
        return result;
      }
  }
  // Taken out of wherever it was for this: refused, it would have nowhere
  // to go back to.
  EntityHandle held = adding->splitWhole(count);
  if (!held.isValid()) {
    result.flags = ActionResult::BadItem;
    return result;
  }
  // A stack already listed (a unique item added twice) is listed once.
  if (std::find(items.begin(), items.end(), held) == items.end()) listNewStack(held);
  // A carried stack is nowhere on the map: a stack split off an item lying
  // there is a copy that came with the item's place.
  held.get()->takeOffMap();
  out = held;
  stampChange();
  return result;
}

ActionResult Inventory::removeItem(EntityHandle item, EntityHandle& out, std::int32_t count) {
  ActionResult result = ActionResult::success();
  if (count == 0) {
    result.flags = 0x001;
    result.key = "badCount";
    return result;
  }
  // Nothing is split off an item this inventory does not hold: it may be
  // another holder's.
  if (!hasItem(item)) {
    reportError("trying to remove non-existant item from inventory");
    result.flags = ActionResult::BadItem;
    return result;
  }
  Entity* stack = item.get();
  if (stack->getCount() < count || count < 1) {
    reportError("remove count was not consistent with item count");
    count = stack->getCount();
  }
  EntityHandle taken = stack->split(count);
  if (!taken.isValid()) {
    result.flags = ActionResult::BadItem;
    return result;
  }
  out = taken;
  Entity* removed = taken.get();
  removed->setNonLootableCount(0);
  // A unique stack is the listed item itself and leaves the list; a stack
  // emptied by the split is gone, and the next query drops its entry.
  if (removed->isUnique()) {
    const auto node = std::find(items.begin(), items.end(), taken);
    if (node != items.end()) items.erase(node);
  }
  stampChange();
  return result;
}

void Inventory::listNewStack(EntityHandle stack) {
  // Every query walks the whole list, and a list grown one node at a time
  // has its nodes scattered among the entities made in between, so the
  // walk waits on each node in turn. Once the nodes added one at a time
  // are more than an eighth of the list, it is made afresh in one go: its
  // nodes then lie together, in list order, at a cost of a few nodes per
  // stack added.
  if (++nodesAddedSincePacked_ * 8 <= items.size() + 1) {
    items.push_front(stack);
    return;
  }
  EntityHandleList packed;
  packed.push_back(stack);
  packed.insert(packed.end(), items.begin(), items.end());
  items.swap(packed);
  nodesAddedSincePacked_ = 0;
}

bool Inventory::containsItem(EntityHandle item) {
  // One walk while validation would change nothing: it checks each node
  // and looks for the handle. The World's table is read where the walk
  // starts (the checks make and remove no entity); a node it does not
  // resolve is left for validation, which resets and drops it.
  bool found = false;
  bool valid = theWorld != nullptr && theWorld->nullEntity != nullptr;
  if (valid) {
    const Entity* null = theWorld->nullEntity;
    const World::EntityEntry* table = theWorld->entities.data();
    const std::size_t entries = theWorld->entities.size();
    // Most stacks are plain items, whose class answers both questions
    // below from its own fields: their count is read without asking. Any
    // other class (or a type identity this test does not recognise) is
    // asked.
    const std::type_info* plainItem = &typeid(Collectable);
    for (const EntityHandle& node : items) {
      if (node.index >= entries || table[node.index].serial != node.serial) {
        valid = false;
        break;
      }
      Entity* stack = table[node.index].entity;
      if (stack == null) {
        valid = false;
        break;
      }
      const bool held = &typeid(*stack) == plainItem ? static_cast<const Collectable*>(stack)->count >= 1
                                                     : stack->isCollectable() && stack->getCount() >= 1;
      if (!held) {
        valid = false;
        break;
      }
      if (node == item) found = true;
    }
  }
  if (!valid) {
    validate();
    found = std::find(items.begin(), items.end(), item) != items.end();
  }
  return found && item.isValid();
}

bool Inventory::findItemTagged(const String& tag) {
  if (tag.isEmpty()) return false;
  validate();
  for (EntityHandle& item : items)
    if (item.get()->getTagName() == tag) return true;
  return false;
}

EntityHandleList Inventory::getItems() {
  validate();
  return items;
}

float Inventory::getWeight() {
  // One walk while validation would change nothing: it checks each node
  // and adds its weight; otherwise the list is validated and summed again.
  float weight = 0.0f;
  const Entity* null = nullStack();
  for (EntityHandle& node : items) {
    Entity* item = node.get();
    if (!isValidStack(item, null)) {
      validate();
      weight = 0.0f;
      for (EntityHandle& held : items) weight += held.get()->getWeight();
      return weight;
    }
    weight += item->getWeight();
  }
  return weight;
}

InventoryList Inventory::listSummary() {
  validate();
  InventoryList summary;
  summary.reserve(items.size());
  for (EntityHandle& item : items) {
    Entity* stack = item.get();
    summary.push_back(InventoryEntry{stack->entPath, stack->getCount(), stack->getNonLootableCount()});
  }
  return summary;
}

// The tagged forms: the number of stacks, then each as a link (an entity
// file is embedded in an entity file, a handle in a mission) and its count.
// The other passes see the summary "Items".
void Inventory::stream(EntityStream& s) {
  if (s.mode == StreamMode::write) {
    validate();
    std::int32_t size = static_cast<std::int32_t>(items.size());
    s.intField("IListSz", size, 0, 0);
    std::int32_t i = 0;
    for (EntityHandle& item : items) {
      String key;
      String::format(key, "ILink%d", i);
      s.entityField(key.text(), item, true);
      std::int32_t count = item.get()->getCount();
      String::format(key, "ILinkCnt%d", i);
      s.intField(key.text(), count, 1, 0);
      ++i;
    }
    return;
  }
  if (s.mode == StreamMode::read) {
    readItemList(s);
    return;
  }
  const bool copying = s.mode == StreamMode::copy;
  InventoryList summary;
  if (copying || s.mode == StreamMode::describe || s.mode == StreamMode::describeVariant)
    summary = listSummary();
  s.group("Inventory");
  s.inventoryField("Items", summary, InventoryList(), FieldFlags::instance | FieldFlags::classTemplate);
  if (copying) rebuildFromSummary(summary);
}

void Inventory::readItemList(EntityStream& s) {
  const bool overriding = entityOverride;
  // A template applied over the holder first refreshes what it carries
  // from the items' own templates.
  if (overriding) {
    const EntityHandleList held = items;
    for (EntityHandle item : held)
      if (item.isValid()) applyEntityPathOverride(item.get());
  }
  // The stored list is read only while a game is being played alone: not
  // in the editor (no game started), not in a network game.
  if (theWorld == nullptr || theWorld->singlePlayer == 0 || theWorld->multiplayer != 0) return;
  // A template over an inventory read with its stacks a moment ago (a
  // character stored between missions) would hand out its stacks again.
  if (overriding && entityCarriesStoredStacks) return;

  std::int32_t size = 0;
  s.intField("IListSz", size, 0, 0);
  // The size is stored data: no more stacks than the block has records.
  const auto records = static_cast<std::int64_t>(s.tagMap.size());
  const std::uint32_t refusedBefore = theWorld->refusedEntities;
  for (std::int32_t i = 0; i < size && i < records; ++i) {
    String key;
    String::format(key, "ILink%d", i);
    EntityHandle item;
    s.entityField(key.text(), item, true);
    if (theWorld->refusedEntities != refusedBefore) {
      // The entity table is full: a stack that lacks part of itself is not
      // kept, and the stacks left are not tried, each of which would only
      // be refused and reported again.
      if (item.isValid() && std::find(items.begin(), items.end(), item) == items.end()) item.get()->destroy();
      break;
    }
    if (!overriding) {
      // A mission's stacks come later in its entity table: their handles
      // are kept as they are and checked when the list is next used.
      if (item.isNull() || std::find(items.begin(), items.end(), item) != items.end()) continue;
      if (s.inlineEntities && !(item.isValid() && item.get()->isCollectable())) {
        item.get()->destroy();
        continue;
      }
      items.push_back(item);
      continue;
    }
    // Over a template the stacks come in as new items do, merging with
    // what is carried.
    std::int32_t count = 1;
    String::format(key, "ILinkCnt%d", i);
    s.intField(key.text(), count, 1, 0);
    item.get()->setCount(count);
    EntityHandle held;
    entityOverride = false;
    const ActionResult added = addItem(item, held, count, false);
    entityOverride = true;
    if (added.flags != 0) {
      reportWarning(inventorySource, streamAddFailedLine, "failed to add stream item to inventory");
      if (item.isValid()) item.get()->destroy();
    }
  }
}

void Inventory::rebuildFromSummary(const InventoryList& summary) {
  destroyItems();
  for (const InventoryEntry& entry : summary) {
    // The paths are stored data: the file loader takes them only below
    // the data folders.
    EntityHandle loaded = loadEntityFile(entry.entPath);
    if (!loaded.isValid()) continue;
    Entity* item = loaded.get();
    if (!item->isCollectable()) {
      item->destroy();
      continue;
    }
    item->setCount(entry.count);
    item->setNonLootableCount(entry.nonLootableCount);
    EntityHandle held;
    // An entry the inventory refuses (a count below 1) leaves no stray item.
    if (addItem(loaded, held, entry.count, false).flags != 0 && loaded.isValid()) item->destroy();
  }
}
