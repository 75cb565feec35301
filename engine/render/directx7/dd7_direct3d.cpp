/*
 * Runs the Direct3D 7 half of a DirectDraw display. setUp builds the depth buffer, the device and
 * the textures on the display's surfaces, and releaseBuffers lets the textures go so that setUp
 * can run anew. For a frame, setRenderDirty fixes the areas and begins the render list,
 * flushRenderList flushes it, and showRendered copies the viewport to the primary surface. These
 * steps share renderDirty, which renderChanged empties. Tiles take their own path through
 * drawTileTexture, which uses lastDrawnKind to avoid setting the same render state again.
 */
#include "engine/render/directx7/dd7_direct3d.h"

#include <algorithm>
#include <cstring>

#include "engine/display/display_manager.h"
#include "engine/font/font_list.h"
#include "engine/image/color_vector.h"
#include "engine/image/image.h"
#include "engine/render/directx7/directx7_render.h"
#include "engine/render/render_device.h"
#include "engine/report/error_record.h"

using namespace plat;

namespace {

// Copies raw bytes, so Matrix4::m must hold its sixteen floats in the order and size D3DMATRIX
// has.
D3DMATRIX toD3D(const Matrix4& matrix) {
  D3DMATRIX out;
  std::memcpy(&out, matrix.m, sizeof out);
  return out;
}

struct DepthFormatSearch {
  DDPIXELFORMAT format;
  bool found = false;
};

// The flags are compared for equality, so a format that adds a stencil or another flag is passed
// over. The first match cancels the enumeration, and found tells the caller whether format was
// filled.
HRESULT keepFirstDepthFormat(DDPIXELFORMAT* format, void* context) {
  auto* search = static_cast<DepthFormatSearch*>(context);
  if (format && format->dwFlags == DDPF_ZBUFFER && !search->found) {
    search->format = *format;
    search->found = true;
    return D3DENUMRET_CANCEL;
  }
  return D3DENUMRET_OK;
}

// Sorts the reported formats into the lists of the DD7Direct3D passed as context. Luminance with
// alpha is kept at 8 bits in all and dropped otherwise. Palettes of 1, 2 and 4 bits are dropped,
// while an 8-bit palette format flagged RGB sets palette8 and joins the RGB list too.
HRESULT takeTextureFormat(DDPIXELFORMAT* format, void* context) {
  auto* side = static_cast<DD7Direct3D*>(context);
  if (!format) return D3DENUMRET_OK;
  if ((format->dwFlags & DDPF_LUMINANCE) && (format->dwFlags & DDPF_ALPHAPIXELS)) {
    if (format->dwRGBBitCount == 8) {
      side->luminanceAlphaTextureFormats.push_back(TextureFormat::from(*format));
      side->renderState.luminanceAlpha8 = true;
    }
    return D3DENUMRET_OK;
  }
  constexpr DWORD smallPalettes = DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4;
  if ((format->dwFlags & smallPalettes) || !(format->dwFlags & DDPF_RGB)) return D3DENUMRET_OK;
  if (format->dwFlags & DDPF_PALETTEINDEXED8) side->renderState.palette8 = true;
  side->rgbTextureFormats.push_back(TextureFormat::from(*format));
  return D3DENUMRET_OK;
}

// The tile quad's five vertices, shared by every tile draw.
TexturedVertex tileQuad[5];
// Outlives the call because a run of tiles applies the state once, at its start; the later tiles
// of the run rely on this remembered refusal.
bool tileGTexGARefused = false;

// The sums are ints, so 255 + 255 does not wrap; halves round down, 255 and 0 giving 127.
Color32 meanOf(Color32 a, Color32 b) {
  return Color32{static_cast<std::uint8_t>((a.b + b.b) >> 1), static_cast<std::uint8_t>((a.g + b.g) >> 1),
                 static_cast<std::uint8_t>((a.r + b.r) >> 1), static_cast<std::uint8_t>((a.a + b.a) >> 1)};
}

DD7Direct3DSide* makeSide(DD7Display& display) { return new DD7Direct3D(display); }

}  // namespace

