#pragma once
// The last vector normalised and its result, for callers that normalise
// the same vector over and over (a walker's heading, step after step).
// The input is compared bit for bit, so the answer is always the very value
// normalised gives: lockstep peers stay equal whether the memo hits or not.

#include <bit>
#include <cstdint>

#include "engine/math/vec3.h"

class NormalisedMemo {
 public:
  Vec3 operator()(const Vec3& v) {
    if (has_ && same(v.x, input_.x) && same(v.y, input_.y) && same(v.z, input_.z)) return result_;
    const Vec3 unit = normalised(v);
    // Component by component: a whole-struct copy of the fresh result goes
    // through a stack slot written in pieces and read back whole, which
    // stalls longer than the division takes.
    store(input_, v);
    store(result_, unit);
    has_ = true;
    return unit;
  }

 private:
  static void store(Vec3& to, const Vec3& from) {
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
  }
  static bool same(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  }

  Vec3 input_;
  Vec3 result_;
  bool has_ = false;
};
