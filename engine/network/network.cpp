#include "engine/network/network.h"

namespace {

// Ids count up from 1 and skip 0 when they wrap, so that 0 keeps meaning
// "no connection" in the game's records.
std::uint32_t nextPlayerId() {
  static std::uint32_t last = 0;
  if (++last == 0) ++last;
  return last;
}

}  // namespace

Network::PlayerRecord::PlayerRecord(const Kind& kind) : kind(&kind), id(nextPlayerId()) {}
