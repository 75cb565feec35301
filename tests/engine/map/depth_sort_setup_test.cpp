// What the depth order reads before it repairs anything: the far-depth
// order of a view's list (through the map's numbers where they agree with
// the far depths, by merging runs where they do not), and the recognition
// of a list sorted before (every key compared, and no stamp on an object
// that the repair would take as its own).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/map/depth_order.h"
#include "engine/map/map_object.h"
#include "engine/map/map_search.h"
#include "tests/engine/map/depth_walk_reference.h"

namespace {

// The engine's generator: every run builds the same lists.
struct SetupRandom {
  std::uint32_t x;
  std::int32_t next(std::int32_t n) {
    x = x * 214013u + 2531011u;
    return static_cast<std::int32_t>((x >> 16) & 0x7fff) % n;
  }
};

bool setupFurther(const MapObjectCore* a, const MapObjectCore* b) { return furtherByFarKey(*a, *b); }

// Floors on a side × side square of 4 × 4 cells and on most cells a crate
// or a wall piece, numbered in far-depth order as a map stores them; then
// `entities` entities standing on the floors, every fifth in the very box
// of the one before (the same keys).
std::vector<MapObjectCore> setupScene(SetupRandom& rng, std::int32_t side, std::int32_t entities) {
  std::vector<MapObjectCore> objects;
  for (std::int32_t x = 0; x < side * 4; x += 4)
    for (std::int32_t z = 0; z < side * 4; z += 4) {
      MapObjectCore floor;
      floor.box = MapBox{x, 0, z, x + 4, 1, z + 4};
      floor.screenExtents = Rect(-32, -16, 32, 16);
      objects.push_back(floor);
      const std::int32_t kind = rng.next(4);
      if (kind == 3) continue;
      MapObjectCore thing;
      thing.box = kind == 0 ? MapBox{x, 1, z, x + 4, 5, z + 4} : MapBox{x, 1, z, x + 4, 13, z + 1};
      thing.screenExtents = Rect(-32, kind == 0 ? -32 : -96, 32, 16);
      objects.push_back(thing);
    }
  for (MapObjectCore& o : objects) {
    o.mapFlags = MapObjectCore::placedBit;
    o.tileIndex = static_cast<std::uint16_t>(rng.next(4));
    o.updateScreenRect();
  }
  std::vector<MapObjectCore*> numbered;
  for (MapObjectCore& o : objects) numbered.push_back(&o);
  std::stable_sort(numbered.begin(), numbered.end(), setupFurther);
  for (std::size_t k = 0; k < numbered.size(); ++k) numbered[k]->drawOrder = static_cast<std::int32_t>(k + 1);
  for (std::int32_t k = 0; k < entities; ++k) {
    MapObjectCore e;
    if (k % 5 == 4) {
      e = objects.back();
    } else {
      const std::int32_t x = rng.next(side * 4 - 2), z = rng.next(side * 4 - 2);
      e.box = MapBox{x, 1, z, x + 2, 9, z + 2};
      e.screenExtents = Rect(-16, -56, 16, 4);
      e.updateScreenRect();
    }
    objects.push_back(e);
  }
  return objects;
}

// The list as the view gathers it: the placements region by region, each
// region by far depth alone (equal far depths in any order of numbers),
// then the entities as they stand.
std::vector<MapObjectCore*> setupGathered(std::vector<MapObjectCore>& objects, SetupRandom& rng) {
  std::vector<MapObjectCore*> regions[4];
  std::vector<MapObjectCore*> entities;
  for (MapObjectCore& o : objects) {
    if (!o.isPlaced()) {
      entities.push_back(&o);
      continue;
    }
    regions[(o.box.x0 / 16) % 2 * 2 + (o.box.z0 / 16) % 2].push_back(&o);
  }
  std::vector<MapObjectCore*> list;
  for (std::vector<MapObjectCore*>& region : regions) {
    std::stable_sort(region.begin(), region.end(), [](const MapObjectCore* a, const MapObjectCore* b) {
      return a->screenBox.farDepth > b->screenBox.farDepth;
    });
    for (std::size_t k = region.size(); k > 1; --k) {
      const std::size_t j = static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(k)));
      if (region[j]->screenBox.farDepth == region[k - 1]->screenBox.farDepth)
        std::swap(region[j], region[k - 1]);
    }
    list.insert(list.end(), region.begin(), region.end());
  }
  list.insert(list.end(), entities.begin(), entities.end());
  return list;
}

