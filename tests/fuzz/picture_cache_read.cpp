// Reads arbitrary bytes the way the picture cache does: the format manager
// sniffs the header, the matching device reads the file, and a picture that
// is not ZAR already is converted into one. Whatever comes back is then used
// the way the game uses a cached picture: decoded, drawn into a 32-bit and
// a 5-6-5 image, and written back as a record that must read the same.
//
// The first byte chooses the alpha option and the draw positions; the rest
// is the file.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/format/format_checks.h"
#include "engine/format/image_format_manager.h"
#include "engine/image/image16.h"
#include "engine/image/image32.h"
#include "engine/image/image_zar.h"
#include "engine/image/zar_draw_state.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::check;

ImageFormatManager& formats() {
  static ImageFormatManager* manager = [] {
    // The devices need no files; only create insists on the file manager.
    const bool wasCreated = fileManager.created;
    fileManager.created = true;
    auto* made = new ImageFormatManager;
    made->create();
    fileManager.created = wasCreated;
    return made;
  }();
  return *manager;
}

void draw(ImageZAR& picture, Image& target, std::uint8_t choice) {
  resetZarDrawState();
  zarDrawState.alpha = (choice & 2) ? 128 : 255;
  const Point at(-(picture.width() / 2), (choice & 4) ? -1 : 3);
  picture.copyTo(&target, at);
  check(target.lockCount() == 0 && picture.lockCount() == 0);
  resetZarDrawState();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  warningRecord.handler = nullptr;
  const std::uint8_t choice = data[0];
  std::vector<std::uint8_t> block(data + 1, data + size);
  auto* file = new RamFile;
  file->open(block.data(), static_cast<std::int32_t>(block.size()));
  ImageZAR* picture = nullptr;
  {
    BIStream in(false, file);
    picture = formats().readZAR(in, (choice & 1) != 0);
  }
  if (picture == nullptr) return 0;
  const std::int32_t w = picture->width();
  const std::int32_t h = picture->height();
  check(w >= 1 && h >= 1 && w <= formatChecks::maxSide && h <= formatChecks::maxSide);
  check(picture->pixelFormat().name == "zar");
  // What the cache hands out can be drawn: its runs fill its size.
  check(picture->buildZarRowIndex());
  check(picture->palette() != nullptr);
  check(picture->lockCount() == 0);

  if (std::int64_t{w} * h <= 65536) {
    Image32* decoded = picture->createImage32WithAlpha(Rect(0, 0, w, h));
    check(decoded != nullptr);
    decoded->release();
  }
  Image32* target32 = Image32::create(Point(40, 24));
  Image16* target565 = Image16::create(Point(17, 9), PixelFormat::rgb565());
  draw(*picture, *target32, choice);
  draw(*picture, *target565, choice);
  target32->release();
  target565->release();

  auto* out = new StringFile;
  {
    BOStream writer(true, out);
    picture->write(writer);
    check(!writer.failed());
  }
  String written = out->string();
  out->release();
  std::vector<std::uint8_t> again(reinterpret_cast<const std::uint8_t*>(written.text()),
                                  reinterpret_cast<const std::uint8_t*>(written.text()) + written.length());
  auto* againFile = new RamFile;
  againFile->open(again.data(), static_cast<std::int32_t>(again.size()));
  {
    BIStream in(false, againFile);
    ImageZAR* back = formats().readZAR(in, false);
    check(back != nullptr);
    check(back->runData() == picture->runData());
    check(back->width() == w && back->height() == h);
    back->release();
  }
  picture->release();
  return 0;
}
