#include "engine/map/depth_repair.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>
#include <utility>

#include "engine/map/depth_order.h"

namespace depth_order_detail {

// The helpers called per object (idNow, rekeyedOf) are defined inline:
// used in this file only, they stay inlined where called. So is
// orderAsRecorded, declared always inline: it is called once, from
// start, and is worked into it.

// Sets the objects just read out in far-depth order (read kept them).
// What the repair reads of each object by its id depends on the keys in
// far-depth order alone: where the last repair's order served, and only
// a few loose objects differ from the list it was made for, that is
// patched instead of built anew.
void DepthRepair::start() {
  Recorded* base = baseOfLength();
  const bool ordered = base != nullptr && orderAsRecorded(*base);
  if (!ordered)
    farOrder(n_, order_,
             [&](std::size_t k) { return farKeyOf(given_[k].key.farDepth, given_[k].key.drawOrder); });
  bool patched = false;
  if (ordered && base->derived.valid) {
    std::swap(rows_, base->derived);
    base->derived.valid = false;
    patched = patchDerived(*base);
  }
  if (!patched) buildDerived();
  rowsKept_ = patched;
  // Every object starts at its place in the far-depth order.
  at_.resize(n_);
  positions_.resize(n_);
  std::iota(at_.begin(), at_.end(), 0u);
  std::iota(positions_.begin(), positions_.end(), 0u);
  moved_.assign(n_ / 64 + 1, 0);
  movedNumbered_.assign(n_ / 64 + 1, 0);
  movedLeast_.assign(n_ / 64 + 1, unnumbered);
  // One more than can be stamped: a stamp noted again is written past
  // the last.
  stamped_.resize(n_ + 1);
  stampedCount_ = 0;
  isStamped_.assign(n_ / 64 + 1, 0);
  // The walk only asks whether an object carries the stamp it works
  // under, and takes at most two stamps an object: a stamp given further
  // ahead than that is never met, and any other that far serves as well.
  stamps_.resize(n_);
  if (ahead_ > 2 * std::uint64_t{n_} + 1) {
    std::fill(stamps_.begin(), stamps_.end(), static_cast<std::int32_t>(first_ - 1u));
  } else {
    for (std::size_t id = 0; id < n_; ++id) stamps_[id] = given_[order_[id].index].stamp;
  }
}

// What the walk reads of each object by id, built from the keys.
void DepthRepair::buildDerived() {
  rows_.walks.resize(n_);
  rows_.upright.resize(n_);
  rows_.reach.resize(n_);
  rows_.spans.resize(n_);
  rows_.numbers.resize(n_);
  loose_.clear();
  std::int64_t widest = 0;
  // Whether the numbers rise with the ids, as a map's numbers do.
  bool numbersRise = true;
  std::uint64_t lastNumber = 0;
  const DerivedRows rows = derivedRows();
  const Given* const given = given_.data();
  const FarKey* const order = order_.data();
  for (std::size_t id = 0; id < n_; ++id) {
    const DepthKey& key = given[order[id].index].key;
    fillRow(rows, id, key);
    widest = std::max(widest, std::int64_t{key.farDepth} - key.nearDepth);
    if (key.drawOrder == 0) {
      loose_.push_back(static_cast<std::uint32_t>(id));
      continue;
    }
    const auto number = static_cast<std::uint32_t>(key.drawOrder);
    numbersRise &= number > lastNumber;
    lastNumber = number;
  }
  rows_.widest = widest;
  rows_.numbersRise = numbersRise;
  forgetWalkerHoldBacks();
  rows_.looseBits.assign(n_ / 64 + 1, 0);
  for (const std::uint32_t e : loose_) rows_.looseBits[e / 64] |= std::uint64_t{1} << (e % 64);
  // The next position with a number at most one's own (unnumbered counts
  // as larger than every number). Where the numbers rise, a numbered
  // object has none and an unnumbered one the next; otherwise by a stack
  // of rising numbers.
  rows_.nextAtMost.resize(n_);
  if (numbersRise) {
    for (std::size_t q = 0; q < n_; ++q)
      rows_.nextAtMost[q] =
          rows_.numbers[q] == unnumbered ? static_cast<std::uint32_t>(q + 1) : static_cast<std::uint32_t>(n_);
  } else {
    rising_.clear();
    for (std::size_t q = n_; q-- > 0;) {
      while (!rising_.empty() && rows_.numbers[rising_.back()] > rows_.numbers[q]) rising_.pop_back();
      rows_.nextAtMost[q] = rising_.empty() ? static_cast<std::uint32_t>(n_) : rising_.back();
      rising_.push_back(static_cast<std::uint32_t>(q));
    }
  }
  // The next object whose depth range is empty or inside out.
  rows_.nextEmpty.resize(n_ + 1);
  std::uint32_t nextEmpty = static_cast<std::uint32_t>(n_);
  rows_.nextEmpty[n_] = nextEmpty;
  for (std::size_t q = n_; q-- > 0;) {
    if (rows_.spans[q].nearDepth >= rows_.spans[q].farDepth) nextEmpty = static_cast<std::uint32_t>(q);
    rows_.nextEmpty[q] = nextEmpty;
  }
  // The loose objects that may hold back each numbered placement. A
  // placement whose top is at most a loose object's bottom is drawn
  // before it in either form (below it, or apart on screen): a floor
  // under the feet of every entity in view has none to look for. Nor has
  // a placement whose depth range or screen misses those of every loose
  // object; most do, and are passed over without branching on which.
  rows_.blockerStart.resize(n_ + 1);
  rows_.blockers.clear();
  looseKeys_.clear();
  std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
  DepthSpan band{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
  std::int64_t deepest = 0;
  std::int32_t screenLeft = std::numeric_limits<std::int32_t>::max(), screenTop = screenLeft;
  std::int32_t screenRight = std::numeric_limits<std::int32_t>::min(), screenBottom = screenRight;
  for (const std::uint32_t e : loose_) {
    const Reach& r = rows_.reach[e];
    const std::int32_t y0 = keyAt(e).box.y0;
    looseKeys_.push_back(LooseKey{r.farDepth, r.nearDepth, r.left, r.top, r.right, r.bottom, y0, e, 0});
    lowest = std::min(lowest, y0);
    band.farDepth = std::max(band.farDepth, r.farDepth);
    band.nearDepth = std::min(band.nearDepth, r.nearDepth);
    deepest = std::max(deepest, std::int64_t{r.farDepth} - r.nearDepth);
    screenLeft = std::min({screenLeft, r.left, r.right});
    screenRight = std::max({screenRight, r.left, r.right});
    screenTop = std::min({screenTop, r.top, r.bottom});
    screenBottom = std::max({screenBottom, r.top, r.bottom});
  }
  // The loose objects by columns of screen (each in every column it
  // spans), each column in far-depth order: those a placement meets in
  // depth follow one another in each of its columns, from the first whose
  // far depth is less than the placement's by at most the deepest range
  // on to the last whose far depth passes its near depth. The first only
  // moves on as the placements' far depths fall. A loose object and a
  // placement whose rectangles overlap share the column of the larger of
  // their left sides: it is looked at there only.
  const auto count = static_cast<std::int64_t>(looseKeys_.size());
  const std::int64_t columns = std::clamp<std::int64_t>(count / 4, 1, 64);
  // Columns a power of two wide, found by a shift: a division for every
  // placement that meets the loose objects' screen would cost more than
  // the search itself.
  const auto width = static_cast<std::uint64_t>((std::int64_t{screenRight} - screenLeft) / columns + 1);
  const int shift = static_cast<int>(std::bit_width(width - 1));
  const auto columnOf = [&](std::int32_t x) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>((std::int64_t{x} - screenLeft) >> shift, 0, columns - 1));
  };
  columnStart_.assign(static_cast<std::size_t>(columns) + 1, 0);
  for (LooseKey& k : looseKeys_) {
    k.column = columnOf(std::min(k.left, k.right));
    for (std::int32_t c = k.column, last = columnOf(std::max(k.left, k.right)); c <= last; ++c)
      ++columnStart_[static_cast<std::size_t>(c) + 1];
  }
  for (std::size_t c = 1; c < columnStart_.size(); ++c) columnStart_[c] += columnStart_[c - 1];
  byColumn_.resize(columnStart_.back());
  columnFirst_.assign(columnStart_.begin(), columnStart_.end() - 1);
  for (const LooseKey& k : looseKeys_)
    for (std::int32_t c = k.column, last = columnOf(std::max(k.left, k.right)); c <= last; ++c)
      byColumn_[columnFirst_[static_cast<std::size_t>(c)]++] = k;
  columnFirst_.assign(columnStart_.begin(), columnStart_.end() - 1);
  // In far-depth order, the placements before begin lie too far back to
  // reach the loose objects' depths (their near depths are at least the
  // furthest far depth of those), and those from end on lie wholly
  // nearer.
  const auto [begin, end] = idsMeeting(band.farDepth, band.nearDepth);
  std::fill(rows_.blockerStart.begin(), rows_.blockerStart.begin() + static_cast<std::ptrdiff_t>(begin), 0u);
  for (std::size_t s = begin; s < end; ++s) {
    rows_.blockerStart[s] = static_cast<std::uint32_t>(rows_.blockers.size());
    const Reach& r = rows_.reach[s];
    const bool meets = (rows_.walks[s] == 0) & (r.y1 > lowest) & (r.farDepth > band.nearDepth) &
                       (r.nearDepth < band.farDepth) & (std::max(r.left, r.right) >= screenLeft) &
                       (std::min(r.left, r.right) <= screenRight) & (std::max(r.top, r.bottom) >= screenTop) &
                       (std::min(r.top, r.bottom) <= screenBottom);
    if (!meets) continue;
    const std::int32_t from = columnOf(std::min(r.left, r.right));
    for (std::int32_t c = from, last = columnOf(std::max(r.left, r.right)); c <= last; ++c) {
      const std::uint32_t end = columnStart_[static_cast<std::size_t>(c) + 1];
      std::uint32_t& first = columnFirst_[static_cast<std::size_t>(c)];
      while (first < end && byColumn_[first].farDepth >= r.farDepth + deepest) ++first;
      for (std::uint32_t k = first; k < end && byColumn_[k].farDepth > r.nearDepth; ++k) {
        const LooseKey& other = byColumn_[k];
        if (c != std::max(other.column, from) || r.y1 <= other.y0 || other.nearDepth >= r.farDepth ||
            !screensOverlap(r, other))
          continue;
        // Here the relaxed form differs from the strict one only where
        // the boxes intersect, and then draws the placement first: it
        // holds the placement back only where the strict form does.
        ++drawsBeforeCalls;
        const HoldsBack holds = looseHoldsBack(keyAt(static_cast<std::uint32_t>(s)), keyAt(other.id));
        if (holds.strict) rows_.blockers.push_back(LooseBlocker{other.id, true, holds.relaxed});
      }
    }
  }
  std::fill(rows_.blockerStart.begin() + static_cast<std::ptrdiff_t>(end), rows_.blockerStart.end(),
            static_cast<std::uint32_t>(rows_.blockers.size()));
}

