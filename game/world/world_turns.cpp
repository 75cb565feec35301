// Turn-based combat: the fighters split into turn groups sorted by
// initiative, one group acting at a time, the turn passing on when nobody
// of the group may act or its time runs out, and the return to real time.

#include <algorithm>

#include "engine/math/nearer.h"
#include "engine/sound/sound_manager.h"
#include "game/core/reason_message.h"
#include "game/entity/entity.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

// The turn-based setting of the game settings.
constexpr std::int32_t turnsPerCharacter = 1;

// Highest initiative first. A stable sort, so that groups of equal
// initiative keep the order they were made in on every peer. An initiative
// that is no number (points from a damaged saved game) ranks last: compared
// as it is, it would count as equal to every other and leave the order
// unsorted around it.
void sortByInitiative(std::vector<TurnGroup>& groups) {
  std::stable_sort(groups.begin(), groups.end(), [](const TurnGroup& a, const TurnGroup& b) {
    // Negated, the highest initiative is the nearest.
    return nearerThan(-a.initiative, -b.initiative);
  });
}

}  // namespace

void World::startCombat(EntityHandle instigator, bool force) {
  if (isTurnBased()) return;
  const std::int32_t setting = gameSettings.turnBased;
  if (setting == 0 && !force) return;

  turnGroups.clear();
  const auto addGroup = [this, instigator](TurnGroup& group) {
    if (group.members.empty()) return;
    group.computeInitiative();
    if (instigator.isValid() && group.contains(instigator)) group.initiative += TurnGroup::instigatorBonus;
    turnGroups.push_back(std::move(group));
  };
  for (Player& player : players) {
    if (player.isNone()) continue;
    if (player.isHuman() && setting != turnsPerCharacter) {
      TurnGroup squad;
      for (EntityHandle member : player.squad) squad.addMember(member);
      addGroup(squad);
      continue;
    }
    for (EntityHandle member : player.squad) {
      TurnGroup single;
      single.addMember(member);
      addGroup(single);
    }
  }
  if (turnGroups.empty()) return;

  turnMode = setting == turnsPerCharacter ? 1 : 2;
  sortByInitiative(turnGroups);
  currentTurnGroup = 0;
  turnGroups.front().startTurn(tickTime);
  for (std::size_t i = 1; i < turnGroups.size(); ++i) turnGroups[i].endTurn(true);
  soundManager.playSound(-1, "sound/combatStart.wav", false, 0);
}

bool World::tryEndCombat(EntityHandle requester) {
  if (!isTurnBased()) return true;
  // Once a network game fights in turns, it does so to the end.
  if (multiplayer != 0) return false;
  Entity* entity = requester.get();
  if (entity->pendingRemoval != 0 || !isEntityTurn(requester)) {
    for (TurnGroup& group : turnGroups)
      if (!group.canEndCombat()) return false;
  }
  for (TurnGroup& group : turnGroups) group.leaveCombat();
  turnGroups.clear();
  currentTurnGroup = 0;
  turnMode = 0;
  for (Player& player : players) player.grantExperience();
  soundManager.playSound(-1, "sound/combatEnd.wav", false, 0);
  return true;
}

bool World::isEntityTurn(EntityHandle handle) {
  if (!isTurnBased()) return true;
  if (currentTurnGroup >= turnGroups.size()) return false;
  return turnGroups[currentTurnGroup].isMemberTurn(handle);
}

void World::endEntityTurn(EntityHandle handle) {
  if (!isTurnBased() || turnGroups.empty()) return;
  if (currentTurnGroup >= turnGroups.size())
    currentTurnGroup = static_cast<std::uint16_t>(turnGroups.size() - 1);
  TurnGroup& group = turnGroups[currentTurnGroup];
  group.endMemberTurn(handle, false);
  if (group.hasActiveMember()) return;
  passTurn(group);
}

void World::nextTurn() {
  if (!isTurnBased() || turnGroups.empty()) return;
  if (currentTurnGroup >= turnGroups.size())
    currentTurnGroup = static_cast<std::uint16_t>(turnGroups.size() - 1);
  TurnGroup& group = turnGroups[currentTurnGroup];
  group.endTurn(false);
  passTurn(group);
}

