#include "engine/format/zar_format.h"

#include "engine/format/format_checks.h"
#include "engine/image/image_zar.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"

Image* ZARFormat::read(BIStream& in) {
  auto* image = new ImageZAR;
  image->read(in);
  // A record may carry any size; a picture of no size (or a hostile one)
  // is of no use to the callers, who size buffers by it. The record's own
  // reader has warned about a side below 1.
  const bool empty = image->width() < 1 || image->height() < 1;
  if (in.failed() || empty ||
      !formatChecks::acceptSize(image->width(), image->height(), "format-zar", "zar")) {
    image->release();
    return nullptr;
  }
  return image;
}

std::int32_t ZARFormat::write(Image& image, BOStream& out, bool alphaOption) {
  // Only this engine reads the records, and read refuses the sizes below.
  if (!formatChecks::writableSize(image.width(), image.height(), formatChecks::maxSide, "format-zar", "zar"))
    return 0;
  const std::int32_t start = out.tell();
  if (auto* zar = dynamic_cast<ImageZAR*>(&image)) {
    zar->write(out);
  } else {
    auto* encoded = new ImageZAR(&image, alphaOption);
    const bool empty = encoded->width() < 1 || encoded->height() < 1;
    if (!empty) encoded->write(out);
    encoded->release();
    if (empty) {
      reportWarning("format-zar", __LINE__, "Cannot encode a %d x %d image as zar", image.width(), image.height());
      return 0;
    }
  }
  return out.tell() - start;
}
