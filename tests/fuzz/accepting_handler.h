#pragma once
// The World's listener of the fuzz targets that run a World: it takes every
// line the World shows, so that none waits in the queue of lines and the
// lines of one run never pile up into the next.

#include <cstdint>

#include "engine/string/string.h"
#include "game/world/entity_handle.h"
#include "game/world/world_handler.h"

namespace fuzz {

class AcceptingHandler : public WorldHandler {
 public:
  bool onEntitySpeech(EntityHandle, const String&, std::uint32_t) override { return true; }
};

}  // namespace fuzz
