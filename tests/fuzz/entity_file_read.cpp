// Reads arbitrary bytes as an entity file (when they start with '<')
// or as a class-number record of the World's entity section, in a
// World of its own with the test classes, the actor and the world objects
// registered. Whatever reads must, once written, read and write back to
// the same bytes. An entity file that reads is also applied over the
// entity it made, as an entity's own file is when it is read again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file/string_file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity_registry.h"
#include "game/entity/estream.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/entity_fixtures.h"

namespace {

using fuzz::check;

std::string fileBytes(EntityHandle handle) {
  return entity_test::written([&](BOStream& out) { writeEntityFile(out, handle); });
}

std::string recordBytes(Entity& entity) {
  return entity_test::written([&](BOStream& out) { writeEntityFields(entity, out, false); });
}

// Reads an entity file's fields over the entity with the override set, as
// the entity-path override does once it has found the file of the entity's
// class.
void overrideOnto(Entity& entity, const std::string& bytes) {
  StringFile file(entity_test::fromBytes(bytes));
  BIStream in(true, &file);
  BinaryHeader header;
  header.read(in);
  String className;
  in >> className;
  const bool saved = entityOverride;
  entityOverride = true;
  EntityStream stream;
  stream.readTagged(entity, in, true, true);
  entityOverride = saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  // Reports of damaged input are expected by the thousand: dropped.
  warningRecord.handler = nullptr;
  {
    fuzz::ListeningWorld run;
    World& world = run.world;
    buildClassNameTable();
    const bool record = size > 0 && data[0] != '<';
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    StringFile file(entity_test::fromBytes(bytes));
    BIStream in(true, &file);
    if (record) {
      Entity* out = nullptr;
      const bool ok = readEntityByClassIndex(in, out, 1);
      check(ok || out == nullptr);
      if (out != nullptr) {
        // Its fields, written, read into another entity of its class and
        // written again, come out the same.
        const std::string first = recordBytes(*out);
        Entity* copy = out->getClassType().create(false);
        StringFile again(entity_test::fromBytes(first));
        BIStream in2(true, &again);
        check(readEntityFields(*copy, in2, false));
        check(recordBytes(*copy) == first);
        for (Entity* made : {out, copy}) {
          world.mapManager().removeObject(made);
          delete made;
        }
      }
    } else {
      EntityHandle read = readEntityFile(in, String());
      if (read.isValid()) {
        // The first writing may differ from its reading: what a file leaves
        // out, a new entity keeps of its own (the inventory it made). From
        // then on a file reads and writes back the same.
        const std::string first = fileBytes(read);
        EntityHandle again = entity_test::readEntityFileBytes(first);
        check(again.isValid());
        const std::string second = fileBytes(again);
        EntityHandle third = entity_test::readEntityFileBytes(second);
        check(third.isValid());
        check(fileBytes(third) == second);
        // The same bytes applied over an entity of the file's class, as an
        // entity's own file is read over it again: what it owns is read
        // over, replaced or removed by what the file embeds.
        overrideOnto(*read.get(), bytes);
      }
    }
    world.mapManager().clear();
  }
  return 0;
}
