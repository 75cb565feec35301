#pragma once
// Read-only mappings of whole files.

#include <cstddef>
#include <cstdint>

namespace plat {

struct Mapping {
  void* address = nullptr;
  std::size_t length = 0;
};

// Where a mapping failed: the file could not be sized or is empty or too
// large (the mapping object), or the view could not be made.
enum MapStep : int { mapStepNone = 0, mapStepObject = 1, mapStepView = 2 };

// Maps the whole file of the descriptor for reading. On success data and size
// describe the bytes and mapping holds what unmap needs; the descriptor stays
// the caller's. On failure failedStep tells which step failed. A file of 0
// bytes, or of 2 GiB or more, cannot be mapped. A mapped file that another
// process shortens under the mapping faults on access to the lost pages.
bool mapReadOnly(int fd, const std::uint8_t*& data, std::int32_t& size, Mapping& mapping, int& failedStep);
void unmap(Mapping& mapping);

}  // namespace plat
