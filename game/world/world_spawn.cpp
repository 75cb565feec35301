// The mission start: the session's settings, the spawn points, every
// participant placed into a player slot with its squad in formation round
// a spawn point (or watching, when there is none), and the pass that gives
// every placed character to its player.

#include <algorithm>

#include "campaign/campaign.h"
#include "campaign/campaign_time.h"
#include "engine/file/file.h"
#include "engine/math/nearer.h"
#include "engine/math/vec3.h"
#include "engine/report/error_record.h"
#include "engine/report/exception.h"
#include "engine/stream/binary_stream.h"
#include "game/core/colour_tables.h"
#include "game/entity/entity.h"
#include "game/entity/entity_registry.h"
#include "game/world/spawn_place.h"
#include "game/world/world.h"
#include "game/world/world_handler.h"

namespace {

// The squad's formation: six places on a circle of 1.5 units round the
// spawn point, 60 degrees apart (c and s are 1.5 × cos 60° and sin 60°).
constexpr float formationC = 0.75f;
constexpr float formationS = 1.2990381f;
const Vec3 formation[] = {
    {1.5f, 0.0f, 0.0f},  {formationC, 0.0f, -formationS}, {-formationC, 0.0f, -formationS},
    {-1.5f, 0.0f, 0.0f}, {-formationC, 0.0f, formationS}, {formationC, 0.0f, formationS}};
constexpr std::size_t formationPlaces = sizeof(formation) / sizeof(formation[0]);

// A 15-bit draw as a fraction of a second: thinks start within about one.
constexpr float drawToSeconds = 0.000030518f;
// The mission is early in a campaign until this many calendar days passed.
constexpr std::int64_t earlyCampaignDays = 20;
// How far the network colour tint moves a member's colour.
constexpr float tintSpread = 0.2f;

}  // namespace

const char* const World::selectionCircleFile = "sprites/misc/circle.spr";
const char* const World::computerMemberName = "RobotSentry";

bool World::setGameSettings(const GameSettings& settings, bool networked) {
  random.setSeed(static_cast<std::uint32_t>(settings.randomSeed));
  gameSettings = settings;
  multiplayer = networked ? 1 : 0;
  if (!networked) {
    gameSettings.bandwidth = 1;
    gameSettings.numTeams = 32;
    gameSettings.ctbSpeed = 1.0f;
    gameSettings.friendlyFire = 0.25f;
    gameSettings.allowTeamChanges = false;
    gameSettings.turnBasedTimeLimit = -1;
    gameSettings.lineOfSightType = 0;
    gameSettings.maxSquadMembers = 6;
    gameSettings.gameTimeLimit = -1.0f;
  }
  selectCircleSprite();
  return true;
}

void World::selectCircleSprite() {
  selectionCircleSprite = static_cast<std::int16_t>(map_.loadSprite(selectionCircleFile));
}

bool World::acceptPlayerEntry(const LobbyPlayer& entry) {
  (void)entry;
  return true;
}

void World::collectSpawnPoints() {
  spawnPoints.clear();
  for (std::size_t i = 1; i < entities.size(); ++i) {
    Entity* entity = entities[i].entity;
    if (entity == nullptr || entity == nullEntity) continue;
    if (entity->isSpawnPoint()) spawnPoints.push_back(entity->handle);
  }
}

bool World::spawnAll() {
  collectSpawnPoints();
  if (theCampaign != nullptr) {
    // An encounter reseeds the generator from this machine's clock: in a
    // network game (groups left waiting by a campaign that was quit) only
    // this peer would draw it, and every peer must stay on the host's seed.
    if (theCampaign->hasPendingEncounters() && multiplayer == 0) spawnRandomEncounter();
    theCampaign->pendingEncounters.clear();
  }
  if (gameSettings.timeOfDay != 0.0f && multiplayer != 0) {
    useStartHour = 1;
    // The host's block may hold any float: what is no hour of the day (NaN,
    // an infinity, a negative or a huge value) starts at hour 0, as an hour
    // past 23 does; a negative hour would turn the clock back before the
    // mission's start.
    const float hour = gameSettings.timeOfDay;
    startHour = hour >= 0.0f && hour < 24.0f ? static_cast<std::int32_t>(hour) : 0;
  }
  return true;
}

