/*
 * Describes the device's texture-stage and blend settings as a table of numbered kinds and
 * switches between them, skipping a kind that is already set. setCapabilities comes first, because
 * initRenderState and probe read its flags. probe then tries the kinds on the device and notes in
 * stateValid which ones it takes, and from there on apply sets or refuses a kind. current names
 * the kind last applied, so code that changes these settings directly must reset it.
 */
#include "engine/render/directx7/render_state_cache.h"

#include "engine/render/directx7/dd7_direct3d.h"

using namespace plat;

// Shared by all displays. Items write their number here as they draw, beginFrame clears it, and
// text compares it with its own 10 to see whether its state may still stand.
std::int32_t lastDrawnKind = 0;

// Reduces the two capability structures to flags and limits. It sends nothing to the device, so it
// can run before any state is set.
void RenderStateCache::setCapabilities(const DDCAPS& ddCaps, const D3DDEVICEDESC7& desc) {
  zBufferSurfaces = (ddCaps.ddsCaps.dwCaps & DDSCAPS_ZBUFFER) != 0;
  no2DDuring3DScene = (ddCaps.dwCaps2 & DDCAPS2_NO2DDURING3DSCENE) != 0;
  const D3DPRIMCAPS& tri = desc.dpcTriCaps;
  // Either source is enough: the DirectDraw palette bits or the triangle texture bits.
  alphaPalettes = (ddCaps.dwPalCaps & DDPCAPS_ALPHA) || (tri.dwTextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE);
  palettes256 = (ddCaps.dwPalCaps & DDPCAPS_ALLOW256) != 0;
  // Neither structure is asked about these two, so they are cleared and keep no answer from an
  // earlier device.
  luminanceAlpha8 = false;
  palette8 = false;
  minTextureWidth = static_cast<std::int32_t>(desc.dwMinTextureWidth);
  maxTextureWidth = static_cast<std::int32_t>(desc.dwMaxTextureWidth);
  minTextureHeight = static_cast<std::int32_t>(desc.dwMinTextureHeight);
  maxTextureHeight = static_cast<std::int32_t>(desc.dwMaxTextureHeight);
  maxTextureAspectRatio = static_cast<std::int32_t>(desc.dwMaxTextureAspectRatio);
  maxTextureBlendStages = desc.wMaxTextureBlendStages;
  maxSimultaneousTextures = desc.wMaxSimultaneousTextures;
  // The dual-alpha kinds sample the stipple and the layer in one pass, which takes two textures at
  // once.
  dualTexture = maxSimultaneousTextures > 1;
  zBufferLessHSR = (tri.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR) != 0;
  fogTable = (tri.dwRasterCaps & D3DPRASTERCAPS_FOGTABLE) != 0;
  fogVertex = (tri.dwRasterCaps & D3DPRASTERCAPS_FOGVERTEX) != 0;
  // A device that takes other sizes just under conditions is treated like one that needs powers of
  // two.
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
  // GREATER is the comparison initRenderState sets; without it the alpha test stays off and
  // sprites skip their depth pass.
  alphaTest = (tri.dwAlphaCmpCaps & D3DPCMPCAPS_GREATER) != 0;
}

