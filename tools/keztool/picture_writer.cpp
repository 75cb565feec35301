#include "tools/keztool/picture_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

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
#include "platform/file/file_system.h"

namespace {

// How many aside names are tried before the write gives up.
constexpr int maxAsideNames = 100;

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
  if (opened != nullptr) *opened = false;
  // What stands in the path's place must be a file (or a link to one): a
  // folder, a FIFO or a device there is not replaced.
  std::error_code error;
  const std::filesystem::file_status standing = std::filesystem::status(path, error);
  if (std::filesystem::exists(standing) && !std::filesystem::is_regular_file(standing)) return false;

  // The aside file is made anew ("x": never one that is there), so that a
  // file of the user's that has its name is neither written over nor
  // removed; new files get 0666 less the umask, as from any program.
  std::string aside;
  std::FILE* out = nullptr;
  for (int attempt = 0; out == nullptr && attempt < maxAsideNames; ++attempt) {
    aside = std::string(path) + ".tmp" + (attempt == 0 ? std::string() : std::to_string(attempt));
    out = std::fopen(aside.c_str(), "wbx");
    if (out == nullptr && errno != EEXIST) return false;
  }
  if (out == nullptr) return false;
  if (opened != nullptr) *opened = true;

  // The picture is made in memory first: some writers go back to fill in
  // what they could not know at the start.
  auto* memory = new StringFile;
  std::int32_t written = 0;
  bool made = false;
  {
    BOStream stream(true, memory);
    written = writePicture(image, path, quality, stream);
    stream.flush();
    made = written > 0 && !stream.failed();
  }
  const String bytes = memory->string();
  memory->release();
  bool whole = made && std::fwrite(bytes.text(), 1, bytes.length(), out) == bytes.length();
  whole = std::fclose(out) == 0 && whole;
  if (whole && plat::renameFile(aside.c_str(), path)) return true;
  plat::removeFile(aside.c_str());
  return false;
}
