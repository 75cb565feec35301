#pragma once
// A spawn point: an invisible marker where squads enter a mission. The
// World collects every spawn point at mission start and picks among them
// by their player (the Player Index), their team, their type and how often
// a squad was already placed there.
//
// Like the other markers it is transient (the map's searches pass over
// it) and invisible in play.

#include <algorithm>
#include <cstdint>

#include "engine/math/saturating.h"
#include "game/entity/entity.h"
#include "game/world/spawn_place.h"

class SpawnPoint : public Entity, public SpawnPlace {
 public:
  class ClassTypeSpawnPoint : public Entity::ClassType {
   public:
    Entity* create(bool addToWorld) const override;
    String getName() const override { return "SpawnPoint"; }
    std::uint32_t getFlags() const override;
  };
  static ClassTypeSpawnPoint classType;

  // The types offered in the editor; a point made at run time carries
  // typeSinglePlayer, which is not among them.
  static constexpr const char* typeGeneric = "Generic";
  static constexpr const char* typeSpecificPlayer = "Specific Player";
  static constexpr const char* typeSpecificTeam = "Specific Team";
  static constexpr const char* typeFlag = "Flag";
  static constexpr const char* typeSinglePlayer = "Single Player";

  SpawnPoint();

  ClassType& getClassType() override { return classType; }
  // The Entity defaults, type "Single Player", no team, not used yet.
  void initDefaults() override;
  void stream(EntityStream& stream) override;
  bool isSpawnPoint() override { return true; }

  std::int32_t getDesiredTeam() const override { return desiredTeam; }
  std::int32_t getSpawnCounter() const override { return spawnCounter; }
  // The count comes from the mission file: one at the top stays there (a
  // point full already), never wrapping round to a free one, and one below
  // 0 counts as no squad yet, so that the point takes no second squad.
  void countSpawn() override { spawnCounter = nextSaturated(std::max(spawnCounter, 0)); }
  const String& getSpawnType() const override { return type; }

  // ---- Fields.
  // The team the point is meant for; 0: any.
  std::int32_t desiredTeam = 0;
  // The squads placed here in this mission.
  std::int32_t spawnCounter = 0;
  String type = typeSinglePlayer;

 private:
  // The transient and invisible flags, again after every stream.
  void markAsMarker();
  // A point the spawn rules never choose: warned of as it is read.
  void warnOfPointsNoSquadTakes();
};
