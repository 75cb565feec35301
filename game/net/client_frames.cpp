// The client's part of the lockstep: whether the World may run its next
// tick, the execution of each frame at its tick, and the window tick that
// polls the networks and runs the World's frame step.

#include "engine/profile/profile.h"
#include "engine/report/error_record.h"
#include "engine/time/clock.h"
#include "game/entity/entity.h"
#include "game/gui/game_main.h"
#include "game/net/client.h"
#include "game/net/server.h"
#include "game/world/player.h"
#include "game/world/world.h"

namespace {

// A command leaves at most once every this many ticks and one.
constexpr std::int32_t sendInterval = 2;

Profile& networkProfile() {
  static Profile section("Network messages");
  return section;
}

// Whether the entity in a command's issuer slot may act on it: one still in
// the World (not destroyed, its slot not yet freed) of a side that a
// connected participant plays. The host relayed the command for an entity
// of its sender's, but by the frame's tick the World may have moved on: the
// entity destroyed and its slot, the first to be reused, given to a shot,
// an item or a creature of the scenery or of a computer side. The command
// names its issuer by slot alone, so that entity would take the order.
// Every peer decides this from the same World at the same tick: all skip
// the same commands and stay in step.
bool mayIssue(World& world, const Entity* entity) {
  if (entity == nullptr || entity == world.nullEntity || entity->pendingRemoval != 0) return false;
  if (entity->playerIndex <= 0) return false;
  const Player* owner = world.getPlayer(entity->playerIndex);
  return owner != nullptr && owner->setup.networkId != 0;
}

}  // namespace

bool Client::update() {
  if (acceptCommands == 0 || theWorld == nullptr) return false;
  World& world = *theWorld;
  if (!pendingCommands.empty() && lastSendTick + sendInterval < world.tickCount) {
    sendCommands();
    lastSendTick = world.tickCount;
  }
  // A peer that has fallen behind runs faster while two or more frames
  // wait; a replay runs at its own pace.
  const auto waiting = static_cast<std::int32_t>(frames.size());
  bufferedFrames = replayPlayback == 0 && waiting >= 2 ? waiting : 0;
  if (world.tickCount < nextFrameTick) return true;
  // A recording numbers its players as the session that made it did: the
  // one watching it need not be among them.
  bool playing = replayPlayback != 0;
  for (const Player& player : world.players)
    if (isLocalPlayer(player)) playing = true;
  if (!playing) return false;
  for (const auto& frame : frames)
    if (frame->frameTick() == world.tickCount) return true;
  // A recording hands over every frame before play: one missing now never
  // comes, and the World would wait for it for good.
  if (replayPlayback != 0) endCutPlayback(world.tickCount);
  return false;
}

void Client::endCutPlayback(std::int32_t tick) {
  // A whole recording ends with its mission, whose end closes the game
  // screen before the World needs a frame past the last.
  const WGameMain* main = WGameMain::singleton;
  if (replayEnded != 0 || missionRunning == 0 || (main != nullptr && main->isClosed())) return;
  replayEnded = 1;
  reportWarning("client-replay", __LINE__,
                "the recording was cut short: it holds no frame for tick %d, and playback ends there", tick);
  // The World rests at the recording's last moment; the viewer leaves as
  // at any time.
  theWorld->showLogMessage("Replay ended: the recording stops here", 0, 0, World::worldMessageColour);
}

bool Client::runFrames() {
  if (!update()) return false;
  World& world = *theWorld;
  auto due = frames.begin();
  while (due != frames.end() && (*due)->frameTick() != world.tickCount) ++due;
  if (due == frames.end()) return false;
  // The frame leaves the list before its commands run: a command may end
  // the session, which empties the list.
  std::unique_ptr<CommandFrame> frame = std::move(*due);
  frames.erase(due);
  for (std::int32_t i = 0; i < frame->commandCount(); ++i) {
    const Command command = frame->command(i);
    if (command.type() == CommandType::RemovePlayer) {
      removePlayer(command);
      continue;
    }
    // An index beyond the table counts as the null entity's.
    const std::uint16_t issuer = command.issuer < world.entities.size() ? command.issuer : 0;
    if (issuer == 0) continue;
    // Read afresh: an earlier command may have grown the table.
    Entity* entity = world.entities[issuer].entity;
    if (mayIssue(world, entity)) entity->doAction(command);
  }
  nextFrameTick = frame->nextFrameTick();
  world.baseSeed = frame->randomSeed();
  return true;
}

void Client::removePlayer(const Command& command) {
  World& world = *theWorld;
  // The host names the player by its index; a command without one names it
  // by its issuer's owner. The scenery is never dropped.
  auto index = static_cast<std::int64_t>(command.value());
  if (index <= 0 || index >= static_cast<std::int64_t>(world.players.size())) {
    const std::uint16_t issuer = command.issuer < world.entities.size() ? command.issuer : 0;
    Entity* entity = world.entities[issuer].entity;
    index = entity != nullptr && issuer != 0 ? entity->playerIndex : 0;
  }
  if (Player* player = index > 0 ? world.getPlayer(static_cast<std::int32_t>(index)) : nullptr)
    world.dropPlayer(player);
}

void Client::onTick() {
  {
    ProfileScope profile(networkProfile());
    if (localServer != nullptr) localServer->poll();
    poll();
  }
  // A handler may have ended the session.
  if (isClosed()) return;
  if (theWorld != nullptr) {
    const std::int64_t now = clock != nullptr ? clock() : static_cast<std::int64_t>(millisecondClock());
    theWorld->frame(now, this, localServer.get());
  }
  sendLoadedWhenSettled();
}
