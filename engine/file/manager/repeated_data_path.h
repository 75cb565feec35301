#pragma once
// FileManager::acceptDataPath for a path that is checked again and again (a
// sound played at every think, shot, door opened or line said): each refused
// path is warned about once, then refused silently. The last few refused
// paths are kept, enough for the names one owner builds (an actor's reload,
// empty click and shot of one weapon; a door's open, shut and destroy); past
// that the oldest is warned about anew. Run time only.

#include <cstddef>
#include <vector>

#include "engine/string/string.h"

class RepeatedDataPath {
 public:
  bool accept(const String& path, const char* what, const char* owner = nullptr);

 private:
  static constexpr std::size_t kept = 8;
  std::vector<String> refused_;
};
