// The saved-state record "<sgd>" of saved games: the clocks, the generator,
// the turn order, the view, the exit grids and the briefs; after it the
// host's clock "<SSG>" when the game ran a local host.
//
//   "<sgd>" 0 "5" 0
//   f32 accumulatedTime  i32 tickCount  i32 frameCount  i32 baseSeed
//   (written as tickTime and tickCount: see writeSavedState)
//   u32 random  f32 tickTime  i64 gameTime  i32 turnMode  u8 earlyCampaign
//   u16 currentTurnGroup  f32 actionPointsPerSecond  f32 actionPointsPerStep
//   i64 lastHourlyUpdate
//   from 3: u32 n, n "CT" turn groups
//   from 2: Vec3 view centre
//   from 4: u8 exit grids
//   from 5: u32 n, n brief titles; u32 m, m × (u32 k, k lines)

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/file/file.h"
#include "engine/sound/sound_manager.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "engine/time/clock.h"
#include "game/world/frame_source.h"
#include "game/world/stream_counts.h"
#include "game/world/world.h"

namespace {

constexpr const char* savedStateTag = "<sgd>";
constexpr std::int32_t savedStateVersion = 5;
constexpr const char* hostClockTag = "<SSG>";
// A "CT" record's least bytes: its header, the initiative and the count.
constexpr std::int64_t minTurnGroupSize = 5 + 4 + 4;

void writeSavedStrings(BOStream& output, const std::vector<String>& strings) {
  output << static_cast<std::uint32_t>(strings.size());
  for (const String& s : strings) output << s;
}

bool readSavedStrings(BIStream& input, std::vector<String>& out) {
  out.clear();
  std::uint32_t n = 0;
  if (!readCount(input, n, minStringSize)) return false;
  for (std::uint32_t i = 0; i < n && !input.failed(); ++i) {
    String s;
    input >> s;
    out.push_back(s);
  }
  return !input.failed();
}

// Whether the clocks are ones a running game has: times that are numbers
// (a tick time below no gathered time stops the ticks for good), counts from
// 0 with years of ticks left before the int range ends, mission times that
// hours can be added to, and the calendar can triple, for ages, and an
// action point step that is a number above nothing (else every actor's
// points become none at the next step, and one below nothing takes points
// at every step: nobody would act again in real time). The next tick must
// be a moment away: a tick only runs once the gathered time passes the tick
// time, which the first tick sets from the count, so either far ahead of
// the gathered time would hold the game still until real time caught up,
// days or ages later. A game that ran stops within a tick of its gathered
// time (the writer stores the tick time for it). A damaged record may hold
// anything. The count's time is reckoned as the ticks and the writer reckon
// it, the count made a float: a long game's counts lie whole ticks apart as
// floats, and the next count's could round up to seconds past the time
// the writer stored from this one, so a game saved at such a count could
// not be loaded again.
bool runnableClocks(float accumulatedTime, std::int32_t tickCount, std::int32_t frameCount, float tickTime,
                    float tickLength, std::int64_t gameTime, std::int64_t lastHourlyUpdate,
                    float pointsPerStep) {
  constexpr std::int32_t mostCount = std::int32_t{1} << 30;
  constexpr std::int64_t mostTime = std::int64_t{1} << 60;
  constexpr double mostWaitSeconds = 1.0;
  const auto countOk = [](std::int32_t count) { return count >= 0 && count <= mostCount; };
  const auto timeOk = [](std::int64_t time) { return time >= -mostTime && time <= mostTime; };
  const auto soon = [accumulatedTime](float time) {
    return static_cast<double>(time) <= static_cast<double>(accumulatedTime) + mostWaitSeconds;
  };
  // Below the start, a think set for a moment from now can fall on 0,
  // which means no think: the entity would never think again.
  return std::isfinite(accumulatedTime) && std::isfinite(tickTime) && tickTime >= World::startTickTime &&
         countOk(tickCount) && countOk(frameCount) && timeOk(gameTime) && timeOk(lastHourlyUpdate) &&
         std::isfinite(pointsPerStep) && pointsPerStep > 0.0f && soon(tickTime) &&
         soon(static_cast<float>(tickCount) * tickLength);
}

// Whether the next record's tag is the given one; the stream is left where
// it was.
bool nextTagIs(BIStream& input, const char* tag) {
  const std::int32_t here = input.tell();
  if (here < 0) return false;
  BinaryHeader header;
  header.read(input);
  const bool same = !input.failed() && header.tag == tag;
  input.clearState();
  input.seek(here);
  return same;
}

}  // namespace

