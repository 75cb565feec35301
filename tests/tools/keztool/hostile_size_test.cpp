// Files of a few hundred bytes whose size fields promise gigabytes, run
// through the built keztool in a child process each: the reader refuses them
// (or warns, and the tool gives up), the tool ends with exit code 1, and the
// child's peak memory, as wait4 reports it, stays under 64 MB. The files are
// the crafted seeds of their readers' fuzz corpora:
// - png_read/rgba_16384_tiny_data: an IHDR of 16384 x 16384 RGBA, 8 bits,
//   and an IDAT of 17 bytes;
// - jpeg_read/{baseline,progressive}_16384_tiny_data: 16 x 16 JFIF files
//   (baseline and progressive, by ImageMagick) whose frame header was set to
//   16384 x 16384;
// - zar_read/size_4000_data_ends_in_row_0: a ZAR record of 2 x 5 pixels
//   whose size was set to 4000 x 4000, so its runs end in the first row;
// - zip_directory/entry_claims_2gb.kez: one deflated entry of 188 bytes
//   whose two headers say it unpacks to 0x7FFFFFF0 bytes.
// A compressed body for keztool unpack is made by the test itself: its
// length word claims 4 GB and its zlib stream inflates to 128 MB of zeros
// before it is cut off.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/process_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// What one crafted file may cost above the tool's own start.
constexpr long peakLimitKb = 64 * 1024;

struct Measured {
  int status = -1;  // the exit code; 128 + n for a child ended by signal n
  long peakKb = 0;  // the child's largest resident size
  std::string out;
  std::string err;
};

class HostileSizes : public testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KEZ_BIN_DIR");
    const char* source = std::getenv("KEZ_SOURCE_DIR");
    if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool"))
      GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
    if (source == nullptr) GTEST_SKIP() << "KEZ_SOURCE_DIR is not set";
    tool_ = fs::path(bin) / "keztool";
    corpus_ = fs::path(source) / "tests" / "fuzz" / "corpus";
    scratch_ = process_support::freshTempPath("kez_hostile_");
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
  }

  // Runs keztool with the arguments in a child of its own and measures it;
  // standard input is the file input when one is named.
  Measured run(const std::vector<std::string>& args, const fs::path& input = fs::path()) const {
    const std::string outPath = (scratch_ / "out").string();
    const std::string errPath = (scratch_ / "err").string();
    const std::string inPath = input.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!inPath.empty()) posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words = {tool_.string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    Measured measured;
    pid_t child = 0;
    const int spawned = posix_spawn(&child, tool_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return measured;
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    measured.peakKb = usage.ru_maxrss;  // kilobytes on Linux
    measured.out = process_support::readAll(outPath);
    measured.err = process_support::readAll(errPath);
    return measured;
  }

  fs::path tool_;
  fs::path corpus_;
  fs::path scratch_;
};

TEST_F(HostileSizes, CraftedFilesFailInLittleMemory) {
  const fs::path zar = corpus_ / "zar_read" / "size_4000_data_ends_in_row_0";
  // The same record claiming the largest size any reader accepts.
  std::string bigger = process_support::readAll(zar);
  ASSERT_GT(bigger.size(), 16u);
  for (std::size_t at : {8u, 12u}) bigger.replace(at, 4, std::string("\x00\x40\x00\x00", 4));
  std::ofstream(scratch_ / "size_16384.zar", std::ios::binary) << bigger;
  fs::create_directories(scratch_ / "data");
  fs::copy_file(corpus_ / "zip_directory" / "entry_claims_2gb.kez", scratch_ / "data" / "claims.kez");
  const std::string data = (scratch_ / "data").string();
  const std::string tga = (scratch_ / "out.tga").string();

  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // on standard error
  };
  const Case cases[] = {
      {"png", {"img", "info", (corpus_ / "png_read" / "rgba_16384_tiny_data").string()}, "needs more data"},
      {"baseline jpeg",
       {"img", "info", (corpus_ / "jpeg_read" / "baseline_16384_tiny_data").string()},
       "needs more data"},
      {"progressive jpeg",
       {"img", "info", (corpus_ / "jpeg_read" / "progressive_16384_tiny_data").string()},
       "a decode may hold"},
      {"zar info", {"img", "info", zar.string()}, "ZAR run data ends in row 0 of 4000"},
      {"zar convert", {"img", "convert", zar.string(), tga}, "damaged picture, nothing written"},
      {"zar 16384 convert",
       {"img", "convert", (scratch_ / "size_16384.zar").string(), tga},
       "ZAR run data ends in row 0 of 16384"},
      {"zip entry cat",
       {"fs", "-path", data, "cat", "tables/claims_2gb.txt"},
       "more than its 188 deflated bytes"},
      {"zip entry dict", {"dict", "-path", data, "dump", "tables/claims_2gb.txt"}, "cannot open"},
  };
  // What the tool holds for doing nothing: its code and libraries, and under
  // the sanitizers their shadow memory, which grows with the program and not
  // with the input.
  const long startKb = run({"help"}).peakKb;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Measured measured = run(c.args);
    EXPECT_EQ(measured.status, 1) << measured.err;
    EXPECT_LT(measured.peakKb - startKb, peakLimitKb) << "started at " << startKb << " KB";
    EXPECT_NE(measured.err.find(c.message), std::string::npos) << measured.err;
    EXPECT_FALSE(fs::exists(tga));
  }
  // info names the picture, and says it is damaged.
  const Measured info = run({"img", "info", zar.string()});
  EXPECT_NE(info.out.find("4000 x 4000"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("damaged"), std::string::npos) << info.out;
}

TEST_F(HostileSizes, BodyClaimingGigabytesIsCheckedInLittleMemory) {
  // 128 MB of zeros deflate to about 125 KB; the stream is cut before its
  // end, so that its damage shows only after all of it is inflated.
  constexpr std::size_t inflated = 128u << 20;
  std::string body("\xFF\xFF\xFF\xFF", 4);
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
  const std::vector<unsigned char> zeros(1u << 20, 0);
  std::vector<unsigned char> out(1u << 16);
  for (std::size_t fed = 0; fed < inflated; fed += zeros.size()) {
    stream.next_in = const_cast<unsigned char*>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      ASSERT_NE(deflate(&stream, Z_NO_FLUSH), Z_STREAM_ERROR);
      body.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  ASSERT_EQ(deflate(&stream, Z_SYNC_FLUSH), Z_OK);
  body.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
  deflateEnd(&stream);
  ASSERT_LT(body.size(), std::size_t{1} << 20);
  std::ofstream(scratch_ / "claims_4gb.body", std::ios::binary) << body;

  const long startKb = run({"help"}).peakKb;
  const Measured measured = run({"unpack"}, scratch_ / "claims_4gb.body");
  EXPECT_EQ(measured.status, 1) << measured.err;
  EXPECT_LT(measured.peakKb - startKb, peakLimitKb) << "started at " << startKb << " KB";
  EXPECT_NE(measured.err.find("shorter than its length word"), std::string::npos) << measured.err;
  EXPECT_EQ(measured.out, "");
}

}  // namespace
