#pragma once
// A cacheable object of a given size that counts the live ones, so that a
// cache test sees what the cache let go and what callers still hold.

#include <cstdint>

#include "engine/object/object.h"

namespace cache_test {

inline int alive = 0;

class SizedObject : public Object {
 public:
  explicit SizedObject(std::uint32_t bytes) : bytes(bytes) { ++alive; }
  ~SizedObject() override { --alive; }
  std::uint32_t memoryUsage() const override { return bytes; }
  bool isPinned() const override { return pinned; }

  std::uint32_t bytes;
  bool pinned = false;
};

}  // namespace cache_test
