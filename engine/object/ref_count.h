#pragma once
// The intrusive reference count of every shared engine resource.

#include <cstdint>

class RefCount {
 public:
  RefCount() = default;
  RefCount(const RefCount&) = delete;
  RefCount& operator=(const RefCount&) = delete;

  // Count + 1; returns the new count.
  virtual std::int32_t retain() { return ++count_; }
  // Count - 1; the last release destroys the object and returns 0.
  virtual std::int32_t release() {
    if (count_ == 1) {
      count_ = 0;
      delete this;
      return 0;
    }
    return --count_;
  }
  virtual ~RefCount() = default;

  std::int32_t referenceCount() const { return count_; }

 protected:
  // Objects that must never be deleted by a release (statics) start higher.
  void setReferenceCount(std::int32_t count) { count_ = count; }

 private:
  std::int32_t count_ = 0;
};
