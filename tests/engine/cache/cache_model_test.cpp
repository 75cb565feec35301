// Both caches against a model over random sequences: budgets of none, one
// byte and more, objects of no size, exactly the budget and larger than it,
// failed loads retried, evicted ids fetched again, objects pinned while
// eviction needs room, objects held by callers across eviction and across
// the cache's end. The counts of bytes, entries and live objects stay exact.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "engine/cache/mru_cache.h"
#include "engine/cache/proxy_cache.h"
#include "tests/engine/cache/sized_object.h"

// Named apart from the other tests built into the same unit.
namespace cache_model {
namespace {

using Random = std::mt19937;

std::uint32_t below(Random& random, std::uint32_t n) {
  return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random);
}

using cache_test::alive;
using Item = cache_test::SizedObject;

// Sizes around a budget: none, one, shares of it, exactly it, past it.
std::uint32_t sizeAround(Random& random, std::uint32_t budget) {
  const std::uint64_t b = budget == 0 ? 1000 : budget;
  const std::uint64_t choices[] = {0, 1, b / 3, b / 2, b, b + 1, b * 2, below(random, 2000)};
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(choices[below(random, 8)], 0xffffffffu));
}

std::uint32_t someBudget(Random& random) {
  static const std::uint32_t budgets[] = {0, 1, 100, 1000, 0xffffffffu};
  return budgets[below(random, std::size(budgets))];
}

// The objects a test holds references to: they outlive their eviction.
class Held {
 public:
  void take(Object* object) { objects_.push_back(object); }
  void releaseOne(Random& random) {
    if (objects_.empty()) return;
    const std::size_t at = below(random, static_cast<std::uint32_t>(objects_.size()));
    objects_[at]->release();
    objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  void releaseAll() {
    for (Object* object : objects_) object->release();
    objects_.clear();
  }
  // The live objects: those the cache keeps and those held.
  std::size_t aliveWith(const std::vector<Object*>& kept) const {
    std::set<Object*> all(kept.begin(), kept.end());
    all.insert(objects_.begin(), objects_.end());
    return all.size();
  }

 private:
  std::vector<Object*> objects_;
};

// --- MRUCache

class ItemCache : public MRUCache {
 public:
  using MRUCache::MRUCache;
  std::map<std::uint32_t, bool> failing;
  std::uint32_t nextSize = 0;
  std::vector<std::uint32_t> loads;
  std::vector<std::uint32_t> removed;

