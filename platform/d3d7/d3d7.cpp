/*
 * Implements a Direct3D 7 device that checks each call, updates its own state, optionally logs the
 * call and then passes accepted clears and draws to a backend. Settings, trace and the count of
 * live devices sit in one process-wide registry, so all devices share them and a settings change
 * reaches existing devices too, except for the backend factory, which is consulted only at
 * construction. State changes, draws and validation are logged even when refused, with their
 * result; plain getters and enumerations are not. Draws are accepted only between BeginScene and
 * EndScene, while clears and state changes work outside a scene as well.
 */
#include "platform/d3d7/d3d7.h"

#include <cstring>

#include "platform/d3d7/pixel_formats.h"

namespace d3d7 {

namespace {

struct Registry {
  DeviceSettings settings;
  Trace trace;
  int devices = 0;
};

// The local static is built on first use, so the registry can be reached from other static
// initialisers whatever their order.
Registry& registry() {
  static Registry state;
  return state;
}

D3DDEVICEDESC7 capableDevice() {
  D3DDEVICEDESC7 desc;
  desc.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                   D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY;
  // Lines and triangles get identical capabilities, so a caller may look at either set.
  for (D3DPRIMCAPS* caps : {&desc.dpcLineCaps, &desc.dpcTriCaps}) {
    caps->dwSize = sizeof(D3DPRIMCAPS);
    caps->dwMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    caps->dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST;
    // One bit for each of the eight compare functions, so 0xFF offers them all; the alpha compare
    // below is the same.
    caps->dwZCmpCaps = 0xFF;
    caps->dwSrcBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCALPHA;
    caps->dwDestBlendCaps = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_INVSRCALPHA;
    caps->dwAlphaCmpCaps = 0xFF;
    caps->dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_ALPHAFLATBLEND |
                        D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    // POW2 is a restriction, not an ability: it tells callers to keep texture sides at powers of
    // two.
    caps->dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA;
    caps->dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MINFPOINT |
                                D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  }
  desc.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
  desc.dwDeviceZBufferBitDepth = DDBD_16;
  desc.dwMinTextureWidth = 1;
  desc.dwMinTextureHeight = 1;
  desc.dwMaxTextureWidth = 2048;
  desc.dwMaxTextureHeight = 2048;
  desc.dwMaxTextureRepeat = 2048;
  desc.dwMaxTextureAspectRatio = 2048;
  desc.wMaxTextureBlendStages = 2;
  desc.wMaxSimultaneousTextures = 2;
  desc.dvMaxVertexW = 1e10f;
  return desc;
}

// Index of the state's value, or -1 for a type outside the table.
int stateIndex(DWORD type, DWORD count) { return type < count ? static_cast<int>(type) : -1; }

}  // namespace

// Overwrites the texture pointers without releasing them, so it suits only a state that holds no
// texture references, as in the constructor. The render target and depth buffer pointers are left
// untouched; the caller sets those.
void DeviceState::reset(DWORD width, DWORD height, bool hasDepthBuffer) {
  // States not assigned below start at zero, and GetRenderState and GetTextureStageState report
  // them so.
  std::memset(renderStates, 0, sizeof renderStates);
  std::memset(stageStates, 0, sizeof stageStates);
  for (auto*& texture : textures) texture = nullptr;
  DWORD* rs = renderStates;
  rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
  rs[D3DRENDERSTATE_ZENABLE] = hasDepthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
  rs[D3DRENDERSTATE_ALPHATESTENABLE] = FALSE;
  rs[D3DRENDERSTATE_LASTPIXEL] = TRUE;
  rs[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
  rs[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRENDERSTATE_ALPHAREF] = 0;
  rs[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRENDERSTATE_DITHERENABLE] = FALSE;
  rs[D3DRENDERSTATE_ALPHABLENDENABLE] = FALSE;
  rs[D3DRENDERSTATE_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRENDERSTATE_CLIPPING] = TRUE;
  rs[D3DRENDERSTATE_LIGHTING] = TRUE;
  rs[D3DRENDERSTATE_COLORVERTEX] = TRUE;
  // Only stage 0 produces output at first. A disabled colour operation ends the texture cascade,
  // so stage 1 and later have no effect until their COLOROP is set.
  for (DWORD stage = 0; stage < stageCount; ++stage) {
    DWORD* ts = stageStates[stage];
    ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    ts[D3DTSS_TEXCOORDINDEX] = stage;
    ts[D3DTSS_MAGFILTER] = D3DTFG_POINT;
    ts[D3DTSS_MINFILTER] = D3DTFN_POINT;
    ts[D3DTSS_MIPFILTER] = D3DTFP_NONE;
  }
  viewport = D3DVIEWPORT7();
  viewport.dwWidth = width;
  viewport.dwHeight = height;
  viewport.dvMaxZ = 1;
  // Each matrix starts as the identity: cleared first, then ones on the diagonal.
  for (D3DMATRIX& matrix : transforms) {
    matrix = D3DMATRIX();
    matrix._11 = matrix._22 = matrix._33 = matrix._44 = 1;
  }
}

// Each comparison adds 0 or 1, and refused calls count as well as accepted ones.
std::size_t Trace::count(Call call) const {
  std::size_t n = 0;
  for (const TraceEntry& entry : entries) n += entry.call == call;
  return n;
}

// The pointers lead into the trace's own vector, so they hold only until the next call is recorded
// or the trace is cleared. Finish reading them before using a device again.
std::vector<const TraceEntry*> Trace::all(Call call) const {
  std::vector<const TraceEntry*> found;
  for (const TraceEntry& entry : entries) {
    if (entry.call == call) found.push_back(&entry);
  }
  return found;
}

// Values of refused calls are included, since the result is not looked at here.
std::vector<DWORD> Trace::renderStateValues(D3DRENDERSTATETYPE state) const {
  std::vector<DWORD> values;
  for (const TraceEntry& entry : entries) {
    if (entry.call == Call::SetRenderState && entry.state == state) values.push_back(entry.value);
  }
  return values;
}

Trace& deviceTrace() { return registry().trace; }

// The texture list order matters, because EnumTextureFormats offers the formats in this order and
// a caller may stop at the first that suits it.
DeviceSettings::DeviceSettings()
    : description(capableDevice()),
      textureFormats{formatARGB8888(), formatARGB4444(), formatRGB565(), formatARGB1555()},
      depthFormats{formatDepth16()} {}

DeviceSettings& deviceSettings() { return registry().settings; }

// The masks run alpha, red, green, blue. In 1-5-5-5, for example, 0x8000 is the single alpha bit
// and 0x7C00 the five red bits below it; a zero alpha mask, as in 5-6-5, means the format has no
// alpha.
DDPIXELFORMAT formatARGB8888() { return rgbFormat(32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF); }
DDPIXELFORMAT formatARGB4444() { return rgbFormat(16, 0xF000, 0x0F00, 0x00F0, 0x000F); }
DDPIXELFORMAT formatRGB565() { return rgbFormat(16, 0, 0xF800, 0x07E0, 0x001F); }
DDPIXELFORMAT formatARGB1555() { return rgbFormat(16, 0x8000, 0x7C00, 0x03E0, 0x001F); }
DDPIXELFORMAT formatXRGB8888() { return rgbFormat(32, 0, 0xFF0000, 0xFF00, 0xFF); }

// Palette indices have no channel masks, so this one is filled in by hand instead of through
// rgbFormat.
DDPIXELFORMAT formatPalette8() {
  DDPIXELFORMAT format;
  format.dwSize = sizeof format;
  format.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  format.dwRGBBitCount = 8;
  return format;
}

DDPIXELFORMAT formatDepth16() { return depthFormat(16, 0xFFFF); }

// Also gives null for a null target or one that cannot describe itself. The size read here becomes
// the initial viewport.
RecordingDevice* createRecordingDevice(IDirectDrawSurface7* target) {
  if (!target || registry().settings.failCreateDevice) return nullptr;
  DDSURFACEDESC2 desc;
  desc.dwSize = sizeof desc;
  if (FAILED(target->GetSurfaceDesc(&desc))) return nullptr;
  DDSCAPS2 depthCaps;
  depthCaps.dwCaps = DDSCAPS_ZBUFFER;
  IDirectDrawSurface7* depth = nullptr;
  // A target without a Z-buffer is no failure: the device is still made, with depth testing off
  // and depth clears refused.
  if (FAILED(target->GetAttachedSurface(&depthCaps, &depth))) depth = nullptr;
  auto* device = new RecordingDevice(target, depth, desc.dwWidth, desc.dwHeight);
  if (depth) depth->Release();  // the device took its own reference
  return device;
}

int liveDevices() { return registry().devices; }

// Takes one reference on the target and one on the depth buffer, matched by the releases in the
// destructor. The target must not be null, which createRecordingDevice ensures.
RecordingDevice::RecordingDevice(IDirectDrawSurface7* target, IDirectDrawSurface7* depth, DWORD width, DWORD height) {
  state_.reset(width, height, depth != nullptr);
  state_.renderTarget = target;
  state_.depthBuffer = depth;
  target->AddRef();
  if (depth) depth->AddRef();
  ++registry().devices;
  // Calling an empty std::function would throw, so the factory is tested first; without one, the
  // device only keeps state and records.
  if (registry().settings.makeBackend) backend_ = registry().settings.makeBackend();
}

RecordingDevice::~RecordingDevice() {
  // The backend goes first, while the surfaces it may have worked on are still held by the device.
  backend_.reset();
  // Gives back the references SetTexture took for textures still bound.
  for (IDirectDrawSurface7* texture : state_.textures) {
    if (texture) texture->Release();
  }
  if (state_.depthBuffer) state_.depthBuffer->Release();
  state_.renderTarget->Release();
  --registry().devices;
}

// No other interface is offered, not even IUnknown; the output is nulled so a caller cannot use a
// stale pointer.
HRESULT RecordingDevice::QueryInterface(REFIID, void** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

ULONG RecordingDevice::AddRef() { return references_.add(); }

ULONG RecordingDevice::Release() {
  // The callback destroys the device, so nothing may touch a member after this call.
  return references_.release([this] { delete this; });
}

// Any previous backend is destroyed here.
void RecordingDevice::setBackend(std::unique_ptr<DrawBackend> backend) { backend_ = std::move(backend); }

// Appends an entry with only its call kind set, for the caller to fill in. Returns null when
// recording is off, hence the test around every use. The pointer is good only until the next
// append, which may move the entries.
TraceEntry* RecordingDevice::record(Call call) {
  if (!registry().settings.record) return nullptr;
  Trace& trace = registry().trace;
  trace.entries.emplace_back();
  trace.entries.back().call = call;
  return &trace.entries.back();
}

// A nested call is refused before the forced failure is considered, so it reports SCENE_IN_SCENE
// even while failBeginScene is set. A forced failure leaves the scene closed, and later draws are
// then refused.
HRESULT RecordingDevice::BeginScene() {
  HRESULT result = inScene_ ? D3DERR_SCENE_IN_SCENE : D3D_OK;
  if (result == D3D_OK && registry().settings.failBeginScene) result = DDERR_SURFACELOST;
  if (result == D3D_OK) inScene_ = true;
  if (TraceEntry* entry = record(Call::BeginScene)) entry->result = result;
  return result;
}

HRESULT RecordingDevice::EndScene() {
  HRESULT result = inScene_ ? D3D_OK : D3DERR_SCENE_NOT_IN_SCENE;
  inScene_ = false;
  if (TraceEntry* entry = record(Call::EndScene)) entry->result = result;
  return result;
}

// A count of zero needs no rectangles and is accepted with null. The unnamed last parameter, the
// stencil value, is ignored and does not appear in the trace.
HRESULT RecordingDevice::Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, D3DVALUE z, DWORD) {
  HRESULT result = D3D_OK;
  if (count > 0 && !rects) result = DDERR_INVALIDPARAMS;
  if ((flags & D3DCLEAR_ZBUFFER) && !state_.depthBuffer) result = DDERR_INVALIDPARAMS;
  if (TraceEntry* entry = record(Call::Clear)) {
    if (rects) entry->rects.assign(rects, rects + count);
    entry->flags = flags;
    entry->colour = colour;
    entry->z = z;
    entry->result = result;
  }
  if (result == D3D_OK && backend_) backend_->clear(count, rects, flags, colour, z, state_);
  return result;
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount,
                                       DWORD flags) {
  // Null indices mark the draw as not indexed: the shared code then records it as DrawPrimitive
  // and skips the index check.
  return DrawIndexedPrimitive(type, fvf, vertices, vertexCount, nullptr, 0, flags);
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount,
                                              WORD* indices, DWORD indexCount, DWORD) {
  // A stride of zero stands for a vertex format that cannot be drawn.
  DWORD stride = vertexSize(fvf);
  HRESULT result = D3D_OK;
  // The first failing test decides the result, so a draw with a bad format outside a scene reports
  // SCENE_NOT_IN_SCENE, not the format error.
  if (!inScene_) {
    result = D3DERR_SCENE_NOT_IN_SCENE;
  } else if (stride == 0) {
    result = D3DERR_INVALIDVERTEXFORMAT;
  } else if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) {
    result = D3DERR_INVALIDPRIMITIVETYPE;
  } else if (!vertices || vertexCount == 0 || (indices == nullptr && indexCount != 0)) {
    result = DDERR_INVALIDPARAMS;
  }
  // An index past the vertices would send a backend reading beyond them.
  if (result == D3D_OK && indices) {
    for (DWORD i = 0; i < indexCount; ++i) {
      // With 4 vertices, index 3 passes and index 4 is refused. One bad index refuses the whole
      // draw, so the backend never sees part of it.
      if (indices[i] >= vertexCount) result = DDERR_INVALIDPARAMS;
    }
  }
  if (TraceEntry* entry = record(indices ? Call::DrawIndexedPrimitive : Call::DrawPrimitive)) {
    entry->primitive = type;
    entry->fvf = fvf;
    entry->vertexCount = vertexCount;
    // Refused draws are copied too, so vertexCount must match the caller's buffer even then. The
    // guard skips the copy when there is no data or no known stride.
    if (vertices && stride) {
      const auto* bytes = static_cast<const std::uint8_t*>(vertices);
      // The stride is widened before multiplying so that a large product is not cut to 32 bits
      // where size_t is wider; 4 vertices of 32 bytes copy 128 bytes.
      entry->vertices.assign(bytes, bytes + static_cast<std::size_t>(stride) * vertexCount);
    }
    if (indices) entry->indices.assign(indices, indices + indexCount);
    entry->result = result;
  }
  if (result == D3D_OK && backend_) {
    backend_->draw(type, fvf, vertices, vertexCount, indices, indices ? indexCount : 0, state_);
  }
  return result;
}

HRESULT RecordingDevice::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) {
  if (!callback) return DDERR_INVALIDPARAMS;
  // Works on a copy, because the callback receives a writable pointer and could otherwise alter
  // the settings, or change the list during the walk.
  std::vector<DDPIXELFORMAT> formats = registry().settings.textureFormats;
  for (DDPIXELFORMAT& format : formats) {
    // Stopping early is a normal outcome and still returns D3D_OK.
    if (callback(&format, context) == D3DENUMRET_CANCEL) break;
  }
  return D3D_OK;
}

