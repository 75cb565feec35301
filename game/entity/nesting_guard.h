#pragma once
// Counts, for the span of a scope, how deep a step runs inside itself: a
// sprite sequence that ends and starts again from its own end must not
// recurse without end, and the step asks the count before going deeper.

template <typename Count>
class NestingGuard {
 public:
  explicit NestingGuard(Count& depth) : depth_(depth) { ++depth_; }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  Count& depth_;
};
