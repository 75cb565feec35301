#include "tools/keztool/picture_writer.h"

#include <cstring>
#include <string>

#include "engine/file/string_file.h"
#include "engine/format/bmp_format.h"
#include "engine/format/jpeg_format.h"
#include "engine/format/pcx_format.h"
#include "engine/format/targa_format.h"
#include "engine/format/zar_format.h"
#include "engine/image/image.h"
#include "engine/image/image8_pal.h"
#include "engine/image/palette.h"
#include "engine/stream/binary_stream.h"
#include "tools/keztool/whole_file.h"

namespace {

std::string lowerExtension(const char* path) {
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '/');
  if (dot == nullptr || (slash != nullptr && dot < slash)) return std::string();
  std::string extension(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}

// An 8-bit palettised copy for the PCX writer, or the image itself.
Image* palettisedForPcx(Image& image) {
  if (image.pixelFormat().bitsPerPixel == 8 && image.palette() != nullptr && image.palette()->count() > 0) {
    image.retain();
    return &image;
  }
  return image.createPalettised(true);
}

}  // namespace

bool hasPictureWriter(const char* path) {
  const std::string extension = lowerExtension(path);
  return extension == "bmp" || extension == "pcx" || extension == "tga" || extension == "zar" ||
         extension == "jpg" || extension == "jpeg";
}

std::int32_t writePicture(Image& image, const char* path, std::int32_t quality, BOStream& out) {
  const std::string extension = lowerExtension(path);
  if (extension == "bmp") return BmpFormat::write(image, out);
  if (extension == "pcx") {
    Image* paletted = palettisedForPcx(image);
    if (paletted == nullptr) return 0;
    const std::int32_t written = PcxFormat::write(*paletted, out);
    paletted->release();
    return written;
  }
  if (extension == "tga") {
    // Run-length pictures carry alpha in their runs although their format
    // has no pixel depth.
    const PixelFormat& format = image.pixelFormat();
    return TargaFormat::write(image, out, format.bitsPerPixel == 32 || format.name == "zar");
  }
  if (extension == "zar") return ZARFormat::write(image, out);
  if (extension == "jpg" || extension == "jpeg") return JpegFormat::write(image, out, quality);
  return 0;
}

bool writePictureFile(Image& image, const char* path, std::int32_t quality, bool* opened) {
  // The picture is made in memory first: some writers go back to fill in
  // what they could not know at the start.
  auto* memory = new StringFile;
  bool made = false;
  {
    BOStream stream(true, memory);
    const std::int32_t written = writePicture(image, path, quality, stream);
    stream.flush();
    made = written > 0 && !stream.failed();
  }
  const String bytes = memory->string();
  memory->release();
  if (!made) {
    // A picture that cannot be made is a failed write, not a path that
    // cannot be created.
    if (opened != nullptr) *opened = true;
    return false;
  }
  return writeWholeFile(path, bytes.text(), static_cast<std::size_t>(bytes.length()), opened);
}