TEST(SortByFarKey, AViewsListIsInFarDepthOrderWhateverItsNumbers) {
  // The map's numbers as stored, then numbers that cannot give the order:
  // one pair against the far depths, one repeated, spread far apart; then
  // numbers below 0 (large, unsigned) and no numbers at all.
  struct Case {
    const char* name;
    std::function<void(std::vector<MapObjectCore*>& placements, SetupRandom& rng)> renumber;
  };
  const Case cases[] = {
      {"as stored", [](std::vector<MapObjectCore*>&, SetupRandom&) {}},
      {"two against the far depths",
       [](std::vector<MapObjectCore*>& p, SetupRandom& rng) {
         MapObjectCore* a = p[static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(p.size())))];
         for (MapObjectCore* b : p)
           if (b->screenBox.farDepth != a->screenBox.farDepth) {
             std::swap(a->drawOrder, b->drawOrder);
             return;
           }
       }},
      {"one repeated",
       [](std::vector<MapObjectCore*>& p, SetupRandom& rng) {
         p[static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(p.size())))]->drawOrder =
             p[static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(p.size())))]->drawOrder;
       }},
      {"far apart",
       [](std::vector<MapObjectCore*>& p, SetupRandom&) {
         for (MapObjectCore* o : p) o->drawOrder *= 100;
       }},
      {"below 0",
       [](std::vector<MapObjectCore*>& p, SetupRandom&) {
         for (MapObjectCore* o : p) o->drawOrder -= static_cast<std::int32_t>(p.size()) + 1;
       }},
      {"none",
       [](std::vector<MapObjectCore*>& p, SetupRandom&) {
         for (MapObjectCore* o : p) o->drawOrder = 0;
       }},
  };
  SetupRandom rng{77};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int trial = 0; trial < 30; ++trial) {
      SCOPED_TRACE(trial);
      std::vector<MapObjectCore> objects = setupScene(rng, 4 + rng.next(12), rng.next(40));
      std::vector<MapObjectCore*> placements;
      for (MapObjectCore& o : objects)
        if (o.isPlaced()) placements.push_back(&o);
      c.renumber(placements, rng);
      std::vector<MapObjectCore*> list = setupGathered(objects, rng);
      std::vector<MapObjectCore*> expected = list;
      std::stable_sort(expected.begin(), expected.end(), setupFurther);
      sortByFarKey(list);
      ASSERT_EQ(list, expected);
    }
  }
}

// depthSort against the walk from the same stamps.
void expectTheWalk(std::vector<MapObjectCore>& objects, const std::vector<MapObjectCore*>& list,
                   const std::vector<std::int32_t>& offsets, bool compared) {
  depth_walk::expectTheWalksOutcome(objects, list, offsets, compared);
}

