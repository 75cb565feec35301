/*
 * Turns a GameSettings block into its byte record and back, and passes that record through binary
 * streams. write goes through toRecord and read through fromRecord; both find each field by the
 * same Offset constants, so a new or moved field must change in both. Numbers of either kind end
 * in putU32 and getU32, which alone fix the byte order. Values are carried over without range
 * checks.
 */
#include "common/game_settings.h"

#include <cstring>

#include "engine/stream/binary_stream.h"

namespace {

// Little-endian, whatever the machine: the record travels between peers.
void putU32(GameSettings::Record& r, std::size_t at, std::uint32_t v) {
  // The cast keeps the low 8 bits of each shift: 0x01020304 is stored as 04 03 02 01.
  for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t getU32(const GameSettings::Record& r, std::size_t at) {
  std::uint32_t v = 0;
  // Widened to unsigned before the shift: a plain byte would promote to signed int, and 0x80 or
  // more shifted by 24 would reach the sign bit.
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(r[at + i]) << (8 * i);
  return v;
}
void putI32(GameSettings::Record& r, std::size_t at, std::int32_t v) {
  putU32(r, at, static_cast<std::uint32_t>(v));
}
std::int32_t getI32(const GameSettings::Record& r, std::size_t at) {
  return static_cast<std::int32_t>(getU32(r, at));
}
void putFloat(GameSettings::Record& r, std::size_t at, float v) {
  std::uint32_t bits;
  // Copies the bit pattern; a cast would convert the value and make 1.5 into 1.
  std::memcpy(&bits, &v, sizeof bits);
  putU32(r, at, bits);
}
float getFloat(const GameSettings::Record& r, std::size_t at) {
  const std::uint32_t bits = getU32(r, at);
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace

GameSettings::Record GameSettings::toRecord() const {
  Record r{};
  putI32(r, Offset::randomSeed, randomSeed);
  putI32(r, Offset::bandwidth, bandwidth);
  putI32(r, Offset::difficulty, difficulty);
  putI32(r, Offset::reserved, reserved);
  putI32(r, Offset::numTeams, numTeams);
  putFloat(r, Offset::ctbSpeed, ctbSpeed);
  putFloat(r, Offset::friendlyFire, friendlyFire);
  putI32(r, Offset::turnBased, turnBased);
  // The two flags take one byte each, so the next integer starts at 34, unaligned, which bytewise
  // storing allows.
  r[Offset::allowTeamChanges] = allowTeamChanges ? 1 : 0;
  r[Offset::hardCore] = hardCore ? 1 : 0;
  putI32(r, Offset::turnBasedTimeLimit, turnBasedTimeLimit);
  putI32(r, Offset::lineOfSightType, lineOfSightType);
  putI32(r, Offset::maxSquadMembers, maxSquadMembers);
  putFloat(r, Offset::gameTimeLimit, gameTimeLimit);
  putFloat(r, Offset::timeOfDay, timeOfDay);
  putI32(r, Offset::squadSelectTime, squadSelectTime);
  return r;
}

GameSettings GameSettings::fromRecord(const Record& r) {
  GameSettings s;
  s.randomSeed = getI32(r, Offset::randomSeed);
  s.bandwidth = getI32(r, Offset::bandwidth);
  s.difficulty = getI32(r, Offset::difficulty);
  s.reserved = getI32(r, Offset::reserved);
  s.numTeams = getI32(r, Offset::numTeams);
  s.ctbSpeed = getFloat(r, Offset::ctbSpeed);
  s.friendlyFire = getFloat(r, Offset::friendlyFire);
  s.turnBased = getI32(r, Offset::turnBased);
  s.allowTeamChanges = r[Offset::allowTeamChanges] != 0;
  s.hardCore = r[Offset::hardCore] != 0;
  s.turnBasedTimeLimit = getI32(r, Offset::turnBasedTimeLimit);
  s.lineOfSightType = getI32(r, Offset::lineOfSightType);
  s.maxSquadMembers = getI32(r, Offset::maxSquadMembers);
  s.gameTimeLimit = getFloat(r, Offset::gameTimeLimit);
  s.timeOfDay = getFloat(r, Offset::timeOfDay);
  s.squadSelectTime = getI32(r, Offset::squadSelectTime);
  return s;
}

void GameSettings::write(BOStream& out) const {
  const Record r = toRecord();
  out.write(r.data(), static_cast<std::int32_t>(r.size()));
}

void GameSettings::read(BIStream& in) {
  // The bytes land in a local record first, so a read that stops halfway cannot mix new fields
  // with old.
  Record r{};
  in.read(r.data(), static_cast<std::int32_t>(r.size()));
  if (in.failed()) return;
  *this = fromRecord(r);
}
