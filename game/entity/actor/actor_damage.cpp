// The target side of combat: what an actor does with a resolved hit, how
// any damage is applied (hits, critical failures, poison and the like),
// how it dies or is killed by a script, what its corpse keeps, and how its
// killer is credited.

#include <algorithm>
#include <cmath>

#include "engine/math/lockstep_math.h"
#include "engine/math/saturating.h"
#include "game/core/attribute_groups.h"
#include "game/core/damage.h"
#include "game/core/game_data.h"
#include "game/entity/actor/actor.h"
#include "game/entity/actor/actor_names.h"
#include "game/entity/ai/game_event.h"
#include "game/entity/unusable/combat_fx.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

using namespace ActorNames;

// The perk that cuts blows which throw its holder around.
constexpr std::size_t stuntManPerk = 68;
static_assert(Perks::names[stuntManPerk] == "stuntMan");
// The entity flag of a selected squad member.
constexpr std::uint8_t selectedFlag = 0x40;

const String popUpTurret = "PopupTurret";
const String tookDamage = "tookDamage";

// The team of the entity's player; a missing player counts as team 0.
std::uint16_t teamOf(World& world, Entity& entity) {
  const Player* player = world.getPlayer(entity.playerIndex);
  return player != nullptr ? player->team : 0;
}

// A blood pool for every doubling of the damage past 2, 1 to 10 of them.
std::int32_t bloodPoolCount(std::int32_t damage) {
  const auto n = static_cast<std::int32_t>(lockstep::log(static_cast<double>(damage) / 2.0));
  return std::clamp(n, 1, 10);
}

}  // namespace

void Actor::angerOwner(EntityHandle attacker, std::int32_t amount) {
  World* world = theWorld;
  if (world == nullptr || !attacker.isValid() || alwaysFriend != 0) return;
  Entity& hitter = *attacker.get();
  const Player* theirs = world->getPlayer(hitter.playerIndex);
  const Player* own = world->getPlayer(playerIndex);
  if (theirs == nullptr || own == nullptr) return;
  if (theirs->isHuman() && own->isAI()) world->changeAlignment(playerIndex, hitter.playerIndex, amount);
}