DD7Direct3D::DD7Direct3D(DD7Display& owner) : display(owner) {
  renderState.setCapabilities(display.device->driverCaps, display.device->d3dDesc);
}

DD7Direct3D::~DD7Direct3D() {
  renderList.clear();
  if (stippleTexture) stippleTexture->release();
  if (probeTexture) probeTexture->release();
}

// The cast is unchecked: direct3DSide must be null or an object made by makeSide.
DD7Direct3D* DD7Direct3D::of(DD7Display* display) {
  return display ? static_cast<DD7Direct3D*>(display->direct3DSide) : nullptr;
}

// Answers false just when the surface cannot be created. With no plain depth format, or when
// attaching fails, it answers true and the display goes on without depth.
bool DD7Direct3D::createDepthBuffer() {
  DepthFormatSearch search;
  display.direct3D->EnumZBufferFormats(display.device->d3dGuid, keepFirstDepthFormat, &search);
  if (!search.found) return true;
  const DDPIXELFORMAT& format = search.format;
  DDSURFACEDESC2 back;
  back.dwSize = sizeof back;
  display.backSurface->GetSurfaceDesc(&back);
  DDSURFACEDESC2 desc;
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  desc.dwWidth = back.dwWidth;
  desc.dwHeight = back.dwHeight;
  desc.ddpfPixelFormat = format;
  // The depth surface follows the back surface into local video, non-local video or system memory,
  // since the device works on both together.
  if (back.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) {
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY |
                          (back.ddsCaps.dwCaps & DDSCAPS_NONLOCALVIDMEM ? DDSCAPS_NONLOCALVIDMEM : DDSCAPS_LOCALVIDMEM);
  } else {
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
  }
  if (FAILED(display.directDraw->CreateSurface(&desc, &display.zSurface, nullptr)) || !display.zSurface) {
    display.zSurface = nullptr;
    reportWarning("dd7_display", 905, "Failed to create Z buffer");
    return false;
  }
  if (FAILED(display.backSurface->AddAttachedSurface(display.zSurface))) {
    reportWarning("dd7_display", 899, "Failed to attach Z buffer");
    // The device draws without it then: kept, it would have every frame
    // clear depth the device does not have, and that clear is refused
    // whole (the colour too).
    display.zSurface->Release();
    display.zSurface = nullptr;
  }
  return true;
}

