#pragma once
// One side of a mission: the scenery (player 0), the local human, a network
// participant or a computer side run by its Controller entity. Entities
// name their owner by the index of its Player in the World's player list.
//
// A Player owns its squad as entity handles in squad order, the lobby
// record of whoever plays it with its team, the experience its members
// earned and not yet got, its kill and death records and the hot-key
// selection groups of the game screens. It is stored in mission and
// saved-game files as a "<Player>" record (version 7), and the nine teams
// as "<Team>" records (team.h).

#include <cstdint>
#include <vector>

#include "engine/math/vec3.h"
#include "engine/string/string.h"
#include "game/net/player_setup.h"
#include "game/world/entity_handle.h"

class BIStream;
class BOStream;
class Zone;

// One hot-key group: bit i stands for the squad member at list position i.
struct SelectionGroup {
  static constexpr const char* tag = "<Group Header>";
  static constexpr std::int32_t version = 2;

  // Reads a "<Group Header>" record; false on another tag or a failed
  // stream. A version-1 record has no stored byte and reads as stored.
  bool read(BIStream& input);
  bool write(BOStream& output) const;

  bool operator==(const SelectionGroup&) const = default;

  // 1 once the group was set.
  std::uint8_t stored = 0;
  std::vector<bool> members;
};

class Player {
 public:
  // Player types. 3 is accepted by setType and means nothing else.
  static constexpr std::int32_t typeNone = 0;
  static constexpr std::int32_t typeAI = 1;
  static constexpr std::int32_t typeHuman = 2;
  static constexpr std::int32_t typeReserved = 3;

  static constexpr const char* tag = "<Player>";
  static constexpr std::int32_t version = 7;
  // The setup block inside "<Player>" from version 5 on.
  static constexpr const char* setupTag = "<PInfoH>";
  static constexpr std::int32_t setupVersion = 1;
  static constexpr int selectionGroupCount = 10;

  Player() = default;
  Player(const Player&) = default;
  Player& operator=(const Player&) = default;
  Player(Player&&) = default;
  Player& operator=(Player&&) = default;
  // The one virtual operation a side has; it does nothing.
  virtual ~Player() = default;

  // Back to an unused side: no name, type none, no view position, no
  // pending experience; the computer side's Controller entity is destroyed.
  void reset();

  // The "<Player>" record; read starts with reset and answers false on
  // another tag or a stream that failed. Every older version reads; the
  // setup's present byte always reads back 0 (a loaded side has nobody
  // playing it until a participant is spawned into it).
  bool read(BIStream& input);
  bool write(BOStream& output) const;

  std::int32_t getType() const { return type; }
  bool isNone() const { return type == typeNone; }
  // A computer side, run by its Controller entity.
  bool isAI() const { return type == typeAI; }
  bool isHuman() const { return type == typeHuman; }
  // False, changing nothing, for the current type or one outside 0..3.
  // Type 1 makes a Controller in the World when the side has no live one,
  // and names this side's index in it.
  bool setType(std::int32_t newType);
  bool setTypeNone() { return setType(typeNone); }
  bool setTypeAI() { return setType(typeAI); }
  bool setTypeHuman() { return setType(typeHuman); }
  // Whether the participant of that lobby number plays this side. A side
  // read from a file keeps the number of whoever played it when the file
  // was written, and is nobody's until a participant is spawned into it:
  // only a side spawned into stands for its number.
  bool isPlayedBy(std::int32_t playerNumber) const {
    return setup.present != 0 && setup.playerNumber == playerNumber;
  }

  // ---- The squad.

