#include "game/world/world.h"

#include <algorithm>
#include <ctime>
#include <new>

#include "common/options.h"
#include "engine/render/render.h"
#include "engine/sound/sound_manager.h"
#include "engine/time/clock.h"
#include "game/entity/entity.h"
#include "game/world/world_handler.h"

World* theWorld = nullptr;
bool savedGameStream = false;
bool loadingSavedGame = false;

std::function<void()> World::clearCampaignVariables;
std::function<std::uint32_t()> World::wallClockSeconds = [] {
  return static_cast<std::uint32_t>(std::time(nullptr));
};

World::World() {
  // One generator step from the wall clock's seconds.
  random.setSeed(wallClockSeconds ? wallClockSeconds() : 0);
  random.draw();
  actionPointsPerSecond = 1.0f / secondsPerActionPoint;
  actionPointsPerStep = static_cast<float>(actionPointStepTicks) * tickLength / secondsPerActionPoint;
  Options::setGameDefaults(gameSettings);
  // A plain Entity, made by no class type.
  nullEntity = new Entity;
  nullEntity->entryIndex = 0;
  // The map's view asks the World about the entities it draws.
  map_.worldView = this;
  reset();
}

World::~World() {
  // The renderer outlives the World only in name at shutdown (its managers
  // are gone): let go of it before the teardown would have it purge.
  map_.setRender(nullptr);
  clear();
  delete nullEntity;
  nullEntity = nullptr;
}

void World::reset() {
  clear();
  map_.reset();

  lastRealTime = static_cast<std::int64_t>(millisecondClock());
  gameTime = 1;
  timeLimitEnd = 0;
  lastHourlyUpdate = 0;
  accumulatedTime = 0.0f;
  tickCount = 0;
  baseSeed = 0;
  frameCount = 0;
  tickTime = 0.0001f;
  nextWindChange = 0;
  paused = 0;
  pauseCount = 0;
  multiplayer = 0;
  encounterChoice = -1;
  multiplayerHeader.gameMode = 0;

  resetEntities();

  for (int i = 0; i < teamCount; ++i) {
    Team& team = teams[static_cast<std::size_t>(i)];
    team.reset();
    if (i == 0)
      team.name = "No Team";
    else
      String::format(team.name, "Team %d", i);
  }
  teams[0].inUse = 0;

  players.resize(2);
  players[0].reset();
  players[0].name = "Scenery";
  players[1].reset();
  players[1].name = "Human";
  players[1].setType(Player::typeHuman);

  for (auto& row : baseAlignment) row.fill(0);
  for (int team = 0; team < teamCount; ++team) baseAlignment[team][team] = 10;
  baseAlignment[0][0] = -10;
  alignment = baseAlignment;

  nextAlignmentRecovery = gameTime + alignmentRecoveryInterval;

  timers.clear();
  variables.clear();
  if (clearCampaignVariables) clearCampaignVariables();

  speechNodes.clear();
  multiplayerHeader.speechFile = ".txt";
  speechDictionary.clear();

  wind = Vec3{1.0f, 0.0f, 1.0f};
  windStrength = 1.0f;
  useStartHour = 0;
  startHour = 9;
  // Every time-limited match counts down from the start again.
  countdownBeeps = countdownBeepStart;
}

void World::clear() {
  // First, so that no frame runs on a half-cleared World.
  map_.mapReady = 0;
  soundManager.releaseAllChannels();
  checkLeaks();
  map_.clear();
  delete scores;
  scores = nullptr;
}

void createWorld() {
  World* old = theWorld;
  if (old == nullptr) return;
  const std::uint8_t singlePlayer = old->singlePlayer;
  const std::uint8_t hosting = old->hosting;
  // Held across the swap: the old map's reference goes with the old World.
  Render* render = old->mapManager().render();
  ObjectRef keepRender;
  if (render != nullptr) {
    render->retain();
    keepRender.reset(render);
  }
  old->clear();
  theWorld = nullptr;
  delete old;

  World* world = nullptr;
  try {
    world = new (std::nothrow) World;
  } catch (const std::bad_alloc&) {
    world = nullptr;
  }
  if (world == nullptr) return;
  theWorld = world;
  // Again now that it is current: what the construction did before it was
  // is done over for this World.
  world->reset();
  world->mapManager().setRender(render);
  world->singlePlayer = singlePlayer;
  world->hosting = hosting;
}

// --- Players.

Player* World::getPlayer(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= players.size()) return nullptr;
  return &players[static_cast<std::size_t>(index)];
}

bool World::dropPlayer(Player* player) {
  if (player == nullptr) return true;
  player->explodeSquad();
  if (worldHandler != nullptr) worldHandler->onPlayerLeft(player);
  player->setup.networkId = 0;
  return true;
}

std::int8_t World::getPlayerAlignment(std::int32_t a, std::int32_t b) const {
  const auto valid = [this](std::int32_t i) { return i > 0 && static_cast<std::size_t>(i) < players.size(); };
  if (!valid(a) || !valid(b)) return 0;
  if (a == b) return 10;
  const std::uint16_t teamA = players[static_cast<std::size_t>(a)].team;
  const std::uint16_t teamB = players[static_cast<std::size_t>(b)].team;
  // A team number past the nine teams (a damaged file) counts as none.
  if (teamA == 0 || teamB == 0 || teamA >= teamCount || teamB >= teamCount) return -10;
  return alignment[teamA][teamB];
}

