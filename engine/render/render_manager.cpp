/*
 * Registers the hardware and software render devices and picks one to make a renderer for a
 * display, trying the display's preferred device by name before any other it accepts.
 */
#include "engine/render/render_manager.h"

#include "engine/display/display.h"

RenderManager renderManager;

bool RenderManager::create() {
  for (ColorVector& light : defaultSpriteLights) light = ColorVector{1.0f, 1.0f, 1.0f};
  auto* hardware = new DirectX7RenderDevice;
  addDevice(hardware);
  // The manager's list holds its own reference, so the creating one is dropped.
  hardware->release();
  auto* software = new SoftwareRenderDevice;
  addDevice(software);
  software->release();
  return true;
}

void RenderManager::getDevices(std::vector<RenderDevice*>& out) const {
  out.clear();
  for (Object* object : devices) {
    if (auto* device = dynamic_cast<RenderDevice*>(object)) out.push_back(device);
  }
}

Render* RenderManager::createRender(Display* display, bool preferHardware) {
  if (!display) return nullptr;
  String preferred;
  display->getPreferredRenderName(preferred, preferHardware);
  std::vector<RenderDevice*> renderDevices;
  getDevices(renderDevices);
  for (RenderDevice* device : renderDevices) {
    if (device->getName() == preferred) {
      if (Render* render = device->createRender(display)) return render;
      // A preferred device that makes nothing ends the search by name; the loop below may ask it
      // again if the display accepts it.
      break;
    }
  }
  for (RenderDevice* device : renderDevices) {
    if (!display->acceptsRenderDevice(preferHardware, device)) continue;
    if (Render* render = device->createRender(display)) return render;
  }
  return nullptr;
}
