/*
 * Keeps one constant table that pairs class names with flag bits, and answers from it in two ways:
 * the whole table as a view, or one class's flags through a linear search by name. Nothing here
 * changes at run time, so calls need no set-up or order.
 */
#include "game/entity/entity_class_flags.h"

#include <cstring>

namespace {

using namespace EntityClassFlags;

// Flags combine as bits: a brain row holds Owned | AI, 2 + 4 = 6, so test a bit with & rather than
// comparing the whole value. Row order matters only if a name appears twice.
constexpr EntityClassFlagsRow rows[] = {
    // Not placed by themselves.
    {"Entity", None},
    {"Collectable", None},
    {"Usable", None},
    {"Unusable", None},
    {"CaptureInvItem", None},
    {"CombatFX", None},
    {"Physics", None},
    {"ScenaryMove", None},
    {"LinkHack", None},
    // Placeable on a map.
    {"Actor", Placeable},
    {"Alarm", Placeable},
    {"Ambient", Placeable},
    {"AmbientFX", Placeable},
    {"Ammo", Placeable},
    {"Armour", Placeable},
    {"Book", Placeable},
    {"Breakable", Placeable},
    {"CaptureItem", Placeable},
    {"Consumable", Placeable},
    {"Container", Placeable},
    {"Deathtrap", Placeable},
    {"Door", Placeable},
    {"EffectSpawn", Placeable},
    {"FlagPoint", Placeable},
    {"Geiger", Placeable},
    {"GenericItem", Placeable},
    {"Datatape", Placeable},
    {"Keys", Placeable},
    {"Light", Placeable},
    {"Lockpick", Placeable},
    {"Radiation", Placeable},
    {"RepairObject", Placeable},
    {"RotatingDoor", Placeable},
    {"Scenary", Placeable},
    {"ScenarySpawn", Placeable},
    {"ScienceSwitch", Placeable},
    {"SkillConsumable", Placeable},
    {"SpawnPoint", Placeable},
    {"StateBreakable", Placeable},
    {"Switch", Placeable},
    {"Trap", Placeable},
    {"TrapTrigger", Placeable},
    {"VehicleWeapon", Placeable},
    {"WayPoint", Placeable},
    {"Weapon", Placeable},
    // Owned by the entity that links them.
    {"Inventory", Owned},
    {"Overlay", Owned},
    {"Sneak", Owned},
    // AI brains.
    {"BaseAI", Owned | AI},
    {"Controller", Owned | AI},
    {"SentryAI", Owned | AI},
};

}  // namespace

// The span views the static array without copying, so it stays valid for the whole run and its
// size follows the rows.
std::span<const EntityClassFlagsRow> entityClassFlagsTable() { return rows; }

std::uint32_t entityClassFlags(const char* className) {
  // strcmp needs a non-null, terminated name and is case-sensitive: "door" does not match "Door".
  // The first match wins.
  for (const EntityClassFlagsRow& row : rows)
    if (std::strcmp(row.className, className) == 0) return row.flags;
  // Zero is also what a listed class such as "Physics" returns, so the result alone cannot show
  // that a name is unknown.
  return None;
}
