#pragma once
// Image classes that only the tests use: a plain image with nothing but the
// two pixel operations (every other operation is the base's generic one),
// and a surface that supplies its pixels only while locked and counts its
// locks.

#include <cstdint>
#include <vector>

#include "engine/image/image.h"
#include "engine/image/image32.h"

namespace image_test {

class PlainImage : public Image {
 public:
  explicit PlainImage(Point size) : Image(PixelFormat::standard32(), size), colours_(size.x * size.y) {}
  Color32 getPixel(Point p) const override { return colours_[p.y * width() + p.x]; }
  void setPixel(Point p, Color32 colour) override { colours_[p.y * width() + p.x] = colour; }

 private:
  std::vector<Color32> colours_;
};

class CountingSurface : public Image32 {
 public:
  explicit CountingSurface(Point size)
      : Image32(size), memory_(static_cast<std::size_t>(size.x) * size.y * 4) {}

  bool lock() override {
    ++locks;
    if (failLock) return false;
    setPixelPointer(memory_.data(), width() * 4);
    return true;
  }
  void unlock() override {
    ++unlocks;
    setPixelPointer(nullptr, 0);
  }

  int locks = 0;
  int unlocks = 0;
  bool failLock = false;

 private:
  std::vector<std::uint8_t> memory_;
};

}  // namespace image_test
