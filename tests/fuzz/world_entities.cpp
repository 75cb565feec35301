// Reads an Entities section from arbitrary bytes into a fresh World with a
// registered entity class, then checks the table as the game relies on it:
// entry 0 holds the null entity, every entity sits in its own entry, the
// free list names only empty entries, allocation never takes an entity's
// entry, and a section that read writes back to bytes that read and write
// back the same.
//
// The first byte chooses whether entity paths are resolved (a mission) and
// whether the stream can tell its size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scripted_entity.h"

namespace {

using fuzz::check;

void checkTable(World& world) {
  check(!world.entities.empty());
  check(world.entities[0].entity == world.nullEntity);
  std::vector<bool> onList(world.entities.size(), false);
  for (std::uint16_t at = world.freeEntry; at != 0; at = world.entities[at].nextFree) {
    check(at < world.entities.size());
    check(world.entities[at].entity == world.nullEntity);
    check(!onList[at]);
    onList[at] = true;
  }
  for (std::size_t i = 1; i < world.entities.size(); ++i) {
    Entity* entity = world.entities[i].entity;
    check(entity != nullptr);
    if (entity != world.nullEntity) check(entity->entryIndex == i);
  }
}

std::string writeSection(World& world) {
  Status silent;
  auto* file = new StringFile;
  {
    BOStream output(true, file);
    check(world.writeEntities(output, silent));
  }
  const String bytes = file->string();
  file->release();
  return std::string(bytes.text(), bytes.length());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  std::vector<std::uint8_t> block(size > 0 ? data + 1 : data, data + size);

  World* saved = theWorld;
  {
    static fuzz::AcceptingHandler handler;
    auto* world = new World;
    world->worldHandler = &handler;
    theWorld = world;
    File* file = nullptr;
    if ((choice & 0x80) != 0) {
      file = new fuzz::SizelessFile(block.data(), block.size());
    } else {
      auto* ram = new RamFile;
      ram->open(block.data(), static_cast<std::int32_t>(block.size()));
      file = ram;
    }
    bool read = false;
    {
      Status silent;
      BIStream input(false, file);
      read = world->readEntities(input, (choice & 1) != 0, silent);
    }
    checkTable(*world);
    if (read) {
      const std::string first = writeSection(*world);
      auto* again = new World;
      again->worldHandler = &handler;
      theWorld = again;
      {
        Status silent;
        BIStream input(
            false, new StringFile(String::fromBytes(first.data(), static_cast<std::uint32_t>(first.size()))));
        check(again->readEntities(input, false, silent));
      }
      checkTable(*again);
      check(writeSection(*again) == first);
      delete again;
      theWorld = world;
    }
    // New entities never take an entry in use.
    for (int i = 0; i < 3; ++i) {
      Entity* entity = ScriptedEntity::classType.create(true);
      check(entity->entryIndex != 0);
      check(world->entities[entity->entryIndex].entity == entity);
    }
    checkTable(*world);
    delete world;
  }
  theWorld = saved;
  return 0;
}
