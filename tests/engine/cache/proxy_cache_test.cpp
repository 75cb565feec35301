/*
 * Checks how a size-limited cache of loadable objects keeps, orders and drops what its proxies
 * load. Each cache test fetches through a proxy's get, which hands the caller a reference of its
 * own, and then reads the cache's order, byte total and count. The list links are tested first,
 * since the order of use is kept in them. The alive counter is shared by the tests, so those that
 * compare it set it to 0 before anything is loaded.
 */
#include "engine/cache/proxy_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/cache/sized_object.h"

namespace {

using cache_test::alive;
using Resource = cache_test::SizedObject;

class CountingProxy : public Proxy {
 public:
  explicit CountingProxy(std::uint32_t bytes, bool fails = false) : fails_(fails), bytes_(bytes) {}
  Object* load() override {
    ++loads;
    if (fails_) return nullptr;
    return new Resource(bytes_);
  }
  int loads = 0;
  // Public so that a test can end the failure between two fetches of the same proxy.
  bool fails_;

 private:
  std::uint32_t bytes_;
};

// The proxies of the cache's list, from the most recent.
std::vector<Proxy*> order(const ProxyCache& cache) {
  std::vector<Proxy*> out;
  // The null check comes first, so leastRecent is not dereferenced when there is no first item.
  // The walk ends after the least recent proxy, whatever its next link holds.
  for (IntrusiveListItem* item = cache.mostRecent(); item && item != cache.leastRecent()->next; item = item->next) {
    out.push_back(static_cast<Proxy*>(item));
  }
  return out;
}

TEST(IntrusiveList, LinksAndUnlinks) {
  IntrusiveListItem a, b, c;
  b.linkAfter(a);
  c.linkAfter(b);
  EXPECT_EQ(a.next, &b);
  EXPECT_EQ(c.previous, &b);
  b.unlink();
  EXPECT_EQ(a.next, &c);
  EXPECT_EQ(c.previous, &a);
  EXPECT_FALSE(b.isLinked());
  {
    IntrusiveListItem d;
    d.linkAfter(a);
    EXPECT_EQ(a.next, &d);
  }
  // Destroying an item takes it out.
  EXPECT_EQ(a.next, &c);
}

TEST(ProxyCache, LoadsOnceAndMovesTheFetchedToTheFront) {
  alive = 0;
  {
    ProxyCache cache(0);
    CountingProxy p1(10), p2(20);
    Object* r1 = p1.get(cache);
    ASSERT_NE(r1, nullptr);
    // One reference belongs to the proxy and one to the caller. The second fetch adds another for
    // its caller without a load, which makes 3.
    EXPECT_EQ(r1->referenceCount(), 2);
    Object* again = p1.get(cache);
    EXPECT_EQ(again, r1);
    EXPECT_EQ(p1.loads, 1);
    EXPECT_EQ(r1->referenceCount(), 3);
    p2.get(cache)->release();
    EXPECT_EQ(cache.used(), 30u);
    EXPECT_EQ(order(cache), (std::vector<Proxy*>{&p2, &p1}));
    p1.get(cache)->release();
    EXPECT_EQ(order(cache), (std::vector<Proxy*>{&p1, &p2}));
    EXPECT_EQ(p1.cache, &cache);
    EXPECT_EQ(p1.size, 10u);
    // Both callers' references must go before the block ends. Otherwise the object would outlive
    // its proxy and alive would stay at 1.
    r1->release();
    again->release();
  }
  EXPECT_EQ(alive, 0);
}

TEST(ProxyCache, AFailedLoadStaysOutOfTheListAndIsTriedAgain) {
  ProxyCache cache(100);
  CountingProxy p(10, true);
  EXPECT_EQ(p.get(cache), nullptr);
  EXPECT_EQ(p.get(cache), nullptr);
  // A failure is not remembered: each get without an object calls load again.
  EXPECT_EQ(p.loads, 2);
  EXPECT_EQ(cache.count(), 0u);
  EXPECT_EQ(cache.used(), 0u);
  p.fails_ = false;
  Object* r = p.get(cache);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(cache.count(), 1u);
  r->release();
}

TEST(ProxyCache, TrimsTheLeastRecentFirst) {
  alive = 0;
  struct Case {
    const char* name;
    // A budget of 0 means no limit, as the rows with 0 keep all they load.
    std::uint32_t budget;
    std::vector<std::uint32_t> sizes;
    std::vector<int> expected;  // indices left, most recent first
  } cases[] = {
      {"within budget", 100, {30, 30, 30}, {2, 1, 0}},
      {"one over", 100, {30, 30, 30, 30}, {3, 2, 1}},
      {"exactly the budget", 90, {30, 30, 30}, {2, 1, 0}},
      {"two needed", 100, {30, 30, 30, 60}, {3, 2}},
      {"larger than the budget stays alone", 100, {30, 30, 150}, {2}},
      {"no budget", 0, {1000, 2000, 3000}, {2, 1, 0}},
      // The sum of sizes goes past 32 bits.
      {"over the budget past 4 GiB", 100, {0xfffffff0u, 0x20}, {1}},
      {"no budget past 4 GiB", 0, {0xc0000000u, 0xc0000000u}, {1, 0}},
  };
  // In "two needed" the fourth load brings the sum to 150. Dropping index 0 leaves 120, still over
  // 100, and dropping index 1 leaves 90. The newest stays even when it alone exceeds the budget.
  // In the first row past 4 GiB the sum is 0x100000010, which cut to 32 bits would be 16 and would
  // seem to fit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyCache cache(c.budget);
    std::vector<CountingProxy*> proxies;
    for (std::uint32_t size : c.sizes) proxies.push_back(new CountingProxy(size));
    // The caller's reference is given back at once, so an eviction destroys the object and alive
    // equals the number of proxies still loaded.
    for (CountingProxy* p : proxies) p->get(cache)->release();
    std::vector<Proxy*> want;
    std::uint64_t used = 0;
    for (int i : c.expected) {
      want.push_back(proxies[static_cast<std::size_t>(i)]);
      used += c.sizes[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(order(cache), want);
    EXPECT_EQ(cache.used(), used);
    EXPECT_EQ(alive, static_cast<int>(c.expected.size()));
    for (CountingProxy* p : proxies) {
      bool kept = std::find(want.begin(), want.end(), p) != want.end();
      EXPECT_EQ(p->object != nullptr, kept);
      if (!kept) {
        EXPECT_EQ(p->size, 0u);
        EXPECT_EQ(p->cache, nullptr);
      }
    }
    // The proxies go while the cache still exists, and each must take its size off the total as it
    // leaves.
    for (CountingProxy* p : proxies) delete p;
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(cache.used(), 0u);
  }
}

TEST(ProxyCache, AnEvictedResourceLivesWhileHeldAndReloads) {
  alive = 0;
  ProxyCache cache(50);
  CountingProxy a(40), b(40);
  Object* held = a.get(cache);
  // 40 and 40 make 80, over the budget of 50, so the older proxy loses its object. The caller's
  // reference alone keeps that object alive.
  b.get(cache)->release();
  EXPECT_EQ(a.object, nullptr);
  EXPECT_EQ(alive, 2);
  EXPECT_EQ(held->referenceCount(), 1);
  // The first object is still held, so its address cannot be reused and the reloaded one must
  // differ.
  Object* reloaded = a.get(cache);
  EXPECT_NE(reloaded, held);
  EXPECT_EQ(a.loads, 2);
  held->release();
  reloaded->release();
}

TEST(ProxyCache, DestructionOrderEitherWay) {
  alive = 0;
  auto* cache = new ProxyCache(0);
  auto* p = new CountingProxy(5);
  auto* q = new CountingProxy(5);
  p->get(*cache)->release();
  q->get(*cache)->release();
  delete p;  // leaves the list
  EXPECT_EQ(cache->used(), 5u);
  EXPECT_EQ(cache->count(), 1u);
  // The cache goes while q is still linked, so it has to unlink q and clear its object. Otherwise
  // q's own destructor would reach into a freed list.
  cache->release();  // drops q's resource
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(q->object, nullptr);
  EXPECT_FALSE(q->isLinked());
  delete q;  // after its cache: nothing to touch
}

}  // namespace
