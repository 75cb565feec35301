// depthSort against a model of the full depth ordering written from its
// rules alone (drawsBefore rule by rule, the blocker scan, the repair loop
// with its stamps), over many random scenes sorted frame after frame the
// way the view sorts them: the same list again, an entity stepping, a list
// losing objects at its front, a few entries given in another order, a
// short pick list in between, and stamps on the objects that the sort may
// take as its own. Order, every object's stamp and the stamps taken must be
// the model's exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/map/depth_order.h"
#include "engine/map/map_object.h"
#include "engine/map/map_search.h"
#include "tests/engine/map/depth_scenes.h"

namespace {

struct ModelRandom {
  std::uint32_t x;
  std::int32_t next(std::int32_t n) {
    x = x * 1103515245u + 12345u;
    return static_cast<std::int32_t>((x >> 16) & 0x7fff) % n;
  }
  bool oneIn(std::int32_t n) { return next(n) == 0; }
};

bool modelDrawsBefore(const MapObjectCore& a, const MapObjectCore& b, bool relaxed) {
  if (a.drawOrder != 0 && b.drawOrder != 0)
    return static_cast<std::uint32_t>(a.drawOrder) < static_cast<std::uint32_t>(b.drawOrder);
  const MapBox& p = a.box;
  const MapBox& q = b.box;
  if (!relaxed) {
    if (p.y1 <= q.y0 && !b.isPlaced()) return true;
    if (p.y0 >= q.y1 && !a.isPlaced()) return false;
  }
  const ScreenBox& s = a.screenBox;
  const ScreenBox& t = b.screenBox;
  if (s.right <= t.left || s.left >= t.right || s.bottom <= t.top || s.top >= t.bottom) return true;
  if (p.x0 >= q.x1 || p.y1 <= q.y0 || p.z0 >= q.z1) return true;
  if (q.x0 >= p.x1 || q.y1 <= p.y0 || q.z0 >= p.z1) return false;
  if (relaxed) return true;
  if (p.y1 != q.y1) return p.y1 < q.y1;
  if (s.nearDepth != t.nearDepth) return s.nearDepth > t.nearDepth;
  if (a.isPlaced() != b.isPlaced()) return a.isPlaced();
  const bool aOverlay = (a.mapFlags & MapObjectCore::overlayBit) != 0;
  const bool bOverlay = (b.mapFlags & MapObjectCore::overlayBit) != 0;
  if (aOverlay != bOverlay) return bOverlay;
  return a.tileIndex < b.tileIndex;
}

std::size_t modelBlocker(const std::vector<MapObjectCore*>& v, std::size_t i, std::size_t limit,
                         bool relaxed) {
  const std::size_t end = v.size();
  if (i == end) return end;
  bool passedLimit = i >= limit;
  const ScreenBox& s = v[i]->screenBox;
  for (std::size_t p = i + 1; p < end; ++p) {
    if (p == limit) passedLimit = true;
    const ScreenBox& t = v[p]->screenBox;
    if (s.farDepth > t.nearDepth && s.nearDepth < t.farDepth) {
      if (!modelDrawsBefore(*v[i], *v[p], relaxed)) return p;
    } else if (passedLimit) {
      return end;
    }
  }
  return end;
}

// The whole ordering, with its own stamp counter (counter is the last
// stamp taken, as the shared one).
void modelDepthSort(std::vector<MapObjectCore*>& v, std::uint32_t& counter) {
  std::stable_sort(v.begin(), v.end(), [](const MapObjectCore* a, const MapObjectCore* b) {
    if (a->screenBox.farDepth != b->screenBox.farDepth) return a->screenBox.farDepth > b->screenBox.farDepth;
    return static_cast<std::uint32_t>(a->drawOrder) < static_cast<std::uint32_t>(b->drawOrder);
  });
  const std::size_t end = v.size();
  std::int32_t stamp = static_cast<std::int32_t>(++counter);
  std::size_t i = 0, limit = 0;
  bool relaxed = false;
  while (i != end) {
    const std::size_t p = modelBlocker(v, i, limit, relaxed);
    if (p == end) {
      stamp = static_cast<std::int32_t>(++counter);
      ++i;
      relaxed = false;
      continue;
    }
    limit = std::max(limit, p);
    v[i]->searchStamp = stamp;
    std::swap(v[i], v[p]);
    if (v[i]->searchStamp != stamp) continue;
    stamp = static_cast<std::int32_t>(++counter);
    if (relaxed) ++i;
    relaxed = !relaxed;
  }
}

MapObjectCore entityAt(std::int32_t x, std::int32_t y, std::int32_t z, ModelRandom& rng) {
  MapObjectCore e;
  e.box = MapBox{x, y, z, x + 1 + rng.next(2), y + 6 + rng.next(4), z + 1 + rng.next(2)};
  if (rng.oneIn(15)) e.box.y1 = e.box.y0;
  if (rng.oneIn(15)) std::swap(e.box.y0, e.box.y1);
  e.screenExtents = Rect(-12 - rng.next(8), -48 - rng.next(16), 12 + rng.next(8), 4);
  e.mapFlags = static_cast<std::uint8_t>(rng.oneIn(8) ? MapObjectCore::overlayBit : 0);
  e.tileIndex = static_cast<std::uint16_t>(rng.next(3));
  e.updateScreenRect();
  return e;
}

// A map's floors and the things on them, numbered in far-depth order (a
// few without a number, a few sharing one, a few below 0), and crowds of
// entities standing on them (some twins: the same box, a cycle), some
// numbered, some placed without a number.
std::vector<MapObjectCore> mapScene(ModelRandom& rng) {
  const std::int32_t side = 3 + rng.next(12);
  const std::int32_t tall = 4 + rng.next(20);
  std::vector<MapObjectCore> objects = depth_scenes::placementSquare(rng, side, tall, 30);
  std::vector<MapObjectCore*> numbered = depth_scenes::byFarDepth(objects);
  const bool odd = rng.oneIn(3);
  for (std::size_t k = 0; k < numbered.size(); ++k) {
    std::int32_t number = static_cast<std::int32_t>(k + 1);
    if (odd && rng.oneIn(10)) number = 0;
    if (odd && rng.oneIn(40)) number = rng.oneIn(2) ? -1 - rng.next(3) : 1 + rng.next(5);
    numbered[k]->drawOrder = number;
  }
  const std::size_t placements = objects.size();
  for (std::int32_t c = 1 + rng.next(10); c > 0; --c) {
    const std::int32_t x = rng.next(side * 4 - 2), z = rng.next(side * 4 - 2);
    const std::int32_t y = rng.oneIn(5) ? 5 : 1;
    const bool twins = rng.oneIn(3);
    for (std::int32_t k = 1 + rng.next(6); k > 0; --k) {
      objects.push_back(twins && k % 2 == 0 ? objects.back()
                                            : entityAt(x + rng.next(3), y, z + rng.next(3), rng));
      MapObjectCore& e = objects.back();
      if (rng.oneIn(15)) e.drawOrder = 1 + rng.next(static_cast<std::int32_t>(placements));
      if (rng.oneIn(20)) e.mapFlags |= MapObjectCore::placedBit;
    }
  }
  return objects;
}

// Keys drawn from small ranges whatever a box would give: equal far
// depths, empty and inside-out depth ranges and rectangles, few numbers
// shared by many.
std::vector<MapObjectCore> randomKeys(ModelRandom& rng) {
  std::vector<MapObjectCore> objects(static_cast<std::size_t>(2 + rng.next(120)));
  const std::int32_t span = 1 + rng.next(40);
  const std::int32_t numbers = 1 + rng.next(30);
  for (MapObjectCore& o : objects) {
    const std::int32_t x = rng.next(16), y = rng.next(6), z = rng.next(16);
    o.box = MapBox{x, y, z, x + rng.next(6), y + rng.next(8), z + rng.next(6)};
    const std::int32_t far = rng.next(200), left = rng.next(60), top = rng.next(60);
    o.screenBox = ScreenBox{left,
                            top,
                            far - rng.next(span) + (rng.oneIn(25) ? span : 0),
                            left + rng.next(30) - (rng.oneIn(30) ? 5 : 0),
                            top + rng.next(30),
                            far};
    o.mapFlags = static_cast<std::uint8_t>(rng.next(10) < 6 ? MapObjectCore::placedBit : 0);
    if (rng.oneIn(6)) o.mapFlags |= MapObjectCore::overlayBit;
    o.drawOrder = rng.next(3) != 0 ? rng.next(numbers) - (rng.oneIn(10) ? 2 : 0) : 0;
    o.tileIndex = static_cast<std::uint16_t>(rng.next(4));
  }
  return objects;
}

// The list as the view gathers it: placements by far depth, equal ones in
// any order, then the rest as they stand.
std::vector<MapObjectCore*> gathered(std::vector<MapObjectCore>& objects, ModelRandom& rng) {
  std::vector<MapObjectCore*> placed, rest;
  for (MapObjectCore& o : objects) (o.isPlaced() && o.drawOrder != 0 ? placed : rest).push_back(&o);
  std::stable_sort(placed.begin(), placed.end(), [](const MapObjectCore* a, const MapObjectCore* b) {
    return a->screenBox.farDepth > b->screenBox.farDepth;
  });
  for (std::size_t k = 1; k < placed.size(); ++k)
    if (placed[k]->screenBox.farDepth == placed[k - 1]->screenBox.farDepth && rng.oneIn(2))
      std::swap(placed[k], placed[k - 1]);
  if (rng.oneIn(4))
    for (std::size_t k = rest.size(); k > 1; --k)
      std::swap(rest[k - 1], rest[static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(k)))]);
  placed.insert(placed.end(), rest.begin(), rest.end());
  return placed;
}

