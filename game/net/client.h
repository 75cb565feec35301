#pragma once
// The one object through which a player takes part in a game. So far it
// holds the player's commands: the screens build every action through one
// of the builders below, and the client keeps it in its pending list until
// the per-tick step sends the list to the host.
//
// Every builder fills only the fields its command uses (the others travel
// as 0), then goes through queueCommand, which refuses everything until
// commands are accepted (from the start of play until the session ends).

#include <cstdint>
#include <vector>

#include "engine/math/vec3.h"
#include "engine/network/network_client.h"
#include "game/net/command.h"
#include "game/world/entity_handle.h"

class Client : public NetworkClient {
 public:
  // Bits of the window toolkit's modifier word that a move carries: run
  // (set by the world view, also when the run mode asks for running),
  // control, and alt (reserve the action points to use the active item at
  // the destination).
  static constexpr std::uint32_t runModifier = 0x800;
  static constexpr std::uint32_t controlModifier = 0x8;
  static constexpr std::uint32_t altModifier = 0x40;

  // False, dropping the command, while commands are not accepted;
  // otherwise writes the issuer's entry index into the command (bytes 1 and
  // 2: the index alone, without a serial) and appends it to the pending
  // list.
  bool queueCommand(EntityHandle issuer, Command command);

  // Commands that carry nothing but their opcode: Stop, Prone, Crouch,
  // Stand, SwapHands, EndActorTurn, EndCombat, StartCombat, ReleaseHold,
  // EndTurn.
  bool queueSimpleCommand(EntityHandle issuer, CommandType opcode);
  // An item and a value: Drop, Equip, Unequip, Reload and Rotate (with the
  // null item).
  bool queueItemCommand(EntityHandle issuer, EntityHandle item, std::uint32_t value, CommandType opcode);

  // Flag bit 0 from runModifier, bit 1 from controlModifier, bit 2 from
  // altModifier.
  bool queueMove(EntityHandle issuer, const Vec3& position, std::uint32_t modifiers);
  // Bit 0 the mode bit, bit 1 a called shot whose body location is the
  // value.
  bool queueAttack(EntityHandle issuer, EntityHandle target, bool modeBit, std::uint32_t bodyLocation,
                   bool calledShot);
  bool queuePickUp(EntityHandle issuer, EntityHandle item, std::uint32_t value, bool bit);
  bool queueUseOn(EntityHandle issuer, EntityHandle item, EntityHandle target, bool bit);
  // A count of 0 queues nothing (false).
  bool queueDrop(EntityHandle issuer, EntityHandle item, std::uint32_t count);
  bool queueEquip(EntityHandle issuer, EntityHandle item, std::uint32_t slot);
  bool queueUnequip(EntityHandle issuer, EntityHandle item);
  bool queueCycleFireMode(EntityHandle issuer, EntityHandle weapon, bool backwards);
  // Modes 1 to 3.
  bool queueSetSentryMode(EntityHandle issuer, std::uint32_t mode);
  bool queueSetSentryAccuracy(EntityHandle issuer, std::uint32_t accuracy);
  bool queueAttackLocation(EntityHandle issuer, const Vec3& position, bool bit);
  bool queueReload(EntityHandle issuer, EntityHandle weapon);
  // Items into a container; a count of 0 queues nothing (false).
  bool queuePutItem(EntityHandle issuer, EntityHandle container, EntityHandle item, std::uint32_t count);
  // Items out of a container; a count of 0 queues nothing (false).
  bool queueTakeItem(EntityHandle issuer, EntityHandle container, EntityHandle item, std::uint32_t count);
  // Queued only when the container holds at least one item.
  bool queueTakeAll(EntityHandle issuer, EntityHandle container);
  bool queueUseSkill(EntityHandle issuer, EntityHandle target, std::uint32_t skill, bool bit);
  bool queueTalk(EntityHandle issuer, EntityHandle target, bool bit);
  // Items into a steal victim's inventory; a count of 0 queues nothing.
  bool queuePlantItem(EntityHandle issuer, EntityHandle victim, EntityHandle item, std::uint32_t count);
  // Items out of a steal victim's inventory; a count of 0 queues nothing.
  bool queueStealItem(EntityHandle issuer, EntityHandle victim, EntityHandle item, std::uint32_t count);
  // Seconds.
  bool queueSetTrapTimer(EntityHandle issuer, EntityHandle trap, std::uint32_t time);
  bool queueSetTrapFrequency(EntityHandle issuer, EntityHandle trap, std::uint32_t frequency);
  // The value is 0 or 1.
  bool queueSetCalledShot(EntityHandle issuer, EntityHandle weapon, bool on);
  bool queueOverwatch(EntityHandle issuer);

  // Commands not yet sent, in the order they were queued.
  std::vector<Command> pendingCommands;
  // Set when play begins; builders queue nothing before.
  std::uint8_t acceptCommands = 0;
};
