#pragma once
// What the map's decoration classes share (the ambient sounds, the effect
// spawner, the scenery and its drifting movers): the World's clock and
// generator, the check that a name taken from a mission stays inside the
// data folders, and the sound port through which they reach the sound
// manager. A test replaces the port to hear the exact calls in order.

#include <cstdint>

#include "engine/file/manager/repeated_data_path.h"
#include "engine/math/random.h"
#include "engine/math/vec3.h"
#include "engine/string/string.h"

class Entity;

namespace periphery {

// The World's tick time in seconds; 0 without a World.
float worldTime();
// The World's generator (a spare one without a World).
Random& worldGenerator();
// The World's wind vector; (0, 0, 0) without a World.
Vec3 worldWind();

// Whether a data name read from a mission may be used: an empty name
// passes (it means nothing to load or play); a name that climbs out of the
// data folders or starts at the root is refused with a warning naming the
// entity and its field.
bool acceptDataName(const Entity& entity, const char* field, const String& name);

// acceptDataName for a name that is used again and again (a sound played
// at every think, sound code or shot): each refused name is warned about
// once, then refused silently (see RepeatedDataPath).
class RepeatedDataName {
 public:
  bool accept(const Entity& entity, const char* field, const String& name);

 private:
  RepeatedDataPath refused_;
};

// The calls the decoration classes make of the sound manager.
class SoundPort {
 public:
  virtual ~SoundPort() = default;
  virtual void play3D(std::int32_t channel, const String& name, const Vec3& at, float nearDistance,
                      float farDistance, bool loop, std::int32_t type);
  virtual void play(std::int32_t channel, const String& name, bool loop, std::int32_t type);
  virtual void stop(std::int32_t channel);
  virtual void release(std::int32_t channel);
};

// The port in use: the sound manager's unless a test set another.
SoundPort& sounds();
// Replaces the port (null puts the sound manager's back); answers the old.
SoundPort* setSoundPort(SoundPort* port);

}  // namespace periphery
