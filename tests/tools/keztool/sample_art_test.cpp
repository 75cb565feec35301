// The sample data's files are made in memory before any is written: a
// writer that refuses its file (answers so, or leaves its stream failed)
// stops the making with the file named, rather than giving empty or cut
// bytes the game could not load.

#include "tools/keztool/sample_art.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/image/image32.h"
#include "engine/stream/binary_stream.h"
#include "engine/string/string.h"
#include "tests/support/report_capture.h"
#include "tools/keztool/sample_paint.h"

namespace {

// The path writtenBytes named when it refused, or "" when it gave bytes
// (then in bytes).
std::string refusedPath(const std::string& path, const std::function<bool(BOStream&)>& write,
                        std::string& bytes) {
  try {
    bytes = writtenBytes(path, write);
  } catch (const SampleRefused& refused) {
    return refused.path;
  }
  return "";
}

TEST(SampleArt, WrittenBytesRefusesWhatTheWriterRefuses) {
  const struct {
    const char* name;
    std::function<bool(BOStream&)> write;
    bool refused;
    const char* bytes;  // when not refused
  } cases[] = {
      {"whole", [](BOStream& out) { return out.write("abc", 3).good(); }, false, "abc"},
      {"empty but accepted", [](BOStream&) { return true; }, false, ""},
      {"refused after a part",
       [](BOStream& out) {
         out.write("ab", 2);
         return false;
       },
       true, nullptr},
      {"refused with nothing written", [](BOStream&) { return false; }, true, nullptr},
      // A String past the stream's largest sets fail and writes nothing; a
      // writer that does not look answers true all the same.
      {"stream failed",
       [](BOStream& out) {
         const std::string tooLong(BIStream::maxStringLength + 1, 'x');
         out << String(tooLong.c_str());
         return true;
       },
       true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = "untouched";
    EXPECT_EQ(refusedPath("maps/sample.map", c.write, bytes), c.refused ? "maps/sample.map" : "");
    EXPECT_EQ(bytes, c.refused ? "untouched" : c.bytes);
  }
}

// The picture writers answer 0 for a picture wider than their format
// holds (Targa 65,535, ZAR 16,384): that file is refused, not left empty.
TEST(SampleArt, PictureWriterRefusalNamesTheFile) {
  const struct {
    const char* path;
    std::string (*bytes)(const std::string&, Image&);
  } cases[] = {
      {"gui/font/kez_small.tga", targaBytes},
      {"gui/misc/cursor_arrow.zar", zarBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Image32* wide = blankPicture(70000, 1);
    Image32* small = blankPicture(4, 3);
    {
      ReportCapture warnings;
      std::string refused;
      try {
        c.bytes(c.path, *wide);
      } catch (const SampleRefused& error) {
        refused = error.path;
      }
      EXPECT_EQ(refused, c.path);
      EXPECT_EQ(warnings.count(), 1u);
    }
    EXPECT_FALSE(c.bytes(c.path, *small).empty());
    wide->release();
    small->release();
  }
}

// The command makes its files through madeInMemory: a refused file is named
// below the data folder and the answer is false, so nothing is written.
TEST(SampleArt, MadeInMemoryNamesTheRefusedFile) {
  testing::internal::CaptureStderr();
  bool madeBefore = false;
  const bool made = madeInMemory("tree/core", [&madeBefore] {
    writtenBytes("tables/races.txt", [](BOStream& out) { return out.write("ok", 2).good(); });
    madeBefore = true;
    writtenBytes("sprites/beacon.spr", [](BOStream&) { return false; });
    ADD_FAILURE() << "the making went on past a refused file";
  });
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(madeBefore);
  EXPECT_FALSE(made);
  EXPECT_NE(said.find("keztool sample-data: cannot make tree/core/sprites/beacon.spr"), std::string::npos)
      << said;

  testing::internal::CaptureStderr();
  EXPECT_TRUE(madeInMemory("tree/core", [] {
    writtenBytes("tables/races.txt", [](BOStream& out) { return out.write("ok", 2).good(); });
  }));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
