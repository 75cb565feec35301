#pragma once
// The interface through which the scene render asks for the lights in view.
// The World implements it; a map without a World (the editors' previews,
// tests) gathers no lights.

#include <cstdint>
#include <vector>

class MapEntity;
class Render;

class MapLightManager {
 public:
  MapLightManager() = default;
  MapLightManager(const MapLightManager&) = default;
  MapLightManager& operator=(const MapLightManager&) = default;
  virtual ~MapLightManager() = default;

  // Fills the two lists with the lights that reach into the renderer's view:
  // the lights that add colour to the corners, and those that add to the
  // tint. The render empties both before it asks. By default there are none.
  virtual void gatherLights(Render* render, std::vector<MapEntity*>& colourLights,
                            std::vector<MapEntity*>& tintLights, std::int32_t frameCounter) {
    (void)render;
    (void)colourLights;
    (void)tintLights;
    (void)frameCounter;
  }
};
