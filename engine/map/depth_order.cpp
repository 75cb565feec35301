#include "engine/map/depth_order.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "engine/map/depth_keys.h"
#include "engine/map/depth_repair.h"
#include "engine/map/far_depth_order.h"
#include "engine/map/map_object.h"
#include "engine/map/map_search.h"

std::uint64_t drawsBeforeCalls = 0;

void sortByFarKey(std::vector<MapObjectCore*>& objects) {
  using namespace depth_order_detail;
  std::vector<FarKey> order;
  if (farOrder(objects.size(), order, [&](std::size_t k) {
        return farKeyOf(objects[k]->screenBox.farDepth, objects[k]->drawOrder);
      }))
    return;
  std::vector<MapObjectCore*> sorted(objects.size());
  for (std::size_t k = 0; k < order.size(); ++k) sorted[k] = objects[order[k].index];
  objects.swap(sorted);
}

bool drawsBefore(const MapObjectCore& a, const MapObjectCore& b, bool relaxed) {
  using namespace depth_order_detail;
  return keyDrawsBefore(keyOf(a), keyOf(b), relaxed);
}

std::size_t findDepthBlocker(const std::vector<MapObjectCore*>& objects, std::size_t i, std::size_t end,
                             std::size_t limit, bool relaxed) {
  using namespace depth_order_detail;
  if (i == end) return end;
  bool passedLimit = i >= limit;
  const DepthKey subject = keyOf(*objects[i]);
  for (std::size_t p = i + 1; p < end; ++p) {
    if (p == limit) passedLimit = true;
    const DepthKey other = keyOf(*objects[p]);
    if (depthsOverlap(subject, other)) {
      ++drawsBeforeCalls;
      if (!keyDrawsBefore(subject, other, relaxed)) return p;
    } else if (passedLimit) {
      // Sorted by far depth, nothing further on can overlap any more.
      return end;
    }
  }
  return end;
}