namespace {

// The device's result is dropped; whether a combination works is found out by probe through
// ValidateDevice.
void rs(IDirect3DDevice7* d, D3DRENDERSTATETYPE s, DWORD v) { d->SetRenderState(s, v); }
void ts(IDirect3DDevice7* d, DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD v) { d->SetTextureStageState(stage, s, v); }

// Zero could not serve as the marker, because D3DTA_DIFFUSE is itself 0.
constexpr DWORD unset = ~0u;

// An operation of a texture stage with its arguments (unset: left as is).
struct StageOp {
  DWORD op = D3DTOP_DISABLE;
  DWORD arg1 = unset;
  DWORD arg2 = unset;
};

// An argument left unset keeps what an earlier kind put there. That does no harm for a disabled
// operation, which reads no arguments.
void colour(IDirect3DDevice7* d, DWORD stage, const StageOp& c) {
  ts(d, stage, D3DTSS_COLOROP, c.op);
  if (c.arg1 != unset) ts(d, stage, D3DTSS_COLORARG1, c.arg1);
  if (c.arg2 != unset) ts(d, stage, D3DTSS_COLORARG2, c.arg2);
}

void alpha(IDirect3DDevice7* d, DWORD stage, const StageOp& a) {
  ts(d, stage, D3DTSS_ALPHAOP, a.op);
  if (a.arg1 != unset) ts(d, stage, D3DTSS_ALPHAARG1, a.arg1);
  if (a.arg2 != unset) ts(d, stage, D3DTSS_ALPHAARG2, a.arg2);
}

// Disabling a stage's colour operation also ends the chain, so later stages have no effect
// whatever they hold.
void disable(IDirect3DDevice7* d, DWORD stage) {
  ts(d, stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
  ts(d, stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Blending on or off with its two factors; factors unset: only the switch.
struct Blend {
  bool on = false;
  DWORD source = unset;
  DWORD destination = unset;
};

void blend(IDirect3DDevice7* d, const Blend& b) {
  rs(d, D3DRENDERSTATE_ALPHABLENDENABLE, b.on ? TRUE : FALSE);
  if (b.source != unset) rs(d, D3DRENDERSTATE_SRCBLEND, b.source);
  if (b.destination != unset) rs(d, D3DRENDERSTATE_DESTBLEND, b.destination);
}

// The settings of one render-state kind. The single-stage kinds set the
// texture factor (when they use it), stage 0's colour, the blend, stage 0's
// alpha and switch stage 1 off; the dual-alpha kinds set stages 0 and 1
// (and switch stage 2 off) before the blend.
struct KindSettings {
  StageOp colour0, alpha0;
  Blend blend;
  bool textureFactor = false;
  bool dual = false;
  StageOp colour1, alpha1;
  bool stage2Off = false;
};

constexpr DWORD tex = D3DTA_TEXTURE, dif = D3DTA_DIFFUSE, cur = D3DTA_CURRENT;
constexpr StageOp texture{D3DTOP_SELECTARG1, tex};
constexpr StageOp diffuse{D3DTOP_SELECTARG1, dif};
// Texture times vertex value: 0.5 in the texture and 0.5 in the vertex give 0.25.
constexpr StageOp modulated{D3DTOP_MODULATE, tex, dif};
constexpr Blend opaque{false, D3DBLEND_ONE, D3DBLEND_ZERO};
// Source times its alpha plus target times the remainder: at alpha 0.25, a quarter of the source
// over three quarters of the target.
constexpr Blend alphaBlend{true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA};
// A plain sum that ignores alpha, which is why callers dim the colour itself before using it.
constexpr Blend added{true, D3DBLEND_ONE, D3DBLEND_ONE};
// On stage 1, cur is the result of stage 0, so this multiplies the layer's alpha by the stipple's,
// and the alpha test sees the product.
constexpr StageOp stippleAlpha{D3DTOP_MODULATE, tex, cur};

// Single-stage kinds: stage 0 colour, stage 0 alpha, blend; the texture
// factor when asked for.
constexpr KindSettings single(StageOp colour0, StageOp alpha0, Blend blend, bool textureFactor = false) {
  KindSettings k;
  k.colour0 = colour0;
  k.alpha0 = alpha0;
  k.blend = blend;
  k.textureFactor = textureFactor;
  return k;
}

// Dual-alpha kinds: stage 0 with the stipple, stage 1 with the layer, added.
constexpr KindSettings dual(StageOp colour0, StageOp colour1, bool stage2Off) {
  // Builds on the single-stage form, so stage 0 passes on the stipple's own alpha.
  KindSettings k = single(colour0, texture, added);
  k.dual = true;
  k.colour1 = colour1;
  k.alpha1 = stippleAlpha;
  k.stage2Off = stage2Off;
  return k;
}

// The kind number is the index, so the rows must stay in the order of the state constants. Row 0
// stands for no kind and is never sent. A missing row at the end would compile and be filled with
// defaults, disabling both operations.
const KindSettings kindSettings[renderStateKindCount + 1] = {
    {},                                                                // none
    single(texture, {D3DTOP_SELECTARG1}, opaque),                      // tex
    single(texture, texture, alphaBlend),                              // tex A
    single(texture, modulated, alphaBlend),                            // tex gA
    single(texture, texture, added),                                   // tex add
    single(modulated, texture, opaque),                                // gtex
    single(modulated, texture, alphaBlend),                            // gtex A
    single(modulated, modulated, alphaBlend),                          // gtex gA
    single(modulated, texture, added),                                 // gtex add
    single(modulated, texture, {true, D3DBLEND_SRCALPHA, D3DBLEND_ONE}),  // gtex add alpha
    single(diffuse, {D3DTOP_DISABLE}, {false}),                        // shade
    single(diffuse, {D3DTOP_DISABLE}, added),                          // shade add
    single({D3DTOP_MODULATE, D3DTA_TFACTOR, dif}, texture, alphaBlend, true),  // shade falpha
    single(diffuse, diffuse, alphaBlend),                              // shade valpha
    dual(modulated, {D3DTOP_SELECTARG1, cur}, false),                  // dual alpha v1
    dual(texture, {D3DTOP_MODULATE, tex, dif}, true),                  // dual alpha v2
    dual(texture, texture, false),                                     // dual alpha v3
};

// Render states that initRenderState sets, in order; those marked are also
// what resetRenderState puts back. The alpha test's two states follow the
// device's capability and are set between ZWRITEENABLE and ALPHAREF.
struct DefaultState {
  D3DRENDERSTATETYPE state;
  DWORD value;
  bool reset;
};

// Depth starts switched off; beginFrame turns it on for displays that have a depth buffer.
const DefaultState beforeAlphaTest[] = {
    {D3DRENDERSTATE_ANTIALIAS, 0, false},
    {D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE, false},
    {D3DRENDERSTATE_ZENABLE, FALSE, true},
    {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID, false},
    {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD, true},
    {D3DRENDERSTATE_ZWRITEENABLE, FALSE, true},
};

// ALPHAREF is not marked for reset, so code that raises it has to set it back to 0 itself.
// CLIPPING is off, which leaves it to the items to cut their shapes.
const DefaultState afterAlphaTest[] = {
    {D3DRENDERSTATE_ALPHAREF, 0, false},
    {D3DRENDERSTATE_LASTPIXEL, TRUE, false},
    {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE, true},
    {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO, true},
    {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE, true},
    {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL, true},
    {D3DRENDERSTATE_DITHERENABLE, TRUE, true},
    {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE, true},
    {D3DRENDERSTATE_FOGENABLE, FALSE, false},
    {D3DRENDERSTATE_SPECULARENABLE, FALSE, false},
    {D3DRENDERSTATE_STIPPLEDALPHA, FALSE, false},
    {D3DRENDERSTATE_EDGEANTIALIAS, FALSE, false},
    {D3DRENDERSTATE_COLORKEYENABLE, FALSE, true},
    {D3DRENDERSTATE_ZBIAS, 0, true},
    {D3DRENDERSTATE_RANGEFOGENABLE, FALSE, false},
    {D3DRENDERSTATE_STENCILENABLE, FALSE, false},
    {D3DRENDERSTATE_STENCILFUNC, D3DCMP_ALWAYS, false},
    {D3DRENDERSTATE_TEXTUREFACTOR, 0, false},
    {D3DRENDERSTATE_WRAP0, 0, false},
    {D3DRENDERSTATE_CLIPPING, FALSE, true},
    {D3DRENDERSTATE_LIGHTING, FALSE, true},
    {D3DRENDERSTATE_EXTENTS, FALSE, false},
    {D3DRENDERSTATE_AMBIENT, 0xFF202020, false},
    {D3DRENDERSTATE_COLORVERTEX, TRUE, true},
    {D3DRENDERSTATE_LOCALVIEWER, FALSE, false},
    {D3DRENDERSTATE_NORMALIZENORMALS, FALSE, false},
    {D3DRENDERSTATE_COLORKEYBLENDENABLE, FALSE, true},
    {D3DRENDERSTATE_VERTEXBLEND, 0, false},
    {D3DRENDERSTATE_CLIPPLANEENABLE, 0, false},
};

template <std::size_t N>
void setDefaults(IDirect3DDevice7* d, const DefaultState (&states)[N], bool resetOnly) {
  // The array size is deduced, so a row can be added to either table without touching a count.
  for (const DefaultState& s : states)
    if (!resetOnly || s.reset) rs(d, s.state, s.value);
}

// Stage 0 back to the texture's colour and alpha (diffuse as second
// argument).
constexpr StageOp textureOverDiffuse{D3DTOP_SELECTARG1, tex, dif};

}  // namespace

// Sends a kind's settings without checking stateValid or recording current; apply and probe each
// handle that in their own way.
void RenderStateCache::set(IDirect3DDevice7* d, std::int32_t kind) {
  if (kind < 1 || kind > renderStateKindCount) return;
  const KindSettings& k = kindSettings[kind];
  if (k.dual) {
    colour(d, 0, k.colour0);
    alpha(d, 0, k.alpha0);
    colour(d, 1, k.colour1);
    alpha(d, 1, k.alpha1);
    // Where stage 2 is not switched off here, it keeps what it had, which is disabled after
    // initRenderState or resetRenderState.
    if (k.stage2Off) disable(d, 2);
    blend(d, k.blend);
    return;
  }
  if (k.textureFactor) rs(d, D3DRENDERSTATE_TEXTUREFACTOR, 0x80FFFFFF);
  colour(d, 0, k.colour0);
  blend(d, k.blend);
  alpha(d, 0, k.alpha0);
  // Ends the chain after stage 0, so that what a dual-alpha kind left on stage 1 no longer counts.
  disable(d, 1);
}

// Returns true when the device cannot take the kind, and then leaves both the device and current
// as they were. False means the kind is in place, or that the number was out of range.
bool RenderStateCache::apply(IDirect3DDevice7* device, std::int32_t kind) {
  if (kind < 1 || kind > renderStateKindCount) {
    // Sends nothing: it just forgets the kind, so that the next valid one is set in full even if
    // it is the same as before.
    current = 0;
    return false;
  }
  if (kind == current) return false;
  if (!stateValid[kind]) return true;
  set(device, kind);
  // Recorded after set, which does not do it; without this line each call would send all the
  // settings again.
  current = kind;
  return false;
}

void RenderStateCache::initRenderState(IDirect3DDevice7* d) {
  // The settings below match no kind exactly, so a remembered one would make apply skip work that
  // is needed.
  current = 0;
  setDefaults(d, beforeAlphaTest, false);
  rs(d, D3DRENDERSTATE_ALPHATESTENABLE, alphaTest ? TRUE : FALSE);
  // Without the GREATER comparison, the function falls back to one that lets all pixels through.
  rs(d, D3DRENDERSTATE_ALPHAFUNC, alphaTest ? D3DCMP_GREATER : D3DCMP_ALWAYS);
  setDefaults(d, afterAlphaTest, false);
  d->SetTexture(0, nullptr);
  ts(d, 0, D3DTSS_TEXCOORDINDEX, 0);
  // Stage 1 reads the second coordinate set, so in the sprites' depth pass the stipple uses tu0
  // and the layer tu1.
  ts(d, 1, D3DTSS_TEXCOORDINDEX, 1);
  ts(d, 2, D3DTSS_TEXCOORDINDEX, 1);
  colour(d, 0, textureOverDiffuse);
  ts(d, 0, D3DTSS_MINFILTER, D3DTFN_POINT);
  // Stage 0 magnifies smoothly by default; the stipple pass switches it to point sampling and then
  // back to this value.
  ts(d, 0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  alpha(d, 0, textureOverDiffuse);
  ts(d, 0, D3DTSS_MIPFILTER, D3DTFP_NONE);
  disable(d, 1);
  ts(d, 1, D3DTSS_MINFILTER, D3DTFN_POINT);
  ts(d, 1, D3DTSS_MAGFILTER, D3DTFG_POINT);
  ts(d, 1, D3DTSS_MIPFILTER, D3DTFP_NONE);
  disable(d, 2);
}

// A lighter version of initRenderState: it sets the marked states, unbinds both textures and
// restores the stage operations. Filters, coordinate indexes, the alpha test and the alpha
// reference are left alone.
void RenderStateCache::resetRenderState(IDirect3DDevice7* d) {
  current = 0;
  setDefaults(d, beforeAlphaTest, true);
  setDefaults(d, afterAlphaTest, true);
  d->SetTexture(0, nullptr);
  d->SetTexture(1, nullptr);
  colour(d, 0, textureOverDiffuse);
  alpha(d, 0, textureOverDiffuse);
  disable(d, 1);
  disable(d, 2);
}

// Tests the kinds inside a scene of its own. The defaults and the textures go in before the loop,
// because the device judges a kind together with all else that is set at that moment.
void RenderStateCache::probe(DD7Direct3D& display, IDirect3DDevice7* device) {
  display.beginProbeScene();
  initRenderState(device);
  if (display.probeTexture && display.probeTexture->surface) {
    device->SetTexture(0, display.probeTexture->surface);
    // Binding a second texture on a device that takes one could spoil the answer for the
    // single-stage kinds as well.
    if (dualTexture) device->SetTexture(1, display.probeTexture->surface);
  }
  // Calls set directly, since apply would refuse kinds whose stateValid is not yet true.
  for (std::int32_t kind = 1; kind <= renderStateKindCount; ++kind) {
    set(device, kind);
    DWORD passes = 0;
    // The number of passes is not looked at: a kind that the device accepts in several passes
    // counts as valid.
    stateValid[kind] = SUCCEEDED(device->ValidateDevice(&passes));
  }
  // The loop leaves the last kind's settings and the probe texture on the device; this removes
  // both and sets current to 0.
  resetRenderState(device);
  display.endProbeScene();
}
