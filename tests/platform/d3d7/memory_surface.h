#pragma once
// A surface in plain memory for the rasteriser's tests and benchmark:
// rows padded past their pixels and guard bytes around them, all holding a
// pattern that must stay untouched, so a write outside the picture shows.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d7/d3d7.h"

namespace raster_test {

using namespace d3d7;

// A surface in plain memory with guard bytes before and after it and odd
// padding at the end of every row, all of which must stay untouched.
class MemorySurface final : public IDirectDrawSurface7 {
 public:
  MemorySurface(int width, int height, const DDPIXELFORMAT& format)
      : width_(width),
        height_(height),
        format_(format),
        bytes_(static_cast<int>((format.dwRGBBitCount + 7) / 8)) {
    pitch_ = width * bytes_ + kPadding;
    memory_.assign(kGuard * 2 + static_cast<std::size_t>(pitch_) * height, kPattern);
    for (int y = 0; y < height; ++y) std::memset(row(y), 0, static_cast<std::size_t>(width) * bytes_);
  }
  ~MemorySurface() = default;

  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT AddAttachedSurface(IDirectDrawSurface7* surface) override {
    attached = static_cast<MemorySurface*>(surface);
    return DD_OK;
  }
  HRESULT Blt(RECT*, IDirectDrawSurface7*, RECT*, DWORD, DDBLTFX*) override { return DDERR_UNSUPPORTED; }
  HRESULT BltFast(DWORD, DWORD, IDirectDrawSurface7*, RECT*, DWORD) override { return DDERR_UNSUPPORTED; }
  HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface7** out) override {
    *out = nullptr;
    if (!attached || !caps || !(caps->dwCaps & DDSCAPS_ZBUFFER)) return DDERR_NOTFOUND;
    attached->AddRef();
    *out = attached;
    return DD_OK;
  }
  HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
    *desc = DDSURFACEDESC2();
    desc->dwSize = sizeof(DDSURFACEDESC2);
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(width_);
    desc->dwHeight = static_cast<DWORD>(height_);
    desc->lPitch = pitch_;
    desc->ddpfPixelFormat = format_;
    return DD_OK;
  }
  HRESULT IsLost() override { return DD_OK; }
  HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD, void*) override {
    if (rect) return DDERR_INVALIDPARAMS;
    if (failLock) return DDERR_SURFACEBUSY;
    HRESULT result = GetSurfaceDesc(desc);
    if (FAILED(result)) return result;
    desc->lpSurface = row(0);
    ++locks;
    return DD_OK;
  }
  HRESULT Restore() override { return DD_OK; }
  HRESULT SetClipper(IDirectDrawClipper*) override { return DD_OK; }
  HRESULT Unlock(RECT*) override {
    if (locks == 0) return DDERR_NOTLOCKED;
    --locks;
    return DD_OK;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t at(int x, int y) const {
    std::uint32_t value = 0;
    std::memcpy(&value, row(y) + x * bytes_, static_cast<std::size_t>(bytes_));
    return value;
  }
  void set(int x, int y, std::uint32_t value) {
    std::memcpy(row(y) + x * bytes_, &value, static_cast<std::size_t>(bytes_));
  }
  void fillWith(std::uint32_t value) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) set(x, y, value);
    }
  }
  // The rows, one pitch apart, and how many bytes they span.
  const std::uint8_t* firstRow() const { return row(0); }
  std::size_t frameBytes() const { return static_cast<std::size_t>(pitch_) * height_; }
  // The guard bytes and the row padding still hold the pattern.
  bool untouchedOutside() const {
    for (std::size_t i = 0; i < kGuard; ++i) {
      if (memory_[i] != kPattern || memory_[memory_.size() - 1 - i] != kPattern) return false;
    }
    for (int y = 0; y < height_; ++y) {
      for (int i = width_ * bytes_; i < pitch_; ++i) {
        if (row(y)[i] != kPattern) return false;
      }
    }
    return true;
  }

  ULONG references = 1;
  int locks = 0;
  bool failLock = false;
  MemorySurface* attached = nullptr;

 private:
  static constexpr std::size_t kGuard = 64;
  static constexpr int kPadding = 3;
  static constexpr std::uint8_t kPattern = 0xA5;
  std::uint8_t* row(int y) { return memory_.data() + kGuard + static_cast<std::size_t>(y) * pitch_; }
  const std::uint8_t* row(int y) const {
    return memory_.data() + kGuard + static_cast<std::size_t>(y) * pitch_;
  }

  int width_;
  int height_;
  DDPIXELFORMAT format_;
  int bytes_;
  int pitch_ = 0;
  std::vector<std::uint8_t> memory_;
};

}  // namespace raster_test
