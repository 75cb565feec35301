// The frame step and the tick: real time becomes fixed ticks of game time,
// every peer reseeds its generator alike before each tick, and the tick
// runs the thinks, the triggers, the periodic jobs, the wind and the
// multiplayer match state in a fixed order.

#include <algorithm>
#include <cmath>

#include "engine/math/matrix3.h"
#include "engine/profile/profile.h"
#include "engine/sound/sound_manager.h"
#include "game/entity/entity.h"
#include "game/world/frame_source.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

// Degrees to radians, as the wind turns.
constexpr float radiansPerDegree = 0.017453292f;
// The real-time action point factor of the settings is used within these.
constexpr float minActionPointFactor = 0.1f;
constexpr float maxActionPointFactor = 5.0f;
constexpr float minWindStrength = 0.5f;
constexpr float maxWindStrength = 1.8f;

// Calls visit on the entity of every entry marked as an actor, in table
// order. The scan keeps the table in registers between calls and reads it
// afresh after each, since a call may grow it.
template <typename Visit>
void forEachActor(const World& world, Visit visit) {
  std::size_t i = 0;
  for (;;) {
    const World::EntityEntry* entries = world.entities.data();
    const std::size_t count = std::min(world.entities.size(), world.entriesInUse);
    while (i < count && entries[i].actor == 0) ++i;
    if (i >= count) return;
    visit(entries[i++].entity);
  }
}

// The first entry from `from` on with a think due, or `count`. Four
// entries are tested at a time without a branch between them: in most
// ticks hardly any entity is due, and the scan is the tick's cost.
std::size_t firstThinkDue(const World::EntityEntry* entries, std::size_t from, std::size_t count, float now,
                          std::int64_t gameNow) {
  std::size_t i = from;
  for (; i + 4 <= count; i += 4) {
    const bool any = entries[i].thinkDue(now, gameNow) | entries[i + 1].thinkDue(now, gameNow) |
                     entries[i + 2].thinkDue(now, gameNow) | entries[i + 3].thinkDue(now, gameNow);
    if (any) break;
  }
  while (i < count && !entries[i].thinkDue(now, gameNow)) ++i;
  return i;
}

Profile& frameProfile() {
  static Profile section("World::frame");
  return section;
}

}  // namespace

void World::reseedRandom() {
  random.setSeed(static_cast<std::uint32_t>(baseSeed) + static_cast<std::uint32_t>(tickCount));
  clearLineOfSight();
}

void World::pause(bool on) {
  if (on) {
    if (++pauseCount == 1) paused = 1;
    return;
  }
  // An unmatched resume must not leave the count below zero, where the next
  // pause would no longer pause.
  if (pauseCount == 0) return;
  if (--pauseCount == 0) paused = 0;
}

void World::frame(std::int64_t now, FrameClient* client, FrameHost* server) {
  // A network game cannot be paused.
  if (paused != 0 && multiplayer == 0) return;
  if (map_.mapReady == 0) return;
  float elapsed = static_cast<float>(now - lastRealTime) * 0.001f;
  // A stall is lost time: the game slows down rather than running a burst
  // of ticks.
  elapsed = std::min(elapsed, maxFrameStep);
  lastRealTime = now;
  if (client == nullptr || client->acceptCommands == 0) return;
  // The host first, so that the frames this peer is about to run exist.
  if (server != nullptr) server->advanceTicks(elapsed);
  if (!client->update()) return;
  // A peer that has fallen behind runs faster until it has caught up.
  const std::int32_t buffered = client->bufferedFrames;
  if (buffered != 0) elapsed *= 1.0f + 0.25f * static_cast<float>(buffered);
  accumulatedTime += static_cast<double>(elapsed);

  {
    ProfileScope profile(frameProfile());
    // The time gathered is rounded to a float as the tick time is, so that
    // the two meet where they would agree exactly: frames of a tick's
    // length run a tick each, at the host's ticks.
    while (tickTime < static_cast<float>(accumulatedTime) && client->update()) {
      reseedRandom();
      client->runFrames();
      tick();
      resetNullEntity();
      ++tickCount;
      const float previous = tickTime;
      // From the count, so that no error accumulates over a long mission.
      tickTime = static_cast<float>(tickCount) * tickLength;
      // The truncation makes a tick 69 or 70 ms of mission time; turn-based
      // combat advances the mission clock per turn instead.
      if (!isTurnBased()) gameTime += static_cast<std::int64_t>((tickTime - previous) * 1000.0f);
    }
  }
  frameCount = nextFrameStamp();
}