// The first id whose far depth is at most depth (far depths fall with
// the ids).
std::size_t DepthRepair::firstWithin(std::int64_t depth) const {
  return static_cast<std::size_t>(
      std::partition_point(rows_.spans.begin(), rows_.spans.end(),
                           [&](const DepthSpan& span) { return span.farDepth > depth; }) -
      rows_.spans.begin());
}

// The ids whose depth ranges may overlap the range from farDepth to
// nearDepth: those before lie further back than the widest range reaches,
// those from the end on wholly nearer.
IdRange DepthRepair::idsMeeting(std::int32_t farDepth, std::int32_t nearDepth) const {
  const std::size_t to = firstWithin(nearDepth);
  return IdRange{std::min(to, firstWithin(std::int64_t{farDepth} + rows_.widest - 1)), to};
}

// The numbered placements the loose object id (keys loose) holds back,
// appended to out with the forms in which it does. A placement whose
// depth range and screen rectangle overlap its own and whose top lies
// above its bottom is asked; in the relaxed form drawsBefore differs
// from the strict one only where the boxes intersect, and then draws the
// placement first: it holds the placement back only where the strict
// form does.
void DepthRepair::holdBacksOf(std::uint32_t id, const DepthKey& loose, std::vector<HeldBack>& out) const {
  const auto [from, to] = idsMeeting(loose.farDepth, loose.nearDepth);
  for (std::size_t s = from; s < to; ++s) {
    const Reach& r = rows_.reach[s];
    if (rows_.walks[s] != 0 || r.y1 <= loose.box.y0 || r.nearDepth >= loose.farDepth ||
        !screensOverlap(r, loose))
      continue;
    ++drawsBeforeCalls;
    const HoldsBack holds = looseHoldsBack(keyAt(static_cast<std::uint32_t>(s)), loose);
    if (holds.strict)
      out.push_back(HeldBack{static_cast<std::uint32_t>(s), LooseBlocker{id, true, holds.relaxed}});
  }
}