// Sorts list with depthSort and with the model from the same stamps and
// counter, and expects the same order, stamps and stamps taken.
void expectTheModel(std::vector<MapObjectCore>& objects, const std::vector<MapObjectCore*>& list) {
  std::vector<std::int32_t> given;
  for (const MapObjectCore& o : objects) given.push_back(o.searchStamp);
  std::vector<MapObjectCore*> modelled = list;
  std::uint32_t counter = static_cast<std::uint32_t>(searchStampCounter);
  modelDepthSort(modelled, counter);
  std::vector<std::int32_t> modelStamps;
  for (MapObjectCore& o : objects) modelStamps.push_back(o.searchStamp);
  for (std::size_t k = 0; k < objects.size(); ++k) objects[k].searchStamp = given[k];
  std::vector<MapObjectCore*> sorted = list;
  depthSort(sorted);
  ASSERT_EQ(sorted, modelled);
  std::vector<std::int32_t> stamps;
  for (MapObjectCore& o : objects) stamps.push_back(o.searchStamp);
  ASSERT_EQ(stamps, modelStamps);
  ASSERT_EQ(static_cast<std::uint32_t>(searchStampCounter), counter);
}

// Stamps a little ahead of the counter on some objects: the sort may take
// them as its own, and must then meet them as the model does.
void stampAhead(std::vector<MapObjectCore>& objects, ModelRandom& rng) {
  const auto now = static_cast<std::uint32_t>(searchStampCounter);
  const std::int32_t reach = 2 * static_cast<std::int32_t>(objects.size()) + 4;
  for (MapObjectCore& o : objects)
    if (rng.oneIn(5))
      o.searchStamp = static_cast<std::int32_t>(now + 1u + static_cast<std::uint32_t>(rng.next(reach)));
}

