#include "game/world/turn_group.h"

#include <algorithm>

#include "engine/stream/binary_header.h"
#include "engine/stream/binary_stream.h"
#include "game/core/attributes.h"
#include "game/entity/entity.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

void setSelected(Entity& entity, bool selected) {
  // The null entity stands for every member that is gone; it keeps its
  // defaults.
  if (entity.nullFlag != 0) return;
  entity.entityFlags = static_cast<std::uint8_t>(selected ? entity.entityFlags | MapEntity::markedBit
                                                          : entity.entityFlags & ~MapEntity::markedBit);
  entity.stampChange();
}

// The selected member is shown to the player when the player sees it and
// either plays it or an engaged brain runs it.
void announceSelected(EntityHandle handle) {
  World* world = theWorld;
  if (world == nullptr || world->worldHandler == nullptr) return;
  Entity& member = *handle.get();
  if ((member.entityFlags & MapEntity::visibleBit) == 0) return;
  Player* player = world->getPlayer(member.playerIndex);
  Entity& brain = *member.attached.get();
  const bool human = player != nullptr && player->isHuman();
  if (human || (brain.isAI() && brain.wantsToAct())) world->worldHandler->onMemberSelected(player, handle);
}

// What starting its group's turn does to one member.
void startTurnOf(Entity& member) {
  member.setOverwatch(false);
  member.clearTurnArmourBonus();
  member.setHavingTurn(true);
}

// What ending a turn does to one member.
void endTurnOf(Entity& member, bool keepArmourBonus) {
  setSelected(member, false);
  member.clearQueuedCommands(false);
  member.stopActions(true);
  member.setHavingTurn(false);
  if (!keepArmourBonus) member.keepUnspentActionPoints();
}

}  // namespace

void TurnGroup::addMember(EntityHandle handle) {
  Entity* entity = handle.get();
  if (entity->isActor() && entity->isAlive()) members.push_back(handle);
}

bool TurnGroup::contains(EntityHandle handle) const {
  return std::find(members.begin(), members.end(), handle) != members.end();
}

bool TurnGroup::join(EntityHandle handle, bool groupActing) {
  const std::size_t before = members.size();
  addMember(handle);
  if (members.size() == before) return false;
  Entity& member = *handle.get();
  if (groupActing) {
    startTurnOf(member);
  } else {
    endTurnOf(member, true);
  }
  return true;
}

void TurnGroup::computeInitiative() {
  if (members.empty()) {
    initiative = 0.0f;
    return;
  }
  float sum = 0.0f;
  for (EntityHandle& member : members) {
    Entity* entity = member.get();
    const float perception = static_cast<float>(entity->getAttributes().stats[Stats::perception]);
    sum += entity->getActionPointFraction() * perception;
  }
  initiative = sum / static_cast<float>(members.size());
}

void TurnGroup::startTurn(float time) {
  turnStartTime = time;
  // The first member that lives: one killed since the group was last
  // pruned would take the selection to its body, where it stays, as the
  // group's turn never ends it (a group of the dead is passed over).
  const auto first = std::find_if(members.begin(), members.end(),
                                  [](EntityHandle& member) { return member.get()->isAlive(); });
  const bool anyoneLives = first != members.end();
  if (anyoneLives) {
    setSelected(*first->get(), true);
    announceSelected(*first);
  }
  for (EntityHandle& member : members) startTurnOf(*member.get());
  World* world = theWorld;
  if (world == nullptr) return;
  Player* player = getPlayer();
  if (world->multiplayer != 0 && player != nullptr) player->grantExperience();
  // A group of the dead only begins its turn to be passed over: its
  // player is not called to a turn that goes on to the next group at once.
  if (anyoneLives && world->worldHandler != nullptr)
    world->worldHandler->onPlaySound(player, "sound/yourTurn.wav");
}

void TurnGroup::endTurn(bool keepArmourBonus) {
  for (EntityHandle& member : members) endTurnOf(*member.get(), keepArmourBonus);
}

