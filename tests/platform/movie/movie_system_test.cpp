// The movie layer over the codec library: opening movies of several
// containers and codecs from memory and from files, the frame clock, the
// three pixel layouts, copies cut to the buffer, hostile data, and the
// sound handed to the sound layer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/movie/movie_system.h"
#include "platform/movie/movie_writer.h"
#include "platform/sound/sound_system.h"
#include "platform/sound/sound_test_hooks.h"
#include "tests/platform/movie/movie_test_support.h"
#include "tests/support/dummy_sound_test.h"

namespace {

using movie_test::Bytes;
using movie_test::ClockScope;
using movie_test::near;
using movie_test::Rgb;

const Rgb kRed{200, 40, 40};
const Rgb kGreen{40, 180, 60};
const Rgb kBlue{30, 60, 220};

// Closes the movie at the end of a scope.
struct MovieRef {
  explicit MovieRef(plat::Movie* m) : movie(m) {}
  ~MovieRef() { plat::closeMovie(movie); }
  MovieRef(const MovieRef&) = delete;
  MovieRef& operator=(const MovieRef&) = delete;
  plat::Movie* movie;
};

// Decodes every frame, answering how many there were.
int playAll(plat::Movie* m) {
  int frames = 0;
  while (plat::movieCurrentFrame(m) < plat::movieFrameCount(m) && frames < 1000) {
    if (!plat::doMovieFrame(m)) break;
    ++frames;
    plat::movieNextFrame(m);
  }
  return frames;
}

// A file of its own below the system's temporary folder (the release and
// sanitizer runs may go side by side).
std::string tempFile(const std::string& name, const Bytes& bytes) {
  std::random_device random;
  std::string path =
      (std::filesystem::temp_directory_path() / (std::to_string(random()) + "_" + name)).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Where the codec libraries cannot be loaded (here the test program runs
// itself again with an empty library of the utility library's name found
// first), a movie neither opens nor is written, the reason is given, and
// the file opened for it is let go.
TEST(MovieLibraries, MissingLibrariesFailWithTheReason) {
  if (std::getenv("KEZ_MOVIE_LIBRARY_CHILD") == nullptr) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "KEZ_MOVIE_LIBRARY_CHILD=1 LD_LIBRARY_PATH='" KEZ_EMPTY_MOVIE_LIBRARIES "' '" +
                                self + "' --gtest_filter='MovieLibraries.*' >&2";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return;
  }
  const auto reasonGiven = [](const std::string& text) {
    return text.find("cannot be loaded") != std::string::npos;
  };
  EXPECT_EQ(plat::openMovieFromBytes(Bytes(256, 7)), nullptr);
  EXPECT_TRUE(reasonGiven(plat::movieLastError())) << plat::movieLastError();
  const std::string path = tempFile("no_libraries.avi", Bytes(256, 7));
  EXPECT_EQ(plat::openMovieFile(path.c_str()), nullptr);
  EXPECT_TRUE(reasonGiven(plat::movieLastError())) << plat::movieLastError();
  std::filesystem::remove(path);
  Bytes out;
  std::string error;
  EXPECT_FALSE(plat::writeMovie(plat::MovieWriterOptions{}, out, error));
  EXPECT_TRUE(reasonGiven(error)) << error;
}

TEST(MovieLayer, OpensContainersAndCodecsAndCountsTheirFrames) {
  struct Case {
    const char* container;
    const char* codec;
    int width, height, frames, fps;
  } cases[] = {
      {"avi", "mpeg4", 48, 32, 5, 10},   {"avi", "mjpeg", 33, 17, 3, 25},
      {"nut", "ffv1", 40, 30, 4, 15},    {"matroska", "mpeg4", 64, 48, 6, 30},
      {"matroska", "ffv1", 20, 10, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.container) + "/" + c.codec);
    Bytes bytes = movie_test::solidMovie({kRed, kGreen}, c.frames, c.width, c.height, c.container, c.codec, c.fps);
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(fromFile ? "file" : "memory");
      std::string path;
      plat::Movie* m = nullptr;
      if (fromFile) {
        path = tempFile("kez_movie_layer_open.bin", bytes);
        m = plat::openMovieFile(path.c_str());
      } else {
        m = plat::openMovieFromMemory(bytes.data(), bytes.size());
      }
      MovieRef ref(m);
      ASSERT_NE(m, nullptr) << plat::movieLastError();
      plat::MovieSummary s;
      ASSERT_TRUE(plat::getMovieSummary(m, s));
      EXPECT_EQ(s.width, c.width);
      EXPECT_EQ(s.height, c.height);
      EXPECT_EQ(static_cast<double>(s.frameRateNumerator) / s.frameRateDenominator, c.fps);
      EXPECT_FALSE(s.hasSound);
      EXPECT_EQ(plat::movieCurrentFrame(m), 0u);
      EXPECT_EQ(playAll(m), c.frames);
      // Containers without a frame count end on the data: the count is
      // exact once the last frame is decoded.
      EXPECT_EQ(plat::movieFrameCount(m), static_cast<std::uint32_t>(c.frames));
      EXPECT_EQ(plat::movieCurrentFrame(m), static_cast<std::uint32_t>(c.frames));
      EXPECT_FALSE(plat::doMovieFrame(m));
      if (!path.empty()) std::filesystem::remove(path);
    }
  }
}

