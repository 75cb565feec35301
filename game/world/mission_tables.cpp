// Zones, script timers and variables, the multiplayer header and the
// minimap objectives: their queries and their tagged sections.

#include "game/world/mission_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "engine/string/string.h"
#include "game/entity/entity.h"
#include "game/world/stream_counts.h"
#include "game/world/world.h"

namespace {

// A map box is in cells of a quarter world unit.
constexpr float worldUnitsPerCell = 0.25f;

void writeVec3(BOStream& output, const Vec3& v) { output << v.x << v.y << v.z; }

void readVec3(BIStream& input, Vec3& v) { input >> v.x >> v.y >> v.z; }

void writeStrings(BOStream& output, const std::vector<String>& strings) {
  output << static_cast<std::uint32_t>(strings.size());
  for (const String& s : strings) output << s;
}

template <typename T>
void writeNumbers(BOStream& output, const std::vector<T>& numbers) {
  output << static_cast<std::uint32_t>(numbers.size());
  for (T n : numbers) output << n;
}

// Room reserved ahead for a list: a stream that cannot tell its size lets
// any count through, so the rest grows only as elements really arrive.
constexpr std::uint32_t reservedAhead = 4096;

// A count past the most a list may hold is refused with a warning naming
// the record, before any element is read; the stream fails.
bool withinMost(BIStream& input, std::uint32_t n, std::uint32_t most, const char* record) {
  if (n <= most) return true;
  reportWarning("world-mission", __LINE__, "%s list of %u entries refused (at most %u)", record, n, most);
  input.setState(Stream::fail);
  return false;
}

constexpr std::uint32_t anyCount = std::numeric_limits<std::uint32_t>::max();

// A u32 count and that many Strings, the count bounded by the bytes left
// and by the most the list may hold.
bool readStrings(BIStream& input, std::vector<String>& out, std::uint32_t most = anyCount,
                 const char* record = "") {
  out.clear();
  std::uint32_t n = 0;
  if (!readCount(input, n, minStringSize) || !withinMost(input, n, most, record)) return false;
  out.reserve(std::min(n, reservedAhead));
  for (std::uint32_t i = 0; i < n; ++i) {
    String s;
    input >> s;
    if (input.failed()) return false;
    out.push_back(s);
  }
  return true;
}

template <typename T>
bool readNumbers(BIStream& input, std::vector<T>& out, std::uint32_t most = anyCount,
                 const char* record = "") {
  out.clear();
  std::uint32_t n = 0;
  if (!readCount(input, n, sizeof(T)) || !withinMost(input, n, most, record)) return false;
  out.reserve(std::min(n, reservedAhead));
  for (std::uint32_t i = 0; i < n; ++i) {
    T value{};
    input >> value;
    if (input.failed()) return false;
    out.push_back(value);
  }
  return true;
}

// Seconds of an old timer section as milliseconds, truncated; a value that
// is no number, or beyond what 64 bits hold, is cut to the nearest end.
std::int64_t secondsToMilliseconds(float seconds) {
  const double ms = static_cast<double>(seconds) * 1000.0;
  if (std::isnan(ms)) return 0;
  constexpr double limit = 9.2e18;
  if (ms >= limit) return std::numeric_limits<std::int64_t>::max();
  if (ms <= -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(ms);
}

}  // namespace

// ---- Zones.

Zone::Zone() {
  if (theWorld != nullptr) minimum = theWorld->mapManager().projection.centre();
  maximum = minimum + Vec3{1.0f, 1.0f, 1.0f};
}

bool Zone::containsBox(const float box[6]) const {
  const bool overlap = box[3] > minimum.x && box[0] < maximum.x && box[4] > minimum.y && box[1] < maximum.y &&
                       box[5] > minimum.z && box[2] < maximum.z;
  return touching != 0 ? overlap : !overlap;
}

bool Zone::countsPoint(const Vec3& point) const {
  const bool inside = minimum.x <= point.x && point.x < maximum.x && minimum.y <= point.y && point.y < maximum.y &&
                      minimum.z <= point.z && point.z < maximum.z;
  return touching != 0 ? inside : !inside;
}

bool Zone::containsEntity(EntityHandle handle) const {
  const Entity* entity = handle.get();
  const MapBox& b = entity->box;
  const float box[6] = {
      static_cast<float>(b.x0) * worldUnitsPerCell, static_cast<float>(b.y0) * worldUnitsPerCell,
      static_cast<float>(b.z0) * worldUnitsPerCell, static_cast<float>(b.x1) * worldUnitsPerCell,
      static_cast<float>(b.y1) * worldUnitsPerCell, static_cast<float>(b.z1) * worldUnitsPerCell};
  return containsBox(box);
}

bool Zone::write(BOStream& output) const {
  BinaryHeader(tag, version).write(output);
  writeVec3(output, colour);
  output << name;
  writeVec3(output, minimum);
  writeVec3(output, maximum);
  return !output.failed();
}

bool Zone::read(BIStream& input) {
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == tag)) return false;
  readVec3(input, colour);
  input >> name;
  readVec3(input, minimum);
  readVec3(input, maximum);
  if (input.failed()) return false;
  orderCorners();
  return true;
}

