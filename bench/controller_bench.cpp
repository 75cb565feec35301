// The squad Controller's questions over a full memory: 20 members, 30
// remembered events (a third of them "seeCorpse", the rest the hostile
// kinds), "Communicate" 10.
// - BM_ControllerSpread: one event remembered and handed to every member's
//   brain (Controller::rememberEvent: the append, the pruning, the
//   members' sleep test and the brain's notifyEvent).
// - BM_ControllerAlert: hasAlertedMember (the newest hostile event about a
//   living subject, against the alert window).
// - BM_ControllerCorpse: pickCorpse (the remembered corpses, the nearest to
//   the member).
// The reference of each is a plain loop over a std::vector of the same
// events doing the same filters, distance tests and calls. "us" is our time
// per call, "ratio" ours over the reference; the goal is at most 5.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/reference_ratio.h"
#include "game/core/game_data.h"
#include "game/entity/ai/controller.h"
#include "game/world/world.h"

namespace {

constexpr int memberCount = 20;

class BenchBrain : public Entity {
 public:
  bool isSleeping() override { return false; }
  void notifyEvent(const GameEvent& event) override { heard += event.index + 1; }
  std::int64_t heard = 0;
};

class BenchMember : public Entity {
 public:
  bool isActor() override { return true; }
  bool isAlive() override { return alive; }
  bool isSleeping() override { return attached.get()->isSleeping(); }
  bool alive = true;
};

struct Bench {
  Bench() {
    theWorld = &world;
    gameData.events = {"seeTarget", "seeCorpse", "tookDamage", "hearCombat"};
    world.players.resize(2);
    world.players[1].setTypeAI();
    controller = static_cast<Controller*>(world.players[1].controller.get());
    for (int i = 0; i < memberCount; ++i) {
      auto* member = new BenchMember;
      world.allocateEntity(member);
      member->initDefaults();
      member->position = Vec3{static_cast<float>(i), 0, static_cast<float>(i % 5)};
      auto* brain = new BenchBrain;
      world.allocateEntity(brain);
      brain->initDefaults();
      member->attached = brain->handle;
      brain->attached = member->handle;
      members.push_back(member);
      brains.push_back(brain);
      world.players[1].squad.push_back(member->handle);
    }
    world.gameTime = 100000;
    for (int i = 0; i < 30; ++i) events.push_back(eventNumber(i));
    controller->events = events;
    // Every hostile subject is dead, so the alert test walks the memory.
    for (BenchMember* m : members) m->alive = false;
  }

  ~Bench() {
    world.players[1].squad.clear();
    for (BenchMember* m : members) m->destroy();
    for (BenchBrain* brain : brains) brain->destroy();
    world.drainRemovalQueue();
  }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  GameEvent eventNumber(int i) {
    static const char* const names[3] = {"seeCorpse", "tookDamage", "hearCombat"};
    GameEvent e;
    e.name = names[i % 3];
    e.index = gameData.getEventIndex(e.name);
    e.source = members[static_cast<std::size_t>(i % memberCount)]->handle;
    e.subject = members[static_cast<std::size_t>((i * 7) % memberCount)]->handle;
    e.time = world.gameTime - 1000 + i;
    return e;
  }

  World world;
  Controller* controller = nullptr;
  std::vector<BenchMember*> members;
  std::vector<BenchBrain*> brains;
  std::vector<GameEvent> events;
};

Bench& bench() {
  static Bench b;
  return b;
}

// The references.
void plainSpread(Bench& b, std::vector<GameEvent>& memory, const GameEvent& e) {
  memory.push_back(e);
  while (memory.size() > 30 || memory.front().time < b.world.gameTime - 120000) memory.erase(memory.begin());
  const GameEvent& newest = memory.back();
  for (BenchMember* m : b.members) {
    Entity* brain = m->attached.get();
    if (brain->isSleeping() && !(m->handle == newest.source)) continue;
    brain->notifyEvent(newest);
  }
}

bool plainAlert(Bench& b, const std::vector<GameEvent>& memory) {
  for (auto it = memory.rbegin(); it != memory.rend(); ++it) {
    if (!(it->name == "tookDamage" || it->name == "seeTarget" || it->name == "hearCombat")) continue;
    EntityHandle subject = it->subject;
    if (!subject.get()->isAlive()) continue;
    return b.world.gameTime - it->time <= 30000;
  }
  return true;
}

EntityHandle plainCorpse(const std::vector<GameEvent>& memory, const Vec3& at, std::int32_t index) {
  EntityHandle best;
  float bestDistance = 0;
  bool any = false;
  for (const GameEvent& e : memory) {
    if (e.index != index) continue;
    EntityHandle subject = e.subject;
    const Vec3 d = subject.get()->position - at;
    const float squared = dot(d, d);
    if (!any || squared < bestDistance) {
      best = e.subject;
      bestDistance = squared;
      any = true;
    }
  }
  return best;
}

template <typename Ours, typename Reference>
void measure(benchmark::State& state, Ours ours, Reference reference) {
  bench_ratio::compareToReference(state, 1000, 5.0, ours, reference);
}

void BM_ControllerSpread(benchmark::State& state) {
  Bench& b = bench();
  std::vector<GameEvent> memory = b.events;
  measure(
      state,
      [&](int i) {
        const GameEvent e = b.eventNumber(i % 30);
        b.controller->rememberEvent(e, e.source, e.subject);
        return b.brains[0]->heard;
      },
      [&](int i) {
        plainSpread(b, memory, b.eventNumber(i % 30));
        return b.brains[0]->heard;
      });
}
BENCHMARK(BM_ControllerSpread)->Unit(benchmark::kMillisecond);

void BM_ControllerAlert(benchmark::State& state) {
  Bench& b = bench();
  b.controller->events = b.events;
  measure(
      state, [&](int) { return static_cast<std::int64_t>(b.controller->hasAlertedMember()); },
      [&](int) { return static_cast<std::int64_t>(plainAlert(b, b.events)); });
}
BENCHMARK(BM_ControllerAlert)->Unit(benchmark::kMillisecond);

void BM_ControllerCorpse(benchmark::State& state) {
  Bench& b = bench();
  b.controller->events = b.events;
  const std::int32_t index = gameData.getEventIndex("seeCorpse");
  measure(
      state,
      [&](int i) {
        return static_cast<std::int64_t>(
            b.controller->pickCorpse(b.members[i % memberCount]->handle, "").index);
      },
      [&](int i) {
        return static_cast<std::int64_t>(
            plainCorpse(b.events, b.members[static_cast<std::size_t>(i % memberCount)]->position, index)
                .index);
      });
}
BENCHMARK(BM_ControllerCorpse)->Unit(benchmark::kMillisecond);

}  // namespace
