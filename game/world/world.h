#pragma once
// The one object that holds a running mission: the map, the entity table,
// the clocks and the lockstep generator, the players and teams with their
// alignment, the scripting state (triggers, timers, variables, speech,
// briefs, objectives), the turn order, the lights and the weather. Exactly
// one exists at a time, reached through `theWorld`: start-up makes the
// first before any manager, createWorld replaces it for every new game,
// and shutdown deletes it last.
//
// The members are declared in the World's field order, which is also the
// order of their construction and, reversed, of their destruction. A test
// may force the answers of line of sight, vision and the light level.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <list>
#include <optional>
#include <vector>

#include "common/game_settings.h"
#include "engine/file/manager/repeated_data_path.h"
#include "engine/image/color_vector.h"
#include "engine/map/map_light_manager.h"
#include "engine/map/map_manager.h"
#include "engine/map/map_world_view.h"
#include "engine/math/matrix3.h"
#include "engine/math/random.h"
#include "engine/math/saturating.h"
#include "engine/math/vec3.h"
#include "engine/object/object.h"
#include "engine/text/dictionary.h"
#include "game/world/entity_handle.h"
#include "game/world/line_of_sight_cache.h"
#include "game/world/mission_tables.h"
#include "game/world/player.h"
#include "game/world/player_score.h"
#include "game/world/speech_records.h"
#include "game/world/tag_map.h"
#include "game/world/team.h"
#include "game/world/turn_group.h"
#include "script/trigger_manager.h"

class BIStream;
class BOStream;
class Entity;
class File;
class FrameClient;
class FrameHost;
struct LobbyPlayer;
class Status;
class WorldHandler;

class World : public MapLightManager, public MapWorldView {
 public:
  // Opaque yellow, alpha first: the colour of world messages.
  static constexpr std::uint32_t worldMessageColour = 0xFFFFFF00u;
  // The most entries of the entity table: every index and the entry count
  // itself fit the 16 bits the files give them.
  static constexpr std::size_t maxEntities = 65535;
  // Far more sides than any mission has: the most a file may list, and the
  // bound of every player index a side keeps a record for.
  static constexpr std::uint32_t maxPlayers = 65536;
  static constexpr int teamCount = 9;
  // Milliseconds of game time between two hourly updates of the actors.
  static constexpr std::int64_t hourMilliseconds = 3600000;
  // Where the countdown of a time-limited match starts beeping.
  static constexpr std::int32_t countdownBeepStart = 10;
  // The bit of a placement's type word that findOverlapping looks for.
  static constexpr std::uint16_t overlapTypeBit = 0x0100;

  // Every member with its starting value, the generator seeded from the
  // wall clock, the game settings from the options' game defaults, the
  // null entity built; then reset, so that a World is ready for entities
  // from the start.
  World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  // clear, the null entity deleted, then the members in reverse order.
  ~World() override;

  MapManager& mapManager() { return map_; }

  // --- Life cycle.

  // Prepares the World for a new mission or a load: clear; the map reset;
  // the clocks to their start; the entity table back to the null entity
  // alone; the nine teams ("No Team", "Team 1" ... "Team 8"); exactly two
  // players, "Scenery" and "Human" (type human); the alignment; timers and
  // variables (the campaign's too), speech and the wind. The generator,
  // the turn and day-cycle state, the lights, zones, tags, trigger mines,
  // spawn points, game settings and triggers are left as they are.
  void reset();
  // Tears the mission down: no frame runs any more (the map is marked not
  // loaded), every sound stops, the leak sweep destroys every entity and
  // leaves the entity table empty until the next reset, the map's contents
  // go and the score list is deleted.
  void clear();

  // Clears the campaign's variable table for reset; set by the campaign.
  static std::function<void()> clearCampaignVariables;
  // Whole seconds of the wall clock for the seed of a new World; tests
  // replace it.
  static std::function<std::uint32_t()> wallClockSeconds;

  // --- The entity table.

  struct EntityEntry {
    // The think pass's values for "no think scheduled".
    static constexpr float engineThinkNever = std::numeric_limits<float>::infinity();
    static constexpr std::int64_t gameThinkNever = std::numeric_limits<std::int64_t>::max();

    // The null entity while the entry is free.
    Entity* entity = nullptr;
    // The next free entry; 0 ends the free list (entry 0 is never free).
    std::uint16_t nextFree = 0;
    // Moves on whenever the entry's entity is removed and again when the
    // entry is freed, so that every handle taken before is stale.
    std::int16_t serial = 0;
    // The entity answers isActor (a class's constant), kept here so that
    // the action point and hourly passes touch only the characters. Not
    // stored in files.
    std::uint8_t actor = 0;
    // The entity's two think times, mirrored by its setters so that the
    // think pass reads the table alone and calls only the entities with a
    // think due. "None" (0) is kept as a time that never comes and an
    // entity updated on every tick as one always past, so that the test is
    // one compare per clock. Not stored in files.
    float engineThinkDue = engineThinkNever;
    std::int64_t gameThinkDue = gameThinkNever;