void Actor::takeDamage(CombatMessage& message) {
  World* world = theWorld;
  // 1-2. An unarmed pop-up turret is out of reach; a dead actor feels
  // nothing.
  if (isTurret() && turretArmed == 0 && spriteName.find(popUpTurret) >= 0) return;
  if (!isAlive() || world == nullptr) return;

  // 3. The kept copy is changed in place from here on, so the message shown
  // at the end carries the final damage.
  lastHitMessage = message;
  CombatMessage& hit = lastHitMessage;
  EntityHandle attacker = hit.attacker;

  // 5. Friendly fire. The factor of a network game is the host's: one
  // below zero (or no number) would turn the hit into a heal.
  if (attacker != handle && isFriendTo(attacker)) {
    const float shared = world->gameSettings.friendlyFire;
    const float factor = immuneFriendly != 0 || !(shared > 0.0f) ? 0.0f : shared;
    hit.damage = truncateSaturated(static_cast<float>(hit.damage) * factor);
  }
  // 6-7.
  hit.damage = clampToInt32(static_cast<std::int64_t>(hit.damage) +
                            applyCriticalEffects(hit.critical, handle, hit.location));
  angerOwner(attacker, 1);

  // 8. Blows that throw the actor around hurt a stunt man less.
  const String damageType = hit.weapon.get()->getDamageBaseType();
  const bool throwsAround =
      (hit.critical.hitFlags & (CriticalResult::KnockOver | CriticalResult::Knockout)) != 0 ||
      (damageType == explodeDamage && hit.damage > 15);
  if (throwsAround && attributes.effective.perks[stuntManPerk] > 0)
    hit.damage = truncateSaturated(static_cast<float>(hit.damage) * 0.75f);

  // 9.
  const Vec3 direction = normalised(position - hit.launchPoint);
  onAttacked(attacker, hit.shots, hit.damage, hit.location, damageType, &direction);

  // 10. The reaction, the first that applies.
  if (isClimbing()) {
    updatePhysics(hit.weapon, normalised(position - hit.aimPoint));
    hit.critical.hitFlags |= CriticalResult::KnockOver;
  } else if ((hit.critical.hitFlags & (CriticalResult::KnockOver | CriticalResult::Knockout)) != 0) {
    knockDown(direction, hit.damage, (hit.critical.hitFlags & CriticalResult::Knockout) != 0, false);
  } else if (hit.shots > 0 &&
             (hit.damage > attributes.effective.derived[Derived::maxHitPoints] / 10 || isIdleAction()) &&
             !isKnockedDown() && !isTurret() && !isPostureName(currentAction)) {
    setSequence(Recoil, String());
  }

  // 11-12.
  hit.display();
  Player* own = world->getPlayer(playerIndex);
  if (own != nullptr && own->setup.human != 0 && world->worldHandler != nullptr)
    world->worldHandler->onMemberAttacked(own, attacker, handle);

  // 13. The killer's side earns the kill.
  Entity& hitter = *attacker.get();
  Player* theirs = attacker.isValid() ? world->getPlayer(hitter.playerIndex) : nullptr;
  if (!isAlive() && theirs != nullptr) {
    theirs->addKillExperience(handle);
    theirs->killPositions.push_back(position);
  }

  // 14. The brain learns who hurt it, unless that was its own team.
  if (teamOf(*world, hitter) == teamOf(*world, *this)) return;
  Entity& mind = *brain();
  Entity& controller = *mind.getController().get();
  controller.notifyEvent(createGameEvent(tookDamage, handle, attacker, hitter.position, 1.0f));
  attackDirection = hitter.position - position;
  attackDirection.y = 0.0f;
  if (isAIControlled()) mind.setNextEngineThink(world->tickTime);
  if (isEnemyTo(attacker)) {
    mind.onSentryHit(attacker);
    if ((hit.critical.hitFlags & CriticalResult::CrippleLocation) == 0 && hit.damage > 0)
      controller.sayTaunt(handle, 4);
  }
}

void Actor::onAttacked(EntityHandle attacker, std::int32_t rounds, std::int32_t damage, std::int32_t location,
                       const String& damageType, const Vec3* direction) {
  (void)location;
  (void)direction;
  // A damage below zero hurts nobody and heals nobody either.
  if (!isAlive() || damage <= 0) return;
  status.hitPoints = clampToInt32(static_cast<std::int64_t>(status.hitPoints) - damage);
  updatePerkConditions();
  // A blow harder than a tenth of the sneak skill gives the sneaker away.
  if (sneakLink.isValid() && damage > attributes.effective.skills[Skills::sneak] / 10) setSneaking(false);
  if (!isAlive()) onKilled(attacker, rounds, damage, damageType);

  if (itemType == Dummy || isTurret() || damage < 3) return;
  // The blood lies where the last hit landed. Damage that came with no hit
  // of this actor's (a failed doctoring of one never hit, or whose messages
  // were cleared) bleeds where the actor stands, not round the empty
  // message's point at the corner of the map.
  CombatMessage wound = lastHitMessage;
  if (!(wound.target == handle)) {
    wound = CombatMessage();
    wound.attacker = attacker;
    wound.target = handle;
    wound.launchPoint = position;
    wound.aimPoint = position;
  }
  // Effects are left out when the entity table is full.
  if (CombatFX* squirt = CombatFX::create()) squirt->bloodSquirt(wound);
  const std::int32_t pools = bloodPoolCount(damage);
  for (std::int32_t i = 0; i < pools; ++i)
    if (CombatFX* pool = CombatFX::create()) pool->bloodPool(wound);
}

void Actor::onKilled(EntityHandle killer, std::int32_t rounds, std::int32_t damage,
                     const String& damageType) {
  World* world = theWorld;
  Entity& hitter = *killer.get();
  deathType = deathTypeFor(rounds, damage, damageType, hitter.getAttributes().oTraits[OTraits::bloodyMess]);
  setSequence(Death, deathType);
  playSound(0);
  dropOnDeath();
  entityFlags = static_cast<std::uint8_t>(entityFlags & ~selectedFlag);
  stampChange();
  hitter.addKillCredit(handle);
  angerOwner(killer, 3);
  havingTurn = 0;
  if (world != nullptr) world->tryEndCombat(EntityHandle());
}

