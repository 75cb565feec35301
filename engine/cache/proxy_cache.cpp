/*
 * Links loaded proxies between two sentinel items, most recent after the head, and keeps the sum
 * of their sizes in step with the list. A fetch takes the proxy out of its list, loads it if
 * empty, and inserts it again at the front. Eviction works from the tail and drops just the
 * proxy's own reference, so callers keep theirs.
 */
#include "engine/cache/proxy_cache.h"

Proxy::~Proxy() {
  Object* held = object;
  object = nullptr;
  // Only a listed proxy still has a live cache: the cache's destructor
  // evicts (and so unlinks) every proxy before it goes.
  if (isLinked() && cache) cache->remove(*this);
  size = 0;
  unlink();
  if (held) held->release();
}

Object* Proxy::get(ProxyCache& target) {
  // Leaving the old list first takes the size off that cache's count, so the insert below neither
  // counts nor links the proxy twice.
  if (isLinked() && cache) cache->remove(*this);
  cache = &target;
  if (!object) {
    object = load();
    if (!object) return nullptr;
    size = object->memoryUsage();
  }
  target.insert(*this);
  object->retain();
  return object;
}

ProxyCache::ProxyCache(std::uint32_t budget) : budget_(budget) {
  head_.next = &tail_;
  tail_.previous = &head_;
}

ProxyCache::~ProxyCache() {
  while (tail_.previous != &head_) evict(*static_cast<Proxy*>(tail_.previous));
  head_.next = nullptr;
  tail_.previous = nullptr;
}

void ProxyCache::remove(Proxy& proxy) {
  if (!proxy.isLinked()) return;
  used_ -= proxy.size;
  proxy.unlink();
}

void ProxyCache::insert(Proxy& proxy) {
  used_ += proxy.size;
  // Trimming before linking keeps this proxy out of reach: with budget 100, a resource of 150
  // empties the list and still stays.
  trim();
  proxy.linkAfter(head_);
}

void ProxyCache::evict(Proxy& proxy) {
  // Must come before size is cleared, since the removal subtracts it from the count.
  remove(proxy);
  Object* held = proxy.object;
  proxy.object = nullptr;
  proxy.size = 0;
  proxy.cache = nullptr;
  if (held) held->release();
}

void ProxyCache::trim() {
  if (used_ == 0 || budget_ == 0 || budget_ >= used_) return;
  while (tail_.previous != &head_) {
    evict(*static_cast<Proxy*>(tail_.previous));
    if (budget_ >= used_) return;
  }
}

std::size_t ProxyCache::count() const {
  std::size_t n = 0;
  for (const IntrusiveListItem* item = head_.next; item != &tail_; item = item->next) ++n;
  return n;
}

Proxy* ProxyCache::mostRecent() const {
  return head_.next == &tail_ ? nullptr : static_cast<Proxy*>(head_.next);
}

Proxy* ProxyCache::leastRecent() const {
  return tail_.previous == &head_ ? nullptr : static_cast<Proxy*>(tail_.previous);
}