    // Whether updateThinks has anything to do at these clocks: exactly
    // the base updateThinks's own tests, NaN times due as there.
    bool thinkDue(float tickTime, std::int64_t gameTime) const {
      return !(engineThinkDue > tickTime) | (gameThinkDue <= gameTime);
    }
    // Takes the entity, its actor flag and its think times.
    void fill(Entity* newEntity);
    // Takes the entity's current think times.
    void mirrorThinkTimes(const Entity& source);
    // Back to a free entry's values: the null entity, nothing due.
    void empty(Entity* nullEntity);
  };

  // Gives a new entity a free entry and stores the entry's index in it; a
  // null pointer does nothing. The table grows to 1000 entries, then by
  // doubling, up to maxEntities. With no entry left the entity is refused
  // with a warning and false is returned; the caller keeps the entity. A
  // free list that names an entry in use is the fatal error "Invalid
  // entity allocation index".
  bool allocateEntity(Entity* entity);
  // While the entity table is read, an overlay that an entity read starts
  // (its sprite's "default" sequence) waits for the table to be whole: true,
  // and the overlay starts after the read, taking a free entry as any entity
  // made later does. False, when no table is read, starts it at once.
  bool deferOverlay(std::uint16_t owner, const String& sprite, const String& sequence, const Matrix3& turned);
  // Queues the entity for deletion and makes every handle to it stale at
  // once; the object lives until the next drain. A stale handle, or an
  // entity already queued, does nothing (the handle is not reset).
  void removeEntity(EntityHandle& handle);
  // Deletes the queued entities in the order they were queued and frees
  // their entries (the last freed is the first reused).
  void drainRemovalQueue();
  // Frees entry index of table as the drain does: the null entity in it,
  // its serial moved on, first on the free list that head starts.
  void releaseEntry(std::vector<EntityEntry>& table, std::uint16_t& head, std::uint16_t index) const;
  // Restores the null entity's defaults and entry 0; runs after every
  // tick, so a write through a stale handle lasts at most one tick.
  void resetNullEntity();
  // Cuts the table to entry 0 with the null entity.
  void resetEntities();
  // The mission-end sweep: destroys every entity (those on the map first),
  // reports each one nothing on the map owned as a leak, and leaves the
  // table empty.
  void checkLeaks();
  // Appends the handle of every entry holding an entity, in table order.
  void getAllEntities(std::vector<EntityHandle>& out) const;
  // The pass after a mission or saved game is read: every entity's
  // postLoad, in table order. A damaged file may list one item with two
  // holders (two packs, a pack and a hand, two hands); while the pass runs
  // each holder claims what it holds (claimHeldItem), so the first in the
  // table keeps the item and the later ones let go of their links.
  void postLoadEntities();
  // Whether the holder may keep its link to the item: true outside the
  // post-load pass, for a link that resolves to nothing, and for the first
  // claim of an item in the pass; false for every later claim.
  bool claimHeldItem(EntityHandle item);
  // Whether a map object touching the entity's box (one cell deeper) is a
  // placement with the overlap bit of its type word.
  bool findOverlapping(EntityHandle handle);

  // The Entities section of mission and saved-game files ("<entity_file>",
  // written as version 3). Reading replaces the table; an entry whose
  // record fails is left empty. With resolveEntityPaths (missions) every
  // entity has its entity file re-read over it. Progress goes to the
  // status in thousandths: 200 + 800 × k / live when writing, 200 + 400
  // (or 800) × k / live then 600 + 400 × j / live when reading.
  bool readEntities(BIStream& input, bool resolveEntityPaths, Status& progress);
  bool writeEntities(BOStream& output, Status& progress);

  // --- The frame step and the tick.

  // One frame: turns the real time since the previous frame (at most
  // maxFrameStep, scaled up while command frames are buffered) into ticks
  // of tickLength, as far as the client has frames for them. `now` is the
  // engine's millisecond clock; the host, when there is one here, makes its
  // frames first. Nothing while paused (single player only) or while no
  // map is loaded.
  void frame(std::int64_t now, FrameClient* client, FrameHost* server);
  // The generator starts from the base seed plus the tick count before
  // every tick, so every peer draws the same numbers in the same tick;
  // line-of-sight results last one tick.
  void reseedRandom();
  // Nested pauses: the first true pauses, the matching last false resumes.
  // A false without a pause to end is ignored.
  void pause(bool on);
  void setPausedFlag() { paused = 1; }
  void clearPausedFlag() { paused = 0; }

  // --- Turn-based combat (world_turns.cpp). In turn modes the fighters
  // act group by group, sorted by initiative; the mission clock stands
  // still and moves on by secondsPerActionPoint ÷ the number of groups at
  // each change of turn, so that a whole cycle is 7 seconds.

