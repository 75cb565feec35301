#pragma once
// Direct3D 7 over the DirectDraw layer: the IDirect3D7 object that
// IDirectDraw7::QueryInterface(IID_IDirect3D7) hands out, and the one kind
// of IDirect3DDevice7 it makes, a recording device.
//
// The recording device keeps the state a real device would (render
// states, texture stage states, bound textures, viewport, transforms) in
// a d3d7::DeviceState and appends every call that changes or uses it to
// the process-wide trace (d3d7::deviceTrace()), with copies of the
// vertices and indices of each draw. What the device reports and answers
// (its description, texture and depth formats, ValidateDevice's answers)
// comes from d3d7::deviceSettings(), which tests change.
//
// Drawing seam. A device draws pictures only when a DrawBackend is
// attached (DeviceSettings::makeBackend when the device is made, or
// RecordingDevice::setBackend). Then Clear, DrawPrimitive and
// DrawIndexedPrimitive are handed on, after recording, with the device's
// current DeviceState:
//   - state.renderStates[D3DRENDERSTATE_*] and
//     state.stageStates[stage][D3DTSS_*] hold the values last set (or the
//     defaults of a new device, see DeviceState::reset);
//   - state.textures[stage] is the surface bound to the stage (not
//     retained by the state; null when none);
//   - state.viewport is the last viewport set (the whole target at first);
//   - state.renderTarget is the surface the device was made on and
//     state.depthBuffer the Z-buffer surface attached to it, or null.
// Surfaces are DirectDraw 7 surfaces: a backend reads and writes them with
// Lock/Unlock (DDLOCK_WAIT) and learns their size, pitch and pixel format
// from the lock's DDSURFACEDESC2. Vertex data is as the FVF bits describe
// (vertexSize gives the stride); indices are 16-bit. Depth-buffer
// surfaces are 16 bits per value (0 near, 0xFFFF far) unless their pixel
// format says 32. A backend must not keep the state or vertex pointers
// past the call. This library does not link the DirectDraw layer (the
// layer links it), so a backend uses surfaces only through their
// interface.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/d3d7/d3d7_types.h"
#include "platform/ddraw/ddraw.h"

namespace plat {

class IDirect3DDevice7 : public IUnknown {
 public:
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, D3DVALUE z, DWORD stencil) = 0;
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount, DWORD flags) = 0;
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount,
                                       WORD* indices, DWORD indexCount, DWORD flags) = 0;
  virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) = 0;
  virtual HRESULT GetCaps(D3DDEVICEDESC7* desc) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT7* viewport) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) = 0;
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT SetViewport(D3DVIEWPORT7* viewport) = 0;
  virtual HRESULT ValidateDevice(DWORD* passes) = 0;

 protected:
  ~IDirect3DDevice7() = default;
};

class IDirect3D7 : public IUnknown {
 public:
  virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context) = 0;
  virtual HRESULT CreateDevice(REFCLSID device, IDirectDrawSurface7* target, IDirect3DDevice7** out) = 0;
  virtual HRESULT EnumZBufferFormats(REFCLSID device, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) = 0;

 protected:
  ~IDirect3D7() = default;
};

}  // namespace plat

namespace d3d7 {

using namespace plat;

constexpr DWORD stageCount = 8;

struct DeviceState {
  DWORD renderStates[D3DRENDERSTATE_COUNT] = {};
  DWORD stageStates[stageCount][D3DTSS_COUNT] = {};
  IDirectDrawSurface7* textures[stageCount] = {};
  D3DVIEWPORT7 viewport;
  D3DMATRIX transforms[4];  // indexed by D3DTRANSFORMSTATETYPE
  IDirectDrawSurface7* renderTarget = nullptr;
  IDirectDrawSurface7* depthBuffer = nullptr;

  // The values of a new device drawing into a target of the size given:
  // depth test (LESSEQUAL) and depth writes on when there is a depth
  // buffer, Gouraud shading, solid fill, counter-clockwise culling, blend
  // ONE/ZERO off, alpha test off (ALWAYS, reference 0); stage 0 modulates
  // texture and current colour and selects texture alpha, the other stages
  // are disabled; every stage uses point filters, no mip filter and its own
  // coordinate set; no textures; the viewport covers the target.
  void reset(DWORD width, DWORD height, bool hasDepthBuffer);
};

class DrawBackend {
 public:
  virtual ~DrawBackend() = default;
  virtual void clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                     const DeviceState& state) = 0;
  virtual void draw(D3DPRIMITIVETYPE type, DWORD fvf, const void* vertices, DWORD vertexCount,
                    const WORD* indices /*null when not indexed*/, DWORD indexCount, const DeviceState& state) = 0;
};

// One recorded device call.
enum class Call {
  BeginScene,
  EndScene,
  Clear,
  DrawPrimitive,
  DrawIndexedPrimitive,
  SetRenderState,
  SetTextureStageState,
  SetTexture,
  SetTransform,
  SetViewport,
  ValidateDevice,
};

