// The sample mission's decoration in the running game: the wind loop by
// the yard is registered with the sound manager, the bird call plays a
// second after the start and again later, leaves drift from their spawner
// along the wind, the windmill turns, and the door switch makes the sparks
// fly (their effect, with their crackle) when a member throws it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/event/event_manager.h"
#include "engine/event/input_events.h"
#include "engine/event/keys.h"
#include "game/entity/unusable/ambient.h"
#include "game/entity/unusable/effect_spawn.h"
#include "game/entity/unusable/periphery.h"
#include "game/entity/unusable/scenary.h"
#include "game/entity/unusable/unusable.h"
#include "game/entity/usable/switch.h"
#include "game/net/client.h"
#include "game/world/world.h"
#include "tests/game/net/loop_application.h"
#include "tests/game/world/world_scope.h"
#include "tests/support/report_capture.h"
#include "tests/tools/keztool/sample_run.h"
#include "tests/tools/keztool/sample_tree.h"

namespace {

using namespace net_test;

// The names the decoration asked the sound manager to play.
class DecorSoundLog : public periphery::SoundPort {
 public:
  // Whatever setSoundPort returns is kept in saved_ and handed back by the destructor, so the
  // replacement lasts just as long as this object. It must therefore be built before the mission
  // runs.
  DecorSoundLog() : saved_(periphery::setSoundPort(this)) {}
  ~DecorSoundLog() override { periphery::setSoundPort(saved_); }
  void play3D(std::int32_t channel, const String& name, const Vec3& at, float nearDistance, float farDistance,
              bool loop, std::int32_t type) override {
    // The whole call becomes one string, so a test can compare it exactly: a looping wind.wav of
    // type 5 with distances 2 and 12 ends in "wind.wav loop 5 2-12". The casts drop fractions, so
    // 2.9 would also read as 2.
    played.push_back(std::string(name.text()) + (loop ? " loop" : "") + " " + std::to_string(type) + " " +
                     std::to_string(static_cast<int>(nearDistance)) + "-" +
                     std::to_string(static_cast<int>(farDistance)));
    // The qualified name calls the base class version; an unqualified call would come back to this
    // override without end.
    SoundPort::play3D(channel, name, at, nearDistance, farDistance, loop, type);
  }
  void play(std::int32_t channel, const String& name, bool loop, std::int32_t type) override {
    played.push_back(std::string(name.text()) + " 2d");
    SoundPort::play(channel, name, loop, type);
  }
  std::vector<std::string> played;

