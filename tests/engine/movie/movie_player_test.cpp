// The movie player: playlists on the movie clock, centring into 32-, 565-
// and 555-bit back buffers, movies larger than the display, the places a
// movie can come from, names that must never reach the disk, and the sound
// manager's part.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/image/image24.h"
#include "engine/image/pixel_format.h"
#include "engine/movie/copy_string_range.h"
#include "engine/movie/movie_player.h"
#include "engine/sound/sound_manager.h"
#include "platform/file/file_faults.h"
#include "platform/movie/movie_system.h"
#include "platform/sound/sound_system.h"
#include "tests/engine/file/zip/zip_writer.h"
#include "tests/engine/movie/movie_test_display.h"
#include "tests/engine/sound/sound_test_support.h"
#include "tests/support/report_capture.h"

namespace {

using movie_test::Bytes;
using movie_test::MovieFolder;
using movie_test::near;
using movie_test::Rgb;
using movie_test::TestDisplay;

const Rgb kRed{200, 40, 40};
const Rgb kBlue{30, 60, 220};
constexpr int kTolerance = 8;

std::vector<String> names(std::initializer_list<const char*> list) {
  std::vector<String> out;
  for (const char* n : list) out.emplace_back(n);
  return out;
}

Rect only(const RectList& list) {
  EXPECT_EQ(list.size(), 1u);
  return list.empty() ? Rect() : list[0];
}

class MoviePlayerTest : public ::testing::Test {
 protected:
  MoviePlayerTest() : display(Image32::create(Point(40, 30))) {}
  ~MoviePlayerTest() override { player.close(); }
  Image* back() { return display.getBackBuffer(); }
  void clearBack() { std::memset(back()->pixels(), 0, static_cast<std::size_t>(back()->pitch()) * 30); }
  Rgb at(int x, int y) { return movie_test::from32(movie_test::pixel32(back(), x, y)); }

