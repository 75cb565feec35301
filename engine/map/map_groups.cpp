// The map's groups: the group list with its reveal values and the slot
// table, their section of the map file, and the run-time states that the
// roof popping sets and ages.

#include <vector>

#include "engine/map/map_manager.h"
#include "engine/report/error_record.h"

namespace {

const char* const groupsSource = "map/map_groups";

// The least bytes of a stored group: an empty name, and from version 8
// two empty lists.
std::int64_t leastGroupBytes(std::int32_t version) { return version > 7 ? 12 : 4; }

// Whether the bytes left can hold count groups; a stream that cannot tell
// passes (the loops stop at the first failed read).
bool groupsFit(BIStream& stream, std::uint64_t count, std::int32_t version) {
  const std::int64_t left = stream.bytesLeft();
  if (left < 0 || count <= static_cast<std::uint64_t>(left / leastGroupBytes(version))) return true;
  reportWarning(groupsSource, __LINE__, "Map groups section of %llu groups holds only %lld bytes",
                static_cast<unsigned long long>(count), static_cast<long long>(left));
  stream.setState(Stream::fail);
  return false;
}

}  // namespace

void MapManager::clearGroups() { groups.clear(); }

bool MapManager::readGroups(BIStream& stream, std::int32_t version) {
  groups.clear();
  groupValues.clear();
  const auto appendGroups = [&](std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
      MapGroup group;
      group.read(stream, version);
      if (stream.failed()) return false;
      groups.push_back(std::move(group));
      groupValues.push_back(0);
    }
    return true;
  };
  // Slots 1 to size - 1; slot 0 is never stored. The table grows as the
  // records arrive, so a count that a stream without a size cannot hold
  // makes nothing big: the first failed read ends it. The slots of the map
  // read before go first: one a section does not store (slot 0) is a
  // default record, not the earlier map's, which a write would pass on.
  const auto readSlots = [&](std::uint64_t size) {
    groupSlots.clear();
    if (size > 1 && !groupsFit(stream, size - 1, version)) return;
    groupSlots.resize(size == 0 ? 0 : 1);
    if (stream.bytesLeft() >= 0) groupSlots.reserve(static_cast<std::size_t>(size));
    for (std::uint64_t i = 1; i < size; ++i) {
      MapGroup slot;
      if (!slot.read(stream, version)) return;
      groupSlots.push_back(std::move(slot));
    }
  };

  if (version >= 17) {
    std::uint32_t count = 0;
    stream >> count;
    if (stream.failed() || !groupsFit(stream, count, version) || !appendGroups(count)) return false;
    std::uint32_t slots = 0;
    stream >> slots;
    if (stream.failed()) return false;
    readSlots(slots);
    return !stream.failed();
  }

  std::uint64_t last = version <= 13 ? 511 : 1023;
  if (version >= 15) {
    std::uint32_t stored = 0;
    stream >> stored;
    if (stream.failed()) return false;
    last = stored;
  } else {
    // The sections of these versions leave the first, default group out.
    groups.emplace_back();
    groupValues.push_back(0);
  }
  if (!groupsFit(stream, last + 1, version) || !appendGroups(last + 1)) return false;
  const std::uint64_t slots = version <= 13 ? 511 : 1023;
  if (version >= 10) {
    readSlots(slots);
  } else {
    groupSlots.assign(slots, MapGroup{});
  }
  return !stream.failed();
}

bool MapManager::writeGroups(BOStream& stream) {
  stream << static_cast<std::uint32_t>(groups.size());
  for (const MapGroup& group : groups) group.write(stream);
  stream << static_cast<std::uint32_t>(groupSlots.size());
  for (std::size_t i = 1; i < groupSlots.size(); ++i) groupSlots[i].write(stream);
  return !stream.failed();
}

void MapManager::badGroupIndex(std::uint32_t index, const char* table) {
  if (groupIndexWarned_) return;
  groupIndexWarned_ = true;
  reportWarning(groupsSource, __LINE__, "Map group %u lies outside the %s", index, table);
}

void MapManager::setGroupState(std::uint16_t group, std::int32_t state, bool inGroups, bool recursive) {
  if (!inGroups) {
    if (group < groupSlots.size()) {
      groupSlots[group].state = state;
    } else {
      badGroupIndex(group, "group slots");
    }
    return;
  }
  setListState(group, state, recursive);
}

void MapManager::setListState(std::uint16_t first, std::int32_t state, bool recursive) {
  // A group popped in this pass already (timer 200) ends its branch,
  // whatever the state the walk sets. The child lists come from files and
  // may name groups in a cycle: a popping walk ends there by itself, as
  // every group it passes is popped. Other states leave the timer alone,
  // so their walk also visits each group once. The walk keeps its own
  // stack, in the order of a recursion: a long chain must not exhaust the
  // thread's.
  const bool popping = state == 1 || state == 6;
  std::vector<bool> visited;
  if (recursive && !popping) visited.assign(groups.size(), false);
  std::vector<std::uint16_t> pending{first};
  bool firstGroup = true;
  while (!pending.empty()) {
    const std::uint16_t index = pending.back();
    pending.pop_back();
    // Group 0 is "no group": every placement without one names it, and the
    // scene leaves out the placements of a popped group. A child list (or a
    // caller) naming it names nothing.
    if (index == 0) continue;
    if (index >= groups.size()) {
      badGroupIndex(index, "group list");
      continue;
    }
    MapGroup& group = groups[index];
    if (recursive && group.holdTimer == popHold) continue;
    if (!visited.empty()) {
      if (visited[index]) continue;
      visited[index] = true;
    }
    if (state == 6 && firstGroup) {
      // The group itself stays as it is; its children are popped.
      state = 1;
    } else if (state == 1) {
      group.holdTimer = popHold;
      group.state = 1;
    } else {
      group.state = state;
    }
    firstGroup = false;
    if (!recursive) return;
    for (auto child = group.children.rbegin(); child != group.children.rend(); ++child)
      pending.push_back(static_cast<std::uint16_t>(*child & 0xFFFF));
  }
}

bool MapManager::tickGroups() {
  bool changed = false;
  for (MapGroup& group : groups) {
    if (group.holdTimer != 0) {
      --group.holdTimer;
    } else {
      group.state = 0;
    }
    if (group.state != group.previousState) changed = true;
    group.previousState = group.state;
  }
  return changed;
}

void MapManager::setGroupValue(std::uint16_t group, std::int32_t value) {
  if (group < groups.size() && group < groupValues.size()) {
    groupValues[group] = value;
  } else {
    badGroupIndex(group, "group list");
  }
}

bool MapManager::resetGroupValues() {
  for (std::int32_t& value : groupValues) value = 1;
  return true;
}
