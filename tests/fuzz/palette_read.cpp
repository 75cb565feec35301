// Reads palettes, colour lists, pixel formats and colour texts from
// arbitrary bytes, then uses what was read the way the drawing code does:
// every table slot a pixel byte can index, the shaded variants, colour
// matching, and a write that must give the bytes back.
//
// The first byte chooses: bits 0-1 what to read, bit 2 colour matching
// begun before the read, bit 3 a peek before the read.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/image/color32.h"
#include "engine/image/color_vector.h"
#include "engine/image/palette.h"
#include "engine/image/pixel_format.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"
#include "engine/string/string.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::check;

// Runs after failed reads too, so it takes the palette in any state, empty included; size may be
// zero, which skips colour matching.
void exercise(Palette& palette, const std::uint8_t* data, std::size_t size) {
  const std::uint32_t count = palette.count();
  check(count <= Palette::maxEntries);
  const Color32* slots = palette.colors();
  volatile std::uint32_t sum = 0;
  // A pixel byte can be anything from 0 to 255, so all 256 slots must be readable even when count
  // is smaller. The volatile sum keeps the reads from being optimised away.
  for (std::uint32_t i = 0; i < 256; ++i) sum = sum + slots[i].word();
  // Reaches past the first 256 slots when the palette is longer than that.
  if (count > 0) sum = sum + slots[count - 1].word();
  for (const PixelFormat& format : {PixelFormat::standard32(), PixelFormat::rgb565()}) {
    palette.setMultiplyColor(ColorVector{0.5f, 1.5f, 1.0f});
    palette.selectVariant(format);
    const ShadedVariant* v = palette.currentVariant();
    check(v != nullptr);
    // The format's depth decides which of the variant's two tables is filled.
    std::size_t slotsBuilt = format.bitsPerPixel == 32 ? v->pixels32.size() : v->pixels16.size();
    check(slotsBuilt >= 256 && slotsBuilt >= count);
  }
  palette.beginColorMatching();
  // The palette's own source bytes serve as the colours to look up, three to a colour and at most
  // 32 of them.
  for (std::size_t i = 0; i + 3 <= size && i < 96; i += 3) {
    std::int32_t index = palette.findColor(Color32{data[i], data[i + 1], data[i + 2], 255});
    // An empty palette has no valid entry, yet the answer must still fit a pixel byte.
    if (count == 0) {
      check(index >= 0 && index <= 255);
    } else {
      check(index >= 0 && static_cast<std::uint32_t>(index) < count);
    }
  }
  palette.endColorMatching();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 22)) return 0;
  warningRecord.handler = nullptr;
  const std::uint8_t mode = size > 0 ? data[0] : 0;
  const std::uint8_t* body = size > 0 ? data + 1 : data;
  const std::size_t bodySize = size > 0 ? size - 1 : 0;
  // Declared before the stream, so the bytes outlive it.
  std::vector<std::uint8_t> block(body, body + bodySize);
  auto* file = new RamFile;
  file->open(block.data(), static_cast<std::int32_t>(block.size()));
  BIStream in(false, file);
  if (mode & 8) (void)in.peek();

  switch (mode & 3) {
    case 0:
    // A first byte of 5 lands here with bits 0 and 2 set: matching begins first, then two palettes
    // are read in turn into the same object.
    case 1: {
      Palette palette;
      if (mode & 4) palette.beginColorMatching();
      palette.read(in);
      if (mode & 1) palette.read(in);
      // Only a single read without a peek is compared, since block then starts with exactly that
      // palette.
      if (!in.failed() && (mode & 1) == 0 && (mode & 8) == 0) {
        // A palette read whole writes the same bytes back.
        auto* out = new StringFile;
        BOStream writer(true, out);
        palette.write(writer);
        String written = out->string();
        // Four bytes plus four per colour: 3 colours give 16. Bytes left over in block are
        // ignored, and the length check below keeps memcmp inside it.
        check(written.length() == 4 + 4 * palette.count());
        check(written.length() <= block.size());
        check(std::memcmp(written.text(), block.data(), written.length()) == 0);
        out->release();
      }
      exercise(palette, body, bodySize);
      // Closes the outer begin; exercise has nested its own pair within it.
      if (mode & 4) palette.endColorMatching();
      // The palette lives on the stack, so a reference still held here would dangle.
      check(palette.referenceCount() == 1);
      break;
    }
    case 2: {
      std::vector<Color32> colours;
      readColorList(in, colours);
      // Must hold even when the read failed.
      check(colours.size() <= maxColorListLength);
      if (in.failed()) break;
      PixelFormat format;
      format.read(in);
      // Shifting a 32-bit value by 32 or more is undefined, and an 8-bit channel has no more than
      // 8 bits to lose.
      check(format.redShift < 32 && format.greenShift < 32 && format.blueShift < 32);
      check(format.redLoss <= 8 && format.greenLoss <= 8 && format.blueLoss <= 8);
      for (const Color32& c : colours) (void)format.toColor32(format.fromColor32(c));
      for (std::size_t i = 0; i + 4 <= bodySize && i < 64; i += 4) {
        std::uint32_t pixel;
        // body starts one byte into the input and may be unaligned, hence the copy.
        std::memcpy(&pixel, body + i, 4);
        (void)format.fromColor32(format.toColor32(pixel));
        (void)format.maskedFromColor32(format.maskedToColor32(pixel));
      }
      break;
    }
    default: {
      ColorVector colour = ColorVector::grey;
      bool ok = readColorVector(String::fromBytes(body, static_cast<std::uint32_t>(bodySize)), colour);
      // A refused text must leave the caller's colour as it was.
      if (!ok) check(colour == ColorVector::grey);
      (void)colour.brighten(colour.r).toColor32();
      (void)colour.clampSpread();
      break;
    }
  }
  return 0;
}
