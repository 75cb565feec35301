// Reads arbitrary bytes as the tagged record of a light, a projectile or
// effect mover or a combat effect (the first byte picks which), as an
// entity file holds it, into a World of its own. A light must then answer
// a finite colour and fog at every point asked, whatever its radius,
// colours, pattern or arc said; the others must read and go without harm.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/report/error_record.h"
#include "game/entity/estream.h"
#include "game/entity/unusable/combat_fx.h"
#include "game/entity/unusable/light.h"
#include "game/entity/unusable/unusable.h"
#include "game/world/world.h"
#include "tests/fuzz/entity_fields_fuzz.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/game/world/world_scope.h"

namespace {

bool finite(const ColorVector& c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b); }

void askLight(Light& light) {
  const Vec3 points[] = {light.position, light.position + Vec3{0.5f, 0.0f, 0.0f},
                         light.position + Vec3{0.0f, 1.0f, 1.0f}, light.position + Vec3{-3.0f, -0.5f, 2.0f},
                         Vec3{}};
  for (int step = 0; step < 3; ++step) {
    for (const Vec3& p : points) {
      const Vec3 d = p - light.position;
      const float d2 = dot(d, d);
      fuzz::check(finite(light.lightAt(p, d2)));
      ColorVector fog{};
      float alpha = 0.0f;
      if (light.getFogColor(p, d2, fog, alpha)) fuzz::check(finite(fog) && std::isfinite(alpha));
    }
    light.think();
    if (light.destroying != 0) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  // Reports of damaged input are expected by the thousand: dropped.
  warningRecord.handler = nullptr;
  {
    WorldScope scope;
    World& world = scope.world;
    Entity* entity = nullptr;
    switch (data[0] % 3) {
      case 0:
        entity = Light::classType.create(true);
        break;
      case 1:
        entity = Unusable::classType.create(true);
        break;
      default:
        entity = CombatFX::classType.create(true);
        break;
    }
    fuzz::readFields(*entity, data + 1, size - 1, true);
    if (auto* light = dynamic_cast<Light*>(entity)) askLight(*light);
    entity->destroy();
    world.drainRemovalQueue();
  }
  return 0;
}
