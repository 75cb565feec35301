#pragma once
// A sound port that records what the map's decoration and effects asked of
// the sound manager, one line a call, in place of the manager's port while
// it lives.

#include <string>
#include <vector>

#include "game/entity/unusable/periphery.h"

class RecordingSounds : public periphery::SoundPort {
 public:
  RecordingSounds() : saved_(periphery::setSoundPort(this)) {}
  ~RecordingSounds() override { periphery::setSoundPort(saved_); }
  void play3D(std::int32_t channel, const String& name, const Vec3& at, float nearDistance, float farDistance,
              bool loop, std::int32_t type) override {
    calls.push_back("3d " + std::to_string(channel) + " " + name.text() + " " + std::to_string(at.x) + " " +
                    std::to_string(nearDistance) + " " + std::to_string(farDistance) + " " +
                    std::to_string(loop) + " " + std::to_string(type));
  }
  void play(std::int32_t channel, const String& name, bool loop, std::int32_t type) override {
    calls.push_back("2d " + std::to_string(channel) + " [" + name.text() + "] " + std::to_string(loop) + " " +
                    std::to_string(type));
  }
  void stop(std::int32_t channel) override { calls.push_back("stop " + std::to_string(channel)); }
  void release(std::int32_t channel) override { calls.push_back("release " + std::to_string(channel)); }
  std::vector<std::string> calls;

 private:
  periphery::SoundPort* saved_;
};
