#pragma once
// A factory of one kind of renderer, registered with the render manager.

#include "engine/object/object.h"

class Display;
class Render;

class RenderDevice : public Object {
 public:
  String className() const override { return "RenderDevice"; }
  // A new renderer for the display with one reference owned by the caller,
  // or null.
  virtual Render* createRender(Display* display) = 0;
  // True when the renderer needs a hardware 3D device.
  virtual bool isHardware() = 0;
  virtual String getName() = 0;
};

// Makes the hardware renderer on a DirectDraw 7 display with a hardware
// Direct3D device, once installDirectX7Render() has given the displays
// their Direct3D side.
class DirectX7RenderDevice : public RenderDevice {
 public:
  Render* createRender(Display* display) override;
  bool isHardware() override { return true; }
  String getName() override { return "DirectX7_Render"; }
};

// Makes the software renderer, on any display.
class SoftwareRenderDevice : public RenderDevice {
 public:
  Render* createRender(Display* display) override;
  bool isHardware() override { return false; }
  String getName() override { return "software"; }
};
