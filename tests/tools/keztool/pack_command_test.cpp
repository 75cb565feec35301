// Runs the built keztool through the shell, with files for its standard
// streams.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/process_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using process_support::quoted;

// Each test works in its own temporary folder: put writes an input file there, run hands it to the
// tool through the shell, and get or getText reads back what the tool wrote. Tests name files by
// bare names, which file and run resolve against the folder. Without a built tool, the test is
// skipped.
class KeztoolPack : public testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KEZ_BIN_DIR");
    // GTEST_SKIP returns from here with folder_ still empty. TearDown runs even then, so it checks
    // for an empty path before removing anything.
    if (bin == nullptr || !fs::exists(fs::path(bin) / "keztool")) GTEST_SKIP() << "KEZ_BIN_DIR has no keztool";
    tool_ = fs::path(bin) / "keztool";
    std::random_device random;
    folder_ = fs::temp_directory_path() / ("keztool_test_" + std::to_string(random()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (!folder_.empty()) {
      // With an error code passed in, a failed removal is ignored instead of throwing out of the
      // teardown.
      std::error_code ignored;
      fs::remove_all(folder_, ignored);
    }
  }

  fs::path file(const char* name) const { return folder_ / name; }

  static void put(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static Bytes get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static std::string getText(const fs::path& path) { return process_support::readAll(path); }

  // Runs `keztool <command> < in > out 2> err`; true when it exits with 0.
  bool run(const char* command, const char* in, const char* out, const char* err) const {
    std::string line;
    // The shell empties or creates the out and err files before the tool starts, so tests can
    // reuse the names and never see an earlier run's output.
    for (const std::string& part : {quoted(tool_), std::string(command), std::string("<"), quoted(file(in)),
                                    std::string(">"), quoted(file(out)), std::string("2>"), quoted(file(err))}) {
      line += part;
      line += ' ';
    }
    return std::system(line.c_str()) == 0;
  }

  fs::path tool_;
  fs::path folder_;
};

TEST_F(KeztoolPack, EmptyInput) {
  put(file("empty"), {});
  ASSERT_TRUE(run("pack", "empty", "packed", "err"));
  // The length word 0 and the zlib stream of no data, as python3's
  // zlib.compressobj(6, zlib.DEFLATED, 15, 8) makes it.
  EXPECT_EQ(get(file("packed")), (Bytes{0x00, 0x00, 0x00, 0x00, 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(getText(file("err")), "");
  ASSERT_TRUE(run("unpack", "packed", "unpacked", "err"));
  EXPECT_EQ(get(file("unpacked")), Bytes{});
}

TEST_F(KeztoolPack, RoundTripOfHundredThousandRandomBytes) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 generator(2024);
  Bytes data(100000);
  for (auto& b : data) b = static_cast<std::uint8_t>(generator() >> 24);
  put(file("data"), data);
  ASSERT_TRUE(run("pack", "data", "packed", "err"));
  const Bytes packed = get(file("packed"));
  ASSERT_GT(packed.size(), 4u);
  // The length word is little-endian: 100000 is 0x000186A0, stored as A0 86 01 00.
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 4), (Bytes{0xA0, 0x86, 0x01, 0x00}));
  // zlib itself reads the stream back.
  Bytes inflated(data.size() + 16);
  // uncompress takes the buffer's capacity in length and leaves the inflated size there. The 16
  // spare bytes let a slightly too long result show up in the comparison below.
  uLongf length = static_cast<uLongf>(inflated.size());
  ASSERT_EQ(uncompress(inflated.data(), &length, packed.data() + 4, static_cast<uLong>(packed.size() - 4)), Z_OK);
  inflated.resize(length);
  EXPECT_EQ(inflated, data);

  ASSERT_TRUE(run("unpack", "packed", "unpacked", "err"));
  EXPECT_EQ(get(file("unpacked")), data);
  EXPECT_EQ(getText(file("err")), "");
}

TEST_F(KeztoolPack, BadInputFailsWithOneLine) {
  // "hello" and its zlib stream from python3 zlib.compress(b"hello", 6).
  const Bytes hello = {0x78, 0x9c, 0xcb, 0x48, 0xcd, 0xc9, 0xc9, 0x07, 0x00, 0x06, 0x2c, 0x02, 0x15};
  auto withWord = [](std::uint32_t length, const Bytes& stream) {
    Bytes out(4 + stream.size());
    // Lowest byte first: a length of 5 becomes 05 00 00 00.
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    std::copy(stream.begin(), stream.end(), out.begin() + 4);
    return out;
  };
  struct Case {
    const char* name;
    Bytes input;
  };
  Bytes cut = withWord(5, hello);
  // The 13-byte stream ends in a four-byte checksum, so losing six bytes also takes the last two
  // of the compressed data.
  cut.resize(cut.size() - 6);
  const Case cases[] = {
      {"empty", {}},
      {"short length word", {0x01, 0x02, 0x03}},
      {"garbage", {'n', 'o', 't', ' ', 'a', ' ', 'b', 'o', 'd', 'y', ' ', 'a', 't', ' ', 'a', 'l', 'l'}},
      {"shorter than its length word", withWord(6, hello)},
      {"longer than its length word", withWord(4, hello)},
      {"truncated stream", cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(file("bad"), c.input);
    EXPECT_FALSE(run("unpack", "bad", "out", "err"));
    const std::string err = getText(file("err"));
    EXPECT_EQ(err.rfind("keztool unpack: ", 0), 0u) << err;
    // This must come before the next check: on an empty text, find gives npos and size() - 1 wraps
    // to the same value, so they would compare equal.
    ASSERT_FALSE(err.empty());
    // The first newline being the last character means exactly one line.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    // A failed unpack leaves standard output empty, even where part of the data could be inflated.
    EXPECT_EQ(get(file("out")), Bytes{});
  }
  // The last one to five bytes cut off: the data inflates whole, but the
  // stream never reaches its checked end.
  for (std::size_t lost = 1; lost <= 5; ++lost) {
    SCOPED_TRACE(lost);
    Bytes shortened = withWord(5, hello);
    shortened.resize(shortened.size() - lost);
    put(file("bad"), shortened);
    EXPECT_FALSE(run("unpack", "bad", "out", "err"));
    EXPECT_EQ(getText(file("err")).rfind("keztool unpack: ", 0), 0u);
    EXPECT_EQ(get(file("out")), Bytes{});
  }
  // The same body with the right length word is fine.
  put(file("good"), withWord(5, hello));
  // Only the length word differs from the two mismatch cases above, which shows that the word
  // caused those failures, not the stream.
  ASSERT_TRUE(run("unpack", "good", "out", "err"));
  EXPECT_EQ(get(file("out")), (Bytes{'h', 'e', 'l', 'l', 'o'}));
}

}  // namespace