TEST(MovieLayer, MovieFromBytesKeepsItsOwnCopy) {
  Bytes bytes = movie_test::solidMovie({kBlue}, 2);
  plat::Movie* m = plat::openMovieFromBytes(bytes);
  MovieRef ref(m);
  ASSERT_NE(m, nullptr);
  std::fill(bytes.begin(), bytes.end(), 0);
  EXPECT_EQ(playAll(m), 2);
}

TEST(MovieLayer, FramesComeOnTheClock) {
  ClockScope clock(5000);
  Bytes bytes = movie_test::solidMovie({kRed}, 4, 16, 16, "avi", "mpeg4", 8);  // 125 ms a frame
  plat::Movie* m = plat::openMovieFromMemory(bytes.data(), bytes.size());
  MovieRef ref(m);
  ASSERT_NE(m, nullptr);
  // Frame 1 is due at once; frame n (n - 1) × 125 ms after the open.
  EXPECT_FALSE(plat::movieWait(m));
  ASSERT_TRUE(plat::doMovieFrame(m));
  plat::movieNextFrame(m);
  EXPECT_TRUE(plat::movieWait(m));
  movie_test::now = 5124;
  EXPECT_TRUE(plat::movieWait(m));
  movie_test::now = 5125;
  EXPECT_FALSE(plat::movieWait(m));
  // A late step does not skip frames: frame 2 comes, frame 3 stays due at
  // 250 ms.
  movie_test::now = 5240;
  ASSERT_TRUE(plat::doMovieFrame(m));
  EXPECT_EQ(plat::movieCurrentFrame(m), 2u);
  plat::movieNextFrame(m);
  EXPECT_TRUE(plat::movieWait(m));
  // Paused time does not count.
  plat::pauseMovie(m, true);
  movie_test::now = 5900;
  EXPECT_TRUE(plat::movieWait(m));
  plat::pauseMovie(m, false);
  EXPECT_TRUE(plat::movieWait(m));  // 240 ms of movie time so far
  movie_test::now = 5900 + 10;
  EXPECT_FALSE(plat::movieWait(m));
  // Without movieNextFrame the frame stays.
  ASSERT_TRUE(plat::doMovieFrame(m));
  EXPECT_FALSE(plat::doMovieFrame(m));
  EXPECT_EQ(plat::movieCurrentFrame(m), 3u);
  // After the last frame nothing is due any more.
  plat::movieNextFrame(m);
  movie_test::now = 9000;
  ASSERT_TRUE(plat::doMovieFrame(m));
  EXPECT_EQ(plat::movieCurrentFrame(m), 4u);
  plat::movieNextFrame(m);
  EXPECT_TRUE(plat::movieWait(m));
  EXPECT_FALSE(plat::doMovieFrame(m));
}

