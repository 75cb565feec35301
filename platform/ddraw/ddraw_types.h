/*
 * Defines the plain data that passes between display code and the DirectDraw layer: ids, signed
 * result codes, descriptor records and the bit flags that go into them. Record members have
 * default values, so a fresh record claims nothing, and dwSize too stays 0 until someone sets it.
 * Field order and widths are part of the contract, and static_asserts hold several of the sizes.
 * Flag values repeat between groups (0x400 is DDPF_ZBUFFER, DDBLT_COLORFILL and DDBD_16), so a
 * flag has meaning only in the field or argument of its own group.
 */
#pragma once
// The records, result codes and flag values of the DirectDraw interfaces the
// display code is written against. Records without pointers have the sizes
// the interfaces fix (DDPIXELFORMAT 32, DDCAPS 380 of which the older form
// uses 316, D3DDEVICEDESC7 236); the surface descriptions carry a 64-bit
// surface pointer and so are longer than their 32-bit forms (108 and 124).

#include <cstdint>

#include "platform/window/win32_types.h"

namespace plat {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

// The fields take 4 + 2 + 2 + 8 bytes and leave no padding.
struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};
};
static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");
using REFIID = const GUID&;
using REFCLSID = const GUID&;
bool operator==(const GUID& a, const GUID& b);
bool isZeroGuid(const GUID& guid);

// Puts a decimal code into the low 16 bits under a fixed prefix: 430 is 0x1AE, so
// DDERR_SURFACEBUSY is 0x887601AE. The prefix has the top bit set, which makes each result
// negative. A code above 0xFFFF would run into the prefix.
constexpr HRESULT makeDirectDrawResult(int code) { return static_cast<HRESULT>(0x88760000u | static_cast<std::uint32_t>(code)); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT DD_OK = 0;
// The literal does not fit a signed 32-bit integer; the cast keeps its bits and gives -2147467259,
// which FAILED recognises.
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// These names share values with the general codes, so a switch cannot list both DDERR_GENERIC and
// E_FAIL as cases.
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_INVALIDMODE = makeDirectDrawResult(150);
constexpr HRESULT DDERR_INVALIDRECT = makeDirectDrawResult(160);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = makeDirectDrawResult(225);
constexpr HRESULT DDERR_NOTFOUND = makeDirectDrawResult(255);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = makeDirectDrawResult(380);
constexpr HRESULT DDERR_SURFACEBUSY = makeDirectDrawResult(430);
constexpr HRESULT DDERR_SURFACELOST = makeDirectDrawResult(450);
constexpr HRESULT DDERR_NODIRECTDRAWHW = makeDirectDrawResult(520);
constexpr HRESULT DDERR_NOTLOCKED = makeDirectDrawResult(584);
// The Direct3D results the display hands on.
constexpr HRESULT D3DERR_NODEVICE = static_cast<HRESULT>(0x887602C1u);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = static_cast<HRESULT>(0x887602F9u);

// Only the sign decides: a positive result other than S_OK still counts as success.
constexpr bool FAILED(HRESULT r) { return r < 0; }
constexpr bool SUCCEEDED(HRESULT r) { return r >= 0; }

constexpr BOOL DDENUMRET_CANCEL = 0;
constexpr BOOL DDENUMRET_OK = 1;
// Both values pass SUCCEEDED, so a callback's answer has to be compared with these constants, not
// tested for failure.
constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;

// An inclusive range of colour values; equal ends name a single colour.
struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue = 0;
  DWORD dwColorSpaceHighValue = 0;
};

// dwFlags tells which of the other fields count: the colour masks belong to DDPF_RGB, the alpha
// mask to DDPF_ALPHAPIXELS.
struct DDPIXELFORMAT {
  DWORD dwSize = 0;
  DWORD dwFlags = 0;
  DWORD dwFourCC = 0;
  DWORD dwRGBBitCount = 0;  // also the depth of Z-buffer formats
  DWORD dwRBitMask = 0;
  DWORD dwGBitMask = 0;
  DWORD dwBBitMask = 0;
  DWORD dwRGBAlphaBitMask = 0;
};
static_assert(sizeof(DDPIXELFORMAT) == 32, "DDPIXELFORMAT is 32 bytes");

struct DDSCAPS {
  DWORD dwCaps = 0;
};

struct DDSCAPS2 {
  DWORD dwCaps = 0;
  DWORD dwCaps2 = 0;
  DWORD dwCaps3 = 0;
  DWORD dwCaps4 = 0;
};

