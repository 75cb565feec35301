/*
 * Finds the entities an attack can reach, and fills the event records that the AI reacts to. The
 * two jobs share only the World: the search walks its map, a record takes its clock. Without a
 * World the search comes back unwalked and a record's time is 0.
 */
#include "game/entity/ai/game_event.h"

#include "engine/math/saturating.h"
#include "engine/report/error_record.h"
#include "game/core/game_data.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

std::int32_t mapUnits(float worldUnits) { return truncateSaturated(worldUnits * 4.0f); }

const String radiusKind = "Radius";

}  // namespace

SphereSearch GameEvent::radiusSearch(EntityHandle attacker, EntityHandle weapon, const Vec3& point,
                                     const String& kind) {
  Entity* shooter = attacker.get();
  Entity* arm = weapon.get();
  Vec3 centre = point;
  float radius = 0.0f;
  if (kind == radiusKind) {
    radius = arm->getDamageRadius();
  } else {
    radius = arm->getModeRange(attacker) + 3.0f;
    // With a mode range of 7 the radius is 10: a shooter at x 0 aiming along +x gets its centre at
    // x 10, and the sphere spans x 0 to 20 however far off the point is.
    centre = shooter->position + normalised(point - shooter->position) * radius;
  }
  // Per axis the two ends in map cells, truncated toward zero, ordered
  // (a negative radius from data swaps them), one cell added on the far
  // side so that the cell of the far end is walked too.
  MapBox box = MapBox{mapUnits(centre.x - radius), mapUnits(centre.y - radius), mapUnits(centre.z - radius),
                      mapUnits(centre.x + radius), mapUnits(centre.y + radius), mapUnits(centre.z + radius)}
                   .normalised();
  // Ends at 1.3 and 2.6 give cells 5 and 10, and the far one becomes 11.
  box.x1 = nextSaturated(box.x1);
  box.y1 = nextSaturated(box.y1);
  box.z1 = nextSaturated(box.z1);
  SphereSearch search(centre, radius, box);
  if (theWorld == nullptr) return search;
  theWorld->mapManager().search(search);
  // Measured from the shooter even for a blast, so the first result need not be the one nearest
  // the centre.
  search.sortByDistance(shooter->position);
  return search;
}

GameEvent::GameEvent(const String& eventName, EntityHandle eventSource, EntityHandle eventSubject,
                     const Vec3& eventPosition, float eventValue) {
  createGameEvent(eventName, eventSource, eventSubject, eventPosition, eventValue);
}

void GameEvent::createGameEvent(const String& eventName, EntityHandle eventSource, EntityHandle eventSubject,
                                const Vec3& eventPosition, float eventValue) {
  index = gameData.getEventIndex(eventName);
  // An unknown name still yields a filled record; only its index marks it.
  if (index < 0) {
    index = -1;
    reportWarning("game/entity/ai/game-event", 50, "Unknown event created: %s", eventName.text());
  }
  name = eventName;
  source = eventSource;
  subject = eventSubject;
  position = eventPosition;
  value = eventValue;
  time = theWorld != nullptr ? theWorld->gameTime : 0;
}

// The perceiver becomes the event's source, and the source given here becomes its subject.
GameEvent createGameEvent(const String& name, EntityHandle perceiver, EntityHandle source,
                          const Vec3& position, float weight) {
  return GameEvent(name, perceiver, source, position, weight);
}