std::int32_t World::findPlayerSlot(std::int32_t requested, std::int32_t team, bool exactSlot) {
  auto free = [&](std::size_t index) {
    const Player& player = players[index];
    return player.joined == 0 && player.isHuman() && player.team == team;
  };
  // A requested slot beyond the players (a lobby value) matches nothing.
  if (requested > 0 && static_cast<std::size_t>(requested) < players.size() &&
      free(static_cast<std::size_t>(requested)))
    return requested;
  if (exactSlot) return 0;
  for (std::size_t i = 1; i < players.size(); ++i)
    if (free(i)) return static_cast<std::int32_t>(i);
  return 0;
}

void World::makeDefaultPlayer(std::size_t index) {
  Player& player = players[index];
  player.reset();
  player.name = index == 0 ? "Scenery" : "Human";
  if (index == 1) player.setType(Player::typeHuman);
}

void World::makeMissingDefaultPlayers() {
  for (std::size_t made = players.size(); made < 2; ++made) {
    players.emplace_back();
    makeDefaultPlayer(made);
  }
}

std::int32_t World::findOrCreatePlayerSlot(std::int32_t requested, std::int32_t team, bool exactSlot) {
  std::int32_t slot = findPlayerSlot(requested, team, exactSlot);
  if (slot != 0 || exactSlot) return slot;
  if (requested != 0 && (slot = findPlayerSlot(0, team, false)) != 0) return slot;
  if (team != 0 && (slot = findPlayerSlot(0, 0, false)) != 0) return slot;
  players.emplace_back();
  Player& added = players.back();
  added.reset();
  added.name = "generated player";
  added.setType(Player::typeHuman);
  return static_cast<std::int32_t>(players.size() - 1);
}

EntityHandle World::pickSpawnPoint(std::int32_t owner, std::int32_t team, const String& type) {
  std::vector<EntityHandle> candidates;
  for (EntityHandle& point : spawnPoints) {
    Entity* entity = point.get();
    if (entity == nullEntity) {
      point = EntityHandle();
      continue;
    }
    const auto* place = dynamic_cast<const SpawnPlace*>(entity);
    if (place == nullptr || entity->playerIndex != owner || place->getDesiredTeam() != team) continue;
    if (place->getDesiredTeam() != 0 && !(place->getSpawnType() == type)) continue;
    if (place->getSpawnCounter() >= 1) continue;
    // A point at no place (a damaged mission) would stand the squad there.
    if (!isFinite(entity->position)) continue;
    candidates.push_back(point);
  }
  if (candidates.empty()) return EntityHandle();
  const std::int32_t k = random.draw() % static_cast<std::uint16_t>(candidates.size());
  return candidates[static_cast<std::size_t>(k)];
}

EntityHandle World::chooseSpawnPoint(std::int32_t playerIndex, std::int32_t team) {
  EntityHandle point = pickSpawnPoint(playerIndex, team, "Specific Player");
  if (point.isNull()) point = pickSpawnPoint(0, team, "Specific Team");
  if (point.isNull()) point = pickSpawnPoint(0, 0, "Generic");
  return point;
}