  MovieFolder folder;
  TestDisplay display;
  MoviePlayer player;
  ReportCapture warnings;
};

TEST(CopyStringRange, AssignsEachAndAnswersThePositionAfter) {
  std::vector<String> from = names({"a", "bb", "ccc"});
  std::vector<String> to = names({"x", "y", "z", "w"});
  auto end = copyStringRange(from.begin(), from.end(), to.begin() + 1);
  EXPECT_EQ(end, to.end());
  EXPECT_EQ(to, names({"x", "a", "bb", "ccc"}));
  EXPECT_EQ(copyStringRange(from.begin(), from.begin(), to.begin()), to.begin());
}

// Two movies of 10 frames a second: the first three red frames, the second
// two blue ones, each 20 × 10 and centred at (10, 10) of the 40 × 30 buffer.
TEST_F(MoviePlayerTest, PlaysTheListInOrderOnTheClock) {
  folder.put("movies/first.avi", movie_test::solidMovie({kRed}, 3, 20, 10));
  folder.put("second.avi", movie_test::solidMovie({kBlue}, 2, 20, 10));
  ASSERT_TRUE(player.start(&display, names({"movies/first.avi", "second.avi"})));
  EXPECT_EQ(player.playlist(), names({"movies/first.avi", "second.avi"}));
  EXPECT_EQ(player.movieWidth(), 20);
  EXPECT_EQ(player.movieHeight(), 10);
  EXPECT_FALSE(player.isFinished());
  RectList dirty;
  player.drawFrame(dirty);
  EXPECT_EQ(only(dirty), Rect(10, 10, 30, 20));
  EXPECT_TRUE(near(at(10, 10), kRed, kTolerance));
  EXPECT_TRUE(near(at(29, 19), kRed, kTolerance));
  EXPECT_EQ(movie_test::pixel32(back(), 9, 10), 0u);
  EXPECT_EQ(movie_test::pixel32(back(), 30, 19), 0u);
  EXPECT_EQ(back()->lockCount(), 0);
  // Not due yet: nothing happens.
  dirty.clear();
  player.drawFrame(dirty);
  EXPECT_TRUE(dirty.empty());
  EXPECT_EQ(plat::movieCurrentFrame(MoviePlayer::openMovie()), 1u);
  movie_test::now = 1100;
  player.drawFrame(dirty);
  EXPECT_EQ(plat::movieCurrentFrame(MoviePlayer::openMovie()), 2u);
  movie_test::now = 1200;
  player.drawFrame(dirty);
  // The first movie's last frame was shown: the second is open at once.
  EXPECT_EQ(MoviePlayer::playlistIndex(), 1);
  EXPECT_EQ(plat::movieCurrentFrame(MoviePlayer::openMovie()), 0u);
  EXPECT_FALSE(player.isFinished());
  EXPECT_TRUE(near(at(20, 15), kRed, kTolerance));
  player.drawFrame(dirty);
  EXPECT_TRUE(near(at(20, 15), kBlue, kTolerance));
  movie_test::now = 1300;
  player.drawFrame(dirty);
  // The last movie's last frame stays, its movie open.
  EXPECT_TRUE(player.isFinished());
  EXPECT_NE(MoviePlayer::openMovie(), nullptr);
  movie_test::now = 5000;
  dirty.clear();
  player.drawFrame(dirty);
  EXPECT_TRUE(dirty.empty());
  EXPECT_TRUE(near(at(20, 15), kBlue, kTolerance));
  player.close();
  EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
  EXPECT_EQ(MoviePlayer::playlistIndex(), 0);
  EXPECT_TRUE(player.isFinished());
  EXPECT_TRUE(warnings.empty());
}

TEST_F(MoviePlayerTest, NextFileSkipsAndTheLastStaysOpen) {
  folder.put("a.avi", movie_test::solidMovie({kRed}, 5, 20, 10));
  folder.put("b.avi", movie_test::solidMovie({kBlue}, 5, 20, 10));
  ASSERT_TRUE(player.start(&display, names({"a.avi", "b.avi"})));
  RectList dirty;
  player.drawFrame(dirty);
  player.nextFile();
  EXPECT_EQ(MoviePlayer::playlistIndex(), 1);
  EXPECT_FALSE(player.isFinished());
  player.drawFrame(dirty);
  EXPECT_TRUE(near(at(20, 15), kBlue, kTolerance));
  player.nextFile();
  EXPECT_TRUE(player.isFinished());
  EXPECT_NE(MoviePlayer::openMovie(), nullptr);
  player.nextFile();
  EXPECT_EQ(MoviePlayer::playlistIndex(), 2);
  EXPECT_TRUE(near(at(20, 15), kBlue, kTolerance));
}

// Names come from data: the ones that would leave the data folder are
// refused like missing ones, although a movie lies where they point.
TEST_F(MoviePlayerTest, EmptyMissingAndUnsafeNamesOpenNothing) {
  EXPECT_FALSE(player.start(&display, {}));
  EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
  EXPECT_TRUE(warnings.empty());
  Bytes movie = movie_test::solidMovie({kRed}, 2, 20, 10);
  folder.tree.write("outside.avi", movie_test::asString(movie));
  folder.put("inside.avi", movie);
  const std::string absolute = folder.tree.path("outside.avi");
  const std::string absoluteInside = folder.tree.path("data/inside.avi");
  std::vector<std::string> refused = {
      "missing.avi", "../outside.avi", "..\\outside.avi", "sub/../../outside.avi", absolute, absoluteInside,
      "c:inside.avi", std::string("ins\x01ide.avi"), "inside.avi/..", ""};
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    warnings.clear();
    EXPECT_FALSE(player.start(&display, {String(name.c_str())}));
    EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
    EXPECT_TRUE(player.isFinished());
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_NE(warnings.last().find("Couldn't open bink file"), std::string::npos);
    EXPECT_EQ(warnings.reports()[0].source, "movie_player");
  }
  warnings.clear();
  EXPECT_TRUE(player.start(&display, names({"inside.avi"})));
  EXPECT_TRUE(warnings.empty());
}

// A later entry that cannot be opened closes the player when its turn comes.
TEST_F(MoviePlayerTest, ABadLaterEntryClosesThePlayer) {
  folder.put("a.avi", movie_test::solidMovie({kRed}, 1, 20, 10));
  folder.put("bad.avi", Bytes{'R', 'I', 'F', 'F', 0, 0});
  ASSERT_TRUE(player.start(&display, names({"a.avi", "bad.avi"})));
  RectList dirty;
  player.drawFrame(dirty);
  EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
  EXPECT_TRUE(player.isFinished());
  EXPECT_EQ(warnings.countContaining("Couldn't open bink file"), 1u);
}

// One movie started on a display over the given back buffer (which the
// display then owns), and its first frame drawn.
struct FirstFrame {
  FirstFrame(Image* image, const char* movie) : display(image) {
    started = player.start(&display, names({movie}));
    if (started) player.drawFrame(dirty);
  }
  ~FirstFrame() { player.close(); }
  FirstFrame(const FirstFrame&) = delete;
  FirstFrame& operator=(const FirstFrame&) = delete;

  TestDisplay display;
  MoviePlayer player;
  ReportCapture warnings;
  RectList dirty;
  bool started = false;
};

