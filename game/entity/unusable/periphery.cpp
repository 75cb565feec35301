/*
 * Stands between entities and the World, the file manager and the sound manager. The World readers
 * give a fallback while theWorld is null, so callers need no check of their own. Sound calls go
 * through the port sounds() picks: the one set by setSoundPort, or else the default, which
 * forwards to soundManager.
 */
#include "game/entity/unusable/periphery.h"

#include "engine/file/manager/file_manager.h"
#include "engine/sound/sound_manager.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace periphery {

namespace {

SoundPort peripheryManagerPort;
SoundPort* peripheryPortInUse = nullptr;

}  // namespace

float worldTime() { return theWorld != nullptr ? theWorld->tickTime : 0.0f; }

Random& worldGenerator() {
  // Static, so draws made without a World continue one sequence instead of starting over at each
  // call.
  static Random spare;
  return theWorld != nullptr ? theWorld->random : spare;
}

Vec3 worldWind() { return theWorld != nullptr ? theWorld->wind : Vec3{}; }

bool acceptDataName(const Entity& entity, const char* field, const String& name) {
  // An empty name passes without reaching FileManager.
  return name.isEmpty() || FileManager::acceptDataPath(name, field, entity.displayName.text());
}

bool RepeatedDataName::accept(const Entity& entity, const char* field, const String& name) {
  return name.isEmpty() || refused_.accept(name, field, entity.displayName.text());
}

void SoundPort::play3D(std::int32_t channel, const String& name, const Vec3& at, float nearDistance,
                       float farDistance, bool loop, std::int32_t type) {
  soundManager.play3DSound(channel, name, at.x, at.y, at.z, 0.0f, 0.0f, 0.0f, nearDistance, farDistance, loop,
                           type);
}

void SoundPort::play(std::int32_t channel, const String& name, bool loop, std::int32_t type) {
  soundManager.playSound(channel, name, loop, type);
}

void SoundPort::stop(std::int32_t channel) { soundManager.stopChannel(channel); }

void SoundPort::release(std::int32_t channel) { soundManager.releaseChannel(channel); }

SoundPort& sounds() { return peripheryPortInUse != nullptr ? *peripheryPortInUse : peripheryManagerPort; }

SoundPort* setSoundPort(SoundPort* port) {
  // Null stands for the default port, both as argument and as result, so handing the result back
  // restores the earlier state. The port is not owned here and must outlive its use.
  SoundPort* old = peripheryPortInUse;
  peripheryPortInUse = port;
  return old;
}

}  // namespace periphery
