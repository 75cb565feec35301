#include "game/world/player.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/math/saturating.h"
#include "game/core/action_result.h"
#include "game/core/attributes.h"
#include "game/entity/ai/controller.h"
#include "game/entity/ai/sentry_ai.h"
#include "game/entity/entity.h"
#include "game/world/world.h"

namespace {

// The map flag of a selected entity.
constexpr std::uint8_t selectedFlag = 0x40;
// The death of an exploded squad.
constexpr const char* explodeDeath = "Explode";

}  // namespace

void Player::reset() {
  viewPosition = Vec3();
  type = typeNone;
  name = String();
  // A null or stale handle resolves to the null entity, which is never
  // queued.
  controller.get()->destroy();
  pendingExperience = 0.0f;
}

std::int32_t Player::indexInWorld() const {
  if (theWorld == nullptr) return -1;
  const std::vector<Player>& all = theWorld->players;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (&all[i] == this) return static_cast<std::int32_t>(i);
  return -1;
}

bool Player::setType(std::int32_t newType) {
  if (newType == type || newType < typeNone || newType > typeReserved) return false;
  if (newType == typeAI) {
    if (!controller.isValid()) {
      Controller* made = Controller::createInWorld();
      controller = made != nullptr ? made->handle : EntityHandle();
    }
    // Never through a null handle: the null entity must keep its defaults.
    if (controller.isValid()) controller.get()->playerIndex = indexInWorld();
  }
  type = newType;
  return true;
}

// ---- The squad.

EntityHandle Player::getMember(std::int32_t position) const {
  if (position < 0 || static_cast<std::size_t>(position) >= squad.size()) return EntityHandle();
  return *std::next(squad.begin(), position);
}

void Player::setMember(std::int32_t position, EntityHandle handle) {
  if (position < 0 || static_cast<std::size_t>(position) >= squad.size()) return;
  *std::next(squad.begin(), position) = handle;
}

std::int32_t Player::getMemberIndex(EntityHandle handle) const {
  std::int32_t i = 0;
  for (EntityHandle member : squad) {
    if (member == handle) return i;
    ++i;
  }
  return static_cast<std::int32_t>(squad.size()) + 1;
}

void Player::addMember(EntityHandle handle) {
  // A member listed twice would stay in the squad after leaving it once,
  // and would be counted and given turns twice.
  if (std::find(squad.begin(), squad.end(), handle) != squad.end()) return;
  if (!isHuman()) {
    squad.push_back(handle);
    if (isAI()) controller.get()->updateMember(handle);
    return;
  }
  Entity* entity = handle.get();
  const std::int32_t position = entity->getGuiSlot();
  if (position > 0) {
    const auto before = std::find_if(squad.begin(), squad.end(), [&](EntityHandle member) {
      return member.get()->getGuiSlot() >= position;
    });
    squad.insert(before, handle);
    return;
  }
  squad.push_back(handle);
  std::int32_t highest = 0;
  for (EntityHandle member : squad) highest = std::max(highest, member.get()->getGuiSlot());
  entity->setGuiSlot(highest + 1);
}

void Player::removeMember(EntityHandle handle) {
  for (auto at = squad.begin(); at != squad.end(); ++at) {
    if (!at->isValid()) {
      worldMessage("FIX ME: null member in player!!");
      continue;
    }
    if (!(*at == handle)) continue;
    at->get()->setGuiSlot(0);
    controller.get()->removeMember(handle);
    squad.erase(at);
    return;
  }
  worldMessage("Member was not in this players squad");
}

void Player::swapMembers(std::int32_t a, std::int32_t b) {
  const EntityHandle first = getMember(a);
  const EntityHandle second = getMember(b);
  // Two live members or nothing: taken out and added again, one member
  // would come back twice, a position past the squad would add the null
  // handle, and a member that is gone stays in the list (removing skips it)
  // and would be added a second time.
  if (a == b || !first.isValid() || !second.isValid()) return;
  EntityHandle firstEntity = first;
  EntityHandle secondEntity = second;
  const std::int32_t firstPosition = firstEntity.get()->getGuiSlot();
  const std::int32_t secondPosition = secondEntity.get()->getGuiSlot();
  removeMember(first);
  removeMember(second);
  firstEntity.get()->setGuiSlot(secondPosition);
  secondEntity.get()->setGuiSlot(firstPosition);
  addMember(first);
  addMember(second);
}

void Player::reinsertMember(std::int32_t position) {
  const EntityHandle member = getMember(position);
  // A member that is gone is not taken out and would be listed twice.
  if (!member.isValid()) return;
  removeMember(member);
  addMember(member);
}

void Player::deselectAll() {
  const std::int32_t stamp = theWorld != nullptr ? theWorld->nextFrameStamp() : 1;
  for (EntityHandle member : squad) {
    Entity* entity = member.get();
    // The null entity stands for every member that is gone; it keeps its
    // defaults.
    if (entity->nullFlag) continue;
    entity->entityFlags = static_cast<std::uint8_t>(entity->entityFlags & ~selectedFlag);
    entity->changeStamp = stamp;
  }
}