// --- Tags.

void World::addTag(const String& tag, EntityHandle handle) { tags.add(tag, handle); }

void World::removeTag(const String& tag, EntityHandle handle) { tags.remove(tag, handle); }

// --- Turns, day cycle and scores.

float World::getTurnTimeLeft() const {
  if (turnMode != 1 && turnMode != 2) return -1.0f;
  if (gameSettings.turnBasedTimeLimit <= 0 || currentTurnGroup >= turnGroups.size()) return -1.0f;
  const float left = static_cast<float>(gameSettings.turnBasedTimeLimit) -
                     (tickTime - turnGroups[currentTurnGroup].turnStartTime);
  return left > 0.0f ? left : 0.0f;
}

void World::nextTurn() {
  if (turnGroups.empty()) return;
  currentTurnGroup = static_cast<std::uint16_t>((currentTurnGroup + 1u) % turnGroups.size());
  turnGroups[currentTurnGroup].turnStartTime = tickTime;
}

bool World::isEntityTurn(EntityHandle handle) {
  if (turnMode != 1 && turnMode != 2) return true;
  if (currentTurnGroup >= turnGroups.size()) return false;
  const std::vector<EntityHandle>& members = turnGroups[currentTurnGroup].members;
  if (std::find(members.begin(), members.end(), handle) == members.end()) return false;
  Entity* entity = handle.get();
  return entity->isAlive() && entity->isHavingTurn() && !entity->isOnOverwatch() &&
         getPlayer(entity->playerIndex) == getTurnPlayer();
}

void World::endEntityTurn(EntityHandle handle) {
  if (turnMode != 1 && turnMode != 2) return;
  if (currentTurnGroup >= turnGroups.size()) return;
  const auto endMemberTurn = [](Entity* member) {
    member->clearQueuedCommands(false);
    member->stopActions(true);
    member->setHavingTurn(false);
    member->keepUnspentActionPoints();
  };
  std::vector<EntityHandle>& members = turnGroups[currentTurnGroup].members;
  if (handle.isValid()) {
    endMemberTurn(handle.get());
  } else {
    for (EntityHandle& member : members) endMemberTurn(member.get());
  }
  for (EntityHandle& member : members) {
    Entity* entity = member.get();
    if (entity->isAlive() && entity->isHavingTurn()) return;
  }
  nextTurn();
  if (currentTurnGroup >= turnGroups.size()) return;
  for (EntityHandle& member : turnGroups[currentTurnGroup].members) {
    Entity* entity = member.get();
    entity->setOverwatch(false);
    entity->clearTurnArmourBonus();
    entity->setHavingTurn(true);
  }
}

Player* World::getTurnPlayer() {
  if (currentTurnGroup >= turnGroups.size()) return nullptr;
  for (EntityHandle& member : turnGroups[currentTurnGroup].members)
    if (member.isValid()) return getPlayer(member.get()->playerIndex);
  return nullptr;
}

bool World::tryEndCombat(EntityHandle requester) {
  if (turnMode != 1 && turnMode != 2) return true;
  if (multiplayer != 0) return false;
  Entity* asking = requester.get();
  if (asking->pendingRemoval != 0 || !isEntityTurn(requester)) {
    for (TurnGroup& group : turnGroups)
      for (EntityHandle& member : group.members) {
        Entity* entity = member.get();
        if (entity->isAlive() && entity->isAIControlled() && !entity->attached.get()->isInactive())
          return false;
      }
  }
  for (TurnGroup& group : turnGroups)
    for (EntityHandle& member : group.members) {
      Entity* entity = member.get();
      if (!entity->isAIControlled()) entity->setOverwatch(false);
      entity->clearTurnArmourBonus();
    }
  turnGroups.clear();
  currentTurnGroup = 0;
  turnMode = 0;
  for (Player& player : players) player.grantExperience();
  return true;
}

float World::getCountdownSeconds() const {
  if (multiplayer == 0 || timeLimitEnd <= 0) return -1.0f;
  if (gameTime > timeLimitEnd) return 0.0f;
  return static_cast<float>((timeLimitEnd - gameTime) / 1000);
}

PlayerScoreList* World::buildScores() {
  delete scores;
  scores = new PlayerScoreList;
  return scores;
}

// --- Stand-ins.

bool World::lineOfSight(EntityHandle viewer, EntityHandle target) {
  if (!viewer.isValid() || !target.isValid()) return false;
  return answers.lineOfSight;
}

std::int32_t World::canAnySee(const Player* player, const EntityHandleList& viewers, EntityHandle target,
                              bool targetMustBeAlive) {
  (void)viewers;
  (void)target;
  (void)targetMustBeAlive;
  if (player == nullptr) return 1;
  return answers.canAnySee;
}

float World::getLightIndex(Entity* entity) {
  (void)entity;
  return answers.lightIndex;
}

void World::startCombat(EntityHandle instigator, bool force) {
  (void)force;
  answers.combatStarts.push_back(instigator);
}

// --- Messages.

void World::showLogMessage(const String& text, std::int32_t level, std::int32_t argument,
                           std::uint32_t colour) {
  if (worldHandler == nullptr) return;
  worldHandler->onMessage(text, level, static_cast<std::uint8_t>(argument), colour);
}
