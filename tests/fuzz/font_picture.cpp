// Cuts a font from arbitrary bytes taken as a font picture, then measures
// and draws text with it into pictures of every depth and at clips over
// their edges, as the window toolkit and the renderers do.
//
// Bytes (missing ones read as 0): width (0 to 63), height (0 to 15), the
// palette's entry count (0 to 255, 0 meaning 300, more than a palette
// keeps), a choice byte (bit 0 removeAlphaBlack; bit 1 the picture goes
// through the font list as a 32-bit picture, palettised and its alpha taken
// as the loader does, instead of straight to the cutter as a palette and a
// grey image), the palette entries (3 bytes each, blue green red), the
// palette indexes of the picture row by row (a 32-bit picture takes them as
// grey levels), its alpha row by row; what follows is the text drawn.
// make_font_picture_corpus.py writes the seeds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/font/anti_font.h"
#include "engine/font/font_list.h"
#include "engine/image/image16.h"
#include "engine/image/image24.h"
#include "engine/image/image32.h"
#include "engine/image/image8_gray.h"
#include "engine/image/image8_pal.h"
#include "engine/image/image_zar.h"
#include "engine/image/palette.h"
#include "engine/report/error_record.h"
#include "engine/string/string.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::check;

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  const std::uint8_t* rest() const { return data_ + at_; }
  std::size_t left() const { return size_ - at_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Draws the text into every kind of picture: a font only draws into 32 and
// 16-bit ones, and must leave the others as they are and every picture
// unlocked.
void draw(Font& font, const String& text) {
  const Point measured = font.stringSize(text);
  check(measured.x >= 0);
  check(measured.y == font.getHeight());
  std::vector<Image*> targets = {Image32::create(Point(9, 6)),
                                 Image16::create(Point(9, 6), PixelFormat::rgb565()),
                                 Image16::create(Point(9, 6), PixelFormat::rgb555()),
                                 Image24::create(Point(9, 6)),
                                 Image8Pal::create(Point(9, 6)),
                                 Image8Gray::create(Point(9, 6))};
  const Rect clips[] = {Rect(0, 0, 9, 6), Rect(-4, -4, 40, 40), Rect(8, 5, 9, 6), Rect(5, 5, 2, 2)};
  const Point starts[] = {Point(0, 0), Point(-3, -2), Point(7, 5)};
  for (Image* target : targets) {
    check(target != nullptr);
    for (const Rect& clip : clips)
      for (Point at : starts) {
        // Glyphs are at most 64 columns, the text a few thousand bytes:
        // the pen stays far inside the range and moves by the measure.
        check(font.drawString(target, at, text, &clip) == at.x + measured.x);
        check(font.drawString(target, at, text, nullptr) == at.x + measured.x);
      }
    check(target->lockCount() == 0);
    target->release();
  }
}

void cutStraight(Bytes& in, std::int32_t width, std::int32_t height, const std::vector<Color32>& colours,
                 bool removeAlphaBlack) {
  auto* palette = new Palette;
  palette->setEntries(colours.data(), static_cast<std::uint32_t>(colours.size()));
  Image8Pal* indexes = Image8Pal::create(Point(width, height), palette);
  palette->release();
  Image8Gray* grey = Image8Gray::create(Point(width, height));
  check(indexes != nullptr && grey != nullptr);
  {
    ImageLock holdIndexes(indexes);
    ImageLock holdGrey(grey);
    for (Image* image : {static_cast<Image*>(indexes), static_cast<Image*>(grey)})
      for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
          image->pixels()[std::int64_t{y} * image->pitch() + x] = in.next();
  }
  AntiFont* font = AntiFont::create("font_normal", "gui/font.png", indexes, grey, removeAlphaBlack);
  indexes->release();
  grey->release();
  check(font != nullptr);
  const auto& glyphs = font->glyphs();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (glyphs[i] == nullptr) continue;
    check(i < 224);
    check(glyphs[i]->width() >= 1 && glyphs[i]->width() <= width && glyphs[i]->height() == height);
  }
  draw(*font, String::fromBytes(in.rest(), static_cast<std::uint32_t>(in.left())));
  font->release();
}

void cutThroughTheList(Bytes& in, std::int32_t width, std::int32_t height,
                       const std::vector<Color32>& colours) {
  Image32* picture = Image32::create(Point(width, height));
  check(picture != nullptr);
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::vector<std::uint8_t> index(alpha.size());
  for (std::uint8_t& value : index) value = in.next();
  for (std::uint8_t& value : alpha) value = in.next();
  {
    ImageLock hold(picture);
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * width + x;
        Color32 colour =
            index[at] < colours.size() ? colours[index[at]] : Color32::rgb(index[at], index[at], index[at]);
        colour.a = alpha[at];
        picture->setPixel(Point(x, y), colour);
      }
  }
  Font* font = createFontFromPicture("font_normal", "gui/font.png", picture);
  picture->release();
  if (font != nullptr) draw(*font, String::fromBytes(in.rest(), static_cast<std::uint32_t>(in.left())));
  clearFontList();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  warningRecord.handler = nullptr;
  Bytes in(data, size);
  const std::int32_t width = in.next() & 63;
  const std::int32_t height = in.next() & 15;
  const std::uint8_t count = in.next();
  const std::uint8_t choice = in.next();
  std::vector<Color32> colours(count == 0 ? 300 : count);
  for (Color32& colour : colours) {
    colour.b = in.next();
    colour.g = in.next();
    colour.r = in.next();
    colour.a = 255;
  }
  if (choice & 2) {
    cutThroughTheList(in, width, height, colours);
  } else {
    cutStraight(in, width, height, colours, (choice & 1) != 0);
  }
  return 0;
}
