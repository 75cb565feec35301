#pragma once
// The engine's three-component float vector: positions and directions in
// world units (y is height). Twelve bytes, x then y then z, as stored in
// every binary record.

#include <cmath>

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vec3& operator+=(const Vec3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr Vec3& operator-=(const Vec3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  constexpr Vec3& operator*=(float f) {
    x *= f;
    y *= f;
    z *= f;
    return *this;
  }

  friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

static_assert(sizeof(Vec3) == 12, "Vec3 is stored as three 32-bit floats");

constexpr Vec3 operator+(Vec3 a, const Vec3& b) { return a += b; }
constexpr Vec3 operator-(Vec3 a, const Vec3& b) { return a -= b; }
constexpr Vec3 operator-(const Vec3& a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3 operator*(Vec3 a, float f) { return a *= f; }
constexpr Vec3 operator*(float f, Vec3 a) { return a *= f; }

constexpr float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Whether every coordinate is a number and finite: a point from stored data
// may be neither.
inline bool isFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline float length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Divides by the length; only a length that comes out exactly zero gives
// (0, 0, 0), so short vectors still come out with unit length. Below about
// 1e-19 the squared length underflows to zero and the vector counts as zero.
inline Vec3 normalised(const Vec3& v) {
  float len = length(v);
  if (len == 0.0f) return {};
  return {v.x / len, v.y / len, v.z / len};
}

// Whether what normalised gave points somewhere: a zero vector, one
// longer than a float holds or one with a coordinate that is no number or
// infinite (an offset to a point from a damaged saved game) comes out as
// zero or no number, and nothing can face along that.
inline bool isDirection(const Vec3& unit) { return dot(unit, unit) > 0.5f; }