TEST(DepthSort, FrameAfterFrameGivesTheModelsOrderAndStamps) {
  ModelRandom rng{20261215};
  for (int scene = 0; scene < 150; ++scene) {
    SCOPED_TRACE(scene);
    std::vector<MapObjectCore> objects = scene % 3 == 2 ? randomKeys(rng) : mapScene(rng);
    std::vector<MapObjectCore*> list = gathered(objects, rng);
    // Now and then across the counter's wrap.
    if (scene % 7 == 3) searchStampCounter = -3 - rng.next(400);
    if (scene % 11 == 5) searchStampCounter = 0x7fffffff - rng.next(300);
    for (int frame = 0; frame < 16; ++frame) {
      SCOPED_TRACE(frame);
      // Mostly an entity stepping, as in a view where one walks.
      const std::int32_t change = rng.next(12);
      switch (change < 6 ? 1 : change - 5) {
        case 6:  // the same list again
          break;
        case 1: {  // an entity or an unnumbered object steps
          std::vector<MapObjectCore*> loose;
          for (MapObjectCore* o : list)
            if (o->drawOrder == 0) loose.push_back(o);
          if (loose.empty()) break;
          for (std::int32_t k = rng.oneIn(4) ? 2 : 1; k > 0; --k) {
            MapObjectCore& o =
                *loose[static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(loose.size())))];
            const std::int32_t dx = rng.next(3) - 1, dz = rng.next(3) - 1;
            o.box.x0 += dx;
            o.box.x1 += dx;
            o.box.z0 += dz;
            o.box.z1 += dz;
            if (scene % 3 != 2) o.updateScreenRect();
          }
          break;
        }
        case 2:  // objects leave the view at its front
          if (list.size() > 3) list.erase(list.begin(), list.begin() + 1 + rng.next(2));
          break;
        case 3:  // two entries in the other order
          if (list.size() > 2) {
            const auto k = static_cast<std::size_t>(rng.next(static_cast<std::int32_t>(list.size() - 1)));
            std::swap(list[k], list[k + 1]);
          }
          break;
        case 4: {  // the pick list in between
          std::vector<MapObjectCore*> picked(list.begin(),
                                             list.begin() + std::min<std::size_t>(list.size(), 6));
          expectTheModel(objects, picked);
          break;
        }
        case 5:
          stampAhead(objects, rng);
          break;
        default:  // the whole list anew, in the view's order
          if (rng.oneIn(2)) list = gathered(objects, rng);
          break;
      }
      expectTheModel(objects, list);
    }
  }
}

