#pragma once
// The render manager keeps the render devices and makes the one renderer
// the application draws with.

#include <vector>

#include "engine/object/object_manager.h"
#include "engine/render/render.h"
#include "engine/render/render_device.h"

class Display;

// The render devices are the ObjectManager's registered objects, one list
// for registration, listing, createRender and the release at the end.
class RenderManager : public ObjectManager {
 public:
  RenderManager() = default;
  RenderManager(const RenderManager&) = delete;
  RenderManager& operator=(const RenderManager&) = delete;

  String className() const override { return "RenderManager"; }
  // Makes the default sprite lights white and registers the hardware and
  // the software device, in that order.
  bool create() override;
  // Devices stay registered until the manager is destroyed.
  void destroy() override {}

  // Registration and removal are the ObjectManager's; getDevices also
  // answers the registered render devices alone, in registration order.
  using ObjectManager::getDevices;
  void getDevices(std::vector<RenderDevice*>& out) const;

  // A new renderer for the display, one reference owned by the caller, or
  // null. First the device the display prefers is asked; if it makes
  // nothing, every device the display accepts is asked in turn.
  virtual Render* createRender(Display* display, bool preferHardware);
};

extern RenderManager renderManager;
