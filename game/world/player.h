#pragma once
// One side of a mission: the scenery (player 0), the local human, a network
// participant or a computer side. Entities name their owner by the index of
// its Player in the World's player list.

#include <cstdint>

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

  bool isHuman() const { return type == typeHuman; }
  // A computer side, run by its Controller entity.
  bool isAI() const { return type == typeAI; }
  // The handle of the squad member at that position, the null handle when
  // there is none.
  EntityHandle getMember(std::int32_t position) const;
  void setType(std::int32_t newType) { type = newType; }

  // The team number 0..8 (0: no team).
  std::uint16_t team = 0;
  // The squad members in squad order.
  EntityHandleList squad;
  String name;
  std::int32_t type = typeNone;
};
