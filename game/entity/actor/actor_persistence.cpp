// The "<actor>" record: what an actor carries beyond its named fields, in
// the extra data of its stream. Version 2: the path flag and the finished
// path, then the kill positions and the kills by race, each with a u32
// count. A version 1 record ends after the path.
//
// The counts are stored data: a count the rest of the record cannot hold
// fails the record before anything is taken from it, so a damaged record
// never allocates for a count it does not carry and never leaves half its
// lists behind.

#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/core/game_data.h"
#include "game/core/sprite_set_rules.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/estream.h"

namespace {

const char* const persistenceSource = "game/entity/actor/actor_persistence";
const char* const actorTag = "<actor>";
constexpr std::int32_t actorVersion = 2;
// Bytes a kill position and a race's count take.
constexpr std::int64_t positionBytes = 12;
constexpr std::int64_t raceBytes = 4;

// Whether count records of the size still fit in what the stream has left
// (a stream that cannot tell its size reads record by record until it
// fails).
bool fits(BIStream& input, std::uint32_t count, std::int64_t size) {
  const std::int64_t left = input.bytesLeft();
  return !input.failed() && (left < 0 || std::int64_t{count} * size <= left);
}

}  // namespace

bool Actor::writeExtra(BOStream& output) {
  BinaryHeader(actorTag, actorVersion).write(output);
  // A search still running is not saved: the actor searches again. A
  // player's walk whose detour found nothing waits for its way to clear
  // with the search marked unfinished and its abort flag set, which the
  // next think turns back into a finished search: it is no search, and
  // left out it would end the walk at every load.
  const bool withPath = pathFinder != nullptr && (pathFinder->searchFinished || pathFinder->abort);
  output << static_cast<std::uint8_t>(withPath ? 1 : 0);
  if (withPath) pathFinder->write(output);
  output << static_cast<std::uint32_t>(killPositions.size());
  for (const Vec3& at : killPositions) output << at.x << at.y << at.z;
  output << static_cast<std::uint32_t>(killsByRace.size());
  for (std::int32_t kills : killsByRace) output << kills;
  return !output.failed();
}

bool Actor::readExtra(BIStream& input) {
  // A file read over the actor is its template: the path and the kills in
  // it are the template's, never the actor's (a character carried between
  // missions in its entity file would lose its own each time).
  if (entityOverride) return true;
  if (input.bytesLeft() == 0) return false;
  BinaryHeader header;
  header.read(input);
  if (input.failed() || !(header.tag == actorTag)) return false;

  bool sound = true;
  std::uint8_t withPath = 0;
  input >> withPath;
  if (input.failed()) sound = false;
  if (sound && withPath == 1) {
    pathFinder.reset();
    const MapPoint extent{box.x1 - box.x0, box.y1 - box.y0, box.z1 - box.z0};
    pathFinder = std::make_unique<PathFinder>(extent, this, spriteSetHasPosture(itemType, ActorNames::Climb));
    if (!pathFinder->read(input)) {
      pathFinder.reset();
      sound = false;
    }
  }

  if (sound && header.version >= 2) {
    std::uint32_t n = 0;
    input >> n;
    std::vector<Vec3> positions;
    sound = fits(input, n, positionBytes);
    for (std::uint32_t i = 0; sound && i < n; ++i) {
      Vec3 at;
      input >> at.x >> at.y >> at.z;
      positions.push_back(at);
      sound = !input.failed();
    }
    std::uint32_t m = 0;
    if (sound) input >> m;
    sound = sound && fits(input, m, raceBytes);
    std::vector<std::int32_t> kills;
    for (std::uint32_t i = 0; sound && i < m; ++i) {
      std::int32_t count = 0;
      input >> count;
      kills.push_back(count);
      sound = !input.failed();
    }
    if (sound) {
      killPositions = std::move(positions);
      killsByRace = std::move(kills);
    }
  }
  // One count a row of the race table, whatever the record held: a table
  // that grew or shrank since the save is met here.
  killsByRace.resize(gameData.raceTypes.size(), 0);
  if (!sound)
    reportWarning(persistenceSource, __LINE__, "Actor record %s version %d is cut short", actorTag, header.version);
  return sound;
}
