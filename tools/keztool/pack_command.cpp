#include "tools/keztool/pack_command.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "engine/file/compress_file.h"
#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/file/uncompress_file.h"
#include "engine/stream/byte_order.h"
#include "tools/keztool/game_mount.h"
#include "tools/keztool/whole_file.h"

namespace {

// The buffer size every writer and reader of compressed bodies uses.
constexpr std::int32_t bodyBufferSize = 65536;
constexpr std::size_t maxInt = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

bool writeAll(std::FILE* out, const void* data, std::size_t count) {
  if (count > 0 && std::fwrite(data, 1, count, out) != count) return false;
  return streamDelivered(out);
}

int fail(const char* command, const char* reason) {
  std::fprintf(stderr, "keztool %s: %s\n", command, reason);
  return 1;
}

// Inflates the body (the length word, then the zlib stream) in pieces, never
// more than one byte past what its length word states, writing each piece to
// out when one is given. The reason the body is refused, or null when it
// inflates whole to exactly its length word's count.
const char* inflateBody(std::vector<std::uint8_t>& input, std::FILE* out) {
  const std::uint32_t stated = loadLE32(input.data());
  RamFile source;
  source.open(input.data(), static_cast<std::int32_t>(input.size()));
  UncompressFile expander;
  if (!expander.open(&source, bodyBufferSize)) return "cannot open the compressed body";
  std::vector<std::uint8_t> piece(bodyBufferSize);
  std::uint64_t inflated = 0;
  for (;;) {
    const auto wanted =
        static_cast<std::int32_t>(std::min<std::uint64_t>(bodyBufferSize, stated - inflated + 1));
    const std::int32_t got = expander.read(piece.data(), wanted);
    if (got < 0) return "the compressed data is corrupt";
    if (got == 0) break;
    inflated += static_cast<std::uint64_t>(got);
    if (inflated > stated) return "the body is longer than its length word says";
    if (out != nullptr &&
        std::fwrite(piece.data(), 1, static_cast<std::size_t>(got), out) != static_cast<std::size_t>(got))
      return "cannot write standard output";
  }
  if (inflated < stated) return "the body is shorter than its length word says";
  // The data may be whole and the stream still cut inside its Adler-32.
  if (!expander.streamComplete()) return "the compressed data is cut short (its zlib stream does not end)";
  return nullptr;
}

}  // namespace

int runPack(std::span<char*> args) {
  if (!args.empty()) return fail("pack", "takes no arguments (reads standard input)");
  // An input never given is not an empty one.
  if (startedWithout(stdin))
    return fail("pack", "cannot read standard input: the program was started without it");
  // Standard input is read no further than the limit: an input that never
  // ends is refused as soon as it passes it.
  std::vector<std::uint8_t> input;
  const StreamRead read = readWholeStream(stdin, std::numeric_limits<std::uint32_t>::max(), input);
  if (read == StreamRead::failed) return fail("pack", "cannot read standard input");
  if (read == StreamRead::tooLong) return fail("pack", "input is longer than a body can hold (4 GB)");

  StringFile body;
  CompressFile compressor;
  if (!compressor.open(&body, bodyBufferSize)) return fail("pack", "cannot start the compressed body");
  std::size_t done = 0;
  while (done < input.size()) {
    std::int32_t piece = static_cast<std::int32_t>(std::min(input.size() - done, maxInt));
    if (compressor.write(input.data() + done, piece) != piece) return fail("pack", "compression failed");
    done += static_cast<std::size_t>(piece);
  }
  if (compressor.flush() != 0) return fail("pack", "cannot finish the compressed body");
  compressor.close();

  String packed = body.string();
  if (!writeAll(stdout, packed.text(), packed.length())) return fail("pack", "cannot write standard output");
  return 0;
}

int runUnpack(std::span<char*> args) {
  if (!args.empty()) return fail("unpack", "takes no arguments (reads standard input)");
  if (startedWithout(stdin))
    return fail("unpack", "cannot read standard input: the program was started without it");
  std::vector<std::uint8_t> input;
  const StreamRead read = readWholeStream(stdin, maxInt, input);
  if (read == StreamRead::failed) return fail("unpack", "cannot read standard input");
  if (read == StreamRead::tooLong) return fail("unpack", "input is longer than 2 GB");
  if (input.size() < 4) return fail("unpack", "input is shorter than the 4-byte length word");

  // Nothing is written until the whole body has checked out, and the body is
  // not held meanwhile: a length word can claim 4 GB that a few megabytes of
  // input inflate to before their damage shows. It is inflated once to check
  // it, then again to write it.
  if (const char* refused = inflateBody(input, nullptr)) return fail("unpack", refused);
  if (const char* refused = inflateBody(input, stdout)) return fail("unpack", refused);
  if (!streamDelivered(stdout)) return fail("unpack", "cannot write standard output");
  return 0;
}