// Where this list's keys in far-depth order differ from the last
// repair's only at a few loose objects (an entity stepped, lists given in
// another order), what the walk reads by id is the last repair's with the
// ids between each such object's id then and now shifted by one: the
// numbered chains do not see loose objects (unnumbered is larger than
// every number), and a loose object changes only the hold-back lists of
// the placements it meets, then and now. False, with nothing changed,
// where that does not hold or the stretches are too long to pay.
bool DepthRepair::patchDerived(const Recorded& base) {
  if (!patchable_) return false;
  for (const Rekeyed& c : rekeyed_)
    if (!c.looseThen || given_[c.input].key.drawOrder != 0) return false;
  // The widest range bounds the searches by depth: it only grows here.
  for (const Rekeyed& c : rekeyed_)
    rows_.widest =
        std::max(rows_.widest, std::int64_t{given_[c.input].key.farDepth} - given_[c.input].key.nearDepth);
  stretches_.clear();
  thenIds_.clear();
  nowIds_.clear();
  for (const Rekeyed& c : rekeyed_) {
    stretches_.push_back(IdStretch{std::min(c.then, c.now), std::max(c.then, c.now)});
    thenIds_.push_back(c.then);
    nowIds_.push_back(c.now);
  }
  std::sort(stretches_.begin(), stretches_.end(),
            [](const IdStretch& a, const IdStretch& b) { return a.lo < b.lo; });
  std::sort(thenIds_.begin(), thenIds_.end());
  std::sort(nowIds_.begin(), nowIds_.end());
  // A list given in another order: the changed objects' ids are the
  // same, each holding the same keys as before, so nothing the walk
  // reads changed.
  if (thenIds_ == nowIds_) {
    bool same = true;
    for (const std::uint32_t id : thenIds_) same &= sameKeys(keyAt(id), base.keys[base.order[id].index].key);
    if (same) return true;
  }
  std::size_t merged = 0;
  std::size_t length = 0;
  for (const IdStretch& s : stretches_) {
    if (merged != 0 && s.lo <= stretches_[merged - 1].hi + 1) {
      stretches_[merged - 1].hi = std::max(stretches_[merged - 1].hi, s.hi);
    } else {
      stretches_[merged++] = s;
    }
  }
  stretches_.resize(merged);
  for (const IdStretch& s : stretches_) length += s.hi - s.lo + 1;
  if (length > n_ / 4 + 64) return false;
  if (stretches_.empty()) return true;
  // A changed object's hold-back lists are looked for anew.
  for (const Rekeyed& c : rekeyed_) dropWalkerHoldBacks(c.then);
  // The keys, the next at most and the hold-back lists by id, stretch by
  // stretch; the next at most of a numbered object is the same object, by
  // its id now, and an object keeps its lists.
  for (const IdStretch& s : stretches_) {
    earlier_.assign(rows_.nextAtMost.begin() + s.lo, rows_.nextAtMost.begin() + s.hi + 1);
    earlierSlots_.assign(rows_.walkerSlot.begin() + s.lo, rows_.walkerSlot.begin() + s.hi + 1);
    const std::uint32_t* then = thenIds_.data();
    const std::uint32_t* const thenEnd = then + thenIds_.size();
    const std::uint32_t* now = nowIds_.data();
    const std::uint32_t* const nowEnd = now + nowIds_.size();
    std::uint32_t x = s.lo;
    for (std::uint32_t y = s.lo; y <= s.hi; ++y) {
      fillDerived(y, keyAt(y));
      const std::uint64_t bit = std::uint64_t{1} << (y % 64);
      rows_.looseBits[y / 64] =
          rows_.numbers[y] == unnumbered ? rows_.looseBits[y / 64] | bit : rows_.looseBits[y / 64] & ~bit;
      while (now != nowEnd && *now < y) ++now;
      if (now != nowEnd && *now == y) {
        rows_.nextAtMost[y] = y + 1;
        rows_.walkerSlot[y] = 0;
        continue;
      }
      while (then != thenEnd && *then < x) ++then;
      while (then != thenEnd && *then == x) {
        ++x;
        ++then;
      }
      const std::uint32_t was = earlier_[x - s.lo];
      rows_.walkerSlot[y] = earlierSlots_[x - s.lo];
      ++x;
      rows_.nextAtMost[y] = rows_.numbers[y] == unnumbered ? y + 1 : idNow(was);
    }
  }
  const std::uint32_t lowest = stretches_.front().lo;
  const std::uint32_t highest = stretches_.back().hi;
  // Where the numbers rise no numbered object has a next at most its
  // own, and loose objects changing keeps that so.
  for (std::size_t s = 0, q = 0; !rows_.numbersRise && (q < lowest || s < stretches_.size()); ++q) {
    if (s < stretches_.size() && q == stretches_[s].lo) {
      q = stretches_[s++].hi;
      continue;
    }
    const std::uint32_t was = rows_.nextAtMost[q];
    if (was >= lowest && was <= highest && rows_.numbers[q] != unnumbered) rows_.nextAtMost[q] = idNow(was);
  }
  // The next empty range: anew within each stretch, and below it for as
  // long as the answer changes.
  for (std::size_t s = stretches_.size(); s-- > 0;) {
    const std::size_t floor = s > 0 ? stretches_[s - 1].hi + 1 : 0;
    std::size_t q = stretches_[s].hi + 1;
    for (; q-- > floor;) {
      const std::uint32_t next = rows_.spans[q].nearDepth >= rows_.spans[q].farDepth
                                     ? static_cast<std::uint32_t>(q)
                                     : rows_.nextEmpty[q + 1];
      if (q < stretches_[s].lo && next == rows_.nextEmpty[q]) break;
      rows_.nextEmpty[q] = next;
    }
  }
  // The hold-back lists: each placement keeps its own by its id now,
  // without the loose objects whose keys changed, which are looked for
  // anew.
  added_.clear();
  for (const Rekeyed& c : rekeyed_) holdBacksOf(c.now, given_[c.input].key, added_);
  std::sort(added_.begin(), added_.end(),
            [](const HeldBack& a, const HeldBack& b) { return a.placement < b.placement; });
  // Only the lists from ylo to yhi change: the stretches', those that
  // gain a loose object and those that hold one whose id changes or
  // goes. Before ylo and after yhi every id is the same then and now.
  std::uint32_t ylo = lowest;
  std::uint32_t yhi = highest;
  for (const HeldBack& a : added_) {
    ylo = std::min(ylo, a.placement);
    yhi = std::max(yhi, a.placement);
  }
  const auto holder = [&](std::size_t k) {
    return static_cast<std::uint32_t>(
        std::upper_bound(rows_.blockerStart.begin(), rows_.blockerStart.end(), k) -
        rows_.blockerStart.begin() - 1);
  };
  for (std::size_t k = 0; k < rows_.blockers.size(); ++k)
    if (rows_.blockers[k].id >= lowest && rows_.blockers[k].id <= highest) {
      ylo = std::min(ylo, holder(k));
      break;
    }
  for (std::size_t k = rows_.blockers.size(); k-- > 0;)
    if (rows_.blockers[k].id >= lowest && rows_.blockers[k].id <= highest) {
      yhi = std::max(yhi, holder(k));
      break;
    }
  patchedStart_.resize(yhi - ylo + 1);
  patchedBlockers_.clear();
  const HeldBack* add = added_.data();
  const HeldBack* const addEnd = add + added_.size();
  const auto keep = [&](std::uint32_t was) {
    for (std::uint32_t k = rows_.blockerStart[was]; k < rows_.blockerStart[was + 1]; ++k) {
      LooseBlocker b = rows_.blockers[k];
      if (b.id >= lowest && b.id <= highest) {
        if (std::binary_search(thenIds_.begin(), thenIds_.end(), b.id)) continue;
        b.id = idNow(b.id);
      }
      patchedBlockers_.push_back(b);
    }
  };
  const auto list = [&](std::uint32_t y, bool kept, std::uint32_t was) {
    patchedStart_[y - ylo] = static_cast<std::uint32_t>(patchedBlockers_.size());
    if (kept) keep(was);
    for (; add != addEnd && add->placement == y; ++add) patchedBlockers_.push_back(add->blocker);
  };
  std::uint32_t y = ylo;
  for (const IdStretch& s : stretches_) {
    for (; y < s.lo; ++y) list(y, true, y);
    const std::uint32_t* then = thenIds_.data();
    const std::uint32_t* const thenEnd = then + thenIds_.size();
    const std::uint32_t* now = nowIds_.data();
    const std::uint32_t* const nowEnd = now + nowIds_.size();
    std::uint32_t x = s.lo;
    for (; y <= s.hi; ++y) {
      while (now != nowEnd && *now < y) ++now;
      if (now != nowEnd && *now == y) {
        list(y, false, 0);
        continue;
      }
      while (then != thenEnd && *then < x) ++then;
      while (then != thenEnd && *then == x) {
        ++x;
        ++then;
      }
      list(y, true, x++);
    }
  }
  for (; y <= yhi; ++y) list(y, true, y);
  // The window's lists in place of the old ones; the starts after it
  // move by the difference.
  const std::uint32_t from = rows_.blockerStart[ylo];
  const std::uint32_t to = rows_.blockerStart[yhi + 1];
  const auto count = static_cast<std::uint32_t>(patchedBlockers_.size());
  if (count != to - from) {
    rows_.blockers.erase(rows_.blockers.begin() + from, rows_.blockers.begin() + to);
    rows_.blockers.insert(rows_.blockers.begin() + from, patchedBlockers_.size(), LooseBlocker{});
    const std::uint32_t shift = count - (to - from);
    for (std::size_t q = yhi + 1; q <= n_; ++q) rows_.blockerStart[q] += shift;
  }
  std::copy(patchedBlockers_.begin(), patchedBlockers_.end(), rows_.blockers.begin() + from);
  for (std::uint32_t q = ylo; q <= yhi; ++q) rows_.blockerStart[q] = from + patchedStart_[q - ylo];
  patchWalkerHoldBacks();
  return true;
}

