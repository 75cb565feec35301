// Reads arbitrary bytes as the tagged record of a sentry brain (first byte
// 'S') or of a sneak marker (any other first byte), as the World reads an
// entity inside a saved game, in a World of its own. Whatever reads must,
// written, read into another entity and written again, come out the same.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/report/error_record.h"
#include "game/entity/ai/sentry_ai.h"
#include "game/entity/estream.h"
#include "game/entity/unusable/sneak.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/entity_fields_fuzz.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

Entity* readSentryOrMarker(bool sentry, const std::string& bytes, bool& read) {
  Entity* entity =
      sentry ? static_cast<Entity*>(SentryAI::create(true)) : static_cast<Entity*>(Sneak::create());
  read = fuzz::readFields(*entity, bytes);
  return entity;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  // Reports of damaged input are expected by the thousand: dropped.
  warningRecord.handler = nullptr;
  {
    fuzz::ListeningWorld run;
    const bool sentry = data[0] == 'S';
    bool read = false;
    Entity* entity =
        readSentryOrMarker(sentry, std::string(reinterpret_cast<const char*>(data) + 1, size - 1), read);
    if (read) {
      const std::string first = fuzz::fieldBytes(*entity);
      bool again = false;
      Entity* copy = readSentryOrMarker(sentry, first, again);
      fuzz::check(again);
      fuzz::check(fuzz::fieldBytes(*copy) == first);
      copy->destroy();
    }
    entity->destroy();
  }
  return 0;
}
