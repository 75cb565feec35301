// The host during play: the relay of commands with its ownership check, the
// removal of a player who left, and the tick clock that sends the frames,
// with its saved form.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/entity/entity.h"
#include "game/net/server.h"
#include "game/world/player.h"
#include "game/world/world.h"

namespace {

// The real time the host's tick count can reach at the World's tick
// length, with room to spare.
constexpr float maxClockSeconds = static_cast<float>(std::numeric_limits<std::int32_t>::max() / 2) * 0.07f;
// How far a saved clock's next tick may lie past its time: a tick, with
// room to spare for any tick length.
constexpr float maxClockLead = 1.0f;

// The most commands the host holds for the frames to come, whoever sent
// them: a frame takes a thousand every four ticks, and no player orders
// that many in that time. Without a bound peers that flood the host would
// fill its memory.
constexpr std::int32_t maxHeldCommands = 16 * CommandFrame::maxCommands;

// The World's tick length: the host's ticks are the World's.
float worldTickLength() { return theWorld != nullptr ? theWorld->tickLength : 0.07f; }

// When the tick of that count falls: the host times every tick by its
// count, so that no error gathers over a long game.
double timeOfTick(std::int32_t count) {
  return static_cast<double>(count) * static_cast<double>(worldTickLength());
}

}  // namespace

Player* Server::worldPlayerOf(std::int32_t playerNumber) {
  if (theWorld == nullptr) return nullptr;
  for (Player& player : theWorld->players)
    if (player.isPlayedBy(playerNumber)) return &player;
  return nullptr;
}

bool Server::ownedBy(const Entity* entity, std::uint32_t sender) {
  if (theWorld == nullptr || entity == nullptr || sender == 0) return false;
  const Player* owner = theWorld->getPlayer(entity->playerIndex);
  return owner != nullptr && owner->setup.networkId == sender;
}

void Server::relayCommands(const void* data, std::int32_t length, std::uint32_t sender) {
  // Only during play: an order that arrives before it begins or after the
  // game has ended names entities of a World that is not the one the next
  // frame runs in.
  if (theWorld == nullptr || sender == 0 || inGame == 0) return;
  if (!validateMessage(data, length, MessageSender::client, messageCommands)) return;
  const World& world = *theWorld;
  const auto* records = static_cast<const std::uint8_t*>(data) + 6;
  const std::uint16_t n = loadLE16(records - 2);
  // The relay is the host's hottest loop: the records are checked where
  // they lie and copied as they are.
  std::int32_t refused = 0;
  std::int32_t held = 0;
  if (const auto found = heldBySender_.find(sender); found != heldBySender_.end()) held = found->second;
  const std::int32_t heldBefore = held;
  for (std::uint16_t i = 0; i < n; ++i) {
    const std::uint8_t* record = records + std::size_t(i) * Command::recordSize;
    // Only the host removes players.
    if (record[0] == static_cast<std::uint8_t>(CommandType::RemovePlayer)) continue;
    const std::uint16_t issuer = loadLE16(record + 1);
    const Entity* entity = issuer < world.entities.size() ? world.entities[issuer].entity : nullptr;
    if (!ownedBy(entity, sender)) continue;
    if (held >= maxHeldPerPlayer || frame.commandCount() >= maxHeldCommands) {
      ++refused;
      continue;
    }
    frame.appendRecord(record);
    ++held;
  }
  if (held > heldBefore) {
    heldRuns_.push_back({sender, held - heldBefore});
    heldBySender_[sender] = held;
  }
  if (refused > 0) {
    reportWarning("server", __LINE__,
                  "Player %u: %d commands refused, %d of the player's already wait for the frames", sender,
                  static_cast<int>(refused), static_cast<int>(held));
  }
}

void Server::sendHeldFrame(std::int32_t frameTick, std::int32_t next) {
  const std::int32_t before = frame.commandCount();
  frame.sendFrame(*this, frameTick, next);
  for (std::int32_t sent = before - frame.commandCount(); sent > 0 && !heldRuns_.empty();) {
    HeldRun& run = heldRuns_.front();
    const std::int32_t gone = std::min(sent, run.count);
    sent -= gone;
    run.count -= gone;
    const auto found = heldBySender_.find(run.sender);
    if (found != heldBySender_.end() && (found->second -= gone) <= 0) heldBySender_.erase(found);
    if (run.count == 0) heldRuns_.pop_front();
  }
}

