#pragma once
// An actor that records the sounds it would play (file, channel, sound
// type) and the volumes it sets on its channel, instead of handing them to
// the sound manager; whether its channel plays is the test's answer.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/entity/actor_fixture.h"

namespace actor_sound_test {

struct PlayedSound {
  std::int32_t channel;
  std::string path;
  std::int32_t type;
  bool operator==(const PlayedSound&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PlayedSound& sound) {
  return out << sound.path << " on " << sound.channel << " (" << sound.type << ")";
}

class ListeningActor : public actor_test::TestActor {
 public:
  static ListeningActor& make(actor_test::ActorWorld& w, const Vec3& at = Vec3{10.0f, 0.0f, 10.0f}) {
    auto& made = *static_cast<ListeningActor*>(finishCreate(new ListeningActor, true));
    made.playerIndex = 1;
    made.position = at;
    made.setSprite(String());
    made.updateMapPosition();
    actor_test::ActorWorld::setMaximum(made, Derived::maxActionPoints, 10);
    actor_test::ActorWorld::setMaximum(made, Derived::maxHitPoints, 30);
    made.status.hitPoints = 30;
    made.status.actionPoints = 10.0f;
    (void)w;
    return made;
  }
  void playPositionedSound(std::int32_t channel, const String& path, std::int32_t type) override {
    played.push_back(PlayedSound{channel, path.text(), type});
  }
  bool isSoundChannelPlaying() override { return channelPlays; }
  void setSoundChannelVolume(std::int32_t volume) override { volumes.push_back(volume); }

  std::vector<PlayedSound> played;
  std::vector<std::int32_t> volumes;
  bool channelPlays = true;
};

}  // namespace actor_sound_test