 private:
  periphery::SoundPort* saved_;
};

// What the script saw during the run. The defaults are values that fail the test, so a step that
// never happened cannot pass unnoticed.
struct DecorRun {
  bool ambientOn = false;
  std::int32_t leavesAlive = 0;
  float leafDrift = 0.0f;
  std::int32_t windmillFrames = 0;
  // With -1 every bit is set, BadReachRange included, so the flag check fails if the switch was
  // never thrown.
  std::int32_t switchFlags = -1;
  bool sparksEffect = false;
  bool sparksLight = false;
};

int countOf(const std::vector<std::string>& log, const std::string& line) {
  int n = 0;
  for (const std::string& s : log) n += s == line ? 1 : 0;
  return n;
}

DecorRun playSampleDecor() {
  DecorRun run;
  bool escaped = false;
  // Lives outside the script because it gathers distinct frames over many calls.
  std::vector<std::uint16_t> windmillSeen;
  sample_run::playSampleMission(9, [&](LoopApplication& app, Client& client) {
    app.script = [&] {
      Player* local = sample_run::commandingPlayer(client);
      if (local == nullptr || escaped) return;
      World* world = theWorld;
      const std::int32_t tick = world->tickCount;
      // Entities are looked up afresh on each call, so no raw pointer is carried from one tick to
      // the next.
      std::vector<EntityHandle> all;
      world->getAllEntities(all);
      Switch* lever = nullptr;
      EffectSpawn* sparks = nullptr;
      ScenarySpawn* leaves = nullptr;
      std::int32_t alive = 0;
      for (EntityHandle& handle : all) {
        Entity* e = handle.get();
        if (auto* a = dynamic_cast<Ambient*>(e)) run.ambientOn = a->isActivated();
        if (auto* s = dynamic_cast<Switch*>(e); s != nullptr && s->getTagName() == "sample_door") lever = s;
        if (auto* s = dynamic_cast<EffectSpawn*>(e)) sparks = s;
        if (auto* s = dynamic_cast<ScenarySpawn*>(e)) leaves = s;
        // A leaf counts only if the spawner came earlier in the list, since leaves is still null
        // until then. Leaves being destroyed are left out.
        if (auto* m = dynamic_cast<ScenaryMove*>(e); m != nullptr && m->destroying == 0 && leaves != nullptr) {
          ++alive;
          // The largest distance of the whole run is kept, so a leaf that has since vanished still
          // counts.
          run.leafDrift = std::max(run.leafDrift, length(m->position - leaves->position));
        }
        if (auto* s = dynamic_cast<Scenary*>(e)) {
          if (std::find(windmillSeen.begin(), windmillSeen.end(), s->animationFrame) == windmillSeen.end())
            windmillSeen.push_back(s->animationFrame);
        }
      }
      // Overwritten on each pass, so the test sees the count from the last one.
      run.leavesAlive = alive;
      // A member throws the door switch.
      if (tick == 60 && lever != nullptr) {
        Entity* first = local->squad.front().get();
        // One unit from the switch, to be within reach when use is called below.
        first->position = lever->position + Vec3{0.0f, 0.0f, 1.0f};
        first->updateMapPosition();
        run.switchFlags = lever->use(first->handle, EntityHandle()).flags;
      }
      // The flags are only ever set, never cleared, so an effect that has ended before the run
      // stops is still remembered.
      if (tick > 60 && sparks != nullptr && sparks->effect.isValid()) {
        Entity* effect = sparks->effect.get();
        if (dynamic_cast<Unusable*>(effect) != nullptr) run.sparksEffect = true;
        // Anything else attached to the effect is taken as its light.
        for (EntityHandle& handle : all)
          if (handle.get()->attached == sparks->effect && handle.get() != effect) run.sparksLight = true;
      }
      if (tick >= 330) {
        // Set before the key is posted, so later calls return early and Escape is posted only
        // once.
        escaped = true;
        eventManager.postEvent(KeyPressEvent(0, 0, keyEscape, 0));
      }
    };
  });
  run.windmillFrames = static_cast<std::int32_t>(windmillSeen.size());
  return run;
}

TEST(SampleDecor, TheMissionsSoundsLeavesWindmillAndSparksWorkInTheRunningGame) {
  SampleTree tree;
  if (!tree.make()) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  ReportCapture warnings;
  DecorSoundLog sounds;
  FixedWallClock clock(4242u);
  const DecorRun run = playSampleDecor();

  EXPECT_TRUE(run.ambientOn);
  EXPECT_EQ(countOf(sounds.played, "sound/ambient/wind.wav loop 5 2-12"), 1);
  // A second after the start, then every 8 to 20 seconds: in 23 seconds
  // two or three calls.
  const int birds = countOf(sounds.played, "sound/ambient/bird.wav 5 30-30");
  // Calls at seconds 1, 9 and 17 are the quickest case, as the next would fall at 25; calls at 1
  // and 21 are the slowest.
  EXPECT_GE(birds, 2);
  EXPECT_LE(birds, 3);
  EXPECT_GT(run.leavesAlive, 0);
  EXPECT_GT(run.leafDrift, 2.0f);
  EXPECT_GE(run.windmillFrames, 4);
  EXPECT_EQ(run.switchFlags & ActionResult::BadReachRange, 0);
  EXPECT_TRUE(run.sparksEffect);
  EXPECT_TRUE(run.sparksLight);
  EXPECT_GE(countOf(sounds.played, "sound/sparks.wav 2d"), 1);
  EXPECT_EQ(warnings.countContaining("No step size"), 0u);
  EXPECT_EQ(warnings.countContaining("refused"), 0u);
  EXPECT_EQ(warnings.countContaining("Scenary"), 0u);
  EXPECT_EQ(warnings.countContaining("Ambient"), 0u);
  EXPECT_EQ(warnings.countContaining("EffectSpawn"), 0u);
}

}  // namespace