// Every frame converted into each layout, pixel values against the colours
// the movie was made of (lossy codecs within a few steps).
TEST(MovieLayer, ConvertsIntoTheThreeLayouts) {
  struct Case {
    const char* codec;
    int tolerance32;
  } cases[] = {{"mpeg4", 6}, {"mjpeg", 6}, {"ffv1", 2}};
  const std::vector<Rgb> colours = {kRed, kGreen, kBlue};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    Bytes bytes = movie_test::solidMovie(colours, 3, 32, 16, "avi", c.codec);
    plat::Movie* m = plat::openMovieFromMemory(bytes.data(), bytes.size());
    MovieRef ref(m);
    ASSERT_NE(m, nullptr) << plat::movieLastError();
    for (int frame = 0; frame < 3; ++frame) {
      SCOPED_TRACE(frame);
      ASSERT_TRUE(plat::doMovieFrame(m));
      const Rgb want = colours[static_cast<std::size_t>(frame)];
      std::vector<std::uint32_t> p32(32 * 16, 0);
      std::vector<std::uint16_t> p565(32 * 16, 0), p555(32 * 16, 0);
      ASSERT_TRUE(plat::copyMovieToBuffer(m, p32.data(), 32 * 4, 32, 16, 0, 0, plat::movieCopy::rgb32));
      ASSERT_TRUE(plat::copyMovieToBuffer(m, p565.data(), 32 * 2, 32, 16, 0, 0, plat::movieCopy::rgb565));
      ASSERT_TRUE(plat::copyMovieToBuffer(m, p555.data(), 32 * 2, 32, 16, 0, 0, plat::movieCopy::rgb555));
      for (int i : {0, 17, 32 * 8 + 15, 32 * 16 - 1}) {
        EXPECT_EQ(p32[static_cast<std::size_t>(i)] >> 24, 0xFFu);
        EXPECT_TRUE(near(movie_test::from32(p32[static_cast<std::size_t>(i)]), want, c.tolerance32));
        // In the 16-bit layouts' own units: one step for rounding or
        // dithering on top of the codec's error.
        const int t5 = c.tolerance32 / 8 + 1;
        EXPECT_TRUE(near(movie_test::from565(p565[static_cast<std::size_t>(i)]),
                         Rgb{want.r >> 3, want.g >> 2, want.b >> 3}, t5 + 0));
        EXPECT_TRUE(near(movie_test::from555(p555[static_cast<std::size_t>(i)]),
                         Rgb{want.r >> 3, want.g >> 3, want.b >> 3}, t5));
        EXPECT_EQ(p555[static_cast<std::size_t>(i)] & 0x8000, 0);
      }
      plat::movieNextFrame(m);
    }
  }
}

// A buffer with guard bytes around it and between its rows: the frame is
// written only where it overlaps the buffer, and every pixel written comes
// from the right place of the movie.
TEST(MovieLayer, CopiesAreCutToTheBuffer) {
  const int mw = 50, mh = 30;
  Bytes bytes = movie_test::gradientMovie(mw, mh);
  plat::Movie* m = plat::openMovieFromMemory(bytes.data(), bytes.size());
  MovieRef ref(m);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(plat::doMovieFrame(m));
  struct Case {
    int bw, bh, x, y;
  } cases[] = {
      {40, 20, -5, -5},  {40, 20, (40 - mw) / 2, (20 - mh) / 2}, {40, 20, 30, 10}, {40, 20, -45, -25},
      {40, 20, -60, 0},  {40, 20, 40, 0}, {40, 20, 0, 20}, {64, 40, 7, 5}, {50, 30, 0, 0}, {3, 200, -20, 4},
      {40, 20, -2147483647, -2147483647}, {40, 20, 2147483647, 2147483647},
  };
  constexpr std::uint32_t kGuard = 0xA5A5A5A5u;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bw << "x" << c.bh << " at " << c.x << "," << c.y);
    const int pitchPixels = c.bw + 3;
    const int guardRows = 2;
    std::vector<std::uint32_t> memory(static_cast<std::size_t>(pitchPixels) * (c.bh + 2 * guardRows), kGuard);
    std::uint32_t* buffer = memory.data() + static_cast<std::size_t>(guardRows) * pitchPixels;
    for (int y = 0; y < c.bh; ++y)
      for (int x = 0; x < c.bw; ++x) buffer[y * pitchPixels + x] = 0;
    ASSERT_TRUE(plat::copyMovieToBuffer(m, buffer, pitchPixels * 4, c.bw, c.bh, c.x, c.y, plat::movieCopy::rgb32));
    for (int row = -guardRows; row < c.bh + guardRows; ++row) {
      for (int col = 0; col < pitchPixels; ++col) {
        std::uint32_t p = buffer[row * pitchPixels + col];
        if (row < 0 || row >= c.bh || col >= c.bw) {
          ASSERT_EQ(p, kGuard) << "written outside the buffer at " << col << "," << row;
          continue;
        }
        std::int64_t mx = std::int64_t{col} - c.x, my = std::int64_t{row} - c.y;
        if (mx < 0 || my < 0 || mx >= mw || my >= mh) {
          ASSERT_EQ(p, 0u) << "written beyond the frame at " << col << "," << row;
          continue;
        }
        ASSERT_TRUE(near(movie_test::from32(p), movie_test::gradientAt(static_cast<int>(mx), static_cast<int>(my)), 2))
            << "at " << col << "," << row;
      }
    }
  }
}

