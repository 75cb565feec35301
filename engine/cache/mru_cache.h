#pragma once
// A cache of loaded objects keyed by small integer ids, kept in recency
// order. It counts the memory of what it holds against a byte budget and
// drops the least recently used objects when the budget is exceeded; budget
// 0 means no limit, so objects stay until the cache is destroyed.
//
// A hit is one array look-up and one list splice: the index is a plain
// array by id. Used only from the thread that draws; no locks.

#include <cstdint>
#include <list>
#include <vector>

#include "engine/object/object.h"

class MRUCache : public Object {
 public:
  struct Entry {
    std::uint32_t id;
    Object* object;  // one reference held by the cache
    // The object's memoryUsage when it came in: what leaves the count with
    // it, whatever the object has grown or shrunk to since.
    std::uint32_t usage;
  };

  // indexSize positions, every id not loaded.
  MRUCache(std::uint32_t budget, std::uint32_t indexSize);
  // Releases every cached object without calling onRemove.
  ~MRUCache() override;
  MRUCache(const MRUCache&) = delete;
  MRUCache& operator=(const MRUCache&) = delete;

  // The object for the id, loading it on a miss; null for an id beyond the
  // index or a failed load (nothing is recorded, so the next request tries
  // again). The object is borrowed: it stays valid while it is cached.
  Object* get(std::uint32_t id);

  std::uint32_t budget() const { return budget_; }
  std::uint64_t used() const { return used_; }
  std::size_t count() const { return recency_.size(); }
  std::size_t indexSize() const { return slotIndex_.size(); }
  bool isLoaded(std::uint32_t id) const {
    return id < slotIndex_.size() && slotIndex_[id] != recency_.end();
  }
  // Ids from most to least recently used.
  std::vector<std::uint32_t> recencyOrder() const;

  // Adds not-loaded positions until the index has size positions.
  void growIndex(std::size_t size);

 protected:
  // Called with an entry about to be evicted, while the cache still holds
  // its reference.
  virtual void onRemove(const Entry& entry) { (void)entry; }
  // The object for an id, one reference owned by the caller, or null.
  virtual Object* load(std::uint32_t id) = 0;

  // Visits every cached object, most recent first.
  template <typename F>
  void forEachEntry(F&& visit) {
    for (Entry& entry : recency_) visit(entry);
  }

 private:
  void evict();

  std::uint32_t budget_;
  // Wider than one object's usage, so that a sum past 4 GiB is not
  // taken for a small one.
  std::uint64_t used_ = 0;
  std::list<Entry> recency_;
  std::vector<std::list<Entry>::iterator> slotIndex_;
};
