#include "engine/render/directx7/render_state_cache.h"

#include "engine/render/directx7/dd7_direct3d.h"

using namespace plat;

std::int32_t lastDrawnKind = 0;

void RenderStateCache::setCapabilities(const DDCAPS& ddCaps, const D3DDEVICEDESC7& desc) {
  zBufferSurfaces = (ddCaps.ddsCaps.dwCaps & DDSCAPS_ZBUFFER) != 0;
  no2DDuring3DScene = (ddCaps.dwCaps2 & DDCAPS2_NO2DDURING3DSCENE) != 0;
  const D3DPRIMCAPS& tri = desc.dpcTriCaps;
  alphaPalettes = (ddCaps.dwPalCaps & DDPCAPS_ALPHA) || (tri.dwTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE);
  palettes256 = (ddCaps.dwPalCaps & DDPCAPS_ALLOW256) != 0;
  luminanceAlpha8 = false;
  palette8 = false;
  minTextureWidth = static_cast<std::int32_t>(desc.dwMinTextureWidth);
  maxTextureWidth = static_cast<std::int32_t>(desc.dwMaxTextureWidth);
  minTextureHeight = static_cast<std::int32_t>(desc.dwMinTextureHeight);
  maxTextureHeight = static_cast<std::int32_t>(desc.dwMaxTextureHeight);
  maxTextureAspectRatio = static_cast<std::int32_t>(desc.dwMaxTextureAspectRatio);
  maxTextureBlendStages = desc.wMaxTextureBlendStages;
  maxSimultaneousTextures = desc.wMaxSimultaneousTextures;
  dualTexture = maxSimultaneousTextures > 1;
  zBufferLessHSR = (tri.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR) != 0;
  fogTable = (tri.dwRasterCaps & D3DPRASTERCAPS_FOGTABLE) != 0;
  fogVertex = (tri.dwRasterCaps & D3DPRASTERCAPS_FOGVERTEX) != 0;
  pow2Textures = (tri.dwTextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL)) != 0;
  squareTextures = (tri.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
  cullNone = (tri.dwMiscCaps & D3DPMISCCAPS_CULLNONE) != 0;
  cullCW = (tri.dwMiscCaps & D3DPMISCCAPS_CULLCW) != 0;
  cullCCW = (tri.dwMiscCaps & D3DPMISCCAPS_CULLCCW) != 0;
  srcBlendSrcAlpha = (tri.dwSrcBlendCaps & D3DPBLENDCAPS_SRCALPHA) != 0;
  destBlendInvSrcAlpha = (tri.dwDestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA) != 0;
  alphaShading = (tri.dwShadeCaps & (D3DPSHADECAPS_ALPHAFLATBLEND | D3DPSHADECAPS_ALPHAFLATSTIPPLED |
                                     D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_ALPHAGOURAUDSTIPPLED)) != 0;
  alphaGouraudBlend = (tri.dwShadeCaps & D3DPSHADECAPS_ALPHAGOURAUDBLEND) != 0;
  colourGouraudRGB = (tri.dwShadeCaps & D3DPSHADECAPS_COLORGOURAUDRGB) != 0;
  colourGouraudMono = (tri.dwShadeCaps & D3DPSHADECAPS_COLORGOURAUDMONO) != 0;
  magPoint = (tri.dwTextureFilterCaps & D3DPTFILTERCAPS_MAGFPOINT) != 0;
  magLinear = (tri.dwTextureFilterCaps & D3DPTFILTERCAPS_MAGFLINEAR) != 0;
  minPoint = (tri.dwTextureFilterCaps & D3DPTFILTERCAPS_MINFPOINT) != 0;
  minLinear = (tri.dwTextureFilterCaps & D3DPTFILTERCAPS_MINFLINEAR) != 0;
  alphaTest = (tri.dwAlphaCmpCaps & D3DPCMPCAPS_GREATER) != 0;
}

