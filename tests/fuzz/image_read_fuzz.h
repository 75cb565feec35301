#pragma once
// The shared body of the picture reader fuzz targets: read arbitrary bytes
// with one format device (and its readAll), then touch the pixels of
// whatever came back, so that a reader that sizes its buffer wrongly or
// leaves it locked shows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/format/format_checks.h"
#include "engine/format/image_format_device.h"
#include "engine/image/image.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"

inline void fuzzCheck(bool condition) {
  if (!condition) __builtin_trap();
}

inline void fuzzTouch(Image* image) {
  if (image == nullptr) return;
  fuzzCheck(image->width() >= 1 && image->height() >= 1);
  fuzzCheck(image->width() <= formatChecks::maxSide && image->height() <= formatChecks::maxSide);
  fuzzCheck(image->lockCount() == 0);
  // Every row of a small picture; a sample of the rows of a large one
  // (the first and the last always), so that one input stays quick.
  volatile std::uint32_t sum = 0;
  {
    ImageLock lock(image);
    const std::int32_t height = image->height();
    const std::int32_t step = height > 64 ? height / 64 : 1;
    auto touchRow = [&](std::int32_t y) {
      for (std::int32_t x = 0; x < image->width(); ++x) sum = sum + image->getPixel(Point(x, y)).word();
    };
    for (std::int32_t y = 0; y < height; y += step) touchRow(y);
    if ((height - 1) % step != 0) touchRow(height - 1);
  }
  image->release();
}

inline int fuzzImageDevice(ImageFormatDevice& device, const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::uint8_t> block(data, data + size);
    auto* file = new RamFile;
    file->open(block.data(), static_cast<std::int32_t>(block.size()));
    BIStream in(false, file);
    if (pass == 0) {
      fuzzTouch(device.read(in));
    } else {
      std::vector<Image*> images;
      device.readAll(in, images);
      for (Image* image : images) fuzzTouch(image);
    }
  }
  return 0;
}
