#pragma once
// Byte images of the protocol's records written with the little-endian
// writers of the test support, straight from the layouts: a test compares
// what the code encodes with them and feeds them to the decoders.

#include <cstdint>
#include <string>
#include <vector>

#include "game/net/command.h"
#include "game/world/entity_handle.h"
#include "tests/support/little_endian.h"

namespace net_test {

using little_endian::ByteBuilder;

// A command's 27 bytes: opcode, issuer index, target (serial, index),
// x, y, z, item (serial, index), flag word.
inline ByteBuilder& commandImage(ByteBuilder& out, std::uint8_t opcode, std::uint16_t issuer,
                                 EntityHandle target, float x, float y, float z, EntityHandle item,
                                 std::uint32_t flagWord) {
  return out.u8(opcode)
      .u16(issuer)
      .i16(target.serial)
      .u16(target.index)
      .f32(x)
      .f32(y)
      .f32(z)
      .i16(item.serial)
      .u16(item.index)
      .u32(flagWord);
}

inline std::string commandBytes(std::uint8_t opcode, std::uint16_t issuer, EntityHandle target, float x,
                                float y, float z, EntityHandle item, std::uint32_t flagWord) {
  ByteBuilder out;
  return commandImage(out, opcode, issuer, target, x, y, z, item, flagWord).bytes();
}

// A command whose every field differs from its neighbours', told apart by
// i.
inline Command sampleCommand(int i) {
  Command command;
  command.opcode = static_cast<std::uint8_t>(i % 35);
  command.issuer = static_cast<std::uint16_t>(100 + i);
  command.target = EntityHandle(static_cast<std::int16_t>(-i), static_cast<std::uint16_t>(2 * i));
  command.x = 0.5f * static_cast<float>(i);
  command.y = -1.25f;
  command.z = 1000.0f + static_cast<float>(i);
  command.item = EntityHandle(static_cast<std::int16_t>(i), static_cast<std::uint16_t>(3 * i + 1));
  command.flagWord = 0x80000001u + static_cast<std::uint32_t>(i);
  return command;
}

inline ByteBuilder& sampleCommandImage(ByteBuilder& out, int i) {
  const Command c = sampleCommand(i);
  return commandImage(out, c.opcode, c.issuer, c.target, c.x, c.y, c.z, c.item, c.flagWord);
}

// Message 1: the header, then n sample commands from first on.
inline std::string frameImage(std::int32_t seed, std::int32_t count, std::int32_t nextFrameTick,
                              std::int32_t frameTick, int commands, int first = 0) {
  ByteBuilder out;
  out.i32(1).i32(0).i32(seed).i32(count).i32(nextFrameTick).i32(frameTick);
  for (int i = 0; i < commands; ++i) sampleCommandImage(out, first + i);
  return out.bytes();
}

inline std::string text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}
inline std::string text(const std::uint8_t* data, std::int32_t length) {
  return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
}

}  // namespace net_test