void Player::getFieldEntities(std::vector<Entity*>& out) const {
  for (EntityHandle member : squad) {
    Entity* entity = member.get();
    if (!entity->isActor() || !entity->isAlive()) continue;
    // A wreck sees nothing: its rider, living on, looks for itself.
    EntityHandle vehicle = entity->vehicle;
    if (vehicle.isValid() && vehicle.get()->isAlive()) {
      out.push_back(vehicle.get());
    } else if (entity->isOnMap()) {
      out.push_back(entity);
    }
  }
}

void Player::explodeSquad() {
  // A death may change the squad: walk a copy.
  const EntityHandleList members = squad;
  for (EntityHandle member : members) {
    Entity* entity = member.get();
    if (entity->isAlive()) entity->kill(explodeDeath);
  }
}

bool Player::hasLivingMember() const {
  for (EntityHandle member : squad)
    if (member.get()->isAlive()) return true;
  return false;
}

void Player::clearMemberActorFlag() {
  for (EntityHandle member : squad) member.get()->setMemberFlag(false);
}

// ---- Experience and kills.

void Player::addKillExperience(EntityHandle victim) {
  if (!isHuman() || !victim.isValid()) return;
  const std::int32_t experience = victim.get()->getAttributes().traits[Traits::experience];
  const std::int32_t level = levelForExperience(experience);
  const float base = std::max(static_cast<float>(experience) * 0.1f, 25.0f);
  pendingExperience += (1.0f + 0.15f * static_cast<float>(level)) * base;
  if (theWorld != nullptr && theWorld->turnMode == 0) grantExperience();
}

void Player::grantExperience() {
  if (!isHuman() || pendingExperience == 0.0f) return;
  if (theWorld != nullptr && theWorld->multiplayer != 0) return;
  // Truncated and held to the int range: kills of victims of huge
  // experience (damaged entity files) pool more than an int holds.
  const std::int32_t amount = truncateSaturated(pendingExperience);
  for (EntityHandle member : squad) {
    Entity* entity = member.get();
    if (entity->isAlive()) entity->addExperience(amount);
  }
  ActionResult result;
  result.flags = 0;
  result.key = "gainExperience";
  result.amount = amount;
  result.report(getMember(0));
  pendingExperience = 0.0f;
}

void Player::ensureCounter(std::int32_t victimPlayer) {
  // The victim's player index is an entity field a file or a peer sets: an
  // index no World can have (billions) would grow the counters by
  // gigabytes, and a count read back from a saved game may stand at the
  // top of the range.
  if (victimPlayer < 0 || static_cast<std::uint32_t>(victimPlayer) >= World::maxPlayers) return;
  const auto i = static_cast<std::size_t>(victimPlayer);
  if (killCounters.size() <= i) killCounters.resize(i + 1, 0);
  killCounters[i] = addSaturated(killCounters[i], 1);
}

std::int32_t Player::getCounter(std::int32_t victimPlayer) const {
  if (victimPlayer < 0 || static_cast<std::size_t>(victimPlayer) >= killCounters.size()) return 0;
  return killCounters[static_cast<std::size_t>(victimPlayer)];
}

void Player::prepareSquad() {
  // A new mission starts the scores from nothing; a saved game goes on
  // with those it stored: the experience earned in a fight saved before it
  // ended is still given to the squad when the fight ends.
  if (!loadingSavedGame) {
    captureScore = 0;
    pendingExperience = 0.0f;
  }
  if (controller.isValid()) {
    std::vector<std::pair<std::int32_t, EntityHandle>> byCharisma;
    for (EntityHandle member : squad)
      byCharisma.emplace_back(member.get()->getAttributes().stats[Stats::charisma], member);
    // Equal charisma keeps the squad's order, on every peer alike.
    std::stable_sort(byCharisma.begin(), byCharisma.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    squad.clear();
    for (const auto& entry : byCharisma) squad.push_back(entry.second);
  }
  if (isAI()) controller.get()->setupGroup();
  if (!isHuman() || theWorld == nullptr) return;
  for (EntityHandle member : squad) {
    Entity* entity = member.get();
    if (!entity->nullFlag) giveSentryBrain(*entity);
  }
}

EntityHandle giveSentryBrain(Entity& member) {
  Entity* brain = member.attached.get();
  if (brain->isSentryAI()) return member.attached;
  // Only a brain goes: a character named there (the member itself, or
  // another) is no brain of this member's and stays.
  if (!brain->nullFlag && !brain->isActor()) brain->destroy();
  SentryAI* sentry = SentryAI::create(true);
  if (sentry == nullptr) return EntityHandle();
  member.setAttached(sentry->handle);
  sentry->setAttached(member.handle);
  return sentry->handle;
}