// The hold-back lists of each walking object kept, once patchDerived
// renumbered the ids (the changed objects gave theirs up): their owner
// and the objects in them by their ids now, without the changed objects,
// which are asked anew (every changed object has no number).
void DepthRepair::patchWalkerHoldBacks() {
  const std::uint32_t lowest = stretches_.front().lo;
  const std::uint32_t highest = stretches_.back().hi;
  for (std::size_t slot = 0; slot < rows_.walkerSlotsUsed; ++slot) {
    WalkerLists& lists = rows_.walkerLists[slot];
    if (lists.owner == unowned) continue;
    lists.owner = idNow(lists.owner);
    for (std::vector<std::uint32_t>* list : {&lists.strictLoose, &lists.relaxed}) {
      std::size_t kept = 0;
      for (std::uint32_t o : *list) {
        if (o >= lowest && o <= highest) {
          if (std::binary_search(thenIds_.begin(), thenIds_.end(), o)) continue;
          o = idNow(o);
        }
        (*list)[kept++] = o;
      }
      list->resize(kept);
    }
    const DepthKey& subject = keyAt(lists.owner);
    const MayBlock strictBlock(subject, false);
    const MayBlock relaxedBlock(subject, true);
    for (const Rekeyed& c : rekeyed_) {
      const Reach& reach = rows_.reach[c.now];
      const DepthKey& key = given_[c.input].key;
      if (lists.strictListed && holdsBackStrict(subject, strictBlock, reach, rows_.upright[c.now] != 0, key))
        lists.strictLoose.push_back(c.now);
      if (lists.relaxedListed && holdsBackRelaxed(subject, relaxedBlock, reach, key))
        lists.relaxed.push_back(c.now);
    }
  }
}

