// The stored forms of players and teams: "<Player>" (versions 1 to 7, written
// as 7) with its "<Group Header>" and "<PInfoH>" records, and "<Team>"
// (versions 1 and 2). Readers compare the tag only and branch on the
// version field by field; handles are stored index first, then serial.

#include <array>

#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/world/player.h"
#include "game/world/stream_counts.h"
#include "game/world/team.h"

namespace {

void writePlayerVec3(BOStream& output, const Vec3& v) { output << v.x << v.y << v.z; }

Vec3 readPlayerVec3(BIStream& input) {
  Vec3 v;
  input >> v.x >> v.y >> v.z;
  return v;
}

// Index first, then the serial: the order of the player records (commands
// and the entity table put the serial first).
void writeHandle(BOStream& output, const EntityHandle& handle) { output << handle.index << handle.serial; }

EntityHandle readHandle(BIStream& input) {
  EntityHandle handle;
  input >> handle.index >> handle.serial;
  return handle;
}

// Reads a count, then that many elements through readOne. elementSize is the stored size of one
// element in bytes; a count that countFits refuses leaves the list empty. The loop stops once the
// stream has failed, so it does not run out the full count.
template <typename T, typename ReadOne>
bool readList(BIStream& input, std::vector<T>& out, std::int64_t elementSize, ReadOne&& readOne) {
  std::uint32_t n = 0;
  input >> n;
  out.clear();
  if (!countFits(input, n, elementSize)) return false;
  for (std::uint32_t i = 0; i < n && !input.failed(); ++i) out.push_back(readOne());
  return !input.failed();
}

}  // namespace

// ---- Selection groups.

bool SelectionGroup::write(BOStream& output) const {
  BinaryHeader(tag, version).write(output);
  output << static_cast<std::uint32_t>(members.size());
  // Each bool takes a whole byte, so a group of 3 members is stored as the count 3, three bytes of
  // 0 or 1 and then the stored byte; read passes 1 as the element size for the same reason.
  for (bool bit : members) output << static_cast<std::uint8_t>(bit ? 1 : 0);
  output << stored;
  return !output.failed();
}

bool SelectionGroup::read(BIStream& input) {
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == tag)) return false;
  std::uint32_t n = 0;
  input >> n;
  members.clear();
  if (!countFits(input, n, 1)) return false;
  for (std::uint32_t i = 0; i < n && !input.failed(); ++i) {
    std::uint8_t bit = 0;
    input >> bit;
    members.push_back(bit != 0);
  }
  stored = 1;
  if (header.version >= 2) input >> stored;
  return !input.failed();
}

// ---- Players.

bool Player::write(BOStream& output) const {
  // Writes the full layout of the current version, so the order here must match read with its
  // newer version branches taken. The team has no field of its own and goes out inside the setup
  // block.
  BinaryHeader(tag, version).write(output);
  output << name << type;
  writePlayerVec3(output, viewPosition);
  output << captureScore;
  writeHandle(output, controller);
  for (const SelectionGroup& group : selectionGroups) group.write(output);
  output << pendingExperience << joined;
  // Second copy of the view position. From version 5 on read takes both, so leaving one out would
  // shift the fields after it by 12 bytes.
  writePlayerVec3(output, viewPosition);
  output << static_cast<std::uint32_t>(killCounters.size());
  for (std::int32_t count : killCounters) output << count;
  output << static_cast<std::uint32_t>(killPositions.size());
  for (const Vec3& position : killPositions) writePlayerVec3(output, position);
  output << static_cast<std::uint32_t>(deathPositions.size());
  for (const Vec3& position : deathPositions) writePlayerVec3(output, position);
  writeSetup(output);
  writeHandle(output, currentMember);
  writeHandle(output, secondMember);
  output << lastTrapFrequency;
  return !output.failed();
}

bool Player::read(BIStream& input) {
  // Runs before the tag check, so a record with another tag still empties this side. It must also
  // precede reading the controller handle, because reset destroys the Controller entity the side
  // holds at that moment.
  reset();
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == tag)) return false;
  const std::int32_t v = header.version;
  // The type is stored directly rather than through setType, so loading makes no Controller; the
  // handle comes from the record.
  input >> name >> type;
  viewPosition = readPlayerVec3(input);
  input >> captureScore;
  if (v > 1) controller = readHandle(input);
  // Only versions 3 and 4 keep the team here; from version 5 on it is in the setup block. A
  // version 4 record ends after the selection groups, a version 2 record after the controller.
  if (v == 3 || v == 4) input >> team;
  if (v > 3) {
    for (SelectionGroup& group : selectionGroups)
      if (!group.read(input)) return false;
  }
  if (v > 4) {
    input >> pendingExperience >> joined;
    // The view position comes twice; the second copy is the one kept.
    viewPosition = readPlayerVec3(input);
    if (!readList(input, killCounters, 4, [&] {
          std::int32_t count = 0;
          input >> count;
          return count;
        }))
      return false;
    if (!readList(input, killPositions, 12, [&] { return readPlayerVec3(input); })) return false;
    if (!readList(input, deathPositions, 12, [&] { return readPlayerVec3(input); })) return false;
    if (!readSetup(input)) return false;
  }
  if (v > 5) {
    currentMember = readHandle(input);
    secondMember = readHandle(input);
  }
  if (v > 6) input >> lastTrapFrequency;
  // Nobody plays a side that was read until a participant is spawned into
  // it.
  setup.present = 0;
  return !input.failed();
}

void Player::writeSetup(BOStream& output) const {
  BinaryHeader(setupTag, setupVersion).write(output);
  output << setup.present << setup.ready << setup.loaded << setup.spawnChoice << setup.human;
  output << setup.playerNumber << setup.colour << team;
  // The name goes out as a fixed block of nameSize bytes without a length. The zero is forced into
  // the last byte of a copy, since this const method cannot change setup.
  std::array<char, PlayerSetup::nameSize> terminated = setup.name;
  terminated.back() = 0;
  output.write(terminated.data(), static_cast<std::int32_t>(terminated.size()));
}

bool Player::readSetup(BIStream& input) {
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == setupTag)) return false;
  input >> setup.present >> setup.ready >> setup.loaded >> setup.spawnChoice >> setup.human;
  input >> setup.playerNumber >> setup.colour >> team;
  input.read(setup.name.data(), static_cast<std::int32_t>(setup.name.size()));
  setup.name.back() = 0;
  return !input.failed();
}

// ---- Teams.

bool Team::write(BOStream& output) const {
  BinaryHeader(tag, version).write(output);
  output << name << inUse << role;
  return !output.failed();
}

bool Team::read(BIStream& input) {
  reset();
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == tag)) return false;
  input >> name >> inUse;
  // Version 1 ends after inUse, so role keeps the value reset gave it.
  if (header.version >= 2) input >> role;
  return !input.failed();
}
