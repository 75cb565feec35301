/*
 * Fills in adapter records: the mode helpers pair a size with a depth and its channel masks,
 * defaultAdapter builds its mode list from them, and adapterWithDirect3D takes that record and
 * adds one device.
 */
#include "platform/ddraw/ddraw_faults.h"

namespace plat {

DisplayModeSpec modeSpec565(int width, int height) { return {width, height, 16, 0xF800, 0x07E0, 0x001F, DDPF_RGB}; }
DisplayModeSpec modeSpec555(int width, int height) { return {width, height, 16, 0x7C00, 0x03E0, 0x001F, DDPF_RGB}; }
DisplayModeSpec modeSpec24(int width, int height) { return {width, height, 24, 0xFF0000, 0xFF00, 0xFF, DDPF_RGB}; }
DisplayModeSpec modeSpec32(int width, int height) { return {width, height, 32, 0xFF0000, 0xFF00, 0xFF, DDPF_RGB}; }
// Palette pixels are indices, so the masks stay 0 and the palette flag joins DDPF_RGB.
DisplayModeSpec modeSpec8(int width, int height) { return {width, height, 8, 0, 0, 0, DDPF_RGB | DDPF_PALETTEINDEXED8}; }

AdapterSpec defaultAdapter() {
  AdapterSpec adapter;
  // The two sizes the options accept, each at the two depths the displays
  // can draw into.
  adapter.modes = {modeSpec565(800, 600), modeSpec32(800, 600), modeSpec565(1024, 768), modeSpec32(1024, 768)};
  return adapter;
}

AdapterSpec adapterWithDirect3D() {
  AdapterSpec adapter = defaultAdapter();
  Direct3DDeviceSpec hal;
  // The other GUID fields stay zero, so this one alone tells the device's id apart.
  hal.guid.Data1 = 0x48414C00;
  hal.name = "HAL";
  hal.description = "Direct3D HAL";
  hal.devCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_HWRASTERIZATION;
  hal.renderBitDepths = DDBD_16 | DDBD_32;
  adapter.devices = {hal};
  return adapter;
}

}  // namespace plat