void World::passTurn(TurnGroup& ended) {
  if (worldHandler != nullptr) worldHandler->onPlaySound(ended.getPlayer(), "sound/endTurn.wav");

  // The next group with somebody able to act; groups passed over have had
  // their turn begin all the same.
  std::size_t next = currentTurnGroup + 1u;
  while (next < turnGroups.size()) {
    turnGroups[next].startTurn(tickTime);
    if (turnGroups[next].hasActiveMember()) break;
    ++next;
  }
  if (next >= turnGroups.size()) {
    // A new cycle: the dead leave, the others get their points, the empty
    // groups go and the order is sorted again.
    for (TurnGroup& group : turnGroups) group.prune();
    std::erase_if(turnGroups, [](const TurnGroup& group) { return group.members.empty(); });
    sortByInitiative(turnGroups);
    next = 0;
    if (!turnGroups.empty()) turnGroups.front().startTurn(tickTime);
  }
  currentTurnGroup = static_cast<std::uint16_t>(next);
  if (turnGroups.empty()) return;

  // A whole cycle of turns is secondsPerActionPoint of mission time.
  gameTime +=
      static_cast<std::int64_t>(secondsPerActionPoint / static_cast<float>(turnGroups.size()) * 1000.0f);
  TurnGroup& current = turnGroups[currentTurnGroup];
  if (!current.members.empty()) {
    Entity& brain = *current.members.front().get()->attached.get();
    if (brain.isAI()) brain.setNextEngineThink(tickTime - 1.0f);
  }
}

void World::updateTurns() {
  // A fighter that left the World other than by dying (a script removed
  // it, it went with its entity) may have been the last foe: the fight is
  // asked whether it is over, as it is at a death. The group of one that
  // was left empty is passed over like a group of the dead.
  bool memberLeft = false;
  for (TurnGroup& group : turnGroups) memberLeft = group.dropRemoved() || memberLeft;
  if (memberLeft && tryEndCombat(EntityHandle())) return;
  joinNewFighters();
  if (!turnGroups.empty() && currentTurnGroup >= turnGroups.size())
    currentTurnGroup = static_cast<std::uint16_t>(turnGroups.size() - 1);
  if (turnGroups.empty()) {
    tryEndCombat(EntityHandle());
    return;
  }
  // A turn nobody plays would wait for ever in a network game, which never
  // leaves its turns: it ends as one nobody is left to act in.
  TurnGroup& current = turnGroups[currentTurnGroup];
  if (!current.hasActiveMember() || !current.isPlayed()) nextTurn();
}

void World::joinNewFighters() {
  // Newcomers join in the order of the players and their squads, alike on
  // every peer.
  const auto placed = [this](EntityHandle member) {
    return std::any_of(turnGroups.begin(), turnGroups.end(),
                       [member](const TurnGroup& group) { return group.contains(member); });
  };
  for (Player& player : players) {
    if (player.isNone()) continue;
    for (EntityHandle member : player.squad) {
      Entity* entity = member.get();
      if (!entity->isActor() || !entity->isAlive() || placed(member)) continue;

      // Turn mode 1 is the per-character setting.
      if (player.isHuman() && turnMode != turnsPerCharacter) {
        const auto squad = std::find_if(turnGroups.begin(), turnGroups.end(),
                                        [&player](TurnGroup& group) { return group.getPlayer() == &player; });
        if (squad != turnGroups.end()) {
          const auto index = static_cast<std::size_t>(squad - turnGroups.begin());
          squad->join(member, index == currentTurnGroup);
          continue;
        }
      }
      TurnGroup group;
      group.join(member, false);
      group.computeInitiative();
      turnGroups.push_back(std::move(group));
    }
  }
}

void World::endTurnOutOfTime() {
  if (currentTurnGroup < turnGroups.size()) {
    // Copies: a report may reach code that changes the group.
    const std::vector<EntityHandle> members = turnGroups[currentTurnGroup].members;
    // A member killed before the group's turn was given the turn with the
    // others: its body is not the one whose time ran out.
    for (EntityHandle member : members) {
      Entity* entity = member.get();
      if (entity->isAlive() && entity->isHavingTurn()) reportReason(member, "outOfTime");
    }
  }
  nextTurn();
}

float World::getTurnTimeLeft() const {
  if (!isTurnBased()) return -1.0f;
  if (gameSettings.turnBasedTimeLimit <= 0 || currentTurnGroup >= turnGroups.size()) return -1.0f;
  const float left = static_cast<float>(gameSettings.turnBasedTimeLimit) -
                     (tickTime - turnGroups[currentTurnGroup].turnStartTime);
  return left > 0.0f ? left : 0.0f;
}

Player* World::getTurnPlayer() {
  if (turnGroups.empty()) return nullptr;
  return turnGroups[std::min<std::size_t>(currentTurnGroup, turnGroups.size() - 1)].getPlayer();
}

EntityHandle World::getTurnEntity() {
  if (turnGroups.empty()) return EntityHandle();
  return turnGroups[std::min<std::size_t>(currentTurnGroup, turnGroups.size() - 1)].getActiveMember();
}
