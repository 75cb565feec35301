#pragma once
// A container: the usable world object that holds items (a locker, a
// chest, a crate). Its items live in an Inventory entity it owns. It opens
// and closes through the four states "Closed", "Opening", "Opened" and
// "Closing", each also the name of its sprite sequence; when it has
// finished opening for a character it asks the game screens to show that
// character the loot screen. An always-open container skips the cycle and
// shows its contents at once.
//
// Locks follow the door's rules: any item that carries the container's Tag
// Name is its key, and the lockpick skill picks a lockable lock open or
// sets it. Items put in are held to a maximum weight unless the caller
// skips the test. A trap laid on a container is met by the actors' orders
// before they use it; the container itself never looks at it.

#include <cstdint>
#include <vector>

#include "game/entity/usable/usable.h"

class Container : public Usable {
 public:
  class ClassTypeContainer : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "Container"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeContainer classType;

  // The state names; each is also its sequence's name.
  static constexpr const char* stateClosed = "Closed";
  static constexpr const char* stateOpening = "Opening";
  static constexpr const char* stateOpened = "Opened";
  static constexpr const char* stateClosing = "Closing";

  // The codes of playSound: the search sound, the lock's sounds, and the
  // sound event of a sprite sequence (the set's open and shut sounds).
  enum SoundCode : std::int32_t {
    searchSound = 0,
    rattleSound = 1,
    unlockedSound = 2,
    pickedSound = 3,
    electronicPickSound = 4,
    sequenceSound = -44,
  };

  // The sound sets an editor offers.
  static const std::vector<String>& soundTypeChoices();

  Container();

  ClassType& getClassType() override { return classType; }
  // The Usable defaults, then the container's, and revealed.
  void initDefaults() override;
  // Makes the owned Inventory.
  void onCreated() override;
  void stream(EntityStream& stream) override;
  // The state's sequence again: the Entity part of the record, read after
  // the container's own, sets the sprite and its default sequence. What
  // it holds is taken off the map.
  void postLoad() override;
  // Destroys every held item.
  void refreshInventory() override;
  // The entity, then its Inventory.
  void destroy() override;
  void onSequenceEnd() override;
  // The sprite stepper only.
  void think() override { stepSequence(); }
  void playSound(std::int32_t code) override;

  bool isContainer() override { return true; }
  // Opening, closing and keys; the second argument is ignored (a key used
  // on a container is a plain use).
  ActionResult use(EntityHandle user, EntityHandle with) override;
  String getCurrentAction() override { return state; }
  // The lockpick skill; the tool is ignored.
  ActionResult applySkill(const String& skill, EntityHandle user, EntityHandle tool) override;
  bool acceptsSkill(const String& skill) override { return skill == "lockpick"; }

  // Unless skipWeight: a stack that would take the contents above the
  // maximum weight is refused ("tooHeavy"). The stack that takes the items
  // learns its new holder.
  ActionResult addItem(EntityHandle item, EntityHandle& out, std::int32_t count, bool skipWeight) override;
  // The stack taken out learns it left this holder.
  ActionResult removeItem(EntityHandle item, EntityHandle& out, std::int32_t count) override;
  // removeItem for an item the container holds; badItem otherwise.
  ActionResult transferItem(EntityHandle item, EntityHandle& out, std::int32_t count) override;
  bool hasItemTagged(const String& tag) override;
  bool findItemTagged(const String& tag) override;
  bool containsItem(EntityHandle item) override;
  EntityHandleList getItems() override;
  EntityHandle getInventoryHandle() override { return inventory; }
  void getOwnedEntities(EntityHandleList& owned) override;

  // True opens, false closes, whatever the lock (scripts).
  void setActivated(bool on) override;
  bool isActivated() override { return activated; }
  // Its contents are within reach: it has finished opening and not begun
  // to close, or it never closes.
  bool isOpen() override { return open || alwaysOpen; }

  // The Inventory holds the item, in a hand or in its list.
  bool holdsItem(EntityHandle item) override;
  // One of the four state names: the state, and its sequence, whose answer
  // is returned. An opening or closing whose sequence the sprite lacks ends
  // at once. Any other name changes nothing and answers false.
  virtual bool setState(const String& name);

  // ---- Fields.
  std::int32_t maximumWeight = 0;  // "Maximum Weight"
  EntityHandle inventory;          // "Inventory", written inline
  // The character the container opens for; cleared at every sequence end.
  EntityHandle pendingLooter;
  String state;                     // "Action" in files, replaced by "Is Open"
  bool activated = false;           // from the end of opening until closing starts
  bool open = false;                // "Is Open"
  bool alwaysOpen = false;          // "Is Always Open"
  bool locked = false;              // "Is Locked"
  bool lockable = false;            // "Is Lockable"
  std::int32_t chanceToUnlock = 0;  // "Chance to Unlock"
  String soundType;                 // "Type of sounds"

 private:
  // The search sound plays on the container's own channel, the lock's
  // sounds on the shared one.
  void playContainerSound(const char* name, bool ownChannel);
};