void Server::queueRemoval(std::int32_t playerNumber) {
  Player* player = worldPlayerOf(playerNumber);
  if (player == nullptr) return;
  Command removal;
  removal.opcode = static_cast<std::uint8_t>(CommandType::RemovePlayer);
  removal.issuer = player->getMember(0).index;
  // Every peer drops the player by this index: the issuer's slot may hold
  // nobody's entity (an observer has no squad) or, by the time the frame
  // runs, another entity.
  const auto index = static_cast<std::uint32_t>(player - theWorld->players.data());
  removal.setValue(index);
  frame.append(removal);
  heldRuns_.push_back({0, 1});
}

void Server::advanceTicks(float elapsed) {
  if (inGame == 0) return;
  const World* world = theWorld;
  const float maxStep = world != nullptr ? world->maxFrameStep : 0.1f;
  const float worldTick = worldTickLength();
  const bool oneTickACall = world != nullptr && world->multiplayer != 0;
  accumulatedTime += static_cast<double>(std::clamp(elapsed, 0.0f, maxStep));
  while (nextTickTime < accumulatedTime) {
    ++tickCount;
    nextTickTime = timeOfTick(tickCount);
    tickLength = worldTick;
    if (tickCount == nextFrameTick) {
      nextFrameTick += frameInterval;
      sendHeldFrame(tickCount, nextFrameTick);
    }
    if (oneTickACall) break;
  }
  // A network game's host ticks once a call, so a host slower than its
  // ticks gathers time it has not ticked. Made up later at a tick a frame,
  // that time would run the whole game at several times its pace for as
  // long as the host was slow: beyond one frame step it is lost, as the
  // time of a long frame is.
  if (oneTickACall) accumulatedTime = std::min(accumulatedTime, nextTickTime + static_cast<double>(maxStep));
}

void Server::resumeClock(std::int32_t next) {
  const float worldTick = worldTickLength();
  tickCount = std::max(next, 1) - 1;
  nextFrameTick = tickCount + 1;
  nextTickTime = timeOfTick(tickCount);
  accumulatedTime = nextTickTime;
  tickLength = tickCount > 0 ? worldTick : 0.0f;
}

bool Server::writeClock(BOStream& output) const {
  BinaryHeader(clockTag, clockVersion).write(output);
  output << static_cast<float>(accumulatedTime) << tickLength << static_cast<float>(nextTickTime) << tickCount
         << nextFrameTick;
  return !output.failed();
}

std::int32_t Server::readClock(BIStream& input) {
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == clockTag)) return 0;
  float accumulated = 0.0f;
  float length = 0.0f;
  float next = 0.0f;
  std::int32_t ticks = 0;
  std::int32_t frameTick = 0;
  input >> accumulated >> length >> next >> ticks >> frameTick;
  if (input.failed()) return 0;
  // A clock that cannot go on: time that is not a number never ticks, or
  // ticks for ever, as does more time than the tick count can reach; a next
  // frame at or before the tick reached is never sent. The running clock
  // keeps its next tick at most a tick past its time: one far beyond it is
  // never reached, and the host would send no frame again. The next tick is
  // the tick count's time, by which the host times every tick after it: a
  // count whose time lies far past it would never tick again, one far
  // behind it would tick for all the time between in one frame.
  //
  // The times are stored as floats: months into a game they lie whole
  // seconds apart, and each was rounded on its own. The lead allowed grows
  // by that spacing, and the tick count's time is reckoned in double.
  if (!std::isfinite(accumulated) || !std::isfinite(length) || !std::isfinite(next) || ticks < 0 ||
      frameTick <= ticks)
    return 0;
  const float latest = std::max(std::fabs(accumulated), std::fabs(next));
  const double lead =
      static_cast<double>(maxClockLead) + static_cast<double>(std::nextafter(latest, HUGE_VALF) - latest);
  const double ticksTime = timeOfTick(ticks);
  const bool times = accumulated >= 0.0f && accumulated <= maxClockSeconds &&
                     static_cast<double>(next) <= static_cast<double>(accumulated) + lead &&
                     std::fabs(ticksTime - static_cast<double>(next)) <= lead;
  if (!times) return 0;
  // A network game's host ticks once a frame, so its time may run ahead of
  // its ticks. The loaded game resumes at its tick: the lag made up at once
  // would run all its ticks in one frame, a frame sent for every four.
  // The next tick is timed by the tick count, as the running clock times
  // it, and the time lies within the tick before it: the floats' rounding
  // of a long game would otherwise stall the clock for seconds, or make
  // them up in one frame.
  const double tick = static_cast<double>(worldTickLength());
  nextTickTime = ticksTime;
  accumulatedTime = std::clamp(static_cast<double>(accumulated), ticksTime - tick, ticksTime);
  tickLength = length;
  tickCount = ticks;
  nextFrameTick = frameTick;
  return nextFrameTick;
}