// dwFlags holds the DDSD_ bits of the fields that are filled in; the others are not to be relied
// on.
struct DDSURFACEDESC {
  DWORD dwSize = 0;
  DWORD dwFlags = 0;
  DWORD dwHeight = 0;
  DWORD dwWidth = 0;
  // Bytes from one row to the next, which may be more than the pixels need: a 16-bit row of 800
  // pixels uses 1600 bytes, but row y still starts at y * lPitch.
  LONG lPitch = 0;
  DWORD dwBackBufferCount = 0;
  DWORD dwRefreshRate = 0;
  DWORD dwAlphaBitDepth = 0;
  DWORD dwReserved = 0;
  // The nine 4-byte fields before it end at byte 36, so an 8-byte pointer is aligned up to byte
  // 40. Take the record's size from sizeof.
  void* lpSurface = nullptr;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};

// Matches DDSURFACEDESC up to and including the pixel format; only the tail differs, with wider
// capabilities and a texture stage. The two are still separate types with different sizes.
struct DDSURFACEDESC2 {
  DWORD dwSize = 0;
  DWORD dwFlags = 0;
  DWORD dwHeight = 0;
  DWORD dwWidth = 0;
  LONG lPitch = 0;
  DWORD dwBackBufferCount = 0;
  DWORD dwRefreshRate = 0;
  DWORD dwAlphaBitDepth = 0;
  DWORD dwReserved = 0;
  void* lpSurface = nullptr;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS2 ddsCaps;
  DWORD dwTextureStage = 0;
};

// The capability record; the older interface fills its first 316 bytes.
struct DDCAPS {
  DWORD dwSize = 0;
  DWORD dwCaps = 0;
  DWORD dwCaps2 = 0;
  DWORD dwCKeyCaps = 0;
  DWORD dwFXCaps = 0;
  DWORD dwFXAlphaCaps = 0;
  DWORD dwPalCaps = 0;
  DWORD dwSVCaps = 0;
  DWORD dwAlphaDepths[6] = {};
  DWORD dwZBufferBitDepths = 0;
  DWORD dwVidMemTotal = 0;
  DWORD dwVidMemFree = 0;
  // Fills the gap to ddsCaps: 17 words come before it, and 17 + 74 words make 364 bytes, to which
  // ddsCaps adds 16 for 380. The older 316 bytes are 79 words, so that form ends after 62 entries
  // of this array and never reaches ddsCaps.
  DWORD dwRest[74] = {};
  // The surface capabilities the driver offers.
  DDSCAPS2 ddsCaps;
};
static_assert(sizeof(DDCAPS) == 380, "DDCAPS is 380 bytes");
constexpr DWORD DDCAPS_DX3_SIZE = 316;

struct DDDEVICEIDENTIFIER2 {
  // The fixed arrays include the terminating zero, so a name can have at most 511 characters.
  char szDriver[512] = {};
  char szDescription[512] = {};
  std::int64_t liDriverVersion = 0;
  DWORD dwVendorId = 0;
  DWORD dwDeviceId = 0;
  DWORD dwSubSysId = 0;
  DWORD dwRevision = 0;
  GUID guidDeviceIdentifier;
  DWORD dwWHQLLevel = 0;
};

struct DDBLTFX {
  DWORD dwSize = 0;
  // Keeps dwFillColor at byte 80 (4 + 19 * 4).
  DWORD dwOther[19] = {};
  // A raw pixel in the destination's format, not a general RGB colour: full red is 0xF800 on a
  // 5-6-5 surface but 0xFF0000 on a 32-bit one.
  DWORD dwFillColor = 0;
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
};

// What a Direct3D device can do with lines or with triangles.
struct D3DPRIMCAPS {
  DWORD dwSize = 0;
  DWORD dwMiscCaps = 0;
  DWORD dwRasterCaps = 0;
  DWORD dwZCmpCaps = 0;
  DWORD dwSrcBlendCaps = 0;
  DWORD dwDestBlendCaps = 0;
  DWORD dwAlphaCmpCaps = 0;
  DWORD dwShadeCaps = 0;
  DWORD dwTextureCaps = 0;
  DWORD dwTextureFilterCaps = 0;
  DWORD dwTextureBlendCaps = 0;
  DWORD dwTextureAddressCaps = 0;
  DWORD dwStippleWidth = 0;
  DWORD dwStippleHeight = 0;
};
static_assert(sizeof(D3DPRIMCAPS) == 56, "D3DPRIMCAPS is 56 bytes");

