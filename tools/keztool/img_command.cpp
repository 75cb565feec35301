#include "tools/keztool/img_command.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/file/file.h"
#include "engine/file/file_device.h"
#include "engine/file/manager/file_manager.h"
#include "engine/format/image_format_device.h"
#include "engine/format/image_format_manager.h"
#include "engine/image/image.h"
#include "engine/image/image_zar.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "tools/keztool/game_mount.h"
#include "tools/keztool/picture_writer.h"

namespace {

constexpr const char* usageText =
    "usage: keztool img info FILE\n"
    "       keztool img convert [-q QUALITY] IN OUT\n"
    "  FILE and IN are read through the game's image format manager, which\n"
    "  chooses the format by the file's first bytes (BMP, PNG, JPEG, TGA, PCX,\n"
    "  ZAR); paths are relative to the current folder or absolute.\n"
    "  info     the format, the size and the bits per pixel of the picture\n"
    "  convert  writes the picture in the format of OUT's extension: .bmp,\n"
    "           .pcx (palettised first when it is not 8-bit), .tga (32 bits\n"
    "           when the picture has alpha, else 24), .zar, .jpg or .jpeg\n"
    "           (QUALITY 0 to 100, default 80)\n"
    "  A picture the reader warned about is damaged: info says so, convert\n"
    "  writes nothing, and both end with exit code 1.\n";

int usage() {
  std::fputs(usageText, stderr);
  return 2;
}

int fail(const char* reason, const char* path) {
  std::fprintf(stderr, "keztool img: %s %s\n", reason, path);
  return 1;
}

// Mounts the current folder (paths may also be absolute) and the formats.
// The engine's warnings say why a picture was refused; warnings while a
// picture is read mean it is damaged, even when the reader still hands out
// an image.
void start() {
  warningRecord.handler = countWarning;
  fatalErrorRecord.handler = countWarning;
  fileManager.created = true;
  fileManager.setSearchPath("");
  imageFormatManager.created = true;
  imageFormatManager.create();
}

// The picture and the device that read it; null with a message when the
// file cannot be opened or read. damaged is set when the reader warned: a
// picture is then read, but not as its file meant it.
Image* load(const char* path, ImageFormatDevice** device, bool& damaged) {
  File* file = fileManager.open(path, fileMode::read);
  if (file == nullptr) {
    fail("cannot open", path);
    return nullptr;
  }
  const int warningsBefore = reportedWarnings();
  BIStream in(false, file);
  *device = imageFormatManager.findFormat(in);
  Image* image = *device != nullptr ? (*device)->read(in) : nullptr;
  if (image == nullptr) {
    fail("cannot read a picture from", path);
    return nullptr;
  }
  // Run-length pictures are checked row by row only when first drawn; the
  // check is made here, so that damage shows before anything is written.
  if (auto* zar = dynamic_cast<ImageZAR*>(image)) zar->buildZarRowIndex();
  damaged = reportedWarnings() != warningsBefore;
  return image;
}

int runInfo(const char* path) {
  ImageFormatDevice* device = nullptr;
  bool damaged = false;
  Image* image = load(path, &device, damaged);
  if (image == nullptr) return 1;
  const PixelFormat& format = image->pixelFormat();
  // Run-length pictures have no pixel depth of their own: their runs hold
  // 8-bit palette indexes.
  const bool runLength = format.name == "zar";
  std::printf("%s: %s, %d x %d, %d bits per pixel%s%s\n", path, device->extension().text(), image->width(),
              image->height(), runLength ? 8 : format.bitsPerPixel,
              runLength ? " (run-length, palettised)" : "", damaged ? ", damaged (see the warnings)" : "");
  image->release();
  if (!streamDelivered(stdout)) return fail("cannot write standard output for", path);
  return damaged ? 1 : 0;
}

int runConvert(const char* input, const char* output, std::int32_t quality) {
  if (!hasPictureWriter(output)) return fail("no writer for the extension of", output);

  ImageFormatDevice* device = nullptr;
  bool damaged = false;
  Image* image = load(input, &device, damaged);
  if (image == nullptr) return 1;
  if (damaged) {
    image->release();
    return fail("damaged picture, nothing written:", input);
  }
  bool opened = false;
  const bool written = writePictureFile(*image, output, quality, &opened);
  image->release();
  if (!written) return fail(opened ? "cannot write" : "cannot create", output);
  return 0;
}

}  // namespace

int runImg(std::span<char*> args) {
  if (args.empty()) return usage();
  const char* command = args[0];
  if (std::strcmp(command, "info") == 0) {
    if (args.size() != 2) return usage();
    start();
    return runInfo(args[1]);
  }
  if (std::strcmp(command, "convert") == 0) {
    std::size_t next = 1;
    std::int32_t quality = 80;
    if (next < args.size() && std::strcmp(args[next], "-q") == 0) {
      if (next + 1 >= args.size()) return usage();
      char* end = nullptr;
      long value = std::strtol(args[next + 1], &end, 10);
      if (end == args[next + 1] || *end != '\0' || value < 0 || value > 100) return usage();
      quality = static_cast<std::int32_t>(value);
      next += 2;
    }
    if (args.size() - next != 2) return usage();
    start();
    return runConvert(args[next], args[next + 1], quality);
  }
  return usage();
}
