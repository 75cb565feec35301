/*
 * Checks a cache that keeps loaded objects in order of last use and drops the oldest once their
 * counted bytes pass a budget, then the software tile and sprite caches. The first tests drive a
 * fake cache through get and read back what it loaded, removed and counted. The later ones load
 * files from a temporary map, where an animation's cache key is stored on the map's own animation
 * and so outlives any one cache. The order of the get calls matters, since a successful one
 * changes the recency the next acts on.
 */
#include "engine/cache/mru_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/render/software/software_caches.h"
#include "tests/engine/render/render_test_support.h"

using namespace render_test;

namespace {

// A cached object that holds no real data: its size is only a reported number, so a test can claim
// gigabytes, and its pin can be set from outside. Construction and destruction move the shared
// counter, which shows how many blobs exist at a given moment.
class Blob : public Object {
 public:
  Blob(std::uint32_t size, int* alive) : size_(size), alive_(alive) { ++*alive_; }
  ~Blob() override { --*alive_; }
  std::uint32_t memoryUsage() const override { return size_; }
  bool isPinned() const override { return pinned; }
  void resize(std::uint32_t size) { size_ = size; }
  bool pinned = false;

 private:
  std::uint32_t size_;
  int* alive_;
};

// Exposes the two hooks of MRUCache to the tests: load makes blobs to order and onRemove keeps a
// log. The public fields are read at load time, so a change affects later loads and not blobs
// already cached.
class BlobCache : public MRUCache {
 public:
  BlobCache(std::uint32_t budget, std::uint32_t size) : MRUCache(budget, size) {}
  // Against the budget of 1000 used by several tests, one blob fits and two (1200) are already
  // over it.
  std::uint32_t blobSize = 600;
  std::map<std::uint32_t, bool> failing;
  std::vector<std::uint32_t> loads;
  std::vector<std::uint32_t> removed;
  int alive = 0;
  bool pinNext = false;

 protected:
  Object* load(std::uint32_t id) override {
    // Logged before the failure check, so a failed attempt counts as a load too.
    loads.push_back(id);
    // Indexing the map adds a false entry for an unknown id, so ids load unless a test says
    // otherwise.
    if (failing[id]) return nullptr;
    auto* blob = new Blob(blobSize, &alive);
    blob->pinned = pinNext;
    // The cache takes over the reference the new blob starts with, which is why a cached blob's
    // count is 1.
    return blob;
  }
  void onRemove(const Entry& entry) override {
    // The entry must still hold its object while the hook runs, so the release has to come after
    // this call.
    EXPECT_GE(entry.object->referenceCount(), 1);
    removed.push_back(entry.id);
  }
};

}  // namespace

