#pragma once
// DirectDraw pixel-format records by their masks: the formats a device
// lists for textures, render targets and depth buffers.

#include "platform/ddraw/ddraw.h"

namespace d3d7 {

// Red, green, blue and (when its mask is not 0) alpha channels.
inline plat::DDPIXELFORMAT rgbFormat(plat::DWORD bits, plat::DWORD alpha, plat::DWORD red, plat::DWORD green,
                                     plat::DWORD blue) {
  plat::DDPIXELFORMAT format;
  format.dwSize = sizeof format;
  format.dwFlags = plat::DDPF_RGB | (alpha ? plat::DDPF_ALPHAPIXELS : 0);
  format.dwRGBBitCount = bits;
  format.dwRBitMask = red;
  format.dwGBitMask = green;
  format.dwBBitMask = blue;
  format.dwRGBAlphaBitMask = alpha;
  return format;
}

// One luminance channel (in the red mask's place) and, when its mask is
// not 0, alpha.
inline plat::DDPIXELFORMAT luminanceFormat(plat::DWORD bits, plat::DWORD luminance, plat::DWORD alpha) {
  plat::DDPIXELFORMAT format;
  format.dwSize = sizeof format;
  format.dwFlags = plat::DDPF_LUMINANCE | (alpha ? plat::DDPF_ALPHAPIXELS : 0);
  format.dwRGBBitCount = bits;
  format.dwRBitMask = luminance;
  format.dwRGBAlphaBitMask = alpha;
  return format;
}

// A depth buffer; the depth mask sits in the green mask's place.
inline plat::DDPIXELFORMAT depthFormat(plat::DWORD bits, plat::DWORD mask) {
  plat::DDPIXELFORMAT format;
  format.dwSize = sizeof format;
  format.dwFlags = plat::DDPF_ZBUFFER;
  format.dwRGBBitCount = bits;
  format.dwGBitMask = mask;
  return format;
}

}  // namespace d3d7
