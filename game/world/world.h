#pragma once
// The one object that holds a running mission: the map, the entities, the
// players and the scripting state. Start-up makes the first World before
// any manager and shutdown deletes it last. So far it holds its map and the
// speech texts.

#include "engine/map/map_manager.h"
#include "engine/text/dictionary.h"

class World {
 public:
  World() = default;
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  virtual ~World();

  MapManager& mapManager() { return map_; }

  // The texts of the running mission's speech lines; the language tables
  // also look entity names up here.
  Dictionary speechDictionary;
  // The substitutions of the speech texts (the language filter), or none.
  void setSpeechFilter(const Dictionary* substitutions) { speechDictionary.setSubstitutions(substitutions); }

 private:
  MapManager map_;
};

// The current World, or null before start-up and after shutdown.
extern World* theWorld;
