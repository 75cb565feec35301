#pragma once
// The sound cache: each sound file is read once and shared by path, and the
// loaded files are kept within a memory budget (their file sizes); the least
// recently fetched are dropped first and read again when asked for.

#include <cstdint>
#include <map>
#include <string>

#include "engine/cache/proxy_cache.h"
#include "engine/sound/sound.h"
#include "engine/string/string.h"

class SoundProxy : public Proxy {
 public:
  explicit SoundProxy(const String& soundPath) : path(soundPath) {}

  // A new Sound loaded from the path, or null.
  Object* load() override;

  String path;
};

class SoundCache : public ProxyCache {
 public:
  static constexpr std::uint32_t defaultBudget = 10 * 1024 * 1024;

  explicit SoundCache(std::uint32_t budget = defaultBudget) : ProxyCache(budget) {}
  // Deletes every proxy (each lets go of its sound), then the list goes.
  ~SoundCache() override;

  String className() const override { return "SoundCache"; }

  // The sound of the path with one reference for the caller, or null when
  // the file cannot be read. A path once asked for keeps its proxy, loaded
  // or not, until the cache is destroyed.
  Sound* get(const String& path);

  // The number of paths ever asked for.
  std::size_t pathCount() const { return proxies_.size(); }

 private:
  // Keyed by the path's bytes: the order only needs to be consistent.
  std::map<std::string, Proxy*> proxies_;
};

// The one sound cache of the program, beside the sound manager.
extern SoundCache soundCache;