// The lists the view sorts in a dense scene as large as it draws (floors,
// crates, posts and walls numbered in far-depth order, a crowd of entities
// standing on them, gathered placements first): the same list, two
// entities given in the other order, one entity stepping to and fro, and
// lists losing one or two objects at the front in turn, so that every
// path of the repair (used again, patched, built anew) meets crowds
// sinking past the floors.
TEST(DepthSort, ADenseViewFrameAfterFrameGivesTheModelsOrderAndStamps) {
  ModelRandom rng{20261216};
  for (int scene = 0; scene < 6; ++scene) {
    SCOPED_TRACE(scene);
    const std::int32_t side = 12 + rng.next(14);
    std::vector<MapObjectCore> objects = depth_scenes::placementSquare(rng, side, 12 + rng.next(8), 0);
    std::vector<MapObjectCore*> numbered = depth_scenes::byFarDepth(objects);
    for (std::size_t k = 0; k < numbered.size(); ++k)
      numbered[k]->drawOrder = static_cast<std::int32_t>(k + 1);
    const std::size_t entities = objects.size() / 20 + 1;
    // Reserved: the list points into the objects.
    objects.reserve(objects.size() + entities);
    const std::int32_t middle = side * 2;
    for (std::size_t k = 0; k < entities; ++k)
      objects.push_back(
          entityAt(middle - side + rng.next(side * 2 - 2), 1, middle - side + rng.next(side * 2 - 2), rng));
    const std::vector<MapObjectCore*> list = gathered(objects, rng);
    const std::vector<MapObjectCore*> shorter(list.begin() + 1, list.end());
    const std::vector<MapObjectCore*> shortest(list.begin() + 2, list.end());
    std::vector<MapObjectCore*> swapped = list;
    std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
    MapObjectCore& walker = *list.back();
    for (int frame = 0; frame < 12; ++frame) {
      SCOPED_TRACE(frame);
      switch (frame % 4) {
        case 0:
          expectTheModel(objects, list);
          expectTheModel(objects, list);
          break;
        case 1:
          expectTheModel(objects, swapped);
          expectTheModel(objects, list);
          break;
        case 2: {
          const std::int32_t step = frame % 8 < 4 ? 1 : -1;
          walker.box.x0 += step;
          walker.box.x1 += step;
          walker.updateScreenRect();
          expectTheModel(objects, list);
          break;
        }
        default:
          expectTheModel(objects, shorter);
          expectTheModel(objects, shortest);
          expectTheModel(objects, list);
          break;
      }
    }
  }
}

}  // namespace