  // The handle of the squad member at that position, the null handle when
  // there is none.
  EntityHandle getMember(std::int32_t position) const;
  // Replaces the member at that position; nothing beyond the squad.
  void setMember(std::int32_t position, EntityHandle handle);
  // The member's position; the squad size + 1 for a handle not in it.
  std::int32_t getMemberIndex(EntityHandle handle) const;
  // A computer side appends (and tells its Controller); a human squad stays
  // in the order of its members' squad positions, a member without one
  // going last with the next free position.
  void addMember(EntityHandle handle);
  // Takes the member out, clearing its squad position and telling the
  // Controller. Members that are gone and a handle not in the squad are
  // reported as World messages; the squad is never left inconsistent.
  void removeMember(EntityHandle handle);
  // The two members exchange squad positions and are added again.
  void swapMembers(std::int32_t a, std::int32_t b);
  // The member at that position is removed and added again.
  void reinsertMember(std::int32_t position);
  // Clears every member's selected flag, stamped with the next frame.
  void deselectAll();
  // For every living actor of the squad: the vehicle it rides while that
  // lives, else the member itself while it is on the map.
  void getFieldEntities(std::vector<Entity*>& out) const;
  // Every living member dies the death "Explode".
  void explodeSquad();
  bool hasLivingMember() const;
  // Clears every member's keep-turn flag.
  void clearMemberActorFlag();

  // ---- Experience, kills and the mission start.

  // A member of this side killed the victim: a human side's pool grows by
  // (1 + 0.15 L) × max(E / 10, 25) for the victim's experience E and its
  // level L, and in real time it is granted at once.
  void addKillExperience(EntityHandle victim);
  // Gives every living member the pool (truncated) and reports it for the
  // first member; nothing for a side that is not human, an empty pool or a
  // network game, where the pool keeps growing.
  void grantExperience();
  // Adds 1 to the kill counter of a victim's player, growing the counters;
  // held at the top of the int range, and nothing for an index no player
  // can have (negative, or World::maxPlayers and above).
  void ensureCounter(std::int32_t victimPlayer);
  // 0 beyond the counters.
  std::int32_t getCounter(std::int32_t victimPlayer) const;
  // Before the mission runs: the scores cleared (unless a saved game is
  // being loaded, whose scores carry on), a Controller-run squad
  // sorted by charisma (lowest first), the Controller's group set up, and
  // every human member given a SentryAI brain.
  void prepareSquad();

  // ---- Player queries (player_quantities.cpp).

  // A named number of the squad within the zone: kills and deaths counted
  // by their positions, the living or zone-held members, the selected
  // ones, else the members' own answers summed (averaged over the squad
  // for "hitPoints"). An unknown name is a World message and answers 0.
  std::int32_t quantity(const String& name, const String& subName, const Zone& zone) const;

  // ---- The fields, in their order.

  // Who plays this side; its present byte marks a joined participant.
  PlayerSetup setup;
  // The team number 0..8 (0: no team).
  std::uint16_t team = 0;
  // Experience earned and not yet given to the squad.
  float pendingExperience = 0.0f;
  // The frequency last set on a trap by one of this side's actors.
  std::int32_t lastTrapFrequency = 0;
  // The squad members in squad order.
  EntityHandleList squad;
  // The hot-key groups 0..9 of the game screens.
  SelectionGroup selectionGroups[selectionGroupCount];
  std::vector<Vec3> killPositions;
  std::vector<Vec3> deathPositions;
  // Kills per victim player index.
  std::vector<std::int32_t> killCounters;
  // 7 for every capture with a capture item.
  std::int32_t captureScore = 0;
  // Set by the multiplayer victory check and by a script action.
  std::uint8_t won = 0;
  // Set when a participant was spawned into this slot.
  std::uint8_t joined = 0;
  String name;
  // The Controller entity of a computer side.
  EntityHandle controller;
  // Where the side's view starts.
  Vec3 viewPosition;
  // The member the game screens treat as current.
  EntityHandle currentMember;
  // Stored and loaded; nothing else reads it.
  EntityHandle secondMember;
  std::int32_t type = typeNone;

 private:
  // This side's index in the World's player list, -1 when it is not there.
  std::int32_t indexInWorld() const;
  bool readSetup(BIStream& input);
  void writeSetup(BOStream& output) const;
};

// The member's sentry brain: the one attached, or a new one in place of any
// other brain (a character attached in a brain's place is no brain and
// stays). A null handle when the entity table is full; the member then has
// no brain.
EntityHandle giveSentryBrain(Entity& member);
