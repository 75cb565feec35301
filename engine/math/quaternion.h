#pragma once
// A rotation as a unit quaternion: four floats, the vector part x, y, z
// first and w last, as stored in every record that carries one.

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;
};

static_assert(sizeof(Quaternion) == 16, "a quaternion is four 32-bit floats");