void World::tick() {
  if (isTurnBased()) {
    updateTurns();
    if (getTurnTimeLeft() == 0.0f) endTurnOutOfTime();
  }

  // Asked again: combat that has just ended above leaves a tick of real
  // time.
  if (!isTurnBased() && tickCount % actionPointStepTicks == 0) {
    // The factor comes from the host's settings: one that is no number
    // would hold no place in the range and give every actor no number of
    // points.
    const float setting = std::isnan(gameSettings.ctbSpeed) ? 1.0f : gameSettings.ctbSpeed;
    const float factor = std::clamp(setting, minActionPointFactor, maxActionPointFactor);
    const float step = factor * actionPointsPerStep;
    forEachActor(*this, [step](Entity* actor) { actor->regenerateActionPoints(step); });
  }

  // At most one hour a tick: a jump of the clock is caught up an hour a
  // tick.
  if (gameTime >= lastHourlyUpdate + hourMilliseconds) {
    forEachActor(*this, [](Entity* actor) { actor->naturalHealingTick(); });
    lastHourlyUpdate += hourMilliseconds;
  }

  // In table order, the entities with a think due, as their entries
  // mirror the two times, so that the pass reads the table alone and not
  // every entity. Entities made during the pass think in it too: after a
  // call the table (which may have grown and moved) and the clocks are read
  // afresh.
  std::size_t i = 1;
  for (;;) {
    const EntityEntry* entries = entities.data();
    const std::size_t count = std::min(entities.size(), entriesInUse);
    const float now = tickTime;
    const std::int64_t gameNow = gameTime;
    i = firstThinkDue(entries, i, count, now, gameNow);
    if (i >= count) break;
    Entity* entity = entries[i].entity;
    ++i;
    if (entity != nullEntity) entity->updateThinks();
  }
  drainRemovalQueue();

  triggers.update();
  if (tickCount % 300 == 0) recoverAlignment(1);
  if (tickCount % 120 == 0) updateDaylight(gameTime);
  if (static_cast<float>(nextWindChange) < tickTime) changeWind();
  if (multiplayer != 0) updateMatchState();
}

void World::changeWind() {
  // The draws, in this order, are part of the lockstep.
  const float angle = random.range(-30.0f, 30.0f) * radiansPerDegree;
  Matrix3 turn;
  turn.setRotationY(angle);
  wind = turn.transform(normalised(wind));
  windStrength += random.range(-0.3f, 0.3f);
  if (windStrength >= maxWindStrength) windStrength = maxWindStrength;
  if (windStrength <= minWindStrength) windStrength = minWindStrength;
  wind *= windStrength;
  const std::int32_t r = random.draw();
  nextWindChange = static_cast<std::int64_t>(tickTime + static_cast<float>(r % 5));
}

void World::updateMatchState() {
  buildScores();

  const float seconds = getCountdownSeconds();
  if (seconds < static_cast<float>(countdownBeeps) && seconds > 0.0f) {
    --countdownBeeps;
    soundManager.playSound(-1, "sound/guiCountDown.wav", false, 0);
  }

  if (seconds == 0.0f) {
    if (multiplayerHeader.gameMode == 1) {
      for (Player& player : players) player.won = 0;
    } else if (multiplayerHeader.gameMode == 2) {
      for (Team& team : teams) team.objectiveDone = team.role != 1 ? 1 : 0;
    }
    if (worldHandler != nullptr) worldHandler->onMissionEnd();
    return;
  }

  // The survivors: a player with a living member and no team is a side of
  // its own; every team with such a player is one. A team number past the
  // nine teams (a damaged mission, a lobby peer's choice) is no team, as
  // the alignment counts it: left out, a side that lives would let the
  // others win.
  for (Team& team : teams) team.livingPlayers = 0;
  std::int32_t sides = 0;
  for (const Player& player : players) {
    if (!player.hasLivingMember()) continue;
    if (player.team < teamCount) ++teams[player.team].livingPlayers;
    if (player.team == 0 || player.team >= teamCount) ++sides;
  }
  for (int i = 1; i < teamCount; ++i)
    if (teams[static_cast<std::size_t>(i)].livingPlayers > 0) ++sides;
  if (sides > 1) return;

  teams[0].objectiveDone = 0;
  for (int i = 1; i < teamCount; ++i) {
    Team& team = teams[static_cast<std::size_t>(i)];
    team.objectiveDone = team.livingPlayers > 0 ? 1 : 0;
  }
  for (Player& player : players) {
    if (player.hasLivingMember())
      player.won = 1;
    else
      player.won = player.team < teamCount ? teams[player.team].objectiveDone : 0;
  }
  if (worldHandler != nullptr) worldHandler->onMissionEnd();
}