// A frame that exactly fills a buffer of its own size: nothing past the last
// row (the sanitizers watch the allocation's end).
TEST(MovieLayer, ExactFitWritesNothingPastTheBuffer) {
  for (auto [w, h] : {std::pair{50, 30}, std::pair{17, 9}, std::pair{33, 3}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    Bytes bytes = movie_test::gradientMovie(w, h, 1);
    plat::Movie* m = plat::openMovieFromMemory(bytes.data(), bytes.size());
    MovieRef ref(m);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(plat::doMovieFrame(m));
    for (std::uint32_t layout : {plat::movieCopy::rgb32, plat::movieCopy::rgb565, plat::movieCopy::rgb555}) {
      const int bytesPer = layout == plat::movieCopy::rgb32 ? 4 : 2;
      auto buffer = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(w * h * bytesPer));
      ASSERT_TRUE(plat::copyMovieToBuffer(m, buffer.get(), w * bytesPer, w, h, 0, 0, layout));
    }
  }
}

TEST(MovieLayer, RefusesBadCopies) {
  Bytes bytes = movie_test::solidMovie({kRed}, 1, 16, 16);
  plat::Movie* m = plat::openMovieFromMemory(bytes.data(), bytes.size());
  MovieRef ref(m);
  ASSERT_NE(m, nullptr);
  std::vector<std::uint32_t> buffer(16 * 16, 0);
  // No frame decoded yet.
  EXPECT_FALSE(plat::copyMovieToBuffer(m, buffer.data(), 64, 16, 16, 0, 0, plat::movieCopy::rgb32));
  ASSERT_TRUE(plat::doMovieFrame(m));
  EXPECT_FALSE(plat::copyMovieToBuffer(m, buffer.data(), 64, 16, 16, 0, 0, 5));
  EXPECT_FALSE(plat::copyMovieToBuffer(m, buffer.data(), 60, 16, 16, 0, 0, plat::movieCopy::rgb32));
  EXPECT_FALSE(plat::copyMovieToBuffer(m, nullptr, 64, 16, 16, 0, 0, plat::movieCopy::rgb32));
  EXPECT_FALSE(plat::copyMovieToBuffer(nullptr, buffer.data(), 64, 16, 16, 0, 0, plat::movieCopy::rgb32));
  for (std::uint32_t p : buffer) EXPECT_EQ(p, 0u);
  std::vector<plat::MovieRect> rects;
  ASSERT_EQ(plat::movieChangedRects(m, rects), 1);
  EXPECT_EQ(rects[0].width, 16);
  EXPECT_EQ(rects[0].height, 16);
}

