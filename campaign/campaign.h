#pragma once
// The one campaign object: the world map, the core missions, the party and
// the campaign clock. Start-up makes it right after the World, shutdown
// destroys it last. So far it holds what a mission start reads of it: the
// core missions (none while no campaign runs), the random-encounter groups
// with those waiting for the next mission, and whether that mission starts
// with its exit grids on.

#include <cstdint>
#include <vector>

#include "engine/string/string.h"
#include "game/world/entity_handle.h"
#include "game/world/mission_tables.h"

class File;

class Campaign {
 public:
  // Becomes the campaign whose variables a World's reset clears.
  Campaign();
  Campaign(const Campaign&) = delete;
  Campaign& operator=(const Campaign&) = delete;
  // Closes the party's files.
  virtual ~Campaign();

  // Frees the campaign's contents before the object goes.
  virtual void destroy();

  // A group of a random encounter: its kind ("good", "bad", "critter"),
  // its entity files with their weights, and how many it brings.
  struct EncounterGroup {
    String name;
    String kind;
    std::vector<String> entityFiles;
    std::vector<std::int32_t> weights;
    float minimum = 1.0f;
    float maximum = 1.0f;
  };

  // The index of the group of that name, or -1.
  std::int32_t findGroup(const String& name) const;
  // Appends trunc(range(minimum, maximum)) names of a known group with at
  // least one file, each drawn by its weight on the World's generator (one
  // step a name; none when the weights add up to 0; weights adding up past
  // 32768 are scaled onto the draw's range); answers how many. A count that
  // is no number draws none; one above World::maxEntities draws that many.
  std::int32_t drawGroupEntities(const String& name, std::vector<String>& out);
  // Thins an encounter entity's inventory at random on the World's
  // generator: g = a draw mod 100; then per item m = a draw mod 100 keeps
  // trunc(count × m / 100) of a stack of 2 or more when m <= g, and
  // nothing when m > g; an item left with less than 1 is destroyed.
  void thinEncounterInventory(EntityHandle handle);

  // Keeps the character as an entity file of the party (the squad's files
  // of every mission while the campaign runs) and takes it out of the
  // World. False when it cannot be written; the character then stays in
  // the World.
  bool storeEntity(EntityHandle handle);

  // No campaign runs: the core-mission list is empty.
  bool isEmpty() const { return coreMissions.empty(); }
  // A mission of the campaign is being played. Only then do the mission's
  // squad, clock and rules come from the campaign: one left loaded by a
  // mission that failed to start stays out of the games after it.
  bool playsMission() const { return missionRunning && !isEmpty(); }
  bool hasPendingEncounters() const { return !pendingEncounters.empty(); }

  std::vector<String> coreMissions;
  // The party: one entity file each, open for reading.
  std::vector<File*> characters;
  // The campaign's clock (game milliseconds), which a mission's World
  // takes at its start and gives back at its end.
  std::int64_t gameTime = 1;
  std::vector<EncounterGroup> groups;
  // The names of the encounter groups the next mission places; the World
  // empties the list when it spawns, the campaign loop after every mission.
  std::vector<String> pendingEncounters;
  // The next mission starts with its exit grids on; the campaign loop
  // clears it after every mission.
  bool exitGridsAtStart = false;
  // The campaign's script variables; every World reset clears them.
  VarTable variables;
  // A movie to play after the current mission (empty: none).
  String queuedMovie;
  // Set while a mission of the campaign is played, by the campaign loop
  // around each mission and cleared however the mission ends.
  bool missionRunning = false;
};

// The campaign object, or null before start-up and after shutdown.
extern Campaign* theCampaign;

// The campaign whose mission is being played (Campaign::playsMission), or
// null: only then do a mission's squad, clock and rules come from it.
Campaign* campaignInPlay();
