#pragma once
// What the style tests share: the file manager on a fresh temporary folder
// with the image format manager over it, and small pictures written by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/file/manager/file_manager.h"
#include "engine/format/image_format_manager.h"
#include "tests/engine/file/win32/disk_test_support.h"
#include "tests/support/little_endian.h"

namespace style_test {

using little_endian::put16;
using little_endian::put32;

// A 24-bit bottom-up BMP file of the size, every pixel white.
inline std::string bmp24(int width, int height) {
  const std::uint32_t row = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
  const std::uint32_t data = row * static_cast<std::uint32_t>(height);
  std::string out = "BM";
  put32(out, 54 + data);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(width));
  put32(out, static_cast<std::uint32_t>(height));
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, data);
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  for (int y = 0; y < height; ++y) {
    std::string line(static_cast<std::size_t>(width) * 3, '\xFF');
    line.resize(row, '\0');
    out += line;
  }
  return out;
}

}  // namespace style_test

// The file manager on a fresh folder and the image format manager created.
// The picture cache keeps every path it was asked for as long as the
// program runs, so every test names pictures of its own.
class StylePictures : public testing::Test {
 protected:
  void SetUp() override {
    savedPath_ = fileManager.searchPath();
    fileManager.created = true;
    fileManager.setSearchPath(tree.deviceRoot());
    imageFormatManager.created = true;
    imageFormatManager.create();
  }
  void TearDown() override { fileManager.setSearchPath(savedPath_); }

  disk_test::TempTree tree;
  String savedPath_;
};
