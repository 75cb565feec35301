#pragma once
// One player action as every peer executes it: a packed record of 27
// bytes that travels in the protocol's messages and is stored byte for
// byte in replays. The screens never change the World themselves; they
// build commands through the client, the host gathers them into frames,
// and every peer runs each frame's commands in order.
//
// Record layout, little-endian, no padding:
//   0  u8   opcode (CommandType)
//   1  u16  issuer: the acting entity's index in the entity table, without
//           a serial
//   3  4    target handle, serial then index
//   7  f32  x     11 f32 y     15 f32 z   (world coordinates)
//   19 4    item handle, serial then index
//   23 u32  flag word: bits 0-2 three flags, bits 3-31 an unsigned value
//
// Fields after byte 0 are unaligned: the record is always written and read
// field by field.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/stream/byte_order.h"
#include "game/world/entity_handle.h"

enum class CommandType : std::uint8_t {
  Move = 0,
  Stop = 1,
  Attack = 2,
  PickUp = 3,
  UseOn = 4,
  Drop = 5,
  Equip = 6,
  Unequip = 7,
  Prone = 8,
  Crouch = 9,
  Stand = 10,
  SwapHands = 11,
  CycleFireMode = 12,
  EndActorTurn = 13,
  SetSentryMode = 14,
  SetSentryAccuracy = 15,
  AttackLocation = 16,
  Reload = 17,
  PutItem = 18,
  TakeItem = 19,
  TakeAll = 20,
  UseSkill = 21,
  Talk = 22,
  PlantItem = 23,
  StealItem = 24,
  SetTrapTimer = 25,
  SetTrapFrequency = 26,
  // 27 has no builder and does nothing.
  SetCalledShot = 28,
  EndCombat = 29,
  StartCombat = 30,
  Overwatch = 31,
  ReleaseHold = 32,
  EndTurn = 33,
  Rotate = 34,
  // The character '#'. Only the host appends it, for a player who left;
  // the host drops any that a client sends.
  RemovePlayer = 35,
};

struct Command {
  static constexpr std::size_t recordSize = 27;
  // The value keeps 29 bits: higher bits are lost.
  static constexpr std::uint32_t flagMask = 0x7;

  std::uint8_t opcode = 0;
  std::uint16_t issuer = 0;
  EntityHandle target;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  EntityHandle item;
  std::uint32_t flagWord = 0;

  CommandType type() const { return static_cast<CommandType>(opcode); }

  // Whether x, y and z are numbers within the float range: a point that
  // is not came from a damaged or hostile record, never from a screen.
  bool pointIsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

  // Bits 3 to 31 of the flag word.
  std::uint32_t value() const { return flagWord >> 3; }
  void setValue(std::uint32_t value) { flagWord = (flagWord & flagMask) | (value << 3); }
  // One of the three flag bits (0 to 2).
  bool flag(int bit) const { return (flagWord >> bit & 1u) != 0; }
  void setFlag(int bit, bool on) {
    const std::uint32_t mask = 1u << bit;
    flagWord = on ? (flagWord | mask) : (flagWord & ~mask);
  }

  // The 27 bytes at out / from in. Inline: frames write and read a
  // thousand of them at a time. The writer stores neighbouring fields
  // together (fewer stores on the host's hottest loop): the first word
  // carries the opcode and the issuer, and its fourth byte is overwritten
  // by the target that follows.
  void write(std::uint8_t* out) const {
    storeLE32(out, std::uint32_t{opcode} | std::uint32_t{issuer} << 8);
    storeLE32(out + 3, handleWord(target));
    storeLE64(out + 7, std::uint64_t{std::bit_cast<std::uint32_t>(x)} |
                           std::uint64_t{std::bit_cast<std::uint32_t>(y)} << 32);
    storeLEFloat(out + 15, z);
    storeLE32(out + 19, handleWord(item));
    storeLE32(out + 23, flagWord);
  }
  static Command read(const std::uint8_t* in) {
    Command command;
    command.opcode = in[0];
    command.issuer = loadLE16(in + 1);
    command.target = EntityHandle(loadLEI16(in + 3), loadLE16(in + 5));
    command.x = loadLEFloat(in + 7);
    command.y = loadLEFloat(in + 11);
    command.z = loadLEFloat(in + 15);
    command.item = EntityHandle(loadLEI16(in + 19), loadLE16(in + 21));
    command.flagWord = loadLE32(in + 23);
    return command;
  }

  bool operator==(const Command& other) const = default;

 private:
  // A handle as it travels: the serial in the low half, the index above.
  static std::uint32_t handleWord(const EntityHandle& handle) {
    return std::uint32_t{static_cast<std::uint16_t>(handle.serial)} | std::uint32_t{handle.index} << 16;
  }
};
