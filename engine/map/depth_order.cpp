#include "engine/map/depth_order.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <numeric>
#include <type_traits>
#include <utility>

#include "engine/map/depth_keys.h"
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

namespace {

constexpr std::uint64_t unnumbered = std::uint64_t{1} << 32;

// A loose object (one without a number) that may hold back a numbered
// placement: their depth ranges and screen rectangles overlap, and
// drawsBefore (placement, object) is false in the strict or the relaxed
// form.
struct LooseBlocker {
  std::uint32_t id;
  bool strict;
  bool relaxed;
};

// A numbered placement and a loose object that holds it back.
struct HeldBack {
  std::uint32_t placement;
  LooseBlocker blocker;
};

// An object whose keys changed since the last repair: its place in the
// list given, its ids (places in the far-depth order) then and now, and
// whether it had no number then.
struct Rekeyed {
  std::uint32_t input;
  std::uint32_t then;
  std::uint32_t now;
  bool looseThen;
};

// Ids from lo to hi, both included.
struct IdStretch {
  std::uint32_t lo;
  std::uint32_t hi;
};

// The most objects whose keys may have changed for the last repair's
// derived data to be patched rather than built anew.
constexpr std::size_t patchedAtMost = 16;

// A loose object as the search for what holds back a numbered placement
// reads it: its depth range, screen rectangle and bottom, side by side.
struct LooseKey {
  std::int32_t farDepth;
  std::int32_t nearDepth;
  std::int32_t left, top, right, bottom;
  std::int32_t y0;
  std::uint32_t id;
  // The first column of screen it lies in.
  std::int32_t column;
};

// The repair of the far-depth order, giving what the walk of
// findDepthBlocker gives, position by position, without walking every
// neighbour in the depth band. Objects are known by their place in the
// far-depth order (their id); a position holds that object unless a swap
// moved it (a bit per position says so), and every position past the
// furthest swap (the limit) holds it. So:
// - a numbered placement is held back by a numbered object only when that
//   one's number is not larger: among the objects in place a chain of
//   "the next position with a number at most this one's" finds it in a
//   step or two, stepping over stretches of moved positions at once; the
//   moved objects are looked at one by one, passing over each stretch of
//   64 positions whose moved objects all carry larger numbers; it is held
//   back by a loose object only when their screen rectangles overlap,
//   which is known before the repair starts;
// - where the walk would stop needs no search: past the limit far depths
//   only fall, so a candidate whose depth range overlaps lies before the
//   stop unless an object with an empty range (near >= far) lies between.
// Other subjects (entities, placements without a number) walk from
// neighbour to neighbour as findDepthBlocker does, with a cheap test
// before each comparison.
class DepthRepair {
  // A repair recorded, for a list that comes again (below).
  struct Recorded;

