// The objects that hold back each walking object in the relaxed form of
// drawsBefore. A relaxed walk comes after a cycle, and passes over most of
// the depth band it walks through: the few objects that can stop it are
// found once, the first time the object walks so, and kept from repair to
// repair with the rest of what the walk reads, patched where a few loose
// objects changed.

#include <algorithm>

#include "engine/map/depth_repair.h"

namespace depth_order_detail {

// Whether other (its reach given) holds back subject in the relaxed form:
// their depth ranges overlap and drawsBefore (subject, other) is false.
bool DepthRepair::holdsBackRelaxed(const DepthKey& subject, const MayBlock& mayBlock, const Reach& reach,
                                   const DepthKey& other) {
  return mayBlock.overlaps(reach) && mayBlock(reach) && !keyDrawsBefore(subject, other, true);
}

// Looks for the objects that hold back the walking object s, by id: among
// those whose far depths leave room for their ranges to overlap its own.
void DepthRepair::findRelaxedHoldBacks(std::uint32_t s) {
  const DepthKey& subject = keyAt(s);
  const MayBlock mayBlock(subject, true);
  std::uint32_t slot = 0;
  if (!rows_.relaxedFree.empty()) {
    slot = rows_.relaxedFree.back();
    rows_.relaxedFree.pop_back();
    rows_.relaxedOwner[slot] = s;
  } else {
    slot = static_cast<std::uint32_t>(rows_.relaxedOwner.size());
    rows_.relaxedOwner.push_back(s);
    if (rows_.relaxedLists.size() == slot) rows_.relaxedLists.emplace_back();
  }
  std::vector<std::uint32_t>& list = rows_.relaxedLists[slot];
  list.clear();
  const std::size_t from = firstWithin(std::int64_t{subject.farDepth} + rows_.widest - 1);
  const std::size_t to = firstWithin(subject.nearDepth);
  for (std::size_t q = from; q < to; ++q)
    if (q != s && holdsBackRelaxed(subject, mayBlock, rows_.reach[q], keyAt(static_cast<std::uint32_t>(q))))
      list.push_back(static_cast<std::uint32_t>(q));
  rows_.relaxedSlot[s] = slot + 1;
}

// No list kept: the rows were built anew.
void DepthRepair::forgetRelaxedHoldBacks() {
  rows_.relaxedSlot.assign(n_, 0);
  rows_.relaxedOwner.clear();
  rows_.relaxedFree.clear();
}

// The list of the object whose id was id, given up before its id moves.
void DepthRepair::dropRelaxedHoldBacks(std::uint32_t id) {
  const std::uint32_t slot = rows_.relaxedSlot[id];
  if (slot == 0) return;
  rows_.relaxedSlot[id] = 0;
  rows_.relaxedOwner[slot - 1] = unowned;
  rows_.relaxedFree.push_back(slot - 1);
}

}  // namespace depth_order_detail
