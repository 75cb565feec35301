#include "game/entity/usable/container.h"

#include <algorithm>

#include "engine/report/error_record.h"
#include "game/entity/collectable/inventory.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/entity/usable/lock_pick.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

Container::ClassTypeContainer Container::classType;

namespace {

const ClassRegistration containerRegistration(Container::classType);

// Per choice of the editor's list, and the list's margin.
constexpr std::int32_t containerChoiceHeight = 18;
constexpr std::int32_t containerChoiceMargin = 5;

constexpr std::int32_t containerFieldsBoth = FieldFlags::instance | FieldFlags::classTemplate;

// The result flag of a refusal that has a key of its own.
constexpr std::int32_t containerFailed = 0x001;

ActionResult containerResult(EntityHandle container) {
  ActionResult result = ActionResult::success();
  result.thing = container;
  return result;
}

}  // namespace

extern "C" const int kezContainerClassLinked = 1;

Entity* Container::ClassTypeContainer::create(bool addToWorld) const {
  return finishCreate(new Container, addToWorld);
}

std::uint32_t Container::ClassTypeContainer::getFlags() const { return entityClassFlags("Container"); }

const std::vector<String>& Container::soundTypeChoices() {
  static const std::vector<String> choices{"None", "locker", "metalChest", "woodenChest"};
  return choices;
}

Container::Container() { className = "Container"; }

void Container::initDefaults() {
  Usable::initDefaults();
  maximumWeight = 0;
  markRevealed();
  open = false;
  alwaysOpen = false;
  locked = false;
  lockable = false;
  chanceToUnlock = 0;
  state = stateClosed;
  pendingLooter.clear();
  soundType = "None";
}

void Container::onCreated() {
  if (theWorld == nullptr) return;
  Inventory* made = Inventory::create();
  inventory = made != nullptr ? made->handle : EntityHandle();
}

void Container::stream(EntityStream& s) {
  s.classMarker("Container");
  s.group("Container");
  s.intField("Maximum Weight", maximumWeight, 0, FieldFlags::classTemplate);
  s.textField("Action", state, "Close", 0);
  s.boolField("Is Open", open, false, containerFieldsBoth);
  s.boolField("Is Always Open", alwaysOpen, false, containerFieldsBoth);
  s.boolField("Is Locked", locked, false, containerFieldsBoth);
  s.intField("Chance to Unlock", chanceToUnlock, 0, containerFieldsBoth);
  s.boolField("Is Lockable", lockable, false, containerFieldsBoth);
  const std::vector<String>& choices = soundTypeChoices();
  s.choiceField("Type of sounds", soundType, "None", choices,
                static_cast<std::int32_t>(choices.size()) * containerChoiceHeight + containerChoiceMargin,
                FieldFlags::classTemplate);
  // A locked container can always be picked open again.
  if (locked) lockable = true;
  Inventory::holderField(s, inventory);
  // The stored action means nothing: the state follows "Is Open". Only
  // passes that bring values in do this; writing or checking a container
  // that is opening leaves it opening.
  if (s.bringsValuesIn()) {
    activated = open;
    setState(open ? stateOpened : stateClosed);
  }
  Usable::stream(s);
  // A maximum below 0 lets nothing in, not even a weightless item: a
  // container so edited refuses every item put into it without a sign, and
  // the modder hears of it as it is read in. A maximum of 0, the default,
  // still takes weightless items.
  if (s.mode == StreamMode::read && maximumWeight < 0)
    reportWarning("game/entity/usable/container", __LINE__,
                  "Container %s: Maximum Weight %d lets nothing be put in", displayName.text(),
                  static_cast<int>(maximumWeight));
}

void Container::postLoad() {
  Usable::postLoad();
  setState(state);
  inventory = Inventory::keepFor(handle, inventory);
  if (Inventory* held = Inventory::of(inventory)) held->claimItems();
  // What the container holds is nowhere on the map: a damaged file may
  // list an item in it as lying there too, where anyone could pick it up
  // while it stays in the container.
  for (EntityHandle item : getItems()) item.get()->takeOffMap();
}