// Hostile and damaged data is refused with a reason, or (when the damage
// lies past the first picture) plays as far as it can and ends.
TEST(MovieLayer, HostileAndTruncatedDataNeverCrash) {
  Bytes good = movie_test::solidMovie({kRed, kBlue}, 6, 40, 24, "avi", "mpeg4", 10, "pcm_s16le");
  std::vector<std::pair<std::string, Bytes>> cases;
  cases.push_back({"one byte", Bytes{0x52}});
  cases.push_back({"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'm', 'o', 'v', 'i', 'e'}});
  cases.push_back({"riff header only", Bytes(good.begin(), good.begin() + 12)});
  for (double part : {0.05, 0.2, 0.5, 0.8, 0.95}) {
    cases.push_back({"cut at " + std::to_string(part),
                     Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() * part))});
  }
  std::mt19937 random(7);
  for (int i = 0; i < 8; ++i) {
    Bytes damaged = good;
    for (int k = 0; k < 40; ++k) damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
    cases.push_back({"damaged " + std::to_string(i), damaged});
  }
  Bytes junk(4096);
  for (auto& b : junk) b = static_cast<std::uint8_t>(random());
  cases.push_back({"junk", junk});
  int refused = 0;
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    plat::Movie* m = plat::openMovieFromMemory(bytes.data(), bytes.size());
    MovieRef ref(m);
    if (!m) {
      EXPECT_STRNE(plat::movieLastError(), "");
      ++refused;
      continue;
    }
    std::vector<std::uint16_t> buffer(30 * 20);
    int frames = 0;
    while (plat::doMovieFrame(m) && frames < 100) {
      ++frames;
      EXPECT_TRUE(plat::copyMovieToBuffer(m, buffer.data(), 60, 30, 20, -5, -2, plat::movieCopy::rgb565));
      plat::movieNextFrame(m);
    }
    EXPECT_LE(frames, 6);
    EXPECT_EQ(plat::movieCurrentFrame(m), plat::movieFrameCount(m));
  }
  EXPECT_GE(refused, 4);
  EXPECT_EQ(plat::openMovieFromMemory(nullptr, 10), nullptr);
  EXPECT_EQ(plat::openMovieFromMemory(good.data(), 0), nullptr);
  EXPECT_EQ(plat::openMovieFromBytes({}), nullptr);
  EXPECT_EQ(plat::openMovieFile("/nonexistent/kez/movie.avi"), nullptr);
  EXPECT_EQ(plat::openMovieFile(""), nullptr);
  EXPECT_STRNE(plat::movieLastError(), "");
}

// Containers that name other files or network streams (a concatenation
// list, a playlist, a session description) are refused: a movie plays only
// its own bytes, though the files it names lie in the working folder.
// Before, a concatenation list played the file it named, and a session
// description opened listening sockets and waited on them for seconds.
TEST(MovieLayer, AMovieNeverOpensTheFilesItNames) {
  const Bytes target = movie_test::solidMovie({kRed}, 3, 16, 16);
  std::random_device random;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kez_movie_names_" + std::to_string(random()));
  std::filesystem::create_directories(folder);
  {
    std::ofstream out(folder / "target.avi", std::ios::binary);
    out.write(reinterpret_cast<const char*>(target.data()), static_cast<std::streamsize>(target.size()));
  }
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const std::string absolute = (folder / "target.avi").string();
  const std::string cases[] = {
      "ffconcat version 1.0\nfile target.avi\n",
      "ffconcat version 1.0\nfile 'target.avi'\nduration 0.3\n",
      "ffconcat version 1.0\nfile " + absolute + "\n",
      "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\ntarget.avi\n#EXT-X-ENDLIST\n",
      // A session description names network streams (here on loopback).
      "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=movie\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
      "m=video 47004 RTP/AVP 96\r\na=rtpmap:96 MP4V-ES/90000\r\n",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    plat::Movie* m = plat::openMovieFromMemory(text.data(), text.size());
    MovieRef ref(m);
    EXPECT_EQ(m, nullptr);
    EXPECT_STRNE(plat::movieLastError(), "");
  }
  std::filesystem::current_path(before);
  std::filesystem::remove_all(folder);
}

// The sound layer on SDL's dummy driver, mixed by hand.
class MovieSound : public DummySoundTest {
 protected:
  void SetUp() override {
    DummySoundTest::SetUp();
    if (HasFatalFailure()) return;
    plat::setMovieSoundSystem(driver);
  }
  void TearDown() override {
    plat::setMovieSoundSystem(nullptr);
    DummySoundTest::TearDown();
  }
};

std::int16_t steadyLevel(std::int64_t, int channel) { return channel == 0 ? 8000 : -4000; }