struct TraceEntry {
  Call call = Call::BeginScene;
  HRESULT result = D3D_OK;
  // SetRenderState: state and value. SetTextureStageState: stage, state
  // and value. SetTexture: stage and texture (identity only; it may be
  // gone by the time the trace is read). SetTransform: state.
  DWORD stage = 0;
  DWORD state = 0;
  DWORD value = 0;
  IDirectDrawSurface7* texture = nullptr;
  // Clear.
  std::vector<D3DRECT> rects;
  DWORD flags = 0;
  D3DCOLOR colour = 0;
  float z = 0;
  // Draws: the primitive, the vertex format, copies of the vertex bytes
  // and the indices.
  D3DPRIMITIVETYPE primitive = D3DPT_POINTLIST;
  DWORD fvf = 0;
  DWORD vertexCount = 0;
  std::vector<std::uint8_t> vertices;
  std::vector<WORD> indices;
  // SetViewport and SetTransform.
  D3DVIEWPORT7 viewport;
  D3DMATRIX matrix;

  // Vertex i of a draw read as the layout V (D3DTLVERTEX_FLAT, _TEX1 or
  // _TEX2, which must match the format's stride).
  template <class V>
  V vertex(std::size_t i) const;
};

struct Trace {
  std::vector<TraceEntry> entries;
  void clear() { entries.clear(); }
  std::size_t count(Call call) const;
  // The entries of one kind, in order.
  std::vector<const TraceEntry*> all(Call call) const;
  // SetRenderState calls for the state given, in order.
  std::vector<DWORD> renderStateValues(D3DRENDERSTATETYPE state) const;
};

// Every device appends here while DeviceSettings::record is set (tests set
// it; it is off by default).
Trace& deviceTrace();

struct DeviceSettings {
  // What EnumDevices reports for each device of an adapter, besides the
  // adapter's own capability bits, render depths and GUID. The default is
  // a capable device: textures 1 to 2048 pixels a side with power-of-two
  // sides, two simultaneous textures, all blends, filters and compares the
  // renderer uses, alpha test GREATER.
  D3DDEVICEDESC7 description;
  // What EnumTextureFormats lists, in order. Default: 8-8-8-8 (ARGB),
  // 4-4-4-4, 5-6-5 and 1-5-5-5.
  std::vector<DDPIXELFORMAT> textureFormats;
  // What EnumZBufferFormats lists. Default: one 16-bit format.
  std::vector<DDPIXELFORMAT> depthFormats;
  // ValidateDevice: the next answer of the queue while it has one, else
  // validate(state) when set, else D3D_OK. passes is set to 1 on success.
  std::vector<HRESULT> validateAnswers;
  std::function<HRESULT(const DeviceState&)> validate;
  // Makes the backend of each device made from now on; empty: none.
  std::function<std::unique_ptr<DrawBackend>()> makeBackend;
  // CreateDevice fails with D3DERR_NODEVICE (0x887602C1).
  bool failCreateDevice = false;
  // BeginScene fails with DDERR_SURFACELOST (its target lost) and opens no
  // scene.
  bool failBeginScene = false;
  // Calls are appended to deviceTrace(). Off unless a test asks: a device
  // of a running program would otherwise keep every call of every frame.
  bool record = false;

  DeviceSettings();
  void reset() { *this = DeviceSettings(); }
};
DeviceSettings& deviceSettings();

// Pixel formats for texture lists.
DDPIXELFORMAT formatARGB8888();
DDPIXELFORMAT formatARGB4444();
DDPIXELFORMAT formatRGB565();
DDPIXELFORMAT formatARGB1555();
DDPIXELFORMAT formatXRGB8888();
DDPIXELFORMAT formatPalette8();
DDPIXELFORMAT formatDepth16();

class RecordingDevice;
// Makes a recording device drawing into target (which it retains, and
// whose attached Z-buffer, if any, it uses). Null when the settings say
// creation fails.
RecordingDevice* createRecordingDevice(IDirectDrawSurface7* target);
// Devices alive, for leak checks.
int liveDevices();

class RecordingDevice final : public IDirect3DDevice7 {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR colour, D3DVALUE z, DWORD stencil) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount, DWORD flags) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount, WORD* indices,
                               DWORD indexCount, DWORD flags) override;
  HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) override;
  HRESULT GetCaps(D3DDEVICEDESC7* desc) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;
  HRESULT GetViewport(D3DVIEWPORT7* viewport) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(D3DVIEWPORT7* viewport) override;
  HRESULT ValidateDevice(DWORD* passes) override;

  const DeviceState& state() const { return state_; }
  bool inScene() const { return inScene_; }
  // Hands clears and draws to backend (owned) from now on; null: none.
  void setBackend(std::unique_ptr<DrawBackend> backend);
  DrawBackend* backend() const { return backend_.get(); }

 private:
  friend RecordingDevice* createRecordingDevice(IDirectDrawSurface7* target);
  RecordingDevice(IDirectDrawSurface7* target, IDirectDrawSurface7* depth, DWORD width, DWORD height);
  ~RecordingDevice();
  TraceEntry* record(Call call);

  ReferenceCount references_;
  DeviceState state_;
  bool inScene_ = false;
  std::unique_ptr<DrawBackend> backend_;
};

template <class V>
V TraceEntry::vertex(std::size_t i) const {
  V out;
  std::size_t stride = vertexSize(fvf);
  if (stride == sizeof(V) && (i + 1) * stride <= vertices.size()) {
    const std::uint8_t* from = vertices.data() + i * stride;
    std::uint8_t* to = reinterpret_cast<std::uint8_t*>(&out);
    for (std::size_t b = 0; b < sizeof(V); ++b) to[b] = from[b];
  }
  return out;
}

}  // namespace d3d7
