#pragma once
// A memory-bounded cache of reloadable resources. A Proxy is a handle on one
// resource that it can load again at any time (a picture or a sound named by
// its path); a ProxyCache keeps the loaded proxies fetched through it in
// order of their last fetch and drops the resources of the least recently
// fetched ones while the sum of their sizes is above its budget. A resource
// dropped by the cache lives on while a caller still holds a reference; the
// next fetch loads it again.

#include <cstddef>
#include <cstdint>

#include "engine/cache/intrusive_list_item.h"
#include "engine/object/object.h"

class ProxyCache;

class Proxy : public IntrusiveListItem {
 public:
  Proxy() = default;
  // Releases the resource and leaves the cache's list.
  ~Proxy() override;

  // A new resource carrying one reference, or null when it cannot be loaded.
  virtual Object* load() = 0;

  // The resource with one added reference for the caller, or null. Moves the
  // proxy to the front of the cache (loading it first when needed) and trims
  // the cache to its budget; the proxy being fetched is never the one
  // dropped, so a single resource larger than the budget stays.
  Object* get(ProxyCache& cache);

  Object* object = nullptr;      // the loaded resource (one reference held), or null
  ProxyCache* cache = nullptr;   // the cache it was last fetched through
  std::uint32_t size = 0;        // the resource's memoryUsage when it was loaded
};

class ProxyCache : public Object {
 public:
  // A budget of 0 means no limit.
  explicit ProxyCache(std::uint32_t budget);
  // Drops every resource still in the list, the least recent first.
  ~ProxyCache() override;

  String className() const override { return "ProxyCache"; }

  // Takes the proxy out of the list (used drops by its size); nothing when it
  // is in no list.
  void remove(Proxy& proxy);
  // Adds the proxy's size, trims, then links it as the most recent.
  void insert(Proxy& proxy);
  // Drops the proxy's resource and takes it out of the list.
  void evict(Proxy& proxy);
  // Evicts from the least recent end until the budget holds what is used.
  void trim();

  std::uint32_t budget() const { return budget_; }
  std::uint64_t used() const { return used_; }
  // The proxies in the list, from the most recently fetched.
  std::size_t count() const;
  Proxy* mostRecent() const;
  Proxy* leastRecent() const;

 private:
  std::uint32_t budget_;
  // Wider than one resource's size, so that a sum past 4 GiB is not taken
  // for a small one.
  std::uint64_t used_ = 0;
  IntrusiveListItem head_;
  IntrusiveListItem tail_;
};
