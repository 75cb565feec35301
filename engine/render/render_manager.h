#pragma once
// The render manager keeps the render devices and makes the one renderer
// the application draws with.

#include <vector>

#include "engine/object/object_manager.h"
#include "engine/render/render.h"
#include "engine/render/render_device.h"

class Display;

class RenderManager : public ObjectManager {
 public:
  RenderManager() = default;
  // Releases every device.
  ~RenderManager() override;
  RenderManager(const RenderManager&) = delete;
  RenderManager& operator=(const RenderManager&) = delete;

  String className() const override { return "RenderManager"; }
  // Makes the default sprite lights white and registers the hardware and
  // the software device, in that order.
  bool create() override;
  // Devices stay registered until the manager is destroyed.
  void destroy() override {}

  // Null is ignored; otherwise takes one reference and appends.
  void addDevice(RenderDevice* device);
  // Releases and unlinks every entry equal to the device.
  void removeDevice(RenderDevice* device);
  void getDevices(std::vector<RenderDevice*>& out) const { out = devices_; }

  // A new renderer for the display, one reference owned by the caller, or
  // null. First the device the display prefers is asked; if it makes
  // nothing, every device the display accepts is asked in turn.
  virtual Render* createRender(Display* display, bool preferHardware);

 private:
  std::vector<RenderDevice*> devices_;
};

extern RenderManager renderManager;
