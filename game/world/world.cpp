#include "game/world/world.h"

#include <ctime>
#include <new>

#include "common/options.h"
#include "engine/map/map_object.h"
#include "engine/render/render.h"
#include "engine/sound/sound_manager.h"
#include "engine/time/clock.h"
#include "game/entity/entity.h"
#include "game/world/world_handler.h"

World* theWorld = nullptr;
bool savedGameStream = false;
String currentMissionPath;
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
  gameTime = startGameTime;
  timeLimitEnd = 0;
  timeLimited = 0;
  lastHourlyUpdate = 0;
  accumulatedTime = 0.0;
  tickCount = 0;
  baseSeed = 0;
  frameCount = 0;
  tickTime = startTickTime;
  nextWindChange = 0;
  paused = 0;
  pauseCount = 0;
  multiplayer = 0;
  encounterChoice = -1;
  multiplayerHeader.gameMode = 0;

  resetEntities();
  // Lines still waiting for the game screen name the entities of the table
  // just emptied; the new entities take the same handles.
  if (theWorld == this) forgetPendingWorldMessageSpeakers();
  // The map objects' serials count from the mission's start: a character's
  // level-up draws are seeded with its serial, and every peer (and every
  // run of a recorded game) must give it the same one, whatever its
  // process made before (a mission played earlier, characters looked at
  // in the lobby).
  mapObjectSerialCounter = 0;

  for (int i = 0; i < teamCount; ++i) {
    Team& team = teams[static_cast<std::size_t>(i)];
    team.reset();
    if (i == 0)
      team.name = "No Team";
    else
      String::format(team.name, "Team %d", i);
  }
  teams[0].inUse = 0;

  // Fresh players, not the last game's reset ones: a squad, its groups and
  // kill records, a participant and a victory are no part of a file the
  // World reads next, and the old squad's handles would name whatever the
  // new table puts at their entries.
  players.clear();
  players.resize(2);
  makeDefaultPlayer(0);
  makeDefaultPlayer(1);

  for (auto& row : baseAlignment) row.fill(0);
  for (int team = 0; team < teamCount; ++team) baseAlignment[team][team] = 10;
  baseAlignment[0][0] = -10;
  resetAlignment();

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

// --- Tags.

void World::addTag(const String& tag, EntityHandle handle) { tags.add(tag, handle); }

void World::removeTag(const String& tag, EntityHandle handle) { tags.remove(tag, handle); }

// --- Messages.

void World::showLogMessage(const String& text, std::int32_t level, std::int32_t argument,
                           std::uint32_t colour) {
  if (worldHandler == nullptr) return;
  worldHandler->onMessage(text, level, static_cast<std::uint8_t>(argument), colour);
}