bool DD7Direct3D::setUp() {
  // DirectX 7 expects the depth surface to be attached to the back surface before CreateDevice, so
  // this step cannot move below it.
  if (renderState.zBufferSurfaces && !renderState.zBufferLessHSR && !createDepthBuffer()) {
    return display.failAt(DD7Display::zBufferFailed);
  }
  if (FAILED(display.direct3D->CreateDevice(display.device->d3dGuid, display.backSurface, &display.d3dDevice)) ||
      !display.d3dDevice) {
    display.d3dDevice = nullptr;
    reportWarning("dd7_display", 917, "Failed to create IDirect3DDevice7 in DD7Display::recreateBuffers\n");
    return display.failAt(DD7Display::deviceFailed);
  }
  // The callback appends, so formats from an earlier set-up must go first or they would be listed
  // twice.
  rgbTextureFormats.clear();
  luminanceAlphaTextureFormats.clear();
  if (FAILED(display.d3dDevice->EnumTextureFormats(takeTextureFormat, this))) {
    reportWarning("dd7_display", 927, "Failed to enumerate 3D texture formats");
    return display.failAt(DD7Display::textureFormatsFailed);
  }
  IDirect3DDevice7* d3d = display.d3dDevice;
  display.viewport = D3DVIEWPORT7();
  display.viewport.dwWidth = static_cast<DWORD>(display.mode.width);
  display.viewport.dwHeight = static_cast<DWORD>(display.mode.height);
  display.viewport.dvMinZ = 0.0f;
  display.viewport.dvMaxZ = 1.0f;
  d3d->SetViewport(&display.viewport);
  display.projectionMatrix.setPerspective(static_cast<float>(display.mode.width),
                                          static_cast<float>(display.mode.height), 256.0f, 12000.0f);
  D3DMATRIX matrix = toD3D(display.projectionMatrix);
  d3d->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &matrix);
  display.worldMatrix = Matrix4();
  display.viewMatrix = Matrix4();
  matrix = toD3D(display.worldMatrix);
  d3d->SetTransform(D3DTRANSFORMSTATE_WORLD, &matrix);
  matrix = toD3D(display.viewMatrix);
  d3d->SetTransform(D3DTRANSFORMSTATE_VIEW, &matrix);
  if (!probeTexture) {
    std::vector<Color32> blank(64 * 64);
    probeTexture = createTexture(blank.data(), 64, 64, 64, noReduce | noDither | noPremultiply | lowDepth);
  }
  renderState.probe(*this, d3d);
  DDSCAPS2 textureCaps;
  textureCaps.dwCaps = DDSCAPS_TEXTURE;
  DWORD total = 0, free = 0;
  // A failed query counts as no free memory and picks the most frugal settings. Later tests
  // override earlier ones: 6 MiB free gives texture16 1 and textureHalvings 1, 3 MiB gives 2
  // halvings, and 50 MiB leaves both 0 unless the display mode is under 32 bits.
  if (FAILED(display.directDraw->GetAvailableVidMem(&textureCaps, &total, &free))) free = 0;
  textureHalvings = 0;
  texture16 = 0;
  if (free < 41943040u) texture16 = 1;
  if (free < 8388608u) textureHalvings = 1;
  if (free < 4194304u) textureHalvings = 2;
  if (display.mode.depth < 32) texture16 = 1;
  restoreFontTextures(this);
  if (auto* renderer = dynamic_cast<DirectX7Render*>(display.render)) renderer->restoreSurfaces();
  // Made just for displays with a depth buffer. The pixels alternate like a chessboard, (0,0)
  // being 0 and (1,0) 0xFF000000. They are computed once and outlive releaseBuffers, so a later
  // setUp rebuilds the texture from them.
  if (display.zSurface && !stippleTexture) {
    if (stipplePixels.empty()) {
      stipplePixels.resize(256 * 256);
      for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) stipplePixels[y * 256 + x] = Color32::fromWord((x + y) % 2 ? 0xFF000000u : 0u);
      }
    }
    std::vector<Color32> copy = stipplePixels;
    stippleTexture = createTexture(copy.data(), 256, 256, 256, noReduce | noDither | noPremultiply | lowDepth);
  }
  display.beginScene();
  return true;
}

void DD7Direct3D::releaseBuffers() {
  if (stippleTexture) stippleTexture->release();
  if (probeTexture) probeTexture->release();
  // Null pointers keep the destructor from releasing the textures twice and make the next setUp
  // create new ones.
  stippleTexture = probeTexture = nullptr;
  releaseFontSurfaces();
  if (auto* renderer = dynamic_cast<DirectX7Render*>(display.render)) {
    renderer->purgeTextures();
    renderer->releaseSurfaces();
  }
  renderDirty.clear();
  renderList.clear();
}

// Areas and offset belong to the render being replaced, so they are dropped even when the new one
// is refused. A render whose device is not named DirectX7_Render gives null.
Render* DD7Direct3D::renderChanged(Render* given) {
  renderDirty.clear();
  renderOffset = Point();
  if (given && given->device && given->device->getName() == String("DirectX7_Render")) return given;
  return nullptr;
}

bool DD7Direct3D::flushRenderList() { return renderList.flush(*this); }

// Takes the rendered areas out of the caller's list, then copies the whole viewport, not just
// those areas. A 640 by 480 viewport at the origin with the screen corner at (100,50) lands on
// (100,50) to (740,530). Emptying renderDirty makes a second call copy nothing.
void DD7Direct3D::showRendered(RectList& dirty, const RECT& screen) {
  dirty.subtractList(renderDirty);
  if (renderDirty.empty()) return;
  Rect v = viewportRect();
  RECT from{v.left, v.top, v.right, v.bottom};
  const Rect moved = v.translated(Point(screen.left, screen.top));
  RECT to{moved.left, moved.top, moved.right, moved.bottom};
  display.primarySurface->Blt(&to, display.backSurface, &from, DDBLT_WAIT, nullptr);
  renderDirty.clear();
}