TEST(DepthSort, AListSortedAgainIsKnownOnlyWithEveryKeyTheSame) {
  // A list sorted again takes the last repair without a comparison; one
  // in which any single key of one object changed (by one, however little
  // it matters) is repaired anew, and gives the walk's order and stamps.
  struct Change {
    const char* name;
    void (*apply)(MapObjectCore&);
  };
  const Change changes[] = {
      {"nothing", [](MapObjectCore&) {}},
      {"far depth", [](MapObjectCore& o) { ++o.screenBox.farDepth; }},
      {"near depth", [](MapObjectCore& o) { --o.screenBox.nearDepth; }},
      {"left", [](MapObjectCore& o) { --o.screenBox.left; }},
      {"top", [](MapObjectCore& o) { --o.screenBox.top; }},
      {"right", [](MapObjectCore& o) { ++o.screenBox.right; }},
      {"bottom", [](MapObjectCore& o) { ++o.screenBox.bottom; }},
      {"x0", [](MapObjectCore& o) { --o.box.x0; }},
      {"y0", [](MapObjectCore& o) { --o.box.y0; }},
      {"z0", [](MapObjectCore& o) { --o.box.z0; }},
      {"x1", [](MapObjectCore& o) { ++o.box.x1; }},
      {"y1", [](MapObjectCore& o) { ++o.box.y1; }},
      {"z1", [](MapObjectCore& o) { ++o.box.z1; }},
      {"number", [](MapObjectCore& o) { o.drawOrder = o.drawOrder == 0 ? 1 : 0; }},
      {"tile", [](MapObjectCore& o) { ++o.tileIndex; }},
      {"placed", [](MapObjectCore& o) { o.mapFlags ^= MapObjectCore::placedBit; }},
      {"overlay", [](MapObjectCore& o) { o.mapFlags ^= MapObjectCore::overlayBit; }},
  };
  SetupRandom rng{123};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    for (int trial = 0; trial < 12; ++trial) {
      SCOPED_TRACE(trial);
      std::vector<MapObjectCore> objects = setupScene(rng, 3 + rng.next(6), 2 + rng.next(12));
      const std::vector<MapObjectCore*> list = setupGathered(objects, rng);
      const std::vector<std::int32_t> behind(objects.size(), -7);
      depth_walk::stampedRun(objects, list, behind, depth_walk::sortedByDepthSort);
      // An entity or a placement, in the middle of the crowd.
      c.apply(objects[static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(objects.size())))]);
      expectTheWalk(objects, list, behind, c.apply != changes[0].apply);
    }
  }
}

TEST(DepthSort, AListWithAFewFarKeysChangedGivesTheWalksOrder) {
  // The last repair's far-depth order serves a list as long whose far keys
  // changed at a few objects: each takes the far depth and number of
  // another (equal keys, to be kept in the order given) or a new far
  // depth; up to more than the few it is meant for.
  SetupRandom rng{31};
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<MapObjectCore> objects = setupScene(rng, 3 + rng.next(8), 2 + rng.next(20));
    const std::vector<MapObjectCore*> list = setupGathered(objects, rng);
    const std::vector<std::int32_t> behind(objects.size(), -7);
    depth_walk::stampedRun(objects, list, behind, depth_walk::sortedByDepthSort);
    const auto count = static_cast<std::int32_t>(objects.size());
    for (std::int32_t k = 1 + rng.next(count / 12 + 4); k > 0; --k) {
      MapObjectCore& o = objects[static_cast<std::size_t>(rng.next(count))];
      const MapObjectCore& other = objects[static_cast<std::size_t>(rng.next(count))];
      if (rng.next(2) == 0) {
        o.screenBox.farDepth = other.screenBox.farDepth;
        o.drawOrder = other.drawOrder;
      } else {
        o.screenBox.farDepth += rng.next(200) - 100;
      }
    }
    expectTheWalk(objects, list, behind, true);
  }
}

