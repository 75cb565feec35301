#pragma once
// The memory under a RamFile, for the archive device's zero-copy entries.

#include <cstdint>

#include "engine/file/ram_file.h"

namespace zip_detail {

// RamFile keeps its block protected; forming a pointer to the member through
// a derived class is the one access the language grants outside the class.
struct RamFileBytes : RamFile {
  static const std::uint8_t* of(const RamFile& file) { return file.*(&RamFileBytes::data_); }
};

inline const std::uint8_t* mappedBytes(const RamFile& file) { return RamFileBytes::of(file); }

}  // namespace zip_detail