// The id now of the object whose id was then, where its keys did not
// change: among the objects whose keys did not change the order is kept,
// so it is the one as many places on among the ids not taken by the
// changed ones.
inline std::uint32_t DepthRepair::idNow(std::uint32_t then) const {
  if (then >= n_) return then;
  bool inside = false;
  for (const IdStretch& s : stretches_) inside |= then >= s.lo && then <= s.hi;
  if (!inside) return then;
  std::uint32_t rank = then;
  for (const std::uint32_t o : thenIds_) rank -= o < then ? 1 : 0;
  for (const std::uint32_t m : nowIds_) rank += m <= rank ? 1 : 0;
  return rank;
}

// The recorded repair whose far-depth order the next start begins from:
// one for a list as long, one that kept what the walk read where
// there is one, else the one used last.
DepthRepair::Recorded* DepthRepair::baseOfLength() {
  Recorded* last = nullptr;
  for (Recorded& r : recorded_) {
    if (!r.valid || r.keys.size() != n_ || r.order.size() != n_ || n_ == 0) continue;
    if (r.derived.valid) return &r;
    if (last == nullptr || r.used > last->used) last = &r;
  }
  return last;
}

// Takes the far-depth order of a repair recorded for a list as long,
// where the far keys of only a few of its objects differ from those read:
// the view's lists change little from frame to frame (an entity steps).
// The objects whose far keys changed are taken out and put back in by
// binary search, so that the order is the one a sort of the keys read
// gives, equal keys in the order given; the stretches between are copied
// whole. Notes the few objects whose keys changed at all, with their ids
// then and now, for patchDerived.
inline bool DepthRepair::orderAsRecorded(const Recorded& last) {
  const std::size_t most = n_ / 16 + 4;
  const FarKey* const begin = last.order.data();
  const FarKey* const end = begin + n_;
  // The recorded order is sorted by far key, then by place given: the
  // order of a stable sort.
  const auto before = [](const FarKey& a, const FarKey& b) {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
  };
  changed_.clear();
  gone_.clear();
  rekeyed_.clear();
  bool few = true;
  // Held in locals: the lists noted below might alias them otherwise, and
  // they would be read again for every object.
  const Given* const given = given_.data();
  const Given* const recorded = last.keys.data();
  for (std::size_t k = 0; k < n_; ++k) {
    const DepthKey& now = given[k].key;
    const DepthKey& then = recorded[k].key;
    if (sameKeys(now, then)) continue;
    const bool moves = ((now.farDepth ^ then.farDepth) | (now.drawOrder ^ then.drawOrder)) != 0;
    if (moves && changed_.size() == most) return false;
    if (rekeyed_.size() == patchedAtMost) few = false;
    if (!moves && !few) continue;
    // Its id then, found by its far key then.
    const FarKey was{farKeyOf(then.farDepth, then.drawOrder), static_cast<std::uint32_t>(k)};
    const FarKey* const at = std::lower_bound(begin, end, was, before);
    if (at == end || at->key != was.key || at->index != was.index) return false;
    const auto thenId = static_cast<std::uint32_t>(at - begin);
    if (few) rekeyed_.push_back(Rekeyed{static_cast<std::uint32_t>(k), thenId, thenId, then.drawOrder == 0});
    if (!moves) continue;
    changed_.push_back(FarKey{farKeyOf(now.farDepth, now.drawOrder), static_cast<std::uint32_t>(k)});
    gone_.push_back(thenId);
  }
  if (!few) rekeyed_.clear();
  patchable_ = few;
  insertKeys(changed_.data(), changed_.data() + changed_.size(), before);
  std::sort(gone_.begin(), gone_.end());
  // Each changed object goes in before the first recorded one that
  // follows it (those taken out still lie in order by their keys then);
  // the ones taken out are passed over.
  order_.resize(n_);
  FarKey* out = order_.data();
  const FarKey* from = begin;
  const std::uint32_t* gone = gone_.data();
  const std::uint32_t* const goneEnd = gone + gone_.size();
  // The recorded objects from `from` up to `to`, in their order, but for
  // those taken out.
  const auto copyRecordedUpTo = [&](const FarKey* to) {
    for (; gone != goneEnd && begin + *gone < to; ++gone) {
      out = std::copy(from, begin + *gone, out);
      from = begin + *gone + 1;
    }
    out = std::copy(from, to, out);
    from = to;
  };
  for (const FarKey& c : changed_) {
    copyRecordedUpTo(std::lower_bound(from, end, c, before));
    Rekeyed* noted = rekeyedOf(c.index);
    if (noted != nullptr) noted->now = static_cast<std::uint32_t>(out - order_.data());
    *out++ = c;
  }
  copyRecordedUpTo(end);
  // An object whose far key is the same keeps its place among the others:
  // its id moves by those taken out before it and those put in before it.
  for (Rekeyed& r : rekeyed_) {
    if (begin[r.then].key != farKeyOf(given_[r.input].key.farDepth, given_[r.input].key.drawOrder)) continue;
    // Both lists are sorted: each count is a binary search.
    const auto taken =
        static_cast<std::uint32_t>(std::lower_bound(gone_.begin(), gone_.end(), r.then) - gone_.begin());
    const auto added = static_cast<std::uint32_t>(
        std::lower_bound(changed_.begin(), changed_.end(), begin[r.then], before) - changed_.begin());
    r.now = r.then - taken + added;
  }
  return true;
}

inline Rekeyed* DepthRepair::rekeyedOf(std::uint32_t input) {
  for (Rekeyed& c : rekeyed_)
    if (c.input == input) return &c;
  return nullptr;
}

}  // namespace depth_order_detail
