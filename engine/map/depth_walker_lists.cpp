// The objects that hold back each walking object (an entity, a placement
// without a number): in the relaxed form of drawsBefore, and in the strict
// form those without a number. A relaxed walk comes after a cycle and
// passes over most of the depth band it walks through; a strict one passes
// over the crowd of entities moved in among the floors as they sink past
// them. The few objects that can stop either are found once and kept from
// repair to repair with the rest of what the walk reads, patched where a
// few loose objects changed. Finding them costs a look at the object's
// whole depth band: they are found only with rows kept from an earlier
// repair, where the view's lists change little from frame to frame; a
// repair that builds its rows anew walks from neighbour to neighbour.

#include <algorithm>

#include "engine/map/depth_repair.h"

namespace depth_order_detail {

// Whether other (its reach given) holds back subject in the relaxed form:
// their depth ranges overlap and drawsBefore (subject, other) is false.
bool DepthRepair::holdsBackRelaxed(const DepthKey& subject, const MayBlock& mayBlock, const Reach& reach,
                                   const DepthKey& other) {
  return mayBlock.overlaps(reach) && mayBlock(reach) && !keyDrawsBefore(subject, other, true);
}

// The same in the strict form, as the walk asks it: other lies above
// subject by the height rules, or drawsBefore is false.
bool DepthRepair::holdsBackStrict(const DepthKey& subject, const MayBlock& mayBlock, const Reach& reach,
                                  bool upright, const DepthKey& other) {
  return mayBlock.overlaps(reach) && mayBlock(reach) &&
         (mayBlock.above(reach, upright) || !keyDrawsBefore(subject, other, false));
}

// A slot for the lists of the walking object s, the first time it walks.
WalkerLists& DepthRepair::newWalkerLists(std::uint32_t s) {
  std::uint32_t slot = 0;
  if (!rows_.walkerFree.empty()) {
    slot = rows_.walkerFree.back();
    rows_.walkerFree.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(rows_.walkerSlotsUsed++);
    if (rows_.walkerLists.size() == slot) rows_.walkerLists.emplace_back();
  }
  WalkerLists& lists = rows_.walkerLists[slot];
  lists.owner = s;
  lists.strictListed = lists.relaxedListed = false;
  lists.strictLoose.clear();
  lists.relaxed.clear();
  rows_.walkerSlot[s] = slot + 1;
  return lists;
}

// The objects without a number that hold back the walking object s in the
// strict form: among the objects without a number whose far depths leave
// room for their ranges to overlap its own.
void DepthRepair::findStrictLooseHoldBacks(std::uint32_t s, WalkerLists& lists) {
  const DepthKey& subject = keyAt(s);
  const MayBlock mayBlock(subject, false);
  const auto [from, to] = idsMeeting(subject.farDepth, subject.nearDepth);
  for (std::size_t w = from / 64; w * 64 < to; ++w) {
    std::uint64_t bits = rows_.looseBits[w];
    if (w == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
    for (; bits != 0; bits &= bits - 1) {
      const auto q = static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
      if (q >= to) break;
      if (q != s && holdsBackStrict(subject, mayBlock, rows_.reach[q], rows_.upright[q] != 0, keyAt(q)))
        lists.strictLoose.push_back(q);
    }
  }
  lists.strictListed = true;
}

// The objects that hold back the walking object s in the relaxed form:
// among those whose far depths leave room for their ranges to overlap its
// own.
void DepthRepair::findRelaxedHoldBacks(std::uint32_t s, WalkerLists& lists) {
  const DepthKey& subject = keyAt(s);
  const MayBlock mayBlock(subject, true);
  const auto [from, to] = idsMeeting(subject.farDepth, subject.nearDepth);
  for (std::size_t q = from; q < to; ++q) {
    const auto id = static_cast<std::uint32_t>(q);
    if (q != s && holdsBackRelaxed(subject, mayBlock, rows_.reach[q], keyAt(id))) lists.relaxed.push_back(id);
  }
  lists.relaxedListed = true;
}

// No lists kept: the rows were built anew.
void DepthRepair::forgetWalkerHoldBacks() {
  rows_.walkerSlot.assign(n_, 0);
  rows_.walkerSlotsUsed = 0;
  rows_.walkerFree.clear();
}

// The lists of the object whose id was id, given up before its id moves.
void DepthRepair::dropWalkerHoldBacks(std::uint32_t id) {
  const std::uint32_t slot = rows_.walkerSlot[id];
  if (slot == 0) return;
  rows_.walkerSlot[id] = 0;
  rows_.walkerLists[slot - 1].owner = unowned;
  rows_.walkerFree.push_back(slot - 1);
}

}  // namespace depth_order_detail