TEST(DepthSort, AListSortedAgainIsRepairedAnewWhenAnObjectHoldsAStampTheRepairTakes) {
  // The repair recorded took `taken` stamps from the counter on; given an
  // object whose stamp lies among those it would take again, the repair
  // runs anew (the object meets its own stamp); one just past them does
  // not matter.
  SetupRandom rng{9};
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<MapObjectCore> objects = setupScene(rng, 3 + rng.next(6), 2 + rng.next(12));
    const std::vector<MapObjectCore*> list = setupGathered(objects, rng);
    const std::vector<std::int32_t> behind(objects.size(), -7);
    const std::uint32_t taken =
        depth_walk::stampedRun(objects, list, behind, depth_walk::sortedByDepthSort).taken;
    const std::size_t holder = static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(objects.size())));
    for (const std::uint32_t ahead : {1u, taken / 2 + 1, taken, taken + 1}) {
      SCOPED_TRACE(ahead);
      std::vector<std::int32_t> offsets = behind;
      offsets[holder] = static_cast<std::int32_t>(ahead);
      expectTheWalk(objects, list, offsets, ahead <= taken);
      // Recorded again from stamps all behind, for the next.
      depth_walk::stampedRun(objects, list, behind, depth_walk::sortedByDepthSort);
    }
  }
}

TEST(DepthSort, AViewOfThousandsSortedThenChangedGivesTheWalksOrder) {
  // A view as large as a full screen: thousands of placements, hundreds
  // of entities spread over the floors and a dense crowd in the middle
  // (more loose objects than screen columns to file them in, long sinks
  // through the floors and cycles among twins), sorted once, then with
  // two entities given in the other order, then with an entity stepped.
  SetupRandom rng{2718};
  for (int trial = 0; trial < 2; ++trial) {
    SCOPED_TRACE(trial);
    const std::int32_t side = 36 + rng.next(8);
    std::vector<MapObjectCore> objects = setupScene(rng, side, 200 + rng.next(100));
    const std::int32_t middle = side * 2;
    for (std::int32_t k = 0; k < 120; ++k) {
      MapObjectCore e;
      const std::int32_t x = middle + rng.next(12), z = middle + rng.next(12);
      e.box = MapBox{x, 1, z, x + 1 + rng.next(2), 8 + rng.next(3), z + 1 + rng.next(2)};
      e.screenExtents = Rect(-12 - rng.next(6), -52 - rng.next(8), 12 + rng.next(6), 4);
      e.updateScreenRect();
      objects.push_back(e);
    }
    std::vector<MapObjectCore*> list = setupGathered(objects, rng);
    const std::vector<std::int32_t> behind(objects.size(), -7);
    expectTheWalk(objects, list, behind, true);
    std::swap(list[list.size() - 1], list[list.size() - 2]);
    expectTheWalk(objects, list, behind, true);
    MapObjectCore& stepped = objects.back();
    ++stepped.box.x0;
    ++stepped.box.x1;
    stepped.updateScreenRect();
    expectTheWalk(objects, list, behind, true);
  }
}