void Container::refreshInventory() {
  if (Inventory* held = Inventory::of(inventory)) held->destroyItems();
}

// The container owns its inventory only: a link that names anything else
// (a character, the container itself, from a damaged file) is not its to
// destroy or to carry in its own entity file.
void Container::destroy() {
  Inventory* held = Inventory::of(inventory);
  Usable::destroy();
  if (held != nullptr) held->destroy();
}

void Container::getOwnedEntities(EntityHandleList& owned) {
  Usable::getOwnedEntities(owned);
  if (Inventory::of(inventory) != nullptr && inventory.index != 0) owned.push_back(inventory);
}

bool Container::setState(const String& name) {
  if (!(name == stateOpened || name == stateOpening || name == stateClosed || name == stateClosing))
    return false;
  // Copied first: name may be the state itself.
  const String next = name;
  state = next;
  if (startDefaultSequence(next)) return true;
  // A move whose sequence the sprite lacks has no end to wait for (the
  // sequence left running may have ended long ago): it ends now, or the
  // container would stay "Opening" or "Closing" for good.
  if (next == stateOpening || next == stateClosing) onSequenceEnd();
  return false;
}

// ---- Use.

ActionResult Container::use(EntityHandle user, EntityHandle with) {
  (void)with;
  ActionResult result = containerResult(handle);
  Entity* by = user.get();
  if (!by->isActor()) {
    result.flags |= ActionResult::InvalidTarget;
    return result;
  }
  if (by->checkReach(handle).flags != 0) {
    result.flags |= ActionResult::BadReachRange;
    return result;
  }
  if (alwaysOpen) {
    if (theWorld != nullptr && theWorld->worldHandler != nullptr)
      theWorld->worldHandler->onLoot(user, handle);
    by->setMemberFlag(true);
    playSound(searchSound);
    return result;
  }
  const String tag = getTagName();
  if (!tag.isEmpty() && locked && state == stateClosed) {
    if (by->findItemTagged(tag) || by->holdsItemTagged(tag)) {
      // Unlocked and, below, opened by the same use.
      locked = false;
      playSound(unlockedSound);
      result.key = "nowUnlocked";
    } else {
      playSound(rattleSound);
      result.flags |= containerFailed;
      result.key = "isLocked";
      return result;
    }
  }
  // Closing comes before the lock: an open locked container still closes.
  if (open && state == stateOpened) {
    setState(stateClosing);
    activated = false;
    open = false;
    return result;
  }
  if (!locked) {
    if (state == stateClosed) {
      // The looter first: an opening that ends at once opens the loot
      // screen for him.
      pendingLooter = user;
      by->setMemberFlag(true);
      setState(stateOpening);
    }
    // Otherwise it is moving: the use does nothing.
    return result;
  }
  // Locked without a tag, or not closed: no key can help, and it is no
  // failure of the user's.
  playSound(rattleSound);
  result.key = "isLocked";
  return result;
}

void Container::onSequenceEnd() {
  // Every end clears the looter. Taken first: an "Opened" or "Closed" that
  // ends inside its own start (a sequence of no frames) ends again within
  // this end, which would otherwise take the looter before the loot screen.
  EntityHandle looterHandle = pendingLooter;
  pendingLooter.clear();
  if (state == stateOpening) {
    open = true;
    setState(stateOpened);
    activated = true;
    Entity* looter = looterHandle.get();
    if (theWorld != nullptr && theWorld->worldHandler != nullptr && looterHandle.isValid() &&
        looter->handle.index != 0) {
      theWorld->worldHandler->onLoot(looterHandle, handle);
      looter->setMemberFlag(true);
    }
  } else if (state == stateClosing) {
    open = false;
    setState(stateClosed);
    activated = false;
  }
}

