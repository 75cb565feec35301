// Reads an attribute record's extra data ("<attribs>") from arbitrary bytes
// while a saved game is streamed, then the same bytes as a whole tagged
// block of an attribute record, once as a saved game's (the "Binary" record
// and the extra data) and once as an entity file's (the groups as nested
// records). Whatever a record takes must write and read back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "game/core/attributes.h"
#include "game/world/world.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/estream_fixtures.h"

namespace {

using fuzz::check;

std::string extraOf(Attributes& record) {
  StringFile file;
  {
    BOStream out(true, &file);
    record.writeExtra(out);
  }
  return estream_test::toBytes(file.string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const SavedGameScope savedGame(true);

  Attributes record;
  {
    std::string copy = bytes;
    RamFile file;
    file.open(copy.data(), static_cast<std::int32_t>(copy.size()));
    BIStream in(true, &file);
    const Attributes before = record;
    if (!record.readExtra(in)) check(record == before);
  }
  // What was read writes and reads back whole.
  const std::string extra = extraOf(record);
  {
    Attributes again;
    StringFile file(String::fromBytes(extra.data(), static_cast<std::uint32_t>(extra.size())));
    BIStream in(true, &file);
    check(again.readExtra(in));
    check(again.oTraits == record.oTraits && again.stats == record.stats && again.traits == record.traits &&
          again.derived == record.derived && again.skills == record.skills && again.perks == record.perks &&
          again.chems == record.chems);
  }

  for (bool saved : {true, false}) {
    const SavedGameScope form(saved);
    Attributes block;
    estream_test::readBlock(block, bytes);
    const std::string written = estream_test::writeBlock(block);
    Attributes again;
    check(estream_test::readBlock(again, written));
    check(estream_test::writeBlock(again) == written);
  }
  return 0;
}
