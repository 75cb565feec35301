#pragma once
// The one object that holds a running mission: the map, the entities, the
// players and the scripting state. Start-up makes the first World before
// any manager and shutdown deletes it last.
//
// So far it holds its map, the entity table with its handles and removal
// queue, the tag map, the clocks and the lockstep generator, the players
// and their alignment, the game settings, the messages to the game screens
// and the speech texts. Line of sight, vision, lighting and combat turns
// are stand-ins whose answers the caller sets.

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "common/game_settings.h"
#include "engine/map/map_light_manager.h"
#include "engine/map/map_manager.h"
#include "engine/math/random.h"
#include "engine/text/dictionary.h"
#include "game/world/entity_handle.h"
#include "game/world/player.h"
#include "game/world/tag_map.h"

class Entity;
class WorldHandler;

class World : public MapLightManager {
 public:
  // Opaque yellow, alpha first: the colour of world messages.
  static constexpr std::uint32_t worldMessageColour = 0xFFFFFF00u;
  // The entity table never holds more entries than a 16-bit index reaches.
  static constexpr std::size_t maxEntities = 65536;
  static constexpr int teamCount = 9;

  // Builds the null entity and resets the World, so that a fresh World
  // holds the null entity in entry 0 and the two standard players.
  World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  // Lets go of the map's renderer, clears the World (every entity is
  // deleted), then deletes the null entity.
  ~World() override;

  MapManager& mapManager() { return map_; }

  // --- Life cycle.

  // Prepares the World for a new mission: clear, the map reset, then the
  // clocks, the entity table (the null entity alone), the players
  // ("Scenery", and "Human" of type human), the alignment and the speech
  // texts start over. The generator is left as it is.
  void reset();
  // Tears the mission down: every entity is deleted, the removal queue is
  // drained, the entity table is left empty until the next reset, and the
  // map's contents are cleared.
  void clear();

  // --- The entity table.

  struct EntityEntry {
    // The null entity while the entry is free.
    Entity* entity = nullptr;
    // The next free entry; 0 ends the free list (entry 0 is never free).
    std::uint16_t nextFree = 0;
    // Moves on whenever the entry's entity is removed and again when the
    // entry is freed, so that every handle taken before is stale.
    std::int16_t serial = 0;
  };

  // Gives a new entity a free entry and stores the entry's index in it; a
  // null pointer does nothing. The table grows to 1000 entries, then by
  // doubling up to maxEntities; with no entry left the allocation is a
  // fatal error "Invalid entity allocation index".
  void allocateEntity(Entity* entity);
  // Queues the entity for deletion at the end of the tick and makes every
  // handle to it stale at once. A stale handle, or an entity already
  // queued, does nothing (the handle is not reset).
  void removeEntity(EntityHandle& handle);
  // Deletes the queued entities in the order they were queued and frees
  // their entries (the last freed is the first reused).
  void drainRemovalQueue();
  // Restores the null entity and entry 0; runs after every tick, so a
  // write through a stale handle lasts at most one tick.
  void resetNullEntity();
  // Cuts the table to entry 0 with the null entity.
  void resetEntities();
  // Appends the handle of every entry holding an entity, in table order.
  void getAllEntities(std::vector<EntityHandle>& out) const;

  std::vector<EntityEntry> entities;
  std::uint16_t freeEntry = 0;
  Entity* nullEntity = nullptr;
  std::deque<Entity*> removalQueue;

  // --- Tags.

  // Adds the pair to the tag map (an empty tag is not stored).
  void addTag(const String& tag, EntityHandle handle);
  // Takes every pair of that tag and handle out of the tag map.
  void removeTag(const String& tag, EntityHandle handle);
  TagMap tags;

  // --- Clocks and the lockstep generator.

  // The generator starts from the base seed plus the tick count before
  // every tick, so every peer draws the same numbers in the same tick.
  void reseedRandom();
  // One tick as the frame runs it, without the network's command frames:
  // reseed, the tick's work (so far: the removal queue is drained), the
  // null entity restored, then the clocks advance.
  void runTick();

  // Seconds of game time per tick.
  float tickLength = 0.07f;
  std::int32_t tickCount = 0;
  // World frames run since reset (advanced by the frame after its ticks).
  std::int32_t frameCount = 0;
  // Replaced by each executed command frame.
  std::int32_t baseSeed = 0;
  // The World's generator: every rules draw of a lockstep game takes from it.
  Random random;
  // Game time in seconds of the last tick: tickCount × tickLength.
  float tickTime = 0.0001f;
  // The mission clock in milliseconds; it stands still in turn modes 1 and 2.
  std::int64_t gameTime = 1;
  // 0 real time; 1 turn based, one turn per character; 2 one per human squad.
  std::int32_t turnMode = 0;

