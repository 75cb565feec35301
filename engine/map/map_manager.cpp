#include "engine/map/map_manager.h"

#include "engine/render/render.h"

MapManager::~MapManager() { setRender(nullptr); }

void MapManager::setRender(Render* render) {
  if (render) render->retain();
  Render* previous = render_;
  render_ = render;
  if (previous) {
    if (previous->map == this) previous->map = nullptr;
    previous->release();
  }
  if (render_) {
    render_->map = this;
    render_->purge();
  }
}
