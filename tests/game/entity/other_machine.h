#pragma once
// Another peer's machine, for the tests that play one game twice and
// compare: what differs between machines, none of it game state, and the
// frames such a machine runs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/map/map_manager.h"
#include "game/world/frame_source.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "tests/support/map_view.h"

namespace other_machine {

struct Machine {
  // Real time between frames: 70 runs one tick a frame, 100 one or two.
  std::int64_t frameMilliseconds = 70;
  // The local player's view of the map is prepared and drawn after every
  // frame, as the game screen does.
  bool drawsView = false;
  // Memory taken and given back before the World is made, and some kept,
  // so that the World's objects lie at other addresses.
  bool otherMemory = false;
  // The player who sits at this machine: the view drawn is that player's,
  // its squad the viewers of the fog of war.
  std::int32_t localPlayer = 1;
  // The size of the window the view is drawn in.
  std::int32_t viewWidth = 800;
  std::int32_t viewHeight = 600;
};

// The machines a game is played on again: frames of 100 ms run one tick or
// two; the view is drawn after each; the World's objects lie at other
// addresses; another player sits there, with a window of another size.
inline constexpr Machine others[] = {{100, false, false},
                                     {70, true, false},
                                     {70, false, true},
                                     {100, true, true},
                                     {70, true, false, 2},
                                     {100, true, true, 2, 1280, 960},
                                     {70, true, false, 1, 320, 240}};

// The machine in words, for the trace of a test that plays on it.
inline std::string describe(const Machine& machine) {
  return std::to_string(machine.frameMilliseconds) + " ms frames, drawn " +
         std::to_string(machine.drawsView) + ", other memory " + std::to_string(machine.otherMemory) +
         ", player " + std::to_string(machine.localPlayer) + " at a " + std::to_string(machine.viewWidth) +
         " x " + std::to_string(machine.viewHeight) + " window";
}

// Made before the World: on a machine with other memory, blocks taken and
// given back, some kept while this lives.
class Memory {
 public:
  explicit Memory(const Machine& machine) {
    if (!machine.otherMemory) return;
    for (std::size_t i = 0; i < 600; ++i) {
      auto block = std::make_unique<char[]>(16 + (i * 37) % 700);
      if (i % 3 == 0) kept_.push_back(std::move(block));
    }
  }

 private:
  std::vector<std::unique_ptr<char[]>> kept_;
};

// Runs the World's frames until lastTick as the machine does, the last
// ticks in frames that run at most one; where it draws, the local player's
// view (centred where the map's projection is, in the machine's window) is
// prepared and drawn into render after every frame.
inline void playUntil(World& world, const Machine& machine, map_view::RecordingRender& render, std::int64_t& now,
                      FrameClient* frames, std::int32_t lastTick) {
  MapManager& map = world.mapManager();
  if (machine.drawsView) {
    render.setViewCentred(Rect(0, 0, machine.viewWidth, machine.viewHeight));
    map.setRender(&render);
  }
  while (world.tickCount < lastTick) {
    now += lastTick - world.tickCount >= 2 ? machine.frameMilliseconds : 1;
    world.frame(now, frames, nullptr);
    if (!machine.drawsView) continue;
    Player& local = world.players[static_cast<std::size_t>(machine.localPlayer)];
    std::vector<MapEntity*> viewers;
    for (EntityHandle member : local.squad) viewers.push_back(member.get());
    map.preRender(&render, &local, world.tickCount, &world, viewers, nullptr);
    map.render(&render, nullptr);
    render.log.clear();
  }
}

}  // namespace other_machine
