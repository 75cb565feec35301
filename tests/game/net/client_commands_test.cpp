/*
 * Checks which command record each client queue call produces and when such a call refuses. A test
 * hands a builder to the fixture, which runs it on a client with an emptied queue, turns the one
 * queued command into bytes and compares them with a record built independently from an opcode,
 * handles, a position and a flag word. The flag word carries up to three flags in its low bits and
 * a value above them, so most expected words read as value << 3 | flags. The fixture opens the
 * client for commands first; without that the builders return false and leave the queue empty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/entity/entity.h"
#include "game/net/client.h"
#include "game/net/command.h"
#include "tests/game/net/net_fixtures.h"
#include "tests/game/world/world_scope.h"

namespace {

using net_test::commandBytes;

// A container that holds the handles it is given.
class Crate : public Entity {
 public:
  // What a crate reports is just what was put in held, so the full and the empty crate differ in
  // that list alone, and that difference decides whether queueTakeAll queues or refuses.
  EntityHandleList getItems() override { return held; }
  EntityHandleList held;
};

// The length is passed explicitly because records contain zero bytes, which would otherwise end
// the string early. The array starts uninitialised, so comparing results relies on write filling
// all recordSize bytes.
std::string bytesOf(const Command& command) {
  std::uint8_t bytes[Command::recordSize];
  command.write(bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

class ClientCommands : public ::testing::Test {
 protected:
  // The body runs after all members below are initialised, so item and the world in scope are
  // ready here. The crates must be real entities in that world, since queueTakeAll gets only a
  // handle and has to reach the contents through it.
  ClientCommands() {
    auto* full = new Crate;
    auto* empty = new Crate;
    scope.world.allocateEntity(full);
    scope.world.allocateEntity(empty);
    fullCrate = EntityHandle::fromEntity(full);
    emptyCrate = EntityHandle::fromEntity(empty);
    // No entity is allocated for item in this fixture; a list that isn't empty is enough for
    // queueTakeAll to go ahead.
    full->held.push_back(item);
    client.acceptCommands = 1;
  }

  // The one command the call queued, as bytes.
  std::string queued(const std::function<bool(Client&)>& build) {
    // Emptied before each build, so that the size check below counts this call's commands and not
    // those of earlier cases.
    client.pendingCommands.clear();
    EXPECT_TRUE(build(client));
    EXPECT_EQ(client.pendingCommands.size(), 1u);
    // EXPECT does not stop the function, so a refused build still gets here; the empty string
    // avoids back() on an empty queue and then fails the caller's comparison.
    return client.pendingCommands.empty() ? std::string() : bytesOf(client.pendingCommands.back());
  }

  // Declared first, so it is built before the client and the handles and destroyed after them.
  WorldScope scope;
  Client client;
  // The issuer's serial never travels: only its index, 0x1234.
  const EntityHandle issuer{7, 0x1234};
  // The bytes of the target and item handles differ from one another, so swapped fields or a wrong
  // byte order show in the comparison. The item's negative serial also covers the sign.
  const EntityHandle target{0x0102, 0x0304};
  const EntityHandle item{-2, 0x0506};
  // These values have exact binary forms, so the floats can be compared byte for byte.
  const Vec3 position{1.5f, -2.0f, 3.25f};
  EntityHandle fullCrate;
  EntityHandle emptyCrate;
};

// Works through opcodes 0 to 34, with no case for 27. Fields a builder doesn't use are expected as
// zero or as a default handle, so a stray write to them fails too.
TEST_F(ClientCommands, EveryBuilderWritesItsFieldsAtTheirOffsets) {
  const EntityHandle none;
  const float x = position.x, y = position.y, z = position.z;
  struct Case {
    const char* name;
    std::function<bool(Client&)> build;
    std::string expected;
  };
  const std::uint16_t i = 0x1234;
  // The last argument of commandBytes is the flag word: Attack with value 5 and both flags gives 5
  // << 3 | 3 = 43, PickUp with 12 and its flag gives 12 << 3 | 1 = 97. The lambdas capture by
  // reference and are run again after the first loop, with the client closed.
  const std::vector<Case> cases = {
      {"Move", [&](Client& c) { return c.queueMove(issuer, position, 0x800 | 0x8 | 0x40); },
       commandBytes(0, i, none, x, y, z, none, 7)},
      {"Stop", [&](Client& c) { return c.queueSimpleCommand(issuer, CommandType::Stop); },
       commandBytes(1, i, none, 0, 0, 0, none, 0)},
      {"Attack", [&](Client& c) { return c.queueAttack(issuer, target, true, 5, true); },
       commandBytes(2, i, target, 0, 0, 0, none, 5 << 3 | 3)},
      {"Attack, mode bit only", [&](Client& c) { return c.queueAttack(issuer, target, true, 0, false); },
       commandBytes(2, i, target, 0, 0, 0, none, 1)},
      {"PickUp", [&](Client& c) { return c.queuePickUp(issuer, item, 12, true); },
       commandBytes(3, i, none, 0, 0, 0, item, 12 << 3 | 1)},
      {"UseOn", [&](Client& c) { return c.queueUseOn(issuer, item, target, true); },
       commandBytes(4, i, target, 0, 0, 0, item, 1)},
      {"Drop", [&](Client& c) { return c.queueDrop(issuer, item, 3); },
       commandBytes(5, i, none, 0, 0, 0, item, 3 << 3)},
      {"Equip", [&](Client& c) { return c.queueEquip(issuer, item, 2); },
       commandBytes(6, i, none, 0, 0, 0, item, 2 << 3)},
      {"Unequip", [&](Client& c) { return c.queueUnequip(issuer, item); },
       commandBytes(7, i, none, 0, 0, 0, item, 0)},
      {"Prone", [&](Client& c) { return c.queueSimpleCommand(issuer, CommandType::Prone); },
       commandBytes(8, i, none, 0, 0, 0, none, 0)},
      {"Crouch", [&](Client& c) { return c.queueSimpleCommand(issuer, CommandType::Crouch); },
       commandBytes(9, i, none, 0, 0, 0, none, 0)},
      {"Stand", [&](Client& c) { return c.queueSimpleCommand(issuer, CommandType::Stand); },
       commandBytes(10, i, none, 0, 0, 0, none, 0)},
      {"SwapHands", [&](Client& c) { return c.queueSimpleCommand(issuer, CommandType::SwapHands); },
       commandBytes(11, i, none, 0, 0, 0, none, 0)},
      {"CycleFireMode", [&](Client& c) { return c.queueCycleFireMode(issuer, item, true); },
       commandBytes(12, i, none, 0, 0, 0, item, 1)},
      {"EndActorTurn", [&](Client& c) { return c.queueSimpleCommand(issuer, CommandType::EndActorTurn); },
       commandBytes(13, i, none, 0, 0, 0, none, 0)},
      {"SetSentryMode", [&](Client& c) { return c.queueSetSentryMode(issuer, 3); },
       commandBytes(14, i, none, 0, 0, 0, none, 3 << 3)},
      {"SetSentryAccuracy", [&](Client& c) { return c.queueSetSentryAccuracy(issuer, 4); },
       commandBytes(15, i, none, 0, 0, 0, none, 4 << 3)},
      {"AttackLocation", [&](Client& c) { return c.queueAttackLocation(issuer, position, true); },
       commandBytes(16, i, none, x, y, z, none, 1)},
      {"Reload", [&](Client& c) { return c.queueReload(issuer, item); },
       commandBytes(17, i, none, 0, 0, 0, item, 0)},
      {"PutItem", [&](Client& c) { return c.queuePutItem(issuer, target, item, 4); },
       commandBytes(18, i, target, 0, 0, 0, item, 4 << 3)},
      {"TakeItem", [&](Client& c) { return c.queueTakeItem(issuer, target, item, 6); },
       commandBytes(19, i, target, 0, 0, 0, item, 6 << 3)},
      {"TakeAll", [&](Client& c) { return c.queueTakeAll(issuer, fullCrate); },
       commandBytes(20, i, fullCrate, 0, 0, 0, none, 0)},
      {"UseSkill", [&](Client& c) { return c.queueUseSkill(issuer, target, 8, true); },
       commandBytes(21, i, target, 0, 0, 0, none, 8 << 3 | 1)},
      {"Talk", [&](Client& c) { return c.queueTalk(issuer, target, true); },
       commandBytes(22, i, target, 0, 0, 0, none, 1)},
      {"PlantItem", [&](Client& c) { return c.queuePlantItem(issuer, target, item, 2); },
       commandBytes(23, i, target, 0, 0, 0, item, 2 << 3)},
      {"StealItem", [&](Client& c) { return c.queueStealItem(issuer, target, item, 1); },
       commandBytes(24, i, target, 0, 0, 0, item, 1 << 3)},
      {"SetTrapTimer", [&](Client& c) { return c.queueSetTrapTimer(issuer, item, 30); },
       commandBytes(25, i, none, 0, 0, 0, item, 30 << 3)},
      {"SetTrapFrequency", [&](Client& c) { return c.queueSetTrapFrequency(issuer, item, 1234); },
       commandBytes(26, i, none, 0, 0, 0, item, 1234 << 3)},
      {"SetCalledShot on", [&](Client& c) { return c.queueSetCalledShot(issuer, item, true); },
       commandBytes(28, i, none, 0, 0, 0, item, 1 << 3)},
      {"SetCalledShot off", [&](Client& c) { return c.queueSetCalledShot(issuer, item, false); },
       commandBytes(28, i, none, 0, 0, 0, item, 0)},
      {"EndCombat", [&](Client& c) { return c.queueSimpleCommand(issuer, CommandType::EndCombat); },
       commandBytes(29, i, none, 0, 0, 0, none, 0)},
      {"StartCombat", [&](Client& c) { return c.queueSimpleCommand(issuer, CommandType::StartCombat); },
       commandBytes(30, i, none, 0, 0, 0, none, 0)},
      {"Overwatch", [&](Client& c) { return c.queueOverwatch(issuer); },
       commandBytes(31, i, none, 0, 0, 0, none, 0)},
      {"ReleaseHold", [&](Client& c) { return c.queueSimpleCommand(issuer, CommandType::ReleaseHold); },
       commandBytes(32, i, none, 0, 0, 0, none, 0)},
      {"EndTurn", [&](Client& c) { return c.queueSimpleCommand(issuer, CommandType::EndTurn); },
       commandBytes(33, i, none, 0, 0, 0, none, 0)},
      {"Rotate",
       [&](Client& c) { return c.queueItemCommand(issuer, EntityHandle(), 1, CommandType::Rotate); },
       commandBytes(34, i, none, 0, 0, 0, none, 1 << 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = queued(c.build);
    EXPECT_EQ(bytes, c.expected);
    // The record reads back field for field.
    const Command back = Command::read(reinterpret_cast<const std::uint8_t*>(c.expected.data()));
    // Reads from the expected bytes and not from the queued ones, so reading and writing are
    // checked even when the builder itself got a field wrong.
    EXPECT_EQ(bytesOf(back), c.expected);
  }

  // Before commands are accepted every builder refuses and queues nothing.
  client.acceptCommands = 0;
  // The last case above left its command in the queue, which would make the final emptiness check
  // fail.
  client.pendingCommands.clear();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.build(client));
  }
  EXPECT_TRUE(client.pendingCommands.empty());
}

// The modifier bits are scattered and get packed: 0x800 becomes bit 0, 0x8 bit 1 and 0x40 bit 2,
// so 0x848 gives 7. The last row sets seven other bits and expects 0. Comparing the whole flag
// word also shows that Move leaves the value part at zero.
TEST_F(ClientCommands, MoveCopiesEachModifierIntoItsOwnFlagBit) {
  const struct {
    std::uint32_t modifiers;
    std::uint32_t flags;
  } cases[] = {
      {0x800, 1}, {0x8, 2}, {0x40, 4}, {0x848, 7}, {0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x80 | 0x400, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modifiers);
    client.pendingCommands.clear();
    // ASSERT and not EXPECT, because the next line indexes the queue and must not run when it is
    // empty.
    ASSERT_TRUE(client.queueMove(issuer, position, c.modifiers));
    EXPECT_EQ(client.pendingCommands[0].flagWord, c.flags);
  }
}

// The client accepts commands here, so the refusals come from the arguments alone. Zero is refused
// as a count, not as a value in general: queueAttack with value 0 is queued in the table test
// above.
TEST_F(ClientCommands, CountsOfZeroAndEmptyContainersQueueNothing) {
  const std::function<bool(Client&)> refused[] = {
      [&](Client& c) { return c.queueDrop(issuer, item, 0); },
      [&](Client& c) { return c.queuePutItem(issuer, target, item, 0); },
      [&](Client& c) { return c.queueTakeItem(issuer, target, item, 0); },
      [&](Client& c) { return c.queuePlantItem(issuer, target, item, 0); },
      [&](Client& c) { return c.queueStealItem(issuer, target, item, 0); },
      [&](Client& c) { return c.queueTakeAll(issuer, emptyCrate); },
      // A handle that names no entity holds nothing either.
      [&](Client& c) { return c.queueTakeAll(issuer, EntityHandle(99, 1)); },
      [&](Client& c) { return c.queueTakeAll(issuer, EntityHandle()); },
  };
  for (std::size_t i = 0; i < std::size(refused); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(refused[i](client));
  }
  // The queue is not cleared between cases, so this one check after the loop covers all of them.
  EXPECT_TRUE(client.pendingCommands.empty());
}

// The value sits above three flag bits in a 32-bit word, which leaves 29 bits. Setting flags 0 and
// 2 makes the low bits 5, and they must survive each later setValue.
TEST(Command, TheValueKeepsTwentyNineBitsBesideTheFlags) {
  Command command;
  command.setFlag(0, true);
  command.setFlag(2, true);
  command.setValue((1u << 29) - 1);
  EXPECT_EQ(command.value(), (1u << 29) - 1);
  EXPECT_EQ(command.flagWord & 7u, 5u);
  // Too large a value wraps and is not clamped: bit 29 is shifted out of the word, so 1 << 29
  // reads back as 0 and (1 << 29) + 9 as 9.
  command.setValue(1u << 29);
  EXPECT_EQ(command.value(), 0u);
  command.setValue((1u << 29) + 9);
  EXPECT_EQ(command.value(), 9u);
  EXPECT_TRUE(command.flag(0));
  EXPECT_FALSE(command.flag(1));
  EXPECT_TRUE(command.flag(2));
  // Opcode 35 is the character '#'.
  EXPECT_EQ(static_cast<char>(CommandType::RemovePlayer), '#');
}

}  // namespace