TEST_F(MovieSound, SoundIsPushedResampledAndStartsWithTheFirstFrame) {
  struct Case {
    const char* codec;
    int rate, channels;
    int tolerance;
  } cases[] = {{"pcm_s16le", 22050, 1, 40}, {"pcm_s16le", 44100, 2, 40}, {"mp2", 32000, 2, 1200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.codec << " " << c.rate << " " << c.channels);
    // One second of sound under ten frames.
    Bytes bytes = movie_test::solidMovie({kRed}, 10, 16, 16, "avi", "mpeg4", 10, c.codec, steadyLevel, c.rate,
                                         c.channels);
    plat::Movie* m = plat::openMovieFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(m, nullptr) << plat::movieLastError();
    plat::MovieSummary s;
    plat::getMovieSummary(m, s);
    EXPECT_TRUE(s.hasSound);
    plat::SoundStream* stream = plat::movieSoundStream(m);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(plat::openStreamCountForTest(), 1);
    EXPECT_EQ(plat::streamStatus(stream), plat::soundStatus::stopped);
    ASSERT_TRUE(plat::doMovieFrame(m));
    EXPECT_EQ(plat::streamStatus(stream), plat::soundStatus::playing);
    plat::movieNextFrame(m);
    EXPECT_EQ(playAll(m), 9);
    // The whole track is decoded by the end of the pictures: one second at
    // the output rate.
    EXPECT_NEAR(static_cast<double>(plat::movieSoundFramesPushed(m)), 44100.0, 2400.0);
    auto out = mix(30000);
    const int expectLeft = 8000;
    const int expectRight = c.channels == 1 ? 8000 : -4000;
    for (int i = 4000; i < 30000; i += 997) {
      EXPECT_NEAR(out[static_cast<std::size_t>(i) * 2], expectLeft, c.tolerance) << i;
      EXPECT_NEAR(out[static_cast<std::size_t>(i) * 2 + 1], expectRight, c.tolerance) << i;
    }
    // The input has ended: once drained the stream ends.
    mix(30000);
    EXPECT_EQ(plat::streamStatus(stream), plat::soundStatus::done);
    plat::closeMovie(m);
    EXPECT_EQ(plat::openStreamCountForTest(), 0);
  }
}

// A sound track that claims fewer than a thousand samples a second is no
// movie's sound: the movie plays its pictures silently (before, each packet
// of 1024 samples was resampled into minutes of sound, seconds of work and
// hundreds of megabytes).
TEST_F(MovieSound, ATrackOfAnAbsurdlyLowRatePlaysAsNoSound) {
  for (int rate : {1, 8, 999}) {
    SCOPED_TRACE(rate);
    Bytes bytes = movie_test::solidMovie({kRed}, 20, 16, 16, "avi", "mpeg4", 1, "pcm_s16le", steadyLevel, rate, 1);
    plat::Movie* m = plat::openMovieFromMemory(bytes.data(), bytes.size());
    MovieRef ref(m);
    ASSERT_NE(m, nullptr) << plat::movieLastError();
    plat::MovieSummary s;
    plat::getMovieSummary(m, s);
    EXPECT_FALSE(s.hasSound);
    EXPECT_EQ(plat::movieSoundStream(m), nullptr);
    EXPECT_EQ(playAll(m), 20);
    EXPECT_EQ(plat::movieSoundFramesPushed(m), 0u);
    EXPECT_EQ(plat::openStreamCountForTest(), 0);
  }
}