void Container::setActivated(bool on) {
  if (on) {
    if (state == stateClosed || state == stateClosing) setState(stateOpening);
  } else if (state == stateOpened || state == stateOpening) {
    setState(stateClosing);
    open = false;
    activated = false;
  }
}

// ---- Lockpicking.

ActionResult Container::applySkill(const String& skill, EntityHandle user, EntityHandle tool) {
  (void)tool;
  ActionResult result = containerResult(handle);
  if (alwaysOpen || !(skill == "lockpick")) {
    result.flags |= ActionResult::DoesNothing;
    return result;
  }
  return pickLock(*this, user, result, LockFields{locked, lockable, chanceToUnlock}, pickedSound, rattleSound);
}

// ---- Items.

ActionResult Container::addItem(EntityHandle item, EntityHandle& out, std::int32_t count, bool skipWeight) {
  Inventory* held = Inventory::of(inventory);
  if (held == nullptr) return ActionResult::failure(ActionResult::BadItem);
  // The whole stack weighs, whatever count is put in; equality passes. A
  // weight that is not a number (a damaged item file) is not within it.
  if (!skipWeight && !(held->getWeight() + item.get()->getWeight() <= static_cast<float>(maximumWeight)))
    return ActionResult::failure(containerFailed, "tooHeavy");
  ActionResult result = held->addItem(item, out, count, false);
  if (result.flags == 0) out.get()->onAddedToInventory(handle);
  return result;
}

ActionResult Container::removeItem(EntityHandle item, EntityHandle& out, std::int32_t count) {
  Inventory* held = Inventory::of(inventory);
  if (held == nullptr) return ActionResult::failure(ActionResult::BadItem);
  ActionResult result = held->removeItem(item, out, count);
  if (result.flags == 0) out.get()->onRemovedFromInventory(handle);
  return result;
}

ActionResult Container::transferItem(EntityHandle item, EntityHandle& out, std::int32_t count) {
  if (!holdsItem(item)) return ActionResult::failure(ActionResult::BadItem);
  return removeItem(item, out, count);
}

bool Container::holdsItem(EntityHandle item) {
  Inventory* held = Inventory::of(inventory);
  return held != nullptr && held->hasItem(item);
}

bool Container::hasItemTagged(const String& tag) {
  Inventory* held = Inventory::of(inventory);
  return held != nullptr && held->hasItemTagged(tag);
}

bool Container::findItemTagged(const String& tag) {
  Inventory* held = Inventory::of(inventory);
  return held != nullptr && held->findItemTagged(tag);
}

bool Container::containsItem(EntityHandle item) {
  Inventory* held = Inventory::of(inventory);
  return held != nullptr && held->containsItem(item);
}

EntityHandleList Container::getItems() {
  Inventory* held = Inventory::of(inventory);
  return held != nullptr ? held->getItems() : EntityHandleList();
}

// ---- Sounds.

void Container::playSound(std::int32_t code) {
  switch (code) {
    case searchSound:
      playContainerSound("Search", true);
      return;
    case rattleSound:
      playContainerSound("lockRattle", false);
      return;
    case unlockedSound:
      playContainerSound("lockUnlocked", false);
      return;
    case pickedSound:
      playContainerSound("lockPick", false);
      return;
    case electronicPickSound:
      playContainerSound("lockElectronicPick", false);
      return;
    case sequenceSound:
      // "None" is a set name like the others: "NoneOpen" is asked for.
      if (state == stateOpening) {
        playObjectSound(soundType + "Open", ownSoundChannel());
      } else if (state == stateClosing) {
        playObjectSound(soundType + "Shut", ownSoundChannel());
      }
      return;
    default:
      return;
  }
}

void Container::playContainerSound(const char* name, bool ownChannel) {
  playObjectSound(name, ownChannel ? ownSoundChannel() : sharedSoundChannel);
}
