#include "game/entity/unusable/spawn_point.h"

#include "game/entity/entity_class_flags.h"
#include "game/entity/entity_registry.h"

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
}

void SpawnPoint::markAsMarker() { flags |= MapObjectCore::flag0001 | MapObjectCore::invisibleFlag; }
