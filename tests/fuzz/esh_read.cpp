// Reads a tagged block of a record with a field of every value kind from
// arbitrary bytes, over a memory block (whose end the reader must respect)
// and over a growing memory file; then writes what was read and reads it
// again: whatever a block gives a record must survive a round trip byte for
// byte. The game's own records with a fixed field list (the actor status
// and the self-test entity class) read the same bytes and must survive the
// same round trip.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/stream/binary_stream.h"
#include "game/core/actor_status.h"
#include "game/entity/link_hack.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/estream_fixtures.h"

namespace {

using fuzz::check;

using estream_test::EveryFieldRecord;

// Read, written, read again and written again: the same bytes both times,
// in the tagged and the checksum form.
template <typename Record>
void roundTrip(const std::string& bytes, bool skip) {
  Record read;
  estream_test::readBlock(read, bytes, skip);
  const std::string first = estream_test::writeBlock(read);
  Record again;
  check(estream_test::readBlock(again, first));
  check(estream_test::writeBlock(again) == first);
  check(estream_test::writeBlock(again, false) == estream_test::writeBlock(read, false));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<std::uint8_t> block(data, data + size);
  // The first byte, when there is one, also picks whether instance fields
  // are skipped.
  const bool skip = size > 0 && (data[0] & 1) != 0;

  EveryFieldRecord fromRam;
  {
    auto* file = new RamFile;
    file->open(block.data(), static_cast<std::int32_t>(size));
    BIStream in(false, file);
    EntityStream stream;
    const bool ok = stream.readTagged(fromRam, in, false, skip);
    check(ok == !in.failed());
    check(fromRam.extraRead);
  }

  EveryFieldRecord fromString;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  estream_test::readBlock(fromString, bytes, skip);

  // Both files give the record the same values.
  const std::string first = estream_test::writeBlock(fromRam);
  check(first == estream_test::writeBlock(fromString));

  EveryFieldRecord again;
  check(estream_test::readBlock(again, first));
  check(estream_test::writeBlock(again) == first);
  check(estream_test::writeBlock(again, false) == estream_test::writeBlock(fromRam, false));

  roundTrip<ActorStatus>(bytes, skip);
  roundTrip<LinkHack>(bytes, skip);
  return 0;
}
