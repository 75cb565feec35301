#pragma once
// One side of a mission: the scenery (player 0), the local human, a network
// participant or a computer side. Entities name their owner by the index of
// its Player in the World's player list.
//
// So far it holds the fields the World's life cycle and its multiplayer
// victory check use; the lobby record, the hot-key groups, the kill records
// and the "<Player>" record come with the players' own operations.

#include <cstdint>

#include "engine/math/vec3.h"
#include "engine/string/string.h"
#include "game/world/entity_handle.h"

class Player {
 public:
  // Player types.
  static constexpr std::int32_t typeNone = 0;
  static constexpr std::int32_t typeAI = 1;
  static constexpr std::int32_t typeHuman = 2;

  Player() = default;
  Player(const Player&) = default;
  Player& operator=(const Player&) = default;
  virtual ~Player() = default;

  // Back to an unused side: no name, type none, no view position, no
  // pending experience; the computer side's Controller entity is destroyed.
  void reset();

  bool isHuman() const { return type == typeHuman; }
  // A computer side, run by its Controller entity.
  bool isAI() const { return type == typeAI; }
  // The handle of the squad member at that position, the null handle when
  // there is none.
  EntityHandle getMember(std::int32_t position) const;
  // Whether some squad member is alive.
  bool hasLivingMember() const;
  void setType(std::int32_t newType) { type = newType; }

  // The team number 0..8 (0: no team).
  std::uint16_t team = 0;
  // Experience earned and not yet given to the squad.
  float pendingExperience = 0.0f;
  // The frequency last set on a trap by one of this side's actors.
  std::int32_t lastTrapFrequency = 0;
  // The squad members in squad order.
  EntityHandleList squad;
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
  EntityHandle secondMember;
  std::int32_t type = typeNone;
};
