#pragma once
// Which named things have been reported: a name looked up again and again
// for the same missing thing (a sequence a sprite lacks, an action no brain
// knows) warns once a name until cleared. OncePerKey does the same for
// other keys, such as numbers that may be anything (an index read from a
// file, negative ones included), which OncePerIndex cannot hold.

#include <algorithm>
#include <vector>

#include "engine/string/string.h"

template <class Key>
class OncePerKey {
 public:
  // True the first time the key is asked for since the last clear.
  bool first(const Key& key) {
    if (std::find(seen_.begin(), seen_.end(), key) != seen_.end()) return false;
    seen_.push_back(key);
    return true;
  }
  void clear() { seen_.clear(); }

 private:
  std::vector<Key> seen_;
};

using OncePerName = OncePerKey<String>;
