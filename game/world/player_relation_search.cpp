// The relation search over the players' squads.

#include "game/world/player_relation_search.h"

#include "game/entity/entity.h"
#include "game/world/player.h"
#include "game/world/world.h"

PlayerRelationSearch::PlayerRelationSearch(EntityHandle from, const Vec3& point, float radius, bool alive,
                                           std::int32_t kind) {
  World* world = theWorld;
  if (world == nullptr) return;
  // Kept for the check below: an unresolved handle still yields an owner index through get, and
  // only the kind Any goes on with it.
  const bool resolved = from.isValid();
  const std::int32_t p = from.get()->playerIndex;
  if (p < 0 || p >= static_cast<std::int32_t>(world->players.size())) return;
  if (!resolved && kind != Any) return;
  const Player& player = world->players[static_cast<std::size_t>(p)];
  source = from;
  position = point;
  sourcePlayer = p;
  sourceTeam = player.team;
  aliveOnly = alive ? 1 : 0;
  radiusSquared = radius * radius;
  nearestDistanceSquared = 3.4028235e38f;
  sourceIsHuman = player.isHuman() ? 1 : 0;
  const auto count = static_cast<std::int32_t>(world->players.size());
  for (std::int32_t i = 0; i < count; ++i) addPlayer(i, kind);
}

bool PlayerRelationSearch::admits(std::int32_t i, std::int32_t kind) const {
  // The scenery's members pass every kind.
  if (i == 0) return true;
  const World& world = *theWorld;
  // The argument order depends on the source: a human player 1 looking at player 4 asks
  // getPlayerAlignment(4, 1), any other source asks (1, 4). An alignment of 0 passes NotFriendly
  // but not Hostile.
  const auto alignment = [&]() {
    return sourceIsHuman != 0 ? world.getPlayerAlignment(i, sourcePlayer)
                              : world.getPlayerAlignment(sourcePlayer, i);
  };
  switch (kind) {
    case Hostile:
      return alignment() < 0;
    case SameTeam:
      return world.players[static_cast<std::size_t>(i)].team == sourceTeam;
    case SamePlayer:
      return i == sourcePlayer;
    case NotFriendly:
      return alignment() <= 0;
    case Any:
      return true;
    default:
      return false;
  }
}

// Relies on the source fields the constructor filled in. Results accumulate, so a second call for
// the same player lists its members twice.
void PlayerRelationSearch::addPlayer(std::int32_t i, std::int32_t kind) {
  World* world = theWorld;
  if (world == nullptr || i < 0 || i >= static_cast<std::int32_t>(world->players.size())) return;
  if (!admits(i, kind)) return;
  for (EntityHandle member : world->players[static_cast<std::size_t>(i)].squad) {
    if (!member.isValid()) continue;
    Entity* entity = member.get();
    if (!entity->isOnMap()) continue;
    if (aliveOnly != 0 && !entity->isAlive()) continue;
    const Vec3 d = entity->position - position;
    const float distanceSquared = d.x * d.x + d.y * d.y + d.z * d.z;
    // The nearest is updated before the radius test, so it may be missing from results: with
    // radius 5, a lone member at distance 8 has 64 against 25, is not appended, yet becomes
    // nearest. On a tie the member examined first stays.
    if (distanceSquared < nearestDistanceSquared) {
      nearest = member;
      nearestDistanceSquared = distanceSquared;
    }
    // A member exactly at the radius is left out.
    if (radiusSquared == 0.0f || distanceSquared < radiusSquared) results.push_back(member);
  }
}