 protected:
  Object* load(std::uint32_t id) override {
    loads.push_back(id);
    return failing[id] ? nullptr : new Item(nextSize);
  }
  void onRemove(const Entry& entry) override {
    EXPECT_EQ(entry.object->referenceCount() >= 1, true);
    removed.push_back(entry.id);
  }
};

struct MRUModelEntry {
  std::uint32_t id;
  std::uint32_t usage;  // as loaded
  Item* item;
  // Kept here too: the cache may have let an evicted item go before the
  // model reads it.
  bool pinned;
};

TEST(MRUCacheModel, RandomSequencesEvictAsTheModelSays) {
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    alive = 0;
    const std::uint32_t budget = someBudget(random);
    const std::uint32_t indexSize = below(random, 12);
    auto* cache = new ItemCache(budget, indexSize);
    std::list<MRUModelEntry> model;  // most recent first
    std::uint64_t used = 0;
    std::vector<std::uint32_t> loads, removed;
    std::size_t index = indexSize;
    Held held;
    for (int step = 0; step < 120; ++step) {
      const std::uint32_t roll = below(random, 100);
      if (roll < 60) {
        const std::uint32_t id = below(random, static_cast<std::uint32_t>(index) + 2);
        cache->nextSize = sizeAround(random, budget);
        Object* got = cache->get(id);
        auto hit =
            std::find_if(model.begin(), model.end(), [&](const MRUModelEntry& e) { return e.id == id; });
        if (id >= index) {
          ASSERT_EQ(got, nullptr);
        } else if (hit != model.end()) {
          ASSERT_EQ(got, hit->item);
          model.splice(model.begin(), model, hit);
        } else {
          loads.push_back(id);
          if (cache->failing[id]) {
            ASSERT_EQ(got, nullptr);
          } else {
            ASSERT_NE(got, nullptr);
            used += cache->nextSize;
            while (used != 0 && budget != 0 && used > budget && model.size() >= 2 && !model.back().pinned) {
              used -= model.back().usage;
              removed.push_back(model.back().id);
              model.pop_back();
            }
            model.push_front({id, cache->nextSize, static_cast<Item*>(got), false});
          }
        }
        if (got && below(random, 4) == 0) {
          got->retain();
          held.take(got);
        }
      } else if (roll < 70) {
        held.releaseOne(random);
      } else if (roll < 78) {
        if (!model.empty()) {
          MRUModelEntry& entry =
              *std::next(model.begin(), below(random, static_cast<std::uint32_t>(model.size())));
          entry.pinned = !entry.pinned;
          entry.item->pinned = entry.pinned;
        }
      } else if (roll < 84) {
        // Grown or shrunk while cached: what leaves the count is what came in.
        if (!model.empty()) model.front().item->bytes = sizeAround(random, budget);
      } else if (roll < 92) {
        cache->failing[below(random, static_cast<std::uint32_t>(index) + 1)] ^= true;
      } else {
        index += below(random, 3);
        cache->growIndex(index);
      }
      std::vector<std::uint32_t> ids;
      for (const MRUModelEntry& e : model) ids.push_back(e.id);
      ASSERT_EQ(cache->recencyOrder(), ids);
      // Only what the cache still holds is read.
      std::vector<Object*> kept;
      for (const MRUModelEntry& e : model) {
        kept.push_back(e.item);
        ASSERT_GE(e.item->referenceCount(), 1);
      }
      ASSERT_EQ(cache->used(), used);
      ASSERT_EQ(cache->loads, loads);
      ASSERT_EQ(cache->removed, removed);
      ASSERT_EQ(cache->indexSize(), index);
      ASSERT_EQ(static_cast<std::size_t>(alive), held.aliveWith(kept));
    }
    // Destroyed with objects held: the held ones live on.
    cache->release();
    ASSERT_EQ(static_cast<std::size_t>(alive), held.aliveWith({}));
    held.releaseAll();
    ASSERT_EQ(alive, 0);
  }
}

// --- ProxyCache

class ItemProxy : public Proxy {
 public:
  Object* load() override {
    ++loads;
    return fails ? nullptr : new Item(nextSize);
  }
  int loads = 0;
  bool fails = false;
  std::uint32_t nextSize = 0;
};

struct ProxyModel {
  int loads = 0;
  Object* object = nullptr;  // the loaded resource, or null
  std::uint32_t size = 0;
  int listedIn = -1;  // the cache whose list holds it
};

struct CacheModel {
  std::list<int> order;  // proxy numbers, most recent first
  std::uint64_t used = 0;
  std::uint32_t budget = 0;
};

