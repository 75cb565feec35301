// Pictures made by ImageMagick's convert, turned into TGA by
// `keztool img convert`, must hold the pixels ImageMagick itself reads from
// the originals (JPEG within a small tolerance). Skipped where ImageMagick
// is not installed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/format/targa_format.h"
#include "engine/image/image.h"
#include "tests/engine/format/format_test_util.h"
#include "tests/support/process_support.h"

namespace {

namespace fs = std::filesystem;

using process_support::quoted;

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The real ImageMagick convert, or an empty string.
std::string findConvert() {
  for (const char* candidate : {"/usr/bin/convert", "convert"}) {
    std::string command = std::string(candidate) + " -version 2>/dev/null | grep -q 'Version: ImageMagick'";
    if (std::system(command.c_str()) == 0) return candidate;
  }
  return std::string();
}

class ImageMagickTest : public testing::Test {
 protected:
  void SetUp() override {
    convert_ = findConvert();
    if (convert_.empty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    const char* bin = std::getenv("KEZ_BIN_DIR");
    keztool_ = fs::path(bin != nullptr ? bin : ".") / "keztool";
    if (!fs::exists(keztool_)) GTEST_SKIP() << "keztool not built at " << keztool_;
    folder_ = fs::temp_directory_path() / ("kez_imagemagick_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
  // Makes the picture with convert's arguments followed by the output name,
  // which may begin with ImageMagick's format prefix ("PNG32:").
  fs::path make(const std::string& arguments, const std::string& name) {
    const std::size_t colon = name.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : name.substr(0, colon + 1);
    fs::path path = folder_ / name.substr(colon == std::string::npos ? 0 : colon + 1);
    EXPECT_EQ(run(convert_ + " " + arguments + " " + prefix + quoted(path)), 0) << arguments;
    return path;
  }
  // What ImageMagick reads from a picture: 8-bit red, green, blue, alpha.
  // ImageMagick keeps a TGA's rows in file order and only notes where the
  // origin lies; -auto-orient puts the rows where the file's descriptor says
  // they belong (and changes nothing for the other formats).
  Bytes reference(const fs::path& picture) {
    fs::path raw = folder_ / (picture.filename().string() + ".rgba");
    EXPECT_EQ(run(convert_ + " " + quoted(picture) + " -auto-orient -depth 8 rgba:" + quoted(raw)), 0);
    return readFile(raw);
  }

  std::string convert_;
  fs::path keztool_;
  fs::path folder_;
};

TEST_F(ImageMagickTest, ConvertToTgaKeepsThePixels) {
  const std::string gradient = "-size 40x30 gradient:'#20ff30-#a000c0'";
  const std::string withAlpha = "-size 40x30 gradient:'#ff0000-#0000ff' \\( -size 30x40 gradient:'#ffffff-#000000' "
                                "-rotate 90 \\) -alpha off -compose CopyOpacity -composite -depth 8";
  struct Case {
    const char* name;
    std::string arguments;
    const char* file;
    int tolerance;
    int pngDepth = 0;  // the bit depth the PNG must have, where it matters
  } cases[] = {
      {"PNG RGBA 8-bit", withAlpha, "PNG32:rgba8.png", 0},
      {"PNG grey and alpha 8-bit", withAlpha + " -colorspace Gray -define png:color-type=4", "ga.png", 0},
      {"PNG grey", gradient + " -colorspace Gray -depth 8 -define png:color-type=0", "grey.png", 0},
      {"PNG bilevel", gradient + " -type Bilevel", "bilevel.png", 0, 1},
      {"PNG grey 4-bit",
       gradient + " -colorspace Gray -depth 4 -define png:bit-depth=4 -define png:color-type=0", "grey4.png",
       0, 4},
      {"palette PNG", "-size 40x30 -seed 7 plasma:fractal -colors 40", "PNG8:palette.png", 0},
      {"BMP 8-bit RLE", gradient + " -colors 100 -type Palette", "BMP3:rle8.bmp", 0},
      {"BMP 8-bit", gradient + " -colors 100 -type Palette -compress None", "BMP3:plain8.bmp", 0},
      {"BMP 24-bit", gradient + " -type TrueColor", "BMP3:true24.bmp", 0},
      {"TGA RLE 24-bit", gradient + " -compress RLE", "rle24.tga", 0},
      {"TGA RLE 32-bit", withAlpha + " -compress RLE", "rle32.tga", 0},
      {"PCX", gradient + " -colors 100 -type Palette", "pic.pcx", 0},
      {"JPEG", "-size 40x30 -seed 3 plasma:fractal -quality 90", "pic.jpg", 2},
  };
  // The 16-bit PNG is made from the 8-bit one, so that each sample's high
  // byte is its 8-bit value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path picture = make(c.arguments, c.file);
    const std::string name = picture.filename().string();
    ASSERT_TRUE(fs::exists(picture));
    if (c.pngDepth != 0) {
      const Bytes bytes = readFile(picture);
      ASSERT_GT(bytes.size(), 25u);
      ASSERT_EQ(bytes[24], c.pngDepth);  // the IHDR's bit depth
    }
    fs::path tga = folder_ / (name + ".tga");
    ASSERT_EQ(run(quoted(keztool_) + " img convert " + quoted(picture) + " " + quoted(tga)), 0);
    const Bytes expected = reference(picture);
    ASSERT_EQ(expected.size(), 40u * 30u * 4u);

    TargaFormat reader;
    Image* image = readBytes(reader, readFile(tga));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->size(), Point(40, 30));
    std::vector<Color32> pixels = pixelsOf(image);
    image->release();
    int worst = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const std::uint8_t* e = &expected[4 * i];
      worst = std::max({worst, std::abs(pixels[i].r - e[0]), std::abs(pixels[i].g - e[1]), std::abs(pixels[i].b - e[2]),
                        std::abs(pixels[i].a - e[3])});
    }
    EXPECT_LE(worst, c.tolerance);

    // ImageMagick reads the written TGA's colours back as well.
    const Bytes back = reference(tga);
    ASSERT_EQ(back.size(), expected.size());
    int worstBack = 0;
    for (std::size_t i = 0; i < back.size(); ++i)
      if (i % 4 != 3) worstBack = std::max(worstBack, std::abs(back[i] - expected[i]));
    EXPECT_LE(worstBack, c.tolerance);

    if (name == "rgba8.png") {
      fs::path deep = make(quoted(picture) + " -depth 16", "PNG64:rgba16.png");
      fs::path deepTga = folder_ / "rgba16.tga";
      ASSERT_EQ(run(quoted(keztool_) + " img convert " + quoted(deep) + " " + quoted(deepTga)), 0);
      Image* deepImage = readBytes(reader, readFile(deepTga));
      ASSERT_NE(deepImage, nullptr);
      EXPECT_EQ(pixelsOf(deepImage), pixels);
      deepImage->release();
    }
  }
}

TEST_F(ImageMagickTest, InfoAndOtherWriters) {
  fs::path picture = make("-size 20x10 gradient:'#ff0000-#00ff00' -depth 8", "PNG24:rgb.png");
  fs::path info = folder_ / "info.txt";
  ASSERT_EQ(std::system((quoted(keztool_) + " img info " + quoted(picture) + " > " + quoted(info)).c_str()), 0);
  const Bytes text = readFile(info);
  EXPECT_EQ(std::string(text.begin(), text.end()), picture.string() + ": png, 20 x 10, 24 bits per pixel\n");

  const Bytes expected = reference(picture);
  struct Case {
    const char* extension;
    int tolerance;
    int pngDepth = 0;  // the bit depth the PNG must have, where it matters
  } cases[] = {{"bmp", 0}, {"pcx", 40}, {"zar", 40}, {"jpg", 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    fs::path out = folder_ / (std::string("out.") + c.extension);
    ASSERT_EQ(run(quoted(keztool_) + " img convert " + quoted(picture) + " " + quoted(out)), 0);
    if (std::string(c.extension) == "zar") {
      // ImageMagick cannot read ZAR: back through keztool.
      fs::path tga = folder_ / "from_zar.tga";
      ASSERT_EQ(run(quoted(keztool_) + " img convert " + quoted(out) + " " + quoted(tga)), 0);
      out = tga;
    }
    const Bytes back = reference(out);
    ASSERT_EQ(back.size(), expected.size());
    int worst = 0;
    for (std::size_t i = 0; i < back.size(); ++i)
      if (i % 4 != 3) worst = std::max(worst, std::abs(back[i] - expected[i]));
    EXPECT_LE(worst, c.tolerance);
  }
  EXPECT_NE(run(quoted(keztool_) + " img convert " + quoted(picture) + " " + quoted(folder_ / "out.gif")), 0);
  EXPECT_NE(run(quoted(keztool_) + " img info " + quoted(folder_ / "missing.png")), 0);
}

}  // namespace
