// What the trigger conditions ask of a side and of a team: the named
// numbers of their squads, combined from the members' own answers.

#include "engine/map/map_entity.h"
#include "engine/math/saturating.h"
#include "game/entity/entity.h"
#include "game/world/mission_tables.h"
#include "game/world/player.h"
#include "game/world/team.h"
#include "game/world/world.h"

namespace {

const String anywhere = "Anywhere";
const String hitPointsName = "hitPoints";

// The names a side answers by asking each member.
const char* const memberNames[] = {"Attribute", "Trait",       "OptionalTrait",
                                   "Stat",      "DerivedStat", "Skill",
                                   "Perk",      "ItemsTagged", "ItemsTaggedEquipped",
                                   "Sneaking",  "Standing",    "Crouching",
                                   "Prone",     "Running",     "Moving",
                                   "Unconcious"};

bool isMemberName(const String& name) {
  for (const char* known : memberNames)
    if (name == known) return true;
  return false;
}

std::int32_t countPoints(const std::vector<Vec3>& points, const Zone& zone) {
  if (zone.name == anywhere) return static_cast<std::int32_t>(points.size());
  std::int32_t count = 0;
  for (const Vec3& point : points)
    if (zone.countsPoint(point)) ++count;
  return count;
}

}  // namespace

std::int32_t Player::quantity(const String& name, const String& subName, const Zone& zone) const {
  const bool everywhere = zone.name == anywhere;
  if (name == "Kills") return countPoints(killPositions, zone);
  if (name == "Deaths") return countPoints(deathPositions, zone);
  if (name == "Alive") {
    std::int32_t count = 0;
    for (EntityHandle member : squad) {
      // A member that is gone stays listed but stands nowhere: a zone that
      // counts what lies outside it must not count it.
      if (everywhere ? member.get()->isAlive() : member.isValid() && zone.containsEntity(member)) ++count;
    }
    return count;
  }
  if (name == "Selected") {
    if (theWorld != nullptr && theWorld->multiplayer != 0) return 0;
    std::int32_t count = 0;
    for (EntityHandle member : squad) {
      const bool selected = (member.get()->entityFlags & MapEntity::markedBit) != 0;
      if (selected && (everywhere || zone.containsEntity(member))) ++count;
    }
    return count;
  }
  if (isMemberName(name)) {
    if (squad.empty()) return 0;
    const QuantityType type(name, subName);
    // Counted in 64 bits: members' answers near the end of the int range
    // (a damaged saved game) add up to more than an int holds.
    std::int64_t sum = 0;
    for (EntityHandle member : squad) sum += member.get()->quantity(type, zone);
    // Dead members count: a squad's health falls as its members die.
    if (subName == hitPointsName) sum /= static_cast<std::int64_t>(squad.size());
    return clampToInt32(sum);
  }
  worldMessage("Unknown quantity type %s", name.text());
  return 0;
}

std::int32_t Team::quantity(const String& name, const String& subName, const Zone& zone) const {
  World* world = theWorld;
  if (world == nullptr) return 0;
  // The team's number is its place among the World's teams; a team that
  // is not one of them has no players.
  std::int32_t number = -1;
  for (std::size_t i = 0; i < world->teams.size(); ++i)
    if (&world->teams[i] == this) number = static_cast<std::int32_t>(i);
  if (number < 0) return 0;
  std::int64_t sum = 0;
  std::int64_t players = 0;
  for (const Player& player : world->players) {
    if (player.team != number) continue;
    sum += player.quantity(name, subName, zone);
    ++players;
  }
  if (players == 0) return 0;
  if (subName == hitPointsName) sum /= players;
  return clampToInt32(sum);
}
