#include "tools/keztool/sample_art.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/file/string_file.h"
#include "engine/format/targa_format.h"
#include "engine/format/zar_format.h"
#include "engine/image/image32.h"
#include "engine/stream/binary_stream.h"

namespace {

std::string bytesOf(StringFile& file) {
  String written = file.string();
  return std::string(written.text(), written.length());
}

// A new picture starts as transparent black (a filled rectangle would
// blend, and leave it opaque).
Image32* blankPicture(int width, int height) { return Image32::create(Point(width, height)); }

std::uint8_t clampByte(int value) { return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

Color32 shaded(Color32 base, int change) {
  return Color32::rgb(clampByte(base.r + change), clampByte(base.g + change), clampByte(base.b + change));
}

// A ground tile: a 64 by 32 diamond whose surface pattern is chosen by the
// kind, lit a little from the top left.
Image32* tilePicture(int kind) {
  const Color32 bases[] = {Color32::rgb(70, 130, 60), Color32::rgb(128, 124, 118), Color32::rgb(40, 90, 170),
                           Color32::rgb(196, 170, 110)};
  const Color32 base = bases[kind];
  Image32* picture = blankPicture(64, 32);
  for (int y = 0; y < 32; ++y) {
    // The diamond's half width on this row: 2 pixels across per row down.
    const int half = y < 16 ? 2 * y + 2 : 2 * (31 - y) + 2;
    for (int x = 32 - half; x < 32 + half; ++x) {
      int change = (16 - y) + (32 - x) / 4;
      switch (kind) {
        case 0:  // grass: scattered blades
          if ((x * 7 + y * 13) % 11 == 0) change += 30;
          break;
        case 1:  // paving: a grid of joints
          if ((x + 2 * y) % 16 == 0 || (x - 2 * y + 64) % 16 == 0) change -= 40;
          break;
        case 2:  // water: bright ripples
          if ((x + 3 * y) % 12 < 2) change += 45;
          break;
        default:  // sand: fine grain
          if ((x * 5 + y * 3) % 7 == 0) change -= 18;
          break;
      }
      picture->setPixel(Point(x, y), shaded(base, change));
    }
  }
  return picture;
}

}  // namespace

namespace {

// The bytes a picture writer puts out; the stream is closed before they are
// taken.
template <typename Write>
std::string writtenBytes(Write write) {
  auto* file = new StringFile;
  {
    BOStream out(true, file);
    write(out);
  }
  std::string bytes = bytesOf(*file);
  file->release();
  return bytes;
}

}  // namespace

std::string targaBytes(Image& image) {
  return writtenBytes([&image](BOStream& out) { TargaFormat::write(image, out, true); });
}

std::string zarBytes(Image& image) {
  return writtenBytes([&image](BOStream& out) { ZARFormat::write(image, out, false); });
}

std::vector<SampleFile> sampleTileFiles() {
  const char* names[] = {"grass", "paving", "water", "sand"};
  std::vector<SampleFile> files;
  for (int kind = 0; kind < 4; ++kind) {
    Image32* picture = tilePicture(kind);
    files.push_back({std::string("art/tiles/") + names[kind] + ".zar", zarBytes(*picture)});
    picture->release();
  }
  return files;
}

std::vector<SampleFile> sampleSpriteFiles() {
  std::vector<SampleFile> files;
  // The ground shadow: a soft dark ellipse, drawn as the shadow colour.
  Image32* shadow = blankPicture(40, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 40; ++x) {
      const double dx = (x - 19.5) / 20.0, dy = (y - 7.5) / 8.0;
      const double d = dx * dx + dy * dy;
      if (d < 1.0) shadow->setPixel(Point(x, y), Color32::rgb(0, 0, 0, static_cast<std::uint8_t>(60 + 100 * (1.0 - d))));
    }
  files.push_back({"art/sprites/beacon_shadow.zar", zarBytes(*shadow)});
  shadow->release();

  // The post: a stone column lit from the left, with a darker cap.
  Image32* post = blankPicture(16, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 16; ++x) {
      int change = 40 - x * 5 + (y < 6 ? -30 : 0) + ((y % 12) == 0 ? -25 : 0);
      post->setPixel(Point(x, y), shaded(Color32::rgb(150, 140, 125), change));
    }
  files.push_back({"art/sprites/beacon_post.zar", zarBytes(*post)});
  post->release();

  // The light: a bright core fading out, translucent at its rim.
  Image32* light = blankPicture(24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const double d = std::sqrt((x - 11.5) * (x - 11.5) + (y - 11.5) * (y - 11.5)) / 12.0;
      if (d >= 1.0) continue;
      const int alpha = d < 0.45 ? 255 : static_cast<int>(255 * (1.0 - d) / 0.55);
      light->setPixel(Point(x, y), Color32::rgb(255, clampByte(static_cast<int>(250 - 120 * d)),
                                                clampByte(static_cast<int>(160 - 150 * d)), clampByte(alpha)));
    }
  files.push_back({"art/sprites/beacon_light.zar", zarBytes(*light)});
  light->release();
  return files;
}

std::vector<SampleFile> sampleCursorFiles() {
  const Color32 white = Color32::rgb(255, 255, 255), black = Color32::rgb(0, 0, 0);
  std::vector<SampleFile> files;

  // An arrow with its point at the top-left pixel.
  Image32* arrow = blankPicture(16, 16);
  for (int y = 0; y < 14; ++y) {
    const int reach = y < 10 ? y : 9 - (y - 10);
    for (int x = 0; x <= reach && x < 16; ++x) {
      const bool edge = x == 0 || x == reach || y == 13;
      arrow->setPixel(Point(x, y), edge ? black : white);
    }
  }
  files.push_back({"gui/misc/cursor_arrow.zar", zarBytes(*arrow)});
  arrow->release();

  // A text caret: an I-beam 7 by 16.
  Image32* caret = blankPicture(7, 16);
  for (int y = 0; y < 16; ++y) {
    if (y == 0 || y == 15) {
      for (int x = 0; x < 7; ++x) caret->setPixel(Point(x, y), x == 3 ? white : black);
    } else {
      caret->setPixel(Point(2, y), black);
      caret->setPixel(Point(3, y), white);
      caret->setPixel(Point(4, y), black);
    }
  }
  files.push_back({"gui/misc/cursor_caret.zar", zarBytes(*caret)});
  caret->release();

  // An hourglass 12 by 16.
  Image32* wait = blankPicture(12, 16);
  for (int y = 0; y < 16; ++y) {
    const int inset = y < 8 ? y * 5 / 8 : (15 - y) * 5 / 8;
    for (int x = inset; x < 12 - inset; ++x) {
      const bool edge = y == 0 || y == 15 || x == inset || x == 11 - inset;
      wait->setPixel(Point(x, y), edge ? black : Color32::rgb(230, 200, 90));
    }
  }
  files.push_back({"gui/misc/cursor_wait.zar", zarBytes(*wait)});
  wait->release();

  // Cross hairs 15 by 15 around the centre pixel.
  Image32* cross = blankPicture(15, 15);
  for (int i = 0; i < 15; ++i) {
    if (i >= 6 && i <= 8) continue;
    cross->setPixel(Point(i, 7), Color32::rgb(230, 40, 30));
    cross->setPixel(Point(7, i), Color32::rgb(230, 40, 30));
  }
  cross->setPixel(Point(7, 7), white);
  files.push_back({"gui/misc/cursor_cross.zar", zarBytes(*cross)});
  cross->release();
  return files;
}
