#pragma once
// What the DirectDraw layer offers and where it fails, for tests: the
// adapters with their modes and Direct3D devices, and switches that make
// single calls fail or surfaces lost or busy.

#include <string>
#include <vector>

#include "platform/ddraw/ddraw_types.h"

namespace plat {

struct DisplayModeSpec {
  int width = 0;
  int height = 0;
  int bits = 0;
  DWORD redMask = 0;
  DWORD greenMask = 0;
  DWORD blueMask = 0;
  DWORD formatFlags = DDPF_RGB;
};

// A 16-bit 5-6-5, 16-bit 5-5-5, 24-bit or 32-bit RGB mode, or an 8-bit
// palette mode.
DisplayModeSpec modeSpec565(int width, int height);
DisplayModeSpec modeSpec555(int width, int height);
DisplayModeSpec modeSpec24(int width, int height);
DisplayModeSpec modeSpec32(int width, int height);
DisplayModeSpec modeSpec8(int width, int height);

struct Direct3DDeviceSpec {
  GUID guid;
  std::string name;
  std::string description;
  DWORD devCaps = D3DDEVCAPS_FLOATTLVERTEX;
  DWORD renderBitDepths = DDBD_16 | DDBD_32;
};

struct AdapterSpec {
  GUID guid;  // all zero: the primary display
  std::string description = "Primary Display";
  std::string driver = "display";
  std::string identifierDescription = "SDL2 Display Adapter";
  DWORD vendorId = 0;
  DWORD deviceId = 0;
  DWORD subsystemId = 0;
  bool canRenderWindowed = true;
  // DirectDrawCreate / DirectDrawCreateEx fail for this adapter.
  bool createFails = false;
  // The object answers the older generation's second form.
  bool offersDirectDraw2 = true;
  // The object answers IID_IDirect3D7.
  bool offersDirect3D = true;
  std::vector<DisplayModeSpec> modes;
  std::vector<Direct3DDeviceSpec> devices;
};

// The adapter offered when a test set none.
AdapterSpec defaultAdapter();
// The default adapter with one hardware Direct3D device ("HAL", GUID data
// 0x48414C00) that takes floating-point pre-transformed vertices and draws
// at 16 and 32 bits.
AdapterSpec adapterWithDirect3D();

struct DirectDrawFaults {
  // Empty: the default adapter.
  std::vector<AdapterSpec> adapters;
  // GetProcAddress finds no "DirectDrawEnumerateExA" / "DirectDrawCreateEx".
  bool noEnumerateEx = false;
  bool noCreateEx = false;
  // The calls named fail.
  bool failCreate = false;
  bool failQueryDirect3D = false;
  bool failCooperativeLevel = false;
  bool failDisplayMode = false;
  bool failPrimarySurface = false;
  bool failVideoMemory = false;
  bool failSystemMemory = false;
  bool failAttachedSurface = false;
  // AddAttachedSurface refuses to attach (a depth buffer to its target).
  bool failAddAttachedSurface = false;
  bool failCreateClipper = false;
  bool failSetHWnd = false;
  bool failSetClipper = false;
  // Locks answer DDERR_SURFACEBUSY, or another failure.
  bool lockBusy = false;
  bool lockFails = false;
  // Locks hand back a pitch this many bytes below the surface's own, as a
  // faulty driver might: shorter than a row once it passes the padding.
  int lockPitchShortBy = 0;
  // Restore (and RestoreAllSurfaces) leave lost surfaces lost.
  bool restoreFails = false;
  // GetAvailableVidMem's free and total figure.
  DWORD videoMemory = 64u << 20;
  void reset() { *this = DirectDrawFaults(); }
};
DirectDrawFaults& directDrawFaults();

// Every live surface reports lost until restored.
void loseAllSurfaces();
// Surfaces and DirectDraw objects alive, for leak checks.
int liveSurfaces();
int liveDirectDrawObjects();
// How many blits onto a primary surface were shown.
int primaryBlits();

}  // namespace plat
