#include "engine/render/render_manager.h"

#include <algorithm>

#include "engine/display/display.h"

RenderManager renderManager;

RenderManager::~RenderManager() {
  for (RenderDevice* device : devices_) device->release();
  devices_.clear();
}

bool RenderManager::create() {
  for (ColorVector& light : defaultSpriteLights) light = ColorVector{1.0f, 1.0f, 1.0f};
  auto* hardware = new DirectX7RenderDevice;
  addDevice(hardware);
  hardware->release();
  auto* software = new SoftwareRenderDevice;
  addDevice(software);
  software->release();
  return true;
}

void RenderManager::addDevice(RenderDevice* device) {
  if (!device) return;
  device->retain();
  devices_.push_back(device);
}

void RenderManager::removeDevice(RenderDevice* device) {
  auto kept = std::remove(devices_.begin(), devices_.end(), device);
  for (auto it = kept; it != devices_.end(); ++it) (*it)->release();
  devices_.erase(kept, devices_.end());
}

Render* RenderManager::createRender(Display* display, bool preferHardware) {
  if (!display) return nullptr;
  String preferred;
  display->getPreferredRenderName(preferred, preferHardware);
  for (RenderDevice* device : devices_) {
    if (device->getName() == preferred) {
      if (Render* render = device->createRender(display)) return render;
      break;
    }
  }
  for (RenderDevice* device : devices_) {
    if (!display->acceptsRenderDevice(preferHardware, device)) continue;
    if (Render* render = device->createRender(display)) return render;
  }
  return nullptr;
}
