#pragma once
// The Direct3D side of a DirectDraw 7 display: its Direct3D set-up (depth
// buffer, device, texture formats, viewport and transforms, render-state
// probe, texture quality), the texture factory, the clears and immediate
// tile draws, and the render list of the hardware renderer's frame.

#include <cstdint>
#include <vector>

#include "engine/display/dd7_display.h"
#include "engine/image/color32.h"
#include "engine/image/color_vector.h"
#include "engine/render/directx7/dd7_texture.h"
#include "engine/render/directx7/render_list.h"
#include "engine/render/directx7/render_state_cache.h"

class ImageZAR;

class DD7Direct3D : public DD7Direct3DSide {
 public:
  explicit DD7Direct3D(DD7Display& display);
  ~DD7Direct3D() override;

  // The side of a display, or null.
  static DD7Direct3D* of(DD7Display* display);

  bool setUp() override;
  void releaseBuffers() override;
  Render* renderChanged(Render* given) override;
  bool flushRenderList() override;
  void showRendered(RectList& dirty, const plat::RECT& screen) override;
  void sceneCleared() override;
  Render* createRender(RenderDevice* device) override;

  plat::IDirect3DDevice7* device() const { return display.d3dDevice; }
  bool hasDepthBuffer() const { return display.zSurface != nullptr; }
  plat::IDirectDraw7* directDraw() const { return display.directDraw; }
  Image* backBuffer() const { return display.backImage; }

  // --- Textures. Every failure gives null after its warning.
  // Color32 pixels, pitch in pixels; dithering and pre-multiplication may
  // change the buffer.
  DD7Texture* createTexture(Color32* pixels, std::int32_t pitch, std::int32_t width, std::int32_t height,
                            std::uint32_t flags);
  // The flags follow the image's depth; extraFlags are added to them.
  DD7Texture* createTextureFromImage(Image* image, std::uint32_t extraFlags = 0);
  DD7Texture* createTextureFromZAR(ImageZAR* zar);
  // A glyph atlas of the font picture; one rectangle (x0, y0, x1, y1) per
  // glyph is appended to outRects.
  DD7Texture* createFontTexture(Image* fontImage, std::vector<float>& outRects);
  // Takes over the caller's reference; the texture to use from now on.
  DD7Texture* restoreTexture(DD7Texture* texture);

  // --- Immediate drawing.
  void clear(plat::D3DCOLOR colour, float z, const RectList& clipList, plat::DWORD flags);
  void drawTileTexture(DD7Texture* texture, Point position, const ColorVector& tint, float tintAmount,
                       const ColorVector* cornerLights, bool cutAway, const Rect& clip);
  // The renderer's dirty areas moved by offset; starts the hardware frame.
  void setRenderDirty(const RectList& areas, Point offset);
  // The viewport as a rectangle.
  Rect viewportRect() const;

  // The probe's scene (the display's own scene calls).
  void beginProbeScene();
  void endProbeScene();

  DD7Display& display;
  RenderList renderList;
  RenderStateCache renderState;
  std::int32_t textureHalvings = 0;
  std::int32_t texture16 = 0;
  std::vector<TextureFormat> rgbTextureFormats;
  std::vector<TextureFormat> luminanceAlphaTextureFormats;
  DD7Texture* stippleTexture = nullptr;
  DD7Texture* probeTexture = nullptr;
  float viewCentreX = 0;
  float viewCentreY = 0;
  Point renderOffset;
  RectList renderDirty;
  std::vector<Color32> stipplePixels;

 private:
  bool createDepthBuffer();
};

// Lets every DirectDraw 7 display made from now on draw with Direct3D and
// the "DirectX7_Render" device make its renderer.
void installDirectX7Render();
