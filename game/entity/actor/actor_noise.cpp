// What makes the AI aware of a fight it takes no part in: the noise of
// every attack, heard by the AI-run actors around the attacker and around
// a shot that lands far from its target, and the reaction of a target a
// shot missed. Both reach a Controller as the game event "hearCombat".

#include <algorithm>
#include <vector>

#include "engine/map/map_entity.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/ai/game_event.h"
#include "game/world/world.h"

namespace {

const String hearCombatEvent = "hearCombat";

std::int32_t mapUnits(float worldUnits) { return truncateSaturated(worldUnits * 4.0f); }

// The map objects within the radius of the centre that are not listed
// yet, appended in the order the map walk meets them: a witness inside
// both spheres of one attack hears it once.
void searchSphere(World& world, const Vec3& centre, float radius, std::vector<MapObjectCore*>& found) {
  const MapBox box{mapUnits(centre.x - radius), mapUnits(centre.y - radius), mapUnits(centre.z - radius),
                   mapUnits(centre.x + radius), mapUnits(centre.y + radius), mapUnits(centre.z + radius)};
  SphereSearch search(centre, radius, box);
  world.mapManager().search(search);
  for (MapObjectCore* object : search.results)
    if (std::find(found.begin(), found.end(), object) == found.end()) found.push_back(object);
}

}  // namespace

void Actor::broadcastCombatNoise(const CombatMessage& message) {
  World* world = theWorld;
  if (world == nullptr) return;
  EntityHandle attackerHandle = message.attacker;
  EntityHandle targetHandle = message.target;
  EntityHandle weapon = message.weapon;
  Entity& attacker = *attackerHandle.get();
  Entity& target = *targetHandle.get();
  // Held to 10 to 30; a range that is no number (damaged item data) is
  // heard as the least rather than by no one.
  const float range = weapon.get()->getModeRange(attackerHandle);
  const float radius = range > 10.0f ? std::min(range, 30.0f) : 10.0f;

  std::vector<MapObjectCore*> hearers;
  searchSphere(*world, attacker.position, radius, hearers);
  // A shot that lands far from its target is heard where it lands too.
  if (!(message.aimPoint == Vec3{}) && message.shots > 0) {
    const float reach = static_cast<float>(target.box.groundExtent()) * 0.25f * 0.25f;
    const Vec3 near = target.position + normalised(message.aimPoint - target.position) * reach;
    if (length(message.aimPoint - near) > radius) searchSphere(*world, message.aimPoint, radius, hearers);
  }

  for (MapObjectCore* object : hearers) {
    auto* hearer = dynamic_cast<Entity*>(MapEntity::fromObject(object));
    // A corpse hears nothing, nor does an actor knocked out: its
    // controller would pass the fight on to the squad around it.
    if (hearer == nullptr || !hearer->isActor() || !hearer->isAlive() || hearer->isUnconscious()) continue;
    Entity& brain = *hearer->attached.get();
    if (!brain.isAI()) continue;
    const bool seesAttacker = hearer->canSee(attackerHandle);
    const bool seesTarget = hearer->canSee(targetHandle);
    if (!seesAttacker && !seesTarget) continue;
    if (!hearer->isEnemyTo(attackerHandle) && !hearer->isEnemyTo(targetHandle)) continue;
    const Vec3& where = seesAttacker ? attacker.position : target.position;
    brain.getController().get()->notifyEvent(
        createGameEvent(hearCombatEvent, hearer->handle, attackerHandle, where, 1.0f));
  }
}

void Actor::hearCombat(CombatMessage& message) {
  // A target a blast of the same attack killed or knocked out first is
  // missed as a corpse or a body out cold: it hears nothing and dodges
  // nothing.
  if (!isAlive() || isUnconscious()) return;
  EntityHandle controller = brain()->getController();
  if (controller.isValid())
    controller.get()->notifyEvent(createGameEvent(hearCombatEvent, handle, message.attacker, position, 1.0f));
  World* world = theWorld;
  if (world == nullptr || !isIdleAction()) return;
  // Half of the idle targets dodge, either way alike; every peer draws the
  // same.
  if (world->random.range(0.0f, 1.0f) > 0.5f)
    setSequence(world->random.range(0.0f, 1.0f) > 0.5f ? ActorNames::DodgeOne : ActorNames::DodgeTwo,
                String());
}
