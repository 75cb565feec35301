#pragma once
// The renderer interface: the map, the entities and the window toolkit draw
// their tiles, sprites, boxes and text through it into the display's back
// buffer.

#include "engine/object/object.h"

class MapManager;

class Render : public Object {
 public:
  String className() const override { return "Render"; }

  // Drops the tile and sprite caches so that they are rebuilt for the
  // current map.
  virtual void purge() = 0;

  // The map this renderer draws; set by the map when it takes the renderer.
  MapManager* map = nullptr;
};

// A renderer that draws nothing.
class NullRender : public Render {
 public:
  String className() const override { return "NullRender"; }
  void purge() override {}
};
