/*
 * Converts lobby records to and from their packed little-endian bytes and keeps the name field
 * terminated on both paths. LobbyPlayer leaves the first 52 bytes to PlayerSetup and puts the team
 * behind them. Neither direction takes a length, so the caller must supply 52 bytes, or 54 with
 * the team.
 */
#include "game/net/player_setup.h"

#include <algorithm>
#include <cstring>

#include "engine/stream/byte_order.h"

namespace {

// A zero byte at the name's last byte is the rule of the record: a name
// that fills all 32 bytes would run into the fields after it.
void terminate(std::array<char, PlayerSetup::nameSize>& name) { name[PlayerSetup::nameSize - 1] = 0; }

}  // namespace

String PlayerSetup::getName() const {
  const auto end = std::find(name.begin(), name.end(), '\0');
  return String::fromBytes(name.data(), static_cast<std::uint32_t>(end - name.begin()));
}

void PlayerSetup::setName(const String& text) {
  // The default operator== compares all 32 bytes, so leftovers of a longer earlier name would make
  // equal names differ.
  name.fill(0);
  const std::uint32_t kept = std::min<std::uint32_t>(text.length(), nameSize - 1);
  std::memcpy(name.data(), text.text(), kept);
}

void PlayerSetup::write(std::uint8_t* out) const {
  out[0] = present;
  out[1] = ready;
  out[2] = filesReceived;
  out[3] = loaded;
  out[4] = observer;
  out[5] = inGame;
  out[6] = human;
  out[7] = spawnChoice;
  // A copy is terminated because this method is const and the public array may have been filled to
  // its last byte.
  std::array<char, nameSize> terminated = name;
  terminate(terminated);
  std::memcpy(out + 8, terminated.data(), nameSize);
  storeLE32(out + 40, networkId);
  storeLE32(out + 44, static_cast<std::uint32_t>(playerNumber));
  storeLE32(out + 48, static_cast<std::uint32_t>(colour));
}

PlayerSetup PlayerSetup::read(const std::uint8_t* in) {
  PlayerSetup setup;
  setup.present = in[0];
  setup.ready = in[1];
  setup.filesReceived = in[2];
  setup.loaded = in[3];
  setup.observer = in[4];
  setup.inGame = in[5];
  setup.human = in[6];
  setup.spawnChoice = in[7];
  std::memcpy(setup.name.data(), in + 8, nameSize);
  terminate(setup.name);
  setup.networkId = loadLE32(in + 40);
  setup.playerNumber = loadLEI32(in + 44);
  setup.colour = loadLEI32(in + 48);
  return setup;
}

void LobbyPlayer::write(std::uint8_t* out) const {
  setup.write(out);
  storeLE16(out + PlayerSetup::recordSize, static_cast<std::uint16_t>(team));
}

LobbyPlayer LobbyPlayer::read(const std::uint8_t* in) {
  return LobbyPlayer{PlayerSetup::read(in), loadLEI16(in + PlayerSetup::recordSize)};
}
