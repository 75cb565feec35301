// The World's queries and small registries for entities, traps and scripts:
// zones by name, the exit grids, line of sight with its per-tick cache, the
// trigger mines a radio trigger sets off, and the score list.

#include <algorithm>
#include <limits>

#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "engine/profile/profile.h"
#include "game/core/combat_geometry.h"
#include "game/entity/entity.h"
#include "game/world/name_compare.h"
#include "game/world/world.h"

namespace {

// How far a viewer sees at most, in world units.
constexpr float sightRange = 100.0f;
// The whole-map zone's heights.
constexpr float anywhereTop = 64.0f;
// The team of a score entry whose player is on no team: after every team.
constexpr std::int32_t noTeamScore = 666;

Profile& losProfile() {
  static Profile section("LOS");
  return section;
}

}  // namespace

// ---- Zones and exit grids.

Zone World::findZone(const String& name) const {
  if (!sameName(name, "Anywhere")) {
    for (const Zone& zone : zones)
      if (sameName(zone.name, name)) return zone;
  }
  Zone anywhere;
  anywhere.name = "Anywhere";
  const MapManager::Limits& extent = map_.extent;
  anywhere.minimum = Vec3{extent.x0, 0.0f, extent.z0};
  anywhere.maximum = Vec3{extent.x1, anywhereTop, extent.z1};
  return anywhere;
}

void World::exitGridsOn(bool on) { map_.exitGrids = on ? 1 : 0; }

bool World::exitGridsAreOn() const { return map_.exitGrids != 0; }

bool World::isOnExitGrid(EntityHandle handle) {
  Entity* entity = handle.get();
  if (entity == nullEntity) return false;
  // One cell deeper, so that the tiles the entity stands on count (none
  // below the lowest cell).
  MapBox box = entity->box;
  box.y0 = addSaturated(box.y0, -1);
  ListCollision search(box.normalised(), entity);
  map_.search(search);
  for (const MapObjectCore* object : search.results)
    if ((object->flags & MapObjectCore::exitGridFlag) != 0) return true;
  return false;
}

// ---- Line of sight.

bool World::lineOfSight(EntityHandle viewer, EntityHandle target) {
  if (!viewer.isValid() || !target.isValid()) return false;
  if (answers.lineOfSight.has_value()) return *answers.lineOfSight;
  if (const bool* cached = losCache.find(viewer.index, target.index)) return *cached;

  // The searches are what costs; an answer from the cache is not timed.
  ProfileScope profile(losProfile());
  Entity* from = viewer.get();
  Entity* to = target.get();
  bool clear = false;
  const Vec3 fromEye = eyePoint(*from);
  // The distance to the target's feet, not its eye.
  if (length(to->position - fromEye) <= sightRange) {
    const MapPoint v = toMapPoint(fromEye);
    const MapPoint t = toMapPoint(eyePoint(*to));
    // The box holds both eyes' cells on every axis, whichever side the
    // target lies on. A box that stopped short of the lower end would have
    // no width for a target one cell lower than the viewer, and at a
    // region's edge would meet no region: no wall between them would be
    // found.
    const MapBox box = segmentBounds(v, t);
    // Both ends take the search's stamp, so the walk passes over them.
    BlockSearch search(v, t, box, from, to);
    search.withFlag0800 = 0;
    search.withFlag0001 = 0;
    map_.search(search);
    clear = search.done == 0;
  }
  losCache.store(viewer.index, target.index, clear);
  return clear;
}

// ---- Trigger mines.

void World::addTriggerMine(EntityHandle mine) {
  removeTriggerMine(mine);
  triggerMines.push_back(mine);
}

void World::removeTriggerMine(EntityHandle mine) {
  auto at = std::find(triggerMines.begin(), triggerMines.end(), mine);
  if (at != triggerMines.end()) triggerMines.erase(at);
}

bool World::detonateTriggerMines(std::int32_t frequency) {
  const auto answers = [frequency](EntityHandle& handle) {
    return handle.isValid() && handle.get()->isArmed() && handle.get()->getFrequency() == frequency;
  };
  bool detonated = false;
  auto first = std::find_if(triggerMines.begin(), triggerMines.end(), answers);
  if (first != triggerMines.end()) {
    // A blast may take mines off the list (a chain of blasts disarms them)
    // but never puts one on: the rest of the list as it stood is walked
    // once, and the mines go off in list order, each at most once, as a
    // walk that started again after every change would set them off.
    const std::vector<EntityHandle> rest(first, triggerMines.end());
    for (EntityHandle handle : rest) {
      if (!answers(handle)) continue;
      handle.get()->detonate();
      detonated = true;
    }
  }
  // What such a walk leaves: the mines still armed, in their order.
  std::erase_if(triggerMines,
                [](EntityHandle& handle) { return !handle.isValid() || !handle.get()->isArmed(); });
  return detonated;
}

// ---- The score list.

PlayerScoreList* World::buildScores() {
  delete scores;
  scores = new PlayerScoreList;
  for (std::size_t p = 0; p < players.size(); ++p) {
    const Player& player = players[p];
    if (player.setup.present == 0) continue;
    PlayerScore entry;
    entry.name = player.setup.getName();
    entry.playerIndex = static_cast<std::int32_t>(p);
    // The in-game byte of the setup marks a side that plays on its team.
    if (player.setup.inGame != 0) {
      entry.team = player.team;
      if (player.team < teamCount) entry.teamName = teams[player.team].name;
    } else {
      entry.team = noTeamScore;
    }
    // Counters from a file may hold anything: summed wide, held to 32 bits.
    std::int64_t score = 0;
    for (std::size_t victim = 0; victim < player.killCounters.size(); ++victim) {
      const std::int64_t kills = player.killCounters[victim];
      // Friendly kills, and those of one's own side, count against it.
      if (getPlayerAlignment(static_cast<std::int32_t>(p), static_cast<std::int32_t>(victim)) > 0)
        score -= kills;
      else
        score += kills;
    }
    entry.score = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        score, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    for (EntityHandle member : player.squad) {
      Entity* entity = member.get();
      if (!entity->isActor()) continue;
      if (entity->isAlive())
        ++entry.alive;
      else
        ++entry.dead;
    }
    scores->push_back(entry);
  }
  // Stable: equal entries keep player order on every peer.
  std::stable_sort(scores->begin(), scores->end(), [](const PlayerScore& a, const PlayerScore& b) {
    if (a.team != b.team) return a.team < b.team;
    if ((a.alive > 0) != (b.alive > 0)) return a.alive > 0;
    return a.score > b.score;
  });
  return scores;
}