TEST(MoviePlayerLayouts, CopiesIntoEachBackBufferLayout) {
  struct Case {
    const char* name;
    Image* image;
    int shift;  // the red and blue channels' bits: 8, or 5
    int greenBits;
  } cases[] = {
      {"32", Image32::create(Point(40, 30)), 8, 8},
      {"565", Image16::create(Point(40, 30), PixelFormat::rgb565()), 5, 6},
      {"555", Image16::create(Point(40, 30), PixelFormat::rgb555()), 5, 5},
  };
  MovieFolder folder;
  folder.put("blue.avi", movie_test::solidMovie({kBlue}, 1, 20, 10));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FirstFrame run(c.image, "blue.avi");
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.warnings.empty());
    EXPECT_EQ(only(run.dirty), Rect(10, 10, 30, 20));
    Rgb want{kBlue.r >> (8 - c.shift), kBlue.g >> (8 - c.greenBits), kBlue.b >> (8 - c.shift)};
    for (Point p : {Point(10, 10), Point(20, 15), Point(29, 19)}) {
      Rgb got;
      if (c.shift == 8) {
        got = movie_test::from32(movie_test::pixel32(c.image, p.x, p.y));
      } else if (c.greenBits == 6) {
        got = movie_test::from565(movie_test::pixel16(c.image, p.x, p.y));
      } else {
        got = movie_test::from555(movie_test::pixel16(c.image, p.x, p.y));
      }
      EXPECT_TRUE(near(got, want, c.shift == 8 ? kTolerance : 2));
    }
    for (Point p : {Point(9, 10), Point(30, 15), Point(20, 9), Point(20, 20)}) {
      EXPECT_EQ(c.image->getPixelClipped(p), (Color32{0, 0, 0, c.shift == 8 ? std::uint8_t{0} : std::uint8_t{255}}));
    }
  }
}

// An image whose lock always fails.
class LockFailingImage : public Image32 {
 public:
  LockFailingImage() : Image32(Point(40, 30)) {}
  bool lock() override { return false; }
};

TEST(MoviePlayerSurfaces, RefusesBuffersItCannotDrawInto) {
  struct Case {
    const char* name;
    Image* image;
    const char* warning;
  } cases[] = {
      {"24-bit", Image24::create(Point(40, 30)), "invalid surface"},
      {"32-bit other masks", Image32Masked::create(Point(40, 30), PixelFormat(32, 0xFF, 0xFF00, 0xFF0000)),
       "invalid surface"},
      {"16-bit other masks", Image16::create(Point(40, 30), PixelFormat(16, 0x1F, 0x7E0, 0xF800)), "invalid surface"},
      {"no back buffer", nullptr, "Movie Player could not lock display"},
      {"lock fails", new LockFailingImage, "Movie Player could not lock display"},
  };
  MovieFolder folder;
  folder.put("m.avi", movie_test::solidMovie({kBlue}, 2, 20, 10));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FirstFrame run(c.image, "m.avi");
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.dirty.empty());
    ASSERT_EQ(run.warnings.count(), 1u);
    EXPECT_NE(run.warnings.last().find(c.warning), std::string::npos);
    EXPECT_EQ(MoviePlayer::openMovie(), nullptr);
    EXPECT_TRUE(run.player.isFinished());
    if (c.image) {
      EXPECT_EQ(c.image->lockCount(), 0);
    }
  }
}

// A movie larger than the display gets negative offsets: only the part over
// the buffer is drawn, and the changed area is cut to the buffer.
TEST_F(MoviePlayerTest, LargerMoviesAreCutToTheBackBuffer) {
  struct Case {
    int w, h;
    int x, y;  // (40 - w) / 2, (30 - h) / 2 toward zero
    Rect dirty;
  } cases[] = {
      {64, 48, -12, -9, Rect(0, 0, 40, 30)},
      {51, 31, -5, 0, Rect(0, 0, 40, 30)},
      {64, 10, -12, 10, Rect(0, 10, 40, 20)},
      {12, 44, 14, -7, Rect(14, 0, 26, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    clearBack();
    folder.put("big.avi", movie_test::gradientMovie(c.w, c.h, 1));
    ASSERT_TRUE(player.start(&display, names({"big.avi"})));
    RectList dirty;
    player.drawFrame(dirty);
    EXPECT_EQ(only(dirty), c.dirty);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const int mx = x - c.x, my = y - c.y;
        if (mx < 0 || my < 0 || mx >= c.w || my >= c.h) {
          ASSERT_EQ(movie_test::pixel32(back(), x, y), 0u) << x << "," << y;
        } else {
          ASSERT_TRUE(near(at(x, y), movie_test::gradientAt(mx, my), 2)) << x << "," << y;
        }
      }
    }
    player.close();
  }
  EXPECT_TRUE(warnings.empty());
}

