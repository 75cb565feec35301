// The World's lights: the list of light entities, the lights the map's
// lighting takes for each frame, the light at a point and the light level
// at an entity.

#include <algorithm>
#include <cmath>

#include "common/options.h"
#include "engine/image/iso_projection.h"
#include "engine/map/map_searches.h"
#include "engine/math/saturating.h"
#include "engine/profile/profile.h"
#include "engine/render/render.h"
#include "game/core/combat_geometry.h"
#include "game/entity/entity.h"
#include "game/world/light_source.h"
#include "game/world/world.h"

namespace {

// Whether the light's box, projected and moved by the view's scroll
// offset, overlaps the view (strictly on all four sides).
bool reachesView(const LightSource& light, const IsoProjection& projection, const Render& render) {
  float b[6];
  light.getBounds(b);
  const Point leftCorner = projection.worldToScreen(Vec3{b[0], b[1], b[5]});
  const Point rightCorner = projection.worldToScreen(Vec3{b[3], b[1], b[2]});
  const Point topCorner = projection.worldToScreen(Vec3{b[3], b[4], b[5]});
  const Point bottomCorner = projection.worldToScreen(Vec3{b[0], b[1], b[2]});
  const std::int64_t left = static_cast<std::int64_t>(leftCorner.x) + render.viewOffset.x;
  const std::int64_t right = static_cast<std::int64_t>(rightCorner.x) + render.viewOffset.x;
  const std::int64_t top = static_cast<std::int64_t>(topCorner.y) + render.viewOffset.y;
  const std::int64_t bottom = static_cast<std::int64_t>(bottomCorner.y) + render.viewOffset.y;
  const Rect& view = render.viewRect;
  return left < view.right && right > view.left && top < view.bottom && bottom > view.top;
}

Profile& lightIndexProfile() {
  static Profile section("getLightIndex");
  return section;
}

// How far toward the sun the shadow test looks, and where it starts, in
// world units along the light direction.
constexpr float shadowReach = 60.0f;
constexpr float shadowStart = 0.25f;

}  // namespace

void World::addLightSource(EntityHandle light) { lightSources.push_back(light); }

void World::removeLightSource(EntityHandle light) {
  lightSources.remove_if([&](const EntityHandle& node) { return node == light; });
}

void World::gatherLights(Render* render, std::vector<MapEntity*>& colourLights,
                         std::vector<MapEntity*>& tintLights, std::int32_t frameCounter) {
  (void)frameCounter;
  colourLights.clear();
  tintLights.clear();
  if (!options.render.dynamicLight) return;
  for (auto node = lightSources.begin(); node != lightSources.end();) {
    EntityHandle handle = *node;
    Entity* entity = handle.get();
    const LightSource* light = entity->asLightSource();
    if (light == nullptr || !light->isRegistered()) {
      node = lightSources.erase(node);
      continue;
    }
    ++node;
    if (!light->shines(daylightLevel)) continue;
    if (render != nullptr && !reachesView(*light, map_.projection, *render)) continue;
    (light->addsFog() ? tintLights : colourLights).push_back(entity);
  }
}

ColorVector World::getLightAt(const Vec3& point) {
  ColorVector sum{0.0f, 0.0f, 0.0f};
  for (auto node = lightSources.begin(); node != lightSources.end();) {
    EntityHandle handle = *node;
    Entity* entity = handle.get();
    const LightSource* light = entity->asLightSource();
    if (light == nullptr) {
      node = lightSources.erase(node);
      continue;
    }
    ++node;
    if (!light->isRegistered() || !light->shines(daylightLevel)) continue;
    float b[6];
    light->getBounds(b);
    if (point.x < b[0] || point.y < b[1] || point.z < b[2] || point.x >= b[3] || point.y >= b[4] ||
        point.z >= b[5])
      continue;
    const Vec3 d = point - entity->position;
    const ColorVector c = entity->lightAt(point, d.x * d.x + d.y * d.y + d.z * d.z);
    sum = ColorVector{sum.r + c.r, sum.g + c.g, sum.b + c.b};
  }
  return sum;
}

float World::getLightIndex(Entity* entity) {
  if (answers.lightIndex.has_value()) return *answers.lightIndex;
  ProfileScope profile(lightIndexProfile());
  if (entity == nullptr || entity->pendingRemoval != 0 || !entity->isOnMap()) return daylightLevel;

  const Vec3 p = entity->position;
  const Vec3 d = map_.sunDirection;
  const MapPoint from = toMapPoint(p - d * shadowReach);
  const MapPoint to = toMapPoint(p - d * shadowStart);
  // The far sides held at the end of the range: an entity at a position
  // that is infinite (a damaged saved game) has its points there.
  const MapBox box{std::min(from.x, to.x),
                   std::min(from.y, to.y),
                   std::min(from.z, to.z),
                   nextSaturated(std::max(from.x, to.x)),
                   nextSaturated(std::max(from.y, to.y)),
                   nextSaturated(std::max(from.z, to.z))};
  LineSearch search(from, to, box, entity);
  map_.search(search);

  const ColorVector direct = map_.sunColour;
  const ColorVector ambient = map_.ambient;
  ColorVector base = direct;
  if (search.hit != nullptr)
    base = ColorVector{(2.0f * ambient.r + direct.r) / 3.0f, (2.0f * ambient.g + direct.g) / 3.0f,
                       (2.0f * ambient.b + direct.b) / 3.0f};
  const ColorVector local = getLightAt(p);
  float level = (base.r + local.r + base.g + local.g + base.b + local.b) * 0.5f;
  // Lights of endless colours of both signs (values from a file, finite
  // each, past the float range summed) give no number: the base light
  // alone then, for a number no clamp would make a level of.
  if (std::isnan(level)) level = (base.r + base.g + base.b) * 0.5f;
  return std::clamp(level, 0.0f, 1.0f);
}