// The peak of the process's resident memory in kilobytes, and a reset of it
// to what is resident now; -1 and false where the system does not offer them.
long peakResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}
bool resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// A packet that holds a long stretch of sound (here four hundred seconds in
// one block of 800 kB) is resampled a block at a time, and only as far as
// the queue of thirty seconds takes it: before, the whole stretch was made
// at the output rate at once (here hundreds of megabytes and seconds of the
// frame step; gigabytes from a packet of some tens of megabytes).
TEST_F(MovieSound, ALongSoundPacketIsResampledInBlocks) {
  plat::MovieWriterOptions o;
  o.container = "matroska";
  o.width = 16;
  o.height = 16;
  o.frameCount = 2;
  o.framesPerSecond = 1;
  o.audioCodec = "pcm_s16le";
  o.audioRate = 1000;
  o.audioChannels = 1;
  o.audioFrameSamples = 400000;
  o.sample = [](std::int64_t, int) { return std::int16_t{8000}; };
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(plat::writeMovie(o, bytes, error)) << error;
  if (!resetPeakResident() || peakResidentKilobytes() < 0) GTEST_SKIP() << "no peak memory figures here";
  const long before = peakResidentKilobytes();
  plat::Movie* m = plat::openMovieFromMemory(bytes.data(), bytes.size());
  MovieRef ref(m);
  ASSERT_NE(m, nullptr) << plat::movieLastError();
  EXPECT_EQ(playAll(m), 2);
  // The stream's two seconds went out and the queue holds the rest of its
  // thirty.
  EXPECT_EQ(plat::movieSoundFramesPushed(m), 2u * 44100u);
  EXPECT_LT(peakResidentKilobytes() - before, 64L * 1024L);
  auto out = mix(4000);
  EXPECT_NEAR(out[2 * 3000], 8000, 40);
  EXPECT_NEAR(out[2 * 3000 + 1], 8000, 40);
}

// A damaged sound packet loses its own sound only: the packets after it play.
// Before, the sound decoder kept the rest of the damaged packet, failed on it
// again at every call and took no more packets, so the movie went on
// silently to its end.
TEST_F(MovieSound, TheSoundGoesOnAfterADamagedPacket) {
  // Six frames, each with two silent blocks of sound; the second frame's
  // packet is cut in its second block, or in its first.
  const Bytes twoBlocks(4 + 2 * 112, 0);
  for (std::size_t cutSize : {std::size_t{4 + 112 + 50}, std::size_t{4 + 10}}) {
    SCOPED_TRACE(cutSize);
    const Bytes cut(cutSize, 0);
    Bytes bytes = movie_test::handWrittenMovie({twoBlocks, cut, twoBlocks, twoBlocks, twoBlocks, twoBlocks});
    plat::Movie* m = plat::openMovieFromMemory(bytes.data(), bytes.size());
    MovieRef ref(m);
    ASSERT_NE(m, nullptr) << plat::movieLastError();
    ASSERT_NE(plat::movieSoundStream(m), nullptr);
    EXPECT_EQ(playAll(m), 6);
    // A block of 1,024 samples overlaps its neighbour by a sixteenth: 960
    // new samples at 22,050 Hz, 1,920 frames at the output's 44,100 Hz. The
    // five whole packets alone give ten blocks; all six hold at most twelve.
    EXPECT_GE(plat::movieSoundFramesPushed(m), 10u * 1920u);
    EXPECT_LE(plat::movieSoundFramesPushed(m), 13u * 1920u);
  }
}

TEST_F(MovieSound, PauseHoldsTheSoundAndCloseStopsIt) {
  Bytes bytes = movie_test::solidMovie({kRed}, 10, 16, 16, "avi", "mpeg4", 10, "pcm_s16le", steadyLevel);
  plat::Movie* m = plat::openMovieFromMemory(bytes.data(), bytes.size());
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(plat::doMovieFrame(m));
  plat::SoundStream* stream = plat::movieSoundStream(m);
  plat::pauseMovie(m, true);
  EXPECT_EQ(plat::streamStatus(stream), plat::soundStatus::stopped);
  auto out = mix(2000);
  for (std::int16_t v : out) ASSERT_EQ(v, 0);
  plat::pauseMovie(m, false);
  EXPECT_EQ(plat::streamStatus(stream), plat::soundStatus::playing);
  plat::closeMovie(m);
  EXPECT_EQ(plat::openStreamCountForTest(), 0);
  out = mix(2000);
  for (std::int16_t v : out) ASSERT_EQ(v, 0);
}

TEST_F(MovieSound, WithoutASoundSystemMoviesPlaySilently) {
  plat::setMovieSoundSystem(nullptr);
  Bytes bytes = movie_test::solidMovie({kRed}, 3, 16, 16, "avi", "mpeg4", 10, "pcm_s16le", steadyLevel);
  plat::Movie* m = plat::openMovieFromMemory(bytes.data(), bytes.size());
  MovieRef ref(m);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(plat::movieSoundStream(m), nullptr);
  EXPECT_EQ(playAll(m), 3);
  EXPECT_EQ(plat::openStreamCountForTest(), 0);
}

}  // namespace