  // --- Players and alignment.

  // 0 for a bad index or player 0 (the scenery), 10 for the same player,
  // -10 when either has no team, else the alignment between their teams.
  std::int8_t getPlayerAlignment(std::int32_t a, std::int32_t b) const;
  // The player at that index, or null.
  Player* getPlayer(std::int32_t index);

  std::vector<Player> players;
  using AlignmentTable = std::array<std::array<std::int8_t, teamCount>, teamCount>;
  // The mission's design, and the current state that recovers toward it.
  AlignmentTable baseAlignment{};
  AlignmentTable alignment{};

  // --- Vision, light and combat: stand-ins until those Parts are built.
  // Their answers are what the caller stores in `answers`.

  // The World's line-of-sight test between two entities.
  bool lineOfSight(EntityHandle viewer, EntityHandle target);
  // 0 not seen, 1 seen, 2 partly seen by any of the viewers; 1 for a null
  // player.
  std::int32_t canAnySee(const Player* player, const EntityHandleList& viewers, EntityHandle target,
                         bool targetMustBeAlive);
  // The light level 0..1 at the entity's position.
  float getLightIndex(Entity* entity);
  // Enters turn-based combat or adds the instigator to the turn order.
  void startCombat(EntityHandle instigator, bool force = false);

  struct StandInAnswers {
    bool lineOfSight = true;
    std::int32_t canAnySee = 1;
    float lightIndex = 1.0f;
    // The instigators of startCombat, in call order.
    std::vector<EntityHandle> combatStarts;
  };
  StandInAnswers answers;

  // --- Lights.

  // A light joins the list when it is set up and leaves it when destroyed.
  void addLightSource(EntityHandle light);
  // Takes every node of that handle out of the list.
  void removeLightSource(EntityHandle light);
  // The lights that reach into the renderer's view: fog lights to
  // tintLights, the others to colourLights. Nothing while the options turn
  // lights off; a night light only while daylightLevel is below 0.8.
  // Nodes whose entity is no longer a light leave the list on the way.
  void gatherLights(Render* render, std::vector<MapEntity*>& colourLights,
                    std::vector<MapEntity*>& tintLights, std::int32_t frameCounter) override;

  EntityHandleList lightSources;
  // The day cycle's light level 0.1..1.0.
  float daylightLevel = 1.0f;

  // --- Settings.

  // Filled by whoever makes the World (the options' game defaults) and by
  // the network session.
  GameSettings gameSettings;
  // Set for network games.
  std::uint8_t multiplayer = 0;
  // The critical-failure switch of the skill rolls, set at mission start
  // from the campaign state: while it is clear, skill rolls never fail
  // critically.
  std::uint8_t earlyCampaign = 0;
  // The map's sprite index of the ground marker (0: none).
  std::int16_t selectionCircleSprite = 0;
  // Whether non-hostile entities of other players get the green marker.
  std::uint8_t greenMarkers = 0;

  // --- Messages.

  // The game screen's listener, or null.
  WorldHandler* worldHandler = nullptr;
  // Hands a log line to the listener, which shows it when the player's
  // message-detail setting is at least the level; dropped without one.
  void showLogMessage(const String& text, std::int32_t level, std::int32_t argument, std::uint32_t colour);

  // The texts of the running mission's speech lines; the language tables
  // also look entity names up here.
  Dictionary speechDictionary;
  // The substitutions of the speech texts (the language filter), or none.
  void setSpeechFilter(const Dictionary* substitutions) { speechDictionary.setSubstitutions(substitutions); }

 private:
  void growEntityTable();

  MapManager map_;
};

// The current World, or null before start-up and after shutdown.
extern World* theWorld;

// Set while a saved game is written or read: records with run-time state
// (the characters' attributes, the AI) travel whole only then.
extern bool savedGameStream;

// Formats a notice, logs it as a warning and shows it in the game's
// message area as a plain yellow line.
void worldMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Delivers a coloured line with its speaker to the World's listener. Lines
// that cannot be delivered yet (no World, no listener, or the listener
// refused) wait in order and go out, oldest first, before the next line.
void postWorldMessage(EntityHandle speaker, const String& text, std::uint32_t colour);
// The lines waiting for a listener.
std::size_t pendingWorldMessageCount();