// Resets depth over the whole back buffer and leaves its colour alone, as just the depth flag is
// passed.
void DD7Direct3D::sceneCleared() {
  resetClipPlanes();
  if (!hasDepthBuffer() || !backBuffer()) return;
  RectList whole;
  whole.addRect(backBuffer()->bounds());
  clear(0, 9.99999975e-06f, whole, D3DCLEAR_ZBUFFER);
}

Render* DD7Direct3D::createRender(RenderDevice* device) { return new DirectX7Render(&display, device); }

void DD7Direct3D::beginProbeScene() { display.beginScene(); }

void DD7Direct3D::endProbeScene() { display.endScene(); }

Rect DD7Direct3D::viewportRect() const {
  const D3DVIEWPORT7& v = display.viewport;
  return Rect(static_cast<std::int32_t>(v.dwX), static_cast<std::int32_t>(v.dwY),
              static_cast<std::int32_t>(v.dwX + v.dwWidth), static_cast<std::int32_t>(v.dwY + v.dwHeight));
}

void DD7Direct3D::clear(D3DCOLOR colour, float z, const RectList& clipList, DWORD flags) {
  if (!hasDepthBuffer()) flags &= ~D3DCLEAR_ZBUFFER;
  // An empty list must stop here: Direct3D takes a count of 0 with a null pointer as the whole
  // viewport.
  if (clipList.empty() || !device()) return;
  std::vector<D3DRECT> rects;
  for (const Rect& r : clipList) rects.push_back(D3DRECT{r.left, r.top, r.right, r.bottom});
  device()->Clear(static_cast<DWORD>(rects.size()), rects.data(), flags, colour, z, 0);
}

void DD7Direct3D::setRenderDirty(const RectList& areas, Point offset) {
  renderDirty.clear();
  renderOffset = offset;
  // The offset comes before the clipping because the viewport is in back buffer coordinates: a
  // span 0 to 100 moved by -20 becomes -20 to 80 and is cut to 0 to 80.
  renderDirty = areas.translated(offset);
  renderDirty.clipTo(viewportRect());
  renderList.beginFrame(*this, renderDirty);
}