  // Enters turn-based combat: nothing while a turn mode runs, nor with the
  // turn-based setting 0 unless forced. Every side but the scenery makes
  // its groups (a human squad one group unless the setting is 1, else one
  // group a character; groups without a live actor are dropped), the
  // instigator's group gains TurnGroup::instigatorBonus, the groups are
  // sorted and the first one's turn begins; "sound/combatStart.wav".
  void startCombat(EntityHandle instigator, bool force = false);
  // Leaves turn-based combat when allowed: always in real time, never in a
  // network game; otherwise the entity whose turn it is may end it, and
  // anybody else only when every group's brains have no live target.
  // Every side gets its pending experience; "sound/combatEnd.wav".
  bool tryEndCombat(EntityHandle requester);
  // True in real time; in turn modes whether the entity may act in the
  // current group's turn.
  bool isEntityTurn(EntityHandle handle);
  // The entity ends its turn; the turn passes on when nobody of its group
  // may act any more.
  void endEntityTurn(EntityHandle handle);
  // Ends the current group's turn and gives the next group with somebody
  // able to act its turn; past the last group a new cycle begins with the
  // groups pruned and sorted again.
  void nextTurn();
  // Bookkeeping at the start of every tick in turn modes: members that
  // left the World dropped (and combat ended when that leaves no fight),
  // the current group held to the list, combat ended without groups, the
  // turn passed on when nobody of the current group may act.
  void updateTurns();
  // Seconds left of the current turn: -1 outside turn modes, without a
  // turn time limit or without a group; never below 0.
  float getTurnTimeLeft() const;
  // The current group's player and its active member; null without groups.
  Player* getTurnPlayer();
  EntityHandle getTurnEntity();
  bool isTurnBased() const { return turnMode == 1 || turnMode == 2; }

  // --- Day cycle and mission clock (world_daylight).

  // The bits of daylightFlags.
  static constexpr std::uint16_t daylightNight = 0x0001;
  static constexpr int daylightMoonShift = 1;
  static constexpr std::uint16_t daylightMoonMask = 0x001E;
  static constexpr std::uint16_t daylightDawn = 0x0020;
  static constexpr std::uint16_t daylightDusk = 0x0040;
  static constexpr std::uint16_t daylightBrokenWeather = 0x0080;
  static constexpr std::uint16_t daylightOvercast = 0x0100;
  static constexpr std::uint16_t daylightNightMist = 0x0200;

  // The day cycle at that game time: the map's direct and ambient colours;
  // sets daylightFlags (weather from the date, night, dawn before dusk,
  // the moon) and daylightLevel (0.1..1.0).
  void computeDaylight(std::int64_t time, ColorVector& direct, ColorVector& ambient);
  // Moves the map's two lights one fading step toward the day cycle's
  // colours (every 120 ticks), so that they change over several updates.
  void updateDaylight(std::int64_t time);
  // Once at mission start: the clock moved forward to the start hour
  // (unless a saved game is loading), a network game's time limit set, and
  // the map's lights set at once for the start time.
  void initClock();
  // Puts the mission clock at a time the game did not play through (a
  // campaign's clock at mission start): the running script timers move
  // with it and keep their readings.
  void moveGameClock(std::int64_t time);
  // Whole seconds left of a multiplayer time limit: -1 without a limit or
  // outside network games, 0 once it has passed.
  float getCountdownSeconds() const;
  // Rebuilds the score list (the previous list goes): an entry for every
  // player in the game, in player order (name, index, team or 666 without
  // one, kills of hostile or neutral players less kills of friendly ones,
  // living and dead actors of its squad), sorted by team, then sides with
  // a living member first, then higher score first; equal entries keep
  // player order.
  PlayerScoreList* buildScores();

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

  // --- What the map's view asks about entities (world_view).

  // canAnySee over the viewers' and the target's handles (the target need
  // not be alive); 0 for what is no entity of the World.
  std::int32_t canAnySee(const Player* player, const std::vector<MapEntity*>& viewers, MapEntity* target) override;
  // Whether the entity's Player Index names the player.
  bool isOwnedBy(const MapEntity* entity, const Player* player) override;
  // Whether the entity's change stamp is the frame counter: it moved or
  // changed its picture during the last frame step.
  bool changedLastFrame(const MapEntity* entity) override;

  // --- Players and alignment (world_alignment).

  // 0 for a bad index or player 0 (the scenery), 10 for the same player,
  // -10 when either has no team, else the alignment between their teams.
  std::int8_t getPlayerAlignment(std::int32_t a, std::int32_t b) const;
  // Sets the alignment of a's team toward b's, except that a human a and a
  // computer b set b's team toward a's. Nothing for an index that names no
  // player.
  void setPlayerAlignment(std::int8_t value, std::int32_t a, std::int32_t b);
  // b's side harmed or robbed a's: b's alignment toward a, halved first
  // when above 3, falls by amount (held to -10..10). Nothing within one
  // team; an index that names no player is reported.
  void changeAlignment(std::int32_t a, std::int32_t b, std::int32_t amount);
  // At most once per alignmentRecoveryInterval of game time: every pair
  // whose base is not 0 moves toward its base by up to step.
  void recoverAlignment(std::int32_t step);
  // The current alignment becomes the base alignment.
  void resetAlignment() { alignment = baseAlignment; }
  // The player at that index, or null.
  Player* getPlayer(std::int32_t index);
  // A participant left a running network game: its squad explodes, the
  // listener hears of it and its network id is cleared. Always true.
  bool dropPlayer(Player* player);
  using AlignmentTable = std::array<std::array<std::int8_t, teamCount>, teamCount>;

  // --- Zones and exit grids (world_utils).