TEST(ProxyCacheModel, RandomSequencesTrimAsTheModelSays) {
  constexpr int proxyCount = 6;
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    SCOPED_TRACE(seed);
    Random random(seed);
    alive = 0;
    std::vector<std::unique_ptr<ItemProxy>> proxies;
    std::vector<ProxyModel> proxyModels(proxyCount);
    for (int p = 0; p < proxyCount; ++p) proxies.push_back(std::make_unique<ItemProxy>());
    ProxyCache* caches[2];
    CacheModel cacheModels[2];
    for (int c = 0; c < 2; ++c) {
      cacheModels[c].budget = someBudget(random);
      caches[c] = new ProxyCache(cacheModels[c].budget);
    }
    Held held;
    auto unlist = [&](int p) {
      ProxyModel& m = proxyModels[static_cast<std::size_t>(p)];
      if (m.listedIn < 0) return;
      cacheModels[m.listedIn].order.remove(p);
      cacheModels[m.listedIn].used -= m.size;
      m.listedIn = -1;
    };
    auto drop = [&](int p) {
      unlist(p);
      proxyModels[static_cast<std::size_t>(p)] = ProxyModel{proxyModels[static_cast<std::size_t>(p)].loads};
    };
    for (int step = 0; step < 120; ++step) {
      const std::uint32_t roll = below(random, 100);
      const int p = static_cast<int>(below(random, proxyCount));
      ItemProxy& proxy = *proxies[static_cast<std::size_t>(p)];
      ProxyModel& m = proxyModels[static_cast<std::size_t>(p)];
      if (roll < 60) {
        const int c = static_cast<int>(below(random, 2));
        CacheModel& cm = cacheModels[c];
        proxy.nextSize = sizeAround(random, cm.budget);
        Object* got = proxy.get(*caches[c]);
        unlist(p);
        if (!m.object) {
          ++m.loads;
          if (proxy.fails) {
            ASSERT_EQ(got, nullptr);
          } else {
            m.object = got;
            m.size = proxy.nextSize;
          }
        }
        if (m.object) {
          ASSERT_EQ(got, m.object);
          cm.used += m.size;
          if (cm.used != 0 && cm.budget != 0 && cm.budget < cm.used) {
            while (!cm.order.empty()) {
              drop(cm.order.back());
              if (cm.budget >= cm.used) break;
            }
          }
          cm.order.push_front(p);
          m.listedIn = c;
          if (below(random, 3) == 0) {
            held.take(got);
          } else {
            got->release();
          }
        }
      } else if (roll < 70) {
        held.releaseOne(random);
      } else if (roll < 78) {
        proxy.fails = !proxy.fails;
      } else if (roll < 86) {
        // A proxy deleted while listed leaves its cache.
        drop(p);
        proxies[static_cast<std::size_t>(p)] = std::make_unique<ItemProxy>();
        m.loads = 0;
      } else if (roll < 90) {
        // A cache destroyed drops what it lists; held resources live on.
        const int c = static_cast<int>(below(random, 2));
        while (!cacheModels[c].order.empty()) drop(cacheModels[c].order.back());
        caches[c]->release();
        cacheModels[c].budget = someBudget(random);
        caches[c] = new ProxyCache(cacheModels[c].budget);
      } else {
        held.releaseOne(random);
      }
      std::vector<Object*> kept;
      for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(caches[c]->used(), cacheModels[c].used) << "cache " << c;
        ASSERT_EQ(caches[c]->count(), cacheModels[c].order.size()) << "cache " << c;
        const IntrusiveListItem* listed = caches[c]->mostRecent();
        for (int q : cacheModels[c].order) {
          ASSERT_EQ(listed, proxies[static_cast<std::size_t>(q)].get()) << "cache " << c;
          listed = listed->next;
        }
      }
      for (int q = 0; q < proxyCount; ++q) {
        const ProxyModel& qm = proxyModels[static_cast<std::size_t>(q)];
        const ItemProxy& qp = *proxies[static_cast<std::size_t>(q)];
        ASSERT_EQ(qp.object, qm.object) << "proxy " << q;
        ASSERT_EQ(qp.loads, qm.loads) << "proxy " << q;
        if (qm.object) {
          ASSERT_EQ(qp.size, qm.size) << "proxy " << q;
          ASSERT_EQ(qp.cache, caches[qm.listedIn]) << "proxy " << q;
          kept.push_back(qm.object);
        }
      }
      ASSERT_EQ(static_cast<std::size_t>(alive), held.aliveWith(kept));
    }
    // Proxies and caches go in either order.
    if (seed % 2 == 0) proxies.clear();
    for (ProxyCache* cache : caches) cache->release();
    proxies.clear();
    ASSERT_EQ(static_cast<std::size_t>(alive), held.aliveWith({}));
    held.releaseAll();
    ASSERT_EQ(alive, 0);
  }
}

}  // namespace
}  // namespace cache_model
