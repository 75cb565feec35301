#pragma once
// The World's entities by tag name: scripts find the doors, switches and
// characters a mission names through it. Tags are compared exactly, byte
// for byte: the order must not depend on the String comparison's global
// case switch, which a caller may lower while the map holds entries. Pairs
// with equal tags keep the order in which they were added.

#include <map>
#include <vector>

#include "engine/string/string.h"
#include "game/world/entity_handle.h"

class TagMap {
 public:
  // Adds the pair; an empty tag is not stored.
  void add(const String& tag, EntityHandle handle);
  // Removes every pair of that tag whose handle has the same serial and
  // index; an empty tag, or no such pair, changes nothing.
  void remove(const String& tag, EntityHandle handle);
  // Empties out, then appends the handles of every pair with that tag in
  // the order they were added, as stored (callers resolve them).
  void findAll(const String& tag, std::vector<EntityHandle>& out) const;

  std::size_t size() const { return pairs_.size(); }
  void clear() { pairs_.clear(); }

 private:
  struct TagOrder {
    bool operator()(const String& a, const String& b) const;
  };
  std::multimap<String, EntityHandle, TagOrder> pairs_;
};