  // A copy of the first zone of that name (compared with letter case). For
  // "Anywhere", and for a name no zone has, the whole-map zone "Anywhere":
  // the map's horizontal extent, heights 0 to 64.
  Zone findZone(const String& name) const;
  // Switches the map's exit grids on or off (kept in saved games).
  void exitGridsOn(bool on);
  bool exitGridsAreOn() const;
  // Whether a map object marked as an exit grid meets the entity's box.
  bool isOnExitGrid(EntityHandle handle);

  // --- Tags.

  // Adds the pair to the tag map (an empty tag is not stored).
  void addTag(const String& tag, EntityHandle handle);
  // Takes every pair of that tag and handle out of the tag map.
  void removeTag(const String& tag, EntityHandle handle);

  // --- Line of sight and trigger mines (world_utils).

  // Whether nothing on the map blocks the line from the viewer's eye (0.95
  // of its box height above its position) to the target's eye. False for a
  // handle that does not resolve (nothing is cached then) and for a target
  // more than 100 units from the viewer's eye. The answer holds for the
  // pair, either way round, until the next tick.
  bool lineOfSight(EntityHandle viewer, EntityHandle target);
  // Forgets the answers; the tick does it first.
  void clearLineOfSight() { losCache.clear(); }
  // Registers a mine once.
  void addTriggerMine(EntityHandle mine);
  // Takes the first equal handle out, keeping the order of the rest.
  void removeTriggerMine(EntityHandle mine);
  // Sets off every armed mine of that frequency, each at most once; mines
  // gone or disarmed leave the list on the way. True when one went off.
  bool detonateTriggerMines(std::int32_t frequency);

  // --- Speech and briefs (world_speech).

  // A non-empty name becomes the speech file name; the speech texts become
  // that file's, then "locale/game/generic_mission.txt" behind them (a key
  // in both gives the mission's text). A speech file that does not load is
  // shown as "error loading speech file %s"; with the language filter on,
  // the bad-word table filters the texts.
  void loadSpeechFiles(const String& name);
  // The speaker's floating line from the node: false when none of its lines
  // has text. The line's event, else the node's, goes to the triggers.
  bool chooseSpeechLine(const SpeechNode& node, EntityHandle speaker);
  // A spoken line from the node: to the game screen, voiced from the speech
  // file's folder ("<key>.mp3"), and kept as a brief under the speaker's
  // name; false when none of its lines has text.
  bool saySpeechNode(const SpeechNode& node, EntityHandle listener, EntityHandle speaker);
  // The listener talks to the speaker: the speaker is woken, turns to the
  // listener and says its first click-speech node that has a line.
  void sayClickSpeech(EntityHandle listener, EntityHandle speaker);
  // An idle line of the speaker's random-speech chat node; a sleeper shows
  // "ZZzzz" instead. False when nothing was said.
  bool sayRandomSpeech(EntityHandle speaker);
  // Appends the line to the brief of that title (once), or a new brief.
  void addBrief(const String& title, const String& line);
  // Append the names not yet in out (letter case ignored), in list order:
  // the speech nodes', the chat nodes', and the events (each node's event,
  // then its line events, empty ones skipped).
  void getSpeechNodeNames(std::vector<String>& out) const;
  void getChatNodeNames(std::vector<String>& out) const;
  void getSpeechEventNames(std::vector<String>& out) const;
  // The speech list section "<speechList>" ("<speachList>" reads too).
  // Reading replaces the list; a node that fails ends it with false.
  bool readSpeechList(BIStream& input);
  bool writeSpeechList(BOStream& output) const;
  // The mission's speech file: the multiplayer header's last field.
  const String& speechFileName() const { return multiplayerHeader.speechFile; }
  // Plays a voice file on the speech channel at speech volume; tests
  // replace it.
  static std::function<void(const String& path)> playVoice;

  // --- Mission and saved-game files (world_file, world_file_old,
  // world_saved_state).

  // The file versions read, and the one written.
  static constexpr std::int32_t missionVersion = 59;
  static constexpr const char* missionTag = "<world>";

  // Opens and reads a mission or saved game into the World; the mission
  // brief plays for a single-player mission. Throws XMissionRead naming the
  // section that failed; a World that throws is not to be run.
  void loadMission(const String& path, bool readContents, Status* progress, bool isSavedGame,
                   FrameClient* client);
  // Reads the file (version 50 and later here, older ones through
  // readMissionOld). False when the multiplayer header or the saved state
  // failed; every other failure throws.
  bool readMission(File* file, bool readContents, Status* progress, bool isSavedGame, FrameClient* client);
  bool readMissionOld(std::int32_t version, File* file, bool readContents, Status* progress, bool isSavedGame,
                      FrameClient* client);
  // Writes a mission, or with isSavedGame a saved game, as version 59. The
  // file is written aside and put in place only when every byte went out,
  // so a failed save leaves the old file as it was.
  bool writeMission(const String& path, Status* progress, bool isSavedGame, FrameClient* client);
  // The same, refusing a body past bodyLimit before anything replaces the
  // file; the one above passes the readers' limit, so that a save that
  // succeeds can be loaded. Tests give a small limit.
  bool writeMission(const String& path, Status* progress, bool isSavedGame, FrameClient* client,
                    std::int64_t bodyLimit);
  // "<sgd>" (version 5) and, when the client has a local host, its "<SSG>"
  // clock. Writing answers true only when "<SSG>" went out too; reading
  // takes "<SSG>" only when it comes next.
  bool readSavedState(BIStream& input, FrameClient* client);
  bool writeSavedState(BOStream& output, FrameClient* client);
  bool readMultiplayerHeader(BIStream& input, MultiplayerHeader& header);
  // Rebuilds the header's team and player lists from the World first.
  bool writeMultiplayerHeader(BOStream& output);
  // Reads only the multiplayer header of a mission file (version 54 and
  // later), for the lobby's list of missions.
  static bool readMissionHeader(const String& path, MultiplayerHeader& header);
  // The text of "mission_read" + section from the error texts, with
  // "<file>" replaced by the path and, unless number is -1, "<num>" by the
  // number; reported as a warning.
  static String formatMissionReadError(const String& section, const String& path, std::int32_t number);