HRESULT RecordingDevice::GetCaps(D3DDEVICEDESC7* desc) {
  if (!desc) return DDERR_INVALIDPARAMS;
  *desc = registry().settings.description;
  return D3D_OK;
}

// Reads back the value last accepted or the default from reset; on failure the output is left as
// it was.
HRESULT RecordingDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  int index = stateIndex(state, D3DRENDERSTATE_COUNT);
  if (index < 0 || !value) return DDERR_INVALIDPARAMS;
  *value = state_.renderStates[index];
  return D3D_OK;
}

HRESULT RecordingDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) {
  int index = stateIndex(state, D3DTSS_COUNT);
  if (index < 0 || stage >= stageCount || !value) return DDERR_INVALIDPARAMS;
  *value = state_.stageStates[stage][index];
  return D3D_OK;
}

HRESULT RecordingDevice::GetViewport(D3DVIEWPORT7* viewport) {
  if (!viewport) return DDERR_INVALIDPARAMS;
  *viewport = state_.viewport;
  return D3D_OK;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  int index = stateIndex(state, D3DRENDERSTATE_COUNT);
  HRESULT result = index < 0 ? DDERR_INVALIDPARAMS : D3D_OK;
  // An out-of-range state changes nothing but is still recorded with its error, so a test can find
  // the bad call.
  if (index >= 0) state_.renderStates[index] = value;
  if (TraceEntry* entry = record(Call::SetRenderState)) {
    entry->state = state;
    entry->value = value;
    entry->result = result;
  }
  return result;
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirectDrawSurface7* texture) {
  HRESULT result = stage < stageCount ? D3D_OK : DDERR_INVALIDPARAMS;
  if (result == D3D_OK) {
    // The new texture is retained before the old one is released. When both are the same surface
    // and the device holds its last reference, the other order would destroy it before it was
    // bound again.
    if (texture) texture->AddRef();
    if (state_.textures[stage]) state_.textures[stage]->Release();
    state_.textures[stage] = texture;
  }
  if (TraceEntry* entry = record(Call::SetTexture)) {
    entry->stage = stage;
    // The trace takes no reference, so this pointer serves for comparison only.
    entry->texture = texture;
    entry->result = result;
  }
  return result;
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  int index = stateIndex(state, D3DTSS_COUNT);
  HRESULT result = index < 0 || stage >= stageCount ? DDERR_INVALIDPARAMS : D3D_OK;
  if (result == D3D_OK) {
    state_.stageStates[stage][index] = value;
    // The one addressing state stands for both coordinates: a device reads
    // U and V from then on, as it would after setting each.
    if (state == D3DTSS_ADDRESS) {
      state_.stageStates[stage][D3DTSS_ADDRESSU] = value;
      state_.stageStates[stage][D3DTSS_ADDRESSV] = value;
    }
  }
  if (TraceEntry* entry = record(Call::SetTextureStageState)) {
    entry->stage = stage;
    entry->state = state;
    entry->value = value;
    entry->result = result;
  }
  return result;
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  // World, view and projection have the values 1 to 3 and index the four-slot array directly; slot
  // 0 is never set here.
  HRESULT result = matrix && state >= D3DTRANSFORMSTATE_WORLD && state <= D3DTRANSFORMSTATE_PROJECTION
                       ? D3D_OK
                       : DDERR_INVALIDPARAMS;
  if (result == D3D_OK) state_.transforms[state] = *matrix;
  if (TraceEntry* entry = record(Call::SetTransform)) {
    entry->state = state;
    if (matrix) entry->matrix = *matrix;
    entry->result = result;
  }
  return result;
}

