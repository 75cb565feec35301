/*
 * Draws the sample cursors and end screens pixel by pixel and encodes them into strings, without
 * touching the disk. Each encoder runs through writtenBytes, which throws SampleRefused with the
 * picture's path when nothing good comes out. The picture functions let that exception pass, so
 * their caller needs madeInMemory around them to turn it into a message and false.
 */
#include "tools/keztool/sample_art.h"

#include <cstdint>
#include <cstdio>
#include <functional>

#include "engine/file/string_file.h"
#include "engine/format/jpeg_format.h"
#include "engine/format/targa_format.h"
#include "engine/format/zar_format.h"
#include "engine/image/image32.h"
#include "engine/stream/binary_stream.h"
#include "tools/keztool/sample_paint.h"

std::string writtenBytes(const std::string& path, const std::function<bool(BOStream&)>& write) {
  auto* file = new StringFile;
  bool whole = false;
  {
    // The inner scope ends the stream before the file's bytes are read.
    BOStream out(true, file);
    whole = write(out) && !out.failed();
  }
  // The bytes are copied out and the file released before the throw below, so a refusal does not
  // leave it behind.
  const String written = file->string();
  file->release();
  if (!whole) throw SampleRefused{path};
  return std::string(written.text(), written.length());
}

// Catches SampleRefused alone; other exceptions go on to the caller. make must not write to disk
// itself, or the message's "nothing is written" would be untrue.
bool madeInMemory(const std::filesystem::path& core, const std::function<void()>& make) {
  try {
    make();
  } catch (const SampleRefused& refused) {
    std::fprintf(stderr, "keztool sample-data: cannot make %s: its writer refused it; nothing is written\n",
                 (core / refused.path).string().c_str());
    return false;
  }
  return true;
}

// The writers answer the bytes they wrote, 0 when they refuse.
std::string targaBytes(const std::string& path, Image& image) {
  return writtenBytes(path, [&image](BOStream& out) { return TargaFormat::write(image, out, true) > 0; });
}

std::string zarBytes(const std::string& path, Image& image) {
  return writtenBytes(path, [&image](BOStream& out) { return ZARFormat::write(image, out, false) > 0; });
}

std::vector<SampleFile> sampleCursorFiles() {
  const Color32 white = Color32::rgb(255, 255, 255), black = Color32::rgb(0, 0, 0);
  std::vector<SampleFile> files;
  // Encodes at once and keeps only the bytes, so each picture can be released right after its add.
  const auto add = [&files](const char* path, Image& picture) {
    files.push_back({path, zarBytes(path, picture)});
  };

  // An arrow with its point at the top-left pixel.
  Image32* arrow = blankPicture(16, 16);
  for (int y = 0; y < 14; ++y) {
    // The last column filled in a row: it grows to 9 at row 9, stays 9 at row 10, then shrinks to
    // 6 at row 13, which is drawn all black to close the shape.
    const int reach = y < 10 ? y : 9 - (y - 10);
    for (int x = 0; x <= reach && x < 16; ++x) {
      const bool edge = x == 0 || x == reach || y == 13;
      arrow->setPixel(Point(x, y), edge ? black : white);
    }
  }
  add("gui/misc/cursor_arrow.zar", *arrow);
  arrow->release();

  // A text caret: an I-beam 7 by 16.
  Image32* caret = blankPicture(7, 16);
  for (int y = 0; y < 16; ++y) {
    if (y == 0 || y == 15) {
      // The white middle column runs through the end bars too, with black on both sides of it.
      for (int x = 0; x < 7; ++x) caret->setPixel(Point(x, y), x == 3 ? white : black);
    } else {
      caret->setPixel(Point(2, y), black);
      caret->setPixel(Point(3, y), white);
      caret->setPixel(Point(4, y), black);
    }
  }
  add("gui/misc/cursor_caret.zar", *caret);
  caret->release();

  // An hourglass 12 by 16.
  Image32* wait = blankPicture(12, 16);
  for (int y = 0; y < 16; ++y) {
    // The lower half mirrors the upper: the inset goes from 0 at row 0 to 7 * 5 / 8 = 4 at rows 7
    // and 8, leaving a neck of columns 4 to 7, and back to 0 at row 15.
    const int inset = y < 8 ? y * 5 / 8 : (15 - y) * 5 / 8;
    for (int x = inset; x < 12 - inset; ++x) {
      const bool edge = y == 0 || y == 15 || x == inset || x == 11 - inset;
      wait->setPixel(Point(x, y), edge ? black : Color32::rgb(230, 200, 90));
    }
  }
  add("gui/misc/cursor_wait.zar", *wait);
  wait->release();

  // Cross hairs 15 by 15 around the centre pixel.
  Image32* cross = blankPicture(15, 15);
  for (int i = 0; i < 15; ++i) {
    // Leaves a gap around the centre, so the white pixel set after the loop stands alone between
    // four arms of 6 pixels.
    if (i >= 6 && i <= 8) continue;
    cross->setPixel(Point(i, 7), Color32::rgb(230, 40, 30));
    cross->setPixel(Point(7, i), Color32::rgb(230, 40, 30));
  }
  cross->setPixel(Point(7, 7), white);
  add("gui/misc/cursor_cross.zar", *cross);
  cross->release();
  return files;
}

std::vector<SampleFile> sampleEndScreenPictures() {
  std::vector<SampleFile> files;
  // 800 × 600 gradients: gold rising for a victory, a dull red falling for
  // a defeat, with a lighter band where the title stands.
  for (const bool won : {true, false}) {
    Image32* picture = blankPicture(800, 600);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) {
        // Runs from 0 at the top to 599 * 96 / 600 = 95 at the bottom. Rows 40 to 84 get 60 more,
        // at most 13 + 60 = 73, so 95 stays the peak and 90 + 95 = 185 fits the byte casts below.
        const int shade = (y * 96) / 600 + ((y >= 40 && y < 85) ? 60 : 0);
        const Color32 colour = won ? Color32::rgb(static_cast<std::uint8_t>(90 + shade),
                                                  static_cast<std::uint8_t>(70 + shade), 20, 255)
                                   : Color32::rgb(static_cast<std::uint8_t>(70 + shade / 2), 20, 25, 255);
        picture->setPixel(Point(x, y), colour);
      }
    const std::string path = won ? "gui/back/winscreen.jpg" : "gui/back/losescreen.jpg";
    // The lambda holds a bare pointer but runs before writtenBytes returns, so the picture may be
    // released only after this statement.
    files.push_back({path, writtenBytes(path, [picture](BOStream& out) {
                       return JpegFormat::write(*picture, out, 85) > 0;
                     })});
    picture->release();
  }
  return files;
}