  // --- The mission start (world_spawn).

  // The ground marker's sprite file.
  static const char* const selectionCircleFile;
  // The Internal Name of the members of a computer participant's squad:
  // the sample content's robot sentry unit.
  static const char* const computerMemberName;

  // Takes the session's settings and seeds the generator from them; a game
  // that is not networked gets the single-player values (bandwidth 1, 32
  // teams, action point factor 1, friendly fire 0.25, no team changes, no
  // turn time limit, own sight, squads of 6, no time limit). Always true.
  bool setGameSettings(const GameSettings& settings, bool networked);
  // The map's sprite index of the ground marker, loaded on first use.
  void selectCircleSprite();
  // The session offers every lobby player; all are accepted.
  bool acceptPlayerEntry(const LobbyPlayer& entry);
  // Prepares spawning: the spawn points collected, a waiting random
  // encounter placed, and a network game's start hour taken from the
  // settings (above 23: 0; 0.0 keeps the mission's). Always true.
  bool spawnAll();
  // Every spawn point of the entity table, in table order.
  void collectSpawnPoints();
  // Places a participant: its slot (offline, a request for player 1 is
  // player 1 in team 1), its team (an assault game puts a teamless one in
  // the smallest team in use, or refuses him with requireTeam), then its
  // squad round a spawn point; without one it watches. False when no slot
  // takes it; XRuntime "world_spawnp_already" when the slot has somebody.
  bool spawnPlayer(const LobbyPlayer& setup, const std::vector<File*>& characterFiles, bool exactSlot,
                   bool requireTeam);
  // The requested slot when free (not joined, human, of the team), else
  // unless exactSlot the first free one; 0 for none.
  std::int32_t findPlayerSlot(std::int32_t requested, std::int32_t team, bool exactSlot);
  // Makes players[index] (0 the scenery, 1 the local human) as a fresh
  // World has it.
  void makeDefaultPlayer(std::size_t index);
  // The scenery and the local human, made as a fresh World has them, when
  // the player list (from a damaged mission) does not reach them.
  void makeMissingDefaultPlayers();
  // findPlayerSlot, then weaker requests, then a new human player.
  std::int32_t findOrCreatePlayerSlot(std::int32_t requested, std::int32_t team, bool exactSlot);
  // A free spawn point for the player, then for its team, then any generic
  // one; the null handle when none is left.
  EntityHandle chooseSpawnPoint(std::int32_t playerIndex, std::int32_t team);
  // One of the unused spawn points of that owner and team (of that type
  // unless the point takes any team), drawn with the World's generator.
  EntityHandle pickSpawnPoint(std::int32_t owner, std::int32_t team, const String& type);
  // Loads the character files as the player's squad round the spawn point,
  // six places of a circle facing outward (a seventh and later member
  // share the sixth place); a file that holds no character still takes its
  // place and squad number.
  void spawnSquad(EntityHandle spawnPoint, std::int32_t playerIndex, const std::vector<File*>& characterFiles,
                  const String& tagName);
  // After every participant is placed: the clock started, each character
  // given to its player (one of a human slot nobody joined is destroyed;
  // in a network game it takes its player's colour, varied a little), the
  // Controllers to their sides, the squads prepared. Always true.
  bool assignEntitiesToPlayers();
  // Places the campaign's waiting encounter groups: the generator is
  // reseeded from the wall clock, one spawn point is drawn and reserved for
  // every participant's squad (encounterChoice), and group t, as player t +
  // 2 run by a stationary Controller, stands round the t-th nearest of the
  // others (a member that finds no free spot is destroyed; without enough
  // points the rest are left out with a warning). Afterwards every team is
  // hostile to every other, team 0 to itself too.
  void spawnRandomEncounter();

  // --- Placement and lookups (world_placement).

