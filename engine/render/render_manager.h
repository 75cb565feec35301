#pragma once
// The render manager chooses and makes the renderer for a display.

#include "engine/object/object_manager.h"
#include "engine/render/render.h"

class Display;

class RenderManager : public ObjectManager {
 public:
  String className() const override { return "RenderManager"; }
  bool create() override { return true; }
  void destroy() override {}

  // A new renderer for the display, one reference owned by the caller, or
  // null. With preferHardware a hardware renderer would be chosen where
  // the display offers one; no display does yet, and every display gets
  // the null renderer.
  virtual Render* createRender(Display* display, bool preferHardware);
};

extern RenderManager renderManager;
