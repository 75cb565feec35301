#pragma once
// The sixteen fixed combinations of blending and texture-stage settings the
// Direct3D renderer draws with (render-state kinds), the capability record
// they are chosen from, and the cache that sets a kind only when it
// changes.

#include <cstdint>

#include "platform/d3d7/d3d7.h"

class DD7Direct3D;

// The kinds by label.
enum RenderStateKind : std::int32_t {
  stateNone = 0,
  stateTex = 1,
  stateTexA = 2,
  stateTexGA = 3,
  stateTexAdd = 4,
  stateGTex = 5,
  stateGTexA = 6,
  stateGTexGA = 7,
  stateGTexAdd = 8,
  stateGTexAddAlpha = 9,
  stateShade = 10,
  stateShadeAdd = 11,
  stateShadeFAlpha = 12,
  stateShadeVAlpha = 13,
  stateDualAlpha1 = 14,
  stateDualAlpha2 = 15,
  stateDualAlpha3 = 16,
};
constexpr std::int32_t renderStateKindCount = 16;

// The kind number of the last drawing: 1 a tile, 2 to 10 the render items;
// 0 after a frame start.
extern std::int32_t lastDrawnKind;

class RenderStateCache {
 public:
  // Fills the capability bytes and device limits.
  void setCapabilities(const plat::DDCAPS& ddCaps, const plat::D3DDEVICEDESC7& deviceDesc);
  // True: refused (the kind is not valid here); false: applied or already
  // current. Kind 0 and numbers outside 1..16 only forget the current kind.
  bool apply(plat::IDirect3DDevice7* device, std::int32_t kind);
  void initRenderState(plat::IDirect3DDevice7* device);
  void resetRenderState(plat::IDirect3DDevice7* device);
  // Validates every kind with the device; the display's scene is open
  // around it.
  void probe(DD7Direct3D& display, plat::IDirect3DDevice7* device);
  bool isValid(std::int32_t kind) const { return kind >= 1 && kind <= renderStateKindCount && stateValid[kind]; }

  std::int32_t current = 0;
  bool zBufferSurfaces = false;
  bool no2DDuring3DScene = false;
  bool alphaPalettes = false;
  bool palettes256 = false;
  // Set by the texture-format enumeration.
  bool luminanceAlpha8 = false;
  bool palette8 = false;
  std::int32_t minTextureWidth = 0, maxTextureWidth = 0;
  std::int32_t minTextureHeight = 0, maxTextureHeight = 0;
  std::int32_t maxTextureAspectRatio = 0;
  std::int32_t maxTextureBlendStages = 0;
  std::int32_t maxSimultaneousTextures = 0;
  bool dualTexture = false;
  bool zBufferLessHSR = false;
  bool fogTable = false, fogVertex = false;
  bool pow2Textures = false;
  bool squareTextures = false;
  bool cullNone = false, cullCW = false, cullCCW = false;
  bool srcBlendSrcAlpha = false;
  bool destBlendInvSrcAlpha = false;
  bool alphaShading = false;
  bool alphaGouraudBlend = false;
  bool colourGouraudRGB = false, colourGouraudMono = false;
  bool magPoint = false, magLinear = false, minPoint = false, minLinear = false;
  bool alphaTest = false;
  bool stateValid[renderStateKindCount + 1] = {};

 private:
  void set(plat::IDirect3DDevice7* device, std::int32_t kind);
};
