#pragma once
// The mission of the cross-process games and their playback: two players
// with three marchers each that keep their owners.

#include <cstdint>
#include <string>

#include "engine/file/string_file.h"
#include "engine/gui/status.h"
#include "engine/stream/binary_stream.h"
#include "tests/game/net/marcher.h"
#include "tools/keztool/sample_replay.h"

namespace net_test {

inline constexpr const char* missionPath = "missions/peers.mission";
inline constexpr int marchersEach = 3;

// A marcher that keeps its owner in the mission file, so that each player
// has living members of its own: the match stays undecided while it runs.
class OwnedMarcher : public Marcher {
 public:
  class Type : public Marcher::Type {
   public:
    Entity* create(bool addToWorld) const override {
      auto* entity = new OwnedMarcher;
      if (addToWorld && theWorld != nullptr) theWorld->allocateEntity(entity);
      entity->initDefaults();
      return entity;
    }
    String getName() const override { return "OwnedMarcher"; }
  };
  static inline Type classType;

  OwnedMarcher() { className = "OwnedMarcher"; }
  ClassType& getClassType() override { return classType; }
  void stream(EntityStream& stream) override {
    Entity::stream(stream);
    Marcher::stream(stream);
  }
};

inline const std::int32_t ownedMarcherClassNumber = registerClassType(&OwnedMarcher::classType);

// The mission: three marchers for each of the two players and one of the
// scenery, on the World's empty map.
inline bool writePeerMission() {
  World* saved = theWorld;
  bool written = false;
  {
    World world;
    theWorld = &world;
    world.mapManager().setBounds(MapBox{0, 0, 0, 256, 64, 256});
    world.mapManager().buildGrid();
    for (int player = 1; player <= 2; ++player)
      for (int i = 0; i < marchersEach; ++i) {
        Entity* marcher = OwnedMarcher::classType.create(true);
        marcher->playerIndex = player;
        marcher->position = Vec3{10.0f + static_cast<float>(i), 0.0f, 10.0f * static_cast<float>(player)};
      }
    OwnedMarcher::classType.create(true)->playerIndex = 0;
    written = world.writeMission(missionPath, nullptr, false, nullptr);
    world.clear();
  }
  theWorld = saved;
  return written;
}

}  // namespace net_test