// Draws the tile as a left and a right half, each a strip of five vertices, with lights given in
// the order top, right, bottom, left. Null lights mean full white; a null texture or a missing
// device draws nothing.
void DD7Direct3D::drawTileTexture(DD7Texture* texture, Point position, const ColorVector& tint, float tintAmount,
                                  const ColorVector* cornerLights, bool cutAway, const Rect& clip) {
  static const ColorVector white[4] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
  const ColorVector* lights = cornerLights ? cornerLights : white;
  Color32 corner[4];
  for (int i = 0; i < 4; ++i) {
    const ColorVector& l = lights[i];
    // tintAmount blends between no tint and full tint: with tint 0.5 and amount 0.5 the light is
    // scaled by 0.75, and amount 0 leaves it as it is.
    corner[i] = Color32::rgb(ColorVector::toByte(l.r * (tintAmount * tint.r + 1 - tintAmount)),
                             ColorVector::toByte(l.g * (tintAmount * tint.g + 1 - tintAmount)),
                             ColorVector::toByte(l.b * (tintAmount * tint.b + 1 - tintAmount)), 255);
  }
  if (!texture || !device()) return;
  IDirect3DDevice7* d3d = device();
  // 96 lies under the 220 tested below, so just cut-away tiles can take the fallback; the vertices
  // get their own alpha from the distance later.
  if (cutAway) {
    for (Color32& c : corner) c.a = 96;
  }
  if (lastDrawnKind != 1) {
    tileGTexGARefused = renderState.apply(d3d, stateGTexGA);
    if (tileGTexGARefused && renderState.apply(d3d, stateGTexA)) {
      reportWarning("dd7_display", __LINE__, "No render state");
    }
    lastDrawnKind = 1;
  }
  bool restore = false;
  if (corner[0].a < 220 && tileGTexGARefused) {
    if (renderState.apply(d3d, stateGTexAddAlpha) && renderState.apply(d3d, stateGTexAdd)) {
      reportWarning("dd7_display", __LINE__, "No render state");
    }
    // The fallback darkens the colour by the alpha instead of leaving that to the blend: 200 at
    // alpha 96 becomes 75.
    for (Color32& c : corner) {
      c.r = static_cast<std::uint8_t>(c.r * c.a >> 8);
      c.g = static_cast<std::uint8_t>(c.g * c.a >> 8);
      c.b = static_cast<std::uint8_t>(c.b * c.a >> 8);
      c.a = 255;
    }
    restore = true;
  }
  const Color32 top = corner[0], right = corner[1], bottom = corner[2], left = corner[3];
  float W = static_cast<float>(texture->sourceWidth), H = static_cast<float>(texture->sourceHeight);
  float t = texture->sourceHalfTexel, U = texture->uScale, V = texture->vScale;
  // With position 100, width 64 and a half texel of 0.5, x0 is 100, x1 is 164.5 and the middle xm
  // is 132.25.
  float x0 = static_cast<float>(position.x) + 0.5f - t, y0 = static_cast<float>(position.y) + 0.5f - t;
  float x1 = x0 + W + t, y1 = y0 + H + t;
  float xm = x0 + (W + t) / 2, ym = y0 + (H + t) / 2;
  d3d->SetTexture(0, texture->surface);
  // Both halves use the same top and bottom vertices on the middle column, so their colours meet
  // without a seam. The outer corners lie between two lit points and take the mean of them. The
  // halves wind opposite ways, so face culling would lose one.
  for (int half = 0; half < 2; ++half) {
    float xe = half == 0 ? x0 : x1;
    float ue = half == 0 ? 0.0f : U;
    Color32 side = half == 0 ? left : right;
    struct {
      float x, y, u, v;
      Color32 c;
    } points[5] = {{xe, y0, ue, 0, meanOf(top, side)},
                 {xm, y0, U / 2, 0, top},
                 {xe, ym, ue, V / 2, side},
                 {xm, y1, U / 2, V, bottom},
                 {xe, y1, ue, V, meanOf(side, bottom)}};
    for (int i = 0; i < 5; ++i) {
      TexturedVertex& v = tileQuad[i];
      v.sx = points[i].x;
      v.sy = points[i].y;
      // The same depth and rhw on all five vertices, 100 being 1 / 0.01, keep the texture mapping
      // free of perspective.
      v.sz = 0.01f;
      v.rhw = 100.0f;
      v.tu = points[i].u;
      v.tv = points[i].v;
      Color32 c = points[i].c;
      // Alpha grows with the squared distance from the view centre: 0 at the centre, 51 at 40
      // pixels, and full from about 89 pixels, where the square reaches 8000.
      if (cutAway) {
        float dx = v.sx - viewCentreX, dy = v.sy - viewCentreY;
        // Held to 255 before it becomes an integer: far away, the squared
        // distance passes what an int holds.
        c.a = static_cast<std::uint8_t>(std::min(255.0f, (dx * dx + dy * dy) * 0.031875f));
      }
      v.color = c.word();
    }
    // The right and bottom tests are strict, so a tile that ends exactly on those clip edges takes
    // the clipping path.
    bool inside = clip.left <= x0 && x1 < clip.right && clip.top <= y0 && y1 < clip.bottom;
    if (inside) {
      d3d->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, tileQuad, 5, 0);
    } else {
      drawClippedTileTriangles(d3d, tileQuad, 5, clip);
    }
  }
  // lastDrawnKind still says 1, so the next tile would skip applying its state; the usual one has
  // to be put back here.
  if (restore && renderState.apply(d3d, stateGTexGA) && renderState.apply(d3d, stateGTexA)) {
    reportWarning("dd7_display", __LINE__, "No render state");
  }
}

// Affects sides made through the pointer from now on; those that exist already stay as they are.
void installDirectX7Render() { makeDD7Direct3DSide = makeSide; }
