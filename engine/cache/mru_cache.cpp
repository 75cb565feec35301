/*
 * Keeps loaded objects in a list ordered by last request, with an array from id to list position
 * for direct look-up. A miss loads the object, counts its usage, evicts from the old end and only
 * then links the newcomer, so it cannot evict itself. The list's end iterator marks an id as not
 * loaded; array and list must change together.
 */
#include "engine/cache/mru_cache.h"

MRUCache::MRUCache(std::uint32_t budget, std::uint32_t indexSize)
    : budget_(budget), slotIndex_(indexSize, recency_.end()) {}

MRUCache::~MRUCache() {
  for (Entry& entry : recency_) entry.object->release();
  recency_.clear();
}

void MRUCache::growIndex(std::size_t size) {
  if (size > slotIndex_.size()) slotIndex_.resize(size, recency_.end());
}

std::vector<std::uint32_t> MRUCache::recencyOrder() const {
  std::vector<std::uint32_t> ids;
  ids.reserve(recency_.size());
  for (const Entry& entry : recency_) ids.push_back(entry.id);
  return ids;
}

Object* MRUCache::get(std::uint32_t id) {
  if (id >= slotIndex_.size()) return nullptr;
  auto position = slotIndex_[id];
  if (position != recency_.end()) {
    // Splicing moves the node without invalidating its iterator, so the index entry stays right.
    recency_.splice(recency_.begin(), recency_, position);
    return recency_.front().object;
  }
  Object* object = load(id);
  if (!object) return nullptr;
  const std::uint32_t usage = object->memoryUsage();
  used_ += usage;
  evict();
  // The loader's reference becomes the cache's.
  recency_.push_front(Entry{id, object, usage});
  slotIndex_[id] = recency_.begin();
  return object;
}

void MRUCache::evict() {
  if (used_ == 0 || budget_ == 0) return;
  // At least one older object survives a load, so the cache may stay above
  // its budget.
  while (used_ > budget_) {
    // With budget 100 and entries of 60 (oldest) and 50, loading 30 makes 140; the 60 goes and 80
    // remains.
    if (recency_.size() < 2) return;
    Entry& oldest = recency_.back();
    // A pinned oldest entry ends the pass; newer ones are not tried.
    if (oldest.object->isPinned()) return;
    used_ -= oldest.usage;
    onRemove(oldest);
    slotIndex_[oldest.id] = recency_.end();
    oldest.object->release();
    recency_.pop_back();
  }
}
