#pragma once
// The measures the attack rules share: map-unit points, eye points, the
// segment searches along a line of fire and the cover lines, the edge gap
// between two entities and the angle of a spread. Every float-to-integer
// conversion of the rules goes through combatTrunc, which truncates toward
// zero and stays defined for any value a damaged record or a far point may
// give (infinity and NaN included).

#include <cstdint>

#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "engine/math/vec3.h"
#include "engine/string/string.h"

class Entity;
class Random;

inline std::int32_t combatTrunc(float value) { return truncateSaturated(value); }
// A chance (1 is certain) as a percent, truncated toward zero. A chance
// given as a whole percent is that percent: 0.53 is held as the float a
// hair below it, whose product with 100 would truncate to 52.
std::int32_t chancePercent(float chance);

// The World's generator, from which every draw of the attack rules comes
// (a generator of its own while there is no World, so that nothing breaks).
Random& combatRandom();
// One draw on [lo, hi).
float draw(float lo, float hi);
// trunc(draw(lo, hi)).
std::int32_t drawInt(float lo, float hi);
// One raw 15-bit value.
std::int32_t drawRaw();
// One raw value as a fraction in [0, 1).
float drawUnit();

// The words of weapon modes and attack kinds the rules compare with, made
// once: comparing with a literal would make a String of it every time.
namespace CombatWord {
extern const String Long, Scoped, Hand2Hand, Burst, Spray, Cone, vehicle, Radius, NightScope, unarmed, normal,
    radiation, poison, knockover, stun;
}  // namespace CombatWord

// The perks the attack rules read, by their place in the perk table: found
// by name once, not on every shot.
struct CombatPerks {
  std::size_t sharpshooter, gunner, nightVision, slayer, sniper, betterCriticals, silentDeath, livingAnatomy,
      hitTheDeck;
};
const CombatPerks& combatPerks();

// The box a segment search walks: both ends inside, the far corner one cell
// out (boxes are half open), never past the last cell.
MapBox segmentBounds(const MapPoint& a, const MapPoint& b);
// World units times 4, each truncated toward zero.
MapPoint toMapPoint(const Vec3& point);
// The position raised by 0.95 of the box height (map units of 0.25).
Vec3 eyePoint(Entity& entity);

// Runs a search over the current World's map; nothing without a World.
void runMapSearch(MapSearch& search);
// A BlockSearch along the segment from one point to the other (world units,
// taken to map units), passing over the excluded entities, already run.
BlockSearch blockSegment(const Vec3& from, const Vec3& to, Entity* exclude, Entity* exclude2 = nullptr);

// 0, 7, 15, 22 or 30: a quarter of 30 for each of four lines from the
// target's box toward the point 3 world units from its position in the
// direction of `from` that a placed object stops. Only for a live target
// at least 3 world units from `from`; 0 otherwise.
std::int32_t coverPenalty(Entity& target, const Vec3& from);

// |T - A| less a sixteenth of both boxes' ground extents (x and z, map
// units), at least 0.001.
float edgeGap(Entity& attacker, Entity& target);
// The unit vector from the attacker toward the target times the edge gap.
Vec3 gapVector(Entity& attacker, Entity& target);
// The angle between the gap vector and the direction from the attacker to
// the aim point, over pi (0..1). 0 when either direction is undefined (a
// zero vector or no number); a cosine rounded just past -1 or 1 counts as
// that end.
float arcFraction(Entity& attacker, Entity& target, const Vec3& aimPoint);
// Beyond 0.19 pi for a burst, beyond 0.14 pi for any other spread.
bool outsideArc(float fraction, const String& spread);

// The angle between the direction from the attacker to the target and the
// target's facing is below 90 degrees: the attacker stands behind it.
bool isBehind(Entity& attacker, Entity& target);
