#pragma once
// The largest single block allocated while a LargestAllocation is alive, on
// any thread, seen through the address sanitizer's allocation hooks: the
// check that a reader never reserves what a damaged header merely claims.
// Without the sanitizer nothing is seen and watching() answers false, so the
// test can skip.

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KEZ_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEZ_ALLOCATION_HOOKS 1
#endif
#endif

#ifdef KEZ_ALLOCATION_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*,
                                                                            std::size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace allocation_test {

inline std::atomic<bool> watchingNow{false};
inline std::atomic<std::size_t> largestSeen{0};

#ifdef KEZ_ALLOCATION_HOOKS
inline void onAllocate(const volatile void*, std::size_t size) {
  if (!watchingNow.load(std::memory_order_relaxed)) return;
  std::size_t seen = largestSeen.load(std::memory_order_relaxed);
  while (size > seen && !largestSeen.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
}
inline void onFree(const volatile void*) {}
// The sanitizer keeps a hook for good once installed: one pair serves every
// watch.
inline bool installHooks() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(onAllocate, onFree) != 0;
  return installed;
}
#else
inline bool installHooks() { return false; }
#endif

class LargestAllocation {
 public:
  LargestAllocation() : watching_(installHooks()) {
    largestSeen = 0;
    watchingNow = watching_;
  }
  ~LargestAllocation() { watchingNow = false; }
  LargestAllocation(const LargestAllocation&) = delete;
  LargestAllocation& operator=(const LargestAllocation&) = delete;

  bool watching() const { return watching_; }
  // The largest block since the watch began or was last reset.
  std::size_t bytes() const { return largestSeen; }
  void reset() { largestSeen = 0; }

 private:
  bool watching_;
};

}  // namespace allocation_test