  // Whether the entity's box, centred on the cell (x, z), stands free with
  // something one cell below at one of the heights y, 0.25 and 0.5 lower,
  // then 0.25, 0.5 and 0.75 higher (world units); out gets the first such
  // point.
  bool tryPlaceAt(EntityHandle handle, std::int32_t x, std::int32_t y, std::int32_t z, Vec3& out);
  // Moves the entity to the first place tryPlaceAt finds on eight rings of
  // cells around the target (every second cell of each side); false, the
  // entity left where it was, when none of them has room.
  bool findFreeSpot(EntityHandle handle, const Vec3& target);
  // Lays count items down at the position: a like stack lying within one
  // unit takes them (its handle is returned), else the split-off part (or
  // the item) is moved there and filed.
  EntityHandle putOnGround(EntityHandle item, std::int32_t count, const Vec3& position);
  // Takes count items off the map: the split-off part, or the item itself.
  EntityHandle takeOffGround(EntityHandle item, std::int32_t count);
  // The distinct non-empty tag names of the live entities, in table order.
  void getTagNames(std::vector<String>& out) const;
  // The first player whose setup holds that network id, or null.
  Player* findPlayerByNetId(std::int32_t networkId);

  // --- Vision (world_placement).

  // 1 seen, 2 partly seen, 0 not seen by any of the viewers: 1 for a null
  // player or an observer; in a network game with open vision (mode 2) 1
  // for a friend of the first viewer, else 1 unless the target hides;
  // otherwise the living viewers' own sight (perception radius on).
  std::int32_t canAnySee(const Player* player, const EntityHandleList& viewers, EntityHandle target,
                         bool targetMustBeAlive);
  // The entities whose sight the player shares: its squad's field
  // entities, and in a network game with team vision (mode 1) those of
  // every side of its team.
  void getSharedVisionEntities(const Player* player, std::vector<Entity*>& out);

  // --- Light at a point (world_lights).

  // The summed colour of the registered, active lights whose box holds the
  // point (inclusive below, exclusive above).
  ColorVector getLightAt(const Vec3& point);
  // The light level 0..1 at the entity: the day's level for an entity off
  // the map or being removed; else the map's direct light (blended with
  // the ambient light when something stands between the entity and the
  // sun) plus the local lights. BaseEntity::getLightLevel caches it a tick.
  float getLightIndex(Entity* entity);

  // Answers a test may force; none: the World decides.
  struct StandInAnswers {
    std::optional<bool> lineOfSight;
    // Forced after the null player and the observer have their answer.
    std::optional<std::int32_t> canAnySee;
    std::optional<float> lightIndex;
  };

  // --- Messages.

  // Hands a log line to the listener, which shows it when the player's
  // message-detail setting is at least the level; dropped without one.
  void showLogMessage(const String& text, std::int32_t level, std::int32_t argument, std::uint32_t colour);
  // The substitutions of the speech texts (the language filter), or none.
  void setSpeechFilter(const Dictionary* substitutions) { speechDictionary.setSubstitutions(substitutions); }

 private:
  void growEntityTable();
  // After a read: the stored free list is kept when every link lies in the
  // table on an empty entry, without a cycle, reaching every empty entry;
  // otherwise it is rebuilt from the empty entries, ascending, with a
  // warning.
  bool freeListIsValid() const;
  // After a read: the stored free list (its head given) leads again, the
  // free entries the table grew by while it was read (those the free list
  // now holds) linked after its end.
  void linkFreeEntriesAfter(std::uint16_t storedFree);
  // The overlays deferred while the table was read, started in table order.
  void startDeferredOverlays();
  void repairFreeList();
  struct DeferredOverlay {
    std::uint16_t owner = 0;
    String sprite;
    String sequence;
    Matrix3 turned;
  };
  // Set while the entity table is read.
  std::optional<std::vector<DeferredOverlay>> deferredOverlays;
  void tick();
  // The turn time-out: the members of the current group that may still act
  // are told "outOfTime" and the turn passes on.
  void endTurnOutOfTime();
  // After a group's turn ended: "sound/endTurn.wav" for its player, then
  // the next group's turn (a new cycle past the last), the mission clock's
  // share, and the new group's first brain thinks at once.
  void passTurn(TurnGroup& ended);
  // Live characters of a squad that are in no group (spawned, or come
  // onto the map, after the fight began) join the turns as the start of
  // combat would have placed them: a human's in its squad's group when
  // squads move together, any other in a group of its own after the rest.
  void joinNewFighters();
  void changeWind();
  void updateMatchState();
  // The line choice of the speech operations: one of the node's lines with
  // text, by one draw of the World's generator (made with one candidate
  // too). The draw is made for any node that names a line, whether this
  // peer has its text or not, and only when draw holds none yet: a scan of
  // several nodes shares one. False when no line has text.
  bool chooseLine(const SpeechNode& node, std::optional<std::int32_t>& draw, std::size_t& chosen,
                  String& text);
  // chooseSpeechLine and saySpeechNode with the scan's draw.
  bool chooseSpeechLine(const SpeechNode& node, EntityHandle speaker, std::optional<std::int32_t>& draw);
  bool saySpeechNode(const SpeechNode& node, EntityHandle listener, EntityHandle speaker,
                     std::optional<std::int32_t>& draw);
  // The line's event, else the node's, to the triggers.
  void notifySpeechEvent(const SpeechNode& node, std::size_t line);
  // The sections after the map (and the saved state), for every version.
  void readSections(BIStream& input, std::int32_t version, Status& progress, bool isSavedGame);
  // Throws the section's XMissionRead.
  [[noreturn]] void failSection(BIStream& input, const char* section, std::int32_t number = -1);
  // The body's first sections: the saved game's mission and saved state,
  // or the mission's header, map and picture. False when the header or the
  // saved state failed.
  bool readHead(BIStream& input, std::int32_t version, Status* progress, bool isSavedGame,
                FrameClient* client);
  // The body after the file's header, by its version's layout, read whole
  // (or up to the picture without readContents) and the post-load pass.
  bool readBody(std::int32_t version, File* file, bool readContents, Status* progress, bool isSavedGame,
                FrameClient* client);
  bool writeBody(BOStream& output, Status* progress, bool isSavedGame, FrameClient* client);
  // The turn order inside "<sgd>": a count and the groups' "CT" records.
  void writeTurnGroups(BOStream& output) const;
  bool readTurnGroups(BIStream& input);
  // The voices refused so far: a line is said again and again (a click on
  // the speaker), its refused voice warned about once.
  RepeatedDataPath refusedVoices_;
  // The section whose failure made readMission answer false.
  const char* readFailure_ = nullptr;
  // The file being read, named in its errors (the saved game's, also while
  // its mission was read).
  String readingPath_;

