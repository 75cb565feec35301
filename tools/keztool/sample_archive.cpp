/*
 * Builds a zip archive in a string. The entries are gathered first, with their bodies deflated
 * where asked; then each is written as a local header, name and body, and a central directory and
 * an end record follow. The first writing loop stores each entry's checksum and offset in its
 * Packed, and the central directory loop reads them back, so the two cannot change places.
 */
#include "tools/keztool/sample_archive.h"

#include <zlib.h>

#include <cstdint>
#include <limits>

namespace {

void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first, so 0x04034b50 goes out as the bytes 50 4B 03 04.
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// Raw deflate, without the zlib wrapper, as zip entries hold it.
bool deflateRaw(const std::string& data, std::string& out) {
  z_stream stream{};
  // The negative window bits are what make zlib leave out its header and checksum.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // Room for the worst case, so that a single deflate call with Z_FINISH can take all the input;
  // any result but Z_STREAM_END counts as failure.
  out.resize(deflateBound(&stream, static_cast<uLong>(data.size())) + 16);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return done;
}

// An entry on its way into the archive. file points into the caller's vectors and is not owned;
// method is 0 for a stored body and 8 for a deflated one.
struct Packed {
  const SampleFile* file;
  std::uint16_t method;
  std::string body;
  std::uint32_t crc;
  std::uint32_t offset;
};

// 1 January 2001, noon: a fixed time, so that the same data packs to the
// same bytes.
constexpr std::uint16_t dosTime = 12 << 11;
// The year counts from 1980 above bit 9, the month from bit 5, the day below: 21 * 512 + 32 + 1 =
// 10785.
constexpr std::uint16_t dosDate = ((2001 - 1980) << 9) | (1 << 5) | 1;

// The fields the local and the central header of an entry share, from the
// version needed to the extra field's length (none).
void putEntryFields(std::string& out, const Packed& entry) {
  put16(out, 20);
  put16(out, 0);
  put16(out, entry.method);
  put16(out, dosTime);
  put16(out, dosDate);
  put32(out, entry.crc);
  // Packed size first, then the original size; they are equal for a stored entry.
  put32(out, static_cast<std::uint32_t>(entry.body.size()));
  put32(out, static_cast<std::uint32_t>(entry.file->text.size()));
  put16(out, static_cast<std::uint32_t>(entry.file->path.size()));
  put16(out, 0);
}

}  // namespace

bool packArchive(const std::vector<SampleFile>& stored, const std::vector<SampleFile>& deflated,
                 std::string& archive) {
  // 2147483647: with the checks below, each entry's offset and the central directory's start fit
  // their 32-bit fields.
  constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max() / 2;
  std::vector<Packed> entries;
  for (const SampleFile& file : stored) entries.push_back({&file, 0, file.text, 0, 0});
  for (const SampleFile& file : deflated) {
    entries.push_back({&file, 8, std::string(), 0, 0});
    if (!deflateRaw(file.text, entries.back().body)) return false;
  }
  // The end record holds the entry count in 16 bits.
  if (entries.size() > 0xFFFF) return false;

  // From here on a false return leaves a partial archive in the caller's string.
  archive.clear();
  for (Packed& entry : entries) {
    const std::string& data = entry.file->text;
    if (data.size() > limit || entry.file->path.size() > 0xFFFF) return false;
    // The checksum covers the original text, not the deflated body.
    entry.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    // Taken before the signature is added, since the offset must point at the local header's first
    // byte.
    entry.offset = static_cast<std::uint32_t>(archive.size());
    put32(archive, 0x04034b50);
    putEntryFields(archive, entry);
    archive += entry.file->path;
    archive += entry.body;
    if (archive.size() > limit) return false;
  }
  const std::uint32_t centralStart = static_cast<std::uint32_t>(archive.size());
  for (const Packed& entry : entries) {
    put32(archive, 0x02014b50);
    put16(archive, 20);
    putEntryFields(archive, entry);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, 0);
    put32(archive, 0);
    put32(archive, entry.offset);
    archive += entry.file->path;
  }
  const std::uint32_t centralSize = static_cast<std::uint32_t>(archive.size()) - centralStart;
  put32(archive, 0x06054b50);
  put16(archive, 0);
  put16(archive, 0);
  // Written twice: the entries on this disk and the entries in all, the same in a one-part
  // archive.
  put16(archive, static_cast<std::uint32_t>(entries.size()));
  put16(archive, static_cast<std::uint32_t>(entries.size()));
  put32(archive, centralSize);
  put32(archive, centralStart);
  put16(archive, 0);
  return true;
}