namespace depth_order_detail {

// The repair's passes over the list (the walk, and reading, writing back
// and recording the objects) are defined inline here, beside the loop of
// depthSort that calls them, so that they stay inlined into it; the
// largest are declared always inline, since a class shared between files
// would otherwise have them called out of line.

// The bits of the positions from `from` up to `to` (not included, and
// past `from`), all in the word of `from`.
inline std::uint64_t positionBits(std::size_t from, std::size_t to) {
  return (~std::uint64_t{0} << (from % 64)) & (~std::uint64_t{0} >> (63 - (to - 1) % 64));
}

inline std::size_t DepthRepair::blocker(std::size_t i, std::size_t limit, bool relaxed) {
  const std::uint32_t s = at_[i];
  if (rows_.walks[s] != 0) {
    if (!rowsKept_) return walk(i, limit, relaxed);
    return relaxed ? relaxedWalk(i, limit) : strictWalk(i, limit);
  }
  const DepthSpan subject = rows_.spans[s];
  const std::uint64_t number = rows_.numbers[s];
  std::size_t best = n_;
  // Every position not moved holds the object the far-depth order put
  // there: follow the chain of smaller numbers until the far depths leave
  // i's range. A position whose object moved away is stepped over.
  // An object in its own place starts at the first position after it
  // with a number not larger: the positions between hold larger ones.
  // One moved there starts at the first position after i not moved: the
  // moved ones are looked at below, and far depths in place only fall.
  for (std::size_t r = s == i ? rows_.nextAtMost[i] : nextInPlace(i); r < best;) {
    if (rows_.spans[r].farDepth <= subject.nearDepth) break;
    if (rows_.numbers[r] > number) {
      r = rows_.nextAtMost[r];
    } else if (isMoved(r)) {
      r = nextInPlace(r);
    } else if (r <= limit && !spansOverlap(subject, rows_.spans[r])) {
      ++r;
    } else {
      best = r;
    }
  }
  // Objects moved by a swap to a position past i and before the best so
  // far: look at each, word by word, passing over the words whose
  // smallest number is larger.
  const std::size_t last = std::min(limit, best - 1);
  const std::size_t first = (i + 1) / 64;
  if (first * 64 <= last) {
    // The first word also holds positions up to i: only its later bits.
    const std::uint64_t later = movedNumbered_[first] & (~std::uint64_t{0} << ((i + 1) % 64));
    const std::size_t p = firstMovedOf(first, later, last, subject, number);
    if (p != n_) best = p;
  }
  for (std::size_t w = first + 1; w * 64 <= last && best > w * 64; ++w) {
    if (movedLeast_[w] > number) continue;
    const std::size_t p = firstMovedIn(w, last, subject, number);
    if (p != n_) best = p;
  }
  for (std::uint32_t k = rows_.blockerStart[s]; k < rows_.blockerStart[s + 1]; ++k) {
    const LooseBlocker& b = rows_.blockers[k];
    const std::size_t p = positions_[b.id];
    if ((relaxed ? b.relaxed : b.strict) && p > i && p < best) best = p;
  }
  if (best == n_) return n_;
  ++drawsBeforeCalls;
  return beforeStop(i, limit, best) ? best : n_;
}

// The first position from i on (i past the limit) whose object the
// search might find held back. Past the limit every object is in its
// place, so a numbered placement with no loose object to look for is
// held back only by the first position after it with a number not
// larger, and not even by that one when their depth ranges miss: the
// far depths after it fall, so the walk stops there at the latest.
inline std::size_t DepthRepair::quietFrom(std::size_t i) const {
  std::size_t k = i;
  for (; k < n_ && rows_.walks[k] == 0 && rows_.blockerStart[k] == rows_.blockerStart[k + 1]; ++k) {
    const std::size_t r = rows_.nextAtMost[k];
    if (r < n_ && rows_.spans[r].farDepth > rows_.spans[k].nearDepth) {
      if (spansOverlap(rows_.spans[k], rows_.spans[r])) break;
      ++drawsBeforeCalls;
    }
  }
  return k;
}

// Whether the numbered placement just swapped to i from the limit (so
// that every position past the limit holds its own object) is held back
// by nothing, told without a search where the positions between hold
// only objects moved there without a number: a crowd of entities that
// sinks past the floors under its feet. Those, and the object at the
// limit, hold the placement back only as loose objects, by its list of
// them, which is empty; past the limit only the first object with a
// number not larger can, and not when their depth ranges miss (as for
// quietFrom). False wherever the search has to tell.
inline bool DepthRepair::settlesAtFront(std::size_t i, std::size_t limit) const {
  const std::uint32_t s = at_[i];
  if (s != limit || rows_.walks[s] != 0 || rows_.blockerStart[s] != rows_.blockerStart[s + 1] ||
      rows_.numbers[at_[limit]] != unnumbered)
    return false;
  for (std::size_t p = i + 1; p < limit;) {
    const std::size_t w = p / 64;
    const std::size_t to = std::min(limit, w * 64 + 64);
    const std::uint64_t bits = positionBits(p, to);
    if ((moved_[w] & bits) != bits || (movedNumbered_[w] & bits) != 0) return false;
    p = to;
  }
  const std::size_t r = rows_.nextAtMost[s];
  if (r < n_ && rows_.spans[r].farDepth > rows_.spans[s].nearDepth) {
    if (spansOverlap(rows_.spans[s], rows_.spans[r])) return false;
    ++drawsBeforeCalls;
  }
  return true;
}

// Swaps the object at the front i with the one at p (past i). The moved
// bits are kept for p only: every search looks past its own i, and i
// never goes back, so the bits of i and before are never read again.
inline void DepthRepair::swap(std::size_t i, std::size_t p) {
  std::swap(at_[i], at_[p]);
  positions_[at_[i]] = static_cast<std::uint32_t>(i);
  positions_[at_[p]] = static_cast<std::uint32_t>(p);
  markMoved(p);
}

// A bit per position whose object is not the one the far-depth order
// put there.
// The word's smallest number may only be lowered here: an object that
// leaves it is accounted for at the next look into the word.
inline void DepthRepair::markMoved(std::size_t p) {
  const std::uint64_t bit = std::uint64_t{1} << (p % 64);
  if (at_[p] != p) {
    moved_[p / 64] |= bit;
    if (rows_.numbers[at_[p]] != unnumbered) {
      movedNumbered_[p / 64] |= bit;
      movedLeast_[p / 64] = std::min(movedLeast_[p / 64], rows_.numbers[at_[p]]);
    } else {
      movedNumbered_[p / 64] &= ~bit;
    }
  } else {
    moved_[p / 64] &= ~bit;
    movedNumbered_[p / 64] &= ~bit;
  }
}

// Among the given moved positions of word w, the first up to hi holding
// an object numbered at most number whose depth range overlaps
// subject's, or n_.
inline std::size_t DepthRepair::firstMovedOf(std::size_t w, std::uint64_t bits, std::size_t hi,
                                             const DepthSpan& subject, std::uint64_t number) const {
  for (; bits != 0; bits &= bits - 1) {
    const std::size_t p = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
    if (p > hi) break;
    const std::uint32_t q = at_[p];
    if (rows_.numbers[q] <= number && spansOverlap(subject, rows_.spans[q])) return p;
  }
  return n_;
}

// The same over every moved position of word w; every moved object of
// the word is looked at and the word's smallest number set anew.
inline std::size_t DepthRepair::firstMovedIn(std::size_t w, std::size_t hi, const DepthSpan& subject,
                                             std::uint64_t number) {
  std::size_t found = n_;
  std::uint64_t least = unnumbered;
  for (std::uint64_t bits = movedNumbered_[w]; bits != 0; bits &= bits - 1) {
    const std::size_t p = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
    const std::uint32_t q = at_[p];
    least = std::min(least, rows_.numbers[q]);
    if (found == n_ && p <= hi && rows_.numbers[q] <= number && spansOverlap(subject, rows_.spans[q]))
      found = p;
  }
  movedLeast_[w] = least;
  return found;
}

// The first position after p not moved (at most n_ + 63 past the end).
inline std::size_t DepthRepair::nextInPlace(std::size_t p) const {
  for (std::size_t w = (p + 1) / 64;; ++w) {
    if (w >= moved_.size()) return w * 64;
    const std::size_t from = w == (p + 1) / 64 ? (p + 1) % 64 : 0;
    const std::uint64_t inPlace = ~moved_[w] >> from;
    if (inPlace != 0) return w * 64 + from + static_cast<std::size_t>(__builtin_ctzll(inPlace));
  }
}

// findDepthBlocker's own walk, from neighbour to neighbour: where the
// rows were built anew for this repair, the walking objects' lists would
// cost more to find than they save.
inline std::size_t DepthRepair::walk(std::size_t i, std::size_t limit, bool relaxed) const {
  const DepthKey& subject = keyAt(at_[i]);
  const MayBlock mayBlock(subject, relaxed);
  // Most subjects that walk have no number: their test is shorter.
  if (subject.drawOrder == 0)
    return walkWith(i + 1, limit, relaxed, subject, mayBlock,
                    [&](const Reach& r) { return mayBlock.loose(r); });
  return walkWith(i + 1, limit, relaxed, subject, mayBlock, [&](const Reach& r) { return mayBlock(r); });
}

// The nearest position after i, before bound, holding one of the
// objects listed by id; bound where none does.
inline std::size_t DepthRepair::nearestAfter(const std::vector<std::uint32_t>& ids, std::size_t i,
                                             std::size_t bound) const {
  std::size_t best = bound;
  for (const std::uint32_t o : ids) {
    const std::size_t p = positions_[o];
    if (p > i && p < best) best = p;
  }
  return best;
}

// The relaxed walk of a walking object: the first position after i
// holding one of the objects that hold it back in that form, where the
// walk reaches it.
inline std::size_t DepthRepair::relaxedWalk(std::size_t i, std::size_t limit) {
  const std::uint32_t s = at_[i];
  WalkerLists& lists = listsOf(s);
  if (!lists.relaxedListed) findRelaxedHoldBacks(s, lists);
  const std::size_t best = nearestAfter(lists.relaxed, i, n_);
  if (best == n_) return n_;
  ++drawsBeforeCalls;
  return beforeStop(i, limit, best) ? best : n_;
}

// findDepthBlocker's own walk in the strict form, for a walking object.
inline std::size_t DepthRepair::strictWalk(std::size_t i, std::size_t limit) {
  const std::uint32_t s = at_[i];
  const DepthKey& subject = keyAt(s);
  const MayBlock mayBlock(subject, false);
  WalkerLists& lists = listsOf(s);
  if (!lists.strictListed) findStrictLooseHoldBacks(s, lists);
  return strictWalkWith(i, limit, lists, subject, mayBlock, [&](const Reach& r) { return mayBlock(r); });
}

// Before the limit every position is asked: those holding an object
// without a number only through the list of such objects that hold the
// subject back (a crowd of entities moved in among the floors is passed
// at once), the others one by one. From the limit on, the walk.
template <typename Test>
inline std::size_t DepthRepair::strictWalkWith(std::size_t i, std::size_t limit, const WalkerLists& lists,
                                               const DepthKey& subject, const MayBlock& mayBlock, Test test) {
  const std::size_t stop = std::min(limit, n_);
  const std::size_t loose = nearestAfter(lists.strictLoose, i, stop);
  for (std::size_t from = i + 1; from < loose;) {
    const std::size_t w = from / 64;
    const std::size_t to = std::min(loose, w * 64 + 64);
    // The positions holding an object without a number: moved there, or
    // in their own place.
    const std::uint64_t unnumberedHere = (moved_[w] & ~movedNumbered_[w]) | (~moved_[w] & rows_.looseBits[w]);
    for (std::uint64_t bits = positionBits(from, to) & ~unnumberedHere; bits != 0; bits &= bits - 1) {
      const std::size_t p = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      const std::uint32_t q = at_[p];
      const Reach& r = rows_.reach[q];
      // One branch for both tests: most neighbours fail one or the other.
      if (!(mayBlock.overlaps(r) & test(r))) continue;
      ++drawsBeforeCalls;
      if (mayBlock.above(r, rows_.upright[q] != 0) || !keyDrawsBefore(subject, keyAt(q), false)) return p;
    }
    from = to;
  }
  if (loose < stop) {
    ++drawsBeforeCalls;
    return loose;
  }
  return walkWith(std::max(i + 1, stop), limit, false, subject, mayBlock, test);
}

// findDepthBlocker's own walk from the position from on (past the
// subject's).
template <typename Test>
inline std::size_t DepthRepair::walkWith(std::size_t from, std::size_t limit, bool relaxed,
                                         const DepthKey& subject, const MayBlock& mayBlock, Test test) const {
  // Up to the limit every overlapping neighbour is asked, past it the
  // walk stops at the first one whose depth range misses.
  std::size_t p = from;
  for (; p < std::min(limit, n_); ++p) {
    const std::uint32_t q = at_[p];
    const Reach& r = rows_.reach[q];
    // One branch for both tests: most neighbours fail one or the other.
    if (!(mayBlock.overlaps(r) & test(r))) continue;
    ++drawsBeforeCalls;
    if (mayBlock.above(r, rows_.upright[q] != 0) || !keyDrawsBefore(subject, keyAt(q), relaxed)) return p;
  }
  // Past the limit every position holds the object the far-depth order
  // put there; the limit itself may hold one swapped in.
  if (p == limit && p < n_) {
    const std::uint32_t q = at_[p];
    const Reach& r = rows_.reach[q];
    if (!mayBlock.overlaps(r)) return n_;
    if (test(r)) {
      ++drawsBeforeCalls;
      if (mayBlock.above(r, rows_.upright[q] != 0) || !keyDrawsBefore(subject, keyAt(q), relaxed)) return p;
    }
    ++p;
  }
  for (; p < n_; ++p) {
    const Reach& r = rows_.reach[p];
    const bool overlaps = mayBlock.overlaps(r);
    // Passed over, with one branch: a relaxed walk passes most.
    if (overlaps & !test(r)) continue;
    if (!overlaps) return n_;
    ++drawsBeforeCalls;
    if (mayBlock.above(r, rows_.upright[p] != 0) ||
        !keyDrawsBefore(subject, keyAt(static_cast<std::uint32_t>(p)), relaxed))
      return p;
  }
  return n_;
}

// Whether the walk from i reaches p (whose depth range overlaps i's when
// it lies before the limit): it stops at the first position from the
// limit on (from i + 1 once past it) whose depth range misses i's.
inline bool DepthRepair::beforeStop(std::size_t i, std::size_t limit, std::size_t p) const {
  const DepthSpan subject = rows_.spans[at_[i]];
  std::size_t from = std::max(i + 1, limit);
  if (p < from) return true;
  if (from == limit) {
    if (!spansOverlap(subject, rows_.spans[at_[limit]])) return false;
    if (p == limit) return true;
    from = limit + 1;
  }
  // From here on every object is where the far-depth order put it, none
  // further back than i's: far depths fall from at least p's, which is
  // past i's near depth, and a near depth reaches i's far one only where
  // the range is empty.
  if (!spansOverlap(subject, rows_.spans[p])) return false;
  for (std::size_t q = rows_.nextEmpty[from]; q < p; q = rows_.nextEmpty[q + 1])
    if (rows_.spans[q].nearDepth >= subject.farDepth) return false;
  return true;
}

// Reads the keys of the objects in the order given (once each, one after
// the other); answers whether a repair recorded is good for them as
// well: the same keys in the same order, none of whose stamps the repair
// would take as its own. Then replay uses it.
inline bool DepthRepair::read(const std::vector<MapObjectCore*>& objects) {
  n_ = objects.size();
  given_.resize(n_);
  input_.assign(objects.begin(), objects.end());
  // A fingerprint of the keys in their order passes over the repairs
  // recorded for other lists without comparing them key by key: each
  // object's part is weighed by its place (an odd factor, so that objects
  // swapped change the sum) and added, no object waiting on the last. The
  // stamps given are measured from the first a repair would take: it may
  // not meet its own on an object.
  std::uint64_t print = n_;
  first_ = static_cast<std::uint32_t>(searchStampCounter) + 1u;
  std::uint32_t ahead = ~0u;
  // The objects lie spread over the regions' storage, in no order the
  // processor would guess: the keys of those a few steps on are asked
  // for while these are read.
  constexpr std::size_t readAhead = 16;
  for (std::size_t k = 0; k < n_; ++k) {
    if (k + readAhead < n_) {
      __builtin_prefetch(&objects[k + readAhead]->box);
      __builtin_prefetch(&objects[k + readAhead]->screenBox);
    }
    const DepthKey key = keyOf(*objects[k]);
    const std::int32_t stamp = objects[k]->searchStamp;
    given_[k] = Given{key, stamp};
    print += fingerprintOf(key) * (2 * k + 1);
    ahead = std::min(ahead, static_cast<std::uint32_t>(stamp) - first_);
  }
  print_ = print;
  ahead_ = ahead;
  ++uses_;
  for (Recorded& r : recorded_)
    if (matches(r)) {
      r.used = uses_;
      found_ = &r;
      return true;
    }
  return false;
}

// The repair found by read over the objects just read: the same order
// and the same stamps, taken anew from the counter.
inline void DepthRepair::replay(std::vector<MapObjectCore*>& objects) const {
  const Recorded& r = *found_;
  const std::int32_t first = takeSearchStamps(r.stampsTaken);
  for (std::size_t p = 0; p < n_; ++p) objects[p] = input_[r.outcome[p]];
  for (const RecordedStamp& s : r.stamped)
    input_[s.input]->searchStamp = static_cast<std::int32_t>(static_cast<std::uint32_t>(first) + s.offset);
}

// Keeps the repair just made (its stamps from first on, taken of them)
// for a list that comes again: the view sorts the same lists every frame
// while nothing moves (the objects under the pointer and those drawn),
// so the one used least recently gives way. A repair that met its own
// stamps on an object is not kept.
inline void DepthRepair::record(std::int32_t first, std::uint32_t taken) {
  Recorded& r = recorded_[0].used <= recorded_[1].used ? recorded_[0] : recorded_[1];
  r.valid = false;
  if (static_cast<std::uint32_t>(first) != first_ || ahead_ < taken) return;
  r.outcome.swap(outcome_);
  r.stamped.clear();
  for (std::size_t k = 0; k < stampedCount_; ++k) {
    const std::uint32_t id = stamped_[k];
    r.stamped.push_back(RecordedStamp{
        order_[id].index, static_cast<std::uint32_t>(stamps_[id]) - static_cast<std::uint32_t>(first)});
  }
  r.stampsTaken = taken;
  r.keys.swap(given_);
  r.order.swap(order_);
  r.print = print_;
  r.used = uses_;
  std::swap(rows_, r.derived);
  r.derived.valid = true;
  r.valid = true;
}

// The objects back in their new order, with their stamps; the place in
// the list given of the object at each position is kept for record.
inline void DepthRepair::writeBack(std::vector<MapObjectCore*>& objects) {
  outcome_.resize(n_);
  for (std::size_t p = 0; p < n_; ++p) {
    const std::uint32_t k = order_[at_[p]].index;
    outcome_[p] = k;
    objects[p] = input_[k];
  }
  // Only the objects stamped here are written to.
  for (std::size_t k = 0; k < stampedCount_; ++k) {
    const std::uint32_t id = stamped_[k];
    input_[order_[id].index]->searchStamp = stamps_[id];
  }
}

// A fingerprint of one object's keys, worked out from the keys as read
// (not from the copy just stored, which the processor could not hand on
// word by word). Two lists with the same fingerprint are still compared
// key by key: it only has to tell lists apart cheaply.
inline std::uint64_t DepthRepair::fingerprintOf(const DepthKey& key) {
  const auto pair = [](std::int32_t low, std::int32_t high) {
    return std::uint64_t{static_cast<std::uint32_t>(high)} << 32 | static_cast<std::uint32_t>(low);
  };
  const std::uint64_t marks = std::uint64_t{key.tileIndex} | std::uint64_t{key.placed} << 16 |
                              std::uint64_t{key.overlay} << 17 |
                              std::uint64_t{static_cast<std::uint32_t>(key.drawOrder)} << 32;
  const std::uint64_t mixed = (pair(key.farDepth, key.nearDepth) + std::rotl(pair(key.left, key.top), 19)) ^
                              (pair(key.right, key.bottom) + std::rotl(pair(key.box.x0, key.box.y0), 37)) ^
                              (pair(key.box.z0, key.box.x1) + std::rotl(pair(key.box.y1, key.box.z1), 53)) ^
                              std::rotl(marks, 7);
  return (mixed ^ mixed >> 29) * 0xbf58476d1ce4e5b9u;
}

inline bool DepthRepair::matches(const Recorded& r) const {
  if (!r.valid || r.keys.size() != n_ || r.print != print_ || ahead_ < r.stampsTaken) return false;
  for (std::size_t k = 0; k < n_; ++k)
    if (!sameKeys(given_[k].key, r.keys[k].key)) return false;
  return true;
}
}  // namespace depth_order_detail