 public:
  // Reads the keys of the objects in the order given (once each, one after
  // the other); answers whether a repair recorded is good for them as
  // well: the same keys in the same order, none of whose stamps the repair
  // would take as its own. Then replay uses it.
  bool read(const std::vector<MapObjectCore*>& objects) {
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
    for (std::size_t k = 0; k < n_; ++k) {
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
  void replay(std::vector<MapObjectCore*>& objects) const {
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
  void record(std::int32_t first, std::uint32_t taken) {
    Recorded& r = recorded_[0].used <= recorded_[1].used ? recorded_[0] : recorded_[1];
    r.valid = false;
    if (static_cast<std::uint32_t>(first) != first_ || ahead_ < taken) return;
    r.outcome.swap(outcome_);
    r.stamped.clear();
    for (const std::uint32_t id : stamped_)
      r.stamped.push_back(RecordedStamp{
          order_[id].index, static_cast<std::uint32_t>(stamps_[id]) - static_cast<std::uint32_t>(first)});
    r.stampsTaken = taken;
    r.keys.swap(given_);
    r.order.swap(order_);
    r.print = print_;
    r.used = uses_;
    swapDerived(r.derived);
    r.derived.valid = true;
    r.valid = true;
  }

  // Sets the objects just read out in far-depth order (read kept them).
  // What the repair reads of each object by its id depends on the keys in
  // far-depth order alone: where the last repair's order served, and only
  // a few loose objects differ from the list it was made for, that is
  // patched instead of built anew.
  void start() {
    Recorded* base = baseOfLength();
    const bool ordered = base != nullptr && orderAsRecorded(*base);
    if (!ordered)
      farOrder(n_, order_,
               [&](std::size_t k) { return farKeyOf(given_[k].key.farDepth, given_[k].key.drawOrder); });
    bool patched = false;
    if (ordered && base->derived.valid) {
      swapDerived(base->derived);
      base->derived.valid = false;
      patched = patchDerived(*base);
    }
    if (!patched) buildDerived();
    // Every object starts at its place in the far-depth order.
    at_.resize(n_);
    positions_.resize(n_);
    std::iota(at_.begin(), at_.end(), 0u);
    std::iota(positions_.begin(), positions_.end(), 0u);
    moved_.assign(n_ / 64 + 1, 0);
    movedNumbered_.assign(n_ / 64 + 1, 0);
    movedLeast_.assign(n_ / 64 + 1, unnumbered);
    stamped_.clear();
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
  void buildDerived() {
    walks_.resize(n_);
    upright_.resize(n_);
    reach_.resize(n_);
    spans_.resize(n_);
    numbers_.resize(n_);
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
    widest_ = widest;
    numbersRise_ = numbersRise;
    // The next position with a number at most one's own (unnumbered counts
    // as larger than every number). Where the numbers rise, a numbered
    // object has none and an unnumbered one the next; otherwise by a stack
    // of rising numbers.
    nextAtMost_.resize(n_);
    if (numbersRise) {
      for (std::size_t q = 0; q < n_; ++q)
        nextAtMost_[q] =
            numbers_[q] == unnumbered ? static_cast<std::uint32_t>(q + 1) : static_cast<std::uint32_t>(n_);
    } else {
      rising_.clear();
      for (std::size_t q = n_; q-- > 0;) {
        while (!rising_.empty() && numbers_[rising_.back()] > numbers_[q]) rising_.pop_back();
        nextAtMost_[q] = rising_.empty() ? static_cast<std::uint32_t>(n_) : rising_.back();
        rising_.push_back(static_cast<std::uint32_t>(q));
      }
    }
    // The next object whose depth range is empty or inside out.
    nextEmpty_.resize(n_ + 1);
    std::uint32_t nextEmpty = static_cast<std::uint32_t>(n_);
    nextEmpty_[n_] = nextEmpty;
    for (std::size_t q = n_; q-- > 0;) {
      if (spans_[q].nearDepth >= spans_[q].farDepth) nextEmpty = static_cast<std::uint32_t>(q);
      nextEmpty_[q] = nextEmpty;
    }
    // The loose objects that may hold back each numbered placement. A
    // placement whose top is at most a loose object's bottom is drawn
    // before it in either form (below it, or apart on screen): a floor
    // under the feet of every entity in view has none to look for. Nor has
    // a placement whose depth range or screen misses those of every loose
    // object; most do, and are passed over without branching on which.
    blockerStart_.resize(n_ + 1);
    blockers_.clear();
    looseKeys_.clear();
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
    DepthSpan band{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    std::int64_t deepest = 0;
    std::int32_t screenLeft = std::numeric_limits<std::int32_t>::max(), screenTop = screenLeft;
    std::int32_t screenRight = std::numeric_limits<std::int32_t>::min(), screenBottom = screenRight;
    for (const std::uint32_t e : loose_) {
      const Reach& r = reach_[e];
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
    const std::size_t end = firstWithin(band.nearDepth);
    const std::size_t begin = std::min(end, firstWithin(std::int64_t{band.farDepth} + widest_ - 1));
    std::fill(blockerStart_.begin(), blockerStart_.begin() + static_cast<std::ptrdiff_t>(begin), 0u);
    for (std::size_t s = begin; s < end; ++s) {
      blockerStart_[s] = static_cast<std::uint32_t>(blockers_.size());
      const Reach& r = reach_[s];
      const bool meets =
          (walks_[s] == 0) & (r.y1 > lowest) & (r.farDepth > band.nearDepth) & (r.nearDepth < band.farDepth) &
          (std::max(r.left, r.right) >= screenLeft) & (std::min(r.left, r.right) <= screenRight) &
          (std::max(r.top, r.bottom) >= screenTop) & (std::min(r.top, r.bottom) <= screenBottom);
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
          if (holds.strict) blockers_.push_back(LooseBlocker{other.id, true, holds.relaxed});
        }
      }
    }
    std::fill(blockerStart_.begin() + static_cast<std::ptrdiff_t>(end), blockerStart_.end(),
              static_cast<std::uint32_t>(blockers_.size()));
  }

  // Where the rows by id are written. Held in locals while they are
  // filled: a byte stored may alias anything, the vectors' own pointers
  // included, which would otherwise be read again after every store.
  struct DerivedRows {
    std::uint8_t* walks;
    std::uint8_t* upright;
    Reach* reach;
    DepthSpan* spans;
    std::uint64_t* numbers;
  };

  DerivedRows derivedRows() {
    return DerivedRows{walks_.data(), upright_.data(), reach_.data(), spans_.data(), numbers_.data()};
  }

  static void fillRow(const DerivedRows& rows, std::size_t id, const DepthKey& key) {
    rows.walks[id] = key.drawOrder == 0 || !key.placed ? 1 : 0;
    rows.upright[id] = key.box.y0 <= key.box.y1 ? 1 : 0;
    rows.reach[id] = reachOf(key);
    rows.spans[id] = DepthSpan{key.farDepth, key.nearDepth};
    rows.numbers[id] = key.drawOrder != 0 ? static_cast<std::uint32_t>(key.drawOrder) : unnumbered;
  }

  void fillDerived(std::size_t id, const DepthKey& key) { fillRow(derivedRows(), id, key); }

  // The first id whose far depth is at most depth (far depths fall with
  // the ids).
  std::size_t firstWithin(std::int64_t depth) const {
    return static_cast<std::size_t>(
        std::partition_point(spans_.begin(), spans_.end(),
                             [&](const DepthSpan& span) { return span.farDepth > depth; }) -
        spans_.begin());
  }

  // The numbered placements the loose object id (keys loose) holds back,
  // appended to out with the forms in which it does. A placement whose
  // depth range and screen rectangle overlap its own and whose top lies
  // above its bottom is asked; in the relaxed form drawsBefore differs
  // from the strict one only where the boxes intersect, and then draws the
  // placement first: it holds the placement back only where the strict
  // form does.
  void holdBacksOf(std::uint32_t id, const DepthKey& loose, std::vector<HeldBack>& out) const {
    // Placements further back than the widest range reach lie wholly
    // behind it.
    const std::size_t from = firstWithin(std::int64_t{loose.farDepth} + widest_ - 1);
    const std::size_t to = firstWithin(loose.nearDepth);
    for (std::size_t s = from; s < to; ++s) {
      const Reach& r = reach_[s];
      if (walks_[s] != 0 || r.y1 <= loose.box.y0 || r.nearDepth >= loose.farDepth ||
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
  bool patchDerived(const Recorded& base) {
    if (!patchable_) return false;
    for (const Rekeyed& c : rekeyed_)
      if (!c.looseThen || given_[c.input].key.drawOrder != 0) return false;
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
      for (const std::uint32_t id : thenIds_)
        same &= sameKeys(keyAt(id), base.keys[base.order[id].index].key);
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
    // The keys and the next at most by id, stretch by stretch; the next at
    // most of a numbered object is the same object, by its id now.
    for (const IdStretch& s : stretches_) {
      earlier_.assign(nextAtMost_.begin() + s.lo, nextAtMost_.begin() + s.hi + 1);
      const std::uint32_t* then = thenIds_.data();
      const std::uint32_t* const thenEnd = then + thenIds_.size();
      const std::uint32_t* now = nowIds_.data();
      const std::uint32_t* const nowEnd = now + nowIds_.size();
      std::uint32_t x = s.lo;
      for (std::uint32_t y = s.lo; y <= s.hi; ++y) {
        fillDerived(y, keyAt(y));
        while (now != nowEnd && *now < y) ++now;
        if (now != nowEnd && *now == y) {
          nextAtMost_[y] = y + 1;
          continue;
        }
        while (then != thenEnd && *then < x) ++then;
        while (then != thenEnd && *then == x) {
          ++x;
          ++then;
        }
        const std::uint32_t was = earlier_[x - s.lo];
        ++x;
        nextAtMost_[y] = numbers_[y] == unnumbered ? y + 1 : idNow(was);
      }
    }
    const std::uint32_t lowest = stretches_.front().lo;
    const std::uint32_t highest = stretches_.back().hi;
    // Where the numbers rise no numbered object has a next at most its
    // own, and loose objects changing keeps that so.
    for (std::size_t s = 0, q = 0; !numbersRise_ && (q < lowest || s < stretches_.size()); ++q) {
      if (s < stretches_.size() && q == stretches_[s].lo) {
        q = stretches_[s++].hi;
        continue;
      }
      const std::uint32_t was = nextAtMost_[q];
      if (was >= lowest && was <= highest && numbers_[q] != unnumbered) nextAtMost_[q] = idNow(was);
    }
    // The next empty range: anew within each stretch, and below it for as
    // long as the answer changes.
    for (std::size_t s = stretches_.size(); s-- > 0;) {
      const std::size_t floor = s > 0 ? stretches_[s - 1].hi + 1 : 0;
      std::size_t q = stretches_[s].hi + 1;
      for (; q-- > floor;) {
        const std::uint32_t next =
            spans_[q].nearDepth >= spans_[q].farDepth ? static_cast<std::uint32_t>(q) : nextEmpty_[q + 1];
        if (q < stretches_[s].lo && next == nextEmpty_[q]) break;
        nextEmpty_[q] = next;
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
      return static_cast<std::uint32_t>(std::upper_bound(blockerStart_.begin(), blockerStart_.end(), k) -
                                        blockerStart_.begin() - 1);
    };
    for (std::size_t k = 0; k < blockers_.size(); ++k)
      if (blockers_[k].id >= lowest && blockers_[k].id <= highest) {
        ylo = std::min(ylo, holder(k));
        break;
      }
    for (std::size_t k = blockers_.size(); k-- > 0;)
      if (blockers_[k].id >= lowest && blockers_[k].id <= highest) {
        yhi = std::max(yhi, holder(k));
        break;
      }
    patchedStart_.resize(yhi - ylo + 1);
    patchedBlockers_.clear();
    const HeldBack* add = added_.data();
    const HeldBack* const addEnd = add + added_.size();
    const auto keep = [&](std::uint32_t was) {
      for (std::uint32_t k = blockerStart_[was]; k < blockerStart_[was + 1]; ++k) {
        LooseBlocker b = blockers_[k];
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
    const std::uint32_t from = blockerStart_[ylo];
    const std::uint32_t to = blockerStart_[yhi + 1];
    const auto count = static_cast<std::uint32_t>(patchedBlockers_.size());
    if (count != to - from) {
      blockers_.erase(blockers_.begin() + from, blockers_.begin() + to);
      blockers_.insert(blockers_.begin() + from, patchedBlockers_.size(), LooseBlocker{});
      const std::uint32_t shift = count - (to - from);
      for (std::size_t q = yhi + 1; q <= n_; ++q) blockerStart_[q] += shift;
    }
    std::copy(patchedBlockers_.begin(), patchedBlockers_.end(), blockers_.begin() + from);
    for (std::uint32_t q = ylo; q <= yhi; ++q) blockerStart_[q] = from + patchedStart_[q - ylo];
    return true;
  }

  // The id now of the object whose id was then, where its keys did not
  // change: among the objects whose keys did not change the order is kept,
  // so it is the one as many places on among the ids not taken by the
  // changed ones.
  std::uint32_t idNow(std::uint32_t then) const {
    if (then >= n_) return then;
    bool inside = false;
    for (const IdStretch& s : stretches_) inside |= then >= s.lo && then <= s.hi;
    if (!inside) return then;
    std::uint32_t rank = then;
    for (const std::uint32_t o : thenIds_) rank -= o < then ? 1 : 0;
    for (const std::uint32_t m : nowIds_) rank += m <= rank ? 1 : 0;
    return rank;
  }

  std::size_t size() const { return n_; }

  std::size_t blocker(std::size_t i, std::size_t limit, bool relaxed) {
    const std::uint32_t s = at_[i];
    if (walks_[s] != 0) return walk(i, limit, relaxed);
    const DepthSpan subject = spans_[s];
    const std::uint64_t number = numbers_[s];
    std::size_t best = n_;
    // Every position not moved holds the object the far-depth order put
    // there: follow the chain of smaller numbers until the far depths leave
    // i's range. A position whose object moved away is stepped over.
    // An object in its own place starts at the first position after it
    // with a number not larger: the positions between hold larger ones.
    // One moved there starts at the first position after i not moved: the
    // moved ones are looked at below, and far depths in place only fall.
    for (std::size_t r = s == i ? nextAtMost_[i] : nextInPlace(i); r < best;) {
      if (spans_[r].farDepth <= subject.nearDepth) break;
      if (numbers_[r] > number) {
        r = nextAtMost_[r];
      } else if (isMoved(r)) {
        r = nextInPlace(r);
      } else if (r <= limit && !spansOverlap(subject, spans_[r])) {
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
    for (std::uint32_t k = blockerStart_[s]; k < blockerStart_[s + 1]; ++k) {
      const LooseBlocker& b = blockers_[k];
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
  std::size_t quietFrom(std::size_t i) const {
    std::size_t k = i;
    for (; k < n_ && walks_[k] == 0 && blockerStart_[k] == blockerStart_[k + 1]; ++k) {
      const std::size_t r = nextAtMost_[k];
      if (r < n_ && spans_[r].farDepth > spans_[k].nearDepth) {
        if (spansOverlap(spans_[k], spans_[r])) break;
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
  bool settlesAtFront(std::size_t i, std::size_t limit) const {
    const std::uint32_t s = at_[i];
    if (s != limit || walks_[s] != 0 || blockerStart_[s] != blockerStart_[s + 1] ||
        numbers_[at_[limit]] != unnumbered)
      return false;
    for (std::size_t p = i + 1; p < limit;) {
      const std::size_t w = p / 64;
      const std::size_t to = std::min(limit, w * 64 + 64);
      const std::uint64_t bits = (to - p == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << (to - p)) - 1))
                                 << (p % 64);
      if ((moved_[w] & bits) != bits || (movedNumbered_[w] & bits) != 0) return false;
      p = to;
    }
    const std::size_t r = nextAtMost_[s];
    if (r < n_ && spans_[r].farDepth > spans_[s].nearDepth) {
      if (spansOverlap(spans_[s], spans_[r])) return false;
      ++drawsBeforeCalls;
    }
    return true;
  }

  // Swaps the object at the front i with the one at p (past i). The moved
  // bits are kept for p only: every search looks past its own i, and i
  // never goes back, so the bits of i and before are never read again.
  void swap(std::size_t i, std::size_t p) {
    std::swap(at_[i], at_[p]);
    positions_[at_[i]] = static_cast<std::uint32_t>(i);
    positions_[at_[p]] = static_cast<std::uint32_t>(p);
    markMoved(p);
  }

  // The recorded repair whose far-depth order the next start begins from:
  // one for a list as long, one that kept what the walk read where
  // there is one, else the one used last.
  Recorded* baseOfLength() {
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
  // gives, equal keys in the order given. Notes the few objects whose keys
  // changed at all, with their ids then and now, for patchDerived.
  bool orderAsRecorded(const Recorded& last) {
    const std::size_t most = n_ / 16 + 4;
    changed_.clear();
    rekeyed_.clear();
    bool few = true;
    for (std::size_t k = 0; k < n_; ++k) {
      const DepthKey& now = given_[k].key;
      const DepthKey& then = last.keys[k].key;
      if (sameKeys(now, then)) continue;
      if (rekeyed_.size() == patchedAtMost) few = false;
      if (few) rekeyed_.push_back(Rekeyed{static_cast<std::uint32_t>(k), 0, 0, then.drawOrder == 0});
      if (((now.farDepth ^ then.farDepth) | (now.drawOrder ^ then.drawOrder)) == 0) continue;
      if (changed_.size() == most) return false;
      changed_.push_back(FarKey{farKeyOf(now.farDepth, now.drawOrder), static_cast<std::uint32_t>(k)});
    }
    if (!few) rekeyed_.clear();
    patchable_ = few;
    // Sorted by far key, then by place given: the order of a stable sort.
    const auto before = [](const FarKey& a, const FarKey& b) {
      return a.key != b.key ? a.key < b.key : a.index < b.index;
    };
    insertKeys(changed_.data(), changed_.data() + changed_.size(), before);
    isChanged_.assign(n_ / 64 + 1, 0);
    for (const FarKey& c : changed_) isChanged_[c.index / 64] |= std::uint64_t{1} << (c.index % 64);
    for (const Rekeyed& c : rekeyed_) isChanged_[c.input / 64] |= std::uint64_t{1} << (c.input % 64);
    order_.resize(n_);
    const FarKey* const begin = last.order.data();
    const FarKey* from = begin;
    const FarKey* const end = from + n_;
    FarKey* out = order_.data();
    // An object whose keys changed is taken out where it stood unless its
    // far key is the same; either way its ids then and now are noted.
    const auto pass = [&] {
      if ((isChanged_[from->index / 64] >> (from->index % 64) & 1) == 0) {
        *out++ = *from;
        return;
      }
      const DepthKey& now = given_[from->index].key;
      Rekeyed* noted = rekeyedOf(from->index);
      if (noted != nullptr) noted->then = static_cast<std::uint32_t>(from - begin);
      if (from->key != farKeyOf(now.farDepth, now.drawOrder)) return;
      if (noted != nullptr) noted->now = static_cast<std::uint32_t>(out - order_.data());
      *out++ = *from;
    };
    for (const FarKey& c : changed_) {
      // The unchanged objects before c, in their order.
      for (; from != end && before(*from, c); ++from) pass();
      Rekeyed* noted = rekeyedOf(c.index);
      if (noted != nullptr) noted->now = static_cast<std::uint32_t>(out - order_.data());
      *out++ = c;
    }
    for (; from != end; ++from) pass();
    return true;
  }

  Rekeyed* rekeyedOf(std::uint32_t input) {
    for (Rekeyed& c : rekeyed_)
      if (c.input == input) return &c;
    return nullptr;
  }

  // The keys of the object id (its place in the far-depth order).
  const DepthKey& keyAt(std::uint32_t id) const { return given_[order_[id].index].key; }

  std::int32_t stampAt(std::size_t p) const { return stamps_[at_[p]]; }
  void setStamp(std::size_t p, std::int32_t stamp) {
    stamps_[at_[p]] = stamp;
    stamped_.push_back(at_[p]);
  }

  // The objects back in their new order, with their stamps; the place in
  // the list given of the object at each position is kept for record.
  void writeBack(std::vector<MapObjectCore*>& objects) {
    outcome_.resize(n_);
    for (std::size_t p = 0; p < n_; ++p) {
      const std::uint32_t k = order_[at_[p]].index;
      outcome_[p] = k;
      objects[p] = input_[k];
    }
    // Only the objects stamped here are written to.
    for (const std::uint32_t id : stamped_) input_[order_[id].index]->searchStamp = stamps_[id];
  }

 private:
  // A bit per position whose object is not the one the far-depth order
  // put there.
  // The word's smallest number may only be lowered here: an object that
  // leaves it is accounted for at the next look into the word.
  void markMoved(std::size_t p) {
    const std::uint64_t bit = std::uint64_t{1} << (p % 64);
    if (at_[p] != p) {
      moved_[p / 64] |= bit;
      if (numbers_[at_[p]] != unnumbered) {
        movedNumbered_[p / 64] |= bit;
        movedLeast_[p / 64] = std::min(movedLeast_[p / 64], numbers_[at_[p]]);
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
  std::size_t firstMovedOf(std::size_t w, std::uint64_t bits, std::size_t hi, const DepthSpan& subject,
                           std::uint64_t number) const {
    for (; bits != 0; bits &= bits - 1) {
      const std::size_t p = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      if (p > hi) break;
      const std::uint32_t q = at_[p];
      if (numbers_[q] <= number && spansOverlap(subject, spans_[q])) return p;
    }
    return n_;
  }
  // The same over every moved position of word w; every moved object of
  // the word is looked at and the word's smallest number set anew.
  std::size_t firstMovedIn(std::size_t w, std::size_t hi, const DepthSpan& subject, std::uint64_t number) {
    std::size_t found = n_;
    std::uint64_t least = unnumbered;
    for (std::uint64_t bits = movedNumbered_[w]; bits != 0; bits &= bits - 1) {
      const std::size_t p = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      const std::uint32_t q = at_[p];
      least = std::min(least, numbers_[q]);
      if (found == n_ && p <= hi && numbers_[q] <= number && spansOverlap(subject, spans_[q])) found = p;
    }
    movedLeast_[w] = least;
    return found;
  }
  bool isMoved(std::size_t p) const { return (moved_[p / 64] >> (p % 64) & 1) != 0; }
  // The first position after p not moved (at most n_ + 63 past the end).
  std::size_t nextInPlace(std::size_t p) const {
    for (std::size_t w = (p + 1) / 64;; ++w) {
      if (w >= moved_.size()) return w * 64;
      const std::size_t from = w == (p + 1) / 64 ? (p + 1) % 64 : 0;
      const std::uint64_t inPlace = ~moved_[w] >> from;
      if (inPlace != 0) return w * 64 + from + static_cast<std::size_t>(__builtin_ctzll(inPlace));
    }
  }

  // findDepthBlocker's own walk.
  std::size_t walk(std::size_t i, std::size_t limit, bool relaxed) const {
    const DepthKey& subject = keyAt(at_[i]);
    const MayBlock mayBlock(subject, relaxed);
    // Most subjects that walk have no number: their test is shorter.
    if (subject.drawOrder == 0)
      return walkWith(i, limit, relaxed, subject, mayBlock, [&](const Reach& r) { return mayBlock.loose(r); });
    return walkWith(i, limit, relaxed, subject, mayBlock, [&](const Reach& r) { return mayBlock(r); });
  }
  template <typename Test>
  std::size_t walkWith(std::size_t i, std::size_t limit, bool relaxed, const DepthKey& subject,
                       const MayBlock& mayBlock, Test test) const {
    // Up to the limit every overlapping neighbour is asked, past it the
    // walk stops at the first one whose depth range misses.
    std::size_t p = i + 1;
    for (; p < std::min(limit, n_); ++p) {
      const std::uint32_t q = at_[p];
      const Reach& r = reach_[q];
      // One branch for both tests: most neighbours fail one or the other.
      if (!(mayBlock.overlaps(r) & test(r))) continue;
      ++drawsBeforeCalls;
      if (mayBlock.above(r, upright_[q] != 0) || !keyDrawsBefore(subject, keyAt(q), relaxed)) return p;
    }
    // Past the limit every position holds the object the far-depth order
    // put there; the limit itself may hold one swapped in.
    if (p == limit && p < n_) {
      const std::uint32_t q = at_[p];
      const Reach& r = reach_[q];
      if (!mayBlock.overlaps(r)) return n_;
      if (test(r)) {
        ++drawsBeforeCalls;
        if (mayBlock.above(r, upright_[q] != 0) || !keyDrawsBefore(subject, keyAt(q), relaxed)) return p;
      }
      ++p;
    }
    for (; p < n_; ++p) {
      const Reach& r = reach_[p];
      const bool overlaps = mayBlock.overlaps(r);
      // Passed over, with one branch: a relaxed walk passes most.
      if (overlaps & !test(r)) continue;
      if (!overlaps) return n_;
      ++drawsBeforeCalls;
      if (mayBlock.above(r, upright_[p] != 0) ||
          !keyDrawsBefore(subject, keyAt(static_cast<std::uint32_t>(p)), relaxed))
        return p;
    }
    return n_;
  }

  // Whether the walk from i reaches p (whose depth range overlaps i's when
  // it lies before the limit): it stops at the first position from the
  // limit on (from i + 1 once past it) whose depth range misses i's.
  bool beforeStop(std::size_t i, std::size_t limit, std::size_t p) const {
    const DepthSpan subject = spans_[at_[i]];
    std::size_t from = std::max(i + 1, limit);
    if (p < from) return true;
    if (from == limit) {
      if (!spansOverlap(subject, spans_[at_[limit]])) return false;
      if (p == limit) return true;
      from = limit + 1;
    }
    // From here on every object is where the far-depth order put it, none
    // further back than i's: far depths fall from at least p's, which is
    // past i's near depth, and a near depth reaches i's far one only where
    // the range is empty.
    if (!spansOverlap(subject, spans_[p])) return false;
    for (std::size_t q = nextEmpty_[from]; q < p; q = nextEmpty_[q + 1])
      if (spans_[q].nearDepth >= subject.farDepth) return false;
    return true;
  }

  // An object as given: its keys and its stamp.
  struct Given {
    DepthKey key;
    std::int32_t stamp;
  };

  // A stamp the recorded repair left on an object: its place in the list
  // given and the stamp's distance from the repair's first.
  struct RecordedStamp {
    std::uint32_t input;
    std::uint32_t offset;
  };

  // What the walk reads of the objects by id, kept with a repair recorded
  // for the next start from it.
  struct Derived {
    bool valid = false;
    std::vector<std::uint8_t> walks;
    std::vector<std::uint8_t> upright;
    std::vector<Reach> reach;
    std::vector<DepthSpan> spans;
    std::vector<std::uint64_t> numbers;
    std::vector<std::uint32_t> nextAtMost;
    std::vector<std::uint32_t> nextEmpty;
    std::vector<std::uint32_t> blockerStart;
    std::vector<LooseBlocker> blockers;
    std::int64_t widest = 0;
    bool numbersRise = false;
  };

  void swapDerived(Derived& d) {
    walks_.swap(d.walks);
    upright_.swap(d.upright);
    reach_.swap(d.reach);
    spans_.swap(d.spans);
    numbers_.swap(d.numbers);
    nextAtMost_.swap(d.nextAtMost);
    nextEmpty_.swap(d.nextEmpty);
    blockerStart_.swap(d.blockerStart);
    blockers_.swap(d.blockers);
    std::swap(widest_, d.widest);
    std::swap(numbersRise_, d.numbersRise);
  }

  // A repair recorded: the keys it read, their far-depth order, the place
  // in the list given of the object at each position, its stamps, how many
  // it took and when it was last made or used.
  struct Recorded {
    bool valid = false;
    std::vector<Given> keys;
    std::vector<FarKey> order;
    std::vector<std::uint32_t> outcome;
    std::vector<RecordedStamp> stamped;
    std::uint32_t stampsTaken = 0;
    std::uint64_t used = 0;
    std::uint64_t print = 0;
    // What the walk read, by id.
    Derived derived;
  };

  // A fingerprint of one object's keys, worked out from the keys as read
  // (not from the copy just stored, which the processor could not hand on
  // word by word). Two lists with the same fingerprint are still compared
  // key by key: it only has to tell lists apart cheaply.
  static std::uint64_t fingerprintOf(const DepthKey& key) {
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

  bool matches(const Recorded& r) const {
    if (!r.valid || r.keys.size() != n_ || r.print != print_ || ahead_ < r.stampsTaken) return false;
    for (std::size_t k = 0; k < n_; ++k)
      if (!(given_[k].key == r.keys[k].key)) return false;
    return true;
  }

  std::size_t n_ = 0;
  std::vector<Given> given_;
  std::vector<MapObjectCore*> input_;
  // The first stamp a repair of the list read would take, and the nearest
  // distance ahead of it of a stamp given (far ahead when none is).
  std::uint32_t first_ = 0;
  std::uint32_t ahead_ = 0;
  std::vector<std::uint32_t> outcome_;
  std::uint64_t print_ = 0;
  Recorded recorded_[2];
  const Recorded* found_ = nullptr;
  std::uint64_t uses_ = 0;
  std::vector<FarKey> order_;
  // The objects whose far keys differ from the last repair's, and a bit
  // for each of them.
  std::vector<FarKey> changed_;
  std::vector<std::uint64_t> isChanged_;
  // The objects whose keys changed at all (where they are few), and
  // whether they are few enough to patch what the walk reads.
  std::vector<Rekeyed> rekeyed_;
  bool patchable_ = false;
  // The widest depth range among the objects it was built for.
  std::int64_t widest_ = 0;
  // Whether the numbers rise with the ids.
  bool numbersRise_ = false;
  // The patch's scratch: the stretches of ids that shift, the changed
  // objects' ids then and now (rising), next at most as it was, the
  // hold-back lists found anew and those patched.
  std::vector<IdStretch> stretches_;
  std::vector<std::uint32_t> thenIds_;
  std::vector<std::uint32_t> nowIds_;
  std::vector<std::uint32_t> earlier_;
  std::vector<HeldBack> added_;
  std::vector<std::uint32_t> patchedStart_;
  std::vector<LooseBlocker> patchedBlockers_;
  // Whether the object walks when it is examined: it has no number or is
  // not a placement.
  std::vector<std::uint8_t> walks_;
  // Whether the object's box is not inside out in height.
  std::vector<std::uint8_t> upright_;
  std::vector<Reach> reach_;
  std::vector<DepthSpan> spans_;
  std::vector<std::uint64_t> numbers_;
  std::vector<std::uint32_t> at_;
  std::vector<std::uint32_t> positions_;
  std::vector<std::int32_t> stamps_;
  std::vector<std::uint32_t> stamped_;
  std::vector<std::uint32_t> nextAtMost_;
  std::vector<std::uint32_t> rising_;
  std::vector<std::uint32_t> nextEmpty_;
  std::vector<std::uint64_t> moved_;
  // The moved positions that hold a numbered object: only those can hold
  // back a numbered placement by their number.
  std::vector<std::uint64_t> movedNumbered_;
  // A bound on the smallest number among each word's moved objects.
  std::vector<std::uint64_t> movedLeast_;
  std::vector<std::uint32_t> loose_;
  std::vector<LooseKey> looseKeys_;
  // The loose objects by columns of screen, where each column starts, and
  // the first of each a placement may still meet.
  std::vector<LooseKey> byColumn_;
  std::vector<std::uint32_t> columnStart_;
  std::vector<std::uint32_t> columnFirst_;
  std::vector<std::uint32_t> blockerStart_;
  std::vector<LooseBlocker> blockers_;
};

}  // namespace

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