TEST(MRUCache, BudgetEvictsTheLeastRecentlyUsedButKeepsOneOlder) {
  BlobCache cache(1000, 10);
  cache.get(1);
  cache.get(2);
  // 1200 bytes are over the budget, yet nothing goes: the newest entry and one older one stay
  // whatever they cost.
  EXPECT_TRUE(cache.removed.empty());
  EXPECT_EQ(cache.used(), 1200u);
  // The third blob brings the count to 1800. Dropping 1 leaves 1200, still over 1000, but only one
  // older entry remains and eviction stops.
  cache.get(3);
  EXPECT_EQ(cache.removed, std::vector<std::uint32_t>{1});
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_EQ(cache.used(), 1200u);
  EXPECT_EQ(cache.alive, 2);
  EXPECT_FALSE(cache.isLoaded(1));
  // A hit moves its entry to the front, so 3 goes next.
  cache.get(2);
  cache.get(4);
  // Before the last get the order was 2, 3, so 4 in front made it 4, 2, 3 and put 3 at the end.
  EXPECT_EQ(cache.removed, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(cache.recencyOrder(), (std::vector<std::uint32_t>{4, 2}));
}

TEST(MRUCache, BudgetZeroIsUnlimitedAndHitsDoNotLoad) {
  BlobCache cache(0, 100);
  Object* first = nullptr;
  for (std::uint32_t id = 0; id < 50; ++id) {
    Object* got = cache.get(id);
    if (id == 0) first = got;
  }
  EXPECT_EQ(cache.count(), 50u);
  EXPECT_EQ(cache.used(), 50u * 600u);
  // The same pointer comes back, and the load log below stays at 50 entries.
  EXPECT_EQ(cache.get(0), first);
  EXPECT_EQ(cache.loads.size(), 50u);
  EXPECT_EQ(cache.recencyOrder().front(), 0u);
  // Entry 0 was the oldest until the hit moved it to the front; 49, the newest before that, is now
  // second.
  EXPECT_EQ(cache.recencyOrder()[1], 49u);
  // The cache holds the only reference: get adds none for its caller, so a pointer kept across
  // later gets can dangle.
  EXPECT_EQ(first->referenceCount(), 1);
}

TEST(MRUCache, OutOfRangeAndFailedLoads) {
  BlobCache cache(0, 4);
  // With a size of 4 the valid ids are 0 to 3, and 4 is turned away before load is called.
  EXPECT_EQ(cache.get(4), nullptr);
  EXPECT_TRUE(cache.loads.empty());
  cache.failing[2] = true;
  EXPECT_EQ(cache.get(2), nullptr);
  EXPECT_EQ(cache.get(2), nullptr);
  // A failure is not remembered: both gets tried to load, and neither left an entry behind.
  EXPECT_EQ(cache.loads, (std::vector<std::uint32_t>{2, 2}));
  cache.failing[2] = false;
  EXPECT_NE(cache.get(2), nullptr);
  EXPECT_EQ(cache.count(), 1u);
}

TEST(MRUCache, PinnedObjectsStopEviction) {
  BlobCache cache(1000, 10);
  // Set around the first get only, so 1 is pinned while 2 and 3 are not.
  cache.pinNext = true;
  cache.get(1);
  cache.pinNext = false;
  cache.get(2);
  cache.get(3);
  // At 1800 bytes the oldest entry, 1, is due to go but is pinned. Eviction stops there and does
  // not pass over it to take 2.
  EXPECT_TRUE(cache.removed.empty());
  EXPECT_EQ(cache.count(), 3u);
  EXPECT_EQ(cache.used(), 1800u);
}

// The count holds what was counted for each object when it came in: an
// object that grows or shrinks while cached must neither wrap the count
// below zero when it leaves nor leave bytes counted that nothing holds.
TEST(MRUCache, ObjectsResizedWhileCachedLeaveTheCountRight) {
  // Blob 1 was counted as 600. Subtracting its new size on removal would take 6000 from 1800 and
  // wrap, or leave 1700 or 1800 counted for the sizes 100 and 0.
  for (std::uint32_t resizedTo : {6000u, 100u, 0u}) {
    SCOPED_TRACE(resizedTo);
    BlobCache cache(1000, 10);
    auto* first = static_cast<Blob*>(cache.get(1));
    cache.get(2);
    first->resize(resizedTo);
    // Blob 1 is evicted and destroyed here, so first must not be used from this point on.
    cache.get(3);
    EXPECT_EQ(cache.used(), 1200u);
    // Two more loads push out 2 and 3, which shows that the count still steers eviction correctly
    // after the resized blob has left.
    cache.get(4);
    cache.get(5);
    EXPECT_EQ(cache.removed, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.used(), 1200u);
  }
}

// Objects whose sizes add up past 32 bits are still counted over the budget.
TEST(MRUCache, CountPastFourGigabytesStillEvicts) {
  BlobCache cache(0xf0000000u, 10);
  // Three of these add up to 0x240000000. Cut to 32 bits that is 0x40000000, which is under the
  // budget, and nothing would be evicted.
  cache.blobSize = 0xc0000000u;
  cache.get(1);
  cache.get(2);
  cache.get(3);
  EXPECT_EQ(cache.removed, std::vector<std::uint32_t>{1});
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_EQ(cache.used(), 0x180000000u);
}

TEST(MRUCache, DestructionReleasesWithoutOnRemove) {
  int alive = 0;
  {
    BlobCache cache(0, 3);
    cache.get(0);
    cache.get(1);
    EXPECT_EQ(cache.alive, 2);
    alive = cache.alive;
  }
  EXPECT_EQ(alive, 2);
}

namespace {

// A cache with its loads counted.
template <typename Cache>
class Counting : public Cache {
 public:
  using Cache::Cache;
  int loads = 0;

 protected:
  // Counts first and then calls the wrapped cache's own load by its qualified name, since an
  // unqualified call would come back here. Failed reads are counted as well.
  Object* load(std::uint32_t id) override {
    ++loads;
    return Cache::load(id);
  }
};

using CountingTileCache = Counting<SoftwareTileCache>;
using CountingSpriteCache = Counting<SoftwareSpriteCache>;

// Animations without frames: their picture blocks hold the palettes only.
std::vector<SpriteAnimation*> emptyAnimations(std::size_t count) {
  std::vector<SpriteAnimation*> animations;
  for (std::size_t i = 0; i < count; ++i) animations.push_back(new SpriteAnimation);
  return animations;
}

}  // namespace

TEST(SoftwareTileCache, BoundsAndLoadsOnce) {
  TestMap map;
  map.setTiles({nullptr, tileOf({goldenTile()}), tileOf({goldenTile(), goldenTile()})});
  CountingTileCache cache(&map.map, 0, 0);
  // Number 0 is the none tile and 3 is one past the last entry; neither may reach load.
  EXPECT_EQ(cache.getTile(0), nullptr);
  EXPECT_EQ(cache.getTile(3), nullptr);
  EXPECT_EQ(cache.loads, 0);
  TileData* tile = cache.getTile(2);
  ASSERT_NE(tile, nullptr);
  // Read back from the tile file: both pictures over the shared palette.
  ASSERT_EQ(tile->images.size(), 2u);
  EXPECT_EQ(tile->images[1]->palette(), tile->palette);
  // The index has a slot for each tile entry of the map, the none tile included.
  EXPECT_EQ(cache.indexSize(), 3u);
  EXPECT_EQ(cache.getTile(2), tile);
  EXPECT_EQ(cache.loads, 1);
}

TEST(SoftwareTileCache, MissingFileGivesNoTileAndIsRetried) {
  TestMap map;
  // The null entry gives tile 1 a file name but writes no file, so the first read must fail.
  map.setTiles({nullptr, nullptr});
  CountingTileCache cache(&map.map, 0, 0);
  EXPECT_EQ(cache.getTile(1), nullptr);
  TileData* data = tileOf({goldenTile()});
  map.tree.write("tiles/t1.til", map_data::tileFileBytes(Tile(), *data));
  data->release();
  EXPECT_NE(cache.getTile(1), nullptr);
  EXPECT_EQ(cache.loads, 2);
}

TEST(SoftwareSpriteCache, KeysIndexGrowthAndOneLoadPerAnimation) {
  TestMap map;
  ASSERT_EQ(map.addSprite(emptyAnimations(600)), 1);
  Sprite* sprite = map.map.spriteAt(1);
  CountingSpriteCache cache(&map.map, 0, 0);
  EXPECT_EQ(cache.getAnimation(0, 0), nullptr);
  EXPECT_EQ(cache.getAnimation(2, 0), nullptr);
  // Animations run from 0 to 599. None of these three bad requests may hand out a key or make the
  // index grow.
  EXPECT_EQ(cache.getAnimation(1, 600), nullptr);
  EXPECT_EQ(cache.indexSize(), 0u);

  SpriteAnimation* first = cache.getAnimation(1, 7);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache.indexSize(), 500u);
  // The key goes on the map's animation, not only on the cached one; a later request finds its
  // index slot through it.
  EXPECT_EQ(sprite->animations[7]->cacheId, 1);
  EXPECT_EQ(sprite->animations[7]->sprite, sprite);
  EXPECT_EQ(cache.getAnimation(1, 7), first);
  EXPECT_EQ(cache.loads, 1);
  EXPECT_EQ(first->memoryUsage(), 464u);

  // These 498 animations take keys 2 to 499. Key 499 is the last that fits an index of 500 slots,
  // so it has not grown yet.
  for (std::uint16_t a = 100; a < 598; ++a) cache.getAnimation(1, a);
  EXPECT_EQ(cache.keyCounter(), 499);
  EXPECT_EQ(cache.indexSize(), 500u);
  // Key 500 needs a slot past the end, and the index grows by another 500.
  cache.getAnimation(1, 598);
  EXPECT_EQ(cache.keyCounter(), 500);
  EXPECT_EQ(cache.indexSize(), 1000u);

  // Keys outlive the cache. A new cache counts on from the highest key the
  // map's animations carry, so an animation asked for first in it does not
  // take a number an older one keeps.
  CountingSpriteCache next(&map.map, 0, 0);
  EXPECT_EQ(next.keyCounter(), 500);
  SpriteAnimation* again = next.getAnimation(1, 7);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(sprite->animations[7]->cacheId, 1);
  SpriteAnimation* fresh = next.getAnimation(1, 8);
  ASSERT_NE(fresh, nullptr);
  // Animation 8 was never asked for in the first cache, so it has no key and gets the one after
  // 500.
  EXPECT_EQ(sprite->animations[8]->cacheId, 501);
  EXPECT_NE(fresh, again);
  // A key kept from the old cache beyond the new index is still served.
  EXPECT_NE(next.getAnimation(1, 598), nullptr);
  // One load each for animations 7, 8 and 598: keys carry over to the new cache, loaded pictures
  // do not.
  EXPECT_EQ(next.loads, 3);
}

