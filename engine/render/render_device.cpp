#include "engine/render/render_device.h"

#include "engine/display/dd7_display.h"
#include "engine/display/display.h"
#include "engine/render/software/software_render.h"
#include "engine/report/error_record.h"

Render* DirectX7RenderDevice::createRender(Display* display) {
  if (!display || !(display->getName() == String("dd7Display"))) {
    reportWarning("render_device", __LINE__, "Cannot create DX7 renderer with non dd7Display");
    return nullptr;
  }
  auto* dd7 = dynamic_cast<DD7Display*>(display);
  // The renderer itself comes with the display's Direct3D side, which only
  // exists once the hardware renderer has been installed.
  if (!dd7 || !dd7->device || !dd7->device->has3D || !dd7->device->d3dAvailable || !dd7->direct3DSide) {
    reportWarning("render_device", __LINE__, "Cannot create hardware renderer with non hardware display");
    return nullptr;
  }
  return dd7->direct3DSide->createRender(this);
}

Render* SoftwareRenderDevice::createRender(Display* display) {
  if (!display) return nullptr;
  return new SoftwareRender(display, this);
}