// Stored archive entries play from the archive's memory, compressed ones
// from a copy, loose files from the mapped file or, when mapping fails, from
// the path the file manager found them at.
TEST_F(MoviePlayerTest, PlaysFromArchivesMappedFilesAndPaths) {
  Bytes movie = movie_test::solidMovie({kBlue}, 2, 20, 10);
  zip_test::Writer zip;
  zip.add("stored.avi", movie_test::asString(movie), 0);
  zip.add("packed.avi", movie_test::asString(movie), 8);
  Bytes archive = zip.bytes();
  folder.put("movies.kez", archive);
  folder.put("loose.avi", movie);
  fileManager.mountSearchPath();
  struct Case {
    const char* name;
    int failMaps;
  } cases[] = {{"stored.avi", 0}, {"packed.avi", 0}, {"loose.avi", 0}, {"loose.avi", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.name << " " << c.failMaps);
    clearBack();
    plat::fileFaults().failMaps = c.failMaps;
    warnings.clear();
    ASSERT_TRUE(player.start(&display, names({c.name})));
    plat::fileFaults().failMaps = 0;
    RectList dirty;
    player.drawFrame(dirty);
    movie_test::now += 100;
    player.drawFrame(dirty);
    EXPECT_TRUE(near(at(20, 15), kBlue, kTolerance));
    EXPECT_TRUE(player.isFinished());
    player.close();
  }
}

// With a sound driver: a failed start leaves the other sounds playing, a
// successful one stops them and plays the movie's own sound.
class MoviePlayerSound : public sound_test::SoundManagerTest {
 protected:
  void TearDown() override {
    player.close();
    plat::setMovieSoundSystem(nullptr);
    sound_test::SoundManagerTest::TearDown();
  }
  MoviePlayer player;
};

std::int16_t level(std::int64_t, int) { return 6000; }

TEST_F(MoviePlayerSound, StartStopsTheOtherSoundsOnlyWhenAMovieOpens) {
  ASSERT_TRUE(start());
  movie_test::ClockScope clock(1000);
  TestDisplay display(Image32::create(Point(40, 30)));
  String beep = file("beep.wav", sound_test::wavPcm16(1, 44100, std::vector<std::int16_t>(44100, 1000)));
  soundManager.playSound(5, beep, true, 2);
  ASSERT_TRUE(soundManager.isPlaying(5));
  tree.write("movie.avi",
             movie_test::asString(movie_test::solidMovie({kRed}, 3, 20, 10, "avi", "mpeg4", 10, "pcm_s16le", level)));
  {
    ReportCapture warnings;
    EXPECT_FALSE(player.start(&display, names({"nothing.avi"})));
    EXPECT_EQ(warnings.countContaining("Couldn't open bink file"), 1u);
  }
  EXPECT_TRUE(soundManager.isPlaying(5));
  ASSERT_TRUE(player.start(&display, names({"movie.avi"})));
  EXPECT_FALSE(soundManager.isPlaying(5));
  plat::SoundStream* stream = plat::movieSoundStream(MoviePlayer::openMovie());
  ASSERT_NE(stream, nullptr);
  RectList dirty;
  player.drawFrame(dirty);
  EXPECT_EQ(plat::streamStatus(stream), plat::soundStatus::playing);
  std::vector<std::int16_t> out = sound_test::mix(3000);
  EXPECT_NEAR(out[2000 * 2], 6000, 60);
  EXPECT_NEAR(out[2000 * 2 + 1], 6000, 60);
  player.close();
  EXPECT_EQ(plat::openStreamCountForTest(), 0);
}

// Opening an entry while a movie is open replaces that movie: before, the
// open one was forgotten, still holding its memory and its sound stream.
TEST_F(MoviePlayerSound, OpeningAnEntryClosesTheOpenMovie) {
  ASSERT_TRUE(start());
  movie_test::ClockScope clock(1000);
  TestDisplay display(Image32::create(Point(40, 30)));
  for (const char* name : {"a.avi", "b.avi"}) {
    tree.write(name, movie_test::asString(
                         movie_test::solidMovie({kRed}, 3, 20, 10, "avi", "mpeg4", 10, "pcm_s16le", level)));
  }
  ASSERT_TRUE(player.start(&display, names({"a.avi", "b.avi"})));
  RectList dirty;
  player.drawFrame(dirty);
  player.openFile(1);
  // The open stream count tells the old movie went: a new movie may well
  // take the freed movie's address.
  EXPECT_NE(MoviePlayer::openMovie(), nullptr);
  EXPECT_EQ(MoviePlayer::playlistIndex(), 1);
  EXPECT_EQ(plat::openStreamCountForTest(), 1);
  // The same from a player that did not open the movie: it takes over.
  MoviePlayer other;
  ASSERT_TRUE(other.start(&display, names({"b.avi"})));
  ASSERT_TRUE(player.start(&display, names({"a.avi"})));
  other.openFile(0);
  EXPECT_EQ(plat::openStreamCountForTest(), 1);
  EXPECT_TRUE(player.isFinished());
  EXPECT_FALSE(other.isFinished());
  other.close();
  EXPECT_EQ(plat::openStreamCountForTest(), 0);
}

}  // namespace