  // The isometric map; its ready flag gates the frame step.
  MapManager map_;

 public:
  // The game screen's listener, or null.
  WorldHandler* worldHandler = nullptr;
  // Seconds: the most real time one frame takes, the length of a tick, the
  // real-time regeneration period of one action point.
  float maxFrameStep = 0.1f;
  float tickLength = 0.07f;
  float secondsPerActionPoint = 7.0f;
  // Milliseconds of game time between two alignment recoveries.
  std::int32_t alignmentRecoveryInterval = 30000;
  std::uint8_t paused = 0;
  // Nesting count of pause requests.
  std::int32_t pauseCount = 0;
  // The engine's millisecond clock at the previous frame.
  std::int64_t lastRealTime = 0;
  // Scaled real time in seconds since reset. A double: days into a mission
  // a float no longer takes in a frame's few milliseconds, and the ticks
  // would stop (or race) for good. It is this peer's own pacing, not game
  // state.
  double accumulatedTime = 0.0;
  std::int32_t tickCount = 0;
  // Runs on past its largest value back to the smallest: it only stamps
  // changes, which are compared for equality.
  std::int32_t frameCount = 0;
  // What a change made now is stamped with: the count the running frame
  // step ends on.
  std::int32_t nextFrameStamp() const { return nextWrapped(frameCount); }
  // Replaced by each executed command frame.
  std::int32_t baseSeed = 0;
  // The World's generator: every rules draw of a lockstep game takes from it.
  Random random;
  // The tick time of a World before its first tick: above 0, since a think
  // time of 0 means no think, and an entity told to think now must.
  static constexpr float startTickTime = 0.0001f;
  // Game time in seconds of the last tick: tickCount × tickLength.
  float tickTime = startTickTime;
  // The mission clock in milliseconds; it stands still in turn modes 1 and 2.
  // Every mission read starts it at startGameTime.
  static constexpr std::int64_t startGameTime = 1;
  std::int64_t gameTime = startGameTime;
  // The gameTime at which a multiplayer time limit runs out, while
  // timeLimited is set. The clock may stand at or below 0 when a match
  // starts (a start hour that moves it back, a campaign's clock before its
  // start), so the end's sign can't tell whether there is a limit.
  std::int64_t timeLimitEnd = 0;
  std::uint8_t timeLimited = 0;
  // Set by the client for local games and when hosting a lobby game; they
  // belong to the client's run and survive createWorld.
  std::uint8_t singlePlayer = 0;
  std::uint8_t hosting = 0;
  TriggerManager triggers;
  TimerTable timers{&gameTime};
  VarTable variables;
  std::list<SpeechNode> speechNodes;
  // The texts of the running mission's speech lines; the language tables
  // also look entity names up here.
  Dictionary speechDictionary;
  // The titles of the briefs received, and their texts.
  std::vector<String> briefKeys;
  std::vector<BriefLines> briefLines;
  std::vector<Debrief> debriefs;
  std::vector<MinimapObjective> objectives;
  // The mission's minimap picture (an ImageZAR), or none.
  ObjectRef missionPicture;
  // 0 real time; 1 turn based, one turn per character; 2 one per human squad.
  std::int32_t turnMode = 0;
  // The critical-failure switch of the skill rolls, set at mission start
  // from the campaign state: while it is clear, skill rolls never fail
  // critically.
  std::uint8_t earlyCampaign = 0;
  std::vector<TurnGroup> turnGroups;
  std::uint16_t currentTurnGroup = 0;
  // Calendar and weather bits of the day cycle, and its light level 0..1.
  std::uint16_t daylightFlags = 0;
  float daylightLevel = 1.0f;
  // Derived from the constants above: 1/7 point a second, and 0.03 points
  // every actionPointStepTicks ticks.
  float actionPointsPerSecond = 0.0f;
  float actionPointsPerStep = 0.0f;
  std::int32_t actionPointStepTicks = 3;
  // The gameTime of the last hourly actor update.
  std::int64_t lastHourlyUpdate = 0;
  Vec3 wind{1.0f, 0.0f, 1.0f};
  // Held within 0.5..1.8.
  float windStrength = 1.0f;
  // Whole seconds of tickTime at which the wind changes next.
  std::int64_t nextWindChange = 0;
  std::array<Team, teamCount> teams;
  std::vector<Player> players;
  // The last score list built, or null.
  PlayerScoreList* scores = nullptr;
  std::int64_t nextAlignmentRecovery = 0;
  // The mission's design, and the current state that recovers toward it.
  AlignmentTable baseAlignment{};
  AlignmentTable alignment{};
  LineOfSightCache losCache;
  std::deque<Zone> zones;
  TagMap tags;
  // Mines set off by a radio trigger.
  std::vector<EntityHandle> triggerMines;
  EntityHandleList lightSources;
  // When set, the clock starts at startHour.
  std::uint8_t useStartHour = 0;
  std::int32_t startHour = 9;
  MultiplayerHeader multiplayerHeader;
  // The map's sprite index of the ground marker (0: none).
  std::int16_t selectionCircleSprite = 0;
  std::vector<EntityEntry> entities;
  std::uint16_t freeEntry = 0;
  Entity* nullEntity = nullptr;
  // First in, first out.
  std::deque<Entity*> removalQueue;
  std::vector<EntityHandle> spawnPoints;
  GameSettings gameSettings;
  // Set for network games.
  std::uint8_t multiplayer = 0;
  // The spawn point the random encounter reserved, -1 for none.
  std::int32_t encounterChoice = -1;