void TurnGroup::endMemberTurn(EntityHandle handle, bool keepArmourBonus) {
  if (!handle.isValid()) {
    endTurn(keepArmourBonus);
    return;
  }
  const auto at = std::find(members.begin(), members.end(), handle);
  // An entity outside the group has no turn here to end.
  if (at == members.end()) return;
  endTurnOf(*handle.get(), keepArmourBonus);
  if (members.size() < 2) return;

  // The dead of the group are given the turn with the others: the
  // selection passes over them.
  const auto mayAct = [](EntityHandle& member) {
    Entity* entity = member.get();
    return entity->isAlive() && entity->isHavingTurn() && !entity->isOnOverwatch();
  };
  auto next = std::find_if(std::next(at), members.end(), mayAct);
  if (next == members.end()) next = std::find_if(members.begin(), at, mayAct);
  if (next == at) return;
  setSelected(*next->get(), true);
  announceSelected(*next);
}

bool TurnGroup::hasActiveMember() {
  return std::any_of(members.begin(), members.end(), [](EntityHandle& member) {
    Entity* entity = member.get();
    return entity->isAlive() && entity->isHavingTurn();
  });
}

bool TurnGroup::isPlayed() {
  Player* player = getPlayer();
  if (player != nullptr && player->isHuman()) {
    // Whether a participant takes part comes with his lobby record, which
    // every peer's World holds alike; a game alone has its player at hand.
    return theWorld == nullptr || theWorld->multiplayer == 0 || player->setup.inGame != 0;
  }
  return std::any_of(members.begin(), members.end(), [](EntityHandle& member) {
    Entity* entity = member.get();
    return entity->isAlive() && entity->isHavingTurn() && entity->isAIControlled();
  });
}

bool TurnGroup::isMemberTurn(EntityHandle handle) {
  Entity* entity = handle.get();
  if (!entity->isAlive()) return false;
  if (theWorld == nullptr || theWorld->getPlayer(entity->playerIndex) != getPlayer()) return false;
  return entity->isHavingTurn() && !entity->isOnOverwatch();
}

EntityHandle TurnGroup::getActiveMember() {
  if (members.empty()) return EntityHandle();
  for (EntityHandle member : members)
    if (isMemberTurn(member)) return member;
  return members.front();
}

Player* TurnGroup::getPlayer() {
  if (theWorld == nullptr) return nullptr;
  for (const EntityHandle& member : members) {
    if (!member.isValid()) continue;
    EntityHandle handle = member;
    return theWorld->getPlayer(handle.get()->playerIndex);
  }
  return nullptr;
}

void TurnGroup::prune() {
  std::erase_if(members, [](EntityHandle& member) { return !member.get()->isAlive(); });
  for (EntityHandle& member : members) member.get()->resetActionPoints(true);
  computeInitiative();
}

bool TurnGroup::dropRemoved() {
  // A handle resolved since its entity went is already the null handle.
  return std::erase_if(members, [](const EntityHandle& member) { return !member.isValid(); }) != 0;
}

bool TurnGroup::canEndCombat() {
  return std::all_of(members.begin(), members.end(), [](EntityHandle& member) {
    Entity* entity = member.get();
    if (!entity->isAlive() || !entity->isAIControlled()) return true;
    return entity->attached.get()->isInactive();
  });
}

void TurnGroup::leaveCombat() {
  for (EntityHandle& member : members) {
    Entity* entity = member.get();
    if (!entity->isAIControlled()) entity->setOverwatch(false);
    entity->clearTurnArmourBonus();
  }
}

bool TurnGroup::write(BOStream& output) const {
  BinaryHeader(tag, version).write(output);
  output << initiative << static_cast<std::uint32_t>(members.size());
  for (const EntityHandle& member : members) output << member.index << member.serial;
  return !output.failed();
}

bool TurnGroup::read(BIStream& input) {
  members.clear();
  initiative = 0.0f;
  BinaryHeader header;
  header.read(input);
  if (input.failed() || header.tag != tag) return false;
  if (header.version != version) return true;

  std::uint32_t count = 0;
  input >> initiative >> count;
  // Four bytes a member: a count the rest of the record cannot hold is
  // refused before anything is allocated.
  const std::int64_t left = input.bytesLeft();
  if (input.failed() || (left >= 0 && std::int64_t{count} * 4 > left)) {
    initiative = 0.0f;
    return false;
  }
  for (std::uint32_t i = 0; i < count && !input.failed(); ++i) {
    EntityHandle member;
    input >> member.index >> member.serial;
    if (!input.failed()) members.push_back(member);
  }
  if (input.failed()) {
    members.clear();
    initiative = 0.0f;
    return false;
  }
  return true;
}