bool World::spawnPlayer(const LobbyPlayer& setup, const std::vector<File*>& characterFiles, bool exactSlot,
                        bool requireTeam) {
  std::int32_t team = setup.team;
  // The lobby passes on whatever number a peer chose: one past the nine
  // teams would join no team's side, yet escape the assault game's rules
  // for the teamless. It is no team.
  if (team < 0 || team >= teamCount) team = 0;
  if (multiplayer != 0 && multiplayerHeader.gameMode == 2) {
    teams[2].role = 1;
    if (team == 0) {
      if (requireTeam) return false;
      // Of the teams in use (those the lobby offers), the one with the
      // fewest players, the first on a tie; a team in use that no player
      // names yet has the fewest.
      std::int32_t fewest = 0;
      std::size_t fewestCount = 0;
      for (std::int32_t t = 1; t < teamCount; ++t) {
        if (teams[static_cast<std::size_t>(t)].inUse == 0) continue;
        const auto count = static_cast<std::size_t>(
            std::count_if(players.begin(), players.end(), [&](const Player& p) { return p.team == t; }));
        if (fewest == 0 || count < fewestCount) {
          fewest = t;
          fewestCount = count;
        }
      }
      team = fewest != 0 ? fewest : 1;
    }
  }

  // A damaged mission may list fewer players than a fresh World keeps: the
  // scenery and the local human are made as the reset makes them. Else a
  // player appended for a participant would take the scenery's place, and
  // the scenery's characters would go as those of a slot nobody joined.
  makeMissingDefaultPlayers();
  std::int32_t index = 0;
  if (multiplayer == 0 && setup.setup.spawnChoice == 1) {
    index = 1;
    team = 1;
  } else {
    index = findOrCreatePlayerSlot(setup.setup.spawnChoice, team, exactSlot);
    if (index == 0) return false;
  }
  Player& player = players[static_cast<std::size_t>(index)];
  if (player.setup.present != 0) throw XRuntime("world_spawnp_already");
  player.setup = setup.setup;
  player.setup.spawnChoice = static_cast<std::uint8_t>(index);
  player.team = static_cast<std::uint16_t>(team);
  player.joined = 1;
  player.setup.present = 1;

  EntityHandle point;
  if (encounterChoice >= 0 && static_cast<std::size_t>(encounterChoice) < spawnPoints.size() &&
      isFinite(spawnPoints[static_cast<std::size_t>(encounterChoice)].get()->position))
    point = spawnPoints[static_cast<std::size_t>(encounterChoice)];
  else
    point = chooseSpawnPoint(index, team);
  Entity* place = point.get();
  if (!point.isNull() && place != nullEntity) {
    spawnSquad(point, index, characterFiles, place->tagName);
    return true;
  }

  // No place for a squad: the participant watches, from where player 1's
  // first entity stands.
  for (std::size_t i = 1; i < entities.size(); ++i) {
    Entity* entity = entities[i].entity;
    if (entity == nullptr || entity == nullEntity || entity->playerIndex != 1) continue;
    Player& first = players[1];
    first.viewPosition = entity->position;
    if (first.isHuman() && worldHandler != nullptr) worldHandler->onCentreView(&first, entity->position);
    return true;
  }
  reportWarning("world-spawn", __LINE__, "could not spawn player - entering mission in observer mode");
  player.setup.observer = 1;
  return true;
}

void World::spawnSquad(EntityHandle spawnPoint, std::int32_t playerIndex,
                       const std::vector<File*>& characterFiles, const String& tagName) {
  if (playerIndex < 0 || static_cast<std::size_t>(playerIndex) >= players.size()) return;
  Entity* point = spawnPoint.get();
  const Vec3 origin = point->position;
  {
    Player& player = players[static_cast<std::size_t>(playerIndex)];
    player.viewPosition = origin;
    if (point->isSpawnPoint()) {
      if (auto* place = dynamic_cast<SpawnPlace*>(point)) place->countSpawn();
    }
    if (player.isHuman() && worldHandler != nullptr) worldHandler->onCentreView(&player, origin);
  }

  std::size_t count = characterFiles.size();
  const std::int32_t squadSize = gameSettings.maxSquadMembers;
  if (multiplayer != 0 && squadSize > 0 && static_cast<std::size_t>(squadSize) < count)
    count = static_cast<std::size_t>(squadSize);

  for (std::size_t i = 0; i < count; ++i) {
    File* file = characterFiles[i];
    if (file == nullptr) continue;
    file->seek(0);
    BIStream input(true, file);
    const std::uint32_t refusedBefore = refusedEntities;
    EntityHandle handle = loadEntityFromStream(input);
    Entity* member = handle.get();
    if (refusedEntities != refusedBefore) {
      // The table is full: a member that lacks part of itself is not
      // placed, and the files left are not read.
      if (!handle.isNull() && member != nullEntity) member->destroy();
      reportWarning(
          "world-spawn", __LINE__,
          "the entity table is full: the characters of player %d from file %u of %u on are not spawned",
          playerIndex, static_cast<unsigned>(i + 1), static_cast<unsigned>(count));
      break;
    }
    // A file that is damaged, of another version or of a class this build
    // does not know, or one that holds no character, keeps its place in
    // the formation but brings nobody: the player is told why his squad is
    // short.
    if (handle.isNull() || member == nullEntity) {
      reportWarning(
          "world-spawn", __LINE__,
          "character file %u of %u of player %d does not read as an entity: nobody is spawned from it",
          static_cast<unsigned>(i + 1), static_cast<unsigned>(count), playerIndex);
      continue;
    }
    if (!member->isActor()) {
      reportWarning("world-spawn", __LINE__,
                    "character file %u of %u of player %d holds a %s, not a character: it is not spawned",
                    static_cast<unsigned>(i + 1), static_cast<unsigned>(count), playerIndex,
                    member->className.text());
      member->destroy();
      continue;
    }
    member->setGuiSlot(static_cast<std::int32_t>(i) + 1);

    Player& player = players[static_cast<std::size_t>(playerIndex)];
    if (!player.isHuman()) {
      // A full entity table leaves the member without a brain.
      EntityHandle sentryHandle = giveSentryBrain(*member);
      if (sentryHandle.isValid()) sentryHandle.get()->setSentryMode(3);
      member->setInternalName(computerMemberName);
    }
    member->playerIndex = playerIndex;
    // The tag its file gave it was registered as it loaded: the spawn
    // point's takes its place, so that the tag map holds each member once
    // and under the tag it bears.
    removeTag(member->tagName, member->handle);
    member->tagName = tagName;
    if (!tagName.isEmpty()) addTag(tagName, member->handle);
    // For a character just loaded, the end of its (first) sequence is the
    // choice of its next action.
    member->onSequenceEnd();
    member->setNextEngineThink(tickTime + static_cast<float>(random.draw()) * drawToSeconds);

    const Vec3 offset = formation[std::min(i, formationPlaces - 1)];
    member->position = origin + offset;
    member->updateMapPosition();
    member->orientation.setDirection(member->position - origin);
    member->updateFacingFrame();
  }
}

