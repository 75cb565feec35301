#pragma once
// The repair of the far-depth order that depthSort runs: the setup of
// what its walk reads of each object (depth_repair.cpp), and its passes
// over the list, reading the objects, the walk that finds what holds back
// the object at each position, writing back and recording (depth_order.cpp,
// inlined into the loop that calls them).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/map/depth_keys.h"
#include "engine/map/far_depth_order.h"
#include "engine/map/map_object.h"

namespace depth_order_detail {

constexpr std::uint64_t unnumbered = std::uint64_t{1} << 32;

// A slot of the walking objects' hold-back lists no object owns.
constexpr std::uint32_t unowned = ~0u;

// What holds back a walking object (an entity, a placement without a
// number), by id: the objects without a number that do in the strict form,
// and the objects that do in the relaxed form. Each is found the first
// time the object walks in that form with rows kept from an earlier
// repair, and kept with them from then on.
struct WalkerLists {
  std::uint32_t owner = unowned;
  bool strictListed = false;
  bool relaxedListed = false;
  std::vector<std::uint32_t> strictLoose;
  std::vector<std::uint32_t> relaxed;
};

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

// Ids from `from` up to `to`, not included.
struct IdRange {
  std::size_t from;
  std::size_t to;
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
// before each comparison. Where the rows came from an earlier repair,
// they look for the objects without a number by the list of those that
// hold them back, and in the relaxed form look only at the objects that
// hold them back in that form (the lists: depth_walker_lists.cpp).
class DepthRepair {
  // A repair recorded, for a list that comes again (below).
  struct Recorded;

 public:
  [[gnu::always_inline]] bool read(const std::vector<MapObjectCore*>& objects);

  [[gnu::always_inline]] void replay(std::vector<MapObjectCore*>& objects) const;

  [[gnu::always_inline]] void record(std::int32_t first, std::uint32_t taken);

  void start();

  void buildDerived();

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
    return DerivedRows{rows_.walks.data(), rows_.upright.data(), rows_.reach.data(), rows_.spans.data(),
                       rows_.numbers.data()};
  }

  static void fillRow(const DerivedRows& rows, std::size_t id, const DepthKey& key) {
    rows.walks[id] = key.drawOrder == 0 || !key.placed ? 1 : 0;
    rows.upright[id] = key.box.y0 <= key.box.y1 ? 1 : 0;
    rows.reach[id] = reachOf(key);
    rows.spans[id] = DepthSpan{key.farDepth, key.nearDepth};
    rows.numbers[id] = key.drawOrder != 0 ? static_cast<std::uint32_t>(key.drawOrder) : unnumbered;
  }

  void fillDerived(std::size_t id, const DepthKey& key) { fillRow(derivedRows(), id, key); }

  std::size_t firstWithin(std::int64_t depth) const;
  IdRange idsMeeting(std::int32_t farDepth, std::int32_t nearDepth) const;

  void holdBacksOf(std::uint32_t id, const DepthKey& loose, std::vector<HeldBack>& out) const;

  bool patchDerived(const Recorded& base);

  std::uint32_t idNow(std::uint32_t then) const;

  std::size_t size() const { return n_; }

  [[gnu::always_inline]] std::size_t blocker(std::size_t i, std::size_t limit, bool relaxed);

  std::size_t quietFrom(std::size_t i) const;

  [[gnu::always_inline]] bool settlesAtFront(std::size_t i, std::size_t limit) const;

  void swap(std::size_t i, std::size_t p);

  Recorded* baseOfLength();

  [[gnu::always_inline]] bool orderAsRecorded(const Recorded& last);

  Rekeyed* rekeyedOf(std::uint32_t input);

  // The keys of the object id (its place in the far-depth order).
  const DepthKey& keyAt(std::uint32_t id) const { return given_[order_[id].index].key; }

  std::int32_t stampAt(std::size_t p) const { return stamps_[at_[p]]; }
  // Each object stamped is noted once, without a branch: an entity that
  // sinks past the floors is stamped at every step, and only its last
  // stamp is written back.
  void setStamp(std::size_t p, std::int32_t stamp) {
    const std::uint32_t id = at_[p];
    stamps_[id] = stamp;
    std::uint64_t& word = isStamped_[id / 64];
    const std::uint64_t bit = std::uint64_t{1} << (id % 64);
    stamped_[stampedCount_] = id;
    stampedCount_ += (word & bit) == 0 ? 1 : 0;
    word |= bit;
  }

  [[gnu::always_inline]] void writeBack(std::vector<MapObjectCore*>& objects);

 private:
  void markMoved(std::size_t p);
  std::size_t firstMovedOf(std::size_t w, std::uint64_t bits, std::size_t hi, const DepthSpan& subject,
                           std::uint64_t number) const;
  std::size_t firstMovedIn(std::size_t w, std::size_t hi, const DepthSpan& subject, std::uint64_t number);
  bool isMoved(std::size_t p) const { return (moved_[p / 64] >> (p % 64) & 1) != 0; }
  std::size_t nextInPlace(std::size_t p) const;