void depthSort(std::vector<MapObjectCore*>& objects) {
  using namespace depth_order_detail;
  // Kept from sort to sort with its buffers: the view sorts every frame.
  thread_local DepthRepair repair;
  if (repair.read(objects)) {
    repair.replay(objects);
    return;
  }
  repair.start();
  const std::size_t end = repair.size();
  // The stamps are taken from the counter one after the other: counted
  // here, and taken from the counter all at once when the repair ends.
  const std::int32_t first = nextSearchStamp();
  std::uint32_t stamp = static_cast<std::uint32_t>(first);
  std::size_t i = 0;
  std::size_t limit = 0;
  bool relaxed = false;
  while (i != end) {
    if (i > limit) {
      // Objects nothing holds back are passed over at once, a stamp each.
      const std::size_t k = repair.quietFrom(i);
      stamp += static_cast<std::uint32_t>(k - i);
      i = k;
      if (i == end) break;
    }
    const std::size_t p = repair.blocker(i, limit, relaxed);
    if (p == end) {
      ++stamp;
      ++i;
      relaxed = false;
      continue;
    }
    limit = std::max(limit, p);
    repair.setStamp(i, static_cast<std::int32_t>(stamp));
    repair.swap(i, p);
    // The object moved in front is examined in turn, unless it was moved
    // under this stamp already: then the two (or more) form a cycle.
    if (repair.stampAt(i) != static_cast<std::int32_t>(stamp)) {
      if (!relaxed && repair.settlesAtFront(i, limit)) {
        ++stamp;
        ++i;
      }
      continue;
    }
    ++stamp;
    if (!relaxed) {
      relaxed = true;
    } else {
      ++i;
      relaxed = false;
    }
  }
  const std::uint32_t taken = stamp - static_cast<std::uint32_t>(first);
  if (taken != 0) takeSearchStamps(taken);
  repair.writeBack(objects);
  repair.record(first, taken + 1u);
}
