#pragma once
// Which named things have been reported: a name looked up again and again
// for the same missing thing (a sequence a sprite lacks, an action no brain
// knows) warns once a name until cleared.

#include <algorithm>
#include <vector>

#include "engine/string/string.h"

class OncePerName {
 public:
  // True the first time the name is asked for since the last clear.
  bool first(const String& name) {
    if (std::find(seen_.begin(), seen_.end(), name) != seen_.end()) return false;
    seen_.push_back(name);
    return true;
  }
  void clear() { seen_.clear(); }

 private:
  std::vector<String> seen_;
};