// Every test of the zone takes minimum <= maximum on each axis: a box whose
// corners come the other way round (an older editor stored them as they
// were dragged) would hold nothing at all, and one that is no number would
// reach the routes planned round the zone. The lower bound of each axis
// becomes its minimum; a bound that is no number takes the other one (0 if
// both are none), so the zone is flat there and holds nothing, as before.
void Zone::orderCorners() {
  bool changed = false;
  const auto order = [&changed](float& low, float& high) {
    if (std::isnan(low) || std::isnan(high)) {
      const float kept = std::isnan(low) ? (std::isnan(high) ? 0.0f : high) : low;
      low = kept;
      high = kept;
      changed = true;
    } else if (high < low) {
      std::swap(low, high);
      changed = true;
    }
  };
  order(minimum.x, maximum.x);
  order(minimum.y, maximum.y);
  order(minimum.z, maximum.z);
  if (changed)
    reportWarning("world-mission", __LINE__,
                  "zone %s: corners out of order or not numbers, taken as (%g, %g, %g) - (%g, %g, %g)",
                  name.text(), static_cast<double>(minimum.x), static_cast<double>(minimum.y),
                  static_cast<double>(minimum.z), static_cast<double>(maximum.x),
                  static_cast<double>(maximum.y), static_cast<double>(maximum.z));
}

// ---- Timers.

void TimerTable::clear() {
  values.clear();
  names.clear();
  countsDown.clear();
  stopped.clear();
  shown.clear();
}

std::int32_t TimerTable::find(const String& name) const {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (equalIgnoringCase(names[i], name)) return static_cast<std::int32_t>(i);
  return -1;
}

void TimerTable::setTimer(const String& name, std::int64_t seconds, bool countsDownNow) {
  const std::int64_t ms = saturatedMultiply(seconds, 1000);
  const std::int64_t value = countsDownNow ? saturatedAdd(now(), ms) : saturatedSubtract(now(), ms);
  const std::int32_t i = find(name);
  if (i < 0) {
    values.push_back(value);
    names.push_back(name);
    countsDown.push_back(countsDownNow ? 1 : 0);
    stopped.push_back(0);
    shown.push_back(0);
    return;
  }
  values[static_cast<std::size_t>(i)] = value;
  countsDown[static_cast<std::size_t>(i)] = countsDownNow ? 1 : 0;
  stopped[static_cast<std::size_t>(i)] = 0;
}

std::int64_t TimerTable::getTime(std::size_t i) const {
  if (i >= names.size()) return 0;
  if (stopped[i] != 0) return values[i];
  return countsDown[i] != 0 ? saturatedSubtract(values[i], now()) : saturatedSubtract(now(), values[i]);
}

std::int64_t TimerTable::getTime(const String& name) const {
  const std::int32_t i = find(name);
  return i < 0 ? 0 : getTime(static_cast<std::size_t>(i));
}

void TimerTable::stopTimer(const String& name) {
  const std::int32_t i = find(name);
  if (i < 0) {
    values.push_back(0);
    names.push_back(name);
    countsDown.push_back(0);
    stopped.push_back(1);
    shown.push_back(0);
    return;
  }
  const std::size_t at = static_cast<std::size_t>(i);
  values[at] = getTime(at);
  stopped[at] = 1;
}

void TimerTable::resumeTimer(const String& name) {
  const std::int32_t i = find(name);
  if (i < 0) return;
  const std::size_t at = static_cast<std::size_t>(i);
  if (stopped[at] == 0) return;
  const std::int64_t reading = values[at];
  values[at] = countsDown[at] != 0 ? saturatedAdd(now(), reading) : saturatedSubtract(now(), reading);
  stopped[at] = 0;
}

void TimerTable::followClock(std::int64_t from, std::int64_t to) {
  const std::int64_t by = saturatedSubtract(to, from);
  for (std::size_t i = 0; i < values.size(); ++i)
    if (stopped[i] == 0) values[i] = saturatedAdd(values[i], by);
}

bool TimerTable::write(BOStream& output) const {
  BinaryHeader(tag, version).write(output);
  writeNumbers(output, values);
  writeStrings(output, names);
  writeNumbers(output, countsDown);
  writeNumbers(output, stopped);
  writeNumbers(output, shown);
  return !output.failed();
}

