#include "engine/render/render_device.h"

#include "engine/display/display.h"
#include "engine/render/software/software_render.h"
#include "engine/report/error_record.h"

Render* DirectX7RenderDevice::createRender(Display* display) {
  if (!display || !(display->getName() == String("dd7Display"))) {
    reportWarning("render_device", 5516, "Cannot create DX7 renderer with non dd7Display");
    return nullptr;
  }
  // The hardware renderer is not part of this build: no display offers a
  // hardware Direct3D device, so the software renderer is chosen instead.
  reportWarning("render_device", 5517, "Cannot create hardware renderer with non hardware display");
  return nullptr;
}

Render* SoftwareRenderDevice::createRender(Display* display) {
  if (!display) return nullptr;
  return new SoftwareRender(display, this);
}
