// The recording device: what it keeps and records, how it checks the calls
// that would read outside their arguments, and how the Direct3D object of
// a DirectDraw 7 object lists and makes devices.

#include "platform/d3d7/d3d7.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ddraw/ddraw_faults.h"
#include "platform/window/window_system.h"

using namespace plat;
using d3d7::Call;

namespace {

// Each test starts with one adapter, recording on, an empty trace and three objects: dd, a 32 x 16
// target and direct3D. Making the device is left to the test, so that it can change the device
// settings first; TearDown releases whatever was made.
class RecordingDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    selectVideoDriver("dummy");
    directDrawFaults().reset();
    directDrawFaults().adapters = {adapterWithDirect3D()};
    d3d7::deviceSettings().reset();
    // reset() leaves recording off, so this has to follow it.
    d3d7::deviceSettings().record = true;
    // The trace outlives a single device, so entries of an earlier test would otherwise be counted
    // here.
    d3d7::deviceTrace().clear();
    void* out = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr), DD_OK);
    dd = static_cast<IDirectDraw7*>(out);
    DDSURFACEDESC2 desc;
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 32;
    desc.dwHeight = 16;
    // DDSCAPS_3DDEVICE marks the surface as one a Direct3D device may draw into.
    desc.ddsCaps.dwCaps = DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY;
    ASSERT_EQ(dd->CreateSurface(&desc, &target, nullptr), DD_OK);
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D7, &out), S_OK);
    direct3D = static_cast<IDirect3D7*>(out);
  }
  void TearDown() override {
    // Null when the test made no device or creation was refused. The device goes before the
    // objects it was made from, and the live counts are read last, so a reference still held by
    // any of them fails the test.
    if (device) device->Release();
    direct3D->Release();
    target->Release();
    dd->Release();
    EXPECT_EQ(d3d7::liveDevices(), 0);
    EXPECT_EQ(liveSurfaces(), 0);
    directDrawFaults().reset();
    d3d7::deviceSettings().reset();
  }
  // The GUID comes from the same adapter description that SetUp installs, so it names a device the
  // enumeration lists.
  GUID hal() { return adapterWithDirect3D().devices[0].guid; }

  IDirectDraw7* dd = nullptr;
  IDirectDrawSurface7* target = nullptr;
  IDirect3D7* direct3D = nullptr;
  IDirect3DDevice7* device = nullptr;
};

// Copies each description into the vector passed as context, so it can be checked after the
// enumeration ends. Returning D3DENUMRET_OK asks for the next device, so a second one would show
// in the size check.
HRESULT countDevice(char*, char*, D3DDEVICEDESC7* desc, void* context) {
  auto* seen = static_cast<std::vector<D3DDEVICEDESC7>*>(context);
  seen->push_back(*desc);
  return D3DENUMRET_OK;
}

TEST_F(RecordingDeviceTest, EnumeratesTheAdaptersHardwareDevice) {
  std::vector<D3DDEVICEDESC7> seen;
  ASSERT_EQ(direct3D->EnumDevices(countDevice, &seen), D3D_OK);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].dwDevCaps, D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_HWRASTERIZATION);
  EXPECT_EQ(seen[0].dwDeviceRenderBitDepth, DDBD_16 | DDBD_32);
  EXPECT_EQ(seen[0].wMaxSimultaneousTextures, 2);
  // An unknown device, a target that cannot take 3D drawing, or the
  // failure switch: no device.
  GUID other;
  // The target is a good one, so the GUID alone causes the refusal.
  other.Data1 = 1;
  EXPECT_EQ(direct3D->CreateDevice(other, target, &device), D3DERR_NODEVICE);
  d3d7::deviceSettings().failCreateDevice = true;
  // GUID and target are both valid now, which leaves the failure switch as the cause. The pointer
  // must stay null, as TearDown releases whatever it holds.
  EXPECT_EQ(direct3D->CreateDevice(hal(), target, &device), D3DERR_NODEVICE);
  EXPECT_EQ(device, nullptr);
}

