// Reloading and the unarmed weapons: the active weapon reloads from the
// actor's own inventory or with a given stack, paying the action points of
// "reload" only when the weapon took the ammunition; and every actor owns a
// punch and a kick, chosen by its race from the game tables, which it
// attacks with when its hands are empty.

#include <utility>

#include "engine/file/manager/file_path.h"
#include "game/core/game_data.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/entity_registry.h"

namespace {

// Unarmed weapon files: "entities/weapons/" + the table's folder + the
// entity name of the race's row + ".ent".
constexpr const char* unarmedFolder = "entities/weapons/";

}  // namespace

ActionResult Actor::reloadActiveWeapon() {
  Entity* weapon = getActiveItem().get();
  if (!weapon->isWeapon()) return ActionResult::failure(ActionResult::BadItem);
  // A weapon that takes no ammunition has nothing to reload.
  if (weapon->getAmmoType() == "None") return ActionResult();
  const EntityHandle ammunition = weapon->getAmmoHandle(getItems());
  if (!ammunition.isValid()) {
    playSound(2);
    return ActionResult::failure(ActionResult::NoAmmoLeft);
  }
  return reload(currentHand, ammunition);
}

ActionResult Actor::reload(std::int32_t hand, EntityHandle ammunition) {
  Entity* weapon = getHandItem(hand).get();
  if (!weapon->isWeapon()) return ActionResult::failure(ActionResult::BadItem);
  const std::int32_t cost = Tables::getActionCost("reload", handle);
  if (static_cast<float>(cost) > getActionPoints()) return ActionResult::failure(ActionResult::BadAP);
  // Knocked out, the actor pays for no action with the points it kept, as
  // every other action's price is refused it until it wakes.
  if (isKnockedOut()) return ActionResult::failure(ActionResult::BadAP);
  // The weapon's own answer ("wrongAmmo", "weaponFull" ...) is the result;
  // only a load that happened is paid for.
  ActionResult result = weapon->loadAmmo(handle, ammunition);
  if (result.flags == 0) refundActionPoints(-static_cast<float>(cost));
  return result;
}

bool Actor::hasUsableWeapon() { return getActiveItem().get()->isModeReady(); }

void Actor::createUnarmedWeapons() {
  const std::int32_t punch = gameData.getPunchIndex(handle);
  const std::int32_t kick = gameData.getKickIndex(handle);
  const auto rebuild = [this](std::int32_t index, const std::vector<String>& names, const char* folder,
                              const char* kind, EntityHandle& slot) {
    // The old attack is the actor's own: a loaded actor has forgotten a
    // link to anything else (forgetLinksToOthers) before it gets here.
    const auto incorrect = [&] {
      reportError("Incorrect %s entity returned for %s, race %s", kind, displayName.text(), itemType.text());
    };
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) {
      incorrect();
      return;
    }
    slot.get()->destroy();
    const String path = makePath(unarmedFolder, String(folder) + names[static_cast<std::size_t>(index)], "ent");
    slot = loadEntityFile(path);
    // A name added to the race table whose file is missing or does not
    // read leaves the actor without that attack; the table is a modder's
    // to edit, and nothing else would tell them why.
    if (!slot.isValid()) {
      reportError("The %s entity file %s did not load for %s, race %s", kind, path.text(), displayName.text(),
                  itemType.text());
      return;
    }
    // A file that holds no item cannot be marked as the actor's own, and
    // the next rebuild would let it go to live on unowned: it is refused.
    if (!slot.get()->isCollectable()) {
      incorrect();
      slot.get()->destroy();
      slot.clear();
    }
  };
  const EntityHandle oldPunch = unarmedSlot1, oldKick = unarmedSlot2;
  rebuild(punch, gameData.punchEntities, "Punches/", "punch", unarmedSlot1);
  rebuild(kick, gameData.kickEntities, "Kicks/", "kick", unarmedSlot2);
  // An attack ordered with the old punch or kick and not yet released (a
  // level the squad's experience brought mid-swing) strikes with the new
  // one: with the old one gone it would strike nothing.
  for (const auto& [before, now] : {std::pair{oldPunch, unarmedSlot1}, std::pair{oldKick, unarmedSlot2}})
    if (!before.isNull() && attackMessage.weapon == before) attackMessage.weapon = now;
  unarmedSlot1.get()->setCanBeRemoved(false);
  unarmedSlot2.get()->setCanBeRemoved(false);
}
