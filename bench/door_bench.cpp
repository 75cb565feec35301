// The sensor doors' look: 50 sensor doors, each finding the nearest of 40
// squad members (two players of 20) and deciding to open or close.
// - BM_DoorSensors: Door::updateSensor of every door (the player search,
//   the gap less both boxes, the open or close).
// The reference is a plain loop over a std::vector of the members' handles
// computing the same 50 × 40 squared gaps, with the same resolutions and
// filters (on the map, alive), and keeping each door's nearest. "us" is our time per
// pass over the 50 doors, "ratio" ours over the reference; the goal is at
// most 5.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/reference_ratio.h"
#include "game/entity/usable/door.h"
#include "game/world/world.h"

namespace {

constexpr int doorCount = 50;
constexpr int memberCount = 40;

class SensorBenchMember : public Entity {
 public:
  bool isActor() override { return true; }
  bool isAlive() override { return true; }
  bool isOnMap() override { return true; }
};

struct DoorBench {
  DoorBench() {
    theWorld = &world;
    world.players.resize(3);
    for (int i = 0; i < memberCount; ++i) {
      auto* member = new SensorBenchMember;
      world.allocateEntity(member);
      member->initDefaults();
      member->position = Vec3{static_cast<float>(i % 8) * 9.0f, 0.0f, static_cast<float>(i / 8) * 11.0f};
      members.push_back(member);
      handles.push_back(member->handle);
      world.players[static_cast<std::size_t>(1 + i % 2)].squad.push_back(member->handle);
    }
    for (int i = 0; i < doorCount; ++i) {
      auto* door = static_cast<Door*>(Door::classType.create(true));
      door->sensorOpen = true;
      door->position =
          Vec3{4.0f + static_cast<float>(i % 10) * 7.0f, 0.0f, 5.0f + static_cast<float>(i / 10) * 12.0f};
      door->postLoad();
      doors.push_back(door);
    }
    world.tickTime = 100.0f;
  }
  ~DoorBench() {
    for (auto& player : world.players) player.squad.clear();
    for (Door* door : doors) door->destroy();
    for (SensorBenchMember* member : members) member->destroy();
    world.drainRemovalQueue();
  }
  DoorBench(const DoorBench&) = delete;
  DoorBench& operator=(const DoorBench&) = delete;

  World world;
  std::vector<SensorBenchMember*> members;
  std::vector<EntityHandle> handles;
  std::vector<Door*> doors;
};

DoorBench& bench() {
  static DoorBench b;
  return b;
}

std::int64_t ourSensors(DoorBench& b) {
  std::int64_t open = 0;
  for (Door* door : b.doors) {
    door->nextSensorCheck = 0.0f;
    door->updateSensor();
    open += door->isOpen() ? 1 : 0;
  }
  return open;
}

std::int64_t plainGaps(DoorBench& b) {
  std::int64_t near = 0;
  for (Door* door : b.doors) {
    float best = 3.4e38f;
    for (EntityHandle handle : b.handles) {
      Entity* member = handle.get();
      if (!member->isOnMap() || !member->isAlive()) continue;
      const Vec3 d = member->position - door->position;
      const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
      if (squared < best) best = squared;
    }
    near += best < door->sensorRange * door->sensorRange ? 1 : 0;
  }
  return near;
}

void BM_DoorSensors(benchmark::State& state) {
  DoorBench& b = bench();
  bench_ratio::compareToReference(
      state, 200, 5.0, [&b](int) { return ourSensors(b); }, [&b](int) { return plainGaps(b); });
}
BENCHMARK(BM_DoorSensors)->Unit(benchmark::kMillisecond);

}  // namespace
