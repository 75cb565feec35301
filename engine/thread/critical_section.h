#pragma once
// A lock object. The engine runs one thread, so locking does nothing; the
// calls stay at every site that would need them. Engine objects (strings,
// heaps, files) are never touched from another thread: platform layers that
// run callbacks on threads of their own hand over plain data only.

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void lock() {}
  void unlock() {}
};

// Holds a CriticalSection for the life of a scope.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection& section) : section_(section) { section_.lock(); }
  ~CriticalSectionLock() { section_.unlock(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CriticalSection& section_;
};
