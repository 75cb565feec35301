#include "engine/sound/channel_record.h"

namespace {

struct TypeDistances {
  float maximum;
  float minimum;
};

// Types 1 to 8. Type 5 (ambient) has none of its own: its records bring
// their own distances.
constexpr TypeDistances typeDistances[8] = {
    {7.0f, 20.0f}, {10.0f, 70.0f}, {7.0f, 50.0f}, {7.0f, 50.0f},
    {0.0f, 0.0f},  {7.0f, 20.0f},  {12.0f, 40.0f}, {5.0f, 20.0f},
};

}  // namespace

bool soundTypeDistances(std::int32_t type, float& maximum, float& minimum) {
  if (type < 1 || type > 8) return false;
  maximum = typeDistances[type - 1].maximum;
  minimum = typeDistances[type - 1].minimum;
  return true;
}