TEST(SoftwareSpriteCache, FailedReadIsRetried) {
  TestMap map;
  ASSERT_EQ(map.addSprite(emptyAnimations(2)), 1);
  CountingSpriteCache cache(&map.map, 0, 0);
  // The sprite file went away after the map read its geometry.
  const std::filesystem::path file = map.tree.root() / map.spritePath(1);
  std::string kept;
  {
    std::ifstream in(file, std::ios::binary);
    kept.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The map still knows the sprite, so the request passes the range checks and fails only when the
  // file is read.
  map.tree.remove(map.spritePath(1));
  EXPECT_EQ(cache.getAnimation(1, 1), nullptr);
  map.tree.write(map.spritePath(1), kept);
  EXPECT_NE(cache.getAnimation(1, 1), nullptr);
  EXPECT_EQ(cache.loads, 2);
}

TEST(SoftwareSpriteCache, PicturesLoadFromTheImageOffsetWithTheirLayerPalettes) {
  TestMap map;
  ASSERT_EQ(map.addSprite({oneFrameAnimation({}), oneFrameAnimation({{goldenSprite(), Point(1, 2)},
                                                                     {nullptr, Point()},
                                                                     {goldenSprite(), Point(3, 4)}})}),
            1);
  const Sprite* sprite = map.map.spriteAt(1);
  ASSERT_NE(sprite, nullptr);
  // Animation 0 comes first in the file, so reading from the wrong place would give animation 1
  // the wrong data.
  EXPECT_GT(sprite->animations[1]->imageOffset, sprite->animations[0]->imageOffset);
  SoftwareSpriteCache cache(&map.map, 0, 0);
  SpriteAnimation* animation = cache.getAnimation(1, 1);
  ASSERT_NE(animation, nullptr);
  // The cache answers an object of its own and leaves the map's animation without the loaded
  // pictures.
  ASSERT_NE(animation, sprite->animations[1]);
  const SpriteFrame& frame = animation->frames[0][0];
  ASSERT_NE(frame.layers[0].image, nullptr);
  // The empty layer must stay in place; closing the gap would move the third picture and its
  // position to layer 1.
  EXPECT_EQ(frame.layers[1].image, nullptr);
  ASSERT_NE(frame.layers[2].image, nullptr);
  EXPECT_EQ(frame.layers[2].x, 3);
  EXPECT_EQ(frame.layers[2].y, 4);
  // The file stores these pictures without palettes, so loading has to attach the one of the
  // matching layer.
  EXPECT_EQ(frame.layers[0].image->palette(), animation->palettes[0]);
  EXPECT_EQ(frame.layers[2].image->palette(), animation->palettes[2]);
  EXPECT_EQ(frame.layers[0].image->getPixel(Point(1, 0)), Color32::rgb(200, 100, 50));
  // The shadow run takes palette entry 0.
  EXPECT_EQ(frame.layers[0].image->getPixel(Point(0, 1)), Color32::rgb(0, 0, 0, 60));
}
