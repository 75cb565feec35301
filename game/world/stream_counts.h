#pragma once
// Counts read from mission and saved-game files say how many records
// follow; a damaged or hostile file may claim billions. Before a reader
// allocates or loops, it checks the count against the bytes the stream
// still holds: each record has a known least size (a String at least its
// 4-byte length), so a count whose records cannot fit is refused.

#include <cstdint>

#include "engine/stream/binary_stream.h"

// Whether n records of at least minSize bytes each fit in what the stream
// still holds. Any count fits a stream that cannot tell its size: its
// records are then read one by one until it fails. A failed stream fits
// nothing.
inline bool countFits(BIStream& input, std::uint64_t n, std::int64_t minSize) {
  if (input.failed()) return false;
  const std::int64_t left = input.bytesLeft();
  if (left < 0) return true;
  return minSize <= 0 || n <= static_cast<std::uint64_t>(left / minSize);
}

// Reads a u32 count and checks it as countFits does; sets the fail bit on a
// count that cannot fit.
inline bool readCount(BIStream& input, std::uint32_t& n, std::int64_t minSize) {
  n = 0;
  input >> n;
  if (countFits(input, n, minSize)) return true;
  input.setState(Stream::fail);
  n = 0;
  return false;
}

// The least size of a streamed String: its length word.
constexpr std::int64_t minStringSize = 4;
