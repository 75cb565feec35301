// The objects that hold back each walking object (an entity, a placement
// without a number): in the relaxed form of drawsBefore, and in the strict
// form those without a number. A relaxed walk comes after a cycle and
// passes over most of the depth band it walks through; a strict one passes
// over the crowd of entities moved in among the floors as they sink past
// them. The few objects that can stop either are found once, the first
// time the object walks, and kept from repair to repair with the rest of
// what the walk reads, patched where a few loose objects changed.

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

// Looks for the objects that hold back the walking object s, by id, in
// both forms: among those whose far depths leave room for their ranges to
// overlap its own.
void DepthRepair::findWalkerHoldBacks(std::uint32_t s) {
  std::uint32_t slot = 0;
  if (!rows_.walkerFree.empty()) {
    slot = rows_.walkerFree.back();
    rows_.walkerFree.pop_back();
    rows_.walkerOwner[slot] = s;
  } else {
    slot = static_cast<std::uint32_t>(rows_.walkerOwner.size());
    rows_.walkerOwner.push_back(s);
    if (rows_.relaxedLists.size() == slot) rows_.relaxedLists.emplace_back();
    if (rows_.strictLooseLists.size() == slot) rows_.strictLooseLists.emplace_back();
  }
  std::vector<std::uint32_t>& relaxed = rows_.relaxedLists[slot];
  std::vector<std::uint32_t>& strictLoose = rows_.strictLooseLists[slot];
  relaxed.clear();
  strictLoose.clear();
  const DepthKey& subject = keyAt(s);
  const MayBlock relaxedBlock(subject, true);
  const MayBlock strictBlock(subject, false);
  const std::size_t from = firstWithin(std::int64_t{subject.farDepth} + rows_.widest - 1);
  const std::size_t to = firstWithin(subject.nearDepth);
  for (std::size_t q = from; q < to; ++q) {
    if (q == s) continue;
    const auto id = static_cast<std::uint32_t>(q);
    const Reach& reach = rows_.reach[q];
    if (holdsBackRelaxed(subject, relaxedBlock, reach, keyAt(id))) relaxed.push_back(id);
    if (rows_.numbers[q] == unnumbered &&
        holdsBackStrict(subject, strictBlock, reach, rows_.upright[q] != 0, keyAt(id)))
      strictLoose.push_back(id);
  }
  rows_.walkerSlot[s] = slot + 1;
}

// No lists kept: the rows were built anew.
void DepthRepair::forgetWalkerHoldBacks() {
  rows_.walkerSlot.assign(n_, 0);
  rows_.walkerOwner.clear();
  rows_.walkerFree.clear();
}

// The lists of the object whose id was id, given up before its id moves.
void DepthRepair::dropWalkerHoldBacks(std::uint32_t id) {
  const std::uint32_t slot = rows_.walkerSlot[id];
  if (slot == 0) return;
  rows_.walkerSlot[id] = 0;
  rows_.walkerOwner[slot - 1] = unowned;
  rows_.walkerFree.push_back(slot - 1);
}

}  // namespace depth_order_detail
