#pragma once
// What an entity class's flags say, and which flags each class of the game
// carries. The class types answer getFlags from this table, so a class that
// a later subsystem adds is one row here.

#include <cstdint>
#include <span>

namespace EntityClassFlags {
// No flag: made at run time only, or a base class; never placed by itself.
inline constexpr std::uint32_t None = 0;
// Placeable on a map in the editor and stored in missions.
inline constexpr std::uint32_t Placeable = 1;
// Owned: streamed inline inside the entity that links it.
inline constexpr std::uint32_t Owned = 2;
// An AI brain (always owned as well).
inline constexpr std::uint32_t AI = 4;
}  // namespace EntityClassFlags

struct EntityClassFlagsRow {
  const char* className;
  std::uint32_t flags;
};

// Every entity class of the game with its flags.
std::span<const EntityClassFlagsRow> entityClassFlagsTable();
// The flags of a class by its exact name; None for a name not in the table.
std::uint32_t entityClassFlags(const char* className);
