#pragma once
// An inventory: the list of carried stacks that an actor (or a container)
// owns. Adding merges an item into a like stack it holds or takes the
// count off the item as a stack of its own; removing splits the count off
// a held stack. The counts live in the items; the list holds handles only,
// newest first. Every query first drops entries whose items are gone.

#include <cstdint>

#include "game/entity/entity.h"
#include "game/entity/estream_values.h"

class Inventory : public Entity {
 public:
  class ClassTypeInventory : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Inventory"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeInventory classType;

  // A new inventory in the World's entity table.
  static Inventory* create();
  // The inventory that link names, kept for holder as it is loaded. A file
  // may give two holders one inventory, which would put each of its items
  // in both: the holder loaded first keeps it, a later one is given a
  // fresh, empty inventory (null when the table is full). A link that
  // names no inventory is returned as it is.
  static EntityHandle keepFor(EntityHandle holder, EntityHandle link);
  // The inventory a holder's link names, or null: the link may come from a
  // damaged file and name an entity of another class (a character, the
  // holder itself), or nothing. A holder owns, carries and destroys only
  // what this answers.
  static Inventory* of(EntityHandle link);
  // A holder's "Inventory" field. An entity file carries the holder's own
  // inventory inline: anything else read there (a damaged file) was made
  // for this link alone, and as no holder owns it nothing would ever
  // destroy it. It goes, and the holder is given a fresh inventory (none
  // when the entity table is full).
  static void holderField(EntityStream& s, EntityHandle& link);

  Inventory();

  ClassType& getClassType() override { return classType; }
  void initDefaults() override;
  // Destroys the held items with the inventory.
  void destroy() override;
  void getOwnedEntities(EntityHandleList& owned) override;

  // A count below 1: "badCount"; a non-collectable: "badItem". A stack
  // that is not unique merges into the first held stack that takes it;
  // otherwise count is split off the item and the stack goes first in the
  // list. out names the stack that holds the items.
  ActionResult addItem(EntityHandle item, EntityHandle& out, std::int32_t count, bool flag) override;
  // An item not held: "badItem", and nothing is split off it. A count of
  // 0: "badCount"; one below 0 or above the stack's is taken as the whole
  // stack. out names the stack taken out, all of it lootable. A stack
  // emptied by the removal stays listed until the next query drops it.
  ActionResult removeItem(EntityHandle item, EntityHandle& out, std::int32_t count) override;
  // Holds exactly that handle.
  bool containsItem(EntityHandle item) override;
  // Holds an item of that tag.
  bool findItemTagged(const String& tag) override;
  EntityHandleList getItems() override;
  // The items' weights added in list order.
  float getWeight() override;

  // Drops the entries whose items are gone and destroys held items whose
  // count fell below 1.
  void validate();
  // Destroys every held item.
  void destroyItems();
  // As the holder is loaded: each listed item is claimed for it, and an
  // item that an earlier holder has claimed (a damaged file listing it in
  // two places) leaves the list, with an error, to stay that holder's.
  void claimItems();
  // One line per held stack, in list order: its entity file, count and
  // non-lootable count.
  InventoryList listSummary();

  // The tagged passes stream the list itself, every stack inline; the
  // others the summary "Items", from which a copy pass rebuilds the list.
  void stream(EntityStream& stream) override;

  EntityHandleList items;
  // The holder that claimed it on loading; not stored.
  EntityHandle holder;

 private:
  void stampChange();
  void readItemList(EntityStream& stream);
  // Loads each line's entity file afresh and adds it.
  void rebuildFromSummary(const InventoryList& summary);
  // Puts a new stack at the front of the list; see there.
  void listNewStack(EntityHandle stack);

  // Stacks put in the list one node at a time since it was last made in
  // one go.
  std::size_t nodesAddedSincePacked_ = 0;
};