HRESULT RecordingDevice::SetViewport(D3DVIEWPORT7* viewport) {
  HRESULT result = viewport ? D3D_OK : DDERR_INVALIDPARAMS;
  if (viewport) state_.viewport = *viewport;
  if (TraceEntry* entry = record(Call::SetViewport)) {
    if (viewport) entry->viewport = *viewport;
    entry->result = result;
  }
  return result;
}

// Queued answers come before the validate callback and are used up one per call. With a queue of
// one error and then D3D_OK, the first call fails, the second succeeds and the third falls through
// to the callback, or to D3D_OK without one.
HRESULT RecordingDevice::ValidateDevice(DWORD* passes) {
  DeviceSettings& settings = registry().settings;
  HRESULT result = D3D_OK;
  if (!settings.validateAnswers.empty()) {
    result = settings.validateAnswers.front();
    settings.validateAnswers.erase(settings.validateAnswers.begin());
  } else if (settings.validate) {
    // The callback sees the live state, so its answer can depend on the stages and textures set so
    // far.
    result = settings.validate(state_);
  }
  if (passes) *passes = SUCCEEDED(result) ? 1 : 0;
  if (TraceEntry* entry = record(Call::ValidateDevice)) entry->result = result;
  return result;
}

}  // namespace d3d7
