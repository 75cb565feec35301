#pragma once
// The memory under a RamFile, for the archive device's zero-copy entries.

#include <cstdint>

#include "engine/file/ram_file.h"

namespace zip_detail {

inline const std::uint8_t* mappedBytes(const RamFile& file) { return file.data(); }

}  // namespace zip_detail