bool TimerTable::read(BIStream& input) {
  clear();
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == tag)) return false;
  bool read = true;
  if (header.version >= 2) {
    read = readNumbers(input, values) && readStrings(input, names) && readNumbers(input, countsDown) &&
           readNumbers(input, stopped) && readNumbers(input, shown);
  } else {
    std::vector<float> seconds;
    read = readStrings(input, names) && readNumbers(input, seconds) && readNumbers(input, countsDown) &&
           readNumbers(input, shown);
    values.reserve(seconds.size());
    for (float s : seconds) values.push_back(secondsToMilliseconds(s));
    stopped.assign(names.size(), 0);
  }
  // Parallel vectors of different lengths would have find hand out an index
  // past the end of the shorter ones: a table cut or unequal keeps nothing.
  const std::size_t n = names.size();
  if (!read || input.failed() || values.size() != n || countsDown.size() != n || stopped.size() != n ||
      shown.size() != n) {
    clear();
    return false;
  }
  return true;
}

// ---- Variables.

void VarTable::setVariable(const String& name, const String& value) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (equalIgnoringCase(names[i], name)) {
      values[i] = value;
      return;
    }
  }
  names.push_back(name);
  values.push_back(value);
}

String VarTable::getVariable(const String& name) const {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (equalIgnoringCase(names[i], name)) return values[i];
  return String();
}

bool VarTable::write(BOStream& output) const {
  BinaryHeader(tag, version).write(output);
  writeStrings(output, names);
  writeStrings(output, values);
  return !output.failed();
}

bool VarTable::read(BIStream& input) {
  clear();
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == tag)) return false;
  // A table cut or unequal keeps nothing: names and values go side by side.
  if (!readStrings(input, names) || !readStrings(input, values) || input.failed() ||
      names.size() != values.size()) {
    clear();
    return false;
  }
  return true;
}

// ---- The multiplayer header.

bool MultiplayerHeader::write(BOStream& output) const {
  BinaryHeader(tag, version).write(output);
  writeStrings(output, teamNames);
  writeNumbers(output, teamNumbers);
  writeStrings(output, playerNames);
  writeNumbers(output, playerNumbers);
  writeNumbers(output, playerTeams);
  writeNumbers(output, playerSetupWords);
  output << gameMode << reserved << speechFile;
  return !output.failed();
}

bool MultiplayerHeader::read(BIStream& input) {
  clear();
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == tag)) {
    reportWarning("world-mission", __LINE__, "invalid mplayer Header");
    return false;
  }
  // The lists name teams 1 to 8 and the human sides, which the writer
  // takes from the World: never more teams, nor more sides than a mission
  // holds. The lobby reads the header of every mission it lists, and a
  // small zlib body inflates to a gigabyte of empty names: a longer count
  // is refused before its names are read.
  constexpr std::uint32_t teams = World::teamCount - 1;
  constexpr std::uint32_t sides = World::maxPlayers;
  constexpr const char* record = "mplayer Header";
  if (!readStrings(input, teamNames, teams, record) || !readNumbers(input, teamNumbers, teams, record) ||
      !readStrings(input, playerNames, sides, record) || !readNumbers(input, playerNumbers, sides, record) ||
      !readNumbers(input, playerTeams, sides, record) ||
      !readNumbers(input, playerSetupWords, sides, record)) {
    // A header cut inside its lists is not half kept: the lobby walks them
    // side by side.
    clear();
    return false;
  }
  // The lobby walks the lists side by side.
  const std::size_t players = playerNames.size();
  if (teamNumbers.size() != teamNames.size() || playerNumbers.size() != players ||
      playerTeams.size() != players || playerSetupWords.size() != players) {
    clear();
    return false;
  }
  if (header.version >= 2) input >> gameMode;
  if (header.version >= 3) input >> reserved;
  if (header.version >= 4) input >> speechFile;
  if (input.failed()) {
    clear();
    return false;
  }
  valid = 1;
  return true;
}

// ---- Minimap objectives.

bool MinimapObjective::write(BOStream& output) const {
  BinaryHeader(tag, version).write(output);
  output << x << y << titleKey << size << status << number;
  return !output.failed();
}

bool MinimapObjective::read(BIStream& input) {
  BinaryHeader header;
  header.read(input);
  if (!(header.tag == tag)) {
    reportWarning("world-mission", __LINE__, "invalid minimap objective");
    return false;
  }
  input >> x >> y >> titleKey >> size >> status;
  number = 0;
  if (header.version >= 2) input >> number;
  return !input.failed();
}
