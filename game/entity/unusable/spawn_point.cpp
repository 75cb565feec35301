#include "game/entity/unusable/spawn_point.h"

#include "engine/report/error_record.h"
#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"
#include "game/world/world.h"

SpawnPoint::ClassTypeSpawnPoint SpawnPoint::classType;

namespace {

const ClassRegistration spawnPointRegistration(SpawnPoint::classType);

// Per choice of the editor's list, and the list's margin.
constexpr std::int32_t choiceHeight = 18;
constexpr std::int32_t choiceMargin = 5;

}  // namespace

extern "C" const int kezSpawnPointClassLinked = 1;

Entity* SpawnPoint::ClassTypeSpawnPoint::create(bool addToWorld) const {
  return finishCreate(new SpawnPoint, addToWorld);
}

std::uint32_t SpawnPoint::ClassTypeSpawnPoint::getFlags() const { return entityClassFlags("SpawnPoint"); }

SpawnPoint::SpawnPoint() { className = "SpawnPoint"; }

void SpawnPoint::initDefaults() {
  Entity::initDefaults();
  internalName = "SpawnPoint";
  type = typeSinglePlayer;
  spawnCounter = 0;
  desiredTeam = 0;
  markAsMarker();
}

void SpawnPoint::stream(EntityStream& s) {
  s.classMarker("Spawn Point");
  Entity::stream(s);
  s.group("SpawnPoint");
  s.intField("spawnCounter", spawnCounter, 0, 0);
  s.intField("desiredTeam", desiredTeam, 0, FieldFlags::instance);
  const std::vector<String> choices{typeGeneric, typeSpecificPlayer, typeSpecificTeam, typeFlag};
  s.choiceField("Type", type, typeGeneric, choices,
                static_cast<std::int32_t>(choices.size()) * choiceHeight + choiceMargin,
                FieldFlags::classTemplate);
  markAsMarker();
  if (s.mode == StreamMode::read) warnOfPointsNoSquadTakes();
}

void SpawnPoint::warnOfPointsNoSquadTakes() {
  // The World chooses a point for a squad by its player, its team (1 to 8,
  // or 0 for none) and, for a team, the type: a team's point takes a squad
  // only as "Specific Team" with Player Index 0, or as "Specific Player"
  // with the squad's player; and a point that counts a squad already takes
  // no other. Any other point is never chosen for a player's squad (only a
  // random encounter, which takes any point, may use it), and the squad
  // enters elsewhere or not at all, with no word of why. A saved game
  // counts the squads it placed. The modder hears of it as the point is
  // read in.
  constexpr const char* source = "game/entity/unusable/spawn_point";
  const bool teamInRange = desiredTeam >= 0 && desiredTeam < World::teamCount;
  const bool typeServesTeam =
      (type == typeSpecificTeam && playerIndex == 0) || (type == typeSpecificPlayer && playerIndex > 0);
  if (!teamInRange || (desiredTeam != 0 && !typeServesTeam))
    reportWarning(source, __LINE__,
                  "SpawnPoint %s: Type \"%s\", desiredTeam %d and Player Index %d: no player's squad is ever "
                  "chosen to enter here",
                  displayName.text(), type.text(), static_cast<int>(desiredTeam),
                  static_cast<int>(playerIndex));
  if (spawnCounter >= 1 && !savedGameStream)
    reportWarning(source, __LINE__,
                  "SpawnPoint %s: spawnCounter %d: it counts as taken, and no squad is chosen to enter here",
                  displayName.text(), static_cast<int>(spawnCounter));
}

void SpawnPoint::markAsMarker() { flags |= MapObjectCore::flag0001 | MapObjectCore::invisibleFlag; }
