#include "game/core/combat_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/math/lockstep_math.h"
#include "engine/math/random.h"
#include "game/core/attributes.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

constexpr float pi = 3.14159265f;

// In 64 bits: a box held at the ends of the 32-bit range, as that of an
// entity read with a position far off the map, spans more than an int.
std::int64_t extent(std::int32_t low, std::int32_t high) { return std::int64_t{high} - low; }

}  // namespace

namespace CombatWord {
const String Long = "Long", Scoped = "Scoped", Hand2Hand = "Hand2Hand", Burst = "Burst", Spray = "Spray",
             Cone = "Cone", vehicle = "vehicle", Radius = "Radius", NightScope = "Night Scope",
             unarmed = "unarmed", normal = "normal", radiation = "radiation", poison = "poison",
             knockover = "knockover", stun = "stun";
}  // namespace CombatWord

const CombatPerks& combatPerks() {
  static const CombatPerks perks = [] {
    const auto index = [](const char* name) { return static_cast<std::size_t>(Perks::indexOf(name)); };
    return CombatPerks{index("sharpshooter"), index("gunner"),        index("nightVision"),
                       index("slayer"),       index("sniper"),        index("betterCriticals"),
                       index("silentDeath"),  index("livingAnatomy"), index("hitTheDeck")};
  }();
  return perks;
}

Random& combatRandom() {
  static Random standIn;
  return theWorld != nullptr ? theWorld->random : standIn;
}

std::int32_t chancePercent(float chance) {
  const std::int32_t truncated = combatTrunc(chance * 100.0f);
  // The product falls short of a whole percent by a rounding step at most:
  // the whole percent one further from zero is the one meant when the
  // chance is the float nearest it. Past 2^24 every float is whole already.
  const std::int64_t further = std::int64_t{truncated} + (chance > 0.0f ? 1 : -1);
  if (std::abs(further) > (std::int64_t{1} << 24)) return truncated;
  return static_cast<float>(further) / 100.0f == chance ? static_cast<std::int32_t>(further) : truncated;
}

float draw(float lo, float hi) { return combatRandom().range(lo, hi); }

std::int32_t drawInt(float lo, float hi) { return combatTrunc(draw(lo, hi)); }

std::int32_t drawRaw() { return combatRandom().draw(); }

float drawUnit() { return static_cast<float>(drawRaw()) * Random::kUnit; }

MapBox segmentBounds(const MapPoint& a, const MapPoint& b) {
  return MapBox{std::min(a.x, b.x),
                std::min(a.y, b.y),
                std::min(a.z, b.z),
                nextSaturated(std::max(a.x, b.x)),
                nextSaturated(std::max(a.y, b.y)),
                nextSaturated(std::max(a.z, b.z))};
}

MapPoint toMapPoint(const Vec3& point) {
  return MapPoint{combatTrunc(point.x * 4.0f), combatTrunc(point.y * 4.0f), combatTrunc(point.z * 4.0f)};
}

Vec3 eyePoint(Entity& entity) {
  Vec3 eye = entity.position;
  eye.y += static_cast<float>(extent(entity.box.y0, entity.box.y1)) * 0.25f * 0.95f;
  return eye;
}

void runMapSearch(MapSearch& search) {
  if (theWorld != nullptr) theWorld->mapManager().search(search);
}

BlockSearch blockSegment(const Vec3& from, const Vec3& to, Entity* exclude, Entity* exclude2) {
  const MapPoint start = toMapPoint(from);
  const MapPoint end = toMapPoint(to);
  BlockSearch search(start, end, segmentBounds(start, end), exclude, exclude2);
  runMapSearch(search);
  return search;
}

std::int32_t coverPenalty(Entity& target, const Vec3& from) {
  if (!target.isAlive() || length(from - target.position) < 3.0f) return 0;
  const MapPoint p = toMapPoint(target.position + normalised(from - target.position) * 3.0f);
  const MapBox& t = target.box;
  // Held to the 32-bit range: the lines of a box at an end of the range
  // start at that end.
  const std::int64_t third = extent(t.y0, t.y1) / 3;
  const std::int32_t mx = clampToInt32((std::int64_t{t.x0} + t.x1) / 2);
  const std::int32_t mz = clampToInt32((std::int64_t{t.z0} + t.z1) / 2);
  const std::int32_t low = addSaturated(t.y0, third), high = addSaturated(t.y0, 2 * third);
  const std::int32_t front = addSaturated(t.z0, -1);
  const MapPoint upper{p.x, high, p.z};
  const MapSegment lines[4] = {
      {{addSaturated(t.x0, -1), t.y0, front}, p},
      {{nextSaturated(t.x1), t.y0, front}, p},
      {{mx, low, mz}, upper},
      {{mx, high, mz}, upper},
  };
  std::int32_t blocked = 0;
  for (const MapSegment& line : lines) {
    LineSearch search(line.start, line.end, segmentBounds(line.start, line.end), &target);
    search.stopAtEntities = 0;
    runMapSearch(search);
    if (search.done) ++blocked;
  }
  return blocked * 30 / 4;
}

float edgeGap(Entity& attacker, Entity& target) {
  const std::int64_t extents = attacker.box.groundExtent() + target.box.groundExtent();
  const float gap = length(target.position - attacker.position) - static_cast<float>(extents) * 0.25f * 0.25f;
  // Written so that a NaN also ends at the floor.
  return gap > 0.001f ? gap : 0.001f;
}

Vec3 gapVector(Entity& attacker, Entity& target) {
  return normalised(target.position - attacker.position) * edgeGap(attacker, target);
}

float arcFraction(Entity& attacker, Entity& target, const Vec3& aimPoint) {
  const Vec3 gap = normalised(gapVector(attacker, target));
  const Vec3 aim = normalised(aimPoint - attacker.position);
  if (gap == Vec3{} || aim == Vec3{}) return 0.0f;
  const float cosine = dot(gap, aim);
  // Straight behind the shooter is a half turn, not on the aim line.
  return lockstep::angleOfCosine(cosine) / pi;
}

bool outsideArc(float fraction, const String& spread) {
  return fraction > 0.19f || (fraction > 0.14f && !(spread == CombatWord::Burst));
}

bool isBehind(Entity& attacker, Entity& target) {
  return dot(target.position - attacker.position, target.orientation.row(2)) > 0.0f;
}
