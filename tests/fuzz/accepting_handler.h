#pragma once
// The World's listener of the fuzz targets that run a World: it takes every
// line the World shows, so that none waits in the queue of lines and the
// lines of one run never pile up into the next.

#include <cstdint>

#include "engine/string/string.h"
#include "game/world/entity_handle.h"
#include "game/world/world_handler.h"
#include "tests/game/world/world_scope.h"

namespace fuzz {

class AcceptingHandler : public WorldHandler {
 public:
  bool onEntitySpeech(EntityHandle, const String&, std::uint32_t) override { return true; }
};

// A World made current for one run, heard by an accepting listener that
// outlives it: its teardown's leak reports are taken too. The World before
// comes back after it.
class ListeningWorld {
 public:
  ListeningWorld() { world.worldHandler = &listener_; }
  ListeningWorld(const ListeningWorld&) = delete;
  ListeningWorld& operator=(const ListeningWorld&) = delete;

 private:
  AcceptingHandler listener_;
  WorldScope scope_;

 public:
  World& world = scope_.world;
};

}  // namespace fuzz
