#pragma once
// A small software rasteriser behind the recording device: it draws the
// device's clears and pre-transformed primitives into the DirectDraw 7
// render target (and depth buffer) with the device's current state, so the
// Direct3D path shows real pictures without Direct3D.
//
// What it draws: vertices with XYZRHW positions, an optional diffuse
// colour (opaque white without one) and up to two coordinate sets, as
// point, line and triangle lists, line and triangle strips and triangle
// fans, indexed or not. Per pixel: two texture stages (the usual select,
// modulate, add, subtract and blend operations over diffuse, current,
// texture and texture-factor arguments), point or bilinear filtering with
// wrap, mirror, clamp or border addressing, the alpha test, the depth test
// and depth write, the blend factors of the blend states, flat or Gouraud
// shading, culling, and perspective-correct texture coordinates when asked
// for. Drawing is cut to the viewport and the surfaces.
//
// Left out, as this system's pictures do not need them: untransformed
// vertices (nothing is drawn), fog, specular, stencil, dithering, mip maps,
// wireframe and point fill modes (solid is drawn), anti-aliasing.
//
// Results depend only on the inputs (plain IEEE arithmetic, no contraction
// into fused operations), so every machine draws the same pixels.

#include <vector>

#include "platform/d3d7/d3d7.h"

namespace d3d7 {

class Rasteriser final : public DrawBackend {
 public:
  void clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
             const DeviceState& state) override;
  void draw(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, DWORD vertexCount, const WORD* indices,
            DWORD indexCount, const DeviceState& state) override;
};

}  // namespace d3d7