bool World::assignEntitiesToPlayers() {
  if (theCampaign != nullptr && theCampaign->exitGridsAtStart) exitGridsOn(true);
  initClock();

  const std::size_t slots = entities.size();
  for (std::size_t i = 1; i < slots && i < entities.size(); ++i) {
    Entity* entity = entities[i].entity;
    if (entity == nullptr || entity == nullEntity || entity->pendingRemoval != 0) continue;
    const std::int32_t p = entity->playerIndex;
    if (p < 0 || static_cast<std::size_t>(p) >= players.size()) {
      // A character of a side the mission does not have (an index typed
      // past its players) joins no squad and is neither friend nor foe to
      // anyone: its author is told why.
      if (entity->isActor())
        reportWarning("world-spawn", __LINE__, "%s: player index %d names no side of the %zu the mission has",
                      entity->displayName.text(), p, players.size());
      continue;
    }
    Player& player = players[static_cast<std::size_t>(p)];
    if (entity->isActor()) {
      if (player.isHuman() && player.setup.present == 0) {
        entity->destroy();
        continue;
      }
      if (multiplayer != 0) {
        ColorRemap& remap = entity->remaps[0];
        remap = playerColour(player.setup.colour);
        float v = 0.0f;
        for (int draw = 0; draw < 4; ++draw) v = random.range(-1.0f, 1.0f);
        remap.color.r += remap.color.r * v * tintSpread;
        remap.color.g += remap.color.g * v * tintSpread;
        remap.color.b += remap.color.b * v * tintSpread;
      }
      player.addMember(entity->handle);
      if (!loadingSavedGame) {
        for (std::int32_t hand = 0; hand < 3; ++hand) {
          EntityHandle item = entity->getHandItem(hand);
          if (!item.isNull() && item.isValid()) item.get()->onEquip(entity->handle, hand);
        }
      }
    } else if (entity->isController()) {
      player.controller = entity->handle;
    }
  }
  for (Player& player : players) player.prepareSquad();

  // Decided when the mission first started: a saved game stored it and goes
  // on with it, whatever campaign runs (or none) where it is loaded.
  if (!loadingSavedGame) {
    earlyCampaign = campaignInPlay() == nullptr &&
                            CampaignTime::fromMilliseconds(gameTime, true).elapsedDays < earlyCampaignDays
                        ? 1
                        : 0;
  }
  if (multiplayer != 0 && gameSettings.turnBased != 0) startCombat(EntityHandle());
  return true;
}