bool World::writeSavedState(BOStream& output, FrameClient* client) {
  BinaryHeader(savedStateTag, savedStateVersion).write(output);
  // Every peer of a game saves the same bytes at the same tick: the real
  // time a peer has gathered towards its next tick and the frames its
  // window ran are its own, not the game's, so the record carries the
  // lockstep clock in their places, the time the ticks have reached and
  // the ticks run. A loaded game goes on from them as from any other
  // values: its next frame adds its time and ticks on, and the frame count
  // only stamps changes made after the load.
  //
  // The ticks reach the count's time: a tick time behind it (a record the
  // reader took, saved again before a tick ran) would stand more than the
  // reader allows behind the count in the gathered time's place, and the
  // game could not be loaded again. The tick time the frame step keeps is
  // the count's time, so the bytes of a game that ran do not change.
  const float reachedTime = std::max(tickTime, static_cast<float>(tickCount) * tickLength);
  const std::int32_t framesRun = tickCount;
  output << reachedTime << tickCount << framesRun << baseSeed << random.seed() << tickTime << gameTime
         << turnMode << earlyCampaign << currentTurnGroup << actionPointsPerSecond << actionPointsPerStep
         << lastHourlyUpdate;
  writeTurnGroups(output);
  const Vec3 centre = map_.projection.centre();
  output << centre.x << centre.y << centre.z << map_.exitGrids;
  writeSavedStrings(output, briefKeys);
  output << static_cast<std::uint32_t>(briefLines.size());
  for (const BriefLines& lines : briefLines) writeSavedStrings(output, lines);

  FrameHost* host = client != nullptr ? client->localHost() : nullptr;
  if (host == nullptr) return false;
  return host->writeClock(output) && !output.failed();
}

bool World::readSavedState(BIStream& input, FrameClient* client) {
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == savedStateTag)) return false;
  std::uint32_t seed = 0;
  float savedTime = 0.0f;
  input >> savedTime >> tickCount >> frameCount >> baseSeed >> seed >> tickTime >> gameTime >> turnMode >>
      earlyCampaign >> currentTurnGroup >> actionPointsPerSecond >> actionPointsPerStep >> lastHourlyUpdate;
  random.setSeed(seed);
  accumulatedTime = savedTime;
  if (!runnableClocks(savedTime, tickCount, frameCount, tickTime, tickLength, gameTime, lastHourlyUpdate,
                      actionPointsPerStep))
    return false;
  // A game runs in real time (0) or in one of the two turn-based modes. Any
  // other mode runs it in real time while kills wait for a combat end that
  // never comes to give their experience.
  if (turnMode < 0 || turnMode > 2) return false;
  // A running game's hourly update lies within an hour of its clock. One
  // far behind (a damaged record) would heal, or under radiation hurt,
  // every character at every tick until it caught up, and one far ahead
  // would hold all healing back as long: either goes to the nearest hour.
  // Both clocks are checked above to lie far inside the range.
  lastHourlyUpdate = std::clamp(lastHourlyUpdate, gameTime - hourMilliseconds, gameTime + hourMilliseconds);
  if (header.version > 2 && !readTurnGroups(input)) return false;
  if (header.version > 1) {
    Vec3 centre;
    input >> centre.x >> centre.y >> centre.z;
    // A centre that is no place leaves the view and the listener nowhere.
    if (!isFinite(centre)) return false;
    map_.projection.setCentre(centre);
    soundManager.setListenerPosition(centre.x, centre.y, centre.z);
  }
  if (header.version > 3) input >> map_.exitGrids;
  if (header.version > 4) {
    if (!readSavedStrings(input, briefKeys)) return false;
    std::uint32_t m = 0;
    if (!readCount(input, m, minStringSize)) return false;
    // Titles and their lines go side by side.
    if (m != briefKeys.size()) return false;
    briefLines.assign(m, BriefLines());
    for (BriefLines& lines : briefLines)
      if (!readSavedStrings(input, lines)) return false;
  }
  if (input.failed() || client == nullptr) return false;
  lastRealTime = static_cast<std::int64_t>(millisecondClock());
  FrameHost* host = client->localHost();
  if (host == nullptr) return false;
  // A game saved without a local host has no clock record: the entities
  // follow directly, and the frames resume at the World's tick. The host's
  // own clock would send them at its ticks 1, 5, 9 and so on, which the
  // World, already past them, would wait for in vain.
  //
  // The World never passes the frame it waits for. One saved past its
  // host's next frame (a damaged record) would wait for a frame of its own
  // tick, which the host, sending every fourth tick from its next, might
  // never send: its frames resume at its tick too.
  if (nextTagIs(input, hostClockTag)) {
    const std::int32_t next = host->readClock(input);
    if (next == 0) return false;
    if (next >= tickCount) {
      client->resumeFrames(next);
      return !input.failed();
    }
  }
  const std::int32_t next = std::max(tickCount, 1);
  host->resumeClock(next);
  client->resumeFrames(next);
  return !input.failed();
}

void World::writeTurnGroups(BOStream& output) const {
  output << static_cast<std::uint32_t>(turnGroups.size());
  for (const TurnGroup& group : turnGroups) group.write(output);
}

bool World::readTurnGroups(BIStream& input) {
  turnGroups.clear();
  std::uint32_t n = 0;
  if (!readCount(input, n, minTurnGroupSize)) return false;
  // A stream that cannot tell its size lets any count through: the groups
  // are added as they are read, not made ahead for the count.
  for (std::uint32_t i = 0; i < n; ++i) {
    TurnGroup group;
    if (!group.read(input)) return false;
    // The record has no start time: the turn under way when the game was
    // saved starts afresh at the saved tick, rather than counting its time
    // limit from the mission's start and running out at the first tick.
    group.turnStartTime = tickTime;
    turnGroups.push_back(std::move(group));
  }
  return !input.failed();
}