// A device keeps no trace unless asked: the program's own device would
// otherwise hold a copy of every call of every frame.
TEST_F(RecordingDeviceTest, RecordsOnlyWhenAsked) {
  // Undoes the recording that SetUp switched on.
  d3d7::deviceSettings().reset();
  ASSERT_EQ(direct3D->CreateDevice(hal(), target, &device), D3D_OK);
  D3DTLVERTEX_FLAT vertices[3];
  for (int frame = 0; frame < 3; ++frame) {
    device->BeginScene();
    device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 129);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, vertices, 3, 0);
    device->EndScene();
  }
  EXPECT_TRUE(d3d7::deviceTrace().entries.empty());
  // The same device starts to record, so the setting is read at the call and not fixed at
  // creation. The count of one also shows that the three earlier frames were not kept.
  d3d7::deviceSettings().record = true;
  device->BeginScene();
  EXPECT_EQ(d3d7::deviceTrace().count(Call::BeginScene), 1u);
}

TEST_F(RecordingDeviceTest, RecordsStatesAndCopiesOfDraws) {
  ASSERT_EQ(direct3D->CreateDevice(hal(), target, &device), D3D_OK);
  // state() belongs to the recorder and not to the Direct3D interface, hence the cast.
  auto* recorder = static_cast<d3d7::RecordingDevice*>(device);
  // The viewport starts as the whole target. Nothing is attached to it, so there is no depth
  // buffer and depth testing starts off.
  EXPECT_EQ(recorder->state().viewport.dwWidth, 32u);
  EXPECT_EQ(recorder->state().depthBuffer, nullptr);
  EXPECT_EQ(recorder->state().renderStates[D3DRENDERSTATE_ZENABLE], static_cast<DWORD>(D3DZB_FALSE));
  device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 129);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTexture(0, target);
  EXPECT_EQ(recorder->state().renderStates[D3DRENDERSTATE_ALPHAREF], 129u);
  EXPECT_EQ(recorder->state().stageStates[1][D3DTSS_COLOROP], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(recorder->state().textures[0], target);
  D3DTLVERTEX_FLAT vertices[3];
  // A mark in the last vertex, looked for in the trace further down.
  vertices[2].sx = 7;
  // Outside a scene a draw fails but is still recorded.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, vertices, 3, 0),
            D3DERR_SCENE_NOT_IN_SCENE);
  device->BeginScene();
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, vertices, 3, 0), D3D_OK);
  vertices[2].sx = 99;  // the trace keeps its own copy
  // Index 3 is one past the last of the vertices 0 to 2, so the whole call is refused.
  WORD bad[3] = {0, 1, 3};
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, vertices, 3, bad, 3, 0),
            DDERR_INVALIDPARAMS);
  // The format has a colour but no position.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_DIFFUSE, vertices, 3, 0), D3DERR_INVALIDVERTEXFORMAT);
  device->EndScene();
  device->SetTexture(0, nullptr);
  const d3d7::Trace& trace = d3d7::deviceTrace();
  // The draw outside the scene, the good one and the one with the bad format; the indexed draw is
  // a different call. Entry 1 is therefore the good draw.
  ASSERT_EQ(trace.count(Call::DrawPrimitive), 3u);
  const d3d7::TraceEntry* drawn = trace.all(Call::DrawPrimitive)[1];
  // Three vertices of 20 bytes: four floats and a colour.
  EXPECT_EQ(drawn->vertices.size(), 60u);
  EXPECT_FLOAT_EQ(drawn->vertex<D3DTLVERTEX_FLAT>(2).sx, 7.0f);
  EXPECT_EQ(trace.renderStateValues(D3DRENDERSTATE_ALPHAREF), std::vector<DWORD>{129});
  // A Z-buffer clear needs a Z buffer.
  D3DRECT rect{0, 0, 4, 4};
  EXPECT_EQ(device->Clear(1, &rect, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
}

TEST_F(RecordingDeviceTest, TheAddressStateSetsBothCoordinatesAddressing) {
  ASSERT_EQ(direct3D->CreateDevice(hal(), target, &device), D3D_OK);
  auto* recorder = static_cast<d3d7::RecordingDevice*>(device);
  // Points into the device's live state, so it shows each later call without being fetched again.
  const DWORD* stage = recorder->state().stageStates[1];
  // Each step: the state set, its value, then U and V addressing as a device reads them back.
  const struct {
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
    DWORD u, v;
  } steps[] = {
      {D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, 0},
      {D3DTSS_ADDRESS, D3DTADDRESS_MIRROR, D3DTADDRESS_MIRROR, D3DTADDRESS_MIRROR},
      {D3DTSS_ADDRESSV, D3DTADDRESS_BORDER, D3DTADDRESS_MIRROR, D3DTADDRESS_BORDER},
      {D3DTSS_ADDRESS, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
  };
  // The steps build on each other on one device: ADDRESSV = BORDER in the third leaves U at the
  // MIRROR that the second set through ADDRESS.
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.state) + " " + std::to_string(step.value));
    ASSERT_EQ(device->SetTextureStageState(1, step.state, step.value), D3D_OK);
    EXPECT_EQ(stage[D3DTSS_ADDRESSU], step.u);
    EXPECT_EQ(stage[D3DTSS_ADDRESSV], step.v);
  }
}

