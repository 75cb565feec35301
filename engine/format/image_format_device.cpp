/*
 * Gives single-picture formats a list reading that ends with zero or one image.
 */
#include "engine/format/image_format_device.h"

#include "engine/image/image.h"

std::int32_t ImageFormatDevice::readAll(BIStream& in, std::vector<Image*>& images) {
  images.clear();
  if (Image* image = read(in)) images.push_back(image);
  return static_cast<std::int32_t>(images.size());
}
