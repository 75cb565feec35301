// Hands arbitrary bytes to the client as messages from its host, with a
// small World whose players own entities, then lets the client run the
// frames it took at their ticks. Whatever arrives, the client never reads
// past a message, the World's entity table stays whole, and the scenery is
// never dropped.
//
// The first byte chooses whether the game has started (messages 204 and
// 206 count only then) and whether the whole rest is one message; else the
// rest is a run of messages, each a 16-bit length and its bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/report/error_record.h"
#include "game/entity/entity.h"
#include "game/net/client.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"
#include "tests/fuzz/accepting_handler.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::check;
using fuzz::quiet;

// A squad member that stays alive only until it is killed.
class Member : public Entity {
 public:
  bool isAlive() override { return alive; }
  void kill(const String&) override { alive = false; }
  void doAction(const Command&) override { ++actions; }
  bool alive = true;
  int actions = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  warningRecord.handler = quiet;
  const std::uint8_t mode = data[0];

  {
    fuzz::ListeningWorld run;
    World& world = run.world;
    world.mapManager().mapReady = 1;
    world.players.resize(3);
    std::vector<Member*> members;
    for (std::int32_t p = 0; p < 3; ++p) {
      world.players[static_cast<std::size_t>(p)].setup.playerNumber = p;
      // The scenery has no connection; the others' members take commands.
      world.players[static_cast<std::size_t>(p)].setup.networkId = static_cast<std::uint32_t>(p) * 10;
      for (int m = 0; m < 2; ++m) {
        auto* member = new Member;
        world.allocateEntity(member);
        member->initDefaults();
        member->playerIndex = p;
        world.players[static_cast<std::size_t>(p)].squad.push_back(member->handle);
        members.push_back(member);
      }
    }

    Client client;
    client.localSetup.playerNumber = 1;
    client.startReceived = (mode & 1) != 0 ? 1 : 0;
    client.acceptCommands = 1;

    std::vector<std::string> messages;
    if ((mode & 2) != 0) {
      messages.emplace_back(reinterpret_cast<const char*>(data) + 1, size - 1);
    } else {
      std::size_t at = 1;
      while (at + 2 <= size) {
        std::size_t length = data[at] | std::size_t{data[at + 1]} << 8;
        at += 2;
        if (length > size - at) length = size - at;
        messages.emplace_back(reinterpret_cast<const char*>(data) + at, length);
        at += length;
      }
    }
    for (const std::string& message : messages) {
      // A copy of exactly the message's size, so that a read past it is
      // caught.
      const std::vector<std::uint8_t> bytes(message.begin(), message.end());
      client.handleMessage(bytes.data(), static_cast<std::int32_t>(bytes.size()), nullptr);
    }

    // The frames at their ticks.
    for (std::int32_t tick = 0; tick < 64 && !client.isClosed(); ++tick) {
      world.tickCount = tick;
      while (client.runFrames()) {
      }
    }

    check(world.entities[0].entity == world.nullEntity);
    for (std::size_t i = 1; i < world.entities.size(); ++i) {
      const Entity* entity = world.entities[i].entity;
      check(entity == world.nullEntity || entity->entryIndex == i);
    }
    for (const Member* member : members)
      if (member->playerIndex == 0) check(member->alive);
    check(client.localSetup.name[PlayerSetup::nameSize - 1] == 0);
    check(client.missionName.length() < PlayerListMessage::missionNameSize);
  }
  return 0;
}
