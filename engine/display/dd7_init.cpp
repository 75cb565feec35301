// Start-up of the DirectDraw 7 family: every adapter, and on each every
// Direct3D device that can draw, becomes a registered device with its list
// of display modes.

#include <cstring>

#include "engine/display/dd7_display.h"
#include "engine/display/display_manager.h"
#include "engine/report/error_record.h"
#include "platform/window/window.h"

using namespace plat;

namespace {

// Registers DirectDraw 7 devices with the display manager through nested callbacks.
// initDirectDraw7 finds two entry points in ddraw.dll and enumerates the adapters; adapterCallback
// gathers an adapter's data in a temporary record, makes a plain device for the primary adapter
// and enumerates the Direct3D devices, which deviceCallback turns into devices of their own. Both
// paths fill the mode list with buildModes before registerDevice decides on it. The callbacks
// share the creation function and the device count, so the function must be set before the
// enumeration starts.
DirectDrawCreateExFunction directDrawCreateEx = nullptr;
int registeredDevices = 0;

// What the Direct3D device callback needs of its adapter.
struct AdapterContext {
  DD7DisplayDevice* record;
  DDDEVICEIDENTIFIER2* identifier;
  IDirectDraw7* directDraw;
};

// Copies just the adapter's part of a record; identity, description, Direct3D fields and modes are
// left for the caller to fill. A new adapter field has to be added here too, or the devices made
// from the record will lack it.
void copyRecord(DD7DisplayDevice& to, const DD7DisplayDevice& from) {
  to.adapterGuid = from.adapterGuid;
  std::memcpy(to.adapterDescription, from.adapterDescription, sizeof to.adapterDescription);
  std::memcpy(to.adapterDriver, from.adapterDriver, sizeof to.adapterDriver);
  to.driverCaps = from.driverCaps;
  to.emulationCaps = from.emulationCaps;
  to.monitor = from.monitor;
  to.canRenderWindowed = from.canRenderWindowed;
  to.isPrimary = from.isPrimary;
}

// Appends the reported mode to the device's list if the device can use it. A skipped mode still
// returns DDENUMRET_OK, because DDENUMRET_CANCEL would end the whole enumeration.
HRESULT modeCallback(DDSURFACEDESC2* desc, void* context) {
  if (!desc || !context) return DDENUMRET_CANCEL;
  auto* device = static_cast<DD7DisplayDevice*>(context);
  const DDPIXELFORMAT& format = desc->ddpfPixelFormat;
  DWORD bits = format.dwRGBBitCount;
  // A Direct3D device takes a 16- or 32-bit mode only if it can render at that depth, and no
  // 24-bit mode. With just DDBD_16 set, 640 x 480 x 16 stays and 640 x 480 x 32 is dropped.
  // Without has3D these tests are skipped.
  if (device->has3D) {
    DWORD depths = device->d3dDesc.dwDeviceRenderBitDepth;
    if (bits == 32 && !(depths & DDBD_32)) return DDENUMRET_OK;
    if (bits == 16 && !(depths & DDBD_16)) return DDENUMRET_OK;
    if (bits == 24) return DDENUMRET_OK;
  }
  constexpr DWORD paletteFlags = DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 |
                                 DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXEDTO8;
  if (!(format.dwFlags & DDPF_RGB) || bits == 8 || (format.dwFlags & paletteFlags)) return DDENUMRET_OK;
  DD7DisplayDevice::ModeEntry entry;
  String::format(entry.mode.name, "%ld x %ld x %ld", static_cast<long>(desc->dwWidth),
                 static_cast<long>(desc->dwHeight), static_cast<long>(bits));
  entry.mode.width = static_cast<std::int32_t>(desc->dwWidth);
  entry.mode.height = static_cast<std::int32_t>(desc->dwHeight);
  entry.mode.depth = static_cast<std::int32_t>(bits);
  entry.mode.redMask = format.dwRBitMask;
  entry.mode.greenMask = format.dwGBitMask;
  entry.mode.blueMask = format.dwBBitMask;
  entry.description = *desc;
  device->modes.push_back(entry);
  return DDENUMRET_OK;
}

void buildModes(IDirectDraw7* directDraw, DD7DisplayDevice* device) {
  // The windowed entry goes in before the enumeration so that it comes first in the list. It also
  // gives a device that can render windowed at least one entry, so it is registered even if its
  // full-screen modes are all filtered out.
  if (device->canRenderWindowed) {
    DD7DisplayDevice::ModeEntry windowed;
    windowed.mode.name = "Windowed";
    windowed.mode.flags = DisplayMode::windowedFlag;
    device->modes.push_back(windowed);
  }
  directDraw->EnumDisplayModes(0, nullptr, device, modeCallback);
}

// Hands the new device to the manager when it has modes; the start-up's
// own reference goes either way.
void registerDevice(DD7DisplayDevice* device) {
  if (!device->modes.empty()) {
    displayManager.addDevice(device);
    ++registeredDevices;
  }
  device->release();
}

HRESULT deviceCallback(char* description, char* name, D3DDEVICEDESC7* desc, void* context) {
  if (!desc || !context) return D3DENUMRET_CANCEL;
  auto* adapter = static_cast<AdapterContext*>(context);
  if (!(desc->dwDevCaps & D3DDEVCAPS_FLOATTLVERTEX)) return D3DENUMRET_OK;
  bool hardware = (desc->dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0;
  if (!hardware && !isZeroGuid(desc->deviceGUID)) return D3DENUMRET_OK;
  const DDDEVICEIDENTIFIER2& identifier = *adapter->identifier;
  auto* device = new DD7DisplayDevice;
  copyRecord(*device, *adapter->record);
  // With vendor 1, device 2, subsystem 3 and name n this gives "1 2 3 n ! " followed by the
  // adapter's description; a null name leaves its place empty.
  String::format(device->identity, "%d %d %d %s ! %s", static_cast<int>(identifier.dwVendorId),
                 static_cast<int>(identifier.dwDeviceId), static_cast<int>(identifier.dwSubSysId), name ? name : "",
                 identifier.szDescription);
  if (hardware) {
    String::format(device->description, "%s - Direct3D in hardware", identifier.szDescription);
  } else {
    String::format(device->description, "%s - Direct3D in software (%s)", identifier.szDescription,
                   description ? description : "");
  }
  device->d3dGuid = desc->deviceGUID;
  copyDeviceName(device->d3dName, name);
  device->d3dDesc = *desc;
  device->d3dAvailable = hardware;
  // Must be set, like d3dDesc, before buildModes, because modeCallback reads both to filter by
  // depth.
  device->has3D = true;
  buildModes(adapter->directDraw, device);
  registerDevice(device);
  return D3DENUMRET_OK;
}

BOOL adapterCallback(GUID* guid, char* description, char* driver, void*, HMONITOR monitor) {
  IDirectDraw7* directDraw = nullptr;
  if (FAILED(directDrawCreateEx(guid, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr))) {
    reportWarning("dd7_init", 345, "Can't create DDraw7 device during enumeration!");
    // Returning OK moves on to the next adapter, so one that fails does not stop the others.
    return DDENUMRET_OK;
  }
  DDDEVICEIDENTIFIER2 identifier;
  directDraw->GetDeviceIdentifier(&identifier, 0);
  // The adapter's record, copied into each device made for it.
  auto* record = new DD7DisplayDevice;
  // GetCaps needs dwSize filled in beforehand to know which structure size it is given.
  record->driverCaps.dwSize = sizeof(DDCAPS);
  record->emulationCaps.dwSize = sizeof(DDCAPS);
  directDraw->GetCaps(&record->driverCaps, &record->emulationCaps);
  record->canRenderWindowed = (record->driverCaps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED) != 0;
  // The primary adapter is reported with a null GUID pointer. It is stored as a zero GUID, which
  // the test below takes as the mark of the primary.
  record->adapterGuid = guid ? *guid : GUID();
  copyDeviceName(record->adapterDescription, description);
  copyDeviceName(record->adapterDriver, driver);
  record->monitor = monitor;
  if (isZeroGuid(record->adapterGuid)) {
    record->isPrimary = true;
    auto* plain = new DD7DisplayDevice;
    copyRecord(*plain, *record);
    copyDeviceName(plain->d3dName, "null");
    String::format(plain->identity, "%d %d %d %s ! %s", static_cast<int>(identifier.dwVendorId),
                   static_cast<int>(identifier.dwDeviceId), static_cast<int>(identifier.dwSubSysId), "Vantrel",
                   "Software");
    String::format(plain->description, "%s - DirectX software rendering", identifier.szDescription);
    buildModes(directDraw, plain);
    registerDevice(plain);
  }
  IDirect3D7* direct3D = nullptr;
  if (FAILED(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)))) {
    reportWarning("dd7_init", 435, "Can't query IDirect3D7 interface during enumeration!");
  } else {
    // The context can live on the stack because EnumDevices makes its callbacks before it returns.
    AdapterContext context{record, &identifier, directDraw};
    direct3D->EnumDevices(deviceCallback, &context);
    direct3D->Release();
  }
  // The devices hold copies of the record's fields, so the record is no longer needed.
  record->release();
  directDraw->Release();
  return DDENUMRET_OK;
}

}  // namespace

bool initDirectDraw7() {
  registeredDevices = 0;
  HMODULE module = GetModuleHandleA("ddraw.dll");
  if (!module) {
    reportWarning("dd7_init", 488, "Can't load DDRAW.DLL!");
    return false;
  }
  auto enumerate = reinterpret_cast<DirectDrawEnumerateExFunction>(GetProcAddress(module, "DirectDrawEnumerateExA"));
  if (!enumerate) {
    reportWarning("dd7_init", 474, "Can't GetProcAddress() for DirectDrawEnumerateExA");
    return false;
  }
  directDrawCreateEx = reinterpret_cast<DirectDrawCreateExFunction>(GetProcAddress(module, "DirectDrawCreateEx"));
  if (!directDrawCreateEx) {
    reportWarning("dd7_init", 481, "Can't GetProcAddress() for DirectDrawCreateEx");
    return false;
  }
  enumerate(adapterCallback, nullptr,
            DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);
  // The callbacks have run by the time enumerate returns, so the count is final. False means
  // nothing was added here, and the manager can go on to the next family.
  if (registeredDevices > 0) return true;
  reportWarning("dd7_init", 501, "No DirectX7 modes");
  return false;
}
