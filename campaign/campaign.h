#pragma once
// The one campaign object: the world map, the core missions, the party and
// the campaign clock. Start-up makes it right after the World, shutdown
// destroys it last. So far it holds what a mission start reads of it: the
// core missions (none while no campaign runs), the random-encounter groups
// waiting for the next mission, and whether that mission starts with its
// exit grids on.

#include <vector>

#include "engine/string/string.h"

class Campaign {
 public:
  Campaign() = default;
  Campaign(const Campaign&) = delete;
  Campaign& operator=(const Campaign&) = delete;
  virtual ~Campaign();

  // Frees the campaign's contents before the object goes.
  virtual void destroy() {}

  // No campaign runs: the core-mission list is empty.
  bool isEmpty() const { return coreMissions.empty(); }
  bool hasPendingEncounters() const { return !pendingEncounters.empty(); }

  std::vector<String> coreMissions;
  // The names of the encounter groups the next mission places.
  std::vector<String> pendingEncounters;
  // The next mission starts with its exit grids on.
  bool exitGridsAtStart = false;
};

// The campaign object, or null before start-up and after shutdown.
extern Campaign* theCampaign;
