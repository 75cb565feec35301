#pragma once
// What the World's spawn rules ask of a spawn point: the team it is meant
// for, how many squads it took, and its type. The spawn point entities
// implement it beside their Entity part (their player is the Entity's
// Player Index).

#include <cstdint>

#include "engine/string/string.h"

class SpawnPlace {
 public:
  SpawnPlace() = default;
  SpawnPlace(const SpawnPlace&) = default;
  SpawnPlace& operator=(const SpawnPlace&) = default;
  virtual ~SpawnPlace() = default;

  // 0: any team.
  virtual std::int32_t getDesiredTeam() const = 0;
  virtual std::int32_t getSpawnCounter() const = 0;
  // A squad was placed here.
  virtual void countSpawn() = 0;
  virtual const String& getSpawnType() const = 0;
};
