// The attribute effects of the allies standing near an actor (renewed by
// the think every ten seconds of game time), the gun turret's arming by a
// switch or a script, activation, and the short answers the rest of the
// game asks an actor: its health text, its level, its barter container.

#include <algorithm>
#include <cmath>

#include "engine/map/map_manager.h"
#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "game/core/attribute_groups.h"
#include "game/core/attributes.h"
#include "game/core/tables.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/world/world.h"

namespace {

// Allies count within this many world units.
constexpr float allyRadius = 20.0f;
constexpr float cellsPerUnit = 4.0f;
// The perks and the optional trait whose holders change what is around.
constexpr std::size_t lonerPerk = 78;
constexpr std::size_t teamPlayerPerk = 79;
constexpr std::size_t leaderPerk = 80;
constexpr std::size_t allyTraitIndex = 19;

Attributes everySkill(std::int32_t amount) {
  Attributes record;
  record.skills.addToAll(amount);
  return record;
}

Attributes leaderRecord() {
  Attributes record;
  record.stats[Stats::perception] = 1;
  record.derived[Derived::armorClass] = 10;
  return record;
}

Attributes allyTraitRecord() {
  Attributes record;
  record.stats[Stats::perception] = -2;
  return record;
}

std::int32_t mapCell(float worldUnits) { return truncateSaturated(worldUnits * cellsPerUnit); }

}  // namespace

// ---- Ally effects ----

void Actor::switchAllyEffect(std::uint8_t& inForce, bool wanted, const Attributes& record) {
  if (wanted && inForce == 0) {
    applyModifiers(record);
    inForce = 1;
  } else if (!wanted && inForce != 0) {
    removeModifiers(record);
    inForce = 0;
  }
}

void Actor::updateAllyEffects() {
  World* world = theWorld;
  if (world == nullptr) return;
  bool leaderNear = false;
  bool allyTraitNear = false;
  const Vec3 centre = position;
  const MapBox box{mapCell(centre.x - allyRadius), mapCell(centre.y - allyRadius),
                   mapCell(centre.z - allyRadius), mapCell(centre.x + allyRadius),
                   mapCell(centre.y + allyRadius), mapCell(centre.z + allyRadius)};
  SphereSearch search(centre, allyRadius, box, this);
  world->mapManager().search(search);
  for (MapObjectCore* object : search.results) {
    auto* ally = dynamic_cast<Entity*>(MapEntity::fromObject(object));
    if (ally == nullptr || ally == this || ally->playerIndex != playerIndex || !ally->isAlive()) continue;
    const Attributes& theirs = ally->getAttributes();
    if (theirs.perks[leaderPerk] != 0) leaderNear = true;
    if (theirs.oTraits[allyTraitIndex]) allyTraitNear = true;
  }

  // What the solitary and squad effects hang on is not worked out by the
  // search: it stays false, so a loner always has its bonus and a team
  // player never.
  const bool squadNear = false;
  const Attributes& mine = attributes.effective;
  if (mine.perks[lonerPerk] != 0) switchAllyEffect(loner, !squadNear, everySkill(10));
  if (mine.perks[teamPlayerPerk] != 0) switchAllyEffect(team, squadNear, everySkill(10));
  switchAllyEffect(leader, leaderNear, leaderRecord());
  switchAllyEffect(allyTrait, allyTraitNear, allyTraitRecord());
}

// ---- Turrets ----

ActionResult Actor::use(EntityHandle user, EntityHandle target) {
  // A switch passes its use on naming the character who pulled it as the
  // user and itself as what the use is made with: that is the switch a
  // turret tagged with it answers. One named as the user arms it too.
  if (isTurret() && (target.get()->isSwitch() || user.get()->isSwitch())) {
    turretArmed = turretArmed != 0 ? 0 : 1;
    playArmingAction();
  }
  ActionResult result = ActionResult::success();
  result.thing = handle;
  return result;
}

void Actor::setActivated(bool on) {
  if (!isTurret() || (turretArmed != 0) == on) return;
  turretArmed = on ? 1 : 0;
  playArmingAction();
}

void Actor::playArmingAction() {
  setSequence(turretArmed != 0 ? ActorNames::Arming : ActorNames::Unarming, String());
}

// ---- Activation ----

void Actor::deactivate() {
  if (World* world = theWorld) {
    MapManager& map = world->mapManager();
    map.invalidateObject(this);
    map.removeObject(this);
  }
  deactivated = 1;
}

void Actor::reactivate() {
  updateMapPosition();
  deactivated = 0;
}

bool Actor::isOnMap() { return Entity::isOnMap() || deactivated != 0; }

// ---- Small answers ----

String Actor::getHealthText() {
  const std::int32_t maximum = attributes.effective.derived[Derived::maxHitPoints];
  // Without a maximum any hit point is full health.
  if (maximum <= 0) return Tables::healthStatusKey(status.hitPoints > 0 ? 1.0f : 0.0f);
  // The share is taken in double and compared in single precision: 66 of
  // 100 rounds to the threshold 0.66 itself.
  const double fraction = static_cast<double>(status.hitPoints) / static_cast<double>(maximum);
  return Tables::healthStatusKey(static_cast<float>(fraction));
}

bool Actor::canBarter() { return (canBarterFlag != 0 || isQuarterMasterFlag != 0) && !isSleeping(); }

void Actor::setBarterInventoryHandle(EntityHandle container) {
  // The container already held is no previous one: destroying it would
  // lose the goods it holds and leave the actor a stale handle.
  if (container == barterContainer) return;
  // A stale handle resolves to the null entity, whose destroy does nothing.
  if (barterContainer.isValid()) barterContainer.get()->destroy();
  barterContainer = container;
}
