// The World's lights: the list of light entities and the lights the map's
// lighting takes for each frame.

#include "common/options.h"
#include "engine/image/iso_projection.h"
#include "engine/render/render.h"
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
    const auto* light = dynamic_cast<const LightSource*>(entity);
    if (!handle.isValid() || !entity->isLight() || light == nullptr) {
      node = lightSources.erase(node);
      continue;
    }
    ++node;
    if (!light->shines(daylightLevel)) continue;
    if (render != nullptr && !reachesView(*light, map_.projection, *render)) continue;
    (light->addsFog() ? tintLights : colourLights).push_back(entity);
  }
}