  // --- Beyond the saved fields.

  // The countdown beeps left of a time-limited match: each new match
  // counts down from countdownBeepStart again.
  std::int32_t countdownBeeps = countdownBeepStart;
  // Whether non-hostile entities of other players get the green marker.
  std::uint8_t greenMarkers = 0;
  // One past the highest entry that has held an entity since the table was
  // last cut: every entry from here on holds the null entity, so the
  // passes over the entities stop here rather than at the end of a table
  // that grew ahead of its use.
  std::size_t entriesInUse = 1;
  // The entities a full table has refused so far: a maker of many entities
  // (a squad, an encounter) compares it across one load to learn that what
  // it loaded came incomplete.
  std::uint32_t refusedEntities = 0;
  StandInAnswers answers;
  // While the post-load pass runs: one flag per entry, set once a holder
  // has claimed the entity in it.
  std::vector<bool> heldItemClaims;
  bool claimingHeldItems = false;
};

// The current World, or null before start-up and after shutdown.
extern World* theWorld;

inline Entity* EntityHandle::get() {
  World* world = theWorld;
  if (world != nullptr && index < world->entities.size()) {
    const World::EntityEntry& entry = world->entities[index];
    if (entry.serial == serial) return entry.entity;
  }
  clear();
  return world != nullptr ? world->nullEntity : detachedNullEntity();
}

inline Entity* EntityHandle::entity() { return get(); }

// Replaces the current World with a new one; nothing while there is none
// (start-up makes the first). The client's two mode flags and the map's
// renderer carry over; everything else starts fresh. When the new World
// cannot be made, theWorld is left null.
void createWorld();

// Set while a saved game is written or read: records with run-time state
// (the characters' attributes, the AI) travel whole only then.
extern bool savedGameStream;
// Sets savedGameStream for one save or load and puts the previous value
// back when it ends, however it ends: a record written afterwards (a
// campaign's carried character, an exported template) must travel in the
// form a reader outside a saved game reads, or its groups are lost.
class SavedGameScope {
 public:
  explicit SavedGameScope(bool on) : previous_(savedGameStream) { savedGameStream = on; }
  ~SavedGameScope() { savedGameStream = previous_; }
  SavedGameScope(const SavedGameScope&) = delete;
  SavedGameScope& operator=(const SavedGameScope&) = delete;

 private:
  bool previous_;
};
// The mission file most recently opened by loadMission; a saved game names
// it as its mission.
extern String currentMissionPath;
// Set while a saved game is loaded and its mission started (the session
// sets it, and clears it once the start has given the characters out): its
// actors keep the items they were saved with instead of taking the
// mission's overrides.
extern bool loadingSavedGame;

// Formats a notice, logs it as a warning and shows it in the game's
// message area as a plain yellow line.
void worldMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Delivers a coloured line with its speaker to the World's listener. Lines
// that cannot be delivered yet (no World, no listener, or the listener
// refused) wait in order and go out, oldest first, before the next line.
void postWorldMessage(EntityHandle speaker, const String& text, std::uint32_t colour);
// The most lines that wait for a listener: a session that never opens the
// game screen (the editor, the lobby) posts on, and every line is in the
// log already, so past this the oldest waiting line gives way.
inline constexpr std::size_t maxPendingWorldMessages = 256;
// The lines waiting for a listener.
std::size_t pendingWorldMessageCount();
// Makes the lines waiting for a listener plain lines: their speakers' table
// is being given out again, where their handles would name others.
void forgetPendingWorldMessageSpeakers();
// Drops the lines waiting for a listener. The queue outlives every World,
// so whatever sets up a World of its own that must not show an earlier
// one's lines (the leak reports of its teardown, say) starts with this.
void discardPendingWorldMessages();