void Actor::kill(const String& death) {
  if (!isAlive()) return;
  status.hitPoints = 0;
  setSequence(Death, death);
  dropOnDeath();
}

void Actor::takeCorpseShape() {
  const std::int32_t w = box.x1 - box.x0;
  const std::int32_t d = box.z1 - box.z0;
  anchor = Vec3{-static_cast<float>(w) / 8.0f, 0.0f, -static_cast<float>(d) / 8.0f};
  box.y1 = box.y0;
  // A corpse lies flat: only its lowest part counts for the searches.
  flags |= MapObjectCore::lowObjectFlag;
}

void Actor::dropOnDeath() {
  World* world = theWorld;
  takeCorpseShape();
  // Only a body lying in the map is refiled there: one its controller keeps
  // off the map (a held squad) dies off it rather than turn up as a corpse.
  if (isFiled()) updateMapPosition();
  if (sneakLink.isValid()) setSneaking(false);

  packHandItems();

  // So do the barter goods; what the actor refuses is gone.
  if (barterContainer.isValid()) {
    Entity& goods = *barterContainer.get();
    for (EntityHandle item : goods.getItems()) {
      EntityHandle out;
      if (goods.removeItem(item, out, item.get()->getCount()).flags != 0) continue;
      EntityHandle held;
      if (addItem(out, held, out.get()->getCount(), false).flags != 0) out.get()->destroy();
    }
    goods.destroy();
    barterContainer.clear();
  }

  Player* own = world != nullptr ? world->getPlayer(playerIndex) : nullptr;
  if (own == nullptr) return;
  own->deathPositions.push_back(position);
  if (world->multiplayer != 0 && own->isHuman() && !own->hasLivingMember()) own->setup.observer = 1;
}

void Actor::packHandItems() {
  // The hands' items go into the inventory, where the corpse can be looted.
  // One the inventory refuses (a corpse without a pack) goes down by the
  // body: out of the hand and in no container, nobody could reach it.
  // A single-use weapon whose release brought the death stays in the hand
  // for the release to spend: packed, it would be kept whole by the corpse
  // after it fired, to be looted and fired again.
  for (std::int32_t slot : {hand1Slot, hand2Slot}) {
    if (!handSlots[slot].item.isValid() || handSlots[slot].item == weaponBeingSpent) continue;
    EntityHandle taken;
    if (unequipSlot(slot, taken).flags != 0 || !taken.isValid()) continue;
    EntityHandle held;
    if (addItem(taken, held, taken.get()->getCount(), false).flags != 0 && theWorld != nullptr)
      putDownHere(taken, slotItemCount(taken));
  }
}

void Actor::addKillCredit(EntityHandle victim) {
  Entity& dead = *victim.get();
  if (dead.isActor()) {
    killPositions.push_back(dead.position);
    Player* own = theWorld != nullptr ? theWorld->getPlayer(playerIndex) : nullptr;
    if (own != nullptr) own->ensureCounter(dead.playerIndex);
  }
  // A race the table does not know has no counter. A count read from a
  // saved game may stand at the top of the range: it stays there.
  const std::int32_t race = gameData.getRaceIndex(dead.getRace());
  if (race >= 0 && static_cast<std::size_t>(race) < killsByRace.size()) {
    std::int32_t& kills = killsByRace[static_cast<std::size_t>(race)];
    kills = nextSaturated(kills);
  }
  if (attributes.effective.oTraits[OTraits::rabid])
    refundActionPoints(std::min(10.0f, static_cast<float>(dead.getExperienceLevel()) / 3.0f + 2.0f));
}

std::int32_t Actor::getKillsByRace(std::vector<std::int32_t>& out) {
  out = killsByRace;
  return static_cast<std::int32_t>(out.size());
}
