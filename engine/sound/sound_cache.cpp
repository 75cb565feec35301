/*
 * Maps each path to one proxy that can load its sound.
 */
#include "engine/sound/sound_cache.h"

SoundCache soundCache;

Object* SoundProxy::load() {
  auto* sound = new Sound;
  if (sound->load(path)) return sound;
  sound->release();
  return nullptr;
}

SoundCache::~SoundCache() {
  for (auto& entry : proxies_) delete entry.second;
  proxies_.clear();
}

Sound* SoundCache::get(const String& path) {
  // One search finds the entry or adds a null one, which a new proxy fills at once.
  auto [it, inserted] = proxies_.try_emplace(std::string(path.text(), path.length()), nullptr);
  if (inserted) it->second = new SoundProxy(path);
  return static_cast<Sound*>(it->second->get(*this));
}
