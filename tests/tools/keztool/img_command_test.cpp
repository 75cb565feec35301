// Runs the built keztool's img convert: the files it creates get the rights
// every other program gives new files, 0666 less the umask.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/process_support.h"

namespace {

namespace fs = std::filesystem;
using process_support::quoted;

// The header of an uncompressed 24-bit TGA of the size (at most 255 a
// side); its pixels follow.
std::string tgaHeader(int width, int height) {
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = static_cast<char>(width);
  tga[14] = static_cast<char>(height);
  tga[16] = 24;
  return tga;
}

TEST(KeztoolImg, ConvertedFilesFollowTheUmask) {
  const char* bin = std::getenv("KEZ_BIN_DIR");
  if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  const fs::path folder = process_support::freshTempPath("kez_img_umask_");
  fs::create_directories(folder);
  // A 2 x 2 uncompressed 24-bit TGA: the 18-byte header, then the pixels.
  std::string tga = tgaHeader(2, 2);
  tga += std::string(12, '\x40');
  std::ofstream(folder / "in.tga", std::ios::binary) << tga;
  for (const char* mask : {"022", "027", "002"}) {
    for (const char* name : {"out.bmp", "out.tga", "out.jpg"}) {
      SCOPED_TRACE(std::string("umask ") + mask + ", " + name);
      fs::remove(folder / name);
      const std::string command = "umask " + std::string(mask) + " && " + quoted(fs::path(bin) / "keztool") +
                                  " img convert " + quoted(folder / "in.tga") + " " + quoted(folder / name);
      ASSERT_EQ(std::system(command.c_str()), 0);
      struct stat st {};
      ASSERT_EQ(::stat((folder / name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0666u & ~std::strtoul(mask, nullptr, 8));
    }
  }
  fs::remove_all(folder);
}

// A run-length picture keeps its transparency when it becomes a TGA: the
// file is written with 32 bits and the alpha of every pixel.
TEST(KeztoolImg, ConvertedZarKeepsItsAlphaInTga) {
  const char* bin = std::getenv("KEZ_BIN_DIR");
  if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  const fs::path folder = process_support::freshTempPath("kez_img_zar_tga_");
  fs::create_directories(folder);
  // 2 x 1: a transparent pixel, then an opaque one of the palette's one
  // entry, red (blue, green, red, alpha).
  std::string zar("<zar>\0004\000", 8);
  zar += std::string("\002\000\000\000\001\000\000\000", 8);           // width, height
  zar += std::string("\001\001\000\000\000\000\000\377\377\000", 10);  // palette, shadow index
  zar += std::string("\003\000\000\000\004\005\000", 7);               // the runs
  std::ofstream(folder / "in.zar", std::ios::binary) << zar;
  const std::string command = quoted(fs::path(bin) / "keztool") + " img convert " +
                              quoted(folder / "in.zar") + " " + quoted(folder / "out.tga");
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(folder / "out.tga", std::ios::binary);
  const std::string tga((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(tga.size(), 18u + 2 * 4);
  EXPECT_EQ(static_cast<unsigned char>(tga[16]), 32);
  EXPECT_EQ(tga.substr(18), std::string("\0\0\0\0\0\0\xFF\xFF", 8));
  fs::remove_all(folder);
}

// A write that fails part of the way (here: no file may grow past a few
// kilobytes) ends with exit code 1 and leaves no half-written picture:
// the file that was there before stays as it was, and a new one is not made.
TEST(KeztoolImg, AFailedWriteLeavesNoHalfWrittenPicture) {
  const char* bin = std::getenv("KEZ_BIN_DIR");
  if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  const fs::path folder = process_support::freshTempPath("kez_img_cut_");
  fs::create_directories(folder);
  // A 64 x 64 uncompressed 24-bit TGA: every format written is larger
  // than the limit below, JPEG excepted.
  std::string tga = tgaHeader(64, 64);
  for (int i = 0; i < 64 * 64; ++i)
    tga += std::string{static_cast<char>(i), static_cast<char>(i / 7), '\x40'};
  std::ofstream(folder / "in.tga", std::ios::binary) << tga;
  std::ofstream(folder / "old.bmp", std::ios::binary) << "the old picture";
  for (const char* name : {"new.bmp", "new.tga", "new.zar", "old.bmp"}) {
    SCOPED_TRACE(name);
    const bool existed = fs::exists(folder / name);
    const std::string command = "cd " + quoted(folder) + " && trap '' XFSZ && ulimit -f 4 && " +
                                quoted(fs::path(bin) / "keztool") + " img convert in.tga " + name + " 2> err";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1);
    EXPECT_NE(process_support::readAll(folder / "err").find(name), std::string::npos);
    if (existed)
      EXPECT_TRUE(process_support::readAll(folder / name) == "the old picture");
    else
      EXPECT_FALSE(fs::exists(folder / name));
    EXPECT_FALSE(fs::exists(folder / (std::string(name) + ".tmp")));
  }
  fs::remove_all(folder);
}

// OUT is the file named, as the system names it: a file whose name differs
// only in letter case is another file and stays as it was, and a file that
// already has the name the picture is first written under (OUT with
// ".tmp") is the user's and is neither overwritten nor removed, whether
// the picture is written or its write fails.
TEST(KeztoolImg, ConvertWritesOnlyTheFileNamed) {
  const char* bin = std::getenv("KEZ_BIN_DIR");
  if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
  const fs::path folder = process_support::freshTempPath("kez_img_named_");
  fs::create_directories(folder);
  // A 64 x 64 uncompressed 24-bit TGA: its BMP is larger than the limit of
  // the failing write below.
  std::string tga = tgaHeader(64, 64);
  tga += std::string(64 * 64 * 3, '\x40');
  std::ofstream(folder / "in.tga", std::ios::binary) << tga;
  struct Case {
    const char* output;
    const char* limit;  // the shell's file size limit, in kilobytes
    int status;
    const char* kept;  // a file that is there before and must stay so
  };
  for (const Case& c :
       {Case{"out.bmp", "unlimited", 0, "out.bmp.tmp"}, Case{"cut.bmp", "4", 1, "cut.bmp.tmp"},
        Case{"LOW.bmp", "unlimited", 0, "low.bmp"}, Case{"Mixed.BMP", "unlimited", 0, "mixed.bmp"}}) {
    SCOPED_TRACE(c.output);
    std::ofstream(folder / c.kept, std::ios::binary) << "the user's own file";
    const std::string command = "cd " + quoted(folder) + " && trap '' XFSZ && ulimit -f " + c.limit + " && " +
                                quoted(fs::path(bin) / "keztool") + " img convert in.tga " + c.output +
                                " 2> err";
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == c.status) << process_support::readAll(folder / "err");
    EXPECT_TRUE(process_support::readAll(folder / c.kept) == "the user's own file");
    if (c.status == 0)
      EXPECT_TRUE(process_support::readAll(folder / c.output).substr(0, 2) == "BM");
    else
      EXPECT_FALSE(fs::exists(folder / c.output));
  }
  // Nothing else is left behind: in.tga, err, the four kept files and the
  // three pictures written.
  const auto files = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
  EXPECT_EQ(files, 9);
  fs::remove_all(folder);
}

}  // namespace
