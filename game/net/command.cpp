/*
 * Packs a command into its 27-byte record and back, field by field at fixed offsets that both
 * directions must share.
 */
#include "game/net/command.h"

#include "engine/stream/byte_order.h"

namespace {

void writeHandle(std::uint8_t* out, const EntityHandle& handle) {
  // A serial of -1 leaves as bytes FF FF; the signed load in readHandle restores it.
  storeLE16(out, static_cast<std::uint16_t>(handle.serial));
  storeLE16(out + 2, handle.index);
}

EntityHandle readHandle(const std::uint8_t* in) { return EntityHandle(loadLEI16(in), loadLE16(in + 2)); }

}  // namespace

void Command::write(std::uint8_t* out) const {
  out[0] = opcode;
  storeLE16(out + 1, issuer);
  writeHandle(out + 3, target);
  storeLEFloat(out + 7, x);
  storeLEFloat(out + 11, y);
  storeLEFloat(out + 15, z);
  writeHandle(out + 19, item);
  storeLE32(out + 23, flagWord);
}

// Needs 27 readable bytes; opcode and coordinates are taken as they come, without a range check.
Command Command::read(const std::uint8_t* in) {
  Command command;
  command.opcode = in[0];
  command.issuer = loadLE16(in + 1);
  command.target = readHandle(in + 3);
  command.x = loadLEFloat(in + 7);
  command.y = loadLEFloat(in + 11);
  command.z = loadLEFloat(in + 15);
  command.item = readHandle(in + 19);
  command.flagWord = loadLE32(in + 23);
  return command;
}
