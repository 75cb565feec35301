#pragma once
// The map view's draw pass, shared by every window that shows a map: the
// map's preparation for the frame (MapManager::preRender, with the World
// as the light manager when there is one), then the map drawn into the
// back buffer where the frame made it dirty — everything on the first
// frame, after the back buffer changed its size and after every rebuild of
// the display's buffers ("display change"), which leaves a back buffer of
// the same size without its pixels — over a plain background, with an
// overlay (text) drawn over the same rectangles.

#include <cstdint>
#include <functional>

#include "engine/event/event_handler.h"
#include "engine/image/rect.h"
#include "engine/math/vec3.h"

class DisplayChangeEvent;
class DrawContext;
class Image;
class MapManager;
class Render;
class World;

class MapViewPass : public EventHandler {
 public:
  // Listens for "display change".
  MapViewPass();

  // Attaches the renderer to the map when it is not, and centres the
  // map's view over the area on the focus, `lower` pixels below the
  // area's centre. A focus that is not a finite number keeps the centre
  // the view had.
  static void centre(Render& render, MapManager& map, const Rect& area, const Vec3& focus,
                     std::int32_t lower);

  // One frame of the view into the back buffer; the map itself only when
  // `loaded`. Answers whether anything was drawn.
  bool draw(Render& render, Image& back, MapManager& map, bool loaded, World* world,
            const std::function<void(DrawContext*)>& overlay = {});

  // Makes the next frame draw everything.
  void invalidate() { drawnSize_ = Point(-1, -1); }

 private:
  void onDisplayChange(const DisplayChangeEvent& event);

  // The back buffer's size at the last frame: a new size draws everything.
  Point drawnSize_{-1, -1};
};