struct D3DDEVICEDESC7 {
  DWORD dwDevCaps = 0;
  D3DPRIMCAPS dpcLineCaps;
  D3DPRIMCAPS dpcTriCaps;
  // A set of DDBD_ bits, not a number of bits: 16 and 32 together are 0x500.
  DWORD dwDeviceRenderBitDepth = 0;
  DWORD dwDeviceZBufferBitDepth = 0;
  DWORD dwMinTextureWidth = 0;
  DWORD dwMinTextureHeight = 0;
  DWORD dwMaxTextureWidth = 0;
  DWORD dwMaxTextureHeight = 0;
  DWORD dwMaxTextureRepeat = 0;
  DWORD dwMaxTextureAspectRatio = 0;
  DWORD dwMaxAnisotropy = 0;
  float dvGuardBandLeft = 0;
  float dvGuardBandTop = 0;
  float dvGuardBandRight = 0;
  float dvGuardBandBottom = 0;
  float dvExtentsAdjust = 0;
  DWORD dwStencilCaps = 0;
  DWORD dwFVFCaps = 0;
  DWORD dwTextureOpCaps = 0;
  // Two 16-bit fields share one 4-byte slot here, and again after deviceGUID; widening one would
  // break the 236-byte size.
  WORD wMaxTextureBlendStages = 0;
  WORD wMaxSimultaneousTextures = 0;
  DWORD dwMaxActiveLights = 0;
  float dvMaxVertexW = 0;
  GUID deviceGUID;
  WORD wMaxUserClipPlanes = 0;
  WORD wMaxVertexBlendMatrices = 0;
  DWORD dwVertexProcessingCaps = 0;
  DWORD dwReserved[4] = {};
};
static_assert(sizeof(D3DDEVICEDESC7) == 236, "D3DDEVICEDESC7 is 236 bytes");

// Surface description flags.
constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
constexpr DWORD DDSD_ZBUFFERBITDEPTH = 0x40;
constexpr DWORD DDSD_LPSURFACE = 0x800;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;

// Surface capabilities.
constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
constexpr DWORD DDSCAPS_COMPLEX = 0x8;
constexpr DWORD DDSCAPS_FLIP = 0x10;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x20;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD DDSCAPS_TEXTURE = 0x1000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x2000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x20000;
constexpr DWORD DDSCAPS_NONLOCALVIDMEM = 0x08000000;
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;

// Pixel format flags.
constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
constexpr DWORD DDPF_FOURCC = 0x4;
constexpr DWORD DDPF_PALETTEINDEXED4 = 0x8;
constexpr DWORD DDPF_PALETTEINDEXEDTO8 = 0x10;
// Can be set together with DDPF_RGB, as modeSpec8 does, so DDPF_RGB alone does not prove that the
// colour masks are usable.
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDPF_ZBUFFER = 0x400;
constexpr DWORD DDPF_PALETTEINDEXED1 = 0x800;
constexpr DWORD DDPF_PALETTEINDEXED2 = 0x1000;
constexpr DWORD DDPF_LUMINANCE = 0x20000;

// Cooperative levels.
constexpr DWORD DDSCL_FULLSCREEN = 0x1;
constexpr DWORD DDSCL_NORMAL = 0x8;
// DirectDraw expects this together with DDSCL_FULLSCREEN.
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;
constexpr DWORD DDSCL_FPUSETUP = 0x800;

// Locks and blits.
constexpr DWORD DDLOCK_WAIT = 0x1;
constexpr DWORD DDLOCK_WRITEONLY = 0x20;
constexpr DWORD DDLOCK_NOSYSLOCK = 0x800;
constexpr DWORD DDBLT_COLORFILL = 0x400;
constexpr DWORD DDBLT_WAIT = 0x1000000;
// Zero, so it cannot be tested with a bitwise and; it only states that no colour key is used.
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x0;
// A different bit from DDBLT_WAIT: this one is for BltFast, the other for Blt.
constexpr DWORD DDBLTFAST_WAIT = 0x10;

// Driver capabilities.
constexpr DWORD DDCAPS2_CANRENDERWINDOWED = 0x80000;

// Enumeration.
constexpr DWORD DDENUM_ATTACHEDSECONDARYDEVICES = 0x1;
constexpr DWORD DDENUM_DETACHEDSECONDARYDEVICES = 0x2;
constexpr DWORD DDENUM_NONDISPLAYDEVICES = 0x4;

// Direct3D device capabilities and render depths.
constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x1;
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x80000;
// The bits fall as the depth rises, so test them one by one and do not compare them by size.
constexpr DWORD DDBD_8 = 0x800;
constexpr DWORD DDBD_16 = 0x400;
constexpr DWORD DDBD_24 = 0x200;
constexpr DWORD DDBD_32 = 0x100;

}  // namespace plat