void World::spawnRandomEncounter() {
  Campaign* campaign = theCampaign;
  const std::uint32_t now = wallClockSeconds ? wallClockSeconds() : 0;
  random.setSeed(now * 214013u + 2531011u);

  std::vector<EntityHandle> remaining = spawnPoints;
  std::int32_t d = 0;
  if (!remaining.empty()) d = random.draw() % static_cast<std::uint16_t>(remaining.size());
  encounterChoice = d;
  Vec3 reserved;
  if (!remaining.empty()) {
    reserved = remaining[static_cast<std::size_t>(d)].get()->position;
    remaining.erase(remaining.begin() + d);
  }
  // A distance that is no number (a point at no place, from a damaged
  // mission) ranks after every other: compared as it is, it would count as
  // equal to every distance and leave the order unsorted around it.
  std::stable_sort(remaining.begin(), remaining.end(), [&](EntityHandle a, EntityHandle b) {
    const Vec3 da = a.get()->position - reserved;
    const Vec3 db = b.get()->position - reserved;
    return nearerThan(dot(da, da), dot(db, db));
  });

  if (campaign != nullptr) {
    bool tableFull = false;
    std::vector<String> unreadFiles;
    for (std::size_t t = 0; t < campaign->pendingEncounters.size() && !tableFull; ++t) {
      if (t >= remaining.size()) {
        reportWarning("world-spawn", __LINE__, "not enough spawn points for full random encounter");
        break;
      }
      const String& groupName = campaign->pendingEncounters[t];
      const std::int32_t group = campaign->findGroup(groupName);
      if (group < 0) continue;
      const String& kind = campaign->groups[static_cast<std::size_t>(group)].kind;
      const std::uint16_t team = kind == "good" ? 1 : kind == "bad" ? 2 : kind == "critter" ? 3 : 0;
      const std::size_t q = t + 2;
      // Below the group's player, a damaged mission may lack the local
      // human too: made as a plain player it would be of no type, and the
      // single player's squad would spawn into it as robot sentries.
      makeMissingDefaultPlayers();
      while (players.size() <= q) players.emplace_back();
      players[q].team = team;
      std::vector<String> names;
      campaign->drawGroupEntities(groupName, names);
      players[q].setType(Player::typeAI);
      players[q].controller.get()->setMoveTypeStationary();

      const Vec3 origin = remaining[t].get()->position;
      for (const String& name : names) {
        const std::uint32_t refusedBefore = refusedEntities;
        EntityHandle handle = loadEntityFile(name);
        Entity* entity = handle.get();
        if (refusedEntities != refusedBefore) {
          // The table is full: an incomplete character is not placed, and
          // nothing more of the encounter is loaded.
          if (!handle.isNull() && entity != nullEntity) entity->destroy();
          reportWarning("world-spawn", __LINE__, "the entity table is full: the random encounter stops at %s",
                        name.text());
          tableFull = true;
          break;
        }
        const std::int32_t a = random.draw() % 10 - 5;
        const std::int32_t b = random.draw() % 10 - 5;
        const Vec3 target = origin + Vec3{static_cast<float>(b), 0.0f, static_cast<float>(a)};
        if (handle.isNull() || entity == nullEntity) {
          // Missing, damaged or of a class this build lacks: the group
          // comes short, and its author is told which file, once.
          if (std::find(unreadFiles.begin(), unreadFiles.end(), name) == unreadFiles.end()) {
            unreadFiles.push_back(name);
            reportWarning("world-spawn", __LINE__,
                          "random encounter group %s: entity file %s does not load: nobody comes of it",
                          groupName.text(), name.text());
          }
          continue;
        }
        if (!findFreeSpot(handle, target)) {
          entity->destroy();
          continue;
        }
        entity->updateMapPosition();
        entity->orientation.setDirection(entity->position - origin);
        entity->updateFacingFrame();
        campaign->thinEncounterInventory(handle);
        entity->playerIndex = static_cast<std::int32_t>(q);
        entity->setNextEngineThink(tickTime + static_cast<float>(random.draw()) * drawToSeconds);
      }
    }
  }

  for (std::size_t i = 0; i < teamCount; ++i)
    for (std::size_t j = 0; j < teamCount; ++j) baseAlignment[i][j] = i == j && i != 0 ? 10 : -10;
  alignment = baseAlignment;
}
