#include "engine/render/render_manager.h"

RenderManager renderManager;

Render* RenderManager::createRender(Display* display, bool) {
  if (!display) return nullptr;
  return new NullRender;
}