TEST_F(RecordingDeviceTest, ValidateAnswersInOrderThenByRule) {
  ASSERT_EQ(direct3D->CreateDevice(hal(), target, &device), D3D_OK);
  // The list is used up first, one answer a call; the third call finds it empty and falls to the
  // rule.
  d3d7::deviceSettings().validateAnswers = {E_FAIL, D3D_OK};
  d3d7::deviceSettings().validate = [](const d3d7::DeviceState& state) {
    return state.renderStates[D3DRENDERSTATE_ALPHABLENDENABLE] ? E_FAIL : D3D_OK;
  };
  // Neither 0 nor 1, so a count that was never written would show.
  DWORD passes = 5;
  EXPECT_EQ(device->ValidateDevice(&passes), E_FAIL);
  EXPECT_EQ(passes, 0u);
  EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
  EXPECT_EQ(passes, 1u);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  EXPECT_EQ(device->ValidateDevice(&passes), E_FAIL);
}

// Adds its calls up in an int owned by the test: 1 for a clear, 10 for a draw that sees a render
// target, 1000 for one that does not. The sum then tells what arrived.
class CountingBackend : public d3d7::DrawBackend {
 public:
  explicit CountingBackend(int& calls) : calls_(calls) {}
  void clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, const d3d7::DeviceState&) override { ++calls_; }
  void draw(D3DPRIMITIVETYPE, DWORD, const void*, DWORD, const WORD*, DWORD, const d3d7::DeviceState& state) override {
    calls_ += state.renderTarget ? 10 : 1000;
  }

 private:
  int& calls_;
};

TEST_F(RecordingDeviceTest, HandsClearsAndDrawsToTheBackend) {
  int calls = 0;
  d3d7::deviceSettings().makeBackend = [&] { return std::make_unique<CountingBackend>(calls); };
  ASSERT_EQ(direct3D->CreateDevice(hal(), target, &device), D3D_OK);
  D3DRECT rect{0, 0, 4, 4};
  device->Clear(1, &rect, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device->BeginScene();
  D3DTLVERTEX_FLAT vertices[3];
  device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, vertices, 3, 0);
  // A refused draw does not reach it.
  device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, nullptr, 3, 0);
  device->EndScene();
  // One clear and one draw: 1 + 10. Had the refused draw come through as well, it would be 21.
  EXPECT_EQ(calls, 11);
}

}  // namespace