namespace {

void rs(IDirect3DDevice7* d, D3DRENDERSTATETYPE s, DWORD v) { d->SetRenderState(s, v); }
void ts(IDirect3DDevice7* d, DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD v) { d->SetTextureStageState(stage, s, v); }

void colour(IDirect3DDevice7* d, DWORD stage, DWORD op, DWORD arg1, DWORD arg2 = ~0u) {
  ts(d, stage, D3DTSS_COLOROP, op);
  ts(d, stage, D3DTSS_COLORARG1, arg1);
  if (arg2 != ~0u) ts(d, stage, D3DTSS_COLORARG2, arg2);
}

void alpha(IDirect3DDevice7* d, DWORD stage, DWORD op, DWORD arg1 = ~0u, DWORD arg2 = ~0u) {
  ts(d, stage, D3DTSS_ALPHAOP, op);
  if (arg1 != ~0u) ts(d, stage, D3DTSS_ALPHAARG1, arg1);
  if (arg2 != ~0u) ts(d, stage, D3DTSS_ALPHAARG2, arg2);
}

void blend(IDirect3DDevice7* d, bool on, DWORD source, DWORD destination) {
  rs(d, D3DRENDERSTATE_ALPHABLENDENABLE, on ? TRUE : FALSE);
  rs(d, D3DRENDERSTATE_SRCBLEND, source);
  rs(d, D3DRENDERSTATE_DESTBLEND, destination);
}

void stage1Off(IDirect3DDevice7* d) {
  ts(d, 1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  ts(d, 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

}  // namespace

void RenderStateCache::set(IDirect3DDevice7* d, std::int32_t kind) {
  const DWORD tex = D3DTA_TEXTURE, dif = D3DTA_DIFFUSE;
  switch (kind) {
    case stateTex:
    case stateTexA:
    case stateTexAdd:
      colour(d, 0, D3DTOP_SELECTARG1, tex);
      if (kind == stateTex) blend(d, false, D3DBLEND_ONE, D3DBLEND_ZERO);
      if (kind == stateTexA) blend(d, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      if (kind == stateTexAdd) blend(d, true, D3DBLEND_ONE, D3DBLEND_ONE);
      if (kind == stateTex) {
        alpha(d, 0, D3DTOP_SELECTARG1);
      } else {
        alpha(d, 0, D3DTOP_SELECTARG1, tex);
      }
      stage1Off(d);
      break;
    case stateTexGA:
      colour(d, 0, D3DTOP_SELECTARG1, tex);
      blend(d, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      alpha(d, 0, D3DTOP_MODULATE, tex, dif);
      stage1Off(d);
      break;
    case stateGTex:
    case stateGTexA:
    case stateGTexGA:
    case stateGTexAdd:
    case stateGTexAddAlpha:
      colour(d, 0, D3DTOP_MODULATE, tex, dif);
      if (kind == stateGTex) blend(d, false, D3DBLEND_ONE, D3DBLEND_ZERO);
      if (kind == stateGTexA || kind == stateGTexGA) blend(d, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      if (kind == stateGTexAdd) blend(d, true, D3DBLEND_ONE, D3DBLEND_ONE);
      if (kind == stateGTexAddAlpha) blend(d, true, D3DBLEND_SRCALPHA, D3DBLEND_ONE);
      if (kind == stateGTexGA) {
        alpha(d, 0, D3DTOP_MODULATE, tex, dif);
      } else {
        alpha(d, 0, D3DTOP_SELECTARG1, tex);
      }
      stage1Off(d);
      break;
    case stateShade:
      colour(d, 0, D3DTOP_SELECTARG1, dif);
      rs(d, D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
      alpha(d, 0, D3DTOP_DISABLE);
      stage1Off(d);
      break;
    case stateShadeAdd:
      colour(d, 0, D3DTOP_SELECTARG1, dif);
      blend(d, true, D3DBLEND_ONE, D3DBLEND_ONE);
      alpha(d, 0, D3DTOP_DISABLE);
      stage1Off(d);
      break;
    case stateShadeFAlpha:
      rs(d, D3DRENDERSTATE_TEXTUREFACTOR, 0x80FFFFFF);
      colour(d, 0, D3DTOP_MODULATE, D3DTA_TFACTOR, dif);
      blend(d, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      alpha(d, 0, D3DTOP_SELECTARG1, tex);
      stage1Off(d);
      break;
    case stateShadeVAlpha:
      colour(d, 0, D3DTOP_SELECTARG1, dif);
      blend(d, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      alpha(d, 0, D3DTOP_SELECTARG1, dif);
      stage1Off(d);
      break;
    case stateDualAlpha1:
      colour(d, 0, D3DTOP_MODULATE, tex, dif);
      alpha(d, 0, D3DTOP_SELECTARG1, tex);
      colour(d, 1, D3DTOP_SELECTARG1, D3DTA_CURRENT);
      alpha(d, 1, D3DTOP_MODULATE, tex, D3DTA_CURRENT);
      blend(d, true, D3DBLEND_ONE, D3DBLEND_ONE);
      break;
    case stateDualAlpha2:
      colour(d, 0, D3DTOP_SELECTARG1, tex);
      alpha(d, 0, D3DTOP_SELECTARG1, tex);
      colour(d, 1, D3DTOP_MODULATE, tex, dif);
      alpha(d, 1, D3DTOP_MODULATE, tex, D3DTA_CURRENT);
      ts(d, 2, D3DTSS_COLOROP, D3DTOP_DISABLE);
      ts(d, 2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      blend(d, true, D3DBLEND_ONE, D3DBLEND_ONE);
      break;
    case stateDualAlpha3:
      colour(d, 0, D3DTOP_SELECTARG1, tex);
      alpha(d, 0, D3DTOP_SELECTARG1, tex);
      colour(d, 1, D3DTOP_SELECTARG1, tex);
      alpha(d, 1, D3DTOP_MODULATE, tex, D3DTA_CURRENT);
      blend(d, true, D3DBLEND_ONE, D3DBLEND_ONE);
      break;
    default:
      break;
  }
}

bool RenderStateCache::apply(IDirect3DDevice7* device, std::int32_t kind) {
  if (kind < 1 || kind > renderStateKindCount) {
    current = 0;
    return false;
  }
  if (kind == current) return false;
  if (!stateValid[kind]) return true;
  set(device, kind);
  current = kind;
  return false;
}

void RenderStateCache::initRenderState(IDirect3DDevice7* d) {
  current = 0;
  rs(d, D3DRENDERSTATE_ANTIALIAS, 0);
  rs(d, D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
  rs(d, D3DRENDERSTATE_ZENABLE, FALSE);
  rs(d, D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
  rs(d, D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
  rs(d, D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  rs(d, D3DRENDERSTATE_ALPHATESTENABLE, alphaTest ? TRUE : FALSE);
  rs(d, D3DRENDERSTATE_ALPHAFUNC, alphaTest ? D3DCMP_GREATER : D3DCMP_ALWAYS);
  rs(d, D3DRENDERSTATE_ALPHAREF, 0);
  rs(d, D3DRENDERSTATE_LASTPIXEL, TRUE);
  rs(d, D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  rs(d, D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
  rs(d, D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  rs(d, D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
  rs(d, D3DRENDERSTATE_DITHERENABLE, TRUE);
  rs(d, D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  rs(d, D3DRENDERSTATE_FOGENABLE, FALSE);
  rs(d, D3DRENDERSTATE_SPECULARENABLE, FALSE);
  rs(d, D3DRENDERSTATE_STIPPLEDALPHA, FALSE);
  rs(d, D3DRENDERSTATE_EDGEANTIALIAS, FALSE);
  rs(d, D3DRENDERSTATE_COLORKEYENABLE, FALSE);
  rs(d, D3DRENDERSTATE_ZBIAS, 0);
  rs(d, D3DRENDERSTATE_RANGEFOGENABLE, FALSE);
  rs(d, D3DRENDERSTATE_STENCILENABLE, FALSE);
  rs(d, D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS);
  rs(d, D3DRENDERSTATE_TEXTUREFACTOR, 0);
  rs(d, D3DRENDERSTATE_WRAP0, 0);
  rs(d, D3DRENDERSTATE_CLIPPING, FALSE);
  rs(d, D3DRENDERSTATE_LIGHTING, FALSE);
  rs(d, D3DRENDERSTATE_EXTENTS, FALSE);
  rs(d, D3DRENDERSTATE_AMBIENT, 0xFF202020);
  rs(d, D3DRENDERSTATE_COLORVERTEX, TRUE);
  rs(d, D3DRENDERSTATE_LOCALVIEWER, FALSE);
  rs(d, D3DRENDERSTATE_NORMALIZENORMALS, FALSE);
  rs(d, D3DRENDERSTATE_COLORKEYBLENDENABLE, FALSE);
  rs(d, D3DRENDERSTATE_VERTEXBLEND, 0);
  rs(d, D3DRENDERSTATE_CLIPPLANEENABLE, 0);
  d->SetTexture(0, nullptr);
  ts(d, 0, D3DTSS_TEXCOORDINDEX, 0);
  ts(d, 1, D3DTSS_TEXCOORDINDEX, 1);
  ts(d, 2, D3DTSS_TEXCOORDINDEX, 1);
  colour(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  ts(d, 0, D3DTSS_MINFILTER, D3DTFN_POINT);
  ts(d, 0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  alpha(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  ts(d, 0, D3DTSS_MIPFILTER, D3DTFP_NONE);
  ts(d, 1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  ts(d, 1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  ts(d, 1, D3DTSS_MINFILTER, D3DTFN_POINT);
  ts(d, 1, D3DTSS_MAGFILTER, D3DTFG_POINT);
  ts(d, 1, D3DTSS_MIPFILTER, D3DTFP_NONE);
  ts(d, 2, D3DTSS_COLOROP, D3DTOP_DISABLE);
  ts(d, 2, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void RenderStateCache::resetRenderState(IDirect3DDevice7* d) {
  current = 0;
  rs(d, D3DRENDERSTATE_ZENABLE, FALSE);
  rs(d, D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
  rs(d, D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  rs(d, D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  rs(d, D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
  rs(d, D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  rs(d, D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
  rs(d, D3DRENDERSTATE_DITHERENABLE, TRUE);
  rs(d, D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  rs(d, D3DRENDERSTATE_COLORKEYENABLE, FALSE);
  rs(d, D3DRENDERSTATE_ZBIAS, 0);
  rs(d, D3DRENDERSTATE_CLIPPING, FALSE);
  rs(d, D3DRENDERSTATE_LIGHTING, FALSE);
  rs(d, D3DRENDERSTATE_COLORVERTEX, TRUE);
  rs(d, D3DRENDERSTATE_COLORKEYBLENDENABLE, FALSE);
  d->SetTexture(0, nullptr);
  d->SetTexture(1, nullptr);
  colour(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  alpha(d, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  for (DWORD stage = 1; stage <= 2; ++stage) {
    ts(d, stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    ts(d, stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
}

void RenderStateCache::probe(DD7Direct3D& display, IDirect3DDevice7* device) {
  display.beginProbeScene();
  initRenderState(device);
  if (display.probeTexture && display.probeTexture->surface) {
    device->SetTexture(0, display.probeTexture->surface);
    if (dualTexture) device->SetTexture(1, display.probeTexture->surface);
  }
  for (std::int32_t kind = 1; kind <= renderStateKindCount; ++kind) {
    set(device, kind);
    DWORD passes = 0;
    stateValid[kind] = SUCCEEDED(device->ValidateDevice(&passes));
  }
  resetRenderState(device);
  display.endProbeScene();
}
