#pragma once
// Something that happened in the game that the AI may react to: a record
// naming an event of the AI table, who reports it, what it is about, where
// and when; and the searches that decide who is affected. So far the one
// search the attack rules use: which entities a spread or a blast can
// reach.

#include <cstdint>

#include "engine/map/map_searches.h"
#include "engine/math/vec3.h"
#include "engine/string/string.h"
#include "game/world/entity_handle.h"

class GameEvent {
 public:
  // The empty event: no name, index -1, value 1, time -1.
  GameEvent() = default;
  // Copies the arguments and runs createGameEvent.
  GameEvent(const String& name, EntityHandle source, EntityHandle subject, const Vec3& position, float value);

  // The entities an attack with the weapon aimed at point can reach,
  // nearest to the attacker first (equal distances in the order the map
  // walk met them). Kind "Radius": those within the weapon's damage radius
  // of the point. Any other kind: r = the weapon's mode range for the
  // attacker + 3, and those within r of the point r world units from the
  // attacker toward the point (so the attacker lies on the sphere's
  // surface). The box walked is the sphere's, per axis (centre ± radius)
  // × 4 truncated toward zero, with one cell more on the far side. Empty
  // without a World.
  static SphereSearch radiusSearch(EntityHandle attacker, EntityHandle weapon, const Vec3& point,
                                   const String& kind);

  // The name's place in the AI table's event list, -1 when it is not
  // listed (which the AI table then yields no desire for).
  std::int32_t index = -1;
  String name;
  // The entity that reports the event, and the one it is about.
  EntityHandle source;
  EntityHandle subject;
  Vec3 position;
  // The AI table's amount for the event is multiplied by it.
  float value = 1.0f;
  // The World's game time in milliseconds when the event was made.
  std::int64_t time = -1;

 private:
  // Looks the name up (an unknown one is reported) and stamps the time.
  void createGameEvent(const String& eventName, EntityHandle eventSource, EntityHandle eventSubject,
                       const Vec3& eventPosition, float eventValue);
};

// A named event that the perceiver reports about the source, at the
// position, with the weight: what the actors send the Controllers of their
// brains ("hearCombat", "tookDamage", "caughtThief").
GameEvent createGameEvent(const String& name, EntityHandle perceiver, EntityHandle source,
                          const Vec3& position, float weight);