  [[gnu::always_inline]] std::size_t walk(std::size_t i, std::size_t limit, bool relaxed) const;
  std::size_t nearestAfter(const std::vector<std::uint32_t>& ids, std::size_t i, std::size_t bound) const;
  [[gnu::always_inline]] std::size_t relaxedWalk(std::size_t i, std::size_t limit);
  [[gnu::always_inline]] std::size_t strictWalk(std::size_t i, std::size_t limit);
  template <typename Test>
  [[gnu::always_inline]] std::size_t strictWalkWith(std::size_t i, std::size_t limit,
                                                    const WalkerLists& lists, const DepthKey& subject,
                                                    const MayBlock& mayBlock, Test test);
  template <typename Test>
  [[gnu::always_inline]] std::size_t walkWith(std::size_t from, std::size_t limit, bool relaxed,
                                              const DepthKey& subject, const MayBlock& mayBlock,
                                              Test test) const;
  WalkerLists& listsOf(std::uint32_t s) {
    const std::uint32_t slot = rows_.walkerSlot[s];
    return slot != 0 ? rows_.walkerLists[slot - 1] : newWalkerLists(s);
  }
  WalkerLists& newWalkerLists(std::uint32_t s);
  void findStrictLooseHoldBacks(std::uint32_t s, WalkerLists& lists);
  void findRelaxedHoldBacks(std::uint32_t s, WalkerLists& lists);
  static bool holdsBackRelaxed(const DepthKey& subject, const MayBlock& mayBlock, const Reach& reach,
                               const DepthKey& other);
  static bool holdsBackStrict(const DepthKey& subject, const MayBlock& mayBlock, const Reach& reach,
                              bool upright, const DepthKey& other);
  void forgetWalkerHoldBacks();
  void dropWalkerHoldBacks(std::uint32_t id);
  void patchWalkerHoldBacks();

  bool beforeStop(std::size_t i, std::size_t limit, std::size_t p) const;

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

  // What the walk reads of the objects by id: the repair's own rows, and
  // those kept with a repair recorded for the next start from it (swapped
  // in and out whole).
  struct Derived {
    // Whether a recorded repair's rows are good for a start from it.
    bool valid = false;
    // Whether the object walks when it is examined: it has no number or is
    // not a placement.
    std::vector<std::uint8_t> walks;
    // Whether the object's box is not inside out in height.
    std::vector<std::uint8_t> upright;
    std::vector<Reach> reach;
    std::vector<DepthSpan> spans;
    std::vector<std::uint64_t> numbers;
    std::vector<std::uint32_t> nextAtMost;
    std::vector<std::uint32_t> nextEmpty;
    std::vector<std::uint32_t> blockerStart;
    std::vector<LooseBlocker> blockers;
    // The walking objects' hold-back lists: by id, 1 + the slot of its
    // lists (0 before it first walks); the slots, and those free.
    std::vector<std::uint32_t> walkerSlot;
    std::vector<WalkerLists> walkerLists;
    std::size_t walkerSlotsUsed = 0;
    std::vector<std::uint32_t> walkerFree;
    // A bit per id whose object has no number.
    std::vector<std::uint64_t> looseBits;
    // The widest depth range among the objects it was built for.
    std::int64_t widest = 0;
    // Whether the numbers rise with the ids.
    bool numbersRise = false;
  };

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

  static std::uint64_t fingerprintOf(const DepthKey& key);

  bool matches(const Recorded& r) const;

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
  // The objects whose far keys differ from the last repair's, and their
  // ids then.
  std::vector<FarKey> changed_;
  std::vector<std::uint32_t> gone_;
  // The objects whose keys changed at all (where they are few), and
  // whether they are few enough to patch what the walk reads.
  std::vector<Rekeyed> rekeyed_;
  bool patchable_ = false;
  // Whether what the walk reads came from an earlier repair (patched or
  // as it was) rather than built anew.
  bool rowsKept_ = false;
  // What the walk reads of the objects by id.
  Derived rows_;
  // The patch's scratch: the stretches of ids that shift, the changed
  // objects' ids then and now (rising), next at most as it was, the
  // hold-back lists found anew and those patched.
  std::vector<IdStretch> stretches_;
  std::vector<std::uint32_t> thenIds_;
  std::vector<std::uint32_t> nowIds_;
  std::vector<std::uint32_t> earlier_;
  std::vector<std::uint32_t> earlierSlots_;
  std::vector<HeldBack> added_;
  std::vector<std::uint32_t> patchedStart_;
  std::vector<LooseBlocker> patchedBlockers_;
  std::vector<std::uint32_t> at_;
  std::vector<std::uint32_t> positions_;
  std::vector<std::int32_t> stamps_;
  // The objects stamped, each once (the first stampedCount_), and a bit
  // for each of them.
  std::vector<std::uint32_t> stamped_;
  std::size_t stampedCount_ = 0;
  std::vector<std::uint64_t> isStamped_;
  std::vector<std::uint32_t> rising_;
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
};

}  // namespace depth_order_detail