TEST(DepthSort, AViewsListsChangingFromFrameToFrameGiveTheWalksOrder) {
  // Lists sorted one after the other as a view sorts them while its
  // entities move: entities step (a few at once, some through the floors,
  // to an empty depth range or growing tall), trade places in the list, leave it and
  // come back, are replaced by others, gain or lose a number, stand on
  // the very spot of another; placements carry numbers against their far
  // depths now and then; a second, shorter list is sorted in between;
  // some objects carry stamps the repair takes.
  SetupRandom rng{4242};
  for (int trial = 0; trial < 24; ++trial) {
    SCOPED_TRACE(trial);
    const std::int32_t side = 4 + rng.next(10);
    std::vector<MapObjectCore> objects = setupScene(rng, side, 4 + rng.next(24));
    std::vector<MapObjectCore*> placements;
    for (MapObjectCore& o : objects)
      if (o.isPlaced()) placements.push_back(&o);
    for (std::int32_t k = rng.next(3); k > 0; --k)
      std::swap(placements[static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(placements.size())))]
                    ->drawOrder,
                placements[static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(placements.size())))]
                    ->drawOrder);
    const std::size_t spares = 6;
    for (std::size_t k = 0; k < spares; ++k) objects.push_back(objects.back());
    std::vector<MapObjectCore*> list = setupGathered(objects, rng);
    list.resize(list.size() - spares);
    std::vector<MapObjectCore*> entities;
    for (MapObjectCore* o : list)
      if (!o->isPlaced()) entities.push_back(o);
    std::vector<MapObjectCore*> others(list.end() - 3, list.end());
    const auto pick = [&](const std::vector<MapObjectCore*>& from) {
      return from[static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(from.size())))];
    };
    const auto listed = [&](std::vector<MapObjectCore*>& in) -> MapObjectCore*& {
      for (;;) {
        MapObjectCore*& o = in[static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(in.size())))];
        if (!o->isPlaced()) return o;
      }
    };
    std::vector<std::int32_t> offsets(objects.size(), -7);
    std::size_t spare = objects.size() - spares;
    for (int frame = 0; frame < 40; ++frame) {
      SCOPED_TRACE(frame);
      const std::int32_t change = rng.next(10);
      std::fill(offsets.begin(), offsets.end(), -7);
      if (change <= 3) {
        for (std::int32_t k = 1 + rng.next(change == 3 ? 5 : 2); k > 0; --k) {
          MapObjectCore& e = *pick(entities);
          const std::int32_t dx = rng.next(5) - 2, dy = rng.next(4) == 0 ? -1 - rng.next(3) : rng.next(2),
                             dz = rng.next(5) - 2;
          // Now and then one grows taller than anything listed: its depth
          // range is wider than any the last sort met.
          const std::int32_t grows = rng.next(8) == 0 ? 40 : 0;
          e.box = MapBox{e.box.x0 + dx, std::max(e.box.y0 + dy, -3),         e.box.z0 + dz,
                         e.box.x1 + dx, std::max(e.box.y1 + dy, -1) + grows, e.box.z1 + dz};
          if (grows != 0) e.screenExtents.top -= 4 * grows;
          e.updateScreenRect();
          // An empty or inside-out depth range: the walk stops at one
          // that lies nearer than the object it walks for.
          if (rng.next(4) == 0) e.screenBox.nearDepth = e.screenBox.farDepth + rng.next(3) * rng.next(100);
        }
      } else if (change == 4) {
        std::swap(listed(list), listed(list));
      } else if (change == 5) {
        // Another entity in the place of one listed, on a spot of its own
        // or the very spot of one listed.
        MapObjectCore& fresh = objects[spare];
        spare = spare + 1 == objects.size() ? objects.size() - spares : spare + 1;
        MapObjectCore*& out = listed(list);
        if (rng.next(2) == 0) {
          fresh = *pick(entities);
        } else {
          fresh = *out;
          fresh.box.x0 += 1;
          fresh.box.x1 += 1;
          fresh.updateScreenRect();
        }
        std::replace(entities.begin(), entities.end(), out, &fresh);
        out = &fresh;
      } else if (change == 6) {
        MapObjectCore& e = *pick(entities);
        e.drawOrder = e.drawOrder == 0 ? 1 + rng.next(static_cast<std::int32_t>(placements.size())) : 0;
      } else if (change == 7) {
        // One entity leaves the list and comes back at its end.
        MapObjectCore*& out = listed(list);
        MapObjectCore* const away = out;
        list.erase(list.begin() + (&out - list.data()));
        ASSERT_NO_FATAL_FAILURE(depth_walk::expectTheWalksOutcome(objects, list, offsets));
        list.push_back(away);
      } else if (change == 8) {
        for (std::int32_t k = 1 + rng.next(3); k > 0; --k)
          offsets[static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(objects.size())))] =
              rng.next(40);
      } else {
        // The other list of the view.
        for (MapObjectCore* o : others) {
          ++o->box.z0;
          ++o->box.z1;
          o->updateScreenRect();
        }
        ASSERT_NO_FATAL_FAILURE(depth_walk::expectTheWalksOutcome(objects, others, offsets));
      }
      ASSERT_NO_FATAL_FAILURE(depth_walk::expectTheWalksOutcome(objects, list, offsets));
    }
  }
}

}  // namespace
