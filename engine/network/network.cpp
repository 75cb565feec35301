#include "engine/network/network.h"

#include <unordered_set>

namespace {

std::uint32_t lastPlayerId = 0;

// The ids of the records alive. Never freed: a record a network still
// owns at the program's end may go after every static.
std::unordered_set<std::uint32_t>& liveIds() {
  static auto* live = new std::unordered_set<std::uint32_t>;
  return *live;
}

// Ids count up from 1 and skip 0 when they wrap, so that 0 keeps meaning
// "no connection" in the game's records. A count that has come round skips
// the ids of records still alive: the game finds a player by its id. The
// records are few, so a free id is near.
std::uint32_t nextPlayerId() {
  do {
    if (++lastPlayerId == 0) ++lastPlayerId;
  } while (liveIds().count(lastPlayerId) != 0);
  liveIds().insert(lastPlayerId);
  return lastPlayerId;
}

}  // namespace

Network::PlayerRecord::PlayerRecord(const Kind& kind) : kind(&kind), id(nextPlayerId()) {}

Network::PlayerRecord::~PlayerRecord() { liveIds().erase(id); }

void Network::PlayerRecord::setLastId(std::uint32_t id) { lastPlayerId = id; }
